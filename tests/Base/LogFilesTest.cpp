#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "LoggerFixture.h"
#include "SharedFolders.h"

namespace {

// Three starts within one second: each earlier file is archived under its
// own name, none replaced.
TEST_F(LoggerTest, RestartArchivesThePreviousFile) {
    for (const char* text : {"first", "second", "third"}) {
        auto logger = Start();
        logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "%s", text);
    }
    const fs::path day = LogDir() / "20240115";
    const std::string header = "Log file created at: 2024/01/15 06:07:08\n";
    const std::string record = "INFO 20240115 06:07:08.000042 " + Tid() + " a.cpp:1 f]";
    EXPECT_EQ(header + record + "first\n", ReadFile(day / "Tessaly.log_20240115060708.log"));
    EXPECT_EQ(header + record + "second\n", ReadFile(day / "Tessaly.log_20240115060708_1.log"));
    EXPECT_EQ(header + record + "third\n", ReadFile(MainFile()));
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(LogDir()))
        names.insert(fs::relative(entry.path(), LogDir()).string());
    EXPECT_EQ((std::set<std::string>{"Tessaly.log", "20240115", "20240115/Tessaly.log_20240115060708.log",
                                     "20240115/Tessaly.log_20240115060708_1.log"}),
              names);
}

// A second program started while the first still writes its log (the
// log's lock file removed meanwhile, or never taken) leaves that live file
// where it is: the first goes on writing it, and the second logs beside it.
TEST_F(LoggerTest, ALogStillWrittenIsNeitherMovedNorRemoved) {
    auto first = Start(0);
    first->Log(tsl::kLogInfo, "a.cpp", 1, "f", "first");
    ASSERT_TRUE(WaitForText(MainFile(), "first"));
    auto second = Start(0);
    second->Log(tsl::kLogInfo, "a.cpp", 2, "f", "second");
    first->Log(tsl::kLogInfo, "a.cpp", 3, "f", "first again");
    second->Shutdown();
    first->Shutdown();
    const std::string main = ReadFile(MainFile());
    EXPECT_NE(std::string::npos, main.find("first\n")) << main;
    EXPECT_NE(std::string::npos, main.find("first again")) << main;
    EXPECT_EQ(std::string::npos, main.find("second")) << main;
    EXPECT_NE(std::string::npos, ReadFile(LogDir() / "Tessaly.log_20240115060708.log").find("second"));
    const fs::path day = LogDir() / "20240115";
    EXPECT_TRUE(!fs::exists(day) || fs::is_empty(day)) << "nothing moved aside";
}

TEST_F(LoggerTest, NewDayStartsANewFile) {
    now_ = LocalMicros(2024, 1, 15, 23, 59, 59, 500000);
    auto logger = Start();
    logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "before midnight");
    ASSERT_TRUE(WaitForText(MainFile(), "before midnight"));
    now_ = LocalMicros(2024, 1, 16, 0, 0, 0, 250000);
    logger->Log(tsl::kLogInfo, "a.cpp", 2, "f", "after midnight");
    logger->Shutdown();

    EXPECT_EQ("Log file created at: 2024/01/15 23:59:59\nINFO 20240115 23:59:59.500000 " + Tid() +
                  " a.cpp:1 f]before midnight\n",
              ReadFile(LogDir() / "20240115" / "Tessaly.log_20240115235959.log"));
    EXPECT_EQ("Log file created at: 2024/01/16 00:00:00\nINFO 20240116 00:00:00.250000 " + Tid() +
                  " a.cpp:2 f]after midnight\n",
              ReadFile(MainFile()));
}

