#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "DeviceRecord.h"
#include "FileSizeLimit.h"
#include "ForkedProgram.h"
#include "GuiHarness.h"
#include "OrdinaryUser.h"
#include "TslDev.h"

using guitest::GuiTest;
using guitest::record;

namespace {

// Qt's JSON parser loses the object that a key given twice replaces; some
// lists below give a key twice on purpose.
struct ParserLeaksAllowed {
#if defined(__SANITIZE_ADDRESS__)
    ParserLeaksAllowed() {
        __lsan_disable();
    }
    ~ParserLeaksAllowed() {
        __lsan_enable();
    }
#endif
};

// The registry reset onto "devices.bin" in a folder of its own; empty when
// the folder cannot be made.
QString freshList(DeviceRegistry& reg, const QString& dir) {
    reg.resetForTests();
    if (!QDir().mkpath(dir)) return QString();
    const QString list = dir + "/devices.bin";
    reg.list().setFilePath(list);
    return list;
}

QJsonObject savedList(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

QByteArray fileBytes(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

void writeFile(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write(bytes);
}

struct stat statOf(const QString& file) {
    struct stat st {};
    EXPECT_EQ(0, ::lstat(QFile::encodeName(file).constData(), &st)) << file.toStdString();
    return st;
}

// The registry of a program's start: the list read and its records added.
int startProgram(DeviceList::LoadNote& note) {
    DeviceRegistry& registry = DeviceRegistry::instance();
    const std::vector<Device> list = registry.list().load(&note);
    for (const Device& d : list) registry.addLoaded(d);
    return static_cast<int>(list.size());
}

// A forked program's start as one step: the devices it read, times ten, plus
// how it holds the list.
int startProgramStep() {
    DeviceList::LoadNote note;
    return startProgram(note) * 10 + note.kind;
}

// A forked program's start that then adds the device "first": how it holds
// the list.
int startAddingFirst() {
    DeviceList::LoadNote note;
    startProgram(note);
    DeviceRegistry::instance().add(record("first"));
    return note.kind;
}

// A shared folder (sticky and world-writable, as /tmp), where another user
// may put a link, and a folder of the caller's closed to others.
void makeSharedAndPrivate(const QString& shared, const QString& hidden) {
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QDir().mkpath(hidden));
    ASSERT_EQ(0, chmod(QFile::encodeName(hidden).constData(), 0700));
    ASSERT_EQ(0, chmod(QFile::encodeName(shared).constData(), 01777));
}

QStringList keysOf(const QString& list) {
    return QJsonDocument::fromJson(fileBytes(list)).object().keys();
}

// Two programs on one list, the first holding it: the second, started by
// `startSecond`, reads what the first wrote; what it changes is said unsaved
// and never reaches the list, over the change the first's next step makes.
// `written`: the list as the first left it.
void expectTheSecondNeverWrites(guitest::ForkedProgram& first,
                                const guitest::ForkedProgram::Step& startSecond, const QString& list,
                                const QString& said, QByteArray& written) {
    guitest::ForkedProgram second({startSecond,
                                   [] {
                                       DeviceRegistry::instance().add(record("second"));
                                       Device edited = record("first");
                                       edited.password = "changed by the second";
                                       DeviceRegistry::instance().update(edited);
                                       return DeviceRegistry::instance().list().saved() ? 1 : 0;
                                   }},
                                  said);
    EXPECT_EQ(second.step(), 1 * 10 + DeviceList::LoadNote::HeldElsewhere) << "it reads what the first wrote";
    ASSERT_EQ(first.step(), 0);
    written = fileBytes(list);
    EXPECT_EQ(second.step(), 0) << "said unsaved";
    EXPECT_EQ(second.finish(), 0);
    EXPECT_TRUE(fileBytes(said).contains("held by another running program")) << fileBytes(said).toStdString();
    EXPECT_EQ(fileBytes(list), written);
    EXPECT_EQ(keysOf(list), (QStringList{"after the second read", "first"}));
}

class ListTest : public GuiTest {
  protected:
    DeviceRegistry& reg = DeviceRegistry::instance();
};

}  // namespace

TEST_F(ListTest, TheSavedListRoundTripsAndIsWrittenOnEveryChange) {
    const QString file = path("devices.bin");
    ASSERT_EQ(reg.add(record("动环 一号", 102)), 0);
    ASSERT_EQ(reg.add(record("b", 105)), 0);

    // Written at once, owner-only, in the JSON form saved lists have.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("\r\n"));
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              0);
    const QJsonObject top = savedList(file);
    ASSERT_EQ(top.size(), 2);
    const QJsonObject one = top.value(QString::fromUtf8("动环 一号")).toObject();
    EXPECT_EQ(one.keys(), (QStringList{"ip", "name", "password", "port", "type", "username"}));
    EXPECT_EQ(one.value("type").toInt(), 102);
    EXPECT_EQ(one.value("password").toString(), "pw");

    reg.remove("b");
    EXPECT_EQ(savedList(file).size(), 1);

    reg.resetForTests();
    reg.list().setFilePath(file);
    const auto loaded = reg.list().load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].name, "动环 一号");
    EXPECT_EQ(loaded[0].port, 9100);
    EXPECT_EQ(loaded[0].handle, 0);
}

TEST_F(ListTest, MissingMembersAndDuplicateNamesLoadAsTheRulesSay) {
    QFile f(path("devices.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"k1": {"name": "same", "ip": "1.2.3.4", "port": 1, "type": 100},
                "k2": {"name": "same", "port": 2, "type": 101},
                "k3": {"ip": 5}})");
    f.close();
    const auto loaded = reg.list().load();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].ip, "1.2.3.4");
    EXPECT_EQ(loaded[2].name, "");
    EXPECT_EQ(loaded[2].ip, "") << "a member of the wrong kind reads as empty";
    EXPECT_EQ(reg.add(loaded[0]), 0);
    EXPECT_EQ(reg.add(loaded[1]), -1) << "the first in key order wins";
}

