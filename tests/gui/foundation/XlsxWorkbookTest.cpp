#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "GuiHarness.h"
#include "ReplacedTargets.h"
#include "WorkbookCheck.h"
#include "XlsxWorkbook.h"

using guitest::GuiTest;
using guitest::openWithOpenpyxl;
using guitest::runPython;
using guitest::trimmed;
using xlsx::Rows;

namespace {

class WorkbookTest : public GuiTest {
  protected:
    std::string file(const char* name) const { return path(QString::fromLatin1(name)).toStdString(); }

    static QByteArray bytes(const std::string& p) {
        QFile f(QString::fromStdString(p));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void put(const std::string& p, const QByteArray& data) {
        QFile f(QString::fromStdString(p));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    static Rows ours(const std::string& p) {
        Rows rows;
        EXPECT_EQ(xlsx::readXlsxRows(p, &rows), xlsx::kOk);
        return rows;
    }
};

Rows concat(Rows a, const Rows& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Rows kFirst = {
    {"Ip地址", "日志类型", "触发时间", "内容"},
    {"10.0.0.7", "系统操作", "2024-03-05 06:07:08", "门禁开门"},
    {"10.0.0.8", "配置", "2024-03-05 06:07:09", ""},
};
const Rows kSecond = {
    {"事件类型", "触发时间", "门号", "卡号", "动作"},
    {"正常刷卡开门", "2024-03-06 00:00:00", "3", "A001", "进"},
};

}  // namespace

TEST_F(WorkbookTest, ANewFileIsAValidWorkbookAndIsExtendedBelowItsRows) {
    const std::string p = file("a_log.xlsx");
    ASSERT_EQ(xlsx::writeXlsxRows(p, kFirst), xlsx::kOk);

    // Every part of the blank-born file is a zip member that parses as XML.
    const QByteArray parts = runPython(R"PY(
import sys, zipfile, xml.dom.minidom
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for n in z.namelist():
    xml.dom.minidom.parseString(z.read(n))
print(",".join(sorted(z.namelist())))
)PY",
                                       {QString::fromStdString(p)});
    EXPECT_EQ(parts.trimmed().toStdString(),
              "[Content_Types].xml,_rels/.rels,xl/_rels/workbook.xml.rels,xl/styles.xml,xl/workbook.xml,"
              "xl/worksheets/sheet1.xml");
    EXPECT_EQ(ours(p), kFirst);
    auto book = openWithOpenpyxl(QString::fromStdString(p));
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.sheets, std::vector<std::string>{"Sheet1"});
    EXPECT_EQ(book.rows["Sheet1"], trimmed(kFirst));

    ASSERT_EQ(xlsx::writeXlsxRows(p, kSecond), xlsx::kOk);
    EXPECT_EQ(ours(p), concat(kFirst, kSecond));
    book = openWithOpenpyxl(QString::fromStdString(p));
    EXPECT_EQ(book.rows["Sheet1"], trimmed(concat(kFirst, kSecond)));
}

TEST_F(WorkbookTest, NoTextFromADeviceCanMakeTheFileUnreadable) {
    struct Case {
        std::string written, readBack, openpyxl;
    };
    const Case cases[] = {
        {"a&b<c>\"d'", "a&b<c>\"d'", "a&b<c>\"d'"},
        {"  两端空格 ", "  两端空格 ", "  两端空格 "},
        {"tab\there\nline", "tab\there\nline", "tab\there\nline"},
        {"cr\r\nlf", "cr\r\nlf", "cr_x000D_\nlf"},
        {std::string("nul\x01\x1f", 5), std::string("nul\x01\x1f", 5), "nul_x0001__x001F_"},
        {"_x0041_ stays", "_x0041_ stays", "_x005F_x0041_ stays"},
        {"bad\xff\xfe utf8 \xe4\xb8", "bad\xef\xbf\xbd\xef\xbf\xbd utf8 \xef\xbf\xbd\xef\xbf\xbd",
         "bad\xef\xbf\xbd\xef\xbf\xbd utf8 \xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80 surrogate", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd surrogate",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd surrogate"},
        {"nonchar \xef\xbf\xbf", "nonchar \xef\xbf\xbf", "nonchar _xFFFF_"},
        {"emoji \xf0\x9f\x98\x80", "emoji \xf0\x9f\x98\x80", "emoji \xf0\x9f\x98\x80"},
    };
    Rows before = {{"earlier", "row"}}, written, back, seen;
    for (const Case& c : cases) {
        written.push_back({c.written, "x"});
        back.push_back({c.readBack, "x"});
        seen.push_back({c.openpyxl, "x"});
    }
    const std::string p = file("texts.xlsx");
    ASSERT_EQ(xlsx::writeXlsxRows(p, before), xlsx::kOk);
    ASSERT_EQ(xlsx::writeXlsxRows(p, written), xlsx::kOk);
    EXPECT_EQ(ours(p), concat(before, back));
    const auto book = openWithOpenpyxl(QString::fromStdString(p));
    ASSERT_TRUE(book.ok);
    const Rows got = book.rows.at("Sheet1");
    const Rows want = concat(before, seen);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "row " << i;
}

TEST_F(WorkbookTest, AWorkbookOfAnotherProgramKeepsItsSheetsStylesAndCells) {
    const std::string p = file("theirs.xlsx");
    runPython(R"PY(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
other = wb.active
other.title = "Other"
other["A1"] = "keep me"
other["A1"].font = Font(b=True)
other["B2"] = 42
ws = wb.create_sheet("Sheet1")
ws.append(["头", "head"])
ws.append(["数值", 3.5])
ws["A1"].font = Font(b=True)
wb.save(sys.argv[1])
)PY",
              {QString::fromStdString(p)});
    ASSERT_TRUE(QFile::exists(QString::fromStdString(p)));
    const Rows theirs = {{"头", "head"}, {"数值", "3.5"}};
    EXPECT_EQ(ours(p), theirs);