// Numbered records past the size limit: the first file is archived after
// passing 50 MiB by at most one buffer, and every record is there once, in
// order, over the two files.
TEST_F(LoggerTest, SizeRollLosesNothing) {
    const std::string pad(900, 'p');
    const int count = 66000;  // about 62 MB of records
    auto logger = Start();
    for (int i = 0; i < count; ++i) logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "seq %d %s", i, pad.c_str());
    logger->Shutdown();

    const fs::path archived = LogDir() / "20240115" / "Tessaly.log_20240115060708.log";
    ASSERT_TRUE(fs::exists(archived));
    EXPECT_GT(fs::file_size(archived), static_cast<uintmax_t>(Logger::kRollSize));
    EXPECT_LE(fs::file_size(archived), static_cast<uintmax_t>(Logger::kRollSize) + Logger::kBufferSize);
    EXPECT_EQ(2, std::distance(fs::recursive_directory_iterator(LogDir()), {}) - 1)
        << "files besides the folder";

    int next = 0;
    for (const fs::path& file : {archived, MainFile()}) {
        std::string text = ReadFile(file);
        ASSERT_EQ(0u, text.rfind("Log file created at: 2024/01/15 06:07:08\n", 0)) << file;
        for (size_t at = text.find("]seq "); at != std::string::npos; at = text.find("]seq ", at + 1)) {
            int seq = std::atoi(text.c_str() + at + 5);
            ASSERT_EQ(next, seq) << file;
            ++next;
        }
    }
    EXPECT_EQ(count, next);
}

// A file that cannot be archived is left exactly as it was and the log goes
// to a fresh file beside it; an empty one is simply reused.
TEST_F(LoggerTest, FileThatCannotBeArchivedIsKept) {
    struct Case {
        const char* name;
        std::string content;
        bool blockArchiveFolder;
        bool kept;
    };
    const Case cases[] = {
        {"no creation line", "precious record\n", false, true},
        {"unreadable creation line", "Log file created at: soon\nold record\n", false, true},
        {"archive folder blocked", "Log file created at: 2024/01/10 01:02:03\nold record\n", true, true},
        {"empty file", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(LogDir());
        fs::create_directories(LogDir());
        WriteFile(MainFile(), c.content);
        if (c.blockArchiveFolder) WriteFile(LogDir() / "20240110", "in the way");
        testing::internal::CaptureStderr();
        {
            auto logger = Start();
            logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "new record");
        }
        std::string diagnostics = testing::internal::GetCapturedStderr();
        const std::string fresh = "Log file created at: 2024/01/15 06:07:08\nINFO 20240115 06:07:08.000042 " +
                                  Tid() + " a.cpp:1 f]new record\n";
        if (c.kept) {
            EXPECT_EQ(c.content, ReadFile(MainFile()));
            EXPECT_EQ(fresh, ReadFile(LogDir() / "Tessaly.log_20240115060708.log"));
            // Nothing was thrown: the line says what happened to the file.
            EXPECT_EQ(0u, diagnostics.find("Tessaly: ")) << diagnostics;
            EXPECT_EQ(std::string::npos, diagnostics.find("Exception")) << diagnostics;
        } else {
            EXPECT_EQ(fresh, ReadFile(MainFile()));
            EXPECT_EQ("", diagnostics);
        }
    }
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Something other than the logger's own regular file where it looks for one
// to move aside: a pipe there would hold the writer, and every process that
// waits for it at exit, for good. It is left as it is and said once, though
// met again at the next day's file, and the log goes on beside it. Each
// case runs in a child that must end within the bound.
TEST_F(LoggerTest, WhatIsNotItsOwnRegularFileIsNeverRead) {
    const fs::path pipe = dir_ / "pipe";
    const struct {
        const char* name;
        std::function<void()> atStart;     // before the logger starts
        std::function<void()> beforeRoll;  // while it runs, before the next day
        const char* said;
        bool needsRoot;
    } cases[] = {
        {"pipe as the log file",
         [&] { ASSERT_EQ(0, mkfifo(MainFile().c_str(), 0600)); },
         {},
         "is not a regular file",
         false},
        {"link to a pipe as the log file",
         [&] {
             ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
             fs::create_symlink(pipe, MainFile());
         },
         {},
         "is not a regular file",
         false},
        {"pipe in the open file's place at the next day",
         {},
         [&] {
             fs::remove(MainFile());
             ASSERT_EQ(0, mkfifo(MainFile().c_str(), 0600));
         },
         "is not a regular file",
         false},
        {"another user's log file",
         [&] {
             WriteFile(MainFile(), "Log file created at: 2024/01/10 01:02:03\ntheirs\n");
             ASSERT_EQ(0, chown(MainFile().c_str(), 65534, 65534));
         },
         {},
         "is another user's",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            printf("skipped without root, which alone can give a file to another user: %s\n", c.name);
            continue;
        }
        fs::remove_all(LogDir());
        fs::remove(pipe);
        fs::create_directories(LogDir());
        if (c.atStart) c.atStart();
        struct stat before {};
        if (c.atStart) {
            ASSERT_EQ(0, lstat(MainFile().c_str(), &before));
        }
        const fs::path said = dir_ / "stderr";
        const fs::path beside = LogDir() / "Tessaly.log_20240115060708.log";
        const int rc = RunInChild(
            [&] {
                const int fd = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) return 10;
                auto logger = Start();
                logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "first");
                if (!WaitForText(c.atStart ? beside : MainFile(), "first")) return 11;
                if (c.beforeRoll) c.beforeRoll();
                now_ = LocalMicros(2024, 1, 16, 0, 0, 1, 0);
                logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "second");
                return 0;
            },
            10s);
        ASSERT_EQ(0, rc) << (rc == -2 ? "still running after 10 s" : "");
        EXPECT_EQ(1u, Count(ReadFile(said), c.said)) << ReadFile(said);
        if (c.atStart) {
            EXPECT_NE(std::string::npos,
                      ReadFile(LogDir() / "20240115" / "Tessaly.log_20240115060708.log").find("]first\n"));
        }
        EXPECT_NE(std::string::npos, ReadFile(LogDir() / "Tessaly.log_20240116000001.log").find("]second\n"));
        struct stat after {};
        ASSERT_EQ(0, lstat(MainFile().c_str(), &after));
        if (c.atStart) {
            EXPECT_EQ(before.st_ino, after.st_ino) << "left in place";
            EXPECT_EQ(before.st_uid, after.st_uid);
        } else {
            EXPECT_TRUE(S_ISFIFO(after.st_mode));
        }
    }
}

