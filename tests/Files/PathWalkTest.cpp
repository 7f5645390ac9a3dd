// How the files library reaches a path a user named: every folder on the
// way judged as the last name is, for readers as for writers and for the
// log's folder; and nothing written where the kernel keeps its settings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/magic.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Files/MoveAside.h"
#include "Files/NothingAt.h"
#include "Files/OwnFolder.h"
#include "Files/Owners.h"
#include "Files/ReadingFile.h"
#include "Files/ReplacingFile.h"
#include "Files/WriterLock.h"
#include "OrdinaryUser.h"
#include "ReplacedTargets.h"
#include "SharedFolders.h"

namespace {

namespace fs = std::filesystem;
using tsltest::replaced::Folder;
using tsltest::replaced::Names;
using tsltest::replaced::ReadAll;
using tsltest::replaced::WriteAll;

const std::string kOwnContent = "the caller's own";

// In `folder`: "own", a folder of the caller's closed to others that holds
// "cfg", and "shared" beside it, for a test to open to others.
void LayOwnAndShared(const fs::path& folder) {
    fs::create_directory(folder / "own");
    ASSERT_EQ(0, chmod((folder / "own").c_str(), 0700));
    WriteAll(folder / "own" / "cfg", kOwnContent);
    fs::create_directory(folder / "shared");
}

// A link standing as a folder of the path, in a shared folder (sticky and
// world-writable, as /tmp, or world-writable alone), leading to a folder of
// the caller's: followed by no reader, writer or folder maker unless the
// caller or the shared folder's owner put it there, whatever the sticky bit
// and fs.protected_symlinks say. Other users' links take root to make.
TEST(PathWalk, ALinkOnTheWayIsFollowedOnlyWhereNoOneElseCouldHavePutIt) {
    constexpr uid_t kOther = 4321;
    const uid_t self = geteuid();
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link", 01777, self, kOther, false},
        {"the caller's own link", 01777, kOther, self, true},
        {"the caller's own link in a shared folder of the caller's", 01777, self, self, true},
        {"the folder owner's link", 01777, kOther, kOther, true},
        {"another user's link in a folder not sticky", 0777, self, kOther, false},
    };
    int skipped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.folderOwner != self || c.linkOwner != self) && self != 0) {
            ++skipped;
            continue;
        }
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        LayOwnAndShared(folder.path);
        const fs::path own = folder.path / "own", shared = folder.path / "shared";
        const std::string& previous = kOwnContent;
        const fs::path dir = shared / "dir";
        fs::create_symlink(own, dir);
        ASSERT_EQ(0, lchown(dir.c_str(), c.linkOwner, static_cast<gid_t>(-1)));
        ASSERT_EQ(0, chown(shared.c_str(), c.folderOwner, static_cast<gid_t>(-1)));
        ASSERT_EQ(0, chmod(shared.c_str(), c.folderMode));
        const std::vector<std::string> before = Names(folder.path);

        tsl::ReadingFile read((dir / "cfg").c_str(), 1024);
        EXPECT_EQ(c.followed, read.open());
        if (!c.followed) {
            EXPECT_EQ(EACCES, errno);
        }
        // Nothing at a name a writer would not reach is no free name.
        EXPECT_EQ(c.followed, tsl::NothingAt((dir / "new").c_str()));
        // The log's folder, made below the path given.
        EXPECT_EQ(c.followed, tsl::OwnFolder::Make((dir / "log").string()).open());
        // A lock on the file: made where a writer would write, or nowhere.
        EXPECT_EQ(c.followed,
                  tsl::WriterLock((dir / "cfg").c_str(), tsl::WriterLock::Place::BesideOrOnTarget).held());
        EXPECT_EQ(c.followed, tsl::MoveAside((dir / "cfg").c_str(), (dir / "cfg.aside").c_str()));
        if (c.followed) {
            ASSERT_TRUE(tsl::MoveAside((dir / "cfg.aside").c_str(), (dir / "cfg").c_str()));
        }
        tsl::ReplacingFile written((dir / "cfg").c_str());
        EXPECT_EQ(c.followed, written.open());
        if (!c.followed) {
            EXPECT_EQ(EACCES, errno);
            EXPECT_EQ(before, Names(folder.path)) << "nothing made anywhere";
            EXPECT_EQ(previous, ReadAll(own / "cfg"));
        }
    }
    if (skipped > 0) std::printf("note: %d cases skipped: making another user's link takes root\n", skipped);
}