TEST_F(ListTest, AListThatCannotBeReadIsKeptAsideNotOverwritten) {
    struct Case {
        const char* what;
        QByteArray text;  // empty with folder set: a folder in the list's place
        bool folder;
    };
    const Case cases[] = {
        {"not JSON", "{\"half\": ", false},
        {"not an object", "[{\"name\": \"a\"}]", false},
        {"empty", "", false},
        // What will not open as a file is treated as one without read
        // permission, which root, running the tests, always has.
        {"a folder", "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = path(QString::number(++n));
        const QString list = freshList(reg, dir);
        ASSERT_FALSE(list.isEmpty());
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(list + "/inside"));
        else
            writeFile(list, c.text);

        DeviceList::LoadNote note;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(reg.list().load(&note).empty());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("devices.bin"), std::string::npos) << err;

        const QStringList aside = QDir(dir).entryList({"devices.bin.unreadable-*"}, QDir::AllEntries);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(note.kind, DeviceList::LoadNote::KeptAside);
        EXPECT_EQ(note.kept, dir + "/" + aside[0]);
        if (c.folder)
            EXPECT_TRUE(QFileInfo::exists(note.kept + "/inside"));
        else
            EXPECT_EQ(fileBytes(note.kept), c.text);

        ASSERT_EQ(reg.add(record("new")), 0);  // the next save starts a fresh list
        EXPECT_TRUE(reg.list().saved());
        EXPECT_EQ(savedList(list).size(), 1);
    }
}

TEST_F(ListTest, AListThatCanBeNeitherReadNorMovedIsNeverWritten) {
    // Present, not a file, and nothing may be renamed where it lies.
    const QString list = QStringLiteral("/proc/self/fdinfo");
    ASSERT_TRUE(QFileInfo(list).isDir());
    reg.list().setFilePath(list);
    DeviceList::LoadNote note;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(reg.list().load(&note).empty());
    testing::internal::GetCapturedStderr();
    // No lock can be had for it either: nothing beside it, and it is no file
    // to carry one.
    EXPECT_EQ(note.kind, DeviceList::LoadNote::Unlocked);

    EXPECT_EQ(reg.add(record("held")), 0);
    EXPECT_FALSE(reg.list().saved());
    EXPECT_FALSE(reg.save());
    Device got;
    got.name = "held";
    EXPECT_EQ(reg.get(got), 0) << "the change holds for the session";
}

TEST_F(ListTest, RecordsTheNextWriteWouldLoseKeepTheListAside) {
    const char* good = R"("a": {"name": "a", "ip": "1.2.3.4", "port": 9100, "type": 100,
                                "username": "admin", "password": "pw"})";
    struct Case {
        const char* what;
        const char* other;  // a second member beside a good one
    };
    const Case cases[] = {
        {"no name", R"("b": {"ip": "1.2.3.4", "port": 1, "type": 100, "username": "u", "password": "p"})"},
        {"an empty name",
         R"("b": {"name": "", "ip": "1.2.3.4", "port": 1, "type": 100, "username": "u", "password": "p"})"},
        {"a second record of a name",
         R"("b": {"name": "a", "ip": "5.6.7.8", "port": 1, "type": 100, "username": "u", "password": "p"})"},
        {"a port as text",
         R"("b": {"name": "b", "ip": "1.2.3.4", "port": "9100", "type": 100, "username": "u", "password": "p"})"},
        {"a type as text",
         R"("b": {"name": "b", "ip": "1.2.3.4", "port": 1, "type": "100", "username": "u", "password": "p"})"},
        {"a port past an integer",
         R"("b": {"name": "b", "ip": "1.2.3.4", "port": 91.5, "type": 100, "username": "u", "password": "p"})"},
        {"an address as a number",
         R"("b": {"name": "b", "ip": 5, "port": 1, "type": 100, "username": "u", "password": "p"})"},
        {"an entry not an object", R"("b": "1.2.3.4")"},
        {"an unknown member", R"("b": {"name": "b", "ip": "1.2.3.4", "port": 1, "type": 100,
                                      "username": "u", "password": "p", "note": "东门"})"},
        {"a second member of a name",
         R"("a": {"name": "a", "ip": "5.6.7.8", "port": 1, "type": 100, "username": "u", "password": "p"})"},
        {"a port given twice", R"("b": {"name": "b", "ip": "1.2.3.4", "port": 1, "port": 2, "type": 100,
                                       "username": "u", "password": "p"})"},
        {"a member named apart from its record",
         R"("k": {"name": "b", "ip": "1.2.3.4", "port": 1, "type": 100, "username": "u", "password": "p"})"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString list = freshList(reg, path(QString::number(++n)));
        ASSERT_FALSE(list.isEmpty());
        const QByteArray text = QByteArray("{") + good + ",\r\n" + c.other + "}";
        writeFile(list, text);

        DeviceList::LoadNote note;
        testing::internal::CaptureStderr();
        const auto loaded = [&] {
            [[maybe_unused]] const ParserLeaksAllowed allowed;
            return reg.list().load(&note);
        }();
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded.empty()) << "what can be read is still read";
        ASSERT_EQ(note.kind, DeviceList::LoadNote::KeptAside);
        EXPECT_TRUE(note.kept.startsWith(list + ".dropped-")) << note.kept.toStdString();
        EXPECT_EQ(fileBytes(note.kept), text);
        EXPECT_EQ(QFile(note.kept).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        EXPECT_EQ(fileBytes(list), text) << "the list itself is left until a change is written";
    }

    // What the program writes, and a list written by hand in the same form,
    // are taken as they stand: nothing is kept aside.
    reg.resetForTests();
    const QString dir = path("clean");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString list = dir + "/devices.bin";
    reg.list().setFilePath(list);
    ASSERT_EQ(reg.add(record("动环 一号", 102)), 0);
    ASSERT_EQ(reg.add(record("b:\"1\"\\", 105)), 0);  // a colon, quotes and a backslash in a name
    for (const QByteArray& text : {fileBytes(list), QByteArray("{") + good + "}", QByteArray("{}")}) {
        writeFile(list, text);
        reg.resetForTests();
        reg.list().setFilePath(list);
        DeviceList::LoadNote note;
        reg.list().load(&note);
        EXPECT_EQ(note.kind, DeviceList::LoadNote::Whole) << text.toStdString();
        EXPECT_EQ(QDir(dir).entryList(QDir::Files), (QStringList{"devices.bin", "devices.bin.lock"}));
    }
}

