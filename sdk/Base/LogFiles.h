// The log file and the files it rolls into: a new file on a new day or past
// 50 MiB, the previous one moved into a folder named by the day its first
// line names, where the newest 1 GiB of them is kept. Everything made here
// is its owner's alone, and only the owner's own regular files are read,
// moved or removed (OwnFolder): a pipe planted under the file's name would
// otherwise hold the writer, and every process that waits for it, for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "Base/LogFormat.h"
#include "Files/OwnFolder.h"

namespace tsl {

// Where the log goes: folder (ends with "/"), file name and its extension.
struct LogLocation {
    std::string folder;
    std::string fileName;
    std::string extension;
};

// The folder beside callerPath, the file name from fileName (or, when that
// has none, from callerPath) and its extension (".log" when it has none).
LogLocation ResolveLogLocation(const char* callerPath, const char* folder, const char* fileName);

// Used by one thread only, the writer's.
class LogFiles {
  public:
    static constexpr int64_t kRollSize = 52428800;
    // Moved-aside files beyond the newest this many bytes are removed, oldest
    // first: at the debug level every request adds kilobytes, and a log that
    // fills the disk loses the data of everything else on it.
    static constexpr int64_t kArchiveLimit = int64_t(1) << 30;

    LogFiles(LogLocation location, LogClock clock, int64_t archiveLimit);
    ~LogFiles();
    LogFiles(const LogFiles&) = delete;
    LogFiles& operator=(const LogFiles&) = delete;

    // Moves an earlier run's file aside and starts a new one for today.
    void Open();
    // Starts a new file when the day has changed or the open one has grown
    // past kRollSize.
    void RollIfDue();
    void Write(const char* data, size_t length);
    void Close();

  private:
    struct OutFile {
        int fd = -1;
        std::string name;  // of the open file; may differ from the file name
        int64_t position = 0;
        bool writeFaultSaid = false;
        bool atSizeLimit = false;  // nothing more goes into this file
    };

    void OpenLogFile();
    void ArchiveExisting(const std::string& name);
    void PruneArchives();
    // Each fault but a write's is said once: a pipe in the file's place,
    // met again at every roll, would otherwise be reported every day.
    void TellOnce(const std::string& what);
    int64_t Now() const { return ClockNow(clock_); }

    const LogLocation location_;
    const std::string shownFolder_;  // the folder as messages name it
    const LogClock clock_;
    const int64_t archiveLimit_;

    OwnFolder folder_;
    OutFile out_;
    int currentDay_ = -1;
    std::set<std::string> told_;
};

}  // namespace tsl
