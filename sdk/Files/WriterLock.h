// One writer per file among a user's running programs: each program that
// writes a file as a whole (a saved list, a log) holds it from its start,
// and a second program on the same file only reads. Taking it never waits:
// a program that holds it, or something at its name that is no lock file of
// this user's (a FIFO, another user's file, a link), are answered at once.
// The hold is the kernel's, on an open file, so it ends with the program
// however the program ends: the file a killed program left is taken over;
// one whose program still runs, however long idle, never is. The lock
// hands out the write of the file it holds, so that no caller writes the
// file around it, and makes each write only while it still holds the file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "Files/ReplacingFile.h"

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
        // Held once, but no more: the lock file at its name is not the one
        // held (removed by hand or by a cleaner, and perhaps made again by
        // another program, which then holds the file), or the name it was
        // taken for leads elsewhere. Nothing more is written.
        Lost,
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
    // hold, not by a child forked meanwhile, which shares it, and only while
    // it is still the file at the lock's name: another program's is kept.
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
    // lock file at its name is still the one held, and the name still leads
    // to the same name in the same folder and, held by the target alone, to
    // the very file held. A link changed, or a file put in the list's place,
    // since the lock was taken may lead to another's list; a lock file
    // removed and made again is another program's hold.
    bool covers(const char* name) const;
    // Writes `data` as the whole of the file this lock was taken for
    // (ReplacingFile, in place where the target alone carries the lock),
    // only while the lock covers it, checked before the file is opened and
    // again at the file opened. When it no longer does, nothing is written
    // and the lock is Lost (ENOLCK); otherwise false, errno set, is the
    // write's own failure, and the file that was there is as it was.
    // Where the target carries a lock too, the new file put in its place
    // carries it from the moment it takes the name, so that a second
    // program reaching the list by any name, a link made since among
    // them, finds it held.
    bool write(const void* data, size_t size, ReplacingFile::Mode mode);

  private:
    // `made`: false when no file could be made at the lock's name.
    State takeAt(bool& made);
    // The target's own lock; Unavailable when the target is no regular
    // file of this user's, which no holder writes in place.
    State takeTarget();
    void letGo();  // of the lock file
    // Whether the lock file at its name is the one held (true where the
    // target alone carries the lock).
    bool lockFileStillHeld() const;
    // Whether `name` in the open folder `folder` is where this lock holds:
    // the same folder and name and, held by the target alone, the file held.
    bool holdsAt(int folder, const std::string& name) const;
    // The lock no longer covers the file: nothing of it is kept (Lost), and
    // false with errno ENOLCK.
    bool lost();

    Place place_;
    State state_ = State::Unavailable;
    std::string given_;  // the name the lock was taken for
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