TEST_F(ListTest, AListKeptAsideIsCopiedOnceForTheSameBytes) {
    const QString dir = path("again");
    const QString list = freshList(reg, dir);
    ASSERT_FALSE(list.isEmpty());
    const QByteArray first = R"({"a": {"name": "a", "ip": "1.2.3.4", "port": "9100", "type": 100}})";
    QByteArray other = first;
    other.replace("1.2.3.4", "1.2.3.5");  // the same size, other bytes
    auto start = [&](const QByteArray& text) {
        writeFile(list, text);
        reg.resetForTests();
        reg.list().setFilePath(list);
        DeviceList::LoadNote note;
        testing::internal::CaptureStderr();
        reg.list().load(&note);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(note.kind, DeviceList::LoadNote::KeptAside);
        EXPECT_NE(err.find(QFileInfo(note.kept).fileName().toStdString()), std::string::npos) << err;
        EXPECT_EQ(fileBytes(note.kept), text);
        return note.kept;
    };
    auto copies = [&] { return QDir(dir).entryList({"devices.bin.dropped-*"}, QDir::Files).size(); };

    // A list the exit could not rewrite comes up as it was.
    const QString kept = start(first);
    EXPECT_EQ(start(first), kept);
    EXPECT_EQ(copies(), 1);

    // Changed by hand meanwhile: its bytes are in no copy yet.
    const QString changed = start(other);
    EXPECT_NE(changed, kept);
    EXPECT_EQ(copies(), 2);
    EXPECT_EQ(start(first), kept);
    EXPECT_EQ(copies(), 2);
}

// The program's own form, CRLF line ends and all: the bytes on disk are
// what the copies are held to, whatever their line ends.
TEST_F(ListTest, AListAsTheProgramWritesItIsCopiedOnceOverThreeStarts) {
    const QString dir = path("crlf");
    const QString list = freshList(reg, dir);
    ASSERT_FALSE(list.isEmpty());
    for (const char* name : {"门禁A", "门禁B", "动环"}) ASSERT_EQ(reg.add(record(name)), 0);
    QByteArray text = fileBytes(list);
    ASSERT_TRUE(text.contains("\r\n"));
    // One odd record: a port as text, in the program's layout.
    const int port = text.indexOf("\"port\": 9100");
    ASSERT_GE(port, 0);
    text.replace(port, 12, "\"port\": \"9100\"");
    writeFile(list, text);

    std::vector<std::string> kept;
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        reg.resetForTests();
        reg.list().setFilePath(list);
        DeviceList::LoadNote note;
        testing::internal::CaptureStderr();
        reg.list().load(&note);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(note.kind, DeviceList::LoadNote::KeptAside);
        EXPECT_EQ(fileBytes(note.kept), text);
        kept.push_back(note.kept.toStdString());
    }
    EXPECT_EQ(kept, std::vector<std::string>(3, kept[0])) << "the same copy named at every start";
    EXPECT_EQ(QDir(dir).entryList({"devices.bin.dropped-*"}, QDir::Files).size(), 1);
}

TEST_F(ListTest, AChangeThatCannotBeWrittenIsHeldAndSaidToBe) {
    ASSERT_TRUE(QDir().mkpath(path("a folder")));
    writeFile(path("a file"), "x");
    // Places no write can replace, root's neither.
    for (const QString& place : {path("a folder"), path("a file") + "/devices.bin"}) {
        SCOPED_TRACE(place.toStdString());
        reg.resetForTests();
        reg.list().setFilePath(place);
        EXPECT_EQ(reg.add(record("one")), 0);
        EXPECT_FALSE(reg.list().saved());
        EXPECT_EQ(reg.add(record("two")), 0);
        EXPECT_FALSE(reg.list().saved());
        Device edited = record("one");
        edited.password = "新";
        EXPECT_EQ(reg.update(edited), 0);
        EXPECT_FALSE(reg.list().saved());
        EXPECT_EQ(reg.remove("two"), 0);
        EXPECT_FALSE(reg.list().saved());
        EXPECT_EQ(reg.handle("one"), 0) << "the session goes on with the change";

        // Once the list can be written again, the next write holds it all.
        reg.list().setFilePath(path("devices.bin"));
        EXPECT_EQ(reg.add(record("three")), 0);
        EXPECT_TRUE(reg.list().saved());
        const QJsonObject top = savedList(path("devices.bin"));
        EXPECT_EQ(top.keys(), (QStringList{"one", "three"}));
        EXPECT_EQ(top.value("one").toObject().value("password").toString(), QString::fromUtf8("新"));
    }
    EXPECT_TRUE(QFileInfo(path("a folder")).isDir());
    EXPECT_EQ(fileBytes(path("a file")), "x");
}

