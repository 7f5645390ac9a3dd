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
        // "<target>.lock" and the target file itself, for a target that is
        // held by whoever writes it and kept whole where it lies (a saved
        // list). Where no lock file can be made beside it (a folder the
        // user may not write, or one out of inodes), the target alone
        // carries the lock, and its holder writes it in place from then on
        // (onTarget()): a rename would leave the lock on a file no longer
        // there. Every holder takes the target's lock too, so a program
        // that could make no lock file meets one that could.
        BesideOrOnTarget,
    };

    // Both places are found from the file itself, not from the name it was
    // reached by: in the folder the target's path leads to, its links (those
    // of its folders and its own, even one that leads nowhere yet) followed
    // as the files library's readers and writers follow them (PathWalk), so
    // every program on one file meets at one lock, and a link no one of
    // them would follow decides no lock's place (Unavailable, EACCES).
    WriterLock(const char* target, Place place);
    // Lets go; the lock's file is removed by the process that made the
    // hold, not by a child forked meanwhile, which shares it.
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // The lock's file, held or as found (the target itself where it alone
    // is held, or is what another program holds); empty when none could be
    // named.
    const std::string& path() const { return path_; }
    // Unavailable: the system's reason (errno).
    int error() const { return error_; }
    // Held by the target alone: it is written in place, never replaced.
    bool onTarget() const { return held() && fd_ < 0; }
    // Whether a write through `name` now reaches what this lock holds: the
    // name still leads to the same name in the same folder and, held by the
    // target alone, to the very file held. A link changed, or a file put in the
    // list's place, since the lock was taken may lead to another's list.
    bool covers(const char* name) const;

  private:
    // `made`: false when no file could be made at the lock's name.
    State takeAt(bool& made);
    // The target's own lock; Unavailable when the target is no regular
    // file of this user's, which no holder writes in place.
    State takeTarget();
    void letGo();  // of the lock file

    State state_ = State::Unavailable;
    std::string path_;
    int error_ = 0;
    int fd_ = -1;  // the lock file's
    // Where the target lies: its folder (O_PATH) and its name there.
    int folder_ = -1;
    std::string name_;
    std::string target_;  // the target as found, for path()
    int targetFd_ = -1;
    pid_t taker_ = 0;
};

}  // namespace tsl
