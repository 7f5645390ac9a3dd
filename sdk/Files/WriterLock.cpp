#include "Files/WriterLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Files/OwnFolder.h"
#include "Files/PathWalk.h"

namespace tsl {

namespace {

// Rounds of a holder letting go (and removing its file) between our open
// and our hold; past them others are at it, and it counts as held.
constexpr int kAttempts = 16;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where a file lies: the folder its path leads to, opened for *at calls
// only, and its name there.
struct Spot {
    int folder = -1;
    std::string name;
    std::string path;  // for messages
};

// Where every name of a file leads, its folders' links and its own followed
// as the files library's readers and writers follow them. A file not there
// yet is where a write through the name would make it. A name that leads to
// no regular file names itself: what is there is moved aside, not written
// through, and no lock is made beside a device or a folder elsewhere. False,
// errno set, when the way cannot be walked or names a folder.
bool Find(const char* given, Spot& spot) {
    for (const WalkedPath::Last last : {WalkedPath::Last::Followed, WalkedPath::Last::Kept}) {
        const WalkedPath where(given, last);
        if (!where.open()) return false;
        if (last == WalkedPath::Last::Followed && where.exists() && !S_ISREG(where.found().st_mode)) continue;
        if (where.name() == ".") {
            errno = EISDIR;
            return false;
        }
        spot.folder = ::fcntl(where.folder(), F_DUPFD_CLOEXEC, 0);
        if (spot.folder < 0) return false;
        spot.name = where.name();
        const std::string& folder = where.folderPath();
        spot.path = (folder == "/" ? folder : folder + "/") + spot.name;
        return true;
    }
    return false;
}

}  // namespace

WriterLock::WriterLock(const char* target, Place place) : place_(place) {
    if (!target || !*target) {
        error_ = ENOENT;
        return;
    }
    given_ = target;
    Spot spot;
    if (!Find(target, spot)) {
        error_ = errno;
        return;
    }
    folder_ = spot.folder;
    name_ = spot.name;
    target_ = spot.path;
    const std::string beside = target_ + ".lock";
    bool made = true;
    state_ = takeAt(made);
    if (place != Place::BesideOrOnTarget) return;
    if (state_ == State::Held) {
        // A program that could make no lock file holds the target alone.
        if (takeTarget() == State::HeldElsewhere) {
            letGo();
            state_ = State::HeldElsewhere;
        }
        return;
    }
    // A file that could be made but not locked (a network file system
    // without locks) is no folder that refuses new files.
    if (state_ != State::Unavailable || made) return;
    const int refused = error_;
    state_ = takeTarget();
    if (state_ == State::Unavailable) {
        error_ = refused;
        path_ = beside;
        return;
    }
    if (state_ != State::Held) return;
    // A lock file made since the first look, by a program that then met
    // ours on the target or will: whoever holds it holds the file.
    state_ = takeAt(made);
    if (state_ == State::Held || (state_ == State::Unavailable && !made)) {
        state_ = State::Held;
        if (fd_ < 0) path_ = target_;
        return;
    }
    ::close(targetFd_);
    targetFd_ = -1;
}

WriterLock::State WriterLock::takeTarget() {
    struct stat st;
    // Looked at before it is opened: a FIFO or a device is never opened,
    // and what is no regular file of this user's is never written in place.
    if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !OwnFolder::IsOwnRegular(st))
        return State::Unavailable;
    const int fd =
        ::openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return State::Unavailable;
    struct stat now;
    if (::fstat(fd, &now) != 0 || !SameFile(now, st)) {
        ::close(fd);
        return State::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool elsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        if (!elsewhere) return State::Unavailable;
        path_ = target_;
        return State::HeldElsewhere;
    }
    targetFd_ = fd;
    return State::Held;
}