TEST_F(ListTest, AKillRightAfterAChangeLosesNothing) {
    ASSERT_EQ(reg.add(record("before")), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DeviceRegistry::instance().add(record("in the child"));
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QJsonObject top = savedList(path("devices.bin"));
    EXPECT_TRUE(top.contains("before"));
    EXPECT_TRUE(top.contains("in the child"));
}

// Said with the system's reason for it, which tells the user what to do.
TEST_F(ListTest, AWriteThatFailsAsTheProgramEndsIsSaidOnceOnStderrAndInTheLog) {
    struct Case {
        const char* what;
        bool folder;  // a folder in the list's place; otherwise a full disk at the exit's write
        int error;
    };
    const Case cases[] = {
        {"a folder in its place", true, EISDIR},
        {"a full disk", false, EFBIG},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = path("end" + QString::number(++n));
        const QString list = freshList(reg, dir);
        ASSERT_FALSE(list.isEmpty());
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(list + "/inside"));  // no write replaces a folder, root's neither
        }
        const QByteArray said = QFile::encodeName(dir + "/stderr");
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A process of its own: the SDK's log starts once per process and is
            // written out as the process ends.
            const int fd = ::open(said.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(10);
            TSL_NET_DEV_SetLogPath(QFile::encodeName(dir + "/prog").constData());
            DeviceRegistry& registry = DeviceRegistry::instance();
            // A list longer than the room the disk has left, which still holds
            // the line on standard error.
            registry.add(record(std::string(3000, 'n')));
            if (c.folder) {
                registry.writeAtExit();  // as the window does when it goes
            } else {
                const tsltest::FileSizeLimit full(1024);
                registry.writeAtExit();
            }
            std::exit(0);  // the registry's own write at exit, then the log's
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);

        const QByteArray what = "could not be written as the program ends";
        const QByteArray why = QByteArray::fromStdString(std::generic_category().message(c.error));
        for (const QString& where : {dir + "/stderr", dir + "/log/Tessaly.log"}) {
            SCOPED_TRACE(where.toStdString());
            const QByteArray text = fileBytes(where);
            EXPECT_EQ(text.count(what), 1) << text.toStdString();
            EXPECT_TRUE(text.contains(QFile::encodeName(list))) << text.toStdString();
            EXPECT_TRUE(text.contains("(" + why + ")")) << text.toStdString();
        }
        if (c.folder) {
            EXPECT_TRUE(QFileInfo::exists(list + "/inside"));
        } else {
            EXPECT_TRUE(savedList(list).contains(QString(3000, 'n'))) << "the list as the change wrote it";
        }
    }
}

namespace {

// Files and folders that take no write while it lives: immutable as root,
// whom mode bits do not hold back, read-only as anyone else.
class Unwritable {
  public:
    explicit Unwritable(const std::vector<QString>& paths) {
        for (const QString& path : paths) {
            const QByteArray name = QFile::encodeName(path);
            held_.push_back({name, statOf(path).st_mode});
            if (geteuid() == 0)
                setImmutable(name, true);
            else
                ::chmod(name.constData(), S_ISDIR(held_.back().mode) ? 0555 : 0444);
        }
    }
    ~Unwritable() {
        for (const Held& h : held_) {
            if (geteuid() == 0) setImmutable(h.name, false);
            ::chmod(h.name.constData(), h.mode & 07777);
        }
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    // The system's reason a write there fails.
    static int error() { return geteuid() == 0 ? EPERM : EACCES; }

  private:
    struct Held {
        QByteArray name;
        mode_t mode;
    };
    static void setImmutable(const QByteArray& name, bool on) {
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0) ::close(fd);
    }
    std::vector<Held> held_;
};

QByteArray systemText(int error) {
    return QByteArray::fromStdString(std::generic_category().message(error));
}

}  // namespace

// A change the list cannot take says why every time, not only the first:
// the system's text, or that the lock was lost, in the box's words and on
// standard error and in the program's log.
TEST_F(ListTest, AChangeThatCannotBeWrittenIsSaidWithItsReasonEveryTime) {
    struct Case {
        const char* what;
        // Between the first change, written, and the next two.
        std::function<std::unique_ptr<Unwritable>(const QString& list)> spoil;
        bool full;        // the next two written on a full disk
        QByteArray said;  // the reason, as standard error and the log give it
        QString boxed;    // as the box gives it
    };
    const QString name = QString::fromUtf8("设备列表devices.bin");
    const Case cases[] = {
        {"the folder and the list read-only",
         [](const QString& list) {
             return std::make_unique<Unwritable>(std::vector<QString>{QFileInfo(list).path(), list});
         },
         false, systemText(Unwritable::error()),
         name + QString::fromUtf8("写入失败：") + QString::fromUtf8(systemText(Unwritable::error()))},
        {"a full disk", [](const QString&) { return nullptr; }, true, systemText(EFBIG),
         name + QString::fromUtf8("写入失败：") + QString::fromUtf8(systemText(EFBIG))},
        {"the lock lost",
         [](const QString& list) {
             EXPECT_TRUE(QFile::remove(list + ".lock"));
             return nullptr;
         },
         false, "this program no longer holds it",
         name + QString::fromUtf8("已不再由本程序锁定（锁文件被移走或替换），修改不会保存！")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = path("case" + QString::number(++n));
        const QString list = dir + "/list/devices.bin";
        ASSERT_TRUE(QDir().mkpath(dir + "/list"));
        const QString said = dir + "/stderr";
        // Longer than the room the full disk leaves.
        const std::string longName(3000, 'n');
        auto change = [&c, longName](const char* device) {
            return [&c, longName, device] {
                std::unique_ptr<tsltest::FileSizeLimit> full;
                if (c.full) full = std::make_unique<tsltest::FileSizeLimit>(1024);
                DeviceRegistry& registry = DeviceRegistry::instance();
                registry.add(record(device + longName));
                return !registry.list().saved() && registry.list().unsavedText() == c.boxed ? 0 : 1;
            };
        };
        guitest::ForkedProgram program(
            {[dir, list] {
                 TSL_NET_DEV_SetLogPath(QFile::encodeName(dir + "/prog").constData());
                 DeviceRegistry& registry = DeviceRegistry::instance();
                 registry.resetForTests();
                 registry.list().setFilePath(list);
                 registry.list().load();
                 registry.add(record("one"));
                 return registry.list().saved() ? 0 : 1;
             },
             change("two"), change("three")},
            said);
        ASSERT_EQ(program.step(), 0) << "the first change is written";
        std::unique_ptr<Unwritable> spoilt = c.spoil(list);
        EXPECT_EQ(program.step(), 0) << "said unsaved, and why";
        EXPECT_EQ(program.step(), 0) << "said unsaved, and why, again";
        spoilt.reset();
        EXPECT_EQ(program.finish(), 0);

        const QByteArray line = "devices.bin could not be written (" + c.said;
        for (const QString& where : {said, dir + "/log/Tessaly.log"}) {
            SCOPED_TRACE(where.toStdString());
            const QByteArray text = fileBytes(where);
            EXPECT_EQ(text.count(line), 2) << text.toStdString();
        }
    }
}

// The list behind another user's link in a shared folder (sticky and
// world-writable, as /tmp) is not written where the link points.
TEST_F(ListTest, AListBehindAnotherUsersLinkInASharedFolderIsNotWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's link takes root to make";
    const QString shared = path("shared");
    const QString hidden = path("private");
    makeSharedAndPrivate(shared, hidden);
    const QString list = freshList(reg, shared);
    ASSERT_FALSE(list.isEmpty());
    const QByteArray link = QFile::encodeName(list);
    ASSERT_EQ(0, symlink(QFile::encodeName(hidden + "/devices.bin").constData(), link.constData()));
    ASSERT_EQ(0, lchown(link.constData(), 4321, 4321));

    EXPECT_EQ(reg.add(record("one")), 0);
    EXPECT_FALSE(reg.list().saved());
    EXPECT_TRUE(QFileInfo(list).isSymLink());
    EXPECT_EQ(QDir(hidden).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"devices.bin"});
}

