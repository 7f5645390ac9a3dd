#include "Base/LogFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace tsl {

namespace {

constexpr char kHeaderText[] = "Log file created at: ";

std::string ErrnoText(const std::string& what, int error) {
    return what + ": " + strerror(error);
}

bool WriteAll(int fd, const char* data, size_t length) {
    while (length) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Moves `from` to base + ext, or base + "_N" + ext when that is taken; never
// replaces a file already there.
bool RenameUnique(const std::string& from, const std::string& base, const std::string& ext) {
    for (int i = 0; i < 10000; ++i) {
        std::string to = base + (i ? "_" + std::to_string(i) : std::string()) + ext;
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
        int error = errno;
        if (error == EEXIST) continue;
        if (error == EINVAL || error == ENOSYS) {
            // A file system without no-replace renames: check, then rename.
            if (::access(to.c_str(), F_OK) == 0) continue;
            if (::rename(from.c_str(), to.c_str()) == 0) return true;
            error = errno;
        }
        ReportLogFault(ErrnoText("cannot move " + from + " to " + to, error));
        return false;
    }
    ReportLogFault("no free archive name for " + from);
    return false;
}

// Makes every missing folder of `path` owner-only, as the files in it are:
// the log holds every request and reply, card records and configuration
// among them. A folder already there is left as it is. 0, or the error.
int MakeOwnerFolders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) == 0) continue;
        const int error = errno;
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return error == EEXIST ? ENOTDIR : error;
    }
    return 0;
}

// Whether `name` is one the logger gives its own files besides the current
// one: file name + "_" + a 14-digit stamp + an optional "_N" + extension.
bool ParseOwnName(const std::string& name, const LogLocation& location, std::string* stamp,
                  unsigned long* number) {
    const std::string& base = location.fileName;
    const std::string& ext = location.extension;
    if (name.size() < base.size() + 1 + 14 + ext.size()) return false;
    if (name.compare(0, base.size(), base) != 0 || name[base.size()] != '_') return false;
    if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
    const std::string middle = name.substr(base.size() + 1, name.size() - ext.size() - base.size() - 1);
    auto digits = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (middle[i] < '0' || middle[i] > '9') return false;
        return to > from;
    };
    if (middle.size() < 14 || !digits(0, 14)) return false;
    *stamp = middle.substr(0, 14);
    *number = 0;
    if (middle.size() == 14) return true;
    if (middle[14] != '_' || middle.size() > 15 + 9 || !digits(15, middle.size()) || middle[15] == '0')
        return false;
    *number = std::stoul(middle.substr(15));
    return true;
}

// Creates base + ext, or base + "_N" + ext, that did not exist before.
int CreateUnique(const std::string& base, const std::string& ext, std::string* path) {
    for (int i = 0; i < 10000; ++i) {
        *path = base + (i ? "_" + std::to_string(i) : std::string()) + ext;
        int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

LogLocation ResolveLogLocation(const char* callerPath, const char* folder, const char* fileName) {
    fs::path caller(callerPath ? callerPath : "");
    LogLocation loc;
    loc.folder = (caller.parent_path() / fs::path(folder ? folder : "")).string() + "/";
    fs::path name = fs::path(fileName ? fileName : "").filename();
    if (name.empty()) name = caller.filename();
    loc.fileName = name.string();
    loc.extension = name.extension().string();
    if (loc.extension.empty()) loc.extension = ".log";
    return loc;
}

LogFiles::LogFiles(LogLocation location, LogClock clock, int64_t archiveLimit)
    : location_(std::move(location)), clock_(std::move(clock)), archiveLimit_(archiveLimit) {}

LogFiles::~LogFiles() {
    Close();
}

void LogFiles::Open() {
    currentDay_ = LocalTime(Now()).tm_yday;
    OpenLogFile();
}

void LogFiles::RollIfDue() {
    int day = LocalTime(Now()).tm_yday;
    if (day != currentDay_) {
        currentDay_ = day;
        Close();
        OpenLogFile();
    } else if (out_.fd >= 0 && out_.position > kRollSize) {
        Close();
        OpenLogFile();
    }
}

void LogFiles::Write(const char* data, size_t length) {
    if (out_.fd < 0 || !length) return;
    if (!WriteAll(out_.fd, data, length)) {
        if (!out_.writeFailed) ReportLogFault(ErrnoText("cannot write " + out_.path, errno));
        out_.writeFailed = true;
        return;
    }
    out_.position += static_cast<int64_t>(length);
}

void LogFiles::Close() {
    if (out_.fd >= 0) ::close(out_.fd);
    out_.fd = -1;
}

// Moves a log file into the folder of the day its first line names. A file
// that cannot be moved stays where it is, untouched.
void LogFiles::ArchiveExisting(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) ReportLogFault(ErrnoText("cannot read " + path, errno));
        return;
    }
    char head[128];
    ssize_t n;
    do n = ::read(fd, head, sizeof head - 1);
    while (n < 0 && errno == EINTR);
    int error = errno;
    ::close(fd);
    if (n < 0) {
        ReportLogFault(ErrnoText("cannot read " + path, error));
        return;
    }
    if (n == 0) {
        ::unlink(path.c_str());  // nothing in it to keep
        return;
    }
    head[n] = '\0';
    int year, month, day, hour, minute, second;
    if (sscanf(head, "Log file created at: %d/%d/%d %d:%d:%d", &year, &month, &day, &hour, &minute,
               &second) != 6) {
        ReportLogFault(path + " does not start with its creation time; left in place");
        return;
    }
    char date[64], stamp[96];
    snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
    snprintf(stamp, sizeof stamp, "%s%02d%02d%02d", date, hour, minute, second);
    std::string dir = location_.folder + date;
    if (const int error = MakeOwnerFolders(dir)) {
        ReportLogFault(ErrnoText("cannot create " + dir, error));
        return;
    }
    RenameUnique(path, dir + "/" + location_.fileName + "_" + stamp, location_.extension);
}

