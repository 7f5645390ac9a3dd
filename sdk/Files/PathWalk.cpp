#include "Files/PathWalk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "Files/Owners.h"

namespace tsl {

namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit on a path's links

// The names of a path, without the empty ones and "." that change nothing.
std::deque<std::string> Names(const std::string& path) {
    std::deque<std::string> names;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(at, end - at);
        if (!name.empty() && name != ".") names.push_back(name);
        at = end + 1;
    }
    return names;
}

bool EndsInAFolder(const std::string& path) {
    if (path.empty()) return false;
    if (path.back() == '/') return true;
    const size_t slash = path.rfind('/');
    const std::string last = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return last == "." || last == "..";
}

// The folders passed so far, each a real one, so ".." takes the last away.
class Spelled {
  public:
    explicit Spelled(const std::string& path) : absolute_(path[0] == '/') {}
    void restartAtRoot() {
        absolute_ = true;
        names_.clear();
    }
    void enter(const std::string& name) {
        if (name != "..")
            names_.push_back(name);
        else if (!names_.empty() && names_.back() != "..")
            names_.pop_back();
        else if (!absolute_)
            names_.push_back(name);
    }
    std::string path() const {
        std::string path = absolute_ ? "/" : names_.empty() ? "." : "";
        for (size_t i = 0; i < names_.size(); ++i) path += (i ? "/" : "") + names_[i];
        return path;
    }

  private:
    bool absolute_;
    std::vector<std::string> names_;
};

int OpenStart(const std::string& path) {
    return ::openat(AT_FDCWD, path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool ReadLinkAt(int folder, const std::string& name, std::string& to) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            to.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Whether `fd` lies on the file system of /dev, where the kernel keeps its
// device nodes: not the root's, where /dev is a plain folder.
bool OnTheDevicesFileSystem(int fd) {
    struct stat devices, root, st;
    return ::stat("/dev", &devices) == 0 && ::stat("/", &root) == 0 && devices.st_dev != root.st_dev &&
           ::fstat(fd, &st) == 0 && st.st_dev == devices.st_dev;
}

// -1, the folder closed and errno kept.
int Fail(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

}  // namespace

bool HoldsOrdinaryFiles(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) return false;
    if (OnTheDevicesFileSystem(fd)) {
        errno = EINVAL;
        return false;
    }
    // Numbers the headers may lack.
    constexpr unsigned long kConfigfs = 0x62656570, kFusectl = 0x65735543;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case kConfigfs:
        case TRACEFS_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
        case SELINUX_MAGIC:
        case SMACK_MAGIC:
        case AAFS_MAGIC:
        case BINFMTFS_MAGIC:
        case kFusectl:
        case DEVPTS_SUPER_MAGIC:
        case NSFS_MAGIC:
        case RDTGROUP_SUPER_MAGIC:
        case USBDEVICE_SUPER_MAGIC:
        case OPENPROM_SUPER_MAGIC:
        case XENFS_SUPER_MAGIC:
        case HUGETLBFS_MAGIC:
            errno = EINVAL;
            return false;
        default:
            return true;
    }
}

bool MakeFolderAt(int folder, const char* name) {
    // A folder made where the kernel keeps its state is one of its
    // things: under a cgroup folder, a cgroup.
    if (!HoldsOrdinaryFiles(folder)) return false;
    // Root's folder in a user's home would shut that user out of it for
    // good, and another user's folder is theirs to fill.
    struct stat st {};
    if (::fstat(folder, &st) != 0) return false;
    if (st.st_uid != FileUser() && st.st_uid != 0) {
        errno = EACCES;
        return false;
    }
    return ::mkdirat(folder, name, 0700) == 0 || errno == EEXIST;
}

WalkedPath::WalkedPath(const char* path, Last last, Folders folders) {
    if (!path || !*path) {
        errno = ENOENT;
        return;
    }
    folder_ = walk(path, last, folders);
}

int WalkedPath::walk(const std::string& whole, Last last, Folders folders) {
    namesAFolder_ = EndsInAFolder(whole);
    int fd = OpenStart(whole);
    if (fd < 0) return -1;
    std::deque<std::string> todo = Names(whole);
    Spelled spelled(whole);
    int links = 0;
    while (!todo.empty()) {
        const std::string name = std::move(todo.front());
        todo.pop_front();
        const bool isLast = todo.empty();
        struct stat st {};
        const bool there = ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!there && errno != ENOENT) return Fail(fd);
        if (there && S_ISLNK(st.st_mode) && (!isLast || last == Last::Followed)) {
            std::string to;
            if (PutThereByAnother(fd, st.st_uid)) {
                barred_ = true;
                errno = EACCES;
                return Fail(fd);
            }
            if (++links > kMaxLinks) {
                errno = ELOOP;
                return Fail(fd);
            }
            if (!ReadLinkAt(fd, name, to)) return Fail(fd);
            if (to.empty()) {
                errno = ENOENT;
                return Fail(fd);
            }
            if (isLast && EndsInAFolder(to)) namesAFolder_ = true;
            if (to[0] == '/') {
                ::close(fd);
                if ((fd = OpenStart(to)) < 0) return -1;
                spelled.restartAtRoot();
            }
            std::deque<std::string> names = Names(to);
            todo.insert(todo.begin(), names.begin(), names.end());
            continue;
        }
        if (isLast) {
            name_ = name;
            exists_ = there;
            found_ = st;
            folderPath_ = spelled.path();
            return fd;
        }
        // Another user's folder in a folder others may change holds what
        // that user put there: as good as their link to it.
        if (there && PutThereByAnother(fd, st.st_uid)) {
            barred_ = true;
            errno = EACCES;
            return Fail(fd);
        }
        if (!there && (folders == Folders::Existing || !MakeFolderAt(fd, name.c_str()))) return Fail(fd);
        // A link put at the name since it was looked at is not followed
        // here: it is no folder to O_NOFOLLOW.
        const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        if (next < 0) return -1;
        fd = next;
        spelled.enter(name);
    }
    // The path, or the last link, named a folder itself.
    if (::fstat(fd, &found_) != 0) return Fail(fd);
    name_ = ".";
    folderPath_ = spelled.path();
    exists_ = true;
    namesAFolder_ = true;
    return fd;
}

WalkedPath::~WalkedPath() {
    if (folder_ >= 0) ::close(folder_);
}

bool WalkedPath::placedByAnother() const {
    return exists_ && PutThereByAnother(folder_, found_.st_uid);
}

}  // namespace tsl