// Whether others may change a folder is one rule, which every road asks:
// in a folder another user may add names to, however it lets them (world or
// group write, sticky or not, an ACL), that user's link is followed by no
// reader, writer or folder maker, that user's file is neither read nor
// written over, and the log keeps out unless only each owner may take a
// name away there (sticky); where no one but the owner may (its own group,
// an ACL that only lets read), all go on.
TEST(PathWalk, OneRuleSaysWhereAnotherUserMayHavePutAName) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's link or file takes root to make";
    for (const tsltest::FolderKind& kind : tsltest::FolderKinds()) {
        SCOPED_TRACE(kind.name);
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        LayOwnAndShared(folder.path);
        const fs::path own = folder.path / "own", shared = folder.path / "shared";
        const std::string& previous = kOwnContent;
        const fs::path link = shared / "link", dir = shared / "dir", theirs = shared / "theirs";
        fs::create_symlink(own / "cfg", link);
        fs::create_symlink(own, dir);
        WriteAll(theirs, "theirs");
        for (const fs::path& planted : {link, dir, theirs})
            ASSERT_EQ(0, lchown(planted.c_str(), tsltest::kAnotherUser, tsltest::kAnotherUser));
        ASSERT_EQ(0, chmod(theirs.c_str(), 0666));
        tsltest::Lay(shared, kind);
        const std::vector<std::string> before = Names(folder.path);
        const bool taken = !kind.othersMayChange;

        for (const fs::path& source : {link, theirs, dir / "cfg"}) {
            SCOPED_TRACE("read " + source.string());
            const tsl::ReadingFile read(source.c_str(), 1024);
            EXPECT_EQ(taken, read.open());
            if (!taken) {
                EXPECT_EQ(EACCES, errno);
            }
        }
        EXPECT_EQ(taken ? tsl::ReadingFile::Status::Open : tsl::ReadingFile::Status::PlacedByAnother,
                  tsl::ReadingFile(theirs.c_str(), 1024).status());
        for (const fs::path& target : {link, theirs, dir / "cfg", dir / "new"}) {
            SCOPED_TRACE("write " + target.string());
            const tsl::ReplacingFile written(target.c_str());
            EXPECT_EQ(taken, written.open());
            if (!taken) {
                EXPECT_EQ(EACCES, errno);
            }
        }
        EXPECT_EQ(taken, tsl::NothingAt((dir / "new").c_str()));
        EXPECT_EQ(taken, tsl::OwnFolder::Make((dir / "log").string()).open());
        if (taken) fs::remove(own / "log");
        // The log's folder itself: whoever may take a name from it could
        // swap a checked one.
        EXPECT_EQ(taken || (kind.mode & S_ISVTX), tsl::OwnFolder::Make(shared.string()).open());
        EXPECT_EQ(before, Names(folder.path)) << "nothing made or moved anywhere";
        EXPECT_EQ(previous, ReadAll(own / "cfg"));
        EXPECT_EQ("theirs", ReadAll(theirs));
    }
}

// A name moved aside is moved as it stands, never over what lies at the new
// name, and never when it is a link another user put in a shared folder.
TEST(PathWalk, AMoveAsideReplacesNothingAndMovesNoOneElsesLink) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path from = folder.path / "list", to = folder.path / "list.aside";
    ASSERT_EQ(0, mkfifo(from.c_str(), 0600));
    WriteAll(to, "kept before");
    EXPECT_FALSE(tsl::MoveAside(from.c_str(), to.c_str()));
    EXPECT_EQ(EEXIST, errno);
    EXPECT_EQ("kept before", ReadAll(to));
    EXPECT_TRUE(fs::is_fifo(from));

    if (geteuid() != 0) {
        std::printf("note: another user's link takes root to make; that case is skipped\n");
        return;
    }
    ASSERT_EQ(0, chmod(folder.path.c_str(), 01777));
    const fs::path link = folder.path / "link";
    fs::create_symlink(from, link);
    ASSERT_EQ(0, lchown(link.c_str(), 4321, static_cast<gid_t>(-1)));
    EXPECT_FALSE(tsl::MoveAside(link.c_str(), (folder.path / "link.aside").c_str()));
    EXPECT_EQ(EACCES, errno);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.path / "link.aside")));
}

