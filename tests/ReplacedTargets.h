// What an export leaves in place of each kind of file a user's backup may
// be: the old file's mode and owner, a link that stays a link, and a folder
// that takes no new file beside it; and what the folder shows meanwhile.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileSizeLimit.h"
#include "OrdinaryUser.h"
#include "SharedFolders.h"

namespace tsltest {

namespace replaced {

namespace fs = std::filesystem;

// Starts an export to the path; its status.
using ExportTo = std::function<int(const std::string& path)>;

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// An ACL as the kernel keeps it in system.posix_acl_access (or _default):
// version 2, then per entry a tag, its permissions and the id it names.
struct AclEntry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id = 0xFFFFFFFFu;  // none, for the entries that name no one
};
enum : uint16_t {
    kUserObj = 0x01,
    kUser = 0x02,
    kGroupObj = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
    kOther = 0x20
};

inline std::string Acl(const std::vector<AclEntry>& entries) {
    std::string bytes;
    auto put = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    const uint32_t version = 2;
    put(&version, sizeof version);
    for (const AclEntry& e : entries) {
        put(&e.tag, sizeof e.tag);
        put(&e.perm, sizeof e.perm);
        put(&e.id, sizeof e.id);
    }
    return bytes;
}

// A file's (not a link's) extended attribute; nullopt when it has none.
inline std::optional<std::string> Attribute(const fs::path& path, const char* name) {
    char value[1024];
    const ssize_t n = lgetxattr(path.c_str(), name, value, sizeof value);
    if (n < 0) return std::nullopt;
    return std::string(value, static_cast<size_t>(n));
}

inline bool SetAttribute(const fs::path& path, const char* name, const std::string& value) {
    return lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// A folder of its own, so that whatever an export leaves beside its file
// shows.
struct Folder {
    fs::path path;
    explicit Folder(const fs::path& base = "/tmp") {
        std::string pattern = (base / "tsl-replaced-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::vector<std::string> Names() const { return replaced::Names(path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

// Whether files with no name can be made in `folder` and named through
// /proc, as a write that a kill leaves no trace of needs. Where they cannot
// (a file system without them, no /proc), a kill leaves the hidden
// temporary the replacing file falls back to.
inline bool MakesUnnamedFiles(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool named = ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0;
    ::close(fd);
    return named;
}

// The umask most systems start with, so that a file given a new file's
// mode shows against a 0600 or 0640 one.
class Umask {
  public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t saved_;
};

}  // namespace replaced

// Each kind of target through one export: "cfg" is the file, "sub/link" a
// link to it by a relative path (so it is followed from the link's folder,
// not from the current one).
inline void ExpectEachTargetKeepsItsModeAndOwner(const replaced::ExportTo& exportTo,
                                                 const std::string& content) {
    using namespace replaced;
    struct Case {
        const char* name;
        bool throughLink;
        bool existing;
        mode_t mode;        // of the file before, and what it keeps
        bool someoneElses;  // owned by another user and group: root only
    };
    const Case cases[] = {
        {"0600 file", false, true, 0600, false},
        {"0640 file", false, true, 0640, false},
        {"link to a 0600 file", true, true, 0600, false},
        {"dangling link", true, false, 0, false},
        {"new file", false, false, 0, false},
        // Changing the owner clears set-id bits: the mode must come after.
        {"someone else's setgid file", false, true, 02750, true},
    };
    const Umask umask(022);
    constexpr uid_t kOther = 4321;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.someoneElses && geteuid() != 0) continue;
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        const fs::path file = folder.path / "cfg";
        const fs::path link = folder.path / "sub" / "link";
        if (c.existing) {
            WriteAll(file, std::string(5000, 'x'));
            if (c.someoneElses) {
                ASSERT_EQ(0, chown(file.c_str(), kOther, kOther));
            }
            ASSERT_EQ(0, chmod(file.c_str(), c.mode));
        }
        if (c.throughLink) {
            fs::create_directory(folder.path / "sub");
            fs::create_symlink("../cfg", link);
        }
        const std::vector<std::string> before = Names(folder.path);

        ASSERT_EQ(0, exportTo((c.throughLink ? link : file).string()));
        if (c.throughLink) {
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::path("../cfg"), fs::read_symlink(link));
        }
        struct stat st;
        ASSERT_EQ(0, lstat(file.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(c.existing ? c.mode : 0644u, st.st_mode & 07777u);
        if (c.someoneElses) {
            EXPECT_EQ(kOther, st.st_uid);
            EXPECT_EQ(kOther, st.st_gid);
        }
        EXPECT_EQ(content, ReadAll(file));
        std::vector<std::string> after = before;
        if (!c.existing) {
            after.push_back("cfg");
            std::sort(after.begin(), after.end());
        }
        EXPECT_EQ(after, Names(folder.path)) << "nothing left beside the file";
    }
}

// What the mode alone does not say: a file's ACL (with one, the mode's group
// bits are the ACL's mask) and its other attributes, a folder's default ACL
// (the temporary takes it, the new file must not unless a new file would),
// and a second name the file has. Named users and groups are ids no one
// holds; the file's owner may name them.
inline void ExpectEachTargetKeepsItsAttributesAndLinks(const replaced::ExportTo& exportTo,
                                                       const std::string& content) {
    using namespace replaced;
    const std::string sharedWithOne =
        Acl({{kUserObj, 6}, {kUser, 6, 4321}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}});
    const std::string folderDefault =
        Acl({{kUserObj, 7}, {kUser, 7, 4321}, {kGroupObj, 5}, {kGroup, 7, 4322}, {kMask, 7}, {kOther, 0}});
    struct Case {
        const char* name;
        bool existing;
        mode_t mode;            // of the file before
        std::string acl;        // the file's own, before
        std::string folderAcl;  // the folder's default
        bool userAttribute;     // user.note on the file before
        bool secondName;        // a hard link beside it
    };
    const Case cases[] = {
        // Copying the mode alone would give its group read and write.
        {"file shared with one user, its group shut out", true, 0660, sharedWithOne, "", false, false},
        {"file with an attribute of its user", true, 0640, "", "", true, false},
        {"0640 file in a folder with a default ACL", true, 0640, "", folderDefault, false, false},
        {"new file in a folder with a default ACL", false, 0, "", folderDefault, false, false},
        {"file with a second name", true, 0640, "", "", false, true},
    };
    const Umask umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        const fs::path file = folder.path / "cfg";
        const fs::path second = folder.path / "second";
        if (c.existing) {
            WriteAll(file, std::string(5000, 'x'));
            ASSERT_EQ(0, chmod(file.c_str(), c.mode));
            if (!c.acl.empty()) {
                ASSERT_TRUE(SetAttribute(file, kAccessAcl, c.acl)) << strerror(errno);
            }
            if (c.userAttribute && !SetAttribute(file, "user.note", "kept"))
                GTEST_SKIP() << "no user attributes here: " << strerror(errno);
            if (c.secondName) fs::create_hard_link(file, second);
        }
        if (!c.folderAcl.empty()) {
            ASSERT_TRUE(SetAttribute(folder.path, kDefaultAcl, c.folderAcl)) << strerror(errno);
        }
        struct stat before {};
        if (c.existing) {
            ASSERT_EQ(0, stat(file.c_str(), &before));
        }
        const std::optional<std::string> aclBefore = Attribute(file, kAccessAcl);
        // What a plain new file in this folder gets, to hold a new target to.
        const fs::path plain = folder.path / "plain";
        if (!c.existing) {
            const int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            ASSERT_GE(fd, 0);
            close(fd);
        }

        ASSERT_EQ(0, exportTo(file.string()));
        struct stat after;
        ASSERT_EQ(0, stat(file.c_str(), &after));
        EXPECT_EQ(content, ReadAll(file));
        if (c.existing) {
            EXPECT_EQ(before.st_mode & 07777u, after.st_mode & 07777u);
            EXPECT_EQ(aclBefore, Attribute(file, kAccessAcl));
        } else {
            struct stat expected;
            ASSERT_EQ(0, stat(plain.c_str(), &expected));
            EXPECT_EQ(expected.st_mode & 07777u, after.st_mode & 07777u);
            EXPECT_EQ(Attribute(plain, kAccessAcl), Attribute(file, kAccessAcl));
        }
        if (c.userAttribute) {
            EXPECT_EQ(std::optional<std::string>("kept"), Attribute(file, "user.note"));
        }
        if (c.secondName) {
            EXPECT_EQ(before.st_ino, after.st_ino) << "written in place";
            EXPECT_TRUE(content == ReadAll(second)) << "the second name shows the new content";
        }
        std::vector<std::string> names = {"cfg"};
        if (c.secondName) names.push_back("second");
        if (!c.existing) names.push_back("plain");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, Names(folder.path)) << "nothing left beside the file";
    }
}

