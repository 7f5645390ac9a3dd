#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LoggerFixture.h"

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
            EXPECT_NE(std::string::npos, diagnostics.find("Exception:")) << diagnostics;
        } else {
            EXPECT_EQ(fresh, ReadFile(MainFile()));
            EXPECT_EQ("", diagnostics);
        }
    }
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
    EXPECT_EQ(0u, diagnostics.find("Exception:")) << diagnostics;
    EXPECT_EQ('\n', diagnostics.empty() ? 0 : diagnostics.back()) << diagnostics;
    EXPECT_EQ("a file where the folder should be", ReadFile(LogDir()));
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

// The logs moved aside are kept to the newest within the limit, at the start
// and at each new file; older ones go, oldest first, and so does a dated
// folder left empty. No file the logger did not name is touched.
TEST_F(LoggerTest, MovedAsideLogsStayWithinTheLimit) {
    const std::string kilobyte(1000 - 41, 'x');
    auto archived = [&](const fs::path& path, const std::string& created) {
        fs::create_directories(path.parent_path());
        WriteFile(path, "Log file created at: " + created + "\n" + kilobyte);
        ASSERT_EQ(1000u, fs::file_size(path));
    };
    fs::create_directories(LogDir());
    // The logger's own, newest first: the current file of an earlier run,
    // then what it moved aside or named beside it.
    archived(MainFile(), "2024/01/14 10:00:00");
    archived(LogDir() / "20240112" / "Tessaly.log_20240112000000.log", "2024/01/12 00:00:00");
    archived(LogDir() / "20240110" / "Tessaly.log_20240110010203_1.log", "2024/01/10 01:02:03");
    archived(LogDir() / "20240110" / "Tessaly.log_20240110010203.log", "2024/01/10 01:02:03");
    archived(LogDir() / "Tessaly.log_20240105000000.log", "2024/01/05 00:00:00");
    archived(LogDir() / "20240101" / "Tessaly.log_20240101000000.log", "2024/01/01 00:00:00");
    // Not the logger's: other names, a stamp of another length, a stamp not
    // of its folder's day, a folder not named by a day, a link.
    const std::vector<fs::path> foreign = {
        LogDir() / "20240110" / "notes.txt",
        LogDir() / "20240110" / "Other.log_20240110010203.log",
        LogDir() / "20240110" / "Tessaly.log_2024011001020.log",
        LogDir() / "20240110" / "Tessaly.log_20240110010203_x.log",
        LogDir() / "20240110" / "Tessaly.log_20240109000000.log",
        LogDir() / "old" / "Tessaly.log_20231231000000.log",
        LogDir() / "Tessaly.log_20231231000000.txt",
    };
    for (const fs::path& path : foreign) archived(path, "2023/12/31 00:00:00");
    fs::create_symlink(LogDir() / "20240110" / "notes.txt", LogDir() / "Tessaly.log_20231230000000.log");

    auto logger = Start(3000);
    logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "today");
    ASSERT_TRUE(WaitForText(MainFile(), "today"));
    auto ours = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(LogDir())) {
            const std::string name = fs::relative(entry.path(), LogDir()).string();
            if (std::find(foreign.begin(), foreign.end(), entry.path()) == foreign.end() &&
                !fs::is_symlink(entry.symlink_status()) && name != "old" && name != "20240110")
                names.insert(name);
        }
        return names;
    };
    EXPECT_EQ((std::set<std::string>{"Tessaly.log", "20240114", "20240114/Tessaly.log_20240114100000.log",
                                     "20240112", "20240112/Tessaly.log_20240112000000.log",
                                     "20240110/Tessaly.log_20240110010203_1.log"}),
              ours());

    // The next day's file moves today's aside, which costs the oldest kept.
    now_ = LocalMicros(2024, 1, 16, 0, 0, 1, 0);
    logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "tomorrow");
    logger->Shutdown();
    EXPECT_EQ((std::set<std::string>{"Tessaly.log", "20240115", "20240115/Tessaly.log_20240115060708.log",
                                     "20240114", "20240114/Tessaly.log_20240114100000.log", "20240112",
                                     "20240112/Tessaly.log_20240112000000.log"}),
              ours());
    for (const fs::path& path : foreign) EXPECT_EQ(1000u, fs::file_size(path)) << path;
    EXPECT_TRUE(fs::is_symlink(LogDir() / "Tessaly.log_20231230000000.log"));
}

}  // namespace