// A file of the kernel's settings takes what is written as the setting:
// refused before any byte, where the file lies and whatever it says of
// itself, on both roads (also the one that writes a file in place, as a
// held list is), and also where it is bound over an ordinary file's name in
// an ordinary folder. /proc/self/comm, this process's own name, is one any
// user may write; a child's, so the test's own stays whatever happens.
// Binding it takes root and a mount namespace of the child's own.
TEST(PathWalk, NothingIsWrittenWhereTheKernelKeepsItsSettings) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path bound = folder.path / "cfg";
    WriteAll(bound, "ordinary");
    const bool binds = geteuid() == 0;
    enum : int { kWritten = 1, kNamed = 2, kNoBinding = 4 };
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::vector<std::string> targets = {"/proc/self/comm", "/proc/thread-self/comm"};
        int failed = 0;
        if (binds && unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("/proc/self/comm", bound.c_str(), nullptr, MS_BIND, nullptr) == 0)
            targets.push_back(bound.string());
        else
            failed |= kNoBinding;
        prctl(PR_SET_NAME, "tsl-walk-child");
        for (const std::string& target : targets) {
            for (const auto commit :
                 {tsl::ReplacingFile::Commit::Replaced, tsl::ReplacingFile::Commit::InPlace}) {
                tsl::ReplacingFile out(target.c_str(), tsl::ReplacingFile::Mode::Kept, commit);
                if (out.open() || errno != EINVAL) failed |= kWritten;
                if (out.open()) {
                    (void)out.write("renamed", 7);
                    (void)out.commit();
                }
            }
        }
        char name[16] = {};
        prctl(PR_GET_NAME, name);
        if (std::strcmp(name, "tsl-walk-child") != 0) failed |= kNamed;
        _exit(failed);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status) & kWritten) << "a writer opened a file of /proc";
    EXPECT_EQ(0, WEXITSTATUS(status) & kNamed) << "the process's name was written";
    EXPECT_EQ("ordinary", ReadAll(bound));
    if (WEXITSTATUS(status) & kNoBinding)
        std::printf(
            "note: a file of /proc bound over an ordinary name takes root and a mount namespace; "
            "not tried\n");
}

// A folder made where the kernel keeps its state is one of its things: under
// a cgroup folder a cgroup, in /dev a folder among its device nodes. The
// log's folder is made nowhere there, neither on the way nor at its end.
TEST(PathWalk, NoFolderIsMadeWhereTheKernelKeepsItsState) {
    if (geteuid() != 0) GTEST_SKIP() << "making a folder under a cgroup or in /dev takes root";
    std::vector<fs::path> places = {"/dev"};
    for (const char* candidate : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified", "/sys/fs/cgroup/pids",
                                  "/sys/fs/cgroup/cpu", "/sys/fs/cgroup/memory"}) {
        struct statfs fs {};
        if (statfs(candidate, &fs) == 0 &&
            (fs.f_type == CGROUP_SUPER_MAGIC || fs.f_type == CGROUP2_SUPER_MAGIC)) {
            places.push_back(candidate);
            break;
        }
    }
    if (places.size() == 1) std::printf("note: no cgroup folder here; /dev alone is tried\n");
    const std::string name = "tsl-walk-" + std::to_string(getpid());
    for (const fs::path& place : places) {
        SCOPED_TRACE(place.string());
        const fs::path made = place / name;
        for (const fs::path& log : {made / "log", made}) {
            SCOPED_TRACE(log.string());
            EXPECT_FALSE(tsl::OwnFolder::Make(log.string()).open());
            EXPECT_EQ(EINVAL, errno);
            const bool there = fs::exists(made);
            // Whatever a failure made goes again.
            ::rmdir((made / "log").c_str());
            ::rmdir(made.c_str());
            EXPECT_FALSE(there) << "a folder was made";
        }
    }
}

