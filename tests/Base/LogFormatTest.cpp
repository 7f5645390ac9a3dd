/*
 * Checks the layout of log records: each Log or HexDump call becomes a line of level, time stamp,
 * thread id, file base name and line, function, then "]" and the text, and a hex dump adds a head
 * row and rows of 16 bytes. Most tests start a logger from the fixture, shut it down so every
 * record reaches the file, then compare the main file's lines with expected ones.
 * WholeRecordsWithin is checked directly on a byte run. The C entry point TSL_NET_DEV_WriteLog
 * runs in a child process after changing to the fixture's directory.
 */
#include <iterator>
#include <string>
#include <vector>

#include "LoggerFixture.h"
#include "TslDev.h"

namespace {

TEST_F(LoggerTest, RecordLines) {
    auto logger = Start();
    // Only the base name after the last separator is kept: "/src/sdk/Base/Device.h" gives
    // "Device.h", and the next call shows a backslash also counts as a separator.
    logger->Log(tsl::kLogInfo, "/src/sdk/Base/Device.h", 42, "Send", "head: type[%d] cmd[%d]", 100, 2006);
    logger->Log(tsl::kLogError, "C:\\src\\Tcp.cpp", 7, "Connect", "%s", "refused");
    // Expected holds no line for this call, nor for the null file, function or format below, so
    // each must be dropped.
    logger->Log(5, "a.cpp", 1, "f", "above the threshold");
    logger->Log(tsl::kLogInfo, nullptr, 1, "f", "no file");
    logger->Log(tsl::kLogInfo, "a.cpp", 1, nullptr, "no function");
    const char* noFormat = nullptr;
    logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", noFormat);
    std::string longText(10000, 'x');
    // The 10000-byte text is cut to kMessageSize - 1 bytes, as the last expected line shows.
    logger->Log(tsl::kLogWarn, "a.cpp", 3, "Long", "%s", longText.c_str());
    logger->Shutdown();

    const std::string stamp = "20240115 06:07:08.000042 " + Tid() + " ";
    // The file starts with a creation line before any record.
    std::vector<std::string> expected = {
        "Log file created at: 2024/01/15 06:07:08",
        "INFO " + stamp + "Device.h:42 Send]head: type[100] cmd[2006]",
        "ERROR " + stamp + "Tcp.cpp:7 Connect]refused",
        "WARN " + stamp + "a.cpp:3 Long]" + std::string(Logger::kMessageSize - 1, 'x'),
    };
    EXPECT_EQ(expected, Lines(ReadFile(MainFile())));
}

TEST_F(LoggerTest, HexDumpLayout) {
    // Nine spaces line up the column numbers with the eight-digit offset plus its space.
    const std::string head = "         00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F | Decoded Text";
    // Bytes 0x20 to 0x7e show as themselves in the text column; 0x00, 0x1f, 0x7f, 0x80 and 0xff
    // show as '.'.
    const std::vector<uint8_t> sixteen = {0x00, 0x1f, 0x20, 0x41, 0x7e, 0x7f, 0x80, 0xff,
                                          'h',  'e',  'l',  'l',  'o',  ' ',  '!',  '~'};
    std::vector<uint8_t> twenty(16);
    for (int i = 0; i < 16; ++i) twenty[static_cast<size_t>(i)] = static_cast<uint8_t>("0123456789abcdef"[i]);
    twenty.insert(twenty.end(), {0x00, 'X', 0x0a, 'Z'});
    struct Case {
        std::vector<uint8_t> data;
        std::vector<std::string> rows;
    };
    // Empty data still gives the record line and head, but no rows.
    const Case cases[] = {
        {{}, {}},
        {sixteen, {"00000000 00 1f 20 41 7e 7f 80 ff 68 65 6c 6c 6f 20 21 7e | .. A~...hello !~"}},
        {twenty,
         {"00000000 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 | 0123456789abcdef",
          "00000010 00 58 0a 5a " + std::string(12 * 3, ' ') + "| .X.Z" + std::string(12, ' ')}},
    };
    auto logger = Start();
    for (const Case& c : cases) logger->HexDump("/x/Proto.cpp", 9, "Send", c.data.data(), c.data.size());
    // Too large for the stack area: the heap path, offsets past one byte.
    std::vector<uint8_t> large(2000);
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i);
    logger->HexDump("/x/Proto.cpp", 10, "Recv", large.data(), large.size());
    logger->Shutdown();

    std::vector<std::string> expected = {"Log file created at: 2024/01/15 06:07:08"};
    for (const Case& c : cases) {
        expected.push_back("DEBUG 20240115 06:07:08.000042 " + Tid() + " Proto.cpp:9 Send]");
        expected.push_back(head);
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
    }
    std::vector<std::string> lines = Lines(ReadFile(MainFile()));
    // 2000 bytes make 125 rows of 16, plus the record line and the head.
    ASSERT_EQ(expected.size() + 2 + 125, lines.size());
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin(), lines.begin() + expected.size()));
    EXPECT_EQ("DEBUG 20240115 06:07:08.000042 " + Tid() + " Proto.cpp:10 Recv]", lines[expected.size()]);
    // The last row starts at 124 * 16 = 1984 = 0x7c0, and since 1984 % 256 = 0xc0, its bytes run
    // c0 to cf, all shown as '.'.
    EXPECT_EQ("000007c0 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf | ................", lines.back());
}