// The log goes only into a folder no other user may change: one who may
// could swap a name the logger has checked for something else before it is
// used. Otherwise nothing is written there, and that is said once.
TEST_F(LoggerTest, LogsOnlyWhereNoOtherUserMayChangeTheFolder) {
    const uid_t me = geteuid();
    const uid_t other = me == 65534 ? 65533 : 65534;
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
        bool logs;
        std::string acl = "";
        bool needsRoot = false;
    } cases[] = {
        {"own, others may read", 0755, me, getegid(), true},
        {"everyone may write, sticky", 01777, me, getegid(), true},
        {"everyone may write", 0777, me, getegid(), false},
        {"another group may write", 0770, me, other, false},
        {"another user's, everyone may write, sticky", 01777, other, other, false},
        {"another user's, only they may write", 0755, other, other, false},
        {"a write ACL for another user", 0755, me, getegid(), false, tsltest::FolderAcl(7, other, 7, 5, 5)},
        {"a read ACL for another user", 0755, me, getegid(), true, tsltest::FolderAcl(7, other, 5, 5, 5)},
        // Root's own group, named like root and with no member listed.
        {"its owner's own group may write", 0775, me, 0, true, "", true},
        {"a group of several may write", 02775, me, tsltest::kGroupOfSeveral, false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.owner != me || c.group != getegid() || c.needsRoot) && me != 0) {
            printf("skipped without root, which alone can give a folder to another user: %s\n", c.name);
            continue;
        }
        fs::remove_all(LogDir());
        fs::create_directory(LogDir());
        ASSERT_EQ(0, chown(LogDir().c_str(), c.owner, c.group));
        ASSERT_EQ(0, chmod(LogDir().c_str(), c.mode));
        if (!c.acl.empty()) {
            ASSERT_EQ(0,
                      setxattr(LogDir().c_str(), "system.posix_acl_access", c.acl.data(), c.acl.size(), 0));
        }
        testing::internal::CaptureStderr();
        {
            auto logger = Start();
            logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "first");
            // The day changes once the first file was opened, or was not.
            if (c.logs)
                EXPECT_TRUE(WaitForText(MainFile(), "first"));
            else
                std::this_thread::sleep_for(200ms);
            now_ = LocalMicros(2024, 1, 16, 0, 0, 1, 0);
            logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "second");
        }
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.logs) {
            EXPECT_NE(std::string::npos, ReadFile(MainFile()).find("]second\n"));
            EXPECT_EQ("", said);
        } else {
            EXPECT_TRUE(fs::is_empty(LogDir()));
            EXPECT_EQ(1u, Count(said, "not logging")) << said;
        }
    }
}

