#include "DeviceList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "Files/MoveAside.h"
#include "Files/Owners.h"
#include "Files/PathWalk.h"
#include "Files/ReadingFile.h"
#include "Files/WriterLock.h"
#include "TslDev.h"
#include "WholeFile.h"
#include "WholeRead.h"

DeviceList::DeviceList() = default;

DeviceList::~DeviceList() = default;

namespace {

QJsonObject toJson(const Device& d) {
    QJsonObject o;
    o.insert("name", QString::fromStdString(d.name));
    o.insert("ip", QString::fromStdString(d.ip));
    o.insert("port", d.port);
    o.insert("type", d.type);
    o.insert("username", QString::fromStdString(d.username));
    o.insert("password", QString::fromStdString(d.password));
    return o;
}

size_t membersOf(const QJsonValue& value) {
    size_t n = 0;
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        n += static_cast<size_t>(o.size());
        for (const QJsonValue& v : o) n += membersOf(v);
    } else if (value.isArray()) {
        for (const QJsonValue& v : value.toArray()) n += membersOf(v);
    }
    return n;
}

// In JSON that parsed, one colon outside strings per member written.
size_t colonsOutsideStrings(const QByteArray& text) {
    size_t n = 0;
    bool inString = false;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ':') {
            ++n;
        }
    }
    return n;
}

// Whether the list the registry would write from `records` (the first of a
// name wins, as adding them does) is the one read: if not, the next write
// would lose something the user put there. The parser keeps one member of
// a name given twice, so the text's members are counted as well.
bool takenAsItStands(const QByteArray& text, const QJsonObject& read, const std::vector<Device>& records) {
    QJsonObject written;
    for (const Device& d : records) {
        const QString name = QString::fromStdString(d.name);
        if (!written.contains(name)) written.insert(name, toJson(d));
    }
    return written == read && colonsOutsideStrings(text) == membersOf(read);
}

// The SDK log's levels.
constexpr int kLogError = 0;
constexpr int kLogWarn = 1;

// Said on standard error and in the program's log too: a box at start is
// gone once answered, and at exit no window is left for one.
void tell(int level, const QString& text) {
    const QByteArray line = text.toUtf8();
    std::fprintf(stderr, "QtTessaly: %s\n", line.constData());
    TSL_NET_DEV_WriteLog(level, line.constData());
}

// A copy beside the list that holds `bytes` already, "<list>.<why>-..."
// spelled as the list's path is; empty when there is none. A list the exit
// cannot rewrite comes up the same at every start.
QString copyHolding(const QString& path, const char* why, const QByteArray& bytes) {
    const QFileInfo list(path);
    const QString prefix = list.fileName() + QLatin1Char('.') + QLatin1String(why) + QLatin1Char('-');
    const QFileInfoList beside = list.absoluteDir().entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& copy : beside) {
        if (!copy.fileName().startsWith(prefix) || copy.size() != bytes.size()) continue;
        QByteArray held;
        if (wholeread::read(copy.filePath(), bytes.size(), held) == wholeread::Result::Ok && held == bytes)
            return path + copy.fileName().mid(list.fileName().size());
    }
    return QString();
}