// A link in a folder others may change (sticky and world-writable, as /tmp,
// world-writable alone, shared through a group, or by an ACL) is followed
// only when it is the caller's own or the folder owner's, whatever the
// sticky bit and the system's setting say: another user's link there may
// point anywhere the caller may write. That holds for a link standing as a
// folder of the path (shared/dir/cfg) as for one at its end. A link that is
// not followed is a failed export (-9) that writes nothing anywhere. Other
// users' links take root to make; without it those cases are skipped, and
// said so.
inline void ExpectLinksPlantedInSharedFoldersAreRefused(const replaced::ExportTo& exportTo,
                                                        const std::string& content) {
    using namespace replaced;
    constexpr uid_t kOther = 4321;
    const uid_t self = geteuid();
    struct Case {
        const char* name;
        mode_t folderMode;  // of the folder the link lies in
        uid_t folderOwner;
        uid_t linkOwner;
        bool targetExists;
        bool throughOwnLink;  // the export is given a link of the caller's to the planted one
        bool followed;
        bool asFolder = false;  // the link leads to the target's folder: the export names a file in it
        const FolderKind* kind = nullptr;  // the folder laid so, in place of its mode and owner
    };
    std::vector<Case> cases = {
        {"another user's dangling link", 01777, self, kOther, false, false, false},
        {"another user's link to an existing file", 01777, self, kOther, true, false, false},
        {"another user's link behind one of the caller's", 01777, self, kOther, true, true, false},
        {"the caller's own link", 01777, kOther, self, true, false, true},
        {"the folder owner's link", 01777, kOther, kOther, false, false, true},
        {"another user's link in a folder not sticky", 0777, self, kOther, true, false, false},
        {"another user's link in a sticky folder others may not write", 01775, self, kOther, true, false,
         true},
        {"another user's link as a folder of the path", 01777, self, kOther, true, false, false, true},
        {"another user's link as a folder of the path, to a new file", 01777, self, kOther, false, false,
         false, true},
        {"another user's link as a folder, behind one of the caller's", 01777, self, kOther, true, true,
         false, true},
        {"the caller's own link as a folder of the path", 01777, kOther, self, true, false, true, true},
        {"the folder owner's link as a folder of the path", 01777, kOther, kOther, false, false, true, true},
        {"another user's link as a folder, in a folder not sticky", 0777, self, kOther, true, false, false,
         true},
    };
    // However the folder lets others in, at the end of the path or on the way.
    const std::vector<FolderKind> kinds = FolderKinds();
    for (const FolderKind& kind : kinds)
        for (const bool asFolder : {false, true})
            cases.push_back({kind.name, kind.mode, self, kAnotherUser, true, false, !kind.othersMayChange,
                             asFolder, &kind});
    int skipped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) +
                     (c.kind && c.asFolder ? ", the link as a folder of the path" : ""));
        const bool needsRoot = c.folderOwner != self || c.linkOwner != self;
        if (needsRoot && self != 0) {
            ++skipped;
            continue;
        }
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        // Where the link points: a folder the caller alone may enter.
        const fs::path hidden = folder.path / "private";
        fs::create_directory(hidden);
        ASSERT_EQ(0, chmod(hidden.c_str(), 0700));
        const fs::path target = hidden / "cfg";
        const std::string previous(5000, 'x');
        if (c.targetExists) WriteAll(target, previous);
        const fs::path shared = folder.path / "shared";
        fs::create_directory(shared);
        const fs::path link = shared / (c.asFolder ? "dir" : "cfg");
        fs::create_symlink(c.asFolder ? hidden : target, link);
        ASSERT_EQ(0, lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)));
        if (c.kind) {
            Lay(shared, *c.kind);
        } else {
            ASSERT_EQ(0, chown(shared.c_str(), c.folderOwner, static_cast<gid_t>(-1)));
            ASSERT_EQ(0, chmod(shared.c_str(), c.folderMode));
        }
        const fs::path own = folder.path / "own";
        if (c.throughOwnLink) fs::create_symlink(link, own);
        const std::vector<std::string> before = Names(folder.path);

        const fs::path named = c.throughOwnLink ? own : link;
        const int status = exportTo((c.asFolder ? named / "cfg" : named).string());
        EXPECT_TRUE(fs::is_symlink(link));
        if (c.followed) {
            EXPECT_EQ(0, status);
            EXPECT_TRUE(content == ReadAll(target)) << "the file the link points at is replaced";
        } else {
            EXPECT_EQ(-9, status);
            EXPECT_EQ(c.targetExists, fs::exists(target));
            if (c.targetExists) {
                EXPECT_TRUE(previous == ReadAll(target)) << "the file the link points at is as it was";
            }
            EXPECT_EQ(before, Names(folder.path)) << "nothing written anywhere";
        }
    }
    if (skipped > 0)
        std::printf("note: %d cases of other users' links skipped: making another user's link takes root\n",
                    skipped);
}

