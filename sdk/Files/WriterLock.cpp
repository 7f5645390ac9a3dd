#include "Files/WriterLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Files/OwnFolder.h"

namespace tsl {

namespace {

// Rounds of a holder letting go (and removing its file) between our open
// and our hold; past them others are at it, and it counts as held.
constexpr int kAttempts = 16;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The XDG rules ask the same of the runtime folder: the user's own, and
// open to no one else, so no one else can put a lock in it or take one out.
bool PrivateFolder(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// Empty, errno set, when the user has none: a folder of that name another
// user made first is not used.
std::string RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && PrivateFolder(xdg)) return xdg;
    const std::string own = "/tmp/tessaly-" + std::to_string(::geteuid());
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    if (PrivateFolder(own)) return own;
    errno = EACCES;
    return std::string();
}

}  // namespace

WriterLock::WriterLock(const char* target, Place place) {
    if (!target || !*target) {
        error_ = ENOENT;
        return;
    }
    bool made = true;
    state_ = takeAt(std::string(target) + ".lock", made);
    // A file that could be made but not locked (a network file system
    // without locks) is no folder that refuses new files.
    if (state_ != State::Unavailable || place != Place::BesideOrRuntimeFolder || made) return;
    const int beside = error_;
    struct stat st;
    // Nothing there yet: nothing to write in place, and nothing to name a
    // lock by. Whatever is there is only looked at, never opened.
    if (::stat(target, &st) != 0) return;
    const std::string folder = RuntimeFolder();
    if (folder.empty()) {
        error_ = beside;
        return;
    }
    state_ = takeAt(
        folder + "/tessaly-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".lock", made);
}

WriterLock::State WriterLock::takeAt(const std::string& path, bool& made) {
    path_ = path;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        struct stat st;
        // Looked at before it is opened, and what was opened looked at again.
        const bool there = ::lstat(path.c_str(), &st) == 0;
        // A lock file is this user's own regular file: anything else at its
        // name was put there by someone else, or is a FIFO or device whose
        // open alone may wait or act, and is never taken over.
        if (there && !OwnFolder::IsOwnRegular(st)) return State::Foreign;
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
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
            if (::lstat(path.c_str(), &now) == 0 && SameFile(now, st)) {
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
    if (fd_ < 0) return;
    // Removed while still held, so that no one takes a hold on a file about
    // to lose its name; and only when it is still the file at that name.
    struct stat held, there;
    if (::getpid() == taker_ && ::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &there) == 0 &&
        SameFile(held, there))
        ::unlink(path_.c_str());
    ::close(fd_);
}

}  // namespace tsl
