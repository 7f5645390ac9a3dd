// The register table CSV files: byte fixtures of an export, hand-edited
// imports, malformed files, and the round trip.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "FsuTest.h"
#include "NotRegularFiles.h"
#include "ReplacedTargets.h"
#include "SharedFolders.h"

using namespace fsutest;
using tsltest::BytesOf;
using tsltest::SimLogin;

namespace {

namespace fs = std::filesystem;

// Fixture for the CSV tests: it logs into a simulated FSU device, gives each test its own
// temporary folder, and offers helpers that seed records on the simulated device and decode the
// records an import sends to it.
class FsuCsv : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every call under test takes this handle, so the test stops here, before any folder is
        // made, when the login gave none.
        ASSERT_GT(sim.handle, 0);
        // mkdtemp replaces the six X characters in place, so the array must be writable, and
        // afterwards it holds the created folder's name.
        char pattern[] = "/tmp/tsl-fsu-csv-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing when the folder is already gone or
        // cannot be fully removed.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string Path(const char* name) const { return (dir / name).string(); }

    // Reads in binary, so CR LF line ends are compared as the bytes the export wrote.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Binary as well, so a hand-written fixture reaches the import with exactly the line ends it
    // spells out.
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // The head starts zeroed, so shorter names end in NUL padding, while a name of 32 bytes or
    // more fills its slot with no NUL, as the export fixture's 32-character name does.
    void PutHead(const std::vector<std::string>& names) {
        Np_FsuModbusHead head{};
        for (size_t i = 0; i < names.size(); ++i)
            std::memcpy(head.names[i], names[i].data(), std::min<size_t>(32, names[i].size()));
        sim.device->PutRecord("fsuModbusHead", {}, BytesOf(head));
    }
    // Stores one record at address (a, b, c) of the simulated device, where the export's scan can
    // find it.
    void PutRow(uint8_t a, uint8_t b, uint8_t c, const Np_FsuModbusRecord& record) {
        sim.device->PutRecord("fsuModbusRow", {a, b, c}, BytesOf(record));
    }
    // Decodes the payloads of every command 4061 request, the records an import writes, in the
    // order they came; a payload of the wrong size is reported as a failure, and only the shorter
    // length is copied.
    std::vector<Np_FsuModbusRecord> SentRows() const {
        std::vector<Np_FsuModbusRecord> rows;
        for (const auto& r : sim.server->RequestsFor(4061)) {
            Np_FsuModbusRecord record;
            EXPECT_EQ(sizeof record, r.plain.size());
            std::memcpy(&record, r.plain.data(), std::min(sizeof record, r.plain.size()));
            rows.push_back(record);
        }
        return rows;
    }

    SimLogin sim{kFsu};
    fs::path dir;
};

