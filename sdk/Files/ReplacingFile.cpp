#include "Files/ReplacingFile.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "Files/SizeLimit.h"

namespace tsl {

namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 64;
constexpr int kMaxLinks = 40;  // the kernel's own limit on a path's links

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// Twelve characters nobody can guess ahead, so no one can plant a file or a
// link where the temporary will be. getrandom waits only before the kernel's
// pool is first ready, early in boot; should it fail, the exclusive create
// still refuses anything planted.
std::string RandomTag() {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[12] = {};
    [[maybe_unused]] const ssize_t n = getrandom(bytes, sizeof bytes, 0);
    std::string tag;
    for (unsigned char b : bytes) tag += kAlphabet[b % (sizeof kAlphabet - 1)];
    return tag;
}

std::string FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The user whose files these are to the kernel: the effective one, unless
// this thread acts as another for files. Asking with an id no one can have
// changes nothing.
uid_t FileUser() {
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

// The kernel's guard for shared folders such as /tmp, kept whatever the
// system's setting, since the links are followed here and the files opened
// without O_CREAT: in a sticky, world-writable folder, where anyone may put
// a link or a file for the caller to write through, only what this user or
// the folder's owner put there is followed or written.
bool OwnedWhereItLies(const std::string& path, uid_t owner) {
    if (owner == FileUser()) return true;
    struct stat folder;
    if (::stat(FolderOf(path).c_str(), &folder) != 0) return false;
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & kShared) != kShared || folder.st_uid == owner;
}

// Whether what lies at the target may be written; errno says why not.
bool MayWrite(const std::string& path, const struct stat& st, ReplacingFile::Mode mode) {
    if (!S_ISREG(st.st_mode)) {
        // A pipe, device or socket holds no backup: a pipe nobody reads
        // would hold the write for good, a device may be hardware.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (mode == ReplacingFile::Mode::OwnerOnly && st.st_uid != FileUser()) {
        errno = EPERM;
        return false;
    }
    if (!OwnedWhereItLies(path, st.st_uid)) {
        errno = EACCES;
        return false;
    }
    return true;
}

// Where a chain of links ends, also when nothing is there yet: the file is
// replaced where it lies and each link stays a link, whether or not it
// pointed at something before. Empty, with errno set, for a loop or a link
// that is not followed. `end` is what lies there, as seen when the chain was
// followed: a link planted at the end afterwards lends the new file nothing
// of where it points (its mode, owner or ACL), and the rename replaces it.
std::string FollowLinks(std::string path, struct stat& end, bool& exists) {
    for (int i = 0; i < kMaxLinks; ++i) {
        exists = ::lstat(path.c_str(), &end) == 0;
        if (!exists || !S_ISLNK(end.st_mode)) return path;
        if (!OwnedWhereItLies(path, end.st_uid)) {
            errno = EACCES;
            return {};
        }
        std::error_code error;
        const fs::path to = fs::read_symlink(path, error);
        if (error) {
            errno = error.value();
            return {};
        }
        path = to.is_absolute() ? to.string() : (fs::path(path).parent_path() / to).string();
    }
    errno = ELOOP;
    return {};
}

// The umask, read without changing it: umask() can only set it, and
// setting it back leaves a moment in which another thread's new file would
// get the wrong one.
mode_t CurrentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// One extended attribute's value; false when it is not there (any more).
bool Attribute(const std::string& path, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<size_t>(size));
        const ssize_t got = ::lgetxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;  // grew meanwhile: again
    }
}

bool NoAttributesHere(int error) {
    return error == ENOTSUP || error == ENODATA;
}

