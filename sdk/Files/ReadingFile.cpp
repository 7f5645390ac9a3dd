#include "Files/ReadingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Files/Owners.h"
#include "Files/PathWalk.h"

namespace tsl {

namespace {

// A file the kernel makes up as it is read (/proc, sysfs) calls itself
// regular but tells no true size, mostly 0: read only as far as that size
// it would look empty, or cut. One byte found past the end tells it.
bool ReadsPastItsSize(int fd, off_t size) {
    char byte;
    ssize_t got;
    do {
        got = ::pread(fd, &byte, 1, size);
    } while (got < 0 && errno == EINTR);
    return got != 0;
}

}  // namespace

ReadingFile::ReadingFile(const char* path, uint64_t limit) {
    // Each folder of the path judged as it is met, and the file reached
    // through the last one: a link on the way that no one else could have
    // put there for this process to follow, the file itself never a link.
    const WalkedPath where(path, WalkedPath::Last::Followed);
    if (!where.open()) {
        if (where.barred()) status_ = Status::PlacedByAnother;
        return;
    }
    if (!where.exists()) {
        errno = ENOENT;
        return;
    }
    // Looked at before it is opened, so that a device is not even opened
    // (opening some has effects of its own); the open below cannot wait,
    // and what it opened is looked at again, since the name may meanwhile
    // lead elsewhere.
    struct stat st = where.found();
    if (!S_ISREG(st.st_mode)) {
        status_ = Status::NotRegular;
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return;
    }
    if (where.placedByAnother()) {
        status_ = Status::PlacedByAnother;
        errno = EACCES;
        return;
    }
    fd_ = ::openat(where.folder(), where.name().c_str(),
                   O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        // A link put at the name since it was looked at.
        if (errno == ELOOP) status_ = Status::NotRegular;
        return;
    }
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        errno = error;
        return;
    }
    // Another's file put at the name since it was looked at.
    if (PutThereByAnother(where.folder(), st.st_uid)) {
        status_ = Status::PlacedByAnother;
        ::close(fd_);
        fd_ = -1;
        errno = EACCES;
        return;
    }
    // Whatever the kernel makes up as it is read (proc, sysfs) is no file a
    // user chose, even where it tells a size.
    if (!HoldsOrdinaryFiles(fd_)) {
        status_ = Status::NotRegular;
        ::close(fd_);
        fd_ = -1;
        errno = EINVAL;
        return;
    }
    if (!S_ISREG(st.st_mode) || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit ||
        ReadsPastItsSize(fd_, st.st_size)) {
        status_ = S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit ? Status::TooLarge
                                                                                   : Status::NotRegular;
        ::close(fd_);
        fd_ = -1;
        errno = status_ == Status::TooLarge ? EFBIG : EINVAL;
        return;
    }
    // A regular file never waits anyway; reads keep the ordinary semantics
    // should a file system think otherwise (mandatory locks).
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags != -1) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    size_ = static_cast<uint64_t>(st.st_size);
    identity_ = st;
    status_ = Status::Open;
}

ReadingFile::~ReadingFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ReadingFile::read(void* data, size_t n) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (n > size_ - done_) {
        errno = ENODATA;
        return false;
    }
    done_ += n;
    auto* out = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t got = ::read(fd_, out, n);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) {
            errno = ENODATA;
            return false;
        }
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace tsl