// A link at the log folder's name that another user put in a shared folder
// (sticky and world-writable, as /tmp), pointing at a folder of the
// caller's, is not followed: nothing is logged there and nothing of what is
// there (another program's log) is moved aside, whatever the system's
// fs.protected_symlinks says; that is said once. Root alone can give a
// link to another user.
TEST_F(LoggerTest, AnotherUsersLinkAtTheFoldersNameInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's link takes root";
    const fs::path mine = dir_ / "mine";
    fs::create_directory(mine);
    const std::string theirs = "Log file created at: 2024/01/14 05:00:00\nanother program's\n";
    WriteFile(mine / "Tessaly.log", theirs);
    fs::create_directory_symlink(mine, LogDir());
    ASSERT_EQ(0, lchown(LogDir().c_str(), 4321, 4321));
    ASSERT_EQ(0, chmod(dir_.c_str(), 01777));
    testing::internal::CaptureStderr();
    {
        auto logger = Start();
        logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "first");
        logger->Shutdown();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<fs::path>{mine / "Tessaly.log"},
              std::vector<fs::path>(fs::directory_iterator(mine), fs::directory_iterator()));
    EXPECT_EQ(theirs, ReadFile(mine / "Tessaly.log"));
    EXPECT_EQ(1u, Count(said, "\n")) << said;
}

TEST_F(LoggerTest, FolderThatCannotBeCreated) {
    WriteFile(LogDir(), "a file where the folder should be");
    testing::internal::CaptureStderr();
    {
        auto logger = Start();
        EXPECT_TRUE(logger->Enabled(tsl::kLogInfo));
        for (int i = 0; i < 1000; ++i) logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "record %d", i);
        logger->Shutdown();
    }
    std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, diagnostics.find("Tessaly: cannot create ")) << diagnostics;
    // The folder named as a user would name it, not as it was put together.
    EXPECT_NE(std::string::npos, diagnostics.find(" " + LogDir().string() + "/:")) << diagnostics;
    EXPECT_EQ('\n', diagnostics.empty() ? 0 : diagnostics.back()) << diagnostics;
    EXPECT_EQ("a file where the folder should be", ReadFile(LogDir()));
}

// A process held to a small file size limit keeps running once its log
// reaches it: what would pass the limit is dropped, said once for each file
// (the next day's file, under the same name, says it again), and the
// process is never sent SIGXFSZ.
TEST_F(LoggerTest, FileSizeLimitNeverEndsTheProcess) {
    constexpr rlim_t kLimit = 4096;
    const fs::path said = dir_ / "stderr";
    const struct {
        const char* name;
        int days;
    } cases[] = {{"one file", 1}, {"the next day's file too", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(LogDir());
        const int rc = RunInChild(
            [&] {
                const int fd = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) return 10;
                std::signal(SIGXFSZ, SIG_DFL);
                rlimit limit;
                if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
                limit.rlim_cur = kLimit;
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 12;
                auto logger = Start();
                const std::string pad(200, 'p');
                for (int day = 0; day < c.days; ++day) {
                    if (day > 0) {
                        // The first file must have met the limit before it rolls.
                        if (!WaitForText(said, "file size limit")) return 13;
                        now_ = LocalMicros(2024, 1, 16, 0, 0, 1, 0);
                    }
                    for (int i = 0; i < 100; ++i)
                        logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "%d %s", i, pad.c_str());
                }
                logger->Shutdown();
                return 0;
            },
            10s);
        ASSERT_EQ(0, rc) << (rc == -1 ? "ended by a signal" : rc == -2 ? "still running after 10 s" : "");
        EXPECT_LE(fs::file_size(MainFile()), kLimit);
        EXPECT_EQ(0u, ReadFile(MainFile()).rfind("Log file created at: ", 0));
        EXPECT_EQ(static_cast<size_t>(c.days), Count(ReadFile(said), "file size limit")) << ReadFile(said);
    }
}

