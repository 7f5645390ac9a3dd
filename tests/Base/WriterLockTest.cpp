#include "Files/WriterLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "OrdinaryUser.h"

namespace {

using tsl::WriterLock;
using State = WriterLock::State;
using Place = WriterLock::Place;
namespace fs = std::filesystem;

// A folder of its own that a child running as the ordinary user can enter.
class WriterLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/writerlock-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        ASSERT_EQ(0, chmod(name, 0755));
        ASSERT_EQ(0, chown(name, tsltest::OrdinaryUser(), static_cast<gid_t>(-1)));
    }
    void TearDown() override {
        // What a test made unwritable is made writable again, so it can go.
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            if (entry.is_directory(ignored_) && !entry.is_symlink(ignored_))
                chmod(entry.path().c_str(), 0755);
        }
        fs::remove_all(dir_, ignored_);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    static void touch(const std::string& file) { std::ofstream(file).put('x'); }

    // `body` in a child process, which a lock that waits gets killed in
    // rather than hanging the test; its exit code, or -1 when it was killed.
    static int inChild(const std::function<int()>& body, bool asOrdinaryUser = false) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(2);
            if (asOrdinaryUser && !tsltest::BecomeOrdinaryUser()) _exit(99);
            _exit(body());
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    std::string dir_;
    std::error_code ignored_;
};

TEST_F(WriterLockTest, OneHolderAtATimeAndItsFileGoesWithIt) {
    const std::string list = path("devices.bin");
    auto first = std::make_unique<WriterLock>(list.c_str(), Place::Beside);
    ASSERT_EQ(first->state(), State::Held);
    EXPECT_EQ(first->path(), list + ".lock");
    struct stat st {};
    ASSERT_EQ(0, lstat(first->path().c_str(), &st));
    EXPECT_EQ(st.st_mode & 077, 0u);

    // A second open of the lock, in this process as in any other, is refused.
    for (Place place : {Place::Beside, Place::BesideOrRuntimeFolder})
        EXPECT_EQ(WriterLock(list.c_str(), place).state(), State::HeldElsewhere);

    first.reset();
    EXPECT_FALSE(fs::exists(list + ".lock"));
    EXPECT_TRUE(WriterLock(list.c_str(), Place::Beside).held());
}

// The hold is the kernel's: it ends with its program, and only then.
TEST_F(WriterLockTest, ALockLeftByAProgramThatDiedIsTakenOverALiveOnesNever) {
    const std::string list = path("devices.bin");
    for (const bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "died" : "alive");
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        const pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            const WriterLock lock(list.c_str(), Place::Beside);
            const char held = lock.held() ? 'y' : 'n';
            if (write(ready[1], &held, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char held = 0;
        ASSERT_EQ(read(ready[0], &held, 1), 1);
        close(ready[0]);
        ASSERT_EQ(held, 'y');
        // Idle for a day: still its holder's.
        const struct timespec dayAgo[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, (list + ".lock").c_str(), dayAgo, 0));
        if (dies) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
            ASSERT_TRUE(fs::exists(list + ".lock")) << "a killed program removes nothing";
        }
        EXPECT_EQ(WriterLock(list.c_str(), Place::Beside).state(), dies ? State::Held : State::HeldElsewhere);
        if (!dies) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
    }
}

// A child forked from the holder shares its hold: the child's end lets go
// of neither the hold nor the file.
TEST_F(WriterLockTest, AForkedChildsEndLeavesTheHoldersLock) {
    const std::string list = path("devices.bin");
    auto lock = std::make_unique<WriterLock>(list.c_str(), Place::Beside);
    ASSERT_TRUE(lock->held());
    EXPECT_EQ(0, inChild([&] {
                  lock.reset();
                  return 0;
              }));
    EXPECT_TRUE(fs::exists(list + ".lock"));
    EXPECT_EQ(WriterLock(list.c_str(), Place::Beside).state(), State::HeldElsewhere);
}