    ASSERT_EQ(xlsx::writeXlsxRows(p, kSecond), xlsx::kOk);
    EXPECT_EQ(ours(p), concat(theirs, kSecond));
    auto book = openWithOpenpyxl(QString::fromStdString(p));
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.sheets, (std::vector<std::string>{"Other", "Sheet1"}));
    EXPECT_EQ(book.rows["Other"], (Rows{{"keep me"}, {"", "42"}}));
    EXPECT_EQ(book.rows["Sheet1"], concat(theirs, kSecond));
    EXPECT_EQ(book.bold["Other"], (std::vector<bool>{true, false}));
    EXPECT_EQ(book.bold["Sheet1"], (std::vector<bool>{true, false}));
    EXPECT_EQ(book.typeOfB2["Sheet1"], "n");  // their number stays a number
    EXPECT_EQ(book.typeOfB2["Other"], "n");
}

TEST_F(WorkbookTest, FilesThatAreNoWorkbookAreRefusedAndLeftAsTheyWere) {
    const std::string good = file("good.xlsx");
    ASSERT_EQ(xlsx::writeXlsxRows(good, kFirst), xlsx::kOk);
    const QByteArray valid = bytes(good);
    // Broken copies of a good file, made by rewriting its members.
    const auto rewritten = [&](const char* name, const char* code) {
        const std::string p = file(name);
        runPython((std::string(R"PY(
import sys, zipfile
src = zipfile.ZipFile(sys.argv[1])
dst = zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED)
for n in src.namelist():
    data = src.read(n)
)PY") + code + "\ndst.close()\n")
                      .c_str(),
                  {QString::fromStdString(good), QString::fromStdString(p)});
        return p;
    };
    const std::string noSheetData = rewritten("nodata.xlsx", R"PY(
    if n == "xl/worksheets/sheet1.xml":
        data = b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>'
    dst.writestr(n, data))PY");
    const std::string renamed = rewritten("renamed.xlsx", R"PY(
    if n == "xl/workbook.xml":
        data = data.replace(b'name="Sheet1"', b'name="Data"')
    dst.writestr(n, data))PY");
    const std::string noSheetPart = rewritten("nopart.xlsx", R"PY(
    if n != "xl/worksheets/sheet1.xml":
        dst.writestr(n, data))PY");
    const std::string badXml = rewritten("badxml.xlsx", R"PY(
    if n == "xl/worksheets/sheet1.xml":
        data = data[:len(data) // 2]
    dst.writestr(n, data))PY");
    const std::string notZip = file("text.xlsx");
    put(notZip, "Ip地址,日志类型\n1,2\n");
    const std::string empty = file("empty.xlsx");
    put(empty, QByteArray());
    const std::string truncated = file("truncated.xlsx");
    put(truncated, valid.left(valid.size() / 2));
    QByteArray flipped = valid;
    flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x55);
    const std::string corrupt = file("corrupt.xlsx");
    put(corrupt, flipped);

    for (const std::string& p :
         {noSheetData, renamed, noSheetPart, badXml, notZip, empty, truncated, corrupt}) {
        SCOPED_TRACE(p);
        const QByteArray before = bytes(p);
        Rows rows;
        EXPECT_EQ(xlsx::readXlsxBytes(before.constData(), static_cast<size_t>(before.size()), &rows),
                  xlsx::kParseError);
        EXPECT_EQ(xlsx::writeXlsxRows(p, kSecond), xlsx::kParseError);
        EXPECT_EQ(bytes(p), before);
    }
    // Every cut of a good file fails cleanly (or reads, when the cut left
    // the archive whole), never past the bytes given.
    for (int n = 0; n < valid.size(); n += 7) {
        const QByteArray cut = valid.left(n);
        Rows rows;
        const int status = xlsx::readXlsxBytes(cut.constData(), static_cast<size_t>(cut.size()), &rows);
        EXPECT_TRUE(status == xlsx::kParseError || status == xlsx::kOk) << n;
    }
    EXPECT_EQ(bytes(good), valid);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(path(".")).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(','),
              "badxml.xlsx,corrupt.xlsx,empty.xlsx,good.xlsx,nodata.xlsx,nopart.xlsx,renamed.xlsx,text.xlsx,"
              "truncated.xlsx");
}

