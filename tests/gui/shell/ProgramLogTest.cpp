/*
 * Tests how the program's log starts: where its state folder lies under the XDG rules and the
 * account's home, that the log goes only there in folders of mode 0700, that a second process
 * leaves a running program's log alone, and that a folder that cannot be made or a lock path that
 * is no lock file of this user's means running without a log, reported on stderr. The fixture
 * saves HOME and XDG_STATE_HOME before each test, points HOME at a fresh folder under the test's
 * path and unsets XDG_STATE_HOME, then restores both afterwards. Starts that must happen once per
 * process run in ForkedProgram children.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "ForkedProgram.h"
#include "GuiHarness.h"
#include "ProgramLog.h"
#include "TslDev.h"

namespace {

class ProgramLog : public guitest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Only a variable that is set gets a value here; one that was unset stays nullopt, so
        // TearDown unsets it instead of setting it empty.
        for (auto& [name, value] : saved_)
            if (const char* v = std::getenv(name)) value = v;
        home_ = path("home");
        QDir().mkpath(home_);
        setEnv("HOME", home_);
        // Unset, so each test starts from the fallback home_/.local/state/QtTessaly unless it sets
        // its own.
        setEnv("XDG_STATE_HOME", std::nullopt);
    }
    void TearDown() override {
        // value_type() is nullopt, so a variable that was unset before the test is unset again.
        for (auto& [name, value] : saved_)
            setEnv(name, value ? QString::fromStdString(*value) : value_type());
        GuiTest::TearDown();
    }
    using value_type = std::optional<QString>;
    // nullopt unsets the variable and an empty QString sets it empty; the XDG cases rely on these
    // being told apart.
    static void setEnv(const char* name, const value_type& value) {
        if (value)
            setenv(name, value->toLocal8Bit().constData(), 1);
        else
            unsetenv(name);
    }
    // Keeps the setuid, setgid and sticky bits along with the permissions, so 0700 matches only
    // when all of them are clear; -1 when stat fails, so a folder that is missing never matches.
    static int mode(const QString& folder) {
        struct stat st {};
        return ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? st.st_mode & 07777 : -1;
    }

    // A file that cannot be opened reads as empty, so a waitFor on it keeps polling until the file
    // exists.
    static QByteArray fileText(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString home_;

  private:
    // Only these two variables are saved and restored.
    std::pair<const char*, std::optional<std::string>> saved_[2] = {{"HOME", {}}, {"XDG_STATE_HOME", {}}};
};

// Each program is a process of its own: the SDK's log starts once per process.
TEST_F(ProgramLog, ASecondStartLeavesTheRunningProgramsLogInPlace) {
    const QString folder = home_ + "/.local/state/QtTessaly/log";
    const QString file = folder + "/Tessaly.log";
    // Polls the log file until it holds the text, with 5000 as waitFor's limit.
    auto logged = [&](const char* text) {
        return guitest::waitFor([&] { return fileText(file).contains(text); }, 5000);
    };
    guitest::ForkedProgram first({[] {
                                      if (!startProgramLog()) return 1;
                                      TSL_NET_DEV_WriteLog(1, "said by the first");
                                      return 0;
                                  },
                                  [] {
                                      TSL_NET_DEV_WriteLog(1, "said after the second start");
                                      return 0;
                                  }});
    ASSERT_EQ(first.step(), 0);
    ASSERT_TRUE(logged("said by the first"));

    const QString said = path("second.stderr");
    guitest::ForkedProgram second({[] {
                                      const bool started = startProgramLog();
                                      TSL_NET_DEV_WriteLog(1, "said by the second");
                                      // Returns 1 if its start succeeded, so a step of 0 means the
                                      // second start was refused.
                                      return started ? 1 : 0;
                                  }},
                                  said);
    EXPECT_EQ(second.step(), 0);
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ("QtTessaly: running without a log: another QtTessaly is writing " + file.toStdString() + "\n",
              fileText(said).toStdString());

    ASSERT_EQ(first.step(), 0);
    EXPECT_TRUE(logged("said after the second start"));
    EXPECT_EQ(first.finish(), 0);
    const QByteArray text = fileText(file);
    EXPECT_TRUE(text.startsWith("Log file created at: ")) << text.toStdString();
    EXPECT_FALSE(text.contains("said by the second"));
    // While the first still runs, its log has not been moved into any subfolder.
    EXPECT_EQ(QStringList(), QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        << "nothing moved aside";

    // The first has ended: the next start moves its log into its day folder.
    guitest::ForkedProgram third({[] { return startProgramLog() ? 0 : 1; }});
    EXPECT_EQ(third.step(), 0);
    EXPECT_EQ(third.finish(), 0);
    // The earlier log now sits in exactly one folder beside the new log.
    EXPECT_EQ(1, QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Looked at, never opened: a FIFO in the lock's place would hold the start
// before any window came up; a link or another user's file is not this
// user's lock to take.
TEST_F(ProgramLog, ALockThatIsNoLockFileMeansNoLogWithoutWaiting) {
    const QString folder = home_ + "/.local/state/QtTessaly/log";
    const QString lock = folder + "/Tessaly.log.lock";
    const QByteArray name = QFile::encodeName(lock);
    struct Case {
        const char* what;
        std::function<void()> make;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(0, mkfifo(name.constData(), 0600)); }, false},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(lock)); }, false},
        {"a link to a file of this user's",
         [&] { ASSERT_EQ(0, symlink(QFile::encodeName(path("mine")).constData(), name.constData())); },
         false},
        {"another user's file",
         [&] {
             QFile planted(lock);
             ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
             // Giving the file another owner needs root, which is why this case is marked
             // needsRoot.
             ASSERT_EQ(0, fchown(planted.handle(), 65534, 65534));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) continue;  // another user's file takes root to make
        // Each case starts from an empty state tree, so one case's lock path cannot stay in place
        // for the next.
        ASSERT_TRUE(QDir(home_ + "/.local").removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        c.make();
        struct stat before {};
        ASSERT_EQ(0, ::lstat(name.constData(), &before));

        const QString said = path("start.stderr");
        guitest::ForkedProgram start({[] { return startProgramLog() ? 1 : 0; }}, said);
        // One that waits is ended by the test, not waited for.
        ASSERT_EQ(start.step(2000), 0);
        EXPECT_EQ(start.finish(), 0);
        EXPECT_EQ(
            "QtTessaly: running without a log: " + lock.toStdString() + " is no lock file of this user's\n",
            fileText(said).toStdString());
        struct stat after {};
        ASSERT_EQ(0, ::lstat(name.constData(), &after));
        // The same inode and mode show the lock path was neither replaced nor changed.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(QStringList{"Tessaly.log.lock"},
                  QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
    }
    // Checked once after all cases, for the link case: its target was never created.
    EXPECT_FALSE(QFileInfo::exists(path("mine"))) << "nothing made where the link points";
}

TEST_F(ProgramLog, StateFolderFollowsTheXdgRules) {
    const QString fallback = home_ + "/.local/state/QtTessaly";
    struct Case {
        const char* name;
        value_type xdg;
        QString expected;
    };
    // A trailing slash is dropped from the path; an empty or relative XDG_STATE_HOME is ignored
    // and the folder falls back to HOME.
    const Case cases[] = {
        {"set", path("state"), path("state") + "/QtTessaly"},
        {"set with a trailing slash", path("state") + "/", path("state") + "/QtTessaly"},
        {"unset", std::nullopt, fallback},
        {"empty", QString(""), fallback},
        {"relative", QString("state"), fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setEnv("XDG_STATE_HOME", c.xdg);
        EXPECT_EQ(c.expected, programStateFolder());
    }

    // Without a usable HOME the account's own entry names the home folder.
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Both an unset and a relative HOME fall through to the passwd entry's home folder, cleaned of
    // doubled slashes.
    for (const value_type& home : {value_type(), value_type(QString("relative/home"))}) {
        setEnv("HOME", home);
        EXPECT_EQ(QDir::cleanPath(QFile::decodeName(entry->pw_dir) + "/.local/state/QtTessaly"),
                  programStateFolder());
    }
}

TEST_F(ProgramLog, GoesToTheStateFolderAndNowhereElse) {
    // A log folder next to the executable must not appear because of this start; its state before
    // the start is kept for the comparison.
    const QString beside = QCoreApplication::applicationDirPath() + "/log";
    const bool besideBefore = QFileInfo::exists(beside);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(startProgramLog());
    const QString file = home_ + "/.local/state/QtTessaly/log/Tessaly.log";
    EXPECT_TRUE(guitest::waitFor([&] { return QFileInfo(file).size() > 0; }, 5000));
    // A successful start writes nothing to stderr.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readLine().startsWith("Log file created at: "));
    // Every folder the program made is the owner's only.
    for (const QString& folder : {home_ + "/.local", home_ + "/.local/state",
                                  home_ + "/.local/state/QtTessaly", home_ + "/.local/state/QtTessaly/log"})
        EXPECT_EQ(0700, mode(folder)) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("log")));
    EXPECT_EQ(besideBefore, QFileInfo::exists(beside));
}

TEST_F(ProgramLog, FolderThatCannotBeMadeMeansNoLog) {
    // A regular file where the state folder should be makes making the log folder fail with "Not a
    // directory".
    QFile blocker(path("state"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setEnv("XDG_STATE_HOME", path("state"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startProgramLog());
    EXPECT_EQ("QtTessaly: running without a log: cannot make " + path("state").toStdString() +
                  "/QtTessaly/log: Not a directory\n",
              testing::internal::GetCapturedStderr());
    // Nor does the SDK fall back to a folder of its own.
    EXPECT_EQ(QStringList({"home", "state"}),
              QDir(path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
    // HOME stays empty: the failed start made no folder there either.
    EXPECT_EQ(QStringList(), QDir(home_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
}

}  // namespace
