/*
 * Tests the logger's naming and location helpers directly, then the process-wide logger inside
 * forked children, so that each test starts with a logger that has never been set up. The children
 * check three things: nothing is written before TSL_NET_DEV_SetLogPath; a pipe planted in the log
 * file's place does not hang the process; and Shutdown writes everything queued, then refuses all
 * later messages. Each parent then reads the files back once the child has exited.
 */
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "LoggerFixture.h"
#include "TslDev.h"

namespace {

TEST(LoggerNames, LevelNamesAndLocations) {
    const std::pair<int32_t, const char*> names[] = {
        {0, "ERROR"}, {1, "WARN"}, {2, "INFO"}, {3, "DEBUG"}, {4, "TRACE"}, {7, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& [level, name] : names) EXPECT_STREQ(name, tsl::LevelName(level)) << level;

    struct Case {
        const char* caller;
        const char* fileName;
        const char* folder;
        const char* file;
        const char* ext;
    };
    const Case cases[] = {
        {"/opt/tessaly/app", "Tessaly.log", "/opt/tessaly/./log//", "Tessaly.log", ".log"},
        {"app", "Tessaly.log", "./log//", "Tessaly.log", ".log"},
        {"/opt/tessaly/app", "", "/opt/tessaly/./log//", "app", ".log"},
        {"/opt/tessaly/app", "sub/trace.txt", "/opt/tessaly/./log//", "trace.txt", ".txt"},
    };
    for (const Case& c : cases) {
        // Going by the table, the caller's folder is joined with "./log/" and a slash is added. An
        // empty file name takes the caller's base name, and a file name with a folder keeps only
        // its base name and extension.
        tsl::LogLocation loc = tsl::ResolveLogLocation(c.caller, "./log/", c.fileName);
        EXPECT_EQ(c.folder, loc.folder) << c.caller << " " << c.fileName;
        EXPECT_EQ(c.file, loc.fileName) << c.caller << " " << c.fileName;
        EXPECT_EQ(c.ext, loc.extension) << c.caller << " " << c.fileName;
    }
}

// The process-wide logger, through the export, in a child of its own.
TEST_F(LoggerTest, SilentUntilSetLogPathThenWritesUntilExit) {
    const fs::path elsewhere = dir_ / "elsewhere";
    int rc = RunInChild([&] {
        if (chdir(dir_.c_str()) != 0) return 10;
        const uint8_t bytes[4] = {1, 2, 3, 4};
        LOG_ERROR("early %d", 1);
        LOG_HEX(bytes, sizeof bytes);
        if (TSL_NET_DEV_SetLogPath(nullptr) != 0) return 11;
        LOG_INFO("still early");
        // A null path leaves logging off: no level is enabled and no "log" folder is made in the
        // working directory.
        if (Logger::Instance().Enabled(tsl::kLogError) || fs::exists("log")) return 12;
        if (TSL_NET_DEV_SetLogPath("prog") != 0) return 13;
        TSL_LOG_AT(tsl::kLogInfo, "Send", "head %d", 7);
        // A second location is ignored; the log stays where it is.
        if (TSL_NET_DEV_SetLogPath((elsewhere / "prog").c_str()) != 0) return 14;
        LOG_WARN("after the second call");
        LOG_HEX(bytes, sizeof bytes);
        return 0;  // no Shutdown: the destructor at exit writes what is queued
    });
    ASSERT_EQ(0, rc);
    std::vector<std::string> lines = Lines(ReadFile(MainFile()));
    // Six lines means nothing from before the first valid SetLogPath reached the file. Otherwise
    // lines[1] would not be the "Send" message.
    ASSERT_EQ(6u, lines.size()) << ReadFile(MainFile());
    // rfind with position 0 returns 0 only when the line starts with the prefix.
    EXPECT_EQ(0u, lines[0].rfind("Log file created at: ", 0));
    EXPECT_EQ(0u, lines[1].rfind("INFO ", 0));
    EXPECT_NE(std::string::npos, lines[1].find(" Send]head 7"));
    EXPECT_NE(std::string::npos, lines[2].find("]after the second call"));
    EXPECT_EQ("00000000 01 02 03 04 " + std::string(36, ' ') + "| ...." + std::string(12, ' '), lines[5]);
    EXPECT_FALSE(fs::exists(elsewhere));
}

// A pipe planted where the log file goes holds neither the library nor the
// program: the log goes beside it and the process ends.
TEST_F(LoggerTest, APipeInTheLogsPlaceLetsTheProcessEnd) {
    fs::create_directories(LogDir());
    // A FIFO with no reader would block a plain open for writing. The 10 s bound turns such a hang
    // into -2 instead of a stuck test.
    ASSERT_EQ(0, mkfifo(MainFile().c_str(), 0600));
    const int rc = RunInChild(
        [&] {
            if (TSL_NET_DEV_SetLogPath((dir_ / "prog").c_str()) != 0) return 10;
            LOG_INFO("beside the pipe");
            TSL_NET_DEV_Cleanup();
            return 0;
        },
        10s);
    ASSERT_EQ(0, rc) << (rc == -2 ? "still running after 10 s" : "");
    std::string beside;
    // The test does not fix the name of the file used beside the pipe, so every regular file in
    // the folder is read together.
    for (const auto& entry : fs::directory_iterator(LogDir()))
        if (entry.is_regular_file()) beside += ReadFile(entry.path());
    EXPECT_NE(std::string::npos, beside.find("]beside the pipe\n")) << beside;
    EXPECT_TRUE(fs::is_fifo(MainFile()));
}

TEST_F(LoggerTest, ShutdownWritesEverythingAndStops) {
    // This thread logs before the fork, so the child must not reuse its id.
    Start()->Log(tsl::kLogInfo, "a.cpp", 1, "f", "parent");
    // Removes the parent's log so that the file read below holds only what the child wrote.
    fs::remove_all(LogDir());
    int rc = RunInChild([&] {
        WriteFile(dir_ / "tid", Tid());
        if (TSL_NET_DEV_SetLogPath((dir_ / "prog").c_str()) != 0) return 10;
        for (int i = 0; i < 20000; ++i) LOG_INFO("kept %d", i);
        Logger::Instance().Shutdown();
        // A second Shutdown must be harmless.
        Logger::Instance().Shutdown();
        LOG_INFO("dropped");
        // Setting the path again after Shutdown must not start logging again, so neither "dropped"
        // line appears.
        TSL_NET_DEV_SetLogPath((dir_ / "prog").c_str());
        LOG_INFO("dropped");
        return Logger::Instance().Enabled(tsl::kLogError) ? 11 : 0;
    });
    ASSERT_EQ(0, rc);
    std::string text = ReadFile(MainFile());
    EXPECT_NE(std::string::npos, text.find("]kept 19999\n"));
    EXPECT_EQ(std::string::npos, text.find("dropped"));
    std::vector<std::string> lines = Lines(text);
    // 20001 lines: the creation header plus the 20000 "kept" messages.
    ASSERT_EQ(20001u, lines.size());
    EXPECT_NE(std::string::npos, lines[1].find(" " + ReadFile(dir_ / "tid") + " ")) << lines[1];
}

}  // namespace