// This thread's file system user: its own files and permissions, and none
// of root's powers over files, for the object's life. Root only.
class ActingAs {
  public:
    explicit ActingAs(uid_t id) {
        syscall(SYS_setfsgid, id);
        syscall(SYS_setfsuid, id);
    }
    ~ActingAs() {
        syscall(SYS_setfsuid, 0);
        syscall(SYS_setfsgid, 0);
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
};

// Another user's file this one may write: the new file could not be given
// that user, so it is written in place, never taken over. Acting as the
// other user takes root; the export must run on the calling thread.
inline void ExpectAnotherUsersFileIsWrittenInPlace(const replaced::ExportTo& exportTo,
                                                   const std::string& content) {
    using namespace replaced;
    if (geteuid() != 0) GTEST_SKIP() << "making another user's file takes root";
    constexpr uid_t kOwner = 4321, kWriter = 65534;
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    // The writer's own folder, which no one else may change.
    ASSERT_EQ(0, chown(folder.path.c_str(), kWriter, kWriter));
    const fs::path file = folder.path / "cfg";
    WriteAll(file, std::string(5000, 'x'));
    ASSERT_EQ(0, chown(file.c_str(), kOwner, kOwner));
    ASSERT_EQ(0, chmod(file.c_str(), 0600));
    // The writer may write it through a named entry; no one else may.
    ASSERT_TRUE(
        SetAttribute(file, kAccessAcl,
                     Acl({{kUserObj, 6}, {kUser, 6, kWriter}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})));
    struct stat before;
    ASSERT_EQ(0, stat(file.c_str(), &before));
    int status;
    {
        ActingAs writer(kWriter);
        status = exportTo(file.string());
    }
    ASSERT_EQ(0, status);
    struct stat after;
    ASSERT_EQ(0, stat(file.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(kOwner, after.st_uid);
    EXPECT_EQ(kOwner, after.st_gid);
    EXPECT_EQ(before.st_mode, after.st_mode);
    EXPECT_TRUE(Attribute(file, kAccessAcl).has_value());
    EXPECT_EQ(content, ReadAll(file));
    EXPECT_EQ(std::vector<std::string>{"cfg"}, Names(folder.path));
}

// What a second process saw of the temporaries made in a folder, at the
// moment each was created: as another user (uid 65534) where the test runs
// as root, or as the same user otherwise, which can only look at the mode.
struct TemporariesSeen {
    int seen = 0;      // temporaries' names that appeared
    int opened = 0;    // of those, opened for reading
    mode_t wider = 0;  // mode bits any of them had beyond `allowed`
    bool otherUser = false;
};

class TemporaryWatcher {
  public:
    TemporaryWatcher(const std::filesystem::path& folder, mode_t allowed) : folder_(folder) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(results_) != 0) return;
        std::fflush(nullptr);
        child_ = fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(results_[0]);
            Watch(allowed, ready[1]);
        }
        ::close(ready[1]);
        ::close(results_[1]);
        char byte = 0;
        ready_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~TemporaryWatcher() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        ::close(results_[0]);
    }
    TemporaryWatcher(const TemporaryWatcher&) = delete;
    TemporaryWatcher& operator=(const TemporaryWatcher&) = delete;