TEST_F(WorkbookTest, FilesThatCannotBeReadOrWrittenGiveTheFileFailure) {
    ASSERT_TRUE(QDir(path(".")).mkdir("folder.xlsx"));
    EXPECT_EQ(xlsx::writeXlsxRows(file("folder.xlsx"), kFirst), xlsx::kFileError);
    EXPECT_EQ(xlsx::writeXlsxRows(file("missing/x.xlsx"), kFirst), xlsx::kFileError);
    // A link to nothing is no new workbook: one written through it would
    // appear where the link points.
    ASSERT_EQ(0, symlink("elsewhere.xlsx", file("link.xlsx").c_str()));
    EXPECT_EQ(xlsx::writeXlsxRows(file("link.xlsx"), kFirst), xlsx::kFileError);
    EXPECT_FALSE(QFile::exists(path("elsewhere.xlsx")));
    Rows rows;
    EXPECT_EQ(xlsx::readXlsxRows(file("none.xlsx"), &rows), xlsx::kFileError);
}

TEST_F(WorkbookTest, RowsPastTheSheetsLastRowAreRefusedWithNothingWritten) {
    const std::string p = file("full.xlsx");
    runPython(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active.title = "Sheet1"
wb.active.cell(row=1048574, column=1, value="near the end")
wb.save(sys.argv[1])
)PY",
              {QString::fromStdString(p)});
    const QByteArray before = bytes(p);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(xlsx::writeXlsxRows(p, Rows(3, {"x"})), xlsx::kFileError);
    EXPECT_EQ(bytes(p), before);
    ASSERT_EQ(xlsx::writeXlsxRows(p, Rows(2, {"last"})), xlsx::kOk);
    Rows rows = ours(p);
    ASSERT_EQ(rows.size(), xlsx::kMaxRows);
    EXPECT_EQ(rows[1048573], xlsx::Row{"near the end"});
    EXPECT_EQ(rows.back(), xlsx::Row{"last"});
    EXPECT_EQ(xlsx::writeXlsxRows(p, Rows(1, {"over"})), xlsx::kFileError);
}

// A workbook shared with one user through its ACL stays so: copying only
// its mode would hand it to its group, whose bits are the ACL's mask.
TEST_F(WorkbookTest, AWorkbookKeepsItsAcl) {
    using namespace tsltest::replaced;
    const std::string p = file("shared.xlsx");
    ASSERT_EQ(xlsx::writeXlsxRows(p, kFirst), xlsx::kOk);
    ASSERT_EQ(0, chmod(p.c_str(), 0600));
    const std::string acl = Acl({{kUserObj, 6}, {kUser, 6, 4321}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}});
    ASSERT_TRUE(SetAttribute(p, kAccessAcl, acl)) << strerror(errno);

    ASSERT_EQ(xlsx::writeXlsxRows(p, kSecond), xlsx::kOk);
    EXPECT_EQ(ours(p), concat(kFirst, kSecond));
    EXPECT_EQ(std::optional<std::string>(acl), Attribute(p, kAccessAcl));
    struct stat st;
    ASSERT_EQ(0, stat(p.c_str(), &st));
    EXPECT_EQ(0660u, st.st_mode & 07777u) << "the group bits are the ACL's mask";
}