// Zeroes the whole field, then copies at most N bytes, so text exactly N long fills the field with
// no terminating NUL.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// A record using every kind of cell and every quoting rule.
Np_FsuModbusRecord FullRecord() {
    // Starts from a zeroed record, so the unset cells 11, 18 and 25 export as 0, an empty cell and
    // 0, as kFullLine shows.
    Np_FsuModbusRecord r{};
    SetText(r.cell0, "pump 1");
    for (uint8_t i = 0; i < 8; ++i) r.cell1to8[i] = static_cast<uint8_t>(i + 1);
    r.cell9 = 255;
    r.cell10 = 65535;
    // The embedded quotes force quoting and are doubled on output, so say "hi" is written as "say
    // ""hi""".
    SetText(r.cell12, "say \"hi\"");
    SetText(r.cell13, "kW");
    r.cell14 = -1;
    r.cell15 = 7;
    r.cell16 = 502;
    SetText(r.cell17, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");  // the whole field, no NUL
    // The CR LF stays inside a quoted cell instead of ending the line.
    SetText(r.cell19, "a\r\nb");
    SetText(r.cell20, "desc");
    r.cell21 = 0.5f;
    r.cell22 = -1.25f;
    r.cell23 = 1;
    r.cell24 = 100000.0f;
    // %f prints this as 0.000000, so it is the one cell that changes on a round trip.
    r.cell26 = 1e-7f;
    r.cell27 = 3.14159f;
    r.cell28 = 2;
    r.cell29 = 3;
    return r;
}

Np_FsuModbusRecord NamedRecord(const char* name) {
    Np_FsuModbusRecord r{};
    SetText(r.cell0, name);
    return r;
}

// The export of FullRecord: 30 cells; pump 1 with its space, the quoted text and the line break
// are quoted, while kW and desc stay bare; floats carry six decimals, and the line ends in CR LF.
const char kFullLine[] =
    "\"pump 1\",1,2,3,4,5,6,7,8,255,65535,0,\"say \"\"hi\"\"\",kW,-1,7,502,ABCDEFGHIJKLMNOPQRSTUVWXYZ01234,,"
    "\"a\r\nb\",desc,0.500000,-1.250000,1,100000.000000,0,0.000000,3.141590,2,3\r\n";
// Cells 1 to 29 of a record that holds only a name: integers 0, text cells empty, floats 0.000000.
const char kZeroTail[] =
    ",0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,0.000000,0.000000,0,0.000000,0,0.000000,0.000000,0,0\r\n";

// Always 32 cells joined by 31 commas, missing ones left empty, ended by CR LF; HeaderLine({"a",
// "b"}) is "a,b" followed by 30 commas.
std::string HeaderLine(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < 32; ++i) {
        if (i) line += ',';
        if (i < cells.size()) line += cells[i];
    }
    return line + "\r\n";
}