// Keeps the newest files the logger moved aside or named for itself within
// the archive limit and removes the rest, oldest first; the open file and
// every file of another name are left alone.
void LogFiles::PruneArchives() {
    struct Archived {
        std::string stamp;
        unsigned long number;
        uintmax_t size;
        std::string path;
        std::string folder;  // the dated folder holding it; empty in the log folder
    };
    std::vector<Archived> found;
    const std::string openName = fs::path(out_.path).filename().string();
    auto collect = [&](const fs::path& folder, const std::string& date) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e;
            if (it->symlink_status(e).type() != fs::file_type::regular) continue;
            const std::string name = it->path().filename().string();
            std::string stamp;
            unsigned long number;
            if (!ParseOwnName(name, location_, &stamp, &number)) continue;
            if (date.empty() ? name == openName : stamp.compare(0, 8, date) != 0) continue;
            const uintmax_t size = it->file_size(e);
            if (e) continue;
            found.push_back({stamp, number, size, it->path().string(), date.empty() ? "" : folder.string()});
        }
    };
    collect(location_.folder, "");
    std::error_code ec;
    for (fs::directory_iterator it(location_.folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code e;
        if (name.size() != 8 || name.find_first_not_of("0123456789") != std::string::npos ||
            it->symlink_status(e).type() != fs::file_type::directory)
            continue;
        collect(it->path(), name);
    }
    std::sort(found.begin(), found.end(), [](const Archived& a, const Archived& b) {
        return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number);
    });
    uintmax_t kept = 0;
    bool full = false;
    std::set<std::string> thinned;
    for (const Archived& a : found) {
        if (!full && archiveLimit_ >= 0 && kept + a.size <= static_cast<uintmax_t>(archiveLimit_)) {
            kept += a.size;
            continue;
        }
        full = true;
        if (::unlink(a.path.c_str()) != 0) {
            const int error = errno;
            if (error != ENOENT) ReportLogFault(ErrnoText("cannot remove " + a.path, error));
        } else if (!a.folder.empty()) {
            thinned.insert(a.folder);
        }
    }
    // A dated folder goes only once nothing at all is left in it.
    for (const std::string& folder : thinned) ::rmdir(folder.c_str());
}

void LogFiles::OpenLogFile() {
    const std::string fullPath = location_.FullPath();
    if (const int error = MakeOwnerFolders(location_.folder)) {
        ReportLogFault(ErrnoText("cannot create " + location_.folder, error));
        return;
    }
    // After a roll from a file that had to take another name, that one is
    // archived too.
    if (!out_.path.empty() && out_.path != fullPath) ArchiveExisting(out_.path);
    ArchiveExisting(fullPath);
    out_ = OutFile{};

    int64_t now = Now();
    std::string path = fullPath;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
        fd = CreateUnique(location_.folder + location_.fileName + "_" + FormatLocal(now, "%Y%m%d%H%M%S"),
                          location_.extension, &path);
    if (fd < 0) {
        ReportLogFault(ErrnoText("cannot open " + path, errno));
    } else {
        out_.fd = fd;
        out_.path = path;
        std::string header = kHeaderText + FormatLocal(now, "%Y/%m/%d %H:%M:%S") + "\n";
        Write(header.data(), header.size());
    }
    PruneArchives();
}

}  // namespace tsl
