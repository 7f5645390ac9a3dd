// One writer per file among a user's running programs: each program that
// writes a file as a whole (a saved list, a log) holds it from its start,
// and a second program on the same file only reads. Taking it never waits:
// a program that holds it, or something at its name that is no lock file of
// this user's (a FIFO, another user's file, a link), are answered at once.
// The hold is the kernel's, on an open file, so it ends with the program
// however the program ends: the file a killed program left is taken over;
// one whose program still runs, however long idle, never is.
#pragma once

#include <sys/types.h>

#include <string>

namespace tsl {

class WriterLock {
  public:
    enum class State {
        Held,
        HeldElsewhere,  // another running program holds it
        // At the lock's name lies a FIFO, a device, a link, a folder or
        // another user's file: neither opened for reading nor taken over.
        Foreign,
        Unavailable,  // no lock file could be made; error() says why
    };
    enum class Place {
        Beside,  // "<target>.lock" only
        // Where no file can be made beside the target (a folder the user
        // may not write, holding a file the user may), one named by the
        // target's device and inode in the user's runtime folder
        // ($XDG_RUNTIME_DIR, else a private folder of this user's under
        // /tmp). Only for a target that keeps its inode when written,
        // which a target in such a folder does: it is written in place.
        BesideOrRuntimeFolder,
    };

    WriterLock(const char* target, Place place);
    // Lets go; the lock's file is removed by the process that made the
    // hold, not by a child forked meanwhile, which shares it.
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // The lock's file, held or as found; empty when none could be named.
    const std::string& path() const { return path_; }
    // Unavailable: the system's reason (errno).
    int error() const { return error_; }

  private:
    // `made`: false when no file could be made at `path`.
    State takeAt(const std::string& path, bool& made);

    State state_ = State::Unavailable;
    std::string path_;
    int error_ = 0;
    int fd_ = -1;
    pid_t taker_ = 0;
};

}  // namespace tsl