// A name beside the list no file has yet: "<list>.<why>-<time>".
QString asideName(const QString& path, const char* why) {
    const QString base = path + QLatin1Char('.') + QLatin1String(why) + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString name = base;
    for (int n = 2; QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// What lies at the list's path, looked at without opening it: opening a
// FIFO waits for a writer, and a device may do something on open.
struct Found {
    // Unreachable: a link on the way that no reader or writer follows.
    enum Kind { None, NotOwned, NotAFile, TooBig, File, Unreachable } kind = None;
    struct stat st {};
};

// The list's folders reached as every reader and writer of the files
// library reaches them, so that "another user's" means what it means there.
Found inspect(const QByteArray& name) {
    using tsl::WalkedPath;
    Found found;
    const WalkedPath at(name.constData(), WalkedPath::Last::Kept);
    if (!at.open()) {
        // A folder on the way missing or no folder: a first start, as the
        // list has always had it. Past a link that is not followed, only
        // whether a list lies there is asked, to say why it is not used.
        struct stat st {};
        if (errno == EACCES && ::lstat(name.constData(), &st) == 0) found.kind = Found::Unreachable;
        return found;
    }
    if (!at.exists()) return found;
    // A list, or a link to one, that someone else may have put there may
    // point this user's logins, password and all, at a host of theirs.
    if (at.placedByAnother()) {
        found.kind = Found::NotOwned;
        return found;
    }
    const WalkedPath list(name.constData(), WalkedPath::Last::Followed);
    if (!list.open() || !list.exists()) {
        // A link to nothing is no list yet; one that cannot be followed is
        // unreadable, or someone else's to point.
        found.kind = list.open() || errno == ENOENT ? Found::None
                     : errno == EACCES              ? Found::NotOwned
                                                    : Found::NotAFile;
        return found;
    }
    found.st = list.found();
    if (!S_ISREG(found.st.st_mode))
        found.kind = Found::NotAFile;
    else if (found.st.st_uid != tsl::FileUser())
        found.kind = Found::NotOwned;
    else if (found.st.st_size > DeviceList::kMaxListBytes)
        found.kind = Found::TooBig;
    else
        found.kind = Found::File;
    return found;
}

// The whole of the regular file `inspect` found, when it is still that file
// and no larger than a list can be; false otherwise.
bool readList(const QByteArray& name, const struct stat& seen, QByteArray& text) {
    text.clear();
    tsl::ReadingFile file(name.constData(), DeviceList::kMaxListBytes);
    const struct stat& st = file.identity();
    if (!file.open() || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino || st.st_uid != tsl::FileUser())
        return false;
    text.resize(static_cast<int>(file.size()));
    if (file.read(text.data(), static_cast<size_t>(text.size()))) return true;
    text.clear();
    return false;
}

// Why the list at `name` must not be written over, empty when it may: a list
// or link of another user's stays theirs. What cannot be looked at is left
// to the write, which says why it fails.
QString notOurs(const QByteArray& name) {
    if (inspect(name).kind != Found::NotOwned) return QString();
    return QStringLiteral("it belongs to another user");
}

std::vector<Device> recordsOf(const QJsonObject& top) {
    std::vector<Device> list;
    for (auto it = top.begin(); it != top.end(); ++it) {  // key order
        const QJsonObject o = it.value().toObject();
        Device d;
        d.name = o.value("name").toString().toStdString();
        d.ip = o.value("ip").toString().toStdString();
        d.port = o.value("port").toInt();
        d.type = o.value("type").toInt();
        d.username = o.value("username").toString().toStdString();
        d.password = o.value("password").toString().toStdString();
        list.push_back(std::move(d));
    }
    return list;
}

}  // namespace

void DeviceList::keepAside(const QString& path, const char* why, const QByteArray* read, LoadNote& note) {
    // A list that was read stays where it is, so a kill before the next write
    // still finds it; one that could not be read gives way to a fresh list.
    const bool move = read == nullptr;
    QString aside = move ? QString() : copyHolding(path, why, *read);
    const bool before = !aside.isEmpty();
    bool kept = before;
    if (!before) {
        aside = asideName(path, why);
        // Moved as it stands, never opened: a FIFO or a device is renamed,
        // not read. A copy holds the bytes read, passwords in clear, so it
        // is the owner's only.
        kept = move
                   ? tsl::MoveAside(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData())
                   : wholefile::write(aside, read->constData(), static_cast<size_t>(read->size()), nullptr,
                                      wholefile::Mode::OwnerOnly);
    }
    if (kept) {
        note.kind = LoadNote::KeptAside;
        note.kept = aside;
    } else {
        std::lock_guard<std::mutex> lock(mutex_);
        keepAsIs(LoadNote::LeftAlone);
        writeError_ = QStringLiteral("no copy of it could be kept, so it is not written over");
        note.kind = LoadNote::LeftAlone;
    }
    const QString what = QStringLiteral("the saved device list %1 cannot be taken as it stands (%2); ")
                             .arg(path, QLatin1String(why));
    if (before)
        tell(kLogWarn, what + QStringLiteral("a copy of it was kept before, as ") + aside);
    else if (kept)
        tell(kLogWarn, what + QStringLiteral("it was kept as ") + aside);
    else
        tell(kLogWarn, what + QStringLiteral("no copy of it could be kept, so it will not be overwritten"));
}

std::vector<Device> DeviceList::load(LoadNote* note) {
    LoadNote unused;
    LoadNote& out = note ? *note : unused;
    out = LoadNote{};
    QString path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        used_ = true;
        path = path_;
    }
    const QByteArray name = QFile::encodeName(path);
    const Found found = inspect(name);
    if (found.kind == Found::NotOwned) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            keepAsIs(LoadNote::NotOwned);
            writeError_ = QStringLiteral("it belongs to another user");
        }
        out.kind = LoadNote::NotOwned;
        tell(kLogWarn,
             QStringLiteral("the saved device list %1 belongs to another user; it is neither read nor "
                            "written, and changes are not saved")
                 .arg(path));
        return {};
    }
    // Held before the first byte is read: what the holder writes from now on
    // is no other program's to undo.
    bool readOnly;
    LoadNote::Kind unheld;
    QString fault;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A list there that no lock keeps to one writer is only read, as
        // another's hold is; with none there yet, the next write asks again.
        readOnly = !holdLocked() && (lockRefused_ || found.kind != Found::None);
        if (readOnly) keepAsIs(unheld_);
        unheld = unheld_;
        fault = lockFault_;
    }
    // The list is the local 8-bit code page's text, which is UTF-8 here; read
    // as it is on disk, line ends and all: a copy kept aside before is known
    // by these bytes.
    QByteArray text;
    const bool read = found.kind == Found::File && readList(name, found.st, text);
    QJsonParseError error{};
    const QJsonDocument doc = read ? QJsonDocument::fromJson(text, &error) : QJsonDocument();
    const bool parsed = read && error.error == QJsonParseError::NoError && doc.isObject();
    if (readOnly) {
        // The holder keeps aside what needs it; this program only reads.
        out.kind = unheld;
        const QString what = unheld == LoadNote::HeldElsewhere
                                 ? QStringLiteral("is held by another running program (%1)")
                                 : QStringLiteral("cannot be locked (%1)");
        tell(kLogWarn, QStringLiteral("the saved device list %1 %2; it is read but not written, and changes "
                                      "are not saved")
                           .arg(path, what.arg(fault)));
        return parsed ? recordsOf(doc.object()) : std::vector<Device>();
    }
    // None yet is a first start; anything else that does not parse, or is no
    // file, or more than a list can be, gives way to a fresh list.
    if (found.kind == Found::None) return {};
    if (!parsed) {
        keepAside(path, "unreadable", nullptr, out);
        return {};
    }
    const QJsonObject top = doc.object();
    std::vector<Device> list = recordsOf(top);
    if (!takenAsItStands(text, top, list)) keepAside(path, "dropped", &text, out);
    return list;
}