// Another user's link in a shared folder, used as a folder of the list's
// path, decides neither where the list is read or written nor where its
// lock is made: the program only reads, says why, and leaves the folder the
// link points at as it was.
TEST_F(ListTest, AnotherUsersLinkOnTheListsWayPlacesNoLockAndWritesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's link takes root to make";
    const QString shared = path("shared");
    const QString hidden = path("private");
    makeSharedAndPrivate(shared, hidden);
    const QByteArray link = QFile::encodeName(shared + "/link");
    ASSERT_EQ(0, symlink(QFile::encodeName(hidden).constData(), link.constData()));
    ASSERT_EQ(0, lchown(link.constData(), tsltest::OrdinaryUser(), static_cast<gid_t>(-1)));
    const QString list = shared + "/link/devices.bin";
    const QString real = hidden + "/devices.bin";

    for (const bool listThere : {true, false}) {
        SCOPED_TRACE(listThere ? "a list there" : "no list yet");
        QFile::remove(real);
        const QByteArray text = R"({"a": {"name": "a", "ip": "1.2.3.4", "port": 9100, "type": 100,)"
                                R"( "username": "admin", "password": "pw"}})";
        if (listThere) writeFile(real, text);
        const QString said = path("start.stderr");
        guitest::ForkedProgram start({[list] {
                                          DeviceRegistry::instance().resetForTests();
                                          DeviceRegistry::instance().list().setFilePath(list);
                                          return startProgramStep();
                                      },
                                      [] {
                                          DeviceRegistry::instance().add(record("unsaved"));
                                          return DeviceRegistry::instance().list().saved() ? 1 : 0;
                                      }},
                                     said);
        EXPECT_EQ(start.step(), listThere ? DeviceList::LoadNote::Unlocked : DeviceList::LoadNote::Whole);
        EXPECT_EQ(start.step(), 0) << "said unsaved";
        EXPECT_EQ(start.finish(), 0);
        if (listThere) {
            EXPECT_TRUE(fileBytes(said).contains("cannot be locked (no lock can be made for it: "))
                << fileBytes(said).toStdString();
            EXPECT_EQ(fileBytes(real), text);
        }
        EXPECT_EQ(
            QDir(hidden).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            listThere ? QStringList{"devices.bin"} : QStringList())
            << "no lock file, no copy, no list made through the link";
    }
}

// Looked at before it is opened: a FIFO would hold the start until someone
// writes to it, a device would be read without end.
TEST_F(ListTest, AListThatIsNoFileOrTooBigIsMovedAsideWithoutWaiting) {
    struct Case {
        const char* what;
        std::function<void(const QString& list)> make;
        mode_t type;  // of what is moved aside
    };
    const Case cases[] = {
        {"a FIFO",
         [](const QString& list) { ASSERT_EQ(0, mkfifo(QFile::encodeName(list).constData(), 0600)); },
         S_IFIFO},
        {"a socket",
         [](const QString& list) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(fd, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const QByteArray name = QFile::encodeName(list);
             ASSERT_LT(static_cast<size_t>(name.size()), sizeof address.sun_path);
             std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
             ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
             ::close(fd);
         },
         S_IFSOCK},
        {"a link to an endless device",
         [](const QString& list) { ASSERT_EQ(0, symlink("/dev/zero", QFile::encodeName(list).constData())); },
         S_IFLNK},
        {"a list, valid, larger than any list",
         [](const QString& list) {
             QByteArray text = R"({"a": {"name": "a", "ip": "1.2.3.4", "port": 9100, "type": 100,
                                         "username": "admin", "password": "pw"})";
             text.append(QByteArray(DeviceList::kMaxListBytes, ' ')).append('}');
             writeFile(list, text);
         },
         S_IFREG},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = path(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString list = dir + "/devices.bin";
        c.make(list);
        const struct stat before = statOf(list);
        reg.list().setFilePath(list);
        // A start of its own, which the test ends when it waits.
        guitest::ForkedProgram start({[] {
            const auto began = std::chrono::steady_clock::now();
            DeviceList::LoadNote note;
            const int devices = startProgram(note);
            if (std::chrono::steady_clock::now() - began > std::chrono::seconds(1)) return 100;
            return devices * 10 + note.kind;
        }});
        testing::internal::CaptureStderr();
        const int answer = start.step();
        // One that never answers is ended by the test, not waited for.
        if (answer >= 0) {
            EXPECT_EQ(start.finish(), 0);
        }
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(answer, DeviceList::LoadNote::KeptAside);

        const QStringList aside =
            QDir(dir).entryList({"devices.bin.unreadable-*"}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1);
        const struct stat kept = statOf(dir + "/" + aside[0]);
        EXPECT_EQ(kept.st_mode & S_IFMT, c.type);
        EXPECT_EQ(kept.st_ino, before.st_ino) << "moved, not copied";
        // The exit wrote a fresh list in its place.
        EXPECT_EQ(savedList(list), QJsonObject());
    }
}

