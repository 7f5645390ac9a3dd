#include "Files/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Files/NoReplace.h"
#include "Files/Owners.h"
#include "Files/PathWalk.h"
#include "Files/SizeLimit.h"

namespace tsl {

namespace {

constexpr int kAttempts = 64;

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// Twelve characters nobody can guess ahead, so no one can plant a file or a
// link where the temporary will be. getrandom waits only before the kernel's
// pool is first ready, early in boot; should it fail, the exclusive create
// still refuses anything planted.
constexpr size_t kTagLength = 12;

std::string RandomTag() {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kTagLength] = {};
    [[maybe_unused]] const ssize_t n = getrandom(bytes, sizeof bytes, 0);
    std::string tag;
    for (unsigned char b : bytes) tag += kAlphabet[b % (sizeof kAlphabet - 1)];
    return tag;
}

// Whether what lies at the target may be written; errno says why not.
bool MayWrite(const WalkedPath& where, ReplacingFile::Mode mode) {
    const struct stat& st = where.found();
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
    if (where.placedByAnother()) {
        errno = EACCES;
        return false;
    }
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

// The name /proc gives an open file: through it an unnamed file is linked
// into its folder (linkat's AT_EMPTY_PATH would need no /proc, but a
// privilege). Nothing else goes through /proc: a system without it names a
// file beside the target instead.
std::string ProcEntry(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// One extended attribute's value, read through an open file (not one opened
// only as a place); false when it is not there (any more).
bool Attribute(int fd, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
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
bool CopyAttributes(int from, int to, bool keepAcl) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size < 0 && !NoAttributesHere(errno)) return false;
        names.resize(size > 0 ? static_cast<size_t>(size) : 0);
        if (names.empty()) break;
        const ssize_t got = ::flistxattr(from, names.data(), names.size());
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

// Owner-only: 0600 and no ACL, whatever the file had, so that no one else
// reads what is written into it from its first byte on. Its owner, who
// writes it, may always do that.
bool NarrowToOwner(int fd) {
    if (::fremovexattr(fd, kAccessAcl) != 0 && !NoAttributesHere(errno)) return false;
    return ::fchmod(fd, 0600) == 0;
}

// The temporary takes the old file's owner and group, its extended
// attributes and then its mode: a change of owner clears the set-id bits,
// and with an ACL the mode's group bits set the ACL's mask, which is then
// the old one. False where the owner, the group or the ACL cannot be kept:
// the file is then written in place rather than widened or given away.
// Owner-only, the file is this user's and no one else's to read, so its
// group and ACL do not matter: only its other attributes come along.
// `from` is the old file, opened to be read or written.
bool TakeOver(int fd, int from, const struct stat& old, ReplacingFile::Mode mode) {
    if (mode == ReplacingFile::Mode::OwnerOnly) return CopyAttributes(from, fd, false) && NarrowToOwner(fd);
    struct stat now;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fstat(fd, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid) return false;
    if (!CopyAttributes(from, fd, true)) return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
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

// The folder's default ACL, read through the folder itself; false when it
// has none, or cannot be read (a folder the user may write but not list).
bool DefaultAcl(int folder, std::vector<char>& acl) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = Attribute(fd, kDefaultAcl, acl);
    ::close(fd);
    return read;
}

// A new target gets what any new file in its folder gets: 0666 under the
// umask, or under the folder's default ACL where it has one (the
// temporary, made 0600, took that ACL narrowed to 0600).
bool TakeNewFileMode(int fd, int folder, ReplacingFile::Mode mode) {
    if (mode == ReplacingFile::Mode::OwnerOnly) return NarrowToOwner(fd);
    std::vector<char> folderAcl;
    InheritedAcl inherited;
    if (!DefaultAcl(folder, folderAcl) || !Inherit(std::move(folderAcl), inherited))
        return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    if (!inherited.acl.empty())
        return ::fsetxattr(fd, kAccessAcl, inherited.acl.data(), inherited.acl.size(), 0) == 0;
    return ::fchmod(fd, inherited.mode) == 0;
}

// A folder the user may not write, one on a read-only file system, and one
// out of inodes (or over the user's quota of them) take no new file: a file
// that can be written is written in place there, as nothing else would.
bool RefusesNewFiles(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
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

bool ReadFullyAt(int fd, char* p, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENODATA;
            return false;
        }
        p += n;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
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
// kill of the process, a crash or a failing disk between the first
// overwritten byte and the last can leave a mix, which is why a file is
// written in place only where nothing else can write it.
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

constexpr char kTemporaryPrefix[] = ".tessaly-";
constexpr char kTemporarySuffix[] = ".part";

std::string TemporaryName() {
    return kTemporaryPrefix + RandomTag() + kTemporarySuffix;
}

// Whether `name` is one TemporaryName gives.
bool IsTemporaryName(const char* name) {
    const size_t size = std::strlen(name), prefix = sizeof kTemporaryPrefix - 1,
                 suffix = sizeof kTemporarySuffix - 1, tag = kTagLength;
    if (size != prefix + tag + suffix || std::strncmp(name, kTemporaryPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + tag, kTemporarySuffix) != 0)
        return false;
    return std::all_of(name + prefix, name + prefix + tag,
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A temporary is held, by a lock on it, for as long as its writer lives:
// the lock is the kernel's, so it ends with the writer however the writer
// ends, and a temporary nobody holds was left by a writer that was killed.
// Where the file system takes no lock, nobody can tell, and none is ever
// taken for left behind.
bool HoldAsWritten(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// Removes this user's temporaries in `folder` that no writer holds: left by
// writers killed before they were done, on a file system that makes no
// unnamed files each the size of what it wrote. Another user's, a name
// that is no temporary of ours, and a file with other names are kept.
void RemoveLeftTemporaries(int folder) {
    const int error = errno;
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0) ::close(listed);
        errno = error;
        return;
    }
    const uid_t user = FileUser();
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        struct stat st, now;
        if (!IsTemporaryName(name) || ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != user || st.st_nlink != 1)
            continue;
        constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
        int fd = ::openat(folder, name, O_RDONLY | kFlags);
        if (fd < 0 && errno == EACCES) fd = ::openat(folder, name, O_WRONLY | kFlags);
        if (fd < 0) continue;
        // Held while it is removed, and removed only while the name is
        // still the file held: a writer that made it meanwhile finds it gone
        // at its own hold and makes another.
        if (::fstat(fd, &now) == 0 && SameFile(now, st) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, st))
            ::unlinkat(folder, name, 0);
        ::close(fd);
    }
    ::closedir(dir);
    errno = error;
}

bool WithoutUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The new content's file, in the target's folder and owner-only. Unnamed
// where the file system makes such files and /proc can name them, so that
// a process killed while it writes leaves nothing behind; otherwise named
// beside the target (`name`), by a name no one can guess ahead.
enum class Temporary { Either, Unnamed };

int CreateTemporary(int folder, std::string& name, Temporary kind) {
    name.clear();
    int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // Held too: the hidden name it takes on its way over the target
        // is no one's to remove.
        if (::faccessat(AT_FDCWD, ProcEntry(fd).c_str(), F_OK, AT_EACCESS) == 0 && HoldAsWritten(fd))
            return fd;
        ::close(fd);
    } else if (!WithoutUnnamedFiles(errno)) {
        return -1;
    }
    // A named one would stay for good where no name can be taken away.
    if (kind == Temporary::Unnamed) {
        errno = EPERM;
        return -1;
    }
    for (int i = 0; i < kAttempts; ++i) {
        const std::string candidate = TemporaryName();
        fd = ::openat(folder, candidate.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST) break;
            continue;
        }
        // Another writer's cleaning may have found it before it was held.
        struct stat made, there;
        if (HoldAsWritten(fd) && ::fstat(fd, &made) == 0 &&
            ::fstatat(folder, candidate.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(made, there)) {
            name = candidate;
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Whether the name still holds the file checked at the start (EAGAIN when
// it does not): whoever may change the folder could have put another file
// there meanwhile, or taken this one away.
bool StillThere(int folder, const std::string& name, const struct stat& checked) {
    struct stat now;
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, checked))
        return true;
    errno = EAGAIN;
    return false;
}

// Gives the unnamed file the target's name. A target new at the start is
// only linked, which replaces nothing put there since. Over the checked
// target, since a link replaces no name, it is linked under a hidden name
// and renamed over it: a kill between those two calls is the one moment
// that leaves a name behind.
bool NameUnnamed(int fd, int folder, const std::string& target, const struct stat* checked) {
    const std::string entry = ProcEntry(fd);
    if (!checked) return ::linkat(AT_FDCWD, entry.c_str(), folder, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
    for (int i = 0; i < kAttempts; ++i) {
        const std::string hidden = TemporaryName();
        if (::linkat(AT_FDCWD, entry.c_str(), folder, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (StillThere(folder, target, *checked) &&
            ::renameat(folder, hidden.c_str(), folder, target.c_str()) == 0)
            return true;
        const int error = errno;
        ::unlinkat(folder, hidden.c_str(), 0);
        errno = error;
        return false;
    }
    return false;
}

// Whether the folder is append-only: names are added there, never renamed
// or removed, by anyone.
bool KeepsEveryName(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    const bool asked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return asked && (flags & FS_APPEND_FL);
}

void SyncFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename's durability only: the new file is whole either way
    ::close(fd);
}

}  // namespace

ReplacingFile::ReplacingFile(const char* target, Mode mode, Commit commit) : mode_(mode) {
    judge(target, commit);
    // Overlayfs copies a file up to its upper layer at the first open for
    // writing, and a file with other names then becomes another file:
    // judged again, it is the copy that is written.
    if (!open() && errno == EAGAIN) {
        if (target_ >= 0) ::close(target_);
        target_ = -1;
        judge(target, commit);
    }
}

void ReplacingFile::judge(const char* target, Commit commit) {
    where_.emplace(target, WalkedPath::Last::Followed);
    const WalkedPath& where = *where_;
    barred_ = where.barred();
    if (!where.open()) return;
    const int folder = where.folder();
    // Nothing is written where the kernel keeps its settings, whatever lies
    // at the name: a write there sets the setting.
    if (!HoldsOrdinaryFiles(folder)) return;
    const bool exists = where.exists();
    if (!exists && where.namesAFolder()) {
        errno = EISDIR;
        return;
    }
    // A folder that keeps every name given in it (append-only) lets no
    // temporary be renamed or removed again: its file is written in place,
    // and a new one made only unnamed.
    const bool keepsNames = KeepsEveryName(folder);
    if (exists) {
        if (!MayWrite(where, mode_)) {
            barred_ = errno == EACCES;
            return;
        }
        // Looked at through a handle of its own from now on, so that what
        // is kept or checked is this file, whatever the name leads to later.
        target_ = ::openat(folder, where.name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (target_ < 0) return;
        if (::fstat(target_, &checked_) != 0) return;
        if (!SameFile(checked_, where.found())) {
            errno = EAGAIN;
            return;
        }
        // A file of the kernel's bound over an ordinary folder's name.
        if (!HoldsOrdinaryFiles(target_)) return;
        const struct stat& st = checked_;
        // A file the caller may not write is not replaced behind its back:
        // asked as the user the kernel checks files for, not the real one.
        if (::faccessat(folder, where.name().c_str(), W_OK, AT_EACCESS) != 0) return;
        // A rename would leave its other names with the old content, or
        // the lock its open file carries on a file no longer there.
        if (st.st_nlink > 1 || commit == Commit::InPlace || keepsNames) {
            openInPlace();
            return;
        }
    } else if (commit == Commit::InPlace) {
        errno = ENOENT;
        return;
    }
    RemoveLeftTemporaries(folder);
    fd_ = CreateTemporary(folder, temporary_, keepsNames ? Temporary::Unnamed : Temporary::Either);
    if (fd_ >= 0) {
        if (exists ? takeOverOld() : TakeNewFileMode(fd_, folder, mode_)) return;
        abandon();
        if (exists) openInPlace();
        return;
    }
    // A file the user may write is still written where its folder takes no
    // new file beside it, as before.
    if (exists && RefusesNewFiles(errno)) openInPlace();
}

int ReplacingFile::reopen(int access) const {
    const int fd = ::openat(where_->folder(), where_->name().c_str(),
                            access | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    // The file opened must be the one judged, not one put in its place since.
    struct stat now;
    if (::fstat(fd, &now) != 0 || !SameFile(now, checked_)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
}

// The old file's attributes are read through the file itself, opened for
// reading or, where the user may only write it, for writing; not through
// /proc, which a system may lack.
bool ReplacingFile::takeOverOld() {
    int old = reopen(O_RDONLY);
    if (old < 0 && errno == EACCES) old = reopen(O_WRONLY);
    if (old < 0) return false;
    const bool taken = TakeOver(fd_, old, checked_, mode_);
    const int error = errno;
    ::close(old);
    errno = error;
    return taken;
}

// Keeps the file's inode and links, and, unless owner-only, its owner and
// ACL. Opened now, so that a file that cannot be written fails before
// anything is asked of a device, but touched only at the commit: until then
// the content is held here. Owner-only, it is narrowed to its owner at
// once, before a byte of the new content reaches it.
void ReplacingFile::openInPlace() {
    const int fd = reopen(O_WRONLY);
    if (fd < 0) return;
    if (mode_ == Mode::OwnerOnly && !NarrowToOwner(fd)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return;
    }
    fd_ = fd;
    inPlace_ = true;
}

ReplacingFile::~ReplacingFile() {
    abandon();
    if (target_ >= 0) ::close(target_);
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

bool ReplacingFile::readOld(uint64_t limit, std::string& bytes) const {
    std::string().swap(bytes);
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (target_ < 0) return true;  // a new target holds nothing yet
    // Read only where the name still leads to the very file judged.
    const int fd = reopen(O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    bool done = ::fstat(fd, &st) == 0;
    if (done && static_cast<uint64_t>(st.st_size) > limit) {
        errno = EFBIG;
        done = false;
    }
    if (done) {
        try {
            bytes.resize(static_cast<size_t>(st.st_size));
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            done = false;
        }
    }
    done = done && ReadFullyAt(fd, &bytes[0], bytes.size(), 0);
    const int error = errno;
    ::close(fd);
    if (!done) std::string().swap(bytes);
    errno = error;
    return done;
}

// Only now is the old content given up, once the new is whole and the
// file holds its size; and only while the name still leads to it.
bool ReplacingFile::commitInPlace() {
    const off_t size = static_cast<off_t>(held_.size());
    struct stat old;
    bool done = StillThere(where_->folder(), where_->name(), checked_) && ::fstat(fd_, &old) == 0 &&
                WithinFileSizeLimit(held_.size());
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

bool ReplacingFile::commit(int* placed) {
    if (placed) *placed = -1;
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (inPlace_) return commitInPlace();
    const int folder = where_->folder();
    const std::string& name = where_->name();
    const struct stat* checked = target_ >= 0 ? &checked_ : nullptr;
    bool done = ::fsync(fd_) == 0;
    // The new file's own description, which holds the write's lock on it
    // from before it took the name.
    int held = -1;
    if (temporary_.empty()) {
        done = done && NameUnnamed(fd_, folder, name, checked);
        std::swap(held, fd_);
    } else {
        // Closed first: the last error a file system keeps for the close
        // is seen before the file takes the name. A second descriptor of
        // it holds it meanwhile, so no one takes it for left behind.
        held = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (::close(fd_) != 0) done = false;
        fd_ = -1;
        done = done && (checked ? StillThere(folder, name, *checked) &&
                                      ::renameat(folder, temporary_.c_str(), folder, name.c_str()) == 0
                                // Never over a file put at a name that was free.
                                : RenameWithoutReplacing(folder, temporary_.c_str(), folder, name.c_str()));
    }
    const int error = errno;
    if (done) temporary_.clear();
    abandon();
    if (done && placed && held >= 0)
        *placed = held;
    else if (held >= 0)
        ::close(held);
    if (done) SyncFolder(folder);
    errno = error;
    return done;
}

void ReplacingFile::abandon() {
    const int error = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    inPlace_ = false;
    written_ = 0;
    std::string().swap(held_);
    if (!temporary_.empty()) ::unlinkat(where_->folder(), temporary_.c_str(), 0);
    temporary_.clear();
    errno = error;
}

}  // namespace tsl