namespace {

// A figure of the process's status (KiB for memory), -1 where it has none.
long processStatus(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return -1;
}

// The peak resident memory of the process from its making on, above what it
// held then: the kernel's high-water mark is reset first, so an earlier
// test's peak cannot hide this one's.
class PeakMemory {
  public:
    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = processStatus("VmRSS:");
    }
    long growthMiB() const { return (processStatus("VmHWM:") - start_) / 1024; }

  private:
    long start_ = 0;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// A small file whose sheet inflates to far more than any export leaves
// behind, or whose sizes lie, costs neither time nor memory, and stays.
TEST_F(WorkbookTest, AHostileWorkbookIsRefusedAtOnceAndLeftAsItWas) {
    const std::string good = file("good.xlsx"), bomb = file("bomb.xlsx"), liar = file("liar.xlsx");
    ASSERT_EQ(xlsx::writeXlsxRows(good, kFirst), xlsx::kOk);
    runPython(R"PY(
import sys, zipfile
good, bomb, liar = sys.argv[1:4]
src = zipfile.ZipFile(good)
sheet = "xl/worksheets/sheet1.xml"
row = b'<row r="1"><c r="A1" t="n"><v>1</v></c></row>'
chunk = row * (1048576 // len(row))
with zipfile.ZipFile(bomb, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for n in src.namelist():
        if n != sheet:
            z.writestr(n, src.read(n))
    with z.open(sheet, "w") as s:
        s.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
        for _ in range(480):
            s.write(chunk)
        s.write(b'</sheetData></worksheet>')
# The same file claiming a sheet of 1 MiB, in its local and central headers.
data = bytearray(open(bomb, "rb").read())
info = zipfile.ZipFile(bomb).getinfo(sheet)
data[info.header_offset + 22:info.header_offset + 26] = (1 << 20).to_bytes(4, "little")
eocd = data.rfind(b"PK\x05\x06")
central = int.from_bytes(data[eocd + 16:eocd + 20], "little")
while True:
    name_len = int.from_bytes(data[central + 28:central + 30], "little")
    if data[central + 46:central + 46 + name_len] == sheet.encode():
        break
    extra = int.from_bytes(data[central + 30:central + 32], "little")
    comment = int.from_bytes(data[central + 32:central + 34], "little")
    central += 46 + name_len + extra + comment
data[central + 24:central + 28] = (1 << 20).to_bytes(4, "little")
open(liar, "wb").write(data)
)PY",
              {QString::fromStdString(good), QString::fromStdString(bomb), QString::fromStdString(liar)});

    for (const std::string& p : {bomb, liar}) {
        SCOPED_TRACE(p);
        const QByteArray before = bytes(p);
        ASSERT_GT(before.size(), 0);
        ASSERT_LT(before.size(), 4 << 20);
        const PeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(xlsx::writeXlsxRows(p, kSecond), xlsx::kParseError);
        Rows rows;
        EXPECT_EQ(xlsx::readXlsxRows(p, &rows), xlsx::kParseError);
        EXPECT_LT(secondsSince(start), 2.0);
        EXPECT_LT(peak.growthMiB(), 64);
        EXPECT_EQ(bytes(p), before);
    }
    EXPECT_EQ(QDir(path(".")).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(','),
              "bomb.xlsx,good.xlsx,liar.xlsx");
}

// A workbook that will not be written is not read either: another user's
// workbook in a shared folder (sticky and world-writable, as /tmp), or one
// of the caller's reached through another user's link there, is refused at
// once, before the kernel sees it opened, and left as it was. Other users'
// files and links take root to make.
TEST_F(WorkbookTest, AWorkbookThatWillNotBeWrittenIsRefusedBeforeItIsRead) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's workbook and link takes root";
    constexpr uid_t kOther = 4321;
    const std::string shared = file("shared"), own = file("own");
    ASSERT_EQ(0, mkdir(shared.c_str(), 0755));
    ASSERT_EQ(0, mkdir(own.c_str(), 0700));
    const std::string theirs = shared + "/theirs.xlsx", mine = own + "/mine.xlsx";
    ASSERT_EQ(xlsx::writeXlsxRows(theirs, kFirst), xlsx::kOk);
    ASSERT_EQ(xlsx::writeXlsxRows(mine, kFirst), xlsx::kOk);
    ASSERT_EQ(0, chown(theirs.c_str(), kOther, kOther));
    ASSERT_EQ(0, symlink(own.c_str(), (shared + "/dir").c_str()));
    ASSERT_EQ(0, lchown((shared + "/dir").c_str(), kOther, kOther));
    ASSERT_EQ(0, chmod(shared.c_str(), 01777));
    const struct {
        const char* name;
        std::string path;      // given to the export
        std::string workbook;  // what lies there
    } cases[] = {
        {"another user's workbook", theirs, theirs},
        {"the caller's workbook behind another user's link", shared + "/dir/mine.xlsx", mine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bytes(c.workbook);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, c.workbook.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY), 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(xlsx::writeXlsxRows(c.path, kSecond), xlsx::kFileError);
        EXPECT_LT(secondsSince(start), 1.0);
        char event[4096];
        EXPECT_LT(read(watch, event, sizeof event), 0) << "the workbook was opened";
        close(watch);
        EXPECT_EQ(bytes(c.workbook), before);
    }
    EXPECT_EQ(
        QDir(QString::fromStdString(shared))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
            .join(','),
        "dir,theirs.xlsx");
}

// What is at the workbook's name is looked at before it is read: anything
// but a regular file of a sane size is refused at once, unread and as it was.
TEST_F(WorkbookTest, WhatIsNoWorkbookToReadAtTheNameIsRefusedUnread) {
    const std::string fifo = file("fifo.xlsx"), socketFile = file("socket.xlsx"), huge = file("huge.xlsx"),
                      device = file("device.xlsx");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socketFile.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socketFile.c_str());
    ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) << strerror(errno);
    {  // 1.9 GB, of which nothing is on the disk
        const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, ftruncate(fd, off_t(1900) * 1000 * 1000));
        close(fd);
    }
    ASSERT_EQ(0, symlink("/dev/zero", device.c_str()));

    for (const std::string& p : {fifo, socketFile, huge, device}) {
        SCOPED_TRACE(p);
        struct stat before;
        ASSERT_EQ(0, stat(p.c_str(), &before));
        // A call still waiting after a while fails, and a FIFO's reader is
        // let go on, so the test ends either way.
        const auto status = [&](const std::function<int()>& call) {
            auto result = std::async(std::launch::async, call);
            if (result.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
                ADD_FAILURE() << "still opening";
                close(open(p.c_str(), O_WRONLY | O_NONBLOCK));
            }
            return result.get();
        };
        const PeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(status([&] { return xlsx::writeXlsxRows(p, kFirst); }), xlsx::kFileError);
        Rows rows;
        EXPECT_EQ(status([&] { return xlsx::readXlsxRows(p, &rows); }), xlsx::kFileError);
        EXPECT_LT(secondsSince(start), 1.0);
        EXPECT_LT(peak.growthMiB(), 64);
        struct stat after;
        ASSERT_EQ(0, stat(p.c_str(), &after));
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
    close(sock);
    EXPECT_EQ(
        QDir(path("."))
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
            .join(','),
        "device.xlsx,fifo.xlsx,huge.xlsx,socket.xlsx");
}