// A folder another user made in a folder others may change holds what that
// user put in it: a link there (cfg.bin, to a file of the caller's) is not
// followed, by an export, root's export or an import, as that user's link in
// the shared folder itself is not. A folder of the shared folder's owner or
// of the caller's own is walked through. Each case runs in a child as the
// caller: root, or the ordinary user.
TEST(PathWalk, AnotherUsersFolderInASharedFolderIsNotWalkedThrough) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's folder takes root to make";
    constexpr uid_t kRoot = 0, kOther = tsltest::kAnotherUser, kUser = tsltest::kNobody;
    struct Case {
        const char* name;
        uid_t caller, sharedOwner, folderOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's folder, the user's export or import", kUser, kRoot, kOther, false},
        {"another user's folder, root's export or import", kRoot, kRoot, kOther, false},
        {"another user's folder in a shared folder of the user's", kUser, kUser, kOther, false},
        {"the shared folder owner's folder", kUser, kOther, kOther, true},
        {"the shared folder owner's folder, as root", kRoot, kOther, kOther, true},
        {"the caller's own folder", kUser, kRoot, kUser, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        ASSERT_EQ(0, chmod(folder.path.c_str(), 0755));
        LayOwnAndShared(folder.path);
        const fs::path own = folder.path / "own", shared = folder.path / "shared", theirs = shared / "theirs";
        for (const fs::path& mine : {own, own / "cfg"}) ASSERT_EQ(0, chown(mine.c_str(), c.caller, c.caller));
        ASSERT_EQ(0, chown(shared.c_str(), c.sharedOwner, c.sharedOwner));
        ASSERT_EQ(0, chmod(shared.c_str(), 01777));
        fs::create_directory(theirs);
        ASSERT_EQ(0, chmod(theirs.c_str(), 0755));
        const fs::path link = theirs / "cfg.bin";
        fs::create_symlink(own / "cfg", link);
        for (const fs::path& planted : {theirs, link})
            ASSERT_EQ(0, lchown(planted.c_str(), c.folderOwner, c.folderOwner));
        const std::vector<std::string> before = Names(folder.path);

        enum : int { kRead = 1, kWritten = 2, kLocked = 4, kWrongReason = 8, kNotBecome = 16 };
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (c.caller != kRoot && !tsltest::BecomeOrdinaryUser()) _exit(kNotBecome);
            int got = 0;
            const tsl::ReadingFile read(link.c_str(), 1024);
            if (read.open()) got |= kRead;
            // Refused with the reason the log gives, that the owner can act on.
            if (!read.open() &&
                (errno != EACCES || read.status() != tsl::ReadingFile::Status::PlacedByAnother))
                got |= kWrongReason;
            tsl::ReplacingFile written(link.c_str());
            if (written.open()) got |= kWritten;
            if (!written.open() && (errno != EACCES || !written.placedByAnother())) got |= kWrongReason;
            if (written.open() && (!written.write("new", 3) || !written.commit())) got |= kWrongReason;
            if (tsl::WriterLock(link.c_str(), tsl::WriterLock::Place::BesideOrOnTarget).held())
                got |= kLocked;
            _exit(got);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        const int got = WEXITSTATUS(status);
        EXPECT_EQ(c.followed ? kRead | kWritten | kLocked : 0, got);
        EXPECT_EQ(c.followed ? "new" : kOwnContent, ReadAll(own / "cfg"));
        if (!c.followed) {
            EXPECT_EQ(before, Names(folder.path)) << "nothing made anywhere";
        }
    }
}

// Root run with a user's HOME (or state folder) makes no folder of root's in
// that user's tree: the log's folder is not made there, nor is one made in
// a folder of another user's by anyone; the log goes nowhere instead.
TEST(PathWalk, NoFolderIsMadeInAnotherUsersTree) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's home takes root to make";
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_EQ(0, chmod(folder.path.c_str(), 0755));
    const fs::path home = folder.path / "home";
    fs::create_directory(home);
    ASSERT_EQ(0, chmod(home.c_str(), 0700));
    ASSERT_EQ(0, chown(home.c_str(), tsltest::kAnotherUser, tsltest::kAnotherUser));
    fs::create_directories(home / ".local");
    ASSERT_EQ(0, chown((home / ".local").c_str(), tsltest::kAnotherUser, tsltest::kAnotherUser));
    for (const fs::path& log : {home / ".local/state/QtTessaly/log", home / "log", home / ".local/log"}) {
        SCOPED_TRACE(log.string());
        EXPECT_FALSE(tsl::OwnFolder::Make(log.string()).open());
        EXPECT_EQ(EACCES, errno);
    }
    EXPECT_EQ((std::vector<std::string>{".local"}), Names(home)) << "nothing made in the home";
    EXPECT_TRUE(fs::is_empty(home / ".local"));
    // Root's own folders still take root's log.
    EXPECT_TRUE(tsl::OwnFolder::Make((folder.path / "root/.local/state/QtTessaly/log").string()).open());
}