    bool ready() const { return ready_; }

    // Ends the watch (a file named "done" tells the watcher) and gives what
    // it saw.
    TemporariesSeen Finish() {
        replaced::WriteAll(folder_ / "done", "");
        TemporariesSeen seen;
        if (::read(results_[0], &seen, sizeof seen) != static_cast<ssize_t>(sizeof seen)) seen = {};
        waitpid(child_, nullptr, 0);
        child_ = -1;
        std::filesystem::remove(folder_ / "done");
        return seen;
    }

  private:
    // In the child: only system calls, the parent has threads.
    [[noreturn]] void Watch(mode_t allowed, int ready) {
        TemporariesSeen seen;
        seen.otherUser = geteuid() == 0;
        if (!BecomeOrdinaryUser()) _exit(1);
        const int fd = inotify_init1(IN_CLOEXEC);
        if (fd < 0 || inotify_add_watch(fd, folder_.c_str(), IN_CREATE) < 0) _exit(1);
        if (::write(ready, "r", 1) != 1) _exit(1);
        alignas(inotify_event) char buffer[4096];
        for (bool done = false; !done;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0) break;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0) continue;
                if (std::strcmp(event->name, "done") == 0) done = true;
                if (std::strncmp(event->name, ".tessaly-", 9) != 0) continue;
                char path[4096];
                std::snprintf(path, sizeof path, "%s/%s", folder_.c_str(), event->name);
                ++seen.seen;
                struct stat st;
                if (::stat(path, &st) != 0) continue;  // gone already: renamed over the target
                seen.wider |= st.st_mode & 07777 & ~allowed;
                const int opened = ::open(path, O_RDONLY | O_CLOEXEC);
                if (opened >= 0) {
                    ++seen.opened;
                    ::close(opened);
                }
            }
        }
        _exit(::write(results_[1], &seen, sizeof seen) == static_cast<ssize_t>(sizeof seen) ? 0 : 1);
    }

    std::filesystem::path folder_;
    int results_[2] = {-1, -1};
    pid_t child_ = -1;
    bool ready_ = false;
};