// Records that reach the file size limit in one batch: those that fit go in
// whole, in order, a hex dump with all its rows, and the file ends there.
// Each record's text is what a logger without the limit writes in the same
// child, so the file must be that text up to its last whole record within
// the limit.
TEST_F(LoggerTest, FileSizeLimitKeepsTheWholeRecordsThatFit) {
    constexpr rlim_t kLimit = 5000;
    const fs::path said = dir_ / "stderr";
    const fs::path unlimited = dir_ / "unlimited";
    const int rc = RunInChild(
        [&] {
            const int fd = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) return 10;
            const auto logAll = [this] {
                auto logger = Start();
                // Well past twice the limit whatever the width of the
                // thread ids each line names.
                for (int i = 0; i < 90; ++i) {
                    if (i % 3 == 2) {
                        const std::vector<uint8_t> bytes(static_cast<size_t>(i * 7 % 50 + 1), 0x41);
                        logger->HexDump("a.cpp", 2, "f", bytes.data(), bytes.size());
                    } else {
                        const std::string pad(static_cast<size_t>(i * 37 % 120), 'p');
                        logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "rec %d %s", i, pad.c_str());
                    }
                }
                logger->Shutdown();
            };
            logAll();
            std::error_code error;
            fs::rename(MainFile(), unlimited, error);
            if (error) return 11;
            tsltest::FileSizeLimit limit(kLimit);
            logAll();
            return 0;
        },
        10s);
    ASSERT_EQ(0, rc) << (rc == -1 ? "ended by a signal" : rc == -2 ? "still running after 10 s" : "");
    const std::string all = ReadFile(unlimited);
    ASSERT_GT(all.size(), 2 * kLimit);
    size_t fits = 0;
    for (size_t at = all.find('\n'); at != std::string::npos && at < kLimit; at = all.find('\n', at + 1)) {
        const size_t next = at + 1;
        if (next <= kLimit &&
            (next == all.size() || all.compare(next, 5, "INFO ") == 0 || all.compare(next, 6, "DEBUG ") == 0))
            fits = next;
    }
    ASSERT_GT(fits, kLimit - 300);
    EXPECT_EQ(all.substr(0, fits), ReadFile(MainFile()));
    EXPECT_EQ(1u, Count(ReadFile(said), "file size limit")) << ReadFile(said);
}

// Everything under `root` (links not followed) with its permission bits in
// octal.
std::map<std::string, std::string> Modes(const fs::path& root) {
    std::map<std::string, std::string> modes;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        char text[8];
        snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
        modes[fs::relative(entry.path(), root).string()] = text;
    }
    return modes;
}

// The log holds every request and reply: what the logger makes is its
// owner's alone, and a folder that was there already keeps its mode.
TEST_F(LoggerTest, FilesAndFoldersItMakesAreOwnerOnly) {
    const std::string created = "Log file created at: 2024/01/10 01:02:03\n";
    const struct {
        const char* name;
        std::function<void()> before;
        int starts;
        std::map<std::string, std::string> modes;  // under dir_
    } cases[] = {
        {"nothing there", [] {}, 1, {{"log", "0700"}, {"log/Tessaly.log", "0600"}}},
        {"the log folder there",
         [&] {
             fs::create_directory(LogDir());
             chmod(LogDir().c_str(), 0755);
         },
         1,
         {{"log", "0755"}, {"log/Tessaly.log", "0600"}}},
        {"an earlier log moved aside",
         [&] {
             fs::create_directory(LogDir());
             chmod(LogDir().c_str(), 0750);
             WriteFile(MainFile(), created);
             chmod(MainFile().c_str(), 0600);
         },
         2,
         {{"log", "0750"},
          {"log/Tessaly.log", "0600"},
          {"log/20240110", "0700"},
          {"log/20240110/Tessaly.log_20240110010203.log", "0600"},
          {"log/20240115", "0700"},
          {"log/20240115/Tessaly.log_20240115060708.log", "0600"}}},
        {"a file of another kind in its place",
         [&] {
             fs::create_directory(LogDir());
             chmod(LogDir().c_str(), 0700);
             WriteFile(MainFile(), "notes\n");
             chmod(MainFile().c_str(), 0644);
         },
         1,
         {{"log", "0700"}, {"log/Tessaly.log", "0644"}, {"log/Tessaly.log_20240115060708.log", "0600"}}},
    };
    const mode_t mask = umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(LogDir());
        c.before();
        testing::internal::CaptureStderr();
        for (int i = 0; i < c.starts; ++i) Start()->Log(tsl::kLogInfo, "a.cpp", 1, "f", "record");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.modes, Modes(dir_));
    }
    // Folders it makes on the way to the log folder are owner-only too.
    {
        auto logger = std::make_unique<Logger>([this] { return now_.load(); });
        logger->Init((dir_ / "a" / "b" / "prog").c_str(), "./log/", "Tessaly.log");
    }
    EXPECT_EQ("0700", Modes(dir_)["a"]);
    EXPECT_EQ("0700", Modes(dir_)["a/b"]);
    EXPECT_EQ("0700", Modes(dir_)["a/b/log"]);
    umask(mask);
}