// The file the export fixture must produce: the head, with "a,b" quoted and the 32-character name
// whole, then 12 rows in scan order: (1,1,0), (1,1,1), (2,2,0) to (2,2,8) and (12,24,0).
std::string ExpectedExport() {
    std::string text = HeaderLine({"Name", "", "\"a,b\"", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"});
    text += kFullLine;
    text += std::string("second") + kZeroTail;
    for (int c = 0; c <= 8; ++c) text += "r" + std::to_string(c) + kZeroTail;
    return text + "last" + kZeroTail;
}

// The device of the export fixtures: runs of c that end early, a full run
// of nine and a record behind a gap that the scan never reaches.
class FsuCsvExport : public FsuCsv {
  protected:
    // The head's a,b is stored bare and must come out quoted; the record at (1,1,3) sits behind
    // the missing (1,1,2).
    void SetUp() override {
        FsuCsv::SetUp();
        PutHead({"Name", "", "a,b", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"});
        PutRow(1, 1, 0, FullRecord());
        PutRow(1, 1, 1, NamedRecord("second"));
        PutRow(1, 1, 3, NamedRecord("unreached"));
        for (uint8_t c = 0; c <= 8; ++c) PutRow(2, 2, c, NamedRecord(("r" + std::to_string(c)).c_str()));
        PutRow(12, 24, 0, NamedRecord("last"));
    }
};

TEST_F(FsuCsvExport, WritesTheTableByteForByte) {
    const std::string path = Path("table.csv");
    ASSERT_EQ(0, TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str()));
    EXPECT_EQ(ExpectedExport(), Read(path));
    // One request per (a, b) pair, plus one per present record of a run
    // that goes on: two for (1, 1), one for (12, 24), and eight for (2, 2),
    // whose run ends at c = 8 without asking further.
    EXPECT_EQ(1u, sim.server->RequestsFor(4062).size());
    // 288 is the 12 × 24 pairs of a and b; the rest is the 2 + 1 + 8 counted above.
    EXPECT_EQ(288u + 2 + 1 + 8, sim.server->RequestsFor(4060).size());
}

// Spread-sheet locales write a decimal comma; the file must not.
TEST_F(FsuCsvExport, NumbersStayInTheCLocale) {
    // A later setlocale call can overwrite the string this one returns, so it is copied before the
    // locale changes.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"};
    const char* chosen = nullptr;
    for (const char* name : names)
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Confirms that the chosen locale really uses a decimal comma; otherwise the test would prove
    // nothing.
    ASSERT_STREQ(",", std::localeconv()->decimal_point);

    const std::string path = Path("table.csv");
    // Both calls run under the comma locale, and their results are checked only after it is
    // restored, so a failing assertion cannot leave later tests in that locale.
    int exported = TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str());
    int imported = TSL_NET_FSU_ModbusImportCsv(sim.handle, path.c_str());
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(0, exported);
    EXPECT_EQ(ExpectedExport(), Read(path));
    ASSERT_EQ(0, imported);
    auto rows = SentRows();
    ASSERT_FALSE(rows.empty());
    // The first record's -1.25 must come back whole, so the import must also read the point as the
    // decimal mark in this locale.
    EXPECT_EQ(-1.25f, rows[0].cell22);
}

TEST_F(FsuCsvExport, ExportThenImportThenExportGivesTheSameFile) {
    const std::string first = Path("first.csv"), second = Path("second.csv");
    ASSERT_EQ(0, TSL_NET_FSU_ModbusExportCsv(sim.handle, first.c_str()));
    ASSERT_EQ(0, TSL_NET_FSU_ModbusImportCsv(sim.handle, first.c_str()));
    ASSERT_EQ(0, TSL_NET_FSU_ModbusExportCsv(sim.handle, second.c_str()));
    EXPECT_EQ(Read(first), Read(second));
    auto rows = SentRows();
    // Twelve rows, one per data row of ExpectedExport; the first is FullRecord.
    ASSERT_EQ(12u, rows.size());
    Np_FsuModbusRecord want = FullRecord();
    want.cell26 = 0;  // "%f" keeps six digits
    // Compares every byte, padding and unset cells included, not just the values a reader sees.
    EXPECT_EQ(BytesOf(want), BytesOf(rows[0]));
}

// The reader skips a byte order mark at the start of a file, so a first name
// that begins with one is written quoted, and comes back whole.
TEST_F(FsuCsvExport, AFirstNameBeginningWithAByteOrderMarkComesBack) {
    // Replaces the seeded head, so the file's first cell starts with a byte order mark.
    PutHead({"\xEF\xBB\xBFName", "b"});
    const std::string first = Path("first.csv"), second = Path("second.csv");
    ASSERT_EQ(0, TSL_NET_FSU_ModbusExportCsv(sim.handle, first.c_str()));
    // rfind from position 0 can match only at the start, so this checks that the file begins with
    // the quoted name.
    EXPECT_EQ(0u, Read(first).rfind("\"\xEF\xBB\xBFName\",b,", 0));
    ASSERT_EQ(0, TSL_NET_FSU_ModbusImportCsv(sim.handle, first.c_str()));
    auto heads = sim.server->RequestsFor(4063);
    ASSERT_EQ(1u, heads.size());
    // Seven bytes: the three of the mark and the four of Name.
    EXPECT_EQ("\xEF\xBB\xBFName", std::string(reinterpret_cast<const char*>(heads[0].plain.data()), 7));
    ASSERT_EQ(0, TSL_NET_FSU_ModbusExportCsv(sim.handle, second.c_str()));
    EXPECT_EQ(Read(first), Read(second));
}

TEST_F(FsuCsvExport, FailuresWriteNoFile) {
    struct Case {
        const char* name;
        std::string path;
        uint32_t faultCmd;  // 0: none
        int status;
        size_t requests;
    };
    // A path the disk refuses gives -9 with no operation; the head refused counts one operation,
    // and a record refused counts two, the head read and the first record read.
    const Case cases[] = {
        {"missing folder", Path("nope/table.csv"), 0, -9, 0},
        {"head refused", Path("a.csv"), 4062, -1008, 1},
        {"record refused", Path("b.csv"), 4060, -1008, 2},
        {"path is a folder", dir.string() + "/", 0, -9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.server->ClearRequests();
        // The result code fault makes the device answer that command with code 8, which the export
        // returns as -1008.
        if (c.faultCmd) sim.device->SetFault(c.faultCmd, {devsim::Fault::ResultCode, 8});
        EXPECT_EQ(c.status, TSL_NET_FSU_ModbusExportCsv(sim.handle, c.path.c_str()));
        sim.device->ClearFaults();
        EXPECT_EQ(c.requests, OperationCount(*sim.server));
        // A path ending in a slash names the temporary folder itself, which exists, so only the
        // other cases are checked for a file left behind.
        if (c.path.back() != '/') {
            EXPECT_FALSE(fs::exists(c.path));
        }
    }
}

// A bare name is a file of the working folder, for the export as for the
// import.
TEST_F(FsuCsvExport, ABareNameIsAFileOfTheWorkingFolder) {
    // The working folder is process-wide and TearDown removes dir, so it is restored right after
    // the two calls, before any check runs.
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    const int exported = TSL_NET_FSU_ModbusExportCsv(sim.handle, "table.csv");
    const int imported = TSL_NET_FSU_ModbusImportCsv(sim.handle, "table.csv");
    fs::current_path(was);
    EXPECT_EQ(0, exported);
    EXPECT_EQ(ExpectedExport(), Read(Path("table.csv")));
    EXPECT_EQ(0, imported);
    // Twelve records: the import read back, under the same bare name, what the export wrote.
    EXPECT_EQ(12u, SentRows().size());
}

// The table that was there before survives an export that fails, whether
// at the device or at the disk; one that succeeds replaces it whole.
TEST_F(FsuCsvExport, AnExistingTableSurvivesAFailedExport) {
    struct Case {
        const char* name;
        uint32_t faultCmd;  // 0: none
        rlim_t diskRoom;    // 0: no limit
        int status;
    };
    const Case cases[] = {
        {"record refused", 4060, 0, -1008},
        {"disk full", 0, 100, -9},
        {"success", 0, 0, 0},
    };
    // Known old content, so a failed export can be told apart from a partial or empty file.
    const std::string previous = "old,table\r\n1,2\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("table.csv");
        Write(path, previous);
        if (c.faultCmd) sim.device->SetFault(c.faultCmd, {devsim::Fault::ResultCode, 8});
        int status;
        {
            // The limit lives only inside this block, so it is lifted before the file is read or
            // rewritten for the next case.
            std::optional<tsltest::FileSizeLimit> full;
            if (c.diskRoom) full.emplace(c.diskRoom);
            status = TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str());
        }
        sim.device->ClearFaults();
        EXPECT_EQ(c.status, status);
        // On failure the file must hold the old bytes exactly; on success it must hold the full
        // export and nothing of the old table.
        EXPECT_EQ(c.status == 0 ? ExpectedExport() : previous, Read(path));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // Only table.csv remains, so no temporary file is left beside it after a failure or a
        // success.
        EXPECT_EQ(std::vector<std::string>{"table.csv"}, names);
    }
}

TEST_F(FsuCsvExport, TheReplacedTableKeepsItsModeAndOwner) {
    tsltest::ExpectEachTargetKeepsItsModeAndOwner(
        [&](const std::string& path) { return TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str()); },
        ExpectedExport());
}