TEST_F(ListTest, AnotherUsersListIsNeitherReadNorWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "a list of another user's takes root to make";
    const QByteArray theirs =
        "{\r\n    \"theirs\": {\r\n        \"ip\": \"203.0.113.9\",\r\n        \"name\": \"theirs\",\r\n"
        "        \"password\": \"their secret\",\r\n        \"port\": 9100,\r\n        \"type\": 100,\r\n"
        "        \"username\": \"admin\"\r\n    }\r\n}\r\n";
    struct Case {
        const char* what;
        bool beforeStart;  // there at start, or put there while the program runs
    };
    const Case cases[] = {{"there at start", true}, {"put there later", false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shared and sticky, as /tmp: anyone may put a file there first.
        const QString shared = path("shared" + QString::number(++n));
        const QString list = freshList(reg, shared);
        ASSERT_FALSE(list.isEmpty());
        ASSERT_EQ(0, chmod(QFile::encodeName(shared).constData(), 01777));
        auto plant = [&] {
            writeFile(list, theirs);
            ASSERT_EQ(0, chmod(QFile::encodeName(list).constData(), 0600));
            ASSERT_EQ(0, chown(QFile::encodeName(list).constData(), 65534, 65534));
        };
        if (c.beforeStart) plant();

        DeviceList::LoadNote note;
        testing::internal::CaptureStderr();
        const std::vector<Device> loaded = reg.list().load(&note);
        const std::string startSaid = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(loaded.empty()) << "their hosts are not this user's";
        EXPECT_EQ(note.kind, c.beforeStart ? DeviceList::LoadNote::NotOwned : DeviceList::LoadNote::Whole);
        if (c.beforeStart) {
            EXPECT_NE(startSaid.find("belongs to another user"), std::string::npos) << startSaid;
        } else {
            plant();
        }

        EXPECT_EQ(reg.add(record("mine")), 0);
        EXPECT_FALSE(reg.list().saved());
        testing::internal::CaptureStderr();
        reg.writeAtExit();
        const std::string exitSaid = testing::internal::GetCapturedStderr();
        if (!c.beforeStart) {
            EXPECT_NE(exitSaid.find("belongs to another user"), std::string::npos) << exitSaid;
        }

        EXPECT_EQ(fileBytes(list), theirs);
        const struct stat st = statOf(list);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(
            QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (c.beforeStart ? QStringList{"devices.bin"} : QStringList{"devices.bin", "devices.bin.lock"}));
    }
}

// Each program holds the whole list and writes it after every change and as
// it ends: the one that came second, idle and ended, would write its stale
// copy over the first's changes.
TEST_F(ListTest, TheSecondProgramOnAListNeverWritesIt) {
    const QString list = path("devices.bin");
    guitest::ForkedProgram first({startAddingFirst, [] {
                                      DeviceRegistry::instance().add(record("after the second read"));
                                      return DeviceRegistry::instance().list().saved() ? 0 : 1;
                                  }});
    ASSERT_EQ(first.step(), DeviceList::LoadNote::Whole);
    // A holder idle for an hour holds all the same.
    const QByteArray lock = QFile::encodeName(list + ".lock");
    const utimbuf hourAgo{time(nullptr) - 3600, time(nullptr) - 3600};
    ASSERT_EQ(0, utime(lock.constData(), &hourAgo));

    QByteArray written;
    expectTheSecondNeverWrites(first, startProgramStep, list, path("second.stderr"), written);

    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(keysOf(list), (QStringList{"after the second read", "first"}));
    EXPECT_FALSE(QFileInfo::exists(list + ".lock")) << "let go as the first ended";
}

// The list's lock file removed under the program that holds the list (by
// hand, by a cleaner): the first writes nothing more from then on and says
// why; a second program still meets the first's hold on the list file it
// saved, so it reads the list and writes it neither, and the list stays
// what the first last wrote until both have ended.
TEST_F(ListTest, AListWhoseLockFileWasRemovedIsNeverWrittenAgainByItsFirstHolder) {
    const QString list = path("devices.bin");
    const QString said = path("first.stderr");
    guitest::ForkedProgram first({startAddingFirst,
                                  [] {
                                      DeviceRegistry::instance().add(record("after the lock went"));
                                      DeviceList& list = DeviceRegistry::instance().list();
                                      return list.saved() || !list.unsavedText().contains("锁文件") ? 1 : 0;
                                  }},
                                 said);
    ASSERT_EQ(first.step(), DeviceList::LoadNote::Whole);
    const QByteArray written = fileBytes(list);
    ASSERT_TRUE(QFile::remove(list + ".lock"));

    guitest::ForkedProgram second({startProgramStep, [] {
                                       DeviceRegistry::instance().add(record("second"));
                                       return DeviceRegistry::instance().list().saved() ? 1 : 0;
                                   }});
    EXPECT_EQ(second.step(), 1 * 10 + DeviceList::LoadNote::HeldElsewhere)
        << "it reads what the first wrote, and meets the first's hold on the file";
    EXPECT_EQ(second.step(), 0);
    EXPECT_EQ(first.step(), 0) << "said unsaved, and why";
    EXPECT_EQ(first.finish(), 0);
    EXPECT_TRUE(fileBytes(said).contains("no longer holds it")) << fileBytes(said).toStdString();
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(fileBytes(list), written) << "neither wrote it since the lock file went";
}

TEST_F(ListTest, ALockLeftByAProgramThatDiedIsTakenOver) {
    const QString list = path("devices.bin");
    guitest::ForkedProgram killed({[] {
        DeviceList::LoadNote note;
        startProgram(note);
        DeviceRegistry::instance().add(record("before the kill"));
        raise(SIGKILL);
        return 0;
    }});
    EXPECT_EQ(killed.step(), -1);
    EXPECT_EQ(killed.finish(), -1);
    ASSERT_TRUE(QFileInfo::exists(list + ".lock"));

    DeviceList::LoadNote note;
    EXPECT_EQ(startProgram(note), 1);
    EXPECT_EQ(note.kind, DeviceList::LoadNote::Whole);
    EXPECT_EQ(reg.add(record("after")), 0);
    EXPECT_TRUE(reg.list().saved());
    EXPECT_EQ(keysOf(list), (QStringList{"after", "before the kill"}));
}

// Looked at before it is opened, as the list is: a FIFO in the lock's place
// would hold the start. Without a lock of its own the program only reads.
TEST_F(ListTest, ALockThatIsNoLockFileKeepsTheListReadOnlyWithoutWaiting) {
    struct Case {
        const char* what;
        std::function<void(const QByteArray& lock)> make;
    };
    const Case cases[] = {
        {"a FIFO", [](const QByteArray& lock) { ASSERT_EQ(0, mkfifo(lock.constData(), 0600)); }},
        {"a link to a file of this user's",
         [this](const QByteArray& lock) {
             writeFile(path("mine"), "x");
             ASSERT_EQ(0, symlink(QFile::encodeName(path("mine")).constData(), lock.constData()));
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString list = freshList(reg, path(QString::number(++n)));
        ASSERT_FALSE(list.isEmpty());
        ASSERT_EQ(reg.add(record("saved")), 0);
        reg.list().setFilePath(list);  // lets go of the lock, as a program's end does
        ASSERT_FALSE(QFileInfo::exists(list + ".lock"));
        const QByteArray text = fileBytes(list);
        const QByteArray lock = QFile::encodeName(list + ".lock");
        c.make(lock);
        const struct stat before = statOf(list + ".lock");

        const QString said = path("start.stderr");
        guitest::ForkedProgram start({startProgramStep,
                                      [] {
                                          DeviceRegistry::instance().add(record("unsaved"));
                                          return DeviceRegistry::instance().list().saved() ? 1 : 0;
                                      }},
                                     said);
        // One that waits is ended by the test, not waited for.
        ASSERT_EQ(start.step(2000), 1 * 10 + DeviceList::LoadNote::Unlocked);
        EXPECT_EQ(start.step(), 0);
        EXPECT_EQ(start.finish(), 0);
        EXPECT_TRUE(
            fileBytes(said).contains("cannot be locked (" + lock + " is no lock file of this user's)"))
            << fileBytes(said).toStdString();
        EXPECT_EQ(fileBytes(list), text);
        const struct stat after = statOf(list + ".lock");
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    EXPECT_EQ(fileBytes(path("mine")), "x");
}

// A list the user may write in a folder the user may not: no lock file can
// be made beside it, and still one program writes it, whatever each
// program's environment: one started from a desktop session has a runtime
// folder, one from su, cron or ssh has none. Run as an ordinary user, whom
// the folder's permission holds, as it does not hold root.
TEST_F(ListTest, TheSecondProgramNeverWritesAListInAFolderTheUserCannotWrite) {
    const uid_t user = tsltest::OrdinaryUser();
    const QString folder = path("read-only");
    const QString list = folder + "/devices.bin";
    const QString runtime = path("run");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(runtime));
    writeFile(list, "{}");
    for (const QString& made : {list, runtime})
        ASSERT_EQ(0, chown(QFile::encodeName(made).constData(), user, static_cast<gid_t>(-1)));
    // Open to others before: written in place, it is the owner's alone.
    ASSERT_EQ(0, chmod(QFile::encodeName(list).constData(), 0644));
    ASSERT_EQ(0, chmod(QFile::encodeName(runtime).constData(), 0700));
    // The test's own folder, which the ordinary user must enter; root's
    // folder is closed to it already, anyone else's is closed here.
    ASSERT_EQ(0, chmod(QFile::encodeName(path("")).constData(), 0755));
    ASSERT_EQ(0, chmod(QFile::encodeName(folder).constData(), geteuid() == 0 ? 0755 : 0555));
    const ino_t inode = statOf(list).st_ino;

    auto startAsUser = [list](const QString& runtimeFolder) {
        return [list, runtimeFolder] {
            if (!tsltest::BecomeOrdinaryUser()) return -1;
            if (runtimeFolder.isEmpty())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
            DeviceRegistry::instance().resetForTests();
            DeviceRegistry::instance().list().setFilePath(list);
            return startProgramStep();
        };
    };
    guitest::ForkedProgram first({startAsUser(runtime),
                                  [] {
                                      DeviceRegistry::instance().add(record("first"));
                                      return DeviceRegistry::instance().list().saved() ? 0 : 1;
                                  },
                                  [] {
                                      DeviceRegistry::instance().add(record("after the second read"));
                                      return DeviceRegistry::instance().list().saved() ? 0 : 1;
                                  }});
    ASSERT_EQ(first.step(), DeviceList::LoadNote::Whole);
    ASSERT_EQ(first.step(), 0) << "written in place";
    EXPECT_EQ(statOf(list).st_ino, inode);
    EXPECT_EQ(statOf(list).st_mode & 07777, 0600u);
    EXPECT_FALSE(QFileInfo::exists(list + ".lock"));

    QByteArray written;
    expectTheSecondNeverWrites(first, startAsUser(QString()), list, path("second.stderr"), written);

    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(fileBytes(list), written) << "nothing new to write at the first's end";
    EXPECT_EQ(keysOf(list), (QStringList{"after the second read", "first"}));
    EXPECT_EQ(statOf(list).st_ino, inode);
    EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "nothing of the list's in a folder that depends on the environment";
    ASSERT_EQ(0, chmod(QFile::encodeName(folder).constData(), 0755));
}

// A folder that takes no new file when the first program starts may take
// one later: the first holds the list itself and keeps writing it in place,
// so the lock file a second program can make then still meets it.
TEST_F(ListTest, AListFirstHeldWhereNoLockFileCouldBeMadeIsNeverWrittenBySomeoneElse) {
    const uid_t user = tsltest::OrdinaryUser();
    const QString folder = path("closed-at-first");
    const QString list = folder + "/devices.bin";
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(list, "{}");
    ASSERT_EQ(0, chown(QFile::encodeName(list).constData(), user, static_cast<gid_t>(-1)));
    ASSERT_EQ(0, chmod(QFile::encodeName(list).constData(), 0600));
    ASSERT_EQ(0, chmod(QFile::encodeName(path("")).constData(), 0755));
    // Root's folder is closed to the ordinary user until it is given to it.
    const QByteArray folderName = QFile::encodeName(folder);
    auto openFolder = [&](bool open) {
        if (geteuid() == 0) {
            ASSERT_EQ(0, chown(folderName.constData(), open ? user : 0, static_cast<gid_t>(-1)));
        }
        ASSERT_EQ(0, chmod(folderName.constData(), geteuid() == 0 || open ? 0755 : 0555));
    };
    openFolder(false);
    const ino_t inode = statOf(list).st_ino;

    auto startAsUser = [list] {
        if (!tsltest::BecomeOrdinaryUser()) return -1;
        DeviceRegistry::instance().resetForTests();
        DeviceRegistry::instance().list().setFilePath(list);
        return startProgramStep();
    };
    guitest::ForkedProgram first({startAsUser,
                                  [] {
                                      DeviceRegistry::instance().add(record("first"));
                                      return DeviceRegistry::instance().list().saved() ? 0 : 1;
                                  },
                                  [] {
                                      Device edited = record("first");
                                      edited.password = "changed once the folder opened";
                                      DeviceRegistry::instance().update(edited);
                                      return DeviceRegistry::instance().list().saved() ? 0 : 1;
                                  },
                                  [] {
                                      DeviceRegistry::instance().add(record("after the second read"));
                                      return DeviceRegistry::instance().list().saved() ? 0 : 1;
                                  }});
    ASSERT_EQ(first.step(), DeviceList::LoadNote::Whole);
    ASSERT_EQ(first.step(), 0);
    openFolder(true);
    ASSERT_EQ(first.step(), 0);
    EXPECT_EQ(statOf(list).st_ino, inode) << "written in place, where a later program finds the lock";

    QByteArray written;
    expectTheSecondNeverWrites(first, startAsUser, list, path("second.stderr"), written);

    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(keysOf(list), (QStringList{"after the second read", "first"}));
    EXPECT_EQ(QJsonDocument::fromJson(fileBytes(list)).object().value("first").toObject().value("password"),
              QJsonValue("changed once the folder opened"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"devices.bin"})
        << "the second's lock file gone with it";
}

// The list's folder out of inodes when the first program starts: it holds
// the list by the list itself and saves in place, so a program started once
// the folder takes a lock file again still meets it.
TEST_F(ListTest, AListFirstHeldInAFolderOutOfInodesIsNeverWrittenBySomeoneElse) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system of few inodes takes root";
    const QString folder = path("few-inodes");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray folderName = QFile::encodeName(folder);
    if (::mount("tmpfs", folderName.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=256k,nr_inodes=16,mode=0755") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{folderName};
    const QString list = folder + "/devices.bin";
    writeFile(list, "{}");
    const ino_t inode = statOf(list).st_ino;
    int fillers = 0;
    for (;; ++fillers) {
        const int fd = ::open(QFile::encodeName(folder + "/filler-" + QString::number(fillers)).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) break;
        ::close(fd);
    }
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_GT(fillers, 0);

    auto start = [list] {
        DeviceRegistry::instance().resetForTests();
        DeviceRegistry::instance().list().setFilePath(list);
        return startProgramStep();
    };
    guitest::ForkedProgram first({start,
                                  [] {
                                      DeviceRegistry::instance().add(record("first"));
                                      return DeviceRegistry::instance().list().saved() ? 0 : 1;
                                  },
                                  [] {
                                      DeviceRegistry::instance().add(record("after the second read"));
                                      return DeviceRegistry::instance().list().saved() ? 0 : 1;
                                  }});
    ASSERT_EQ(first.step(), DeviceList::LoadNote::Whole);
    // Room again before the first save, which could now replace the list.
    for (int i = 0; i < fillers; ++i)
        ASSERT_EQ(0, ::unlink(QFile::encodeName(folder + "/filler-" + QString::number(i)).constData()));
    ASSERT_EQ(first.step(), 0);
    EXPECT_EQ(statOf(list).st_ino, inode) << "written in place, where a later program finds the lock";

    QByteArray written;
    expectTheSecondNeverWrites(first, start, list, path("second.stderr"), written);
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(statOf(list).st_ino, inode);
}

// One list reached by two names: each program finds the same lock, whatever
// the name it was given.
TEST_F(ListTest, TheSecondProgramNeverWritesAListItReachedByAnotherName) {
    struct Case {
        const char* what;
        const char* firstName;  // under the test's folder, as the link below gives it
        const char* linkName;
        const char* linkTo;
    };
    const Case cases[] = {
        {"a link to the list in a second folder", "la/devices.bin", "la/devices.bin", "../lb/devices.bin"},
        {"a link to the list's folder", "lc/devices.bin", "lc", "lb"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = path(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(root + "/la"));
        ASSERT_TRUE(QDir().mkpath(root + "/lb"));
        const QString list = root + "/lb/devices.bin";
        writeFile(list, "{}");
        ASSERT_EQ(0, symlink(c.linkTo, QFile::encodeName(root + "/" + c.linkName).constData()));

        auto startOn = [](const QString& name) {
            return [name] {
                DeviceRegistry::instance().resetForTests();
                DeviceRegistry::instance().list().setFilePath(name);
                return startProgramStep();
            };
        };
        guitest::ForkedProgram first({startOn(root + "/" + c.firstName),
                                      [] {
                                          DeviceRegistry::instance().add(record("first"));
                                          return DeviceRegistry::instance().list().saved() ? 0 : 1;
                                      },
                                      [] {
                                          DeviceRegistry::instance().add(record("after the second read"));
                                          return DeviceRegistry::instance().list().saved() ? 0 : 1;
                                      }});
        ASSERT_EQ(first.step(), DeviceList::LoadNote::Whole);
        ASSERT_EQ(first.step(), 0);
        EXPECT_TRUE(QFileInfo(root + "/" + c.linkName).isSymLink()) << "the link stays a link";

        QByteArray written;
        expectTheSecondNeverWrites(first, startOn(list), list, root + "/second.stderr", written);

        EXPECT_EQ(first.finish(), 0);
        EXPECT_EQ(keysOf(list), (QStringList{"after the second read", "first"}));
        EXPECT_FALSE(QFileInfo::exists(list + ".lock")) << "let go as the first ended";
    }
}
