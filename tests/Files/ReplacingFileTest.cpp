// A replacing write cut short by the process's own end or by the disk: a
// file size limit (the write fails, the process lives), a kill at any
// moment, and a full file system that cannot set room aside. Each leaves
// the old file whole under every name and nothing beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Files/MoveAside.h"
#include "Files/NoReplace.h"
#include "Files/ReplacingFile.h"
#include "OrdinaryUser.h"
#include "ReplacedTargets.h"

namespace {

namespace fs = std::filesystem;
using tsltest::replaced::Folder;
using tsltest::replaced::MakesUnnamedFiles;
using tsltest::replaced::Names;
using tsltest::replaced::ReadAll;
using tsltest::replaced::WriteAll;

constexpr size_t kBlock = 1028;  // as a configuration export writes

std::string Pattern(size_t size, char seed) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + i % 23);
    return text;
}

// The three roads a replacing write takes: a file made new, one renamed
// over the old, and the old file written in place (it has a second name).
enum class Road { NewFile, Renamed, InPlace };

struct Target {
    const char* name;
    Road road;
};

const Target kTargets[] = {
    {"a new file", Road::NewFile},
    {"a file renamed over", Road::Renamed},
    {"a file with a second name, written in place", Road::InPlace},
};

// "cfg" in the folder, holding `old` unless it is to be made new, and its
// second name "second" for the in-place road.
fs::path Lay(const fs::path& folder, Road road, const std::string& old) {
    const fs::path file = folder / "cfg";
    if (road != Road::NewFile) WriteAll(file, old);
    if (road == Road::InPlace) fs::create_hard_link(file, folder / "second");
    return file;
}

// The folder shows what it showed before: the same names, and the old
// content under each name of the file.
void ExpectAsItWas(const fs::path& folder, Road road, const std::vector<std::string>& names,
                   const std::string& old) {
    EXPECT_EQ(names, Names(folder)) << "nothing left beside the file";
    if (road == Road::NewFile) return;
    EXPECT_TRUE(old == ReadAll(folder / "cfg")) << ReadAll(folder / "cfg").size() << " bytes";
    if (road == Road::InPlace) {
        EXPECT_TRUE(old == ReadAll(folder / "second"))
            << "the second name: " << ReadAll(folder / "second").size() << " bytes";
    }
}

// Writes `content` block by block and commits: 0 when that succeeded,
// otherwise the errno of the step that failed.
int Replace(const fs::path& file, const std::string& content) {
    tsl::ReplacingFile out(file.c_str());
    if (!out.open()) return errno;
    for (size_t at = 0; at < content.size(); at += kBlock) {
        if (!out.write(content.data() + at, std::min(kBlock, content.size() - at))) return errno;
    }
    return out.commit() ? 0 : errno;
}

// Runs `body` in a child process (this test's process has no other thread
// to lose); how the child ended, as waitpid says.
int InChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// Under a file size limit the write fails as on a full disk, on each road,
// and the process goes on: a write past the limit would raise SIGXFSZ,
// which ends a process that left it as it was. At the limit exactly, the
// whole content is written.
TEST(ReplacingFile, AFileSizeLimitFailsTheWriteAndTheProcessLives) {
    const std::string old(1500, 'o');
    const std::string content = Pattern(3 * kBlock, 'a');
    const struct {
        const char* name;
        rlim_t limit;
        int expected;  // what Replace gives
    } limits[] = {
        {"two blocks' room for three", 2048, EFBIG},
        {"one byte short", content.size() - 1, EFBIG},
        {"room to the byte", content.size(), 0},
    };
    for (const Target& target : kTargets) {
        for (const auto& l : limits) {
            SCOPED_TRACE(std::string(target.name) + ", " + l.name);
            Folder folder;
            ASSERT_FALSE(folder.path.empty());
            const fs::path file = Lay(folder.path, target.road, old);
            const std::vector<std::string> names = Names(folder.path);
            const int status = InChild([&] {
                std::signal(SIGXFSZ, SIG_DFL);
                rlimit limit;
                if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
                limit.rlim_cur = l.limit;
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 101;
                return Replace(file, content);
            });
            ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
            EXPECT_EQ(l.expected, WEXITSTATUS(status));
            if (l.expected != 0) {
                ExpectAsItWas(folder.path, target.road, names, old);
            } else {
                EXPECT_TRUE(content == ReadAll(file));
            }
        }
    }
}