// A log folder with the logger's own earlier files in it, and what is left
// of them once it has run.
class RetentionTest : public LoggerTest {
  protected:
    static constexpr size_t kFileBytes = 65536;

    // Writes a log created at `created` of kFileBytes real bytes.
    static void Archived(const fs::path& path, const std::string& created) {
        fs::create_directories(path.parent_path());
        const std::string head = "Log file created at: " + created + "\n";
        WriteFile(path, head + std::string(kFileBytes - head.size(), 'x'));
        ASSERT_EQ(kFileBytes, fs::file_size(path));
    }

    // The logger's own, newest first: the current file of an earlier run,
    // then what it moved aside or named beside it. Returns the room each
    // takes on disk.
    int64_t PlantOwnFiles() {
        fs::create_directories(LogDir());
        Archived(MainFile(), "2024/01/14 10:00:00");
        Archived(LogDir() / "20240112" / "Tessaly.log_20240112000000.log", "2024/01/12 00:00:00");
        Archived(LogDir() / "20240110" / "Tessaly.log_20240110010203_1.log", "2024/01/10 01:02:03");
        Archived(LogDir() / "20240110" / "Tessaly.log_20240110010203.log", "2024/01/10 01:02:03");
        Archived(LogDir() / "Tessaly.log_20240105000000.log", "2024/01/05 00:00:00");
        Archived(LogDir() / "20240101" / "Tessaly.log_20240101000000.log", "2024/01/01 00:00:00");
        struct stat st {};
        lstat(MainFile().c_str(), &st);
        return static_cast<int64_t>(st.st_blocks) * 512;
    }

    // Of PlantOwnFiles' names, those still there, as the limit of three and
    // a half of them keeps them after the first start.
    static std::set<std::string> KeptAtStart() {
        return {"Tessaly.log",
                "20240114",
                "20240114/Tessaly.log_20240114100000.log",
                "20240112",
                "20240112/Tessaly.log_20240112000000.log",
                "20240110",
                "20240110/Tessaly.log_20240110010203_1.log"};
    }

    // Every name under the log folder but those in `others` and the links.
    std::set<std::string> OwnNames(const std::set<fs::path>& others) const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(LogDir())) {
            const std::string name = fs::relative(entry.path(), LogDir()).string();
            if (!others.count(entry.path()) && !fs::is_symlink(entry.symlink_status())) names.insert(name);
        }
        return names;
    }
};

// The logs moved aside are kept to the newest within the limit, at the start
// and at each new file; older ones go, oldest first, and so does a dated
// folder left empty. No file the logger did not name is touched.
TEST_F(RetentionTest, MovedAsideLogsStayWithinTheLimit) {
    const int64_t each = PlantOwnFiles();
    // Not the logger's: other names, a stamp of another length, a stamp not
    // of its folder's day, a folder not named by a day, a link.
    const std::set<fs::path> foreign = {
        LogDir() / "20240110" / "notes.txt",
        LogDir() / "20240110" / "Other.log_20240110010203.log",
        LogDir() / "20240110" / "Tessaly.log_2024011001020.log",
        LogDir() / "20240110" / "Tessaly.log_20240110010203_x.log",
        LogDir() / "20240110" / "Tessaly.log_20240109000000.log",
        LogDir() / "old" / "Tessaly.log_20231231000000.log",
        LogDir() / "Tessaly.log_20231231000000.txt",
    };
    for (const fs::path& path : foreign) Archived(path, "2023/12/31 00:00:00");
    fs::create_symlink(LogDir() / "20240110" / "notes.txt", LogDir() / "Tessaly.log_20231230000000.log");
    std::set<fs::path> others = foreign;
    others.insert(LogDir() / "old");

    auto logger = Start(3 * each + each / 2);
    // Today's file takes as much room as each of the others.
    const std::string today = std::string(kFileBytes, 't') + "\n";
    logger->Push(today.data(), today.size());
    ASSERT_TRUE(WaitForText(MainFile(), "t\n"));
    EXPECT_EQ(KeptAtStart(), OwnNames(others));

    // The next day's file moves today's aside, which costs the oldest kept.
    now_ = LocalMicros(2024, 1, 16, 0, 0, 1, 0);
    logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "tomorrow");
    logger->Shutdown();
    std::set<std::string> kept = KeptAtStart();
    kept.erase("20240110/Tessaly.log_20240110010203_1.log");
    kept.insert({"20240115", "20240115/Tessaly.log_20240115060708.log"});
    EXPECT_EQ(kept, OwnNames(others));
    for (const fs::path& path : foreign) EXPECT_EQ(kFileBytes, fs::file_size(path)) << path;
    EXPECT_TRUE(fs::is_symlink(LogDir() / "Tessaly.log_20231230000000.log"));
}

