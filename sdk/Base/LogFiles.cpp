#include "Base/LogFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Files/Owners.h"
#include "Files/SizeLimit.h"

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

// The folder as a message names it: "/opt/app/log/", not the
// "/opt/app/./log//" the location is made of.
std::string Spelled(const std::string& folder) {
    std::string spelled = fs::path(folder).lexically_normal().string();
    if (spelled.empty() || spelled.back() != '/') spelled += '/';
    return spelled;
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
    : location_(std::move(location)),
      shownFolder_(Spelled(location_.folder)),
      clock_(std::move(clock)),
      archiveLimit_(archiveLimit) {}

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
    if (out_.fd < 0 || out_.atSizeLimit || !length) return;
    const auto within = [this](size_t n) {
        return WithinFileSizeLimit(static_cast<uint64_t>(out_.position) + n);
    };
    const bool fits = within(length);
    if (!fits) {
        // A write past the file size limit would end the whole process: the
        // whole records that fit go in, and the file ends there until the
        // next one. A batch holds many records; the first that does not fit
        // must not take those before it along.
        size_t room = 0;
        for (size_t step = length; step > 0; step /= 2)
            while (room + step < length && within(room + step)) room += step;
        const size_t whole = WholeRecordsWithin(data, length, room);
        if (whole && WriteAll(out_.fd, data, whole)) out_.position += static_cast<int64_t>(whole);
        out_.atSizeLimit = true;
    } else if (WriteAll(out_.fd, data, length)) {
        out_.position += static_cast<int64_t>(length);
        return;
    }
    const int error = errno;
    // Once for each file: the disk may fill again days after the file that
    // first found it full has rolled, under the same name.
    if (!out_.writeFaultSaid) {
        const std::string what = "cannot write " + shownFolder_ + out_.name;
        ReportLogFault(fits ? ErrnoText(what, error)
                            : what +
                                  ": past the file size limit; its records are dropped until the next file");
    }
    out_.writeFaultSaid = true;
}

void LogFiles::Close() {
    if (out_.fd >= 0) ::close(out_.fd);
    out_.fd = -1;
}

void LogFiles::TellOnce(const std::string& what) {
    if (told_.insert(what).second) ReportLogFault(what);
}