bool DeviceList::save(const std::vector<Device>& devices) {
    std::lock_guard<std::mutex> lock(mutex_);
    used_ = true;
    if (saveLocked(devices)) return true;
    // Each time: the box that says it is answered and gone, and the reason
    // may differ from one change to the next (a disk filled, then freed).
    tell(kLogError, QStringLiteral("the saved device list %1 could not be written (%2); the change holds "
                                   "until the program ends")
                        .arg(path_, writeError_));
    return false;
}

void DeviceList::writeAtExit(const std::vector<Device>& devices) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A list left alone on purpose was said to be so at start.
    if (!used_ || keepList_) return;
    // The window writes the list as it goes and the registry once more as the
    // process ends: the second has nothing new to write, nor to say.
    used_ = false;
    if (saveLocked(devices)) return;
    tell(kLogError, QStringLiteral("the saved device list %1 could not be written as the program ends (%2); "
                                   "the file stays as it was")
                        .arg(path_, writeError_));
}

bool DeviceList::saved() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return saved_;
}

bool DeviceList::holdLocked() {
    if (lock_) return true;
    if (lockRefused_) return false;
    using tsl::WriterLock;
    auto lock = std::make_unique<WriterLock>(QFile::encodeName(path_).constData(),
                                             WriterLock::Place::BesideOrOnTarget);
    const QString lockPath = QFile::decodeName(lock->path().c_str());
    switch (lock->state()) {
        case WriterLock::State::Held:
            lock_ = std::move(lock);
            lockFault_.clear();
            return true;
        case WriterLock::State::HeldElsewhere:
            unheld_ = LoadNote::HeldElsewhere;
            lockFault_ = lockPath;
            writeError_ = QStringLiteral("another running program holds it");
            break;
        case WriterLock::State::Lost:  // never so when just taken
        case WriterLock::State::Foreign:
            unheld_ = LoadNote::Unlocked;
            lockFault_ = QStringLiteral("%1 is no lock file of this user's").arg(lockPath);
            writeError_ = lockFault_;
            break;
        case WriterLock::State::Unavailable:
            // Asked again at the next write: a list that is not there yet
            // has nothing to lose meanwhile.
            unheld_ = LoadNote::Unlocked;
            lockFault_ = QStringLiteral("no lock can be made for it: %1")
                             .arg(QString::fromStdString(std::generic_category().message(lock->error())));
            writeError_ = lockFault_;
            return false;
    }
    lockRefused_ = true;
    keepAsIs(unheld_);
    return false;
}