// A file under the name of the newest moved-aside log takes its real room
// in the limit, none for its holes; what is not a regular file is neither
// counted nor removed.
TEST_F(RetentionTest, CountsTheRoomFilesReallyTake) {
    const fs::path newest = LogDir() / "20240114" / "Tessaly.log_20240114235959.log";
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"sparse 1 GiB file",
         [&] {
             WriteFile(newest, "");
             ASSERT_EQ(0, truncate(newest.c_str(), off_t(1) << 30));
         }},
        {"pipe", [&] { ASSERT_EQ(0, mkfifo(newest.c_str(), 0600)); }},
        {"link to a large file",
         [&] {
             Archived(dir_ / "large", "2024/01/14 23:59:59");
             fs::create_symlink(dir_ / "large", newest);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(LogDir());
        const int64_t each = PlantOwnFiles();
        fs::create_directories(newest.parent_path());
        c.plant();
        testing::internal::CaptureStderr();
        Start(3 * each + each / 2)->Shutdown();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(KeptAtStart(), OwnNames({newest}));
        struct stat st {};
        EXPECT_EQ(0, lstat(newest.c_str(), &st)) << "the planted file is kept";
    }
}

// In a folder every user may write (sticky, as /tmp), a root program's
// retention neither counts nor removes what another user put there under
// its names, in the log folder or in a dated folder.
TEST_F(RetentionTest, SharedFolderKeepsOtherUsersFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    const uid_t other = 65534;
    const fs::path theirDay = LogDir() / "20240113";
    const struct {
        const char* name;
        std::vector<fs::path> theirs;
        off_t sparseTo;  // 0: as written
    } cases[] = {
        {"named as moved aside in the log folder", {LogDir() / "Tessaly.log_20240113000000.log"}, 0},
        {"sparse 1 GiB under the newest name",
         {LogDir() / "20240114" / "Tessaly.log_20240114235959.log"},
         off_t(1) << 30},
        {"in a folder of theirs named by a day", {theirDay / "Tessaly.log_20240113120000.log"}, 0},
        {"in a dated folder of the logger's", {LogDir() / "20240112" / "Tessaly.log_20240112235959.log"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(LogDir());
        const int64_t each = PlantOwnFiles();
        ASSERT_EQ(0, chmod(LogDir().c_str(), 01777));
        for (const fs::path& path : c.theirs) {
            Archived(path, "2024/01/13 00:00:00");
            if (c.sparseTo) {
                ASSERT_EQ(0, truncate(path.c_str(), c.sparseTo));
            }
            ASSERT_EQ(0, chown(path.c_str(), other, other));
        }
        if (fs::exists(theirDay)) {
            ASSERT_EQ(0, chown(theirDay.c_str(), other, other));
        }
        std::set<fs::path> others(c.theirs.begin(), c.theirs.end());
        others.insert(theirDay);
        testing::internal::CaptureStderr();
        Start(3 * each + each / 2)->Shutdown();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(KeptAtStart(), OwnNames(others));
        for (const fs::path& path : c.theirs) {
            struct stat st {};
            ASSERT_EQ(0, lstat(path.c_str(), &st)) << path;
            EXPECT_EQ(c.sparseTo ? c.sparseTo : off_t(kFileBytes), st.st_size) << path;
        }
    }
}

}  // namespace