// With `passwd` and `group` lines added to the system's lists, seen by this
// process alone: copies bound over them in a mount namespace of its own. In
// a forked child only.
bool WithAccounts(const fs::path& scratch, const std::string& passwd, const std::string& group) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    for (const auto& [list, added] : {std::pair{"passwd", passwd}, std::pair{"group", group}}) {
        const fs::path system = fs::path("/etc") / list, copy = scratch / list;
        WriteAll(copy, ReadAll(system) + added);
        if (mount(copy.c_str(), system.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    }
    return true;
}

// A group is its owner's own only while no one else has it in any way: not
// when it lists a member, nor when another account has it as its primary
// group, nor when a second group entry carries its number. In a 0775
// folder of such a group, another account's link is then not followed.
TEST(PathWalk, APersonalGroupIsOneNoOtherAccountHas) {
    if (geteuid() != 0) GTEST_SKIP() << "adding accounts, in a mount namespace, takes root";
    constexpr uid_t kOwner = 4400, kOther = 4401;
    const std::string owner = "tslowner:x:4400:4400::/nonexistent:/bin/false\n";
    struct Case {
        const char* name;
        std::string passwd, group;
        bool personal;
    };
    const Case cases[] = {
        {"named like its owner, no one else's", owner + "tslother:x:4401:4401::/:/bin/false\n",
         "tslowner:x:4400:\ntslother:x:4401:\n", true},
        {"listing a member", owner + "tslother:x:4401:4401::/:/bin/false\n",
         "tslowner:x:4400:tslother\ntslother:x:4401:\n", false},
        {"another account's primary group", owner + "tslother:x:4401:4400::/:/bin/false\n",
         "tslowner:x:4400:\n", false},
        {"a second entry of its number", owner + "tslother:x:4401:4401::/:/bin/false\n",
         "tslowner:x:4400:\ntslother:x:4401:\ntslshare:x:4400:tslother\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        LayOwnAndShared(folder.path);
        const fs::path shared = folder.path / "shared", link = shared / "cfg.bin";
        fs::create_symlink(folder.path / "own" / "cfg", link);
        ASSERT_EQ(0, lchown(link.c_str(), kOther, kOther));
        ASSERT_EQ(0, chown(shared.c_str(), kOwner, kOwner));
        ASSERT_EQ(0, chmod(shared.c_str(), 0775));
        enum : int { kNoAccounts = 1, kMayChange = 2, kFollowed = 4 };
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (!WithAccounts(folder.path, c.passwd, c.group)) _exit(kNoAccounts);
            int got = 0;
            const int fd = open(shared.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (tsl::OthersMayChange(fd)) got |= kMayChange;
            if (tsl::ReadingFile(link.c_str(), 1024).open()) got |= kFollowed;
            _exit(got);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kNoAccounts) GTEST_SKIP() << "no mount namespace to add accounts in";
        EXPECT_EQ(c.personal ? kFollowed : kMayChange, WEXITSTATUS(status));
    }
}

// What a reader opened is judged again: another user's file swapped in at
// the name between the look and the open, however often, is never read.
TEST(PathWalk, AFileSwappedInAfterTheLookIsNotRead) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's file takes root to make";
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path shared = folder.path / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(0, chmod(shared.c_str(), 01777));
    WriteAll(shared / "cfg", "mine");
    WriteAll(shared / "theirs", "theirs");
    ASSERT_EQ(0, chown((shared / "theirs").c_str(), tsltest::kAnotherUser, tsltest::kAnotherUser));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop)
            syscall(SYS_renameat2, AT_FDCWD, (shared / "cfg").c_str(), AT_FDCWD, (shared / "theirs").c_str(),
                    RENAME_EXCHANGE);
    });
    int theirsRead = 0, mineRead = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        tsl::ReadingFile read((shared / "cfg").c_str(), 1024);
        if (!read.open()) continue;
        if (read.identity().st_uid == tsltest::kAnotherUser)
            ++theirsRead;
        else
            ++mineRead;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(0, theirsRead);
    EXPECT_GT(mineRead, 0);
}

}  // namespace