// A process killed while it writes, at any moment before the commit,
// leaves the folder as it was: no temporary beside the file, the old
// content under every name.
TEST(ReplacingFile, AKillAtAnyMomentBeforeTheCommitLeavesTheFolderAsItWas) {
    const std::string old(4400, 'o');
    const std::string content = Pattern(10 * kBlock, 'a');
    const struct {
        const char* name;
        size_t written;
    } moments[] = {
        {"just opened", 0},
        {"midway", 5 * kBlock},
        {"whole, before the commit", 10 * kBlock},
    };
    if (Folder probe; !MakesUnnamedFiles(probe.path))
        GTEST_SKIP()
            << "the file system of /tmp makes no unnamed files here: a kill leaves a hidden temporary";
    for (const Target& target : kTargets) {
        for (const auto& moment : moments) {
            SCOPED_TRACE(std::string(target.name) + ", " + moment.name);
            Folder folder;
            ASSERT_FALSE(folder.path.empty());
            const fs::path file = Lay(folder.path, target.road, old);
            const std::vector<std::string> names = Names(folder.path);
            int ready[2];
            ASSERT_EQ(0, pipe(ready));
            std::fflush(nullptr);
            const pid_t child = fork();
            if (child == 0) {
                tsl::ReplacingFile out(file.c_str());
                bool written = out.open();
                for (size_t at = 0; written && at < moment.written; at += kBlock)
                    written = out.write(content.data() + at, kBlock);
                if (!written || ::write(ready[1], "w", 1) != 1) _exit(1);
                for (;;) pause();
            }
            ::close(ready[1]);
            pollfd wait{ready[0], POLLIN, 0};
            char byte = 0;
            const bool reached = poll(&wait, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
            ::close(ready[0]);
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(reached) << "the child never reached the moment";
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            ExpectAsItWas(folder.path, target.road, names, old);
        }
    }
}

// Puts a filter on this process's system calls, which it keeps for good, so
// for a child only: `calls` picks out the calls of this machine's own kind
// and ends in a verdict for each.
bool FilterSystemCalls(const std::vector<sock_filter>& calls) {
#if defined(__x86_64__)
    constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    filter.insert(filter.end(), calls.begin(), calls.end());
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// Makes every open of an unnamed file fail from now on as it does on a
// file system that makes none (EOPNOTSUPP).
bool RefuseUnnamedFiles() {
    return FilterSystemCalls({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        // The flags' low word (little-endian), of which O_TMPFILE's own bit.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

// Makes every rename that asks to replace nothing fail from now on as on a
// file system (or kernel) that cannot refuse one (EINVAL).
bool RefuseNoReplaceRenames() {
    return FilterSystemCalls({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

// Makes every hard link fail from now on as on a file system that takes
// none (EPERM).
bool RefuseHardLinks() {
    return FilterSystemCalls({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

bool HiddenTemporaryIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".tessaly-", 0) == 0) return true;
    return false;
}

// Where the file system makes no unnamed files, the new content is written
// into a hidden file beside the target, which then replaces it; abandoned,
// the hidden file goes and the folder is as it was.
TEST(ReplacingFile, WithoutUnnamedFilesAHiddenTemporaryReplacesTheTarget) {
    const std::string old(1500, 'o');
    const std::string content = Pattern(3 * kBlock, 'a');
    enum : int { kDone = 0, kNoTemporarySeen = 100, kNotOpened, kNotWritten, kNoFilter };
    for (const Target& target : kTargets) {
        if (target.road == Road::InPlace) continue;  // writes no temporary
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(std::string(target.name) + (commit ? ", committed" : ", abandoned"));
            Folder folder;
            ASSERT_FALSE(folder.path.empty());
            const fs::path file = Lay(folder.path, target.road, old);
            const std::vector<std::string> names = Names(folder.path);
            const int status = InChild([&]() -> int {
                if (!RefuseUnnamedFiles()) return kNoFilter;
                tsl::ReplacingFile out(file.c_str());
                if (!out.open()) return kNotOpened;
                if (!out.write(content.data(), content.size())) return kNotWritten;
                if (!HiddenTemporaryIn(folder.path)) return kNoTemporarySeen;
                if (!commit) return kDone;
                return out.commit() ? kDone : errno;
            });
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "no system call filter here";
            EXPECT_EQ(kDone, WEXITSTATUS(status));
            if (commit) {
                EXPECT_EQ(std::vector<std::string>{"cfg"}, Names(folder.path));
                EXPECT_TRUE(content == ReadAll(file));
            } else {
                ExpectAsItWas(folder.path, target.road, names, old);
            }
        }
    }
}

// The hidden temporaries in a folder, by name.
std::vector<std::string> HiddenTemporaries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".tessaly-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A writer in a child that makes no unnamed files, stopped once `blocks`
// blocks of a replacing write are in; its hidden temporary is then there.
// Killed by the test; killed() waits for its end.
class StoppedWriter {
  public:
    StoppedWriter(const fs::path& file, size_t blocks) {
        int ready[2];
        if (pipe(ready) != 0) return;
        std::fflush(nullptr);
        child_ = fork();
        if (child_ == 0) {
            ::close(ready[0]);
            const std::string content = Pattern(blocks * kBlock, 'w');
            char said = 'n';
            if (RefuseUnnamedFiles()) {
                tsl::ReplacingFile out(file.c_str());
                if (out.open() && out.write(content.data(), content.size())) said = 'y';
                if (::write(ready[1], &said, 1) != 1) _exit(1);
                for (;;) pause();
            }
            _exit(::write(ready[1], &said, 1) == 1 ? 0 : 1);
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char said = 0;
        stopped_ = poll(&wait, 1, 10000) == 1 && ::read(ready[0], &said, 1) == 1 && said == 'y';
        ::close(ready[0]);
    }
    ~StoppedWriter() { killed(); }
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;

    bool stopped() const { return stopped_; }
    void killed() {
        if (child_ <= 0) return;
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        child_ = -1;
    }

  private:
    pid_t child_ = -1;
    bool stopped_ = false;
};

// Where the file system makes no unnamed files, a writer killed midway
// leaves its hidden temporary behind, as large as what it wrote. The next
// write in that folder removes every such temporary of this user's that no
// running writer holds; one a writer still writes, another user's, and
// names that only look like one are kept.
TEST(ReplacingFile, TemporariesLeftByKilledWritersGoAtTheNextWrite) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path file = Lay(folder.path, Road::Renamed, std::string(1500, 'o'));
    StoppedWriter live(file, 2);
    if (!live.stopped()) GTEST_SKIP() << "no system call filter here";
    const std::vector<std::string> held = HiddenTemporaries(folder.path);
    ASSERT_EQ(1u, held.size());
    {
        StoppedWriter killed(file, 5);
        ASSERT_TRUE(killed.stopped());
        killed.killed();
    }
    ASSERT_EQ(2u, HiddenTemporaries(folder.path).size()) << "the killed writer's temporary is left";
    std::vector<std::string> kept = {".tessaly-short.part", ".tessaly-AAAAAAAAAAAA.part.bak",
                                     ".tessaly-LLLLLLLLLLLL.part", ".tessaly-HHHHHHHHHHHH.part"};
    for (size_t i = 0; i < 2; ++i) WriteAll(folder.path / kept[i], "look-alike");
    fs::create_symlink(file, folder.path / kept[2]);
    WriteAll(folder.path / "second", "two names");
    fs::create_hard_link(folder.path / "second", folder.path / kept[3]);
    if (geteuid() == 0) {
        kept.push_back(".tessaly-theirsAAAAAA.part");
        WriteAll(folder.path / kept.back(), "theirs");
        ASSERT_EQ(0, chown((folder.path / kept.back()).c_str(), 4321, 4321));
    } else {
        std::printf("note: another user's temporary takes root to make; that case is skipped\n");
    }
    kept.insert(kept.end(), held.begin(), held.end());
    std::sort(kept.begin(), kept.end());

    const std::string content = Pattern(3 * kBlock, 'a');
    ASSERT_EQ(0, Replace(file, content));
    EXPECT_EQ(kept, HiddenTemporaries(folder.path));
    EXPECT_TRUE(content == ReadAll(file));
}

// Where no rename can be asked to replace nothing, a name is still never
// moved over another: a new file written beside its target, and anything
// moved aside (a FIFO, a folder), take a name only while it is free, and a
// file put there meanwhile stays as it was.
TEST(ReplacingFile, NoNameIsMovedOverAnotherWhereRenamesCannotRefuse) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path fresh = folder.path / "fresh", taken = folder.path / "taken";
    const fs::path fifo = folder.path / "list", aside = folder.path / "list.aside";
    const fs::path dir = folder.path / "dir", dirAside = folder.path / "dir.aside";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    fs::create_directory(dir);
    WriteAll(aside, "kept before");
    const std::string content = Pattern(kBlock, 'a');
    enum : int { kNoFilter = 100 };
    const int status = InChild([&]() -> int {
        if (!RefuseUnnamedFiles() || !RefuseNoReplaceRenames()) return kNoFilter;
        int failed = 0;
        {
            tsl::ReplacingFile out(fresh.c_str());
            if (!out.open() || !out.write(content.data(), content.size()) || !out.commit()) failed |= 1;
        }
        {
            tsl::ReplacingFile out(taken.c_str());
            if (!out.open() || !out.write(content.data(), content.size())) failed |= 2;
            WriteAll(taken, "theirs");
            if (out.commit() || errno != EEXIST) failed |= 4;
        }
        if (tsl::MoveAside(fifo.c_str(), aside.c_str()) || errno != EEXIST) failed |= 8;
        if (!tsl::MoveAside(dir.c_str(), dirAside.c_str())) failed |= 16;
        return failed;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "no system call filter here";
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(content == ReadAll(fresh));
    EXPECT_EQ("theirs", ReadAll(taken));
    EXPECT_EQ("kept before", ReadAll(aside));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(dirAside));
    EXPECT_EQ((std::vector<std::string>{"dir.aside", "fresh", "list", "list.aside", "taken"}),
              Names(folder.path));
}

// A file whose open file carries a lock keeps its inode through a commit
// in place, where a rename could have been made; with nothing there, nothing
// is made.
TEST(ReplacingFile, AnInPlaceCommitKeepsTheFileAndMakesNone) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path file = folder.path / "cfg";
    WriteAll(file, std::string(1500, 'o'));
    struct stat before {};
    ASSERT_EQ(0, stat(file.c_str(), &before));
    const std::string content = Pattern(kBlock, 'a');
    {
        tsl::ReplacingFile out(file.c_str(), tsl::ReplacingFile::Mode::OwnerOnly,
                               tsl::ReplacingFile::Commit::InPlace);
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write(content.data(), content.size()));
        ASSERT_TRUE(out.commit());
    }
    struct stat after {};
    ASSERT_EQ(0, stat(file.c_str(), &after));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(content == ReadAll(file));

    const fs::path none = folder.path / "none";
    tsl::ReplacingFile out(none.c_str(), tsl::ReplacingFile::Mode::OwnerOnly,
                           tsl::ReplacingFile::Commit::InPlace);
    EXPECT_FALSE(out.open());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(std::vector<std::string>{"cfg"}, Names(folder.path));
}

// A file written owner-only (it holds passwords) is 0600 without an ACL
// before the first byte of its new content is written, on every road: one
// written in place (it has a second name, or its open file carries a lock)
// is narrowed as it is opened; one whose group the user is not in is
// replaced all the same, owner-only, as is any file where no /proc is
// mounted, whose attributes are read through the file itself. A file kept
// as it was (not owner-only) is replaced there too, mode and ACL and all.
// No other user reads the file once the write has begun. The writer is an
// ordinary user; another user, a group and a mount namespace take root.
TEST(ReplacingFile, AnOwnerOnlyFileIsTheOwnersAloneOnEveryRoad) {
    using tsltest::replaced::Acl;
    using tsltest::replaced::Attribute;
    using tsltest::replaced::kAccessAcl;
    using Mode = tsl::ReplacingFile::Mode;
    using Commit = tsl::ReplacingFile::Commit;
    namespace r = tsltest::replaced;
    if (geteuid() != 0) GTEST_SKIP() << "another user, a group and a mount namespace take root";
    constexpr uid_t kReader = 4321;
    constexpr gid_t kForeignGroup = 4323;
    const uid_t writer = tsltest::kNobody;
    struct Case {
        const char* name;
        Mode mode;
        Commit commit;
        bool secondName;
        gid_t group;  // of the file before
        bool withoutProc;
        bool inPlace;  // the road it must take
    };
    const Case cases[] = {
        {"a second name", Mode::OwnerOnly, Commit::Replaced, true, writer, false, true},
        {"a lock on the file", Mode::OwnerOnly, Commit::InPlace, false, writer, false, true},
        {"a group the user is not in", Mode::OwnerOnly, Commit::Replaced, false, kForeignGroup, false, false},
        {"no /proc", Mode::OwnerOnly, Commit::Replaced, false, writer, true, false},
        {"no /proc, kept as it was", Mode::Kept, Commit::Replaced, false, writer, true, false},
    };
    const std::string readable =
        Acl({{r::kUserObj, 6}, {r::kUser, 4, kReader}, {r::kGroupObj, 4}, {r::kMask, 4}, {r::kOther, 4}});
    const std::string content = Pattern(3 * kBlock, 'a');
    enum : int { kDone = 0, kNoNamespace = 100, kNoUser, kNotOpened, kWideWhileWritten, kNotWritten };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        ASSERT_EQ(0, chown(folder.path.c_str(), writer, writer));
        ASSERT_EQ(0, chmod(folder.path.c_str(), 0755));
        const fs::path file = folder.path / "cfg";
        WriteAll(file, std::string(1500, 'o'));
        ASSERT_EQ(0, chown(file.c_str(), writer, c.group));
        ASSERT_EQ(0, chmod(file.c_str(), 0644));
        ASSERT_TRUE(tsltest::replaced::SetAttribute(file, kAccessAcl, readable)) << strerror(errno);
        if (c.secondName) fs::create_hard_link(file, folder.path / "second");
        struct stat before {};
        ASSERT_EQ(0, stat(file.c_str(), &before));
        const int status = InChild([&]() -> int {
            if (c.withoutProc && (unshare(CLONE_NEWNS) != 0 ||
                                  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                                  umount2("/proc", MNT_DETACH) != 0 || access("/proc/self/fd", F_OK) == 0))
                return kNoNamespace;
            if (!tsltest::BecomeOrdinaryUser()) return kNoUser;
            tsl::ReplacingFile out(file.c_str(), c.mode, c.commit);
            if (!out.open()) return kNotOpened;
            struct stat now {};
            char acl[256];
            if (c.inPlace && (::stat(file.c_str(), &now) != 0 || (now.st_mode & 07777) != 0600 ||
                              ::getxattr(file.c_str(), kAccessAcl, acl, sizeof acl) >= 0))
                return kWideWhileWritten;
            if (!out.write(content.data(), content.size()) || !out.commit()) return kNotWritten;
            return kDone;
        });
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace without /proc here";
        EXPECT_EQ(kDone, WEXITSTATUS(status));
        if (WEXITSTATUS(status) != kDone) continue;
        struct stat after {};
        ASSERT_EQ(0, stat(file.c_str(), &after));
        EXPECT_TRUE(content == ReadAll(file));
        EXPECT_EQ(c.inPlace, after.st_ino == before.st_ino) << (c.inPlace ? "not in place" : "not replaced");
        EXPECT_EQ(writer, after.st_uid);
        if (c.mode == Mode::Kept) {
            EXPECT_EQ(before.st_mode, after.st_mode);
            EXPECT_EQ(std::optional<std::string>(readable), Attribute(file, kAccessAcl));
            continue;
        }
        EXPECT_EQ(0600u, after.st_mode & 07777u);
        EXPECT_EQ(std::nullopt, Attribute(file, kAccessAcl));
        const int read = InChild([&] {
            return syscall(SYS_setgroups, 0, nullptr) == 0 &&
                           syscall(SYS_setresgid, kReader, kReader, kReader) == 0 &&
                           syscall(SYS_setresuid, kReader, kReader, kReader) == 0 &&
                           ::open(file.c_str(), O_RDONLY | O_CLOEXEC) < 0 && errno == EACCES
                       ? 0
                       : 1;
        });
        EXPECT_TRUE(WIFEXITED(read) && WEXITSTATUS(read) == 0) << "another user read the file";
    }
}

// A folder out of inodes takes no new file: an existing file is written in
// place there, as in a folder the user may not write, and a new one fails
// with the disk's reason. A file system of few inodes takes root to mount.
TEST(ReplacingFile, AFolderOutOfInodesHasItsFilesWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system of few inodes takes root";
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    if (::mount("tmpfs", folder.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=256k,nr_inodes=8,mode=0700") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{folder.path};
    const fs::path file = folder.path / "cfg";
    WriteAll(file, std::string(1500, 'o'));
    struct stat before {};
    ASSERT_EQ(0, stat(file.c_str(), &before));
    for (int i = 0;; ++i) {
        const int fd = ::open((folder.path / ("filler-" + std::to_string(i))).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            ASSERT_EQ(ENOSPC, errno);
            break;
        }
        ::close(fd);
    }
    const std::string content = Pattern(3 * kBlock, 'a');
    EXPECT_EQ(0, Replace(file, content));
    struct stat after {};
    ASSERT_EQ(0, stat(file.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "written in place";
    EXPECT_TRUE(content == ReadAll(file));
    EXPECT_EQ(ENOSPC, Replace(folder.path / "new", content));
    EXPECT_FALSE(fs::exists(folder.path / "new"));
}

// A small ext2 volume mounted from an image file, for the object's life:
// a file system that cannot set room aside ahead (fallocate: EOPNOTSUPP).
// Mounting takes root and a loop device; skipped() says why it could not.
class Ext2Volume {
  public:
    Ext2Volume() {
        if (geteuid() != 0) {
            skipped_ = "mounting a volume takes root";
            return;
        }
        char pattern[] = "/tmp/tsl-ext2-XXXXXX";
        if (!mkdtemp(pattern)) {
            skipped_ = "no temporary folder";
            return;
        }
        base_ = pattern;
        const fs::path image = base_ / "image";
        fs::create_directory(base_ / "mnt");
        { std::ofstream(image.string()); }
        fs::resize_file(image, 2 << 20);
        const std::string quiet = " >/dev/null 2>&1";
        if (std::system(("mkfs.ext2 -q -F '" + image.string() + "'" + quiet).c_str()) != 0) {
            skipped_ = "mkfs.ext2 could not make the volume (is e2fsprogs installed?)";
            return;
        }
        if (std::system(
                ("mount -t ext2 -o loop '" + image.string() + "' '" + (base_ / "mnt").string() + "'" + quiet)
                    .c_str()) != 0) {
            skipped_ = "the image could not be mounted (no loop device here?)";
            return;
        }
        mounted_ = true;
    }
    ~Ext2Volume() {
        if (mounted_ && ::umount((base_ / "mnt").c_str()) != 0)
            ::umount2((base_ / "mnt").c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!base_.empty()) fs::remove_all(base_, ignored);
    }
    Ext2Volume(const Ext2Volume&) = delete;
    Ext2Volume& operator=(const Ext2Volume&) = delete;

    const std::string& skipped() const { return skipped_; }
    fs::path path() const { return base_ / "mnt"; }

  private:
    fs::path base_;
    bool mounted_ = false;
    std::string skipped_;
};

// Where the file system cannot set room aside, a full disk still leaves the
// old file whole under every name: the file is grown to its new size before
// its first old byte is overwritten, and cut back when it cannot grow. A
// smaller content takes no room and is written; a new file needs room of
// its own and fails with the old one kept.
TEST(ReplacingFile, AFullDiskThatCannotSetRoomAsideKeepsTheOldFile) {
    Ext2Volume volume;
    if (!volume.skipped().empty()) GTEST_SKIP() << volume.skipped();
    const std::string old = Pattern(4400, 'o');
    const struct {
        const char* name;
        Road road;
        size_t size;
        bool full;
        int expected;
    } cases[] = {
        {"in place, larger, disk full", Road::InPlace, 10 * kBlock, true, ENOSPC},
        {"renamed, larger, disk full", Road::Renamed, 10 * kBlock, true, ENOSPC},
        {"renamed, smaller, disk full", Road::Renamed, kBlock, true, ENOSPC},
        {"in place, smaller, disk full", Road::InPlace, kBlock, true, 0},
        {"in place, larger, room", Road::InPlace, 10 * kBlock, false, 0},
        {"renamed, larger, room", Road::Renamed, 10 * kBlock, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder(volume.path());
        ASSERT_FALSE(folder.path.empty());
        const fs::path file = Lay(folder.path, c.road, old);
        const int probe = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        if (::fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 1 << 16) == 0 || errno != EOPNOTSUPP)
            std::printf("note: this ext2 volume could set room aside after all\n");
        ::close(probe);
        const std::vector<std::string> names = Names(folder.path);
        const std::string content = Pattern(c.size, 'a');
        if (c.full) tsltest::FillUp(volume.path());
        const int status = Replace(file, content);
        tsltest::EmptyFilled(volume.path());
        EXPECT_EQ(c.expected, status) << std::strerror(status);
        if (c.expected != 0) {
            ExpectAsItWas(folder.path, c.road, names, old);
        } else {
            EXPECT_EQ(names, Names(folder.path));
            EXPECT_TRUE(content == ReadAll(file)) << ReadAll(file).size() << " bytes";
            if (c.road == Road::InPlace) {
                EXPECT_TRUE(content == ReadAll(folder.path / "second"));
            }
        }
    }
}

}  // namespace

namespace {

// What may reach the target's name while the content is written, as
// another user of a shared folder may do it: a file put at a name that was
// free, or the checked file swapped for another.
void PutAnotherFileAt(const fs::path& file, const std::string& theirs) {
    const fs::path beside = file.parent_path() / "theirs";
    WriteAll(beside, theirs);
    fs::rename(beside, file);
}

}  // namespace

// The commit replaces only what was checked when the file was made: a file
// put at a new target's name meanwhile, or put in the checked target's
// place, stays as it is and the commit fails, on each road and with each
// kind of temporary; nothing is left beside it.
TEST(ReplacingFile, TheCommitReplacesOnlyTheTargetItChecked) {
    const std::string old(1500, 'o');
    const std::string theirs(700, 't');
    const std::string content = Pattern(3 * kBlock, 'a');
    enum : int { kRefused = 0, kCommitted = 100, kNotOpened, kNotWritten, kNoFilter };
    for (const bool unnamed : {true, false}) {
        for (const Target& target : kTargets) {
            SCOPED_TRACE(std::string(target.name) + (unnamed ? "" : ", hidden temporary"));
            if (unnamed && target.road == Road::InPlace) continue;  // writes no temporary either way
            Folder folder;
            ASSERT_FALSE(folder.path.empty());
            const fs::path file = Lay(folder.path, target.road, old);
            const int status = InChild([&]() -> int {
                if (!unnamed && !RefuseUnnamedFiles()) return kNoFilter;
                tsl::ReplacingFile out(file.c_str());
                if (!out.open()) return kNotOpened;
                if (!out.write(content.data(), content.size())) return kNotWritten;
                PutAnotherFileAt(file, theirs);
                if (out.commit()) return kCommitted;
                return errno == EEXIST || errno == EAGAIN ? kRefused : errno;
            });
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "no system call filter here";
            EXPECT_EQ(kRefused, WEXITSTATUS(status));
            EXPECT_TRUE(theirs == ReadAll(file)) << "the file put there is intact";
            std::vector<std::string> names = {"cfg"};
            if (target.road == Road::InPlace) {
                names.push_back("second");
                EXPECT_TRUE(old == ReadAll(folder.path / "second")) << "the file checked is untouched too";
            }
            EXPECT_EQ(names, Names(folder.path)) << "nothing left beside the file";
        }
    }
}

// Where renames cannot refuse to replace, a name is taken only while it is
// free: a folder is not moved over a folder already there, nor a file over
// another where no second name can be made; and where one can, a file is
// given its name by a second name, so one put at the name at any moment,
// however often, is never replaced.
TEST(ReplacingFile, ANameTakenWithoutRenamesThatRefuseReplacesNothing) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path moved = folder.path / "moved", there = folder.path / "there";
    fs::create_directory(moved);
    fs::create_directory(there);
    WriteAll(folder.path / "theirs", "theirs");
    enum : int { kNoFilter = 100, kFolderMoved = 1, kReplaced = 2, kLeft = 4 };
    const int status = InChild([&]() -> int {
        if (!RefuseNoReplaceRenames()) return kNoFilter;
        const int at = open(folder.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        int failed = 0;
        if (tsl::RenameWithoutReplacing(at, "moved", at, "there") || errno != EEXIST) failed |= kFolderMoved;
        // Another puts a file at the name whenever it is free; only this
        // process takes it away again, counting each one it finds.
        std::atomic<bool> stop{false};
        std::atomic<long> planted{0};
        std::thread other([&] {
            while (!stop)
                if (linkat(at, "theirs", at, "name", 0) == 0) ++planted;
        });
        long found = 0;
        struct stat theirs {};
        fstatat(at, "theirs", &theirs, 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
            const int fd = openat(at, "mine", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            close(fd);
            const bool took = tsl::RenameWithoutReplacing(at, "mine", at, "name");
            struct stat st {};
            if (fstatat(at, "mine", &st, AT_SYMLINK_NOFOLLOW) == 0 && took) failed |= kLeft;
            if (fstatat(at, "name", &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (st.st_ino == theirs.st_ino) ++found;
                unlinkat(at, "name", 0);
            }
        }
        stop = true;
        other.join();
        struct stat st {};
        if (fstatat(at, "name", &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == theirs.st_ino) ++found;
        if (found != planted) failed |= kReplaced;
        return failed;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "no system call filter here";
    EXPECT_EQ(0, WEXITSTATUS(status) & kFolderMoved) << "a folder was moved over another";
    EXPECT_EQ(0, WEXITSTATUS(status) & kReplaced) << "a file put at the name was replaced";
    EXPECT_EQ(0, WEXITSTATUS(status) & kLeft) << "a name given stayed at its old place too";
    EXPECT_TRUE(fs::is_directory(moved));
    EXPECT_TRUE(fs::is_directory(there));

    WriteAll(folder.path / "mine", "mine");
    const int unlinked = InChild([&]() -> int {
        if (!RefuseNoReplaceRenames() || !RefuseHardLinks()) return kNoFilter;
        const int at = open(folder.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (tsl::RenameWithoutReplacing(at, "mine", at, "theirs") || errno != EEXIST) return kReplaced;
        return tsl::RenameWithoutReplacing(at, "mine", at, "free") ? 0 : kLeft;
    });
    ASSERT_TRUE(WIFEXITED(unlinked));
    EXPECT_EQ(0, WEXITSTATUS(unlinked)) << "without hard links";
    EXPECT_EQ("theirs", ReadAll(folder.path / "theirs"));
    EXPECT_EQ("mine", ReadAll(folder.path / "free"));
}

// The old file is read, its attributes taken or it is written, only as the
// very file judged: a file put at its name since is not what the write
// reads back (an export appending to a workbook).
TEST(ReplacingFile, TheOldFileIsReadOnlyAsTheFileJudged) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path target = folder.path / "book", other = folder.path / "other";
    WriteAll(target, "judged");
    tsl::ReplacingFile out(target.c_str());
    ASSERT_TRUE(out.open());
    WriteAll(other, "put there since");
    ASSERT_EQ(0, rename(other.c_str(), target.c_str()));
    std::string bytes;
    EXPECT_FALSE(out.readOld(1024, bytes));
    EXPECT_EQ(EAGAIN, errno);
    EXPECT_EQ("", bytes);
}

// Whether the caller may write a file is asked as the user the kernel
// checks files for: a process whose real user is root, acting as another
// user, does not replace that user's read-only file.
TEST(ReplacingFile, AFileTheActingUserMayNotWriteIsNotReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_EQ(0, chmod(folder.path.c_str(), 0755));
    const fs::path mine = folder.path / "mine", target = mine / "cfg";
    fs::create_directory(mine);
    WriteAll(target, "read-only");
    ASSERT_EQ(0, chmod(target.c_str(), 0444));
    for (const fs::path& p : {mine, target})
        ASSERT_EQ(0, chown(p.c_str(), tsltest::kNobody, tsltest::kNobody));
    const int status = InChild([&]() -> int {
        if (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setresgid, 0, tsltest::kNobody, 0) != 0 ||
            syscall(SYS_setresuid, 0, tsltest::kNobody, 0) != 0)
            return 100;
        tsl::ReplacingFile out(target.c_str());
        if (out.open()) {
            (void)out.write("replaced", 8);
            (void)out.commit();
            return 1;
        }
        return errno == EACCES ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("read-only", ReadAll(target));
}

// An append-only folder keeps every name once given: its file is written in
// place and a new one made unnamed, so a write leaves no hidden name there,
// and where no unnamed file can be made a new one fails before any name.
TEST(ReplacingFile, AnAppendOnlyFolderIsLeftNoHiddenName) {
    if (geteuid() != 0) GTEST_SKIP() << "an append-only folder takes root";
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path kept = folder.path / "kept";
    fs::create_directory(kept);
    WriteAll(kept / "cfg", "old");
    auto flag = [&](bool on) {
        const int fd = open(kept.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0) close(fd);
        return done;
    };
    if (!flag(true)) GTEST_SKIP() << "no append-only folders on this file system";
    for (const char* name : {"cfg", "fresh"}) {
        SCOPED_TRACE(name);
        tsl::ReplacingFile out((kept / name).c_str());
        EXPECT_TRUE(out.open() && out.write("new", 3) && out.commit()) << std::strerror(errno);
    }
    const int status = InChild([&]() -> int {
        if (!RefuseUnnamedFiles()) return 100;
        tsl::ReplacingFile out((kept / "named").c_str());
        return !out.open() && errno == EPERM ? 0 : 1;
    });
    const std::vector<std::string> names = Names(kept);
    ASSERT_TRUE(flag(false));
    EXPECT_EQ((std::vector<std::string>{"cfg", "fresh"}), names);
    EXPECT_EQ("new", ReadAll(kept / "cfg"));
    EXPECT_EQ("new", ReadAll(kept / "fresh"));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) != 100) {
        EXPECT_EQ(0, WEXITSTATUS(status)) << "a new file without unnamed files";
    }
}

// On overlayfs a file of the lower layer is copied up at its first open for
// writing, and one with a second name becomes another file then: the write
// in place is judged again on the copy, and goes through.
TEST(ReplacingFile, AFileCopiedUpByOverlayfsIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "an overlayfs mount takes root";
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    for (const char* part : {"lower", "upper", "work", "merged"}) fs::create_directory(folder.path / part);
    WriteAll(folder.path / "lower" / "cfg", "lower");
    fs::create_hard_link(folder.path / "lower" / "cfg", folder.path / "lower" / "cfg.link");
    const fs::path target = folder.path / "merged" / "cfg";
    enum : int { kNoOverlay = 100 };
    const int status = InChild([&]() -> int {
        const std::string options = "lowerdir=" + (folder.path / "lower").string() +
                                    ",upperdir=" + (folder.path / "upper").string() +
                                    ",workdir=" + (folder.path / "work").string();
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("overlay", (folder.path / "merged").c_str(), "overlay", 0, options.c_str()) != 0)
            return kNoOverlay;
        tsl::ReplacingFile out(target.c_str());
        if (!out.open()) return 1 + (errno == EAGAIN ? 1 : 0);
        if (!out.write("new", 3) || !out.commit()) return 3;
        return ReadAll(target) == "new" ? 0 : 4;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoOverlay) GTEST_SKIP() << "no overlayfs here";
    EXPECT_EQ(0, WEXITSTATUS(status));
}