// Moves a log file into the folder of the day its first line names. A file
// that cannot be moved stays where it is, untouched; so does anything but a
// regular file of this user, which is not even opened.
void LogFiles::ArchiveExisting(const std::string& name) {
    const std::string path = shownFolder_ + name;
    const int fd = folder_.OpenForReading(name);
    if (fd < 0) {
        const int error = errno;
        if (error == EINVAL || error == EPERM)
            TellOnce(path + (error == EINVAL ? " is not a regular file" : " is another user's") +
                     "; left in place");
        else if (error != ENOENT)
            TellOnce(ErrnoText("cannot read " + path, error));
        return;
    }
    char head[128];
    ssize_t n;
    do n = ::read(fd, head, sizeof head - 1);
    while (n < 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (n < 0) {
        TellOnce(ErrnoText("cannot read " + path, error));
        return;
    }
    if (n == 0) {
        folder_.Remove(name);  // nothing in it to keep
        return;
    }
    head[n] = '\0';
    int year, month, day, hour, minute, second;
    if (sscanf(head, "Log file created at: %d/%d/%d %d:%d:%d", &year, &month, &day, &hour, &minute,
               &second) != 6) {
        TellOnce(path + " does not start with its creation time; left in place");
        return;
    }
    char date[64], stamp[96];
    snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
    snprintf(stamp, sizeof stamp, "%s%02d%02d%02d", date, hour, minute, second);
    const std::string dir = shownFolder_ + date;
    const OwnFolder dated = folder_.Sub(date, true);
    if (!dated.open()) {
        TellOnce(dated.status() == OwnFolder::Status::Shared
                     ? dir + " is not this user's alone; " + path + " left in place"
                     : ErrnoText("cannot create " + dir, errno));
        return;
    }
    // Under its own name, or with "_N" added when that is taken: nothing
    // already there is replaced.
    const std::string base = location_.fileName + "_" + stamp;
    for (int i = 0; i < 10000; ++i) {
        const std::string to = base + (i ? "_" + std::to_string(i) : std::string()) + location_.extension;
        if (folder_.Move(name, dated, to)) return;
        if (errno == EBUSY) {
            TellOnce(path + " is written by a running program; left in place");
            return;
        }
        if (errno != EEXIST) {
            TellOnce(ErrnoText("cannot move " + path + " to " + dir + "/" + to, errno));
            return;
        }
    }
    TellOnce("no free archive name for " + path);
}

// Keeps the newest files the logger moved aside or named for itself within
// the archive limit and removes the rest, oldest first. Each counts the
// room it really takes on disk, so a sparse file takes no share it does not
// use; the open file, every file of another name and anything but this
// user's own regular files are neither counted nor touched.
void LogFiles::PruneArchives() {
    struct Archived {
        std::string stamp;
        unsigned long number;
        uintmax_t bytes;
        std::string folder;  // the dated folder holding it; empty in the log folder
        std::string name;
    };
    std::vector<Archived> found;
    auto collect = [&](const std::vector<OwnFolder::Entry>& entries, const std::string& date) {
        for (const OwnFolder::Entry& entry : entries) {
            if (!OwnFolder::IsOwnRegular(entry.st)) continue;
            std::string stamp;
            unsigned long number;
            if (!ParseOwnName(entry.name, location_, &stamp, &number)) continue;
            if (date.empty() ? entry.name == out_.name : stamp.compare(0, 8, date) != 0) continue;
            found.push_back(
                {stamp, number, static_cast<uintmax_t>(entry.st.st_blocks) * 512, date, entry.name});
        }
    };
    const std::vector<OwnFolder::Entry> logFolder = folder_.List();
    collect(logFolder, "");
    for (const OwnFolder::Entry& entry : logFolder) {
        const std::string& name = entry.name;
        if (name.size() != 8 || name.find_first_not_of("0123456789") != std::string::npos ||
            !S_ISDIR(entry.st.st_mode) || entry.st.st_uid != FileUser())
            continue;
        const OwnFolder dated = folder_.Sub(name, false);
        if (dated.open()) collect(dated.List(), name);
    }
    std::sort(found.begin(), found.end(), [](const Archived& a, const Archived& b) {
        return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number);
    });
    uintmax_t kept = 0;
    bool full = false;
    std::set<std::string> thinned;
    for (const Archived& a : found) {
        if (!full && archiveLimit_ >= 0 && kept + a.bytes <= static_cast<uintmax_t>(archiveLimit_)) {
            kept += a.bytes;
            continue;
        }
        full = true;
        const OwnFolder dated = a.folder.empty() ? OwnFolder() : folder_.Sub(a.folder, false);
        const OwnFolder& holder = a.folder.empty() ? folder_ : dated;
        const std::string path = shownFolder_ + (a.folder.empty() ? "" : a.folder + "/") + a.name;
        if (!holder.Remove(a.name)) {
            // Another program's live file stays.
            if (errno != ENOENT && errno != EBUSY) TellOnce(ErrnoText("cannot remove " + path, errno));
        } else if (!a.folder.empty()) {
            thinned.insert(a.folder);
        }
    }
    // A dated folder goes only once nothing at all is left in it.
    for (const std::string& date : thinned) folder_.RemoveFolder(date);
}

void LogFiles::OpenLogFile() {
    const std::string previous = out_.name;
    out_ = OutFile{};
    folder_ = OwnFolder::Make(location_.folder);
    if (folder_.status() == OwnFolder::Status::Shared) {
        TellOnce(
            "not logging: " + shownFolder_ +
            " may be changed by another user (it is theirs, or others may write it and it is not sticky)");
        return;
    }
    if (!folder_.open()) {
        TellOnce(ErrnoText("cannot create " + shownFolder_, errno));
        return;
    }
    // After a roll from a file that had to take another name, that one is
    // archived too.
    if (!previous.empty() && previous != location_.fileName) ArchiveExisting(previous);
    ArchiveExisting(location_.fileName);

    const int64_t now = Now();
    std::string name = location_.fileName;
    int fd = folder_.Create(name);
    // The name is still taken (a file that could not be moved aside): the
    // log goes beside it, under a name of its own that did not exist.
    const std::string base = location_.fileName + "_" + FormatLocal(now, "%Y%m%d%H%M%S");
    for (int i = 0; fd < 0 && errno == EEXIST && i < 10000; ++i) {
        name = base + (i ? "_" + std::to_string(i) : std::string()) + location_.extension;
        fd = folder_.Create(name);
    }
    if (fd < 0) {
        TellOnce(ErrnoText("cannot open " + shownFolder_ + name, errno));
    } else {
        out_.fd = fd;
        out_.name = name;
        std::string header = kHeaderText + FormatLocal(now, "%Y/%m/%d %H:%M:%S") + "\n";
        Write(header.data(), header.size());
    }
    PruneArchives();
}

}  // namespace tsl