// The old file's extended attributes onto the temporary. Its ACL must come
// along, since the mode's group bits are then the ACL's mask: without it the
// group would get what only named users had. One the temporary took from
// its folder's default ACL goes when the old file had none. The others
// (user.*, security.*, trusted.*) only where this process may set them.
bool CopyAttributes(const std::string& from, int to, bool keepAcl) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
        if (size < 0 && !NoAttributesHere(errno)) return false;
        names.resize(size > 0 ? static_cast<size_t>(size) : 0);
        if (names.empty()) break;
        const ssize_t got = ::llistxattr(from.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) return false;
    }
    bool aclCopied = false;
    std::vector<char> value;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        const bool acl = std::strcmp(name, kAccessAcl) == 0;
        if (acl && !keepAcl) continue;
        if (!Attribute(from, name, value)) {
            if (acl && errno != ENODATA) return false;
            continue;
        }
        const bool set = ::fsetxattr(to, name, value.data(), value.size(), 0) == 0;
        if (acl) {
            if (!set) return false;
            aclCopied = true;
        }
    }
    return aclCopied || ::fremovexattr(to, kAccessAcl) == 0 || NoAttributesHere(errno);
}

// The temporary takes the old file's owner and group, its extended
// attributes and then its mode: a change of owner clears the set-id bits,
// and with an ACL the mode's group bits set the ACL's mask, which is then
// the old one. False where the owner, the group or the ACL cannot be kept:
// the file is then written in place rather than widened or given away.
bool TakeOver(int fd, const std::string& from, const struct stat& old, ReplacingFile::Mode mode) {
    struct stat now;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fstat(fd, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid) return false;
    const bool kept = mode == ReplacingFile::Mode::Kept;
    if (!CopyAttributes(from, fd, kept)) return false;
    return ::fchmod(fd, kept ? old.st_mode & 07777 : 0600) == 0;
}