namespace {

void putLE(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A zip archive made byte by byte, so that its directory can say what no zip
// writer would: one member's bytes named many times, a member lying inside
// another's bytes, sizes that add up past any sheet.
class HandMadeZip {
  public:
    struct Entry {
        std::string name;
        uint32_t at = 0;  // its local header in the file
        uint16_t method = 0;
        uint32_t crc = 0;
        uint32_t packed = 0;
        uint32_t size = 0;
    };

    // A member's local header and bytes, as they lie in a file.
    static std::string local(const Entry& e, const std::string& packed) {
        std::string out;
        putLE(out, 0x04034b50, 4);
        putLE(out, 20, 2);
        putLE(out, 0, 2);
        putLE(out, e.method, 2);
        putLE(out, 0, 2);
        putLE(out, 0x21, 2);  // 1980-01-01
        putLE(out, e.crc, 4);
        putLE(out, e.packed, 4);
        putLE(out, e.size, 4);
        putLE(out, e.name.size(), 2);
        putLE(out, 0, 2);
        return out + e.name + packed;
    }
    static Entry entry(const std::string& name, const std::string& content) {
        Entry e;
        e.name = name;
        e.crc =
            static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
        e.packed = e.size = static_cast<uint32_t>(content.size());
        return e;
    }

    // Puts a member's bytes in the file, unnamed until name() names them.
    Entry put(Entry e, const std::string& packed) {
        e.at = static_cast<uint32_t>(body_.size());
        body_ += local(e, packed);
        return e;
    }
    Entry putStored(const std::string& name, const std::string& content) {
        return put(entry(name, content), content);
    }
    void name(const Entry& e) { directory_.push_back(e); }

    std::string bytes() const {
        std::string central;
        for (const Entry& e : directory_) {
            putLE(central, 0x02014b50, 4);
            putLE(central, 20, 2);
            putLE(central, 20, 2);
            putLE(central, 0, 2);
            putLE(central, e.method, 2);
            putLE(central, 0, 2);
            putLE(central, 0x21, 2);
            putLE(central, e.crc, 4);
            putLE(central, e.packed, 4);
            putLE(central, e.size, 4);
            putLE(central, e.name.size(), 2);
            putLE(central, 0, 6);  // extra, comment, disk
            putLE(central, 0, 6);  // attributes
            putLE(central, e.at, 4);
            central += e.name;
        }
        std::string end;
        putLE(end, 0x06054b50, 4);
        putLE(end, 0, 4);
        putLE(end, directory_.size(), 2);
        putLE(end, directory_.size(), 2);
        putLE(end, central.size(), 4);
        putLE(end, body_.size(), 4);
        putLE(end, 0, 2);
        return body_ + central + end;
    }

  private:
    std::string body_;
    std::vector<Entry> directory_;
};

// The parts that make an archive a workbook with an empty "Sheet1".
void putWorkbookParts(HandMadeZip& zip) {
    const auto relationship = [](const std::string& target, const std::string& type) {
        return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
               R"(<Relationship Id="rId1" Target=")" +
               target + R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" +
               type + R"("/></Relationships>)";
    };
    const std::string parts[][2] = {
        {"[Content_Types].xml",
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="xml" ContentType="application/xml"/></Types>)"},
        {"_rels/.rels", relationship("xl/workbook.xml", "officeDocument")},
        {"xl/workbook.xml",
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels", relationship("worksheets/sheet1.xml", "worksheet")},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         R"(<sheetData/></worksheet>)"},
    };
    for (const auto& part : parts) zip.name(zip.putStored(part[0], part[1]));
}

// `mib` MiB of zeros, deflated raw as a zip member holds them.
std::string deflatedZeros(size_t mib) {
    const std::string zeros(1 << 20, '\0');
    z_stream z{};
    EXPECT_EQ(Z_OK, deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
    std::string out;
    char chunk[1 << 16];
    for (size_t i = 0; i <= mib; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = i < mib ? static_cast<uInt>(zeros.size()) : 0;
        const int flush = i < mib ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            deflate(&z, flush);
            out.append(chunk, sizeof chunk - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

}  // namespace

// Members are bounded together, not only one by one: a directory that names
// the same bytes over and over, hides a member inside another, repeats a
// name or adds up past what any workbook holds is refused before its members
// are copied, at once and with nothing written. Unbounded, one stored MiB
// named 1,000 times costs seconds and GiBs and makes a GB workbook; named
// 60,000 times it runs memory out.
TEST_F(WorkbookTest, MembersThatShareBytesOrAddUpPastTheBoundAreRefusedAtOnce) {
    const std::string blob(1 << 20, 'b');
    const auto namedOver = [&](size_t times) {
        HandMadeZip zip;
        putWorkbookParts(zip);
        // Every name as long as the one in the local header, as the reader
        // checks.
        HandMadeZip::Entry e = zip.putStored("xl/media/blob0.bin", blob);
        for (size_t i = 0; i < times; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "xl/media/%05zu.bin", i);
            e.name = name;
            zip.name(e);
        }
        return zip.bytes();
    };
    const auto eachItsOwn = [&] {
        HandMadeZip zip;
        putWorkbookParts(zip);
        for (int i = 0; i < 3; ++i)
            zip.name(zip.putStored("xl/media/copy" + std::to_string(i) + ".bin", blob));
        return zip.bytes();
    };
    const auto nested = [&] {
        HandMadeZip zip;
        putWorkbookParts(zip);
        HandMadeZip::Entry inner = HandMadeZip::entry("xl/media/inner.bin", blob);
        const std::string innerBytes = HandMadeZip::local(inner, blob);
        const HandMadeZip::Entry outer = zip.putStored("xl/media/outer.bin", "head" + innerBytes);
        zip.name(outer);
        inner.at = outer.at + 30 + static_cast<uint32_t>(outer.name.size()) + 4;
        zip.name(inner);
        return zip.bytes();
    };
    const auto sameName = [&] {
        HandMadeZip zip;
        putWorkbookParts(zip);
        zip.name(zip.putStored("xl/media/blob.bin", blob));
        zip.name(zip.putStored("xl/media/Blob.bin", blob));
        return zip.bytes();
    };
    // Three honest members of 200 MiB each: under the bound one by one.
    const auto pastTheTotal = [&] {
        HandMadeZip zip;
        putWorkbookParts(zip);
        const std::string packed = deflatedZeros(200);
        HandMadeZip::Entry e;
        e.method = Z_DEFLATED;
        e.packed = static_cast<uint32_t>(packed.size());
        e.size = 200u << 20;
        const std::string zeros(1 << 20, '\0');
        for (int i = 0; i < 200; ++i)
            e.crc = static_cast<uint32_t>(
                crc32_z(e.crc, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size()));
        for (int i = 0; i < 3; ++i) {
            e.name = "xl/media/zeros" + std::to_string(i) + ".bin";
            zip.name(zip.put(e, packed));
        }
        return zip.bytes();
    };
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    const Case cases[] = {
        {"each name its own bytes", eachItsOwn(), xlsx::kOk},
        {"one member named 1,000 times", namedOver(1000), xlsx::kParseError},
        {"one member named 60,000 times", namedOver(60000), xlsx::kParseError},
        {"a member inside another's bytes", nested(), xlsx::kParseError},
        {"one name twice, in other case", sameName(), xlsx::kParseError},
        {"members past the bound together", pastTheTotal(), xlsx::kParseError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = file("hostile.xlsx");
        put(p, QByteArray::fromStdString(c.bytes));
        Rows rows;
        const PeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(xlsx::readXlsxRows(p, &rows), c.status);
        EXPECT_EQ(xlsx::writeXlsxRows(p, kFirst), c.status);
        EXPECT_LT(secondsSince(start), 2.0);
        EXPECT_LT(peak.growthMiB(), 64);
        if (c.status == xlsx::kOk)
            EXPECT_EQ(ours(p), kFirst);
        else
            EXPECT_TRUE(bytes(p).toStdString() == c.bytes) << "the file changed";
        EXPECT_EQ(QDir(path(".")).entryList(QDir::Files | QDir::Hidden).join(','), "hostile.xlsx");
        QFile::remove(QString::fromStdString(p));
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// Appends a row of one 96 MiB cell with room for little more than the row
// itself, in a process of its own; its exit code is 0 when the append
// failed as a workbook failure.
void appendWithoutRoom(const std::string& p) {
    const Rows rows = {{std::string(size_t(96) << 20, 'x')}};
    const long vmKiB = processStatus("VmSize:");
    const rlimit limit{rlim_t(vmKiB + (64 << 10)) << 10, RLIM_INFINITY};
    if (vmKiB <= 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    _exit(xlsx::writeXlsxRows(p, rows) == xlsx::kParseError ? 0 : 4);
}

}  // namespace
#endif

// Memory running out anywhere in the workbook layer is a failure it
// reports, not an exception that ends the program; nothing is written.
TEST_F(WorkbookTest, MemoryRunningOutIsAFailureNotAnEnd) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit the test could set";
#else
    const std::string p = file("big.xlsx");
    EXPECT_EXIT(appendWithoutRoom(p), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(QDir(path(".")).entryList(QDir::Files | QDir::Hidden).join(','), "");
#endif
}
