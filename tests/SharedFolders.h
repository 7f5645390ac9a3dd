// The ways a folder lets other users change what is in it, and ways that
// look like them but do not, each laid on a folder of root's: for the tests
// that put another user's link or file there, which take root to make.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tsltest {

// The users and groups the tests give things to: ids no account holds, so
// no group of theirs is anyone's own.
constexpr uid_t kAnotherUser = 4321;
constexpr gid_t kGroupOfSeveral = 4323;

struct FolderKind {
    const char* name;
    mode_t mode;
    gid_t group;      // 0: root's own group, named like it, no member listed
    std::string acl;  // the folder's access ACL as the kernel keeps it; empty for none
    bool othersMayChange;
};

// An ACL of owner, one named user and the rest: version 2, then per entry a
// tag, its permissions and the id it names.
inline std::string FolderAcl(uint16_t ownerPerm, uid_t named, uint16_t namedPerm, uint16_t groupPerm,
                             uint16_t otherPerm) {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint16_t mask = namedPerm | groupPerm;
    const Entry entries[] = {
        {0x01, ownerPerm, 0xFFFFFFFFu}, {0x02, namedPerm, named},       {0x04, groupPerm, 0xFFFFFFFFu},
        {0x10, mask, 0xFFFFFFFFu},      {0x20, otherPerm, 0xFFFFFFFFu},
    };
    std::string bytes;
    const uint32_t version = 2;
    bytes.append(reinterpret_cast<const char*>(&version), sizeof version);
    for (const Entry& e : entries) {
        bytes.append(reinterpret_cast<const char*>(&e.tag), 2);
        bytes.append(reinterpret_cast<const char*>(&e.perm), 2);
        bytes.append(reinterpret_cast<const char*>(&e.id), 4);
    }
    return bytes;
}

inline std::vector<FolderKind> FolderKinds() {
    return {
        {"sticky and world-writable, as /tmp", 01777, 0, "", true},
        {"world-writable, not sticky", 0777, 0, "", true},
        {"shared through a group of several", 02775, kGroupOfSeveral, "", true},
        {"with a write ACL for another user", 0755, 0, FolderAcl(7, kAnotherUser, 7, 5, 5), true},
        {"group-writable, the owner's own group", 02775, 0, "", false},
        {"with a read ACL for another user", 0755, 0, FolderAcl(7, kAnotherUser, 5, 5, 5), false},
        {"sticky, writable by the owner's own group alone", 01775, 0, "", false},
    };
}

// Gives `folder` the kind's mode, group and ACL.
inline void Lay(const std::filesystem::path& folder, const FolderKind& kind) {
    ASSERT_EQ(0, chown(folder.c_str(), 0, kind.group));
    ASSERT_EQ(0, chmod(folder.c_str(), kind.mode));
    if (!kind.acl.empty()) {
        ASSERT_EQ(0, setxattr(folder.c_str(), "system.posix_acl_access", kind.acl.data(), kind.acl.size(), 0))
            << "no ACLs here";
    }
}

}  // namespace tsltest
