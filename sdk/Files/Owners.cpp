#include "Files/Owners.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace tsl {

namespace {

// The account's name; empty when it has none.
std::string UserName(uid_t user) {
    std::vector<char> text(1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(user, &entry, text.data(), text.size(), &found);
        if (error == ERANGE && text.size() < (1u << 20)) {
            text.resize(text.size() * 2);
            continue;
        }
        return error == 0 && found && found->pw_name ? found->pw_name : "";
    }
}

// Whether anyone but `user` has `group` without being listed in it: an
// account that has it as its primary group, or a member of a second entry
// that carries the same number. The walks share the C library's one place
// in each list, so they take turns.
bool HeldByOthersUnlisted(gid_t group, uid_t user) {
    static std::mutex walking;
    const std::lock_guard<std::mutex> hold(walking);
    std::vector<char> text(16384);
    bool others = false;
    ::setpwent();
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwent_r(&entry, text.data(), text.size(), &found);
        if (error == ERANGE && text.size() < (1u << 20)) {
            text.resize(text.size() * 2);
            continue;
        }
        if (error != 0 || !found) break;
        if (found->pw_gid == group && found->pw_uid != user) {
            others = true;
            break;
        }
    }
    ::endpwent();
    if (others) return true;
    int entries = 0;
    ::setgrent();
    for (;;) {
        struct group entry {};
        struct group* found = nullptr;
        const int error = ::getgrent_r(&entry, text.data(), text.size(), &found);
        if (error == ERANGE && text.size() < (1u << 20)) {
            text.resize(text.size() * 2);
            continue;
        }
        if (error != 0 || !found) break;
        if (found->gr_gid == group && ++entries > 1) break;
    }
    ::endgrent();
    return entries > 1;
}

// A group no one but `user` is in, as systems make one for each user: named
// like the user, with no member listed, and had by no one else in any way.
bool PersonalGroup(gid_t group, uid_t user) {
    const std::string name = UserName(user);
    if (name.empty()) return false;
    std::vector<char> text(1024);
    for (;;) {
        struct group entry {};
        struct group* found = nullptr;
        const int error = ::getgrgid_r(group, &entry, text.data(), text.size(), &found);
        if (error == ERANGE && text.size() < (1u << 20)) {
            text.resize(text.size() * 2);
            continue;
        }
        if (error != 0 || !found || !found->gr_name || name != found->gr_name ||
            (found->gr_mem && found->gr_mem[0]))
            return false;
        return !HeldByOthersUnlisted(group, user);
    }
}

bool OnlyOwnerOrSelf(gid_t group, const struct stat& folder) {
    return PersonalGroup(group, folder.st_uid) || PersonalGroup(group, FileUser());
}

// The folder's access ACL as the kernel keeps it; false with errno set
// (ENODATA or ENOTSUP: none). Read through the folder itself, which takes
// a descriptor that can read it: one opened only as a place cannot.
bool AccessAcl(int folder, std::vector<char>& acl) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool read = false;
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0);
        if (size < 0) break;
        acl.resize(static_cast<size_t>(size));
        const ssize_t got = ::fgetxattr(fd, "system.posix_acl_access", acl.data(), acl.size());
        if (got >= 0) {
            acl.resize(static_cast<size_t>(got));
            read = true;
            break;
        }
        if (errno != ERANGE) break;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return read;
}

// Whether an ACL lets anyone but the folder's owner and this user write:
// a named user, a named group or the owning group, each within the mask.
// On disk: a 4-byte version, then entries of tag, permission and id, 2, 2
// and 4 bytes.
bool AclLetsOthersWrite(const std::vector<char>& acl, const struct stat& folder) {
    constexpr size_t kHead = 4, kEntry = 8;
    enum : uint16_t { kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10 };
    constexpr uint16_t kWrite = 2;
    if (acl.size() < kHead || (acl.size() - kHead) % kEntry != 0) return true;
    auto field = [&](size_t at, auto value) {
        std::memcpy(&value, acl.data() + at, sizeof value);
        return value;
    };
    uint16_t mask = 7;
    for (size_t at = kHead; at < acl.size(); at += kEntry)
        if (field(at, uint16_t{}) == kMask) mask = field(at + 2, uint16_t{});
    for (size_t at = kHead; at < acl.size(); at += kEntry) {
        const uint16_t tag = field(at, uint16_t{});
        if (!(field(at + 2, uint16_t{}) & mask & kWrite)) continue;
        const uint32_t id = field(at + 4, uint32_t{});
        if (tag == kUser && id != folder.st_uid && id != FileUser()) return true;
        if (tag == kGroup && !OnlyOwnerOrSelf(static_cast<gid_t>(id), folder)) return true;
        if (tag == kGroupObj && !OnlyOwnerOrSelf(folder.st_gid, folder)) return true;
    }
    return false;
}

}  // namespace

uid_t FileUser() {
    // Asking with an id no one can have changes nothing.
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

bool OthersMayChange(int folder) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) return true;
    if (st.st_mode & S_IWOTH) return true;
    // Without the group's write bit no one but the owner may write: with an
    // ACL those bits are its mask, over every named entry.
    if (!(st.st_mode & S_IWGRP)) return false;
    std::vector<char> acl;
    if (AccessAcl(folder, acl)) return AclLetsOthersWrite(acl, st);
    if (errno != ENODATA && errno != ENOTSUP) return true;
    return !OnlyOwnerOrSelf(st.st_gid, st);
}

bool PutThereByAnother(int folder, uid_t owner) {
    if (owner == FileUser()) return false;
    struct stat st {};
    if (::fstat(folder, &st) == 0 && st.st_uid == owner) return false;
    return OthersMayChange(folder);
}

}  // namespace tsl