TEST_F(FsuCsvExport, TheReplacedTableKeepsItsAttributesAndLinks) {
    tsltest::ExpectEachTargetKeepsItsAttributesAndLinks(
        [&](const std::string& path) { return TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str()); },
        ExpectedExport());
}

TEST_F(FsuCsvExport, LinksPlantedInSharedFoldersAreRefused) {
    tsltest::ExpectLinksPlantedInSharedFoldersAreRefused(
        [&](const std::string& path) { return TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str()); },
        ExpectedExport());
}

TEST_F(FsuCsvExport, AnotherUsersTableIsWrittenInPlace) {
    tsltest::ExpectAnotherUsersFileIsWrittenInPlace(
        [&](const std::string& path) { return TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str()); },
        ExpectedExport());
}

TEST_F(FsuCsvExport, NoTemporaryIsEverWiderThanTheOldTable) {
    tsltest::ExpectNoTemporaryIsEverWider(
        [&](const std::string& path) { return TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str()); });
}

// The table is written whole or not at all, also where it is written in
// place.
TEST_F(FsuCsvExport, AFailedExportInPlaceLeavesTheOldTable) {
    // Used both as the plain writer given to the helper and inside the fault case, which sets the
    // fault only around its own call.
    const auto exportTo = [&](const std::string& path) {
        return TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str());
    };
    tsltest::ExpectAFailedWriteInPlaceLeavesTheOldFile(
        exportTo, ExpectedExport(),
        {{"a record refused",
          [&](const std::string& path) {
              sim.device->SetFault(4060, {devsim::Fault::ResultCode, 8});
              const int status = exportTo(path);
              sim.device->ClearFaults();
              return status;
          },
          true}});
}