// Whatever lies at the lock's name that is no lock file of this user's is
// answered at once and left as it was: opening a FIFO would wait, a link may
// lead anywhere, another user's file is not this user's to end.
TEST_F(WriterLockTest, WhatIsNoLockFileOfThisUsersIsLeftAloneWithoutWaiting) {
    struct Case {
        const char* what;
        std::function<void(const std::string& lock)> make;
        bool needsRoot;
    };
    const std::string elsewhere = path("elsewhere");
    const Case cases[] = {
        {"a FIFO", [](const std::string& lock) { ASSERT_EQ(0, mkfifo(lock.c_str(), 0600)); }, false},
        {"a socket",
         [](const std::string& lock) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(lock.size(), sizeof address.sun_path);
             lock.copy(address.sun_path, sizeof address.sun_path - 1);
             ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
             close(fd);
         },
         false},
        {"a folder", [](const std::string& lock) { ASSERT_EQ(0, mkdir(lock.c_str(), 0700)); }, false},
        {"a link to a file of this user's",
         [&](const std::string& lock) {
             touch(elsewhere);
             ASSERT_EQ(0, symlink(elsewhere.c_str(), lock.c_str()));
         },
         false},
        {"a link to nothing",
         [&](const std::string& lock) { ASSERT_EQ(0, symlink(path("nothing").c_str(), lock.c_str())); },
         false},
        {"another user's file",
         [](const std::string& lock) {
             touch(lock);
             ASSERT_EQ(0, chown(lock.c_str(), 4321, 4321));
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) continue;  // another user's file takes root to make
        const std::string list = path("list" + std::to_string(++n));
        touch(list);
        c.make(list + ".lock");
        struct stat before {};
        ASSERT_EQ(0, lstat((list + ".lock").c_str(), &before));
        for (Place place : {Place::Beside, Place::BesideOrRuntimeFolder}) {
            EXPECT_EQ(static_cast<int>(State::Foreign), inChild([&] {
                          const WriterLock lock(list.c_str(), place);
                          return lock.path() == list + ".lock" ? static_cast<int>(lock.state()) : 50;
                      }));
        }
        struct stat after {};
        ASSERT_EQ(0, lstat((list + ".lock").c_str(), &after));
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
    }
    EXPECT_EQ(fs::file_size(elsewhere), 1u) << "nothing written through the link";
    EXPECT_FALSE(fs::exists(path("nothing"))) << "nothing made where the link points";
}

// A list the user may write in a folder the user may not: its lock is kept
// in the user's runtime folder, named by the list's device and inode, so
// that two programs still meet on one lock.
TEST_F(WriterLockTest, AFolderThatTakesNoNewFileHasItsListsLockInTheRuntimeFolder) {
    const uid_t user = tsltest::OrdinaryUser();
    const std::string folder = path("read-only");
    const std::string list = folder + "/devices.bin";
    const std::string runtime = path("run");
    const std::string open = path("open");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    touch(list);
    ASSERT_EQ(0, chown(list.c_str(), user, static_cast<gid_t>(-1)));
    ASSERT_EQ(0, chmod(list.c_str(), 0600));
    if (geteuid() != 0) {
        ASSERT_EQ(0, chmod(folder.c_str(), 0555));  // root's own folder holds the child out
    }
    for (const std::string& made : {runtime, open}) {
        ASSERT_EQ(0, mkdir(made.c_str(), 0700));
        ASSERT_EQ(0, chown(made.c_str(), user, static_cast<gid_t>(-1)));
    }
    ASSERT_EQ(0, chmod(open.c_str(), 0755));
    struct stat st {};
    ASSERT_EQ(0, stat(list.c_str(), &st));
    const std::string named =
        "/tessaly-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".lock";

    // Each step's check is the child's exit code: 0 when all held.
    const int failed = inChild(
        [&] {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const WriterLock beside(list.c_str(), Place::Beside);
            if (beside.state() != State::Unavailable || beside.error() != EACCES) return 1;
            auto first = std::make_unique<WriterLock>(list.c_str(), Place::BesideOrRuntimeFolder);
            if (!first->held() || first->path() != runtime + named) return 2;
            if (WriterLock(list.c_str(), Place::BesideOrRuntimeFolder).state() != State::HeldElsewhere)
                return 3;
            // No list yet: nothing to name a lock by, nor to write in place.
            const WriterLock none((folder + "/none").c_str(), Place::BesideOrRuntimeFolder);
            if (none.state() != State::Unavailable || none.error() != EACCES) return 4;
            first.reset();
            if (access((runtime + named).c_str(), F_OK) == 0) return 5;
            // A runtime folder others may enter is not the user's own: the
            // private one under /tmp is used instead.
            setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
            const WriterLock fallback(list.c_str(), Place::BesideOrRuntimeFolder);
            const std::string own = "/tmp/tessaly-" + std::to_string(geteuid());
            struct stat ownFolder {};
            if (!fallback.held() || fallback.path() != own + named) return 6;
            if (lstat(own.c_str(), &ownFolder) != 0 || (ownFolder.st_mode & 0777) != 0700) return 7;
            return 0;
        },
        true);
    EXPECT_EQ(failed, 0) << "the step that failed";
    EXPECT_TRUE(fs::is_empty(runtime));
    EXPECT_TRUE(fs::is_empty(open));
}

}  // namespace