void DeviceList::releaseLocked() {
    lock_.reset();
    lockRefused_ = false;
    unheld_ = LoadNote::Whole;
    unsaved_ = LoadNote::Whole;
    lockFault_.clear();
}

void DeviceList::keepAsIs(LoadNote::Kind why) {
    keepList_ = true;
    unsaved_ = why;
}

bool DeviceList::saveLocked(const std::vector<Device>& devices) {
    saved_ = false;
    if (keepList_) return false;
    // Checked here, not left to the write: the owner rule is the list's.
    const QString foreign = notOurs(QFile::encodeName(path_));
    if (!foreign.isEmpty()) {
        writeError_ = foreign;
        unsaved_ = LoadNote::NotOwned;
        return false;
    }
    if (!holdLocked()) {
        unsaved_ = unheld_;
        return false;
    }
    QJsonObject top;
    for (const Device& d : devices) top.insert(QString::fromStdString(d.name), toJson(d));
    // Line ends as the list has always had them, so lists move between systems.
    QByteArray text = QJsonDocument(top).toJson(QJsonDocument::Indented);
    text.replace("\n", "\r\n");
    // Written by the lock, only while it still holds the list: beside the
    // list and renamed over it, so that a crash, a kill or a full disk
    // leaves the previous list whole, or, where the list carries the lock
    // itself, over it in place, so the lock stays on the file every other
    // program looks at. It holds passwords in clear.
    saved_ =
        lock_->write(text.constData(), static_cast<size_t>(text.size()), tsl::ReplacingFile::Mode::OwnerOnly);
    const int error = errno;
    unsaved_ = LoadNote::Whole;
    writeError_.clear();
    if (saved_) return true;
    if (lock_->state() != tsl::WriterLock::State::Lost) {
        writeError_ = QString::fromStdString(std::generic_category().message(error));
        return false;
    }
    // Another program may hold the list now: what this one writes from here
    // on would undo that one's changes.
    keepAsIs(LoadNote::Lost);
    writeError_ = QStringLiteral(
                      "this program no longer holds it: its lock file %1 was removed or replaced; "
                      "it is not written again")
                      .arg(QFile::decodeName(lock_->path().c_str()));
    return false;
}

QString DeviceList::noteText(const LoadNote& note) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return noteTextLocked(note);
}

QString DeviceList::noteTextLocked(const LoadNote& note) const {
    const QString list = QFileInfo(path_).fileName();
    auto u8 = [](const char* text) { return QString::fromUtf8(text); };
    switch (note.kind) {
        case LoadNote::Whole:
            return QString();
        case LoadNote::KeptAside:
            return u8("设备列表%1有无法读取的内容，原文件已另存为%2！")
                .arg(list, QFileInfo(note.kept).fileName());
        case LoadNote::LeftAlone:
            return u8("设备列表%1有无法读取的内容，原文件将保持不变，修改不会保存！").arg(list);
        case LoadNote::NotOwned:
            return u8("设备列表%1属于其他用户，未读取，修改不会保存！").arg(list);
        case LoadNote::HeldElsewhere:
            return u8("设备列表%1正由另一个运行中的程序使用，修改不会保存！").arg(list);
        case LoadNote::Unlocked:
            return u8("设备列表%1无法加锁，修改不会保存！").arg(list);
        case LoadNote::Lost:
            return u8("设备列表%1已不再由本程序锁定（锁文件被移走或替换），修改不会保存！").arg(list);
    }
    return QString();
}

QString DeviceList::unsavedText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (saved_) return QString();
    if (unsaved_ != LoadNote::Whole) return noteTextLocked(LoadNote{unsaved_, QString()});
    // Failed at the disk: the system's own words say what to do about it
    // ("No space left on device", "Operation not permitted").
    return QString::fromUtf8("设备列表%1写入失败：%2").arg(QFileInfo(path_).fileName(), writeError_);
}

void DeviceList::setFilePath(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // What was decided of the old list does not hold for another.
    releaseLocked();
    keepList_ = false;
    path_ = path;
}

QString DeviceList::filePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

void DeviceList::resetForTests() {
    std::lock_guard<std::mutex> lock(mutex_);
    releaseLocked();
    path_ = QStringLiteral("./devices.bin");
    used_ = false;
    keepList_ = false;
    saved_ = true;
    writeError_.clear();
}
