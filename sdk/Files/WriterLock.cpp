#include "Files/WriterLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Files/OwnFolder.h"

namespace tsl {

namespace {

// Rounds of a holder letting go (and removing its file) between our open
// and our hold; past them others are at it, and it counts as held.
constexpr int kAttempts = 16;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr int kMaxLinks = 40;  // the kernel's own limit on a path's links

// `path` as its folder's real path and its own last name.
std::string InRealFolder(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return std::string();
    std::string resolved(real);
    std::free(real);
    return (resolved == "/" ? resolved : resolved + "/") + path.substr(slash + 1);
}

// Where every name of a file leads: its real path, its folders' links and
// its own followed. A file not there yet is named by its folder's real path,
// the links of its last name followed too, as a write through that name
// makes the file where the last link points. A name that leads to no
// regular file names itself: what is there is moved aside, not written
// through, and no lock is made beside a device or a folder elsewhere.
// Empty, errno set, when the folder cannot be resolved.
std::string RealPath(const std::string& given) {
    std::string path = given;
    for (int i = 0; i < kMaxLinks; ++i) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            struct stat st;
            return ::stat(resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? resolved : InRealFolder(given);
        }
        if (errno != ENOENT) return std::string();
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return InRealFolder(path);
        char to[4096];
        const ssize_t n = ::readlink(path.c_str(), to, sizeof to - 1);
        if (n < 0) return std::string();
        to[n] = '\0';
        const std::string::size_type slash = path.rfind('/');
        path = to[0] == '/' || slash == std::string::npos ? std::string(to) : path.substr(0, slash + 1) + to;
    }
    errno = ELOOP;
    return std::string();
}

}  // namespace

WriterLock::WriterLock(const char* target, Place place) {
    if (!target || !*target) {
        error_ = ENOENT;
        return;
    }
    target_ = RealPath(target);
    if (target_.empty()) {
        error_ = errno;
        return;
    }
    const std::string beside = target_ + ".lock";
    bool made = true;
    state_ = takeAt(beside, made);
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
    state_ = takeAt(beside, made);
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
    if (::lstat(target_.c_str(), &st) != 0 || !OwnFolder::IsOwnRegular(st)) return State::Unavailable;
    const int fd = ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

bool WriterLock::covers(const char* name) const {
    if (!held() || RealPath(name) != target_) return false;
    if (targetFd_ < 0 || fd_ >= 0) return true;
    struct stat there, mine;
    return ::stat(name, &there) == 0 && ::fstat(targetFd_, &mine) == 0 && SameFile(there, mine);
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
        // Read-only: a lock file already there is taken also on a file
        // system mounted read-only.
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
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
    letGo();
    if (targetFd_ >= 0) ::close(targetFd_);
}

void WriterLock::letGo() {
    if (fd_ < 0) return;
    // Removed while still held, so that no one takes a hold on a file about
    // to lose its name; and only when it is still the file at that name.
    const std::string file = target_ + ".lock";
    struct stat held, there;
    if (::getpid() == taker_ && ::fstat(fd_, &held) == 0 && ::lstat(file.c_str(), &there) == 0 &&
        SameFile(held, there))
        ::unlink(file.c_str());
    ::close(fd_);
    fd_ = -1;
}

}  // namespace tsl