uint16_t U16(const char* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void PutU16(char* p, uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}

// What open(..., 0666) would have made of a folder's default ACL (on disk:
// a 4-byte version, then entries of tag, permission and id, 2, 2 and 4
// bytes): the owner's, the mask's (or the group's, without a mask) and the
// others' entries under 0666, the umask playing no part. Named entries make
// an ACL of the file's own; without them the mode alone says it.
struct InheritedAcl {
    std::vector<char> acl;  // empty: none beyond the mode
    mode_t mode = 0;
};

bool Inherit(std::vector<char> acl, InheritedAcl& out) {
    constexpr size_t kHead = 4, kEntry = 8;
    enum : uint16_t {
        kUserObj = 0x01,
        kUser = 0x02,
        kGroupObj = 0x04,
        kGroup = 0x08,
        kMask = 0x10,
        kOther = 0x20
    };
    if (acl.size() < kHead || (acl.size() - kHead) % kEntry != 0) return false;
    mode_t mode = 0666;
    char* groupObj = nullptr;
    char* mask = nullptr;
    bool named = false;
    for (size_t at = kHead; at < acl.size(); at += kEntry) {
        char* entry = acl.data() + at;
        const uint16_t tag = U16(entry);
        const uint16_t perm = U16(entry + 2);
        if (tag == kUserObj) {
            const uint16_t kept = perm & ((mode >> 6) & 7);
            PutU16(entry + 2, kept);
            mode = (mode & ~S_IRWXU) | (kept << 6);
        } else if (tag == kOther) {
            const uint16_t kept = perm & (mode & 7);
            PutU16(entry + 2, kept);
            mode = (mode & ~S_IRWXO) | kept;
        } else if (tag == kGroupObj) {
            groupObj = entry;
        } else if (tag == kMask) {
            mask = entry;
            named = true;
        } else if (tag == kUser || tag == kGroup) {
            named = true;
        } else {
            return false;
        }
    }
    char* group = mask ? mask : groupObj;
    if (!group) return false;
    const uint16_t kept = U16(group + 2) & ((mode >> 3) & 7);
    PutU16(group + 2, kept);
    out.mode = (mode & ~S_IRWXG) | (kept << 3);
    if (named) out.acl = std::move(acl);
    return true;
}

// A new target gets what any new file in its folder gets: 0666 under the
// umask, or under the folder's default ACL where it has one (the
// temporary, made 0600, took that ACL narrowed to 0600).
bool TakeNewFileMode(int fd, const std::string& target, ReplacingFile::Mode mode) {
    if (mode == ReplacingFile::Mode::OwnerOnly) {
        if (::fremovexattr(fd, kAccessAcl) != 0 && !NoAttributesHere(errno)) return false;
        return ::fchmod(fd, 0600) == 0;
    }
    std::vector<char> folderAcl;
    InheritedAcl inherited;
    if (!Attribute(FolderOf(target), kDefaultAcl, folderAcl) || !Inherit(std::move(folderAcl), inherited))
        return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    if (!inherited.acl.empty())
        return ::fsetxattr(fd, kAccessAcl, inherited.acl.data(), inherited.acl.size(), 0) == 0;
    return ::fchmod(fd, inherited.mode) == 0;
}

bool RefusesNewFiles(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

enum class Room {
    SetAside,
    Unasked,  // the file system cannot be asked
    Refused,  // errno says why; nothing stays set aside
};

// Sets the room for `size` bytes aside where the file system can, so that a
// full disk, or a hole in a sparse file, is found before the first old byte
// is overwritten. What it set aside before finding too little is given
// back. A file system that cannot be asked says nothing here: growing the
// file first, and putting that on disk, finds the room there.
Room Reserve(int fd, off_t size, off_t oldSize) {
    if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return Room::SetAside;
    const int error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS) return Room::Unasked;
    [[maybe_unused]] const int ignored = ::ftruncate(fd, oldSize);
    errno = error;
    return Room::Refused;
}

bool WriteFullyAt(int fd, const char* p, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The new content over the old, which stays whole until the file holds the
// new size: the part past the old end is written first, and where the disk
// has no room for it the file is cut back to its old size. A file system
// that set no room aside may find that only when the part is put on disk,
// so there it is, before any old byte is touched. A smaller content is
// written over the start and the rest cut off, which takes no room. Only a
// failing disk, or a crash, between the first overwritten byte and the last
// can leave a mix.
bool WriteOver(int fd, const std::string& content, off_t oldSize, Room room) {
    const off_t size = static_cast<off_t>(content.size());
    if (size > oldSize) {
        if (!WriteFullyAt(fd, content.data() + oldSize, static_cast<size_t>(size - oldSize), oldSize) ||
            (room != Room::SetAside && ::fdatasync(fd) != 0)) {
            const int error = errno;
            [[maybe_unused]] const int ignored = ::ftruncate(fd, oldSize);
            errno = error;
            return false;
        }
    }
    return WriteFullyAt(fd, content.data(), static_cast<size_t>(std::min(size, oldSize)), 0) &&
           (size >= oldSize || ::ftruncate(fd, size) == 0);
}

// The name /proc gives an open file, through which an unnamed one is linked
// into its folder: linkat's AT_EMPTY_PATH would need no /proc, but a
// privilege.
std::string ProcEntry(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::string TemporaryName(const std::string& folder) {
    return folder + "/.tessaly-" + RandomTag() + ".part";
}

bool WithoutUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The new content's file, in the target's folder and owner-only. Unnamed
// where the file system makes such files and /proc can name them, so that
// a process killed while it writes leaves nothing behind; otherwise named
// beside the target (`name`), by a name no one can guess ahead.
int CreateTemporary(const std::string& folder, std::string& name) {
    name.clear();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (::access(ProcEntry(fd).c_str(), F_OK) == 0) return fd;
        ::close(fd);
    } else if (!WithoutUnnamedFiles(errno)) {
        return -1;
    }
    for (int i = 0; i < kAttempts; ++i) {
        const std::string candidate = TemporaryName(folder);
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    0600);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return -1;
}

// Gives the unnamed file the target's name. Where nothing lies there the
// link is the whole commit. Otherwise, since a link replaces no name, it is
// linked under a hidden name and renamed over the target: a kill between
// those two calls is the one moment that leaves a name behind.
bool NameUnnamed(int fd, const std::string& target) {
    const std::string entry = ProcEntry(fd);
    if (::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
    const std::string folder = FolderOf(target);
    for (int i = 0; i < kAttempts; ++i) {
        const std::string hidden = TemporaryName(folder);
        if (::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::rename(hidden.c_str(), target.c_str()) == 0) return true;
        const int error = errno;
        ::unlink(hidden.c_str());
        errno = error;
        return false;
    }
    return false;
}

void SyncFolder(const std::string& file) {
    int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename's durability only: the new file is whole either way
    ::close(fd);
}

}  // namespace

ReplacingFile::ReplacingFile(const char* target, Mode mode) : mode_(mode) {
    if (!target || !*target) {
        errno = ENOENT;
        return;
    }
    struct stat st;
    bool exists = false;
    target_ = FollowLinks(target, st, exists);
    if (target_.empty()) return;
    if (exists) {
        if (!MayWrite(target_, st, mode)) return;
        // A file the caller may not write is not replaced behind its back.
        if (::access(target_.c_str(), W_OK) != 0) return;
        // A rename would leave its other names with the old content.
        if (st.st_nlink > 1) {
            openInPlace(st);
            return;
        }
    }
    fd_ = CreateTemporary(FolderOf(target_), temporary_);
    if (fd_ >= 0) {
        if (exists ? TakeOver(fd_, target_, st, mode) : TakeNewFileMode(fd_, target_, mode)) return;
        abandon();
        if (exists) openInPlace(st);
        return;
    }
    // A file the user may write is still written where its folder takes no
    // new file beside it, as before.
    if (exists && RefusesNewFiles(errno)) openInPlace(st);
}

// Keeps the file's inode, owner, ACL and links. Opened now, so that a file
// that cannot be written fails before anything is asked of a device, but
// touched only at the commit: until then the content is held here.
void ReplacingFile::openInPlace(const struct stat& seen) {
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    // The file opened must be the one judged, not one put in its place since.
    struct stat now;
    const bool same = ::fstat(fd, &now) == 0 && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino;
    if (!same || !MayWrite(target_, now, mode_)) {
        const int error = same ? errno : EAGAIN;
        ::close(fd);
        errno = error;
        return;
    }
    fd_ = fd;
    inPlace_ = true;
}

ReplacingFile::~ReplacingFile() {
    abandon();
}

bool ReplacingFile::write(const void* data, size_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (!inPlace_) {
        if (!WithinFileSizeLimit(written_ + size) ||
            !WriteFullyAt(fd_, static_cast<const char*>(data), size, static_cast<off_t>(written_)))
            return false;
        written_ += size;
        return true;
    }
    try {
        held_.append(static_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    return true;
}

// Only now is the old content given up, once the new is whole and the
// file holds its size.
bool ReplacingFile::commitInPlace() {
    const off_t size = static_cast<off_t>(held_.size());
    struct stat old;
    bool done = ::fstat(fd_, &old) == 0 && WithinFileSizeLimit(held_.size());
    if (done) {
        const Room room = Reserve(fd_, size, old.st_size);
        done = room != Room::Refused && WriteOver(fd_, held_, old.st_size, room) && ::fsync(fd_) == 0;
    }
    int error = errno;
    if (::close(fd_) != 0 && done) {
        done = false;
        error = errno;
    }
    fd_ = -1;
    abandon();
    errno = error;
    return done;
}

bool ReplacingFile::commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (inPlace_) return commitInPlace();
    bool done = ::fsync(fd_) == 0;
    if (temporary_.empty()) {
        done = done && NameUnnamed(fd_, target_);
    } else {
        // Closed first: the last error a file system keeps for the close
        // is seen before the file takes the name.
        if (::close(fd_) != 0) done = false;
        fd_ = -1;
        done = done && ::rename(temporary_.c_str(), target_.c_str()) == 0;
    }
    if (done) {
        temporary_.clear();
        abandon();
        SyncFolder(target_);
        return true;
    }
    const int error = errno;
    abandon();
    errno = error;
    return false;
}

void ReplacingFile::abandon() {
    const int error = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    inPlace_ = false;
    written_ = 0;
    std::string().swap(held_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    errno = error;
}

}  // namespace tsl
