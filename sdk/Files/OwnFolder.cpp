#include "Files/OwnFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Files/NoReplace.h"
#include "Files/Owners.h"
#include "Files/PathWalk.h"

namespace tsl {

namespace {

void CloseKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

}  // namespace

OwnFolder OwnFolder::Make(const std::string& path) {
    // Every folder on the way reached as the files library reaches any:
    // another user's link in a folder others may change is not followed to
    // a folder of this user's, to have the log written there.
    const WalkedPath where(path.c_str(), WalkedPath::Last::Followed, WalkedPath::Folders::Made);
    if (!where.open()) return {};
    if (!where.exists() && !MakeFolderAt(where.folder(), where.name().c_str())) return {};
    const int fd =
        ::openat(where.folder(), where.name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    if (!HoldsOrdinaryFiles(fd)) {
        CloseKeepingErrno(fd);
        return {};
    }
    // Another user's folder is theirs to change at will, whatever its mode;
    // one the administrator keeps is as safe as one's own.
    return Checked(fd, true);
}

OwnFolder OwnFolder::Checked(int fd, bool rootsToo) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        CloseKeepingErrno(fd);
        return {};
    }
    // Whoever else may change the folder could swap a name checked here for
    // something else before it is used; where only each owner may remove or
    // rename their own names (the sticky bit), a name someone adds is only
    // ever met as what it is, never taken for one of ours.
    const bool owned = st.st_uid == FileUser() || (rootsToo && st.st_uid == 0);
    if (!owned || (OthersMayChange(fd) && !(st.st_mode & S_ISVTX))) {
        ::close(fd);
        errno = EACCES;
        return OwnFolder(-1, Status::Shared);
    }
    return OwnFolder(fd, Status::Open);
}

OwnFolder::~OwnFolder() {
    if (fd_ >= 0) ::close(fd_);
}

OwnFolder::OwnFolder(OwnFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(std::exchange(other.status_, Status::NotOpened)) {}

OwnFolder& OwnFolder::operator=(OwnFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        status_ = std::exchange(other.status_, Status::NotOpened);
    }
    return *this;
}

OwnFolder OwnFolder::Sub(const std::string& name, bool create) const {
    if (create && ::mkdirat(fd_, name.c_str(), 0700) != 0 && errno != EEXIST) return {};
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    return Checked(fd, false);
}

bool OwnFolder::IsOwnRegular(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == FileUser();
}

// Looked at before anything opens or touches it: a device is not even
// opened (opening some has effects of their own).
bool OwnFolder::LooksOwnRegular(const std::string& name) const {
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!IsOwnRegular(st)) {
        errno = S_ISREG(st.st_mode) ? EPERM : EINVAL;
        return false;
    }
    return true;
}

int OwnFolder::OpenForReading(const std::string& name) const {
    if (!LooksOwnRegular(name)) return -1;
    // The name may have changed since it was looked at: the open cannot
    // wait, and what it opened is looked at again.
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) errno = EINVAL;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !IsOwnRegular(st)) {
        ::close(fd);
        errno = S_ISREG(st.st_mode) ? EPERM : EINVAL;
        return -1;
    }
    return fd;
}

int OwnFolder::Create(const std::string& name) const {
    const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Held for as long as it is open, however the process ends: a program
    // that finds it held leaves it where it is.
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

bool OwnFolder::Idle(const std::string& name) const {
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (held) errno = EBUSY;
    return !held;
}

bool OwnFolder::Move(const std::string& name, const OwnFolder& to, const std::string& toName) const {
    return LooksOwnRegular(name) && Idle(name) &&
           RenameWithoutReplacing(fd_, name.c_str(), to.fd_, toName.c_str());
}

bool OwnFolder::Remove(const std::string& name) const {
    return LooksOwnRegular(name) && Idle(name) && ::unlinkat(fd_, name.c_str(), 0) == 0;
}

bool OwnFolder::RemoveFolder(const std::string& name) const {
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != FileUser()) {
        errno = S_ISDIR(st.st_mode) ? EPERM : ENOTDIR;
        return false;
    }
    return ::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0;
}

std::vector<OwnFolder::Entry> OwnFolder::List() const {
    std::vector<Entry> entries;
    // A description of its own, so that each listing starts at the top.
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return entries;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return entries;
    }
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        Entry entry{name, {}};
        if (::fstatat(fd_, d->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) == 0)
            entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

}  // namespace tsl
