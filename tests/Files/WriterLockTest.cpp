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
#include <iterator>
#include <memory>
#include <optional>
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
        // The ordinary user's folder in one of the test's own, not in /tmp
        // itself: there a folder of another user's is one root keeps out of.
        char name[] = "/tmp/writerlock-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        top_ = name;
        ASSERT_EQ(0, chmod(name, 0755));
        dir_ = top_ + "/user";
        ASSERT_EQ(0, mkdir(dir_.c_str(), 0755));
        ASSERT_EQ(0, chown(dir_.c_str(), tsltest::OrdinaryUser(), static_cast<gid_t>(-1)));
    }
    void TearDown() override {
        // What a test made unwritable is made writable again, so it can go.
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            if (entry.is_directory(ignored_) && !entry.is_symlink(ignored_))
                chmod(entry.path().c_str(), 0755);
        }
        fs::remove_all(top_, ignored_);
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

    std::string top_, dir_;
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
    for (Place place : {Place::Beside, Place::BesideOrOnTarget})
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
        for (Place place : {Place::Beside, Place::BesideOrOnTarget}) {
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

// A list the user may write in a folder the user may not: the list itself
// carries the lock, the same for every program whatever its environment.
TEST_F(WriterLockTest, AFolderThatTakesNoNewFileHasItsListsLockOnTheListItself) {
    const uid_t user = tsltest::OrdinaryUser();
    const std::string folder = path("read-only");
    const std::string list = folder + "/devices.bin";
    const std::string runtime = path("run");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    touch(list);
    // The user's own folder, which it may open again, as it does below.
    for (const std::string& made : {folder, list})
        ASSERT_EQ(0, chown(made.c_str(), user, static_cast<gid_t>(-1)));
    ASSERT_EQ(0, chmod(list.c_str(), 0600));
    ASSERT_EQ(0, chmod(folder.c_str(), 0555));
    ASSERT_EQ(0, mkdir(runtime.c_str(), 0700));
    ASSERT_EQ(0, chown(runtime.c_str(), user, static_cast<gid_t>(-1)));

    // Each step's check is the child's exit code: 0 when all held.
    const int failed = inChild(
        [&] {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const WriterLock beside(list.c_str(), Place::Beside);
            if (beside.state() != State::Unavailable || beside.error() != EACCES) return 1;
            auto first = std::make_unique<WriterLock>(list.c_str(), Place::BesideOrOnTarget);
            if (!first->held() || !first->onTarget() || first->path() != list || !first->covers(list.c_str()))
                return 2;
            unsetenv("XDG_RUNTIME_DIR");
            const WriterLock second(list.c_str(), Place::BesideOrOnTarget);
            if (second.state() != State::HeldElsewhere || second.path() != list) return 3;
            // No list yet: nothing to carry a lock, nor to write in place.
            const WriterLock none((folder + "/none").c_str(), Place::BesideOrOnTarget);
            if (none.state() != State::Unavailable || none.error() != EACCES) return 4;
            first.reset();
            const WriterLock again(list.c_str(), Place::BesideOrOnTarget);
            if (!again.onTarget()) return 5;
            // Another file put in the list's place is not the one held.
            const std::string other = folder + "/other";
            if (chmod(folder.c_str(), 0755) != 0) return 6;
            touch(other);
            if (rename(other.c_str(), list.c_str()) != 0 || again.covers(list.c_str())) return 7;
            return 0;
        },
        true);
    EXPECT_EQ(failed, 0) << "the step that failed";
    EXPECT_TRUE(fs::is_empty(runtime));
    EXPECT_FALSE(fs::exists(list + ".lock"));
}

std::string contentOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A lock file removed under its holder (by hand, by a cleaner) holds no one
// back beside the file: a second program makes its own and takes it. Where
// the file carries the lock too, the file the first saved still refuses a
// second program until the first has noticed. The first writes nothing
// more (its lock is Lost), and as it ends it removes nothing of the
// second's, whose writes survive.
TEST_F(WriterLockTest, ALockFileRemovedUnderItsHolderEndsItsWritesAndKeepsTheNextHolders) {
    using Mode = tsl::ReplacingFile::Mode;
    for (Place place : {Place::Beside, Place::BesideOrOnTarget}) {
        SCOPED_TRACE(place == Place::Beside ? "beside" : "beside and on the file");
        const std::string list = path(place == Place::Beside ? "beside.bin" : "both.bin");
        touch(list);
        auto first = std::make_unique<WriterLock>(list.c_str(), place);
        ASSERT_TRUE(first->held());
        ASSERT_TRUE(first->write("first", 5, Mode::OwnerOnly));
        EXPECT_TRUE(first->covers(list.c_str()));
        ASSERT_EQ(0, unlink((list + ".lock").c_str()));
        EXPECT_FALSE(first->covers(list.c_str()));

        std::optional<WriterLock> second;
        if (place == Place::Beside)
            second.emplace(list.c_str(), place);
        else
            EXPECT_EQ(State::HeldElsewhere, WriterLock(list.c_str(), place).state());
        EXPECT_FALSE(first->write("stale", 5, Mode::OwnerOnly));
        EXPECT_EQ(ENOLCK, errno);
        EXPECT_EQ(State::Lost, first->state());
        if (!second) second.emplace(list.c_str(), place);
        ASSERT_TRUE(second->held());
        EXPECT_TRUE(second->write("second", 6, Mode::OwnerOnly));

        first.reset();
        EXPECT_TRUE(fs::exists(list + ".lock")) << "the second's lock file is kept";
        EXPECT_EQ(State::HeldElsewhere, WriterLock(list.c_str(), place).state());
        EXPECT_EQ("second", contentOf(list));
    }
}

// Two names of one file meet at one lock, whichever each program was given.
TEST_F(WriterLockTest, EveryNameOfOneFileMeetsAtOneLock) {
    struct Case {
        const char* what;
        const char* other;   // the second name, under the case's folder
        const char* linkAt;  // the link that makes it
        const char* linkTo;  // null: a hard link to the list
        bool listThere;
    };
    const Case cases[] = {
        {"a link to it from another folder", "b/devices.bin", "b/devices.bin", "../a/devices.bin", true},
        {"a link to its folder", "c/devices.bin", "c", "a", true},
        {"a link to where it will be", "b/devices.bin", "b/devices.bin", "../a/devices.bin", false},
        {"a hard link in another folder", "b/devices.bin", "b/devices.bin", nullptr, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = path(std::to_string(++n));
        ASSERT_EQ(0, mkdir(root.c_str(), 0755));
        ASSERT_EQ(0, mkdir((root + "/a").c_str(), 0755));
        ASSERT_EQ(0, mkdir((root + "/b").c_str(), 0755));
        const std::string list = root + "/a/devices.bin";
        const std::string other = root + "/" + c.other;
        if (c.listThere) touch(list);
        const std::string linkAt = root + "/" + c.linkAt;
        ASSERT_EQ(0, c.linkTo ? symlink(c.linkTo, linkAt.c_str()) : link(list.c_str(), linkAt.c_str()));
        for (const bool listFirst : {true, false}) {
            SCOPED_TRACE(listFirst ? "the list's own name first" : "the other name first");
            const std::string& firstName = listFirst ? list : other;
            const WriterLock first(firstName.c_str(), Place::BesideOrOnTarget);
            ASSERT_TRUE(first.held());
            EXPECT_TRUE(first.covers(firstName.c_str()));
            EXPECT_EQ(WriterLock((listFirst ? other : list).c_str(), Place::BesideOrOnTarget).state(),
                      State::HeldElsewhere);
        }
    }
}

// The list's lock follows the file it writes: after a save has put a new
// file at the list's name, a name linked to that file later leads a second
// program to a file held, whether the list was there at the start or not.
TEST_F(WriterLockTest, ALinkMadeAfterASaveMeetsTheHolder) {
    using Mode = tsl::ReplacingFile::Mode;
    for (const bool listThere : {true, false}) {
        SCOPED_TRACE(listThere ? "a list there at the start" : "no list at the start");
        const std::string list = path(listThere ? "there.bin" : "new.bin");
        const std::string linked = path(listThere ? "there-link.bin" : "new-link.bin");
        if (listThere) touch(list);
        WriterLock first(list.c_str(), Place::BesideOrOnTarget);
        ASSERT_TRUE(first.held());
        ASSERT_TRUE(first.write("first", 5, Mode::OwnerOnly));
        ASSERT_EQ(0, link(list.c_str(), linked.c_str()));

        WriterLock second(linked.c_str(), Place::BesideOrOnTarget);
        EXPECT_EQ(State::HeldElsewhere, second.state());
        EXPECT_FALSE(second.write("second", 6, Mode::OwnerOnly));
        EXPECT_TRUE(first.write("first again", 11, Mode::OwnerOnly));
        EXPECT_EQ("first again", contentOf(list));
        EXPECT_FALSE(fs::exists(linked + ".lock")) << "the refused one leaves no lock file";
    }
}

// A write goes only where the lock was taken: the list's path re-pointed
// since (a link on the way now leading to another folder) leads to a list
// the lock does not hold, which is left as it was, and the lock is Lost.
TEST_F(WriterLockTest, AWriteThroughAPathNowLeadingElsewhereWritesNothing) {
    using Mode = tsl::ReplacingFile::Mode;
    for (const char* folder : {"a", "b"}) ASSERT_EQ(0, mkdir(path(folder).c_str(), 0755));
    touch(path("a/devices.bin"));
    touch(path("b/devices.bin"));
    ASSERT_EQ(0, symlink("a", path("at").c_str()));
    const std::string list = path("at/devices.bin");
    WriterLock lock(list.c_str(), Place::BesideOrOnTarget);
    ASSERT_TRUE(lock.held());
    ASSERT_TRUE(lock.write("into a", 6, Mode::OwnerOnly));

    ASSERT_EQ(0, unlink(path("at").c_str()));
    ASSERT_EQ(0, symlink("b", path("at").c_str()));
    EXPECT_FALSE(lock.write("into b", 6, Mode::OwnerOnly));
    EXPECT_EQ(ENOLCK, errno);
    EXPECT_EQ(State::Lost, lock.state());
    EXPECT_EQ("into a", contentOf(path("a/devices.bin")));
    EXPECT_EQ("x", contentOf(path("b/devices.bin")));
}

}  // namespace