TEST_F(FsuCsvExport, AnotherUsersTableInASharedFolderIsRefused) {
    tsltest::ExpectAnotherUsersFileInASharedFolderIsRefused(
        [&](const std::string& path) { return TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str()); },
        ExpectedExport(), true);
}

TEST_F(FsuCsvExport, OnlyARegularFileIsWritten) {
    tsltest::ExpectOnlyRegularFilesAreWritten(
        [&](const std::string& path) { return TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str()); });
}

// What can take no table is found before the device is asked for any of
// it: reading the whole table from a device that answers in 10 ms takes
// about 3 s, all of it lost.
TEST_F(FsuCsvExport, WhatCanTakeNoTableIsRefusedBeforeTheDeviceIsAsked) {
    const tsltest::NotRegularFiles files(dir.string());
    std::vector<tsltest::NotRegularFile> targets = files.forWriters();
    // /dev/null is added to the writers' targets: it can be opened for writing, but anything
    // written there is lost.
    targets.push_back({"discarding device", "/dev/null"});
    // Each record read is delayed by 10 ms, so the 288 pair reads alone would take 2.88 s; a
    // return within a second shows the device was not asked.
    sim.device->SetFault(4060, {devsim::Fault::None, 0, std::chrono::milliseconds(10)});
    for (const auto& target : targets) {
        SCOPED_TRACE(target.kind);
        sim.server->ClearRequests();
        int status = 1;
        files.ExpectBackWithinASecond(
            [&] { status = TSL_NET_FSU_ModbusExportCsv(sim.handle, target.path.c_str()); });
        EXPECT_EQ(-9, status);
        EXPECT_EQ(0u, OperationCount(*sim.server));
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the three fixtures remain, so nothing was created beside them, and the folder fixture
    // stays empty.
    EXPECT_EQ((std::vector<std::string>{"folder", "pipe", "socket"}), names);
    EXPECT_TRUE(fs::is_empty(Path("folder")));
}

TEST_F(FsuCsvExport, AFolderThatRefusesATemporaryIsWrittenInPlace) {
    tsltest::ExpectWrittenInPlaceWhereTheFolderRefuses(
        [&](const std::string& path) { return TSL_NET_FSU_ModbusExportCsv(sim.handle, path.c_str()); },
        ExpectedExport());
}

TEST_F(FsuCsv, ImportsAHandEditedFile) {
    // Forty characters, eight more than a head slot holds; only the first 32 arrive.
    const std::string longName(40, 'N');
    // Opens with a byte order mark, which the reader skips, so the first name arrives as Name.
    std::string header =
        "\xEF\xBB\xBF"
        "Name,Unit," +
        longName;
    // Names c3 to c31 bring the header to 32 cells, and the row below is padded to the same 32.
    for (int i = 3; i < 32; ++i) header += ",c" + std::to_string(i);
    // Cells as people type them: a quoted comma, spaces, a sign, trailing
    // junk after a number, values wider than their field; LF line ends; a
    // row padded to the header's width, as a spreadsheet saves it.
    const std::string row =
        "\"a,b\", 300,+2,12abc,-0,0x10,6,7,8,9,70000,11,"
        "\"quoted \"\"text\"\"\",unit-longer-than-16,-2147483648,1,2,"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,,,d,1.5, 2.5e1,1,-0.000001,0,1e-3,inf,1,2,,";
    const std::string path = Path("edited.csv");
    // Mixed line ends: LF after the header, CR LF after the first row and none after the last, all
    // accepted.
    Write(path, header + "\n" + row + "\r\n" + "second,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,0,0,0,0,0,0,0,0,0");
    ASSERT_EQ(0, TSL_NET_FSU_ModbusImportCsv(sim.handle, path.c_str()));

    auto heads = sim.server->RequestsFor(4063);
    ASSERT_EQ(1u, heads.size());
    Np_FsuModbusHead head;
    ASSERT_EQ(sizeof head, heads[0].plain.size());
    std::memcpy(&head, heads[0].plain.data(), sizeof head);
    EXPECT_EQ("Name", std::string(head.names[0]));
    // The slot is filled to all 32 bytes with no NUL, so the bytes are compared instead of a C
    // string.
    EXPECT_EQ(std::string(32, 'N'), std::string(head.names[2], 32));
    EXPECT_EQ("c31", std::string(head.names[31], strnlen(head.names[31], 32)));

    auto rows = SentRows();
    ASSERT_EQ(2u, rows.size());
    const Np_FsuModbusRecord& r = rows[0];
    EXPECT_EQ(0, r.status);
    EXPECT_STREQ("a,b", r.cell0);
    // Integers are cut to the field's width: " 300" gives 300 − 256 = 44, "12abc" stops at the
    // junk and gives 12, "-0" gives 0, and "0x10" reads as 0, the x ending the number.
    const uint8_t bytes[8] = {44, 2, 12, 0, 0, 6, 7, 8};
    EXPECT_EQ(0, std::memcmp(bytes, r.cell1to8, 8));
    EXPECT_EQ(9, r.cell9);
    // 70000 does not fit 16 bits and keeps its low 16 bits: 70000 − 65536 = 4464.
    EXPECT_EQ(70000 & 0xFFFF, r.cell10);
    EXPECT_STREQ("quoted \"text\"", r.cell12);
    // Text longer than its field is cut to the field's 16 bytes with no NUL, so the whole field is
    // compared.
    EXPECT_EQ("unit-longer-than", std::string(r.cell13, sizeof r.cell13));
    EXPECT_EQ(INT32_MIN, r.cell14);
    // The 36 characters are cut to the 31 that fit.
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", std::string(r.cell17, sizeof r.cell17));
    EXPECT_STREQ("d", r.cell20);
    EXPECT_EQ(1.5f, r.cell21);
    // " 2.5e1" is accepted with its leading space and exponent, giving 25.
    EXPECT_EQ(25.0f, r.cell22);
    EXPECT_EQ(-0.000001f, r.cell24);
    EXPECT_EQ(1e-3f, r.cell26);
    // "inf" is taken as a float, unlike a word such as abc.
    EXPECT_TRUE(std::isinf(r.cell27));
    EXPECT_EQ(2, r.cell29);
    // Reserved bytes stay zero whatever the file holds.
    EXPECT_TRUE(std::all_of(r.reserved, r.reserved + sizeof r.reserved, [](uint8_t b) { return b == 0; }));
    EXPECT_STREQ("second", rows[1].cell0);
}

// The header as the export writes it, and as a spreadsheet saves it when
// the last names are empty (no wider than the records).
TEST_F(FsuCsv, AHeaderAloneSendsTheHeadOnly) {
    // Both are accepted: the 32 cells of HeaderLine, and 30 cells, a,b followed by 28 commas, as
    // wide as a record.
    for (const std::string& header :
         {HeaderLine({"a", "b"}), std::string("a,b") + std::string(28, ',') + "\r\n"}) {
        sim.server->ClearRequests();
        const std::string path = Path("head.csv");
        Write(path, header);
        ASSERT_EQ(0, TSL_NET_FSU_ModbusImportCsv(sim.handle, path.c_str()));
        EXPECT_EQ(1u, sim.server->RequestsFor(4063).size());
        // A header with no rows sends the head and not a single record.
        EXPECT_TRUE(sim.server->RequestsFor(4061).empty());
    }
}

// A file that does not parse whole, or is no register table, changes
// nothing on the device.
TEST_F(FsuCsv, MalformedFilesSendNothing) {
    const std::string header = HeaderLine({"h"});
    const std::string good = "x,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,0,0,0,0,0,0,0,0,0\r\n";
    std::string tooMany = header;
    // A unit holds 12 × 24 × 9 = 2592 records, so 2593 rows must be refused.
    for (int i = 0; i < 12 * 24 * 9 + 1; ++i) tooMany += good;
    struct Case {
        const char* name;
        std::string text;
        int status;
    };
    // Rows need 30 cells: 29, a filled 31st, or 33 against a 32-cell header are refused; headers
    // of 29 or 33 cells are refused; an empty integer fails though empty text is fine; 4294967296,
    // 2^32, is refused while narrower over-wide values are cut; 1e40 exceeds float range.
    const Case cases[] = {
        {"no line at all", "", -14},
        {"no line break", "just some text 18b", -14},
        {"a header of two names alone", "a,b\r\n", -14},
        {"a header of 29 names", std::string(28, ',') + "\r\n" + good, -14},
        {"a header of 33 names", std::string(32, ',') + "\r\n" + good, -14},
        {"short row", header + good + "x,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,0,0,0,0,0,0,0,0\r\n", -14},
        {"a row with a 31st cell",
         header + good + "x,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,0,0,0,0,0,0,0,0,0,7\r\n", -14},
        {"a row of 33 cells", header + "x,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,0,0,0,0,0,0,0,0,0,,,\r\n", -14},
        {"more rows than a unit holds", tooMany, -14},
        {"blank line", header + good + "\r\n" + good, -14},
        {"empty integer", header + "x,,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,0,0,0,0,0,0,0,0,0\r\n", -14},
        {"integer out of range",
         header + "x,0,0,0,0,0,0,0,0,0,0,0,,,4294967296,0,0,,,,,0,0,0,0,0,0,0,0,0\r\n", -14},
        {"word for a float", header + good + "x,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,abc,0,0,0,0,0,0,0,0\r\n",
         -14},
        {"float out of range", header + "x,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,1e40,0,0,0,0,0,0,0,0\r\n", -14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.server->ClearRequests();
        const std::string path = Path("bad.csv");
        Write(path, c.text);
        EXPECT_EQ(c.status, TSL_NET_FSU_ModbusImportCsv(sim.handle, path.c_str()));
        // No case sends anything, so the whole file is checked before the head goes out.
        EXPECT_EQ(0u, OperationCount(*sim.server));
    }
    sim.server->ClearRequests();
    // A missing file gives -9, like the other file failures, not the -14 of a bad table.
    EXPECT_EQ(-9, TSL_NET_FSU_ModbusImportCsv(sim.handle, Path("missing.csv").c_str()));
    EXPECT_EQ(0u, OperationCount(*sim.server));
}

// A file longer than the longest table by some margin is refused before it
// is read (a sparse file: nothing is written to disk); the longest table
// itself, the most records a unit holds with every field at its widest,
// goes through.
TEST_F(FsuCsv, TheSizeLimitFitsTheLongestTable) {
    // truncate grows the empty file to 8 MiB plus one byte without writing data.
    const std::string huge = Path("huge.csv");
    Write(huge, "");
    ASSERT_EQ(0, truncate(huge.c_str(), (off_t(8) << 20) + 1));
    EXPECT_EQ(-14, TSL_NET_FSU_ModbusImportCsv(sim.handle, huge.c_str()));
    EXPECT_EQ(0u, OperationCount(*sim.server));

    // A quoted cell of n doubled quotes decodes to n quote characters and takes 2n + 2 bytes, the
    // widest way to write an n-byte field; quotes(2) is six quote characters.
    const auto quotes = [](size_t n) { return "\"" + std::string(2 * n, '"') + "\""; };
    std::string text;
    for (int i = 0; i < 32; ++i) text += (i ? "," : "") + quotes(32);
    text += "\r\n";
    // -FLT_MAX as %f prints it: 47 characters, the widest float cell.
    const std::string lowest = "-340282346638528859811704239658787373056.000000";
    std::string row = quotes(31);
    for (int i = 1; i <= 9; ++i) row += ",255";
    row += ",65535,255," + quotes(31) + "," + quotes(16) + ",-2147483648,255,65535," + quotes(31) + "," +
           quotes(16) + "," + quotes(16) + "," + quotes(128) + "," + lowest + "," + lowest + ",255," +
           lowest + ",255," + lowest + "," + lowest + ",255,255\r\n";
    const size_t records = 12 * 24 * 9;
    for (size_t i = 0; i < records; ++i) text += row;
    // The longest table is over 2 MiB, so the limit lies above that and at most at the 8 MiB
    // refused above.
    ASSERT_GT(text.size(), size_t(2) << 20);
    const std::string path = Path("longest.csv");
    Write(path, text);
    ASSERT_EQ(0, TSL_NET_FSU_ModbusImportCsv(sim.handle, path.c_str()));
    const auto rows = SentRows();
    ASSERT_EQ(records, rows.size());
    // cell20 holds 128 quote characters with no NUL.
    EXPECT_EQ(std::string(128, '"'), std::string(rows.back().cell20, sizeof rows.back().cell20));
    EXPECT_EQ(INT32_MIN, rows.back().cell14);
    EXPECT_EQ(-FLT_MAX, rows.back().cell27);
}

// Whatever lies at the path other than a regular file is refused at once
// with -9, and nothing is sent.
TEST_F(FsuCsv, WhatIsNoRegularFileIsRefusedAtOnce) {
    const tsltest::NotRegularFiles files(dir.string());
    for (const auto& file : files.all()) {
        SCOPED_TRACE(file.kind);
        int status = 1;
        files.ExpectBackWithinASecond(
            [&] { status = TSL_NET_FSU_ModbusImportCsv(sim.handle, file.path.c_str()); });
        EXPECT_EQ(-9, status);
        EXPECT_EQ(0u, OperationCount(*sim.server));
    }
}

// A table another user may have put where others may change the folder is
// not read: -9, and nothing is sent; where only the folder's owner may, it
// is imported. Another user's file takes root to make.
TEST_F(FsuCsv, AnotherUsersTableWhereOthersMayChangeTheFolderIsNotRead) {
    // Giving a file to another user takes root, so the test skips otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "another user's file takes root to make";
    const std::string table = HeaderLine({"h"}) + "x,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,0,0,0,0,0,0,0,0,0\r\n";
    for (const tsltest::FolderKind& kind : tsltest::FolderKinds()) {
        SCOPED_TRACE(kind.name);
        sim.server->ClearRequests();
        const fs::path shared = dir / "shared";
        // A fresh shared folder for each kind, so the previous kind's layout does not carry over.
        fs::remove_all(shared);
        fs::create_directory(shared);
        const std::string path = (shared / "table.csv").string();
        Write(path, table);
        ASSERT_EQ(0, chown(path.c_str(), tsltest::kAnotherUser, tsltest::kAnotherUser));
        tsltest::Lay(shared, kind);
        EXPECT_EQ(kind.othersMayChange ? -9 : 0, TSL_NET_FSU_ModbusImportCsv(sim.handle, path.c_str()));
        // Nothing is sent exactly when others may change the folder.
        EXPECT_EQ(kind.othersMayChange, OperationCount(*sim.server) == 0);
    }
}

TEST_F(FsuCsv, ARefusedRowEndsTheImport) {
    const std::string good = "x,0,0,0,0,0,0,0,0,0,0,0,,,0,0,0,,,,,0,0,0,0,0,0,0,0,0\r\n";
    const std::string path = Path("rows.csv");
    Write(path, HeaderLine({"h"}) + good + good + good);
    std::atomic<int> seen{0};
    sim.device->SetHandler(4061, [&](const devsim::Request&) -> std::optional<Bytes> {
        // Answers the second record with status 9 and every other record with 0.
        return devsim::StatusPayload(++seen == 2 ? 9 : 0);
    });
    // Status 9 comes back as -1009, and the third record is never sent, so there are exactly two
    // record requests.
    EXPECT_EQ(-1009, TSL_NET_FSU_ModbusImportCsv(sim.handle, path.c_str()));
    EXPECT_EQ(2u, sim.server->RequestsFor(4061).size());

    sim.server->ClearRequests();
    // A refused head (code 3, returned as -1003) stops the import before any record is sent.
    sim.device->SetFault(4063, {devsim::Fault::ResultCode, 3});
    EXPECT_EQ(-1003, TSL_NET_FSU_ModbusImportCsv(sim.handle, path.c_str()));
    EXPECT_TRUE(sim.server->RequestsFor(4061).empty());
}

}  // namespace