bool WriterLock::lockFileStillHeld() const {
    if (fd_ < 0) return true;
    struct stat there, mine;
    return ::fstat(fd_, &mine) == 0 &&
           ::fstatat(folder_, (name_ + ".lock").c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(there, mine);
}

bool WriterLock::holdsAt(int folder, const std::string& name) const {
    struct stat there, mine;
    if (name != name_ || ::fstat(folder, &there) != 0 || ::fstat(folder_, &mine) != 0 ||
        !SameFile(there, mine))
        return false;
    return targetFd_ < 0 || fd_ >= 0 ||
           (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstat(targetFd_, &mine) == 0 && SameFile(there, mine));
}

bool WriterLock::covers(const char* name) const {
    // Removed, the lock file holds no one back: a second program makes its
    // own and takes the file.
    if (!held() || !lockFileStillHeld()) return false;
    Spot spot;
    if (!Find(name, spot)) return false;
    const bool holds = holdsAt(spot.folder, spot.name);
    ::close(spot.folder);
    return holds;
}

bool WriterLock::write(const void* data, size_t size, ReplacingFile::Mode mode) {
    if (!held() || !lockFileStillHeld()) return lost();
    // Through the name the lock was taken for, which must lead where it
    // holds, also as the file is opened.
    ReplacingFile file(given_.c_str(), mode,
                       onTarget() ? ReplacingFile::Commit::InPlace : ReplacingFile::Commit::Replaced);
    if (!file.open()) return false;
    if (!holdsAt(file.where().folder(), file.where().name())) return lost();
    int placed = -1;
    if (!file.write(data, size) || !file.commit(&placed)) return false;
    // The hold on the target goes over to the file now at its name, which
    // its write held from before it took the name: a name linked to it
    // from now on leads a second program to a file held.
    if (place_ == Place::BesideOrOnTarget && placed >= 0 && ::flock(placed, LOCK_EX | LOCK_NB) == 0) {
        if (targetFd_ >= 0) ::close(targetFd_);
        targetFd_ = placed;
    } else if (placed >= 0) {
        ::close(placed);
    }
    return true;
}

bool WriterLock::lost() {
    if (held()) {
        letGo();
        if (targetFd_ >= 0) ::close(targetFd_);
        targetFd_ = -1;
        state_ = State::Lost;
    }
    errno = ENOLCK;
    return false;
}

WriterLock::State WriterLock::takeAt(bool& made) {
    const std::string name = name_ + ".lock";
    path_ = target_ + ".lock";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        struct stat st;
        // Looked at before it is opened, and what was opened looked at again.
        const bool there = ::fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        // A lock file is this user's own regular file: anything else at its
        // name was put there by someone else, or is a FIFO or device whose
        // open alone may wait or act, and is never taken over.
        if (there && !OwnFolder::IsOwnRegular(st)) return State::Foreign;
        // Read-only: a lock file already there is taken also on a file
        // system mounted read-only.
        const int fd = ::openat(folder_, name.c_str(),
                                O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ELOOP) return State::Foreign;
            error_ = errno;
            // A lock file of ours that cannot be opened says nothing of
            // the folder.
            made = there;
            return State::Unavailable;
        }
        State state = State::Held;
        if (::fstat(fd, &st) != 0) {
            error_ = errno;
            state = State::Unavailable;
        } else if (!OwnFolder::IsOwnRegular(st)) {
            state = State::Foreign;
        } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error_ = errno;
            state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
        }
        if (state == State::Held) {
            // A holder that let go between our open and our hold removed
            // the file we hold: no later program would find it.
            struct stat now;
            if (::fstatat(folder_, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, st)) {
                fd_ = fd;
                taker_ = ::getpid();
                return State::Held;
            }
            ::close(fd);
            continue;
        }
        ::close(fd);
        return state;
    }
    return State::HeldElsewhere;
}

WriterLock::~WriterLock() {
    letGo();
    if (targetFd_ >= 0) ::close(targetFd_);
    if (folder_ >= 0) ::close(folder_);
}

void WriterLock::letGo() {
    if (fd_ < 0) return;
    // Removed while still held, so that no one takes a hold on a file about
    // to lose its name; and only when it is still the file at that name.
    const std::string file = name_ + ".lock";
    struct stat held, there;
    if (::getpid() == taker_ && ::fstat(fd_, &held) == 0 &&
        ::fstatat(folder_, file.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, there))
        ::unlinkat(folder_, file.c_str(), 0);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace tsl