// A user's 0600 backup, exported over again and again while a second
// process watches the folder: no temporary is ever wider than 0600, so
// another user can open none of them. Each export's temporary has a name
// only for a moment (an unnamed one only once it is whole, on its way to
// the target's name); the number of rounds makes a missed one unlikely.
inline void ExpectNoTemporaryIsEverWider(const replaced::ExportTo& exportTo) {
    using namespace replaced;
    const Umask umask(022);
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    // The watcher, another user where the test is root, must see inside.
    ASSERT_EQ(0, chmod(folder.path.c_str(), 0755));
    const fs::path file = folder.path / "cfg";
    WriteAll(file, std::string(5000, 'x'));
    ASSERT_EQ(0, chmod(file.c_str(), 0600));
    TemporaryWatcher watcher(folder.path, 0600);
    ASSERT_TRUE(watcher.ready());
    constexpr int kRounds = 40;
    for (int i = 0; i < kRounds; ++i) ASSERT_EQ(0, exportTo(file.string()));
    const TemporariesSeen seen = watcher.Finish();
    EXPECT_GT(seen.seen, 0) << "the watcher saw no temporary at all";
    EXPECT_EQ(0u, seen.wider) << "a temporary had mode bits beyond 0600";
    if (seen.otherUser) {
        EXPECT_EQ(0, seen.opened) << "another user opened a temporary of a 0600 file";
    }
    struct stat st;
    ASSERT_EQ(0, stat(file.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777u);
}

// A folder that takes no new file for the object's life, holding files
// that can still be written. Permissions do not hold root back, so root
// makes the folder immutable instead; open() is false where neither works.
class RefusingFolder {
  public:
    explicit RefusingFolder(const std::filesystem::path& path) : path_(path) {
        if (geteuid() == 0) {
            fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int flags = 0;
            if (fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
        } else {
            ::chmod(path.c_str(), 0555);
        }
        const std::string probe = (path / ".probe").string();
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        refuses_ = fd < 0;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    ~RefusingFolder() {
        if (fd_ >= 0) {
            int flags = 0;
            if (ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd_);
        }
        ::chmod(path_.c_str(), 0700);
    }
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;

    bool refuses() const { return refuses_; }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool refuses_ = false;
};

// A writable file in a folder that takes no temporary is still written,
// in place: it keeps its mode, and nothing else appears. An export that
// fails before its first byte (failTo, where given) leaves it whole.
inline void ExpectWrittenInPlaceWhereTheFolderRefuses(const replaced::ExportTo& exportTo,
                                                      const std::string& content,
                                                      const replaced::ExportTo& failTo = {}) {
    using namespace replaced;
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path file = folder.path / "cfg";
    const std::string previous(5000, 'x');
    WriteAll(file, previous);
    ASSERT_EQ(0, chmod(file.c_str(), 0640));
    {
        RefusingFolder refusing(folder.path);
        if (!refusing.refuses()) GTEST_SKIP() << "no way here to make a folder refuse a new file";
        if (failTo) {
            EXPECT_LT(failTo(file.string()), 0);
            EXPECT_EQ(previous, ReadAll(file));
        }
        ASSERT_EQ(0, exportTo(file.string()));
    }
    struct stat st;
    ASSERT_EQ(0, stat(file.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777u);
    EXPECT_EQ(content, ReadAll(file));
    EXPECT_EQ(std::vector<std::string>{"cfg"}, Names(folder.path));
}

// Takes all the room left on the file system at `top`, down to the byte, in
// a file that EmptyFilled(top) removes.
inline void FillUp(const std::filesystem::path& top) {
    const int fd = ::open((top / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string chunk(65536, 'f');
    for (size_t size = chunk.size(); size > 0; size /= 2)
        while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    ::close(fd);
}
inline void EmptyFilled(const std::filesystem::path& top) {
    ::unlink((top / "filler").c_str());
}

// A tmpfs of its own that FillUp fills to the last byte, for the object's
// life. Mounting takes root; mounted() is false where it cannot be done.
class SmallFileSystem {
  public:
    SmallFileSystem() {
        char pattern[] = "/tmp/tsl-small-fs-XXXXXX";
        if (geteuid() != 0 || !mkdtemp(pattern)) return;
        path_ = pattern;
        mounted_ = ::mount("tmpfs", pattern, "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    bool mounted_ = false;
};

// A write that fails or is stopped after it has begun; its status.
struct FailingWrite {
    const char* name;
    replaced::ExportTo write;
    bool onCallingThread;  // false: on a worker, as the process's own user
};

// The files a replacing write must write itself rather than replace: one
// with a second name, a writable one in a folder that takes no new file,
// and another user's file the caller may write. A write that fails, is
// stopped or finds the disk full leaves each as it was, byte for byte under
// every name, with its owner; one that succeeds then reaches every name.
// A full file system is tried where root can mount one and the content is
// larger than the old file's page, which emptying it would free.
inline void ExpectAFailedWriteInPlaceLeavesTheOldFile(const replaced::ExportTo& exportTo,
                                                      const std::string& content,
                                                      std::vector<FailingWrite> failures) {
    using namespace replaced;
    enum class Kind { SecondName, RefusingFolder, AnotherUsersFile };
    constexpr uid_t kOwner = 4321, kWriter = 65534;
    const bool root = geteuid() == 0;
    failures.push_back({"disk full at the file size limit",
                        [&](const std::string& path) {
                            FileSizeLimit full(content.size() - 1);
                            return exportTo(path);
                        },
                        true});
    SmallFileSystem small;
    const std::string previous(1500, 'o');
    struct Kinds {
        const char* name;
        Kind kind;
    };
    const Kinds kinds[] = {
        {"file with a second name", Kind::SecondName},
        {"file in a folder that takes no new file", Kind::RefusingFolder},
        {"another user's file the caller may write", Kind::AnotherUsersFile},
    };
    // One write at one kind of file: `full` puts the file on a full file
    // system; `expectDone` is whether the write is one that succeeds.
    auto run = [&](const Kinds& k, const char* what, const ExportTo& write, bool onCallingThread, bool full,
                   bool expectDone) {
        SCOPED_TRACE(std::string(k.name) + ", " + what);
        if (k.kind == Kind::AnotherUsersFile && (!root || !onCallingThread)) return;
        Folder folder(full ? small.path() : fs::path("/tmp"));
        ASSERT_FALSE(folder.path.empty());
        const fs::path file = folder.path / "cfg";
        const fs::path second = folder.path / "second";
        WriteAll(file, previous);
        ASSERT_EQ(0, chmod(file.c_str(), 0640));
        if (k.kind == Kind::SecondName) fs::create_hard_link(file, second);
        if (k.kind == Kind::AnotherUsersFile) {
            // The writer's own folder, which no one else may change.
            ASSERT_EQ(0, chown(folder.path.c_str(), kWriter, kWriter));
            ASSERT_EQ(0, chown(file.c_str(), kOwner, kOwner));
            ASSERT_EQ(0, chmod(file.c_str(), 0666));
        }
        struct stat before;
        ASSERT_EQ(0, stat(file.c_str(), &before));
        const std::vector<std::string> names = Names(folder.path);
        int status;
        {
            std::optional<RefusingFolder> refusing;
            if (k.kind == Kind::RefusingFolder) {
                refusing.emplace(folder.path);
                if (!refusing->refuses()) return;
            }
            if (full) FillUp(small.path());
            std::optional<ActingAs> writer;
            if (k.kind == Kind::AnotherUsersFile) writer.emplace(kWriter);
            status = write(file.string());
        }
        if (full) EmptyFilled(small.path());
        struct stat after;
        ASSERT_EQ(0, stat(file.c_str(), &after));
        EXPECT_EQ(before.st_ino, after.st_ino) << "written in place";
        EXPECT_EQ(before.st_uid, after.st_uid);
        EXPECT_EQ(before.st_gid, after.st_gid);
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(names, Names(folder.path)) << "nothing left beside the file";
        const std::string& expected = expectDone ? content : previous;
        if (expectDone) {
            EXPECT_EQ(0, status);
        } else {
            EXPECT_LT(status, 0);
        }
        EXPECT_TRUE(expected == ReadAll(file)) << ReadAll(file).size() << " bytes";
        if (k.kind == Kind::SecondName) {
            EXPECT_TRUE(expected == ReadAll(second))
                << "the second name: " << ReadAll(second).size() << " bytes";
        }
    };
    const Umask umask(022);
    for (const Kinds& k : kinds) {
        for (const FailingWrite& f : failures) run(k, f.name, f.write, f.onCallingThread, false, false);
        if (small.mounted() && content.size() > 4096) run(k, "disk full", exportTo, true, true, false);
        run(k, "done", exportTo, true, false, true);
    }
    if (!small.mounted() || content.size() <= 4096)
        std::printf("note: no full file system tried here, the full disk was the file size limit only\n");
}

// Another user's file in a folder others may change (sticky and
// world-writable, as /tmp, and the other ways others may) is not written,
// whatever the sticky bit and the system's fs.protected_regular say: it may
// have been put there for the caller to overwrite. It is left as it was,
// still its owner's, and the write is -9. The folder owner's file, the
// caller's own and a file in a folder only its owner may write are written.
// Other users' files take root to make; acting as an ordinary user takes a
// write on the calling thread.
inline void ExpectAnotherUsersFileInASharedFolderIsRefused(const replaced::ExportTo& exportTo,
                                                           const std::string& content, bool onCallingThread) {
    using namespace replaced;
    if (geteuid() != 0) GTEST_SKIP() << "making another user's file takes root";
    constexpr uid_t kRoot = 0, kOther = 4321, kFolderOwner = 4322, kNobody = 65534;
    struct Case {
        const char* name;
        uid_t caller;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        bool written;
    };
    const Case cases[] = {
        {"as root, another user's file", kRoot, 01777, kRoot, kOther, false},
        {"as root, another user's file in someone else's folder", kRoot, 01777, kFolderOwner, kOther, false},
        {"as an ordinary user, another user's file", kNobody, 01777, kRoot, kOther, false},
        {"as root, the folder owner's file", kRoot, 01777, kFolderOwner, kFolderOwner, true},
        {"as an ordinary user, the caller's own file", kNobody, 01777, kRoot, kNobody, true},
        {"as root, another user's file in a sticky folder others may not write", kRoot, 01775, kRoot, kOther,
         true},
    };
    std::vector<std::pair<Case, const FolderKind*>> all;
    for (const Case& c : cases) all.push_back({c, nullptr});
    // However the folder lets others in.
    const std::vector<FolderKind> kinds = FolderKinds();
    for (const FolderKind& kind : kinds)
        all.push_back({{kind.name, kRoot, kind.mode, kRoot, kOther, !kind.othersMayChange}, &kind});
    for (const auto& [c, kind] : all) {
        SCOPED_TRACE(c.name);
        if (c.caller != kRoot && !onCallingThread) continue;
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        const fs::path shared = folder.path / "shared";
        fs::create_directory(shared);
        const fs::path file = shared / "cfg";
        const std::string previous(1500, 'o');
        WriteAll(file, previous);
        ASSERT_EQ(0, chown(file.c_str(), c.fileOwner, c.fileOwner));
        ASSERT_EQ(0, chmod(file.c_str(), 0666));
        if (kind) {
            Lay(shared, *kind);
        } else {
            ASSERT_EQ(0, chown(shared.c_str(), c.folderOwner, c.folderOwner));
            ASSERT_EQ(0, chmod(shared.c_str(), c.folderMode));
        }
        ASSERT_EQ(0, chmod(folder.path.c_str(), 0755));
        struct stat before;
        ASSERT_EQ(0, stat(file.c_str(), &before));
        const std::vector<std::string> names = Names(folder.path);
        int status;
        {
            std::optional<ActingAs> caller;
            if (c.caller != kRoot) caller.emplace(c.caller);
            status = exportTo(file.string());
        }
        struct stat after;
        ASSERT_EQ(0, stat(file.c_str(), &after));
        EXPECT_EQ(c.fileOwner, after.st_uid) << "still its owner's";
        EXPECT_EQ(c.fileOwner, after.st_gid);
        EXPECT_EQ(names, Names(folder.path));
        if (c.written) {
            EXPECT_EQ(0, status);
            EXPECT_TRUE(content == ReadAll(file));
        } else {
            EXPECT_EQ(-9, status);
            EXPECT_TRUE(previous == ReadAll(file)) << "left byte for byte";
            EXPECT_EQ(before.st_ino, after.st_ino);
            EXPECT_EQ(before.st_mode, after.st_mode);
            EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
            EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
        }
    }
}

// Only a regular file is written: a pipe, a device, a socket or a folder
// named as the target is refused (-9) at once, whether or not anything
// would ever read it, and left as it is. A pipe nobody reads would block
// the write forever; a helper opens it after three seconds, so that a
// write that waits for a reader shows as too slow rather than hanging.
inline void ExpectOnlyRegularFilesAreWritten(const replaced::ExportTo& exportTo) {
    using namespace replaced;
    using Clock = std::chrono::steady_clock;
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path fifo = folder.path / "pipe";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const fs::path socketPath = folder.path / "socket";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(listener, 1));
    const fs::path empty = folder.path / "folder";
    fs::create_directory(empty);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const auto until = Clock::now() + std::chrono::seconds(3);
        while (!done && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done) return;
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char buffer[4096];
        while (!done) {
            if (fd >= 0 && ::read(fd, buffer, sizeof buffer) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd >= 0) ::close(fd);
    });
    struct Case {
        const char* name;
        fs::path path;
    };
    const Case cases[] = {
        {"a pipe nobody reads", fifo},
        {"a character device", "/dev/null"},
        {"a socket", socketPath},
        {"a folder", empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        EXPECT_EQ(-9, exportTo(c.path.string()));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    }
    done = true;
    reader.join();
    close(listener);
    EXPECT_EQ(fs::file_type::fifo, fs::symlink_status(fifo).type());
    EXPECT_EQ(fs::file_type::socket, fs::symlink_status(socketPath).type());
    EXPECT_TRUE(fs::is_empty(empty));
    EXPECT_EQ((std::vector<std::string>{"folder", "pipe", "socket"}), Names(folder.path));
}

}  // namespace tsltest