// Where a run of records may be cut: after a line, but not inside a hex
// dump, whose head and rows belong to the record above them.
TEST(LogFormat, WholeRecordsWithin) {
    const std::string one = "INFO 20240115 06:07:08.000042 7 a.cpp:1 f]one\n";
    const std::string dump =
        "DEBUG 20240115 06:07:08.000042 7 a.cpp:2 f]\n"
        "         00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F | Decoded Text\n"
        "00000000 41 41 | AA\n"
        "00000010 41 | A\n";
    const std::string two = "WARN 20240115 06:07:08.000042 7 a.cpp:3 f]two\n";
    // WholeRecordsWithin must return the longest prefix of the run that fits in room and ends
    // after a whole record; room reaching only into the head or last row of a dump still stops
    // before the dump.
    const std::string run = one + dump + two;
    const struct {
        const char* name;
        size_t room;
        size_t whole;
    } cases[] = {
        {"nothing", 0, 0},
        {"less than the first record", one.size() - 1, 0},
        {"the first record", one.size(), one.size()},
        {"into the dump's head", one.size() + dump.find('\n') + 1, one.size()},
        {"into the dump's last row", one.size() + dump.size() - 1, one.size()},
        {"the whole dump", one.size() + dump.size(), one.size() + dump.size()},
        {"all", run.size(), run.size()},
        {"more than all", run.size() + 10, run.size()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.whole, tsl::WholeRecordsWithin(run.data(), run.size(), c.room)) << c.name;
    const std::string cut = "INFO 20240115 06:07:08.000042 7 a.cpp:1 f]no line end";
    // A record without its line end is not whole, so none fits.
    EXPECT_EQ(0u, tsl::WholeRecordsWithin(cut.data(), cut.size(), cut.size()));
}

// A caller's own lines go into the same file, but only where a record of the
// library's own would.
TEST_F(LoggerTest, CallersLinesJoinTheLog) {
    int rc = RunInChild([&] {
        if (chdir(dir_.c_str()) != 0) return 10;
        // Written before SetLogPath, so it must not reach the file; only three lines are expected.
        TSL_NET_DEV_WriteLog(tsl::kLogError, "before the log");
        TSL_NET_DEV_SetLogPath("prog");
        // Every call returns 0, even those whose level is out of range or whose text is null and
        // which leave no record; "100%" is kept as text, not read as a format.
        const int results[] = {TSL_NET_DEV_WriteLog(tsl::kLogError, "设备列表 100% lost"),
                               TSL_NET_DEV_WriteLog(tsl::kLogDebug, "debug line"),
                               TSL_NET_DEV_WriteLog(-1, "below the levels"),
                               TSL_NET_DEV_WriteLog(tsl::kLogTrace + 1, "above the levels"),
                               TSL_NET_DEV_WriteLog(tsl::kLogError, nullptr)};
        for (int r : results)
            if (r != 0) return 11;
        return 0;
    });
    ASSERT_EQ(0, rc);
    const std::vector<std::string> lines = Lines(ReadFile(MainFile()));
    ASSERT_EQ(3u, lines.size()) << ReadFile(MainFile());
    EXPECT_EQ(0u, lines[1].rfind("ERROR ", 0));
    EXPECT_NE(std::string::npos, lines[1].find("]设备列表 100% lost"));
    EXPECT_EQ(0u, lines[2].rfind("DEBUG ", 0));
    EXPECT_NE(std::string::npos, lines[2].find("]debug line"));
}

// A caller's text is one record whatever it holds: its line breaks cannot
// start a record of their own, and a text cut at the limit ends on a whole
// character.
TEST_F(LoggerTest, CallersTextStaysOneRecordOfWholeCharacters) {
    const size_t limit = Logger::kMessageSize - 1;
    // With limit - 2 bytes used, a character or escape is kept only if all its bytes fit into the
    // two left: "é" (two bytes) and "\\n" fit, "设" (three) does not, and after "a" only one byte
    // is left for the two-byte escape.
    const std::string x(limit - 2, 'x');  // room for two bytes more
    const struct {
        const char* what;
        std::string text;
        std::string logged;
    } cases[] = {
        {"line feed", "a\nERROR 20240115 forged]b", "a\\nERROR 20240115 forged]b"},
        {"carriage return and line feed", "a\r\nb\n", "a\\r\\nb\\n"},
        {"backslashes", "C:\\new\\n", "C:\\\\new\\\\n"},
        {"text ending in a line feed", "done\n", "done\\n"},
        {"UTF-8 in full", "设备列表", "设备列表"},
        {"three-byte character over the limit", x + "设", x},
        {"four-byte character over the limit", x.substr(1) + "😀", x.substr(1)},
        {"two-byte character at the limit", x + "é", x + "é"},
        {"escape over the limit", x + "a\n", x + "a"},
        {"escape at the limit", x + "\n", x + "\\n"},
    };
    int rc = RunInChild([&] {
        if (chdir(dir_.c_str()) != 0) return 10;
        TSL_NET_DEV_SetLogPath("prog");
        for (const auto& c : cases) TSL_NET_DEV_WriteLog(tsl::kLogInfo, c.text.c_str());
        return 0;
    });
    ASSERT_EQ(0, rc);
    const std::vector<std::string> lines = Lines(ReadFile(MainFile()));
    ASSERT_EQ(std::size(cases) + 1, lines.size()) << ReadFile(MainFile());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& line = lines[i + 1];
        // The record names TSL_NET_DEV_WriteLog as its function; 22 is the length of "
        // TSL_NET_DEV_WriteLog]", so the text starts right after it.
        const size_t at = line.find(" TSL_NET_DEV_WriteLog]");
        ASSERT_NE(std::string::npos, at) << cases[i].what;
        EXPECT_EQ(cases[i].logged, line.substr(at + 22)) << cases[i].what;
    }
}

}  // namespace
