/*
 * Drives the FSU page through its named buttons against a simulated unit with device type 102. The
 * flows covered are structure-file download and upload, register-table CSV export and import,
 * register-map reads, output controls and clears, and pushed-data subscriptions. Each test queues
 * the file names and answers the dialogs will return in `prompt`, then clicks a button. It then
 * checks the boxes shown, the commands the unit's server recorded, and the records the simulated
 * device now holds. The helpers build expected payloads and count the page's own commands.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <cstring>
#include <memory>

#include "FsuOtherForm.h"
#include "FsuStructFile.h"
#include "GuiHarness.h"
#include "NotRegularFiles.h"
#include "PageKitFiles.h"
#include "PageKitRecords.h"
#include "SharedFolders.h"
#include "TslFsu.h"

using guitest::Box;
using guitest::bytesOf;
using guitest::child;
using guitest::click;
using guitest::GuiTest;
using guitest::SimUnit;

namespace {

// Expected box texts and file names hold Chinese, so literals are read as UTF-8 rather than
// Latin-1.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Copies the byte content so file bytes can be compared directly with device records.
devsim::Bytes bytes(const QByteArray& a) {
    return devsim::Bytes(a.begin(), a.end());
}

// A file that cannot be opened reads as empty, so it simply compares unequal to the expected
// content.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from this helper; the calling test goes on to its
// own checks.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The unit's commands this page sends, heartbeats left out.
size_t sent(const SimUnit& s) {
    size_t n = 0;
    // Requests() accumulates until ClearRequests, so callers compare against zero or a count taken
    // earlier.
    for (const auto& r : s.server->Requests())
        if (r.head.cmd != 1007 && r.head.cmd != 1001) ++n;
    return n;
}

// Builds the register map the page should send, zero-initialised so unused address slots stay 0.
// Addresses go two bytes apart from regAddr. The count is cut to 8 bits, so map(255, {}, 0) is
// count 0 with base 0.
Np_FsuRegisterMap map(uint8_t type, std::vector<uint16_t> addresses, uint32_t base) {
    Np_FsuRegisterMap m{};
    m.typeNo = type;
    m.count = static_cast<uint8_t>(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i)
        kit::store<uint16_t>(KIT_FIELD(m, regAddr) + 2 * i, addresses[i]);
    kit::store<uint32_t>(KIT_FIELD(m, platformBaseAddr), base);
    return m;
}

// The first entry carries the largest 32-bit base and the edge addresses 1 and 65535. The
// round-trip test expects requests only for typeNo 3 and 255, so the typeNo 0 entry and the bare
// string add no map request.
const QByteArray kStructFile = u(R"({"name": "机房一号",
 "data": [
  {"typeNo": 3, "plaformBaseAddr": 4294967295, "map": [{"regAddr": 1}, {"regAddr": 65535}, {"regAddr": 40001}]},
  {"typeNo": 0, "map": [{"regAddr": 9}]},
  {"typeNo": 255},
  "not an object"
 ]})")
                                   .toUtf8();

class FsuOtherFormTest : public GuiTest {
  protected:
    // The one box shown after a file dialog.
    Box afterDialog() {
        // Each file action shows the file dialog and then one result box. The last box is
        // returned, or an empty Box if none came, so text checks fail instead of indexing an empty
        // vector.
        const std::vector<Box> all = prompt.takeAll();
        EXPECT_EQ(all.size(), 2u) << "a file dialog and one box";
        return all.empty() ? Box{} : all.back();
    }
    // A fresh page for each test, so no state carries across tests.
    std::unique_ptr<FsuOtherForm> page = std::make_unique<FsuOtherForm>();
};

TEST_F(FsuOtherFormTest, StructFileDownloadThenUploadRoundTrips) {
    SimUnit& s = addDevice(102);
    s.device->PutRecord("fsuStructFile", {}, bytes(kStructFile));

    const QString file = path(u("结构文件.json"));
    prompt.files = {file};
    click(page.get(), "downloadButton");
    EXPECT_EQ(afterDialog().text, u("执行成功！"));
    EXPECT_EQ(readFile(file), kStructFile);

    // Empties the record and the request log so the upload's effects are seen alone.
    s.device->PutRecord("fsuStructFile", {}, {});
    s.server->ClearRequests();
    prompt.files = {file};
    click(page.get(), "uploadButton");
    EXPECT_EQ(afterDialog().text, u("执行成功！"));
    EXPECT_EQ(s.count(4057), 1u);
    const auto maps = s.requests(4056);
    ASSERT_EQ(maps.size(), 2u);
    // Traced from kStructFile: typeNo 3 with three addresses gives count 3 and base 0xFFFFFFFF.
    // The map-less, base-less typeNo 255 gives count 0 and base 0.
    EXPECT_EQ(maps[0].plain, bytesOf(map(3, {1, 65535, 40001}, 4294967295u)));
    EXPECT_EQ(maps[1].plain, bytesOf(map(255, {}, 0)));
    // The unit keeps the uploaded file byte for byte, key spelling included.
    EXPECT_EQ(s.device->GetRecord("fsuStructFile", {}), bytes(kStructFile));
}

TEST_F(FsuOtherFormTest, UploadRefusalsSendNothing) {
    SimUnit& s = addDevice(102);
    // Builds one typeNo 1 entry with n addresses; 101 is refused here, while exactly 100 is
    // accepted in the other upload test.
    auto entries = [](int n) {
        QByteArray m;
        for (int i = 0; i < n; ++i) m += QByteArray(i ? "," : "") + R"({"regAddr": 1})";
        return R"({"data": [{"typeNo": 1, "map": [)" + m + "]}]}";
    };
    // Every parse or range failure shows -14. The oversize file, "{}" plus 20479 spaces (20,481
    // bytes), shows -6 although its text would parse.
    struct Case {
        const char* what;
        QByteArray content;
        const char* box;
    } cases[] = {
        {"not JSON", "{\"data\": [", "执行失败！ret = -14,文件解析错误"},
        {"an array at the top", "[{\"typeNo\": 1}]", "执行失败！ret = -14,文件解析错误"},
        {"typeNo 256", R"({"data": [{"typeNo": 2}, {"typeNo": 256}]})", "执行失败！ret = -14,文件解析错误"},
        {"typeNo -1", R"({"data": [{"typeNo": -1}]})", "执行失败！ret = -14,文件解析错误"},
        {"typeNo 1.5", R"({"data": [{"typeNo": 1.5}]})", "执行失败！ret = -14,文件解析错误"},
        {"101 addresses", entries(101), "执行失败！ret = -14,文件解析错误"},
        {"regAddr 65536", R"({"data": [{"typeNo": 1, "map": [{"regAddr": 65536}]}]})",
         "执行失败！ret = -14,文件解析错误"},
        {"regAddr -1", R"({"data": [{"typeNo": 1, "map": [{"regAddr": -1}]}]})",
         "执行失败！ret = -14,文件解析错误"},
        {"base address past 32 bits", R"({"data": [{"typeNo": 1, "plaformBaseAddr": 4294967296}]})",
         "执行失败！ret = -14,文件解析错误"},
        {"20,481 bytes", "{}" + QByteArray(20479, ' '), "执行失败！ret = -6,响应解码失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One path is rewritten for each case, so no earlier file lingers.
        const QString file = path("refused.json");
        writeFile(file, c.content);
        prompt.files = {file};
        click(page.get(), "uploadButton");
        EXPECT_EQ(afterDialog().text, u(c.box));
        EXPECT_EQ(sent(s), 0u);
    }
    // A name that does not exist gives the open-failure box, -9.
    prompt.files = {path("missing.json")};
    click(page.get(), "uploadButton");
    EXPECT_EQ(afterDialog().text, u("执行失败！ret = -9,文件打开失败"));
    // An empty name stands for a cancelled dialog: only the dialog box is recorded.
    prompt.files = {QString()};
    click(page.get(), "uploadButton");
    EXPECT_EQ(prompt.takeAll().size(), 1u) << "a cancelled dialog shows nothing more";
    EXPECT_EQ(sent(s), 0u);
}

// What is no regular file is refused at once (a pipe would hold the window
// until some writer came) with the box of a file that cannot be opened.
TEST_F(FsuOtherFormTest, UploadRefusesWhatIsNoRegularFileAtOnce) {
    SimUnit& s = addDevice(102);
    // The special files are made beside the test's own temporary paths; each kind must return
    // within a second.
    const tsltest::NotRegularFiles files(QFileInfo(path("x")).absolutePath().toStdString());
    for (const auto& file : files.all()) {
        SCOPED_TRACE(file.kind);
        prompt.files = {QString::fromStdString(file.path)};
        files.ExpectBackWithinASecond([&] { click(page.get(), "uploadButton"); });
        EXPECT_EQ(afterDialog().text, u("执行失败！ret = -9,文件打开失败"));
        EXPECT_EQ(sent(s), 0u);
    }
}

// A structure file another user may have put in a folder others may change
// (as /tmp) is not read, and the box says how to have it read.
TEST_F(FsuOtherFormTest, UploadRefusesAnotherUsersFileWhereOthersMayChangeTheFolder) {
    // chown to another user needs root, so the case is skipped otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "another user's file takes root to make";
    SimUnit& s = addDevice(102);
    const QString shared = path("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    const QString file = shared + "/struct.json";
    writeFile(file, kStructFile);
    ASSERT_EQ(0, chown(QFile::encodeName(file).constData(), tsltest::kAnotherUser, tsltest::kAnotherUser));
    // Mode 01777 makes the folder writable by all with the sticky bit set, as /tmp is. The refusal
    // box then appends kit::placedByAnotherText.
    ASSERT_EQ(0, chmod(QFile::encodeName(shared).constData(), 01777));
    prompt.files = {file};
    click(page.get(), "uploadButton");
    EXPECT_EQ(afterDialog().text, u("执行失败！ret = -9,文件打开失败\n") + kit::placedByAnotherText());
    EXPECT_EQ(sent(s), 0u);
}

// These files are accepted although they carry few or no maps. Each still sends 4057 once and is
// stored unchanged on the device.
TEST_F(FsuOtherFormTest, UploadRoadsThatStillSendTheFile) {
    SimUnit& s = addDevice(102);
    struct Case {
        const char* what;
        QByteArray content;
        size_t maps;
    } cases[] = {
        {"no data", "{}", 0},
        {"empty data", R"({"data": []})", 0},
        {"100 addresses, 20,480 bytes", {}, 1},
    };
    QByteArray hundred = R"({"data": [{"typeNo": 1, "map": [)";
    for (int i = 0; i < 100; ++i) hundred += QByteArray(i ? "," : "") + R"({"regAddr": 1})";
    hundred += "]}]}";
    // Pads with spaces to exactly kStructFileMaxBytes, the largest size accepted; one byte more
    // gave -6 above.
    cases[2].content = hundred + QByteArray(kStructFileMaxBytes - hundred.size(), ' ');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.server->ClearRequests();
        const QString file = path("road.json");
        writeFile(file, c.content);
        prompt.files = {file};
        click(page.get(), "uploadButton");
        EXPECT_EQ(afterDialog().text, u("执行成功！"));
        EXPECT_EQ(s.count(4057), 1u);
        EXPECT_EQ(s.count(4056), c.maps);
        EXPECT_EQ(s.device->GetRecord("fsuStructFile", {}), bytes(c.content));
    }
}

TEST_F(FsuOtherFormTest, ADownloadThatCannotBeWrittenReportsAndLeavesNoFile) {
    SimUnit& s = addDevice(102);
    s.device->PutRecord("fsuStructFile", {}, bytes(kStructFile));
    // Makes out/target a folder, so a download aimed at it cannot create a file.
    ASSERT_TRUE(QDir(path("")).mkpath("out/target"));  // a folder where the file should go
    QDir dir(path("out"));
    for (const QString& target : {path("out/target"), path("out/missing/file.json")}) {
        SCOPED_TRACE(target.toStdString());
        prompt.files = {target};
        click(page.get(), "downloadButton");
        const Box b = afterDialog();
        EXPECT_EQ(b.kind, Prompt::Warning);
        EXPECT_EQ(b.text, u("执行失败！ret = -9,文件打开失败"));
        // Hidden files are listed too, so a leftover temporary file would also fail this check.
        EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList()) << "no partial file";
        // A target that cannot be written is known before the unit is asked.
        EXPECT_EQ(s.count(4058), 0u);
    }
    // Result code 4 from the unit appears in the box as ret = -1004, and no file may be left
    // behind.
    s.device->SetFault(4058, {devsim::Fault::ResultCode, 4});
    prompt.files = {path("file.json")};
    click(page.get(), "downloadButton");
    EXPECT_EQ(afterDialog().text, u("执行失败！ret = -1004,命令无效"));
    EXPECT_FALSE(QFile::exists(path("file.json")));
}

TEST_F(FsuOtherFormTest, RegisterTableCsvExportThenImportGivesTheSameTable) {
    SimUnit& s = addDevice(102);
    Np_FsuModbusHead head{};
    std::strcpy(head.names[0], "名称");
    std::strcpy(head.names[1], "Addr");
    s.device->PutRecord("fsuModbusHead", {}, bytesOf(head));
    std::vector<devsim::Bytes> rows;
    // Row values 0, 0.5 and 1.0 are exact in float, so a CSV round trip can be compared byte for
    // byte.
    for (uint8_t c = 0; c < 3; ++c) {
        Np_FsuModbusRecord r{};
        std::strcpy(r.cell0, c == 0 ? "一号泵" : "pump");
        r.cell10 = static_cast<uint16_t>(40000 + c);
        r.cell21 = 0.5f * c;
        rows.push_back(bytesOf(r));
        s.device->PutRecord("fsuModbusRow", {1, 1, c}, rows.back());
    }
    const QString file = path(u("寄存器表.csv"));
    prompt.files = {file};
    click(page.get(), "modbusExportButton");
    EXPECT_EQ(afterDialog().text, u("执行成功！"));
    ASSERT_TRUE(QFile::exists(file));

    // The head is zeroed before import, so its return to the exported names shows the import wrote
    // it.
    s.device->PutRecord("fsuModbusHead", {}, devsim::Bytes(1024, 0));
    prompt.files = {file};
    click(page.get(), "modbusImportButton");
    EXPECT_EQ(afterDialog().text, u("执行成功！"));
    EXPECT_EQ(s.device->GetRecord("fsuModbusHead", {}), bytesOf(head));
    for (uint8_t c = 0; c < 3; ++c) EXPECT_EQ(s.device->GetRecord("fsuModbusRow", {1, 1, c}), rows[c]);

    prompt.files = {path("missing.csv")};
    click(page.get(), "modbusImportButton");
    EXPECT_EQ(afterDialog().text, u("执行失败！ret = -9,文件打开失败"));
}

TEST_F(FsuOtherFormTest, MapReadShowsTheAddressesWithinTheRecord) {
    SimUnit& s = addDevice(102);
    // 0xFFFFFFF0 must show unsigned, as 4294967280, not as a negative number.
    Np_FsuRegisterMap m = map(9, {10, 65535, 300}, 0xFFFFFFF0u);
    s.device->PutRecord("fsuRegisterMap", {9}, bytesOf(m));
    child<QSpinBox>(page.get(), "mapSpinBox")->setValue(9);
    click(page.get(), "mapGetButton");
    EXPECT_TRUE(prompt.takeAll().empty()) << "a good map read shows no box";
    auto* index = child<QSpinBox>(page.get(), "mapDataSpinBox");
    auto* address = child<QLineEdit>(page.get(), "mapDataEdit");
    // Three addresses give index range 0..2; the address box follows the index.
    EXPECT_EQ(index->maximum(), 2);
    EXPECT_EQ(address->text(), "10");
    EXPECT_EQ(child<QLineEdit>(page.get(), "mapAddrEdit")->text(), "4294967280");
    index->setValue(1);
    EXPECT_EQ(address->text(), "65535");

    // A count of 200 clamps the index range to 0..99, one hundred slots, and the index resets to
    // 0.
    m.count = 200;  // more than the record holds
    s.device->PutRecord("fsuRegisterMap", {9}, bytesOf(m));
    click(page.get(), "mapGetButton");
    EXPECT_EQ(index->maximum(), 99);
    EXPECT_EQ(index->value(), 0);

    s.device->SetFault(4054, {devsim::Fault::ResultCode, 4});
    click(page.get(), "mapGetButton");
    // This box text has a space after the comma.
    EXPECT_EQ(prompt.take().text, u("执行失败！ret = -1004, 命令无效"));
}

TEST_F(FsuOtherFormTest, ControlsAndClears) {
    SimUnit& s = addDevice(102);
    // Combo index 15 is sent as output 16, and command index 2 as command 3, i.e. index plus one.
    // The second button always uses output 17.
    child<QComboBox>(page.get(), "alarmControlChannelComboBox")->setCurrentIndex(15);
    child<QComboBox>(page.get(), "alarmControlCmdComboBox")->setCurrentIndex(2);
    child<QComboBox>(page.get(), "alarm17ControlCmdComboBox")->setCurrentIndex(3);
    struct Case {
        const char* button;
        uint8_t output, command;
    } cases[] = {{"alarmControlButton", 16, 3}, {"alarm17ControlButton", 17, 4}};
    for (const Case& c : cases) {
        click(page.get(), c.button);
        EXPECT_EQ(prompt.take().text, u("执行成功！"));
        Np_FsuIOControl want{};
        want.output = c.output;
        want.command = c.command;
        EXPECT_EQ(s.lastPayload(4043), bytesOf(want));
    }

    // Answering No to the map clear's question must send no 4057. The two Modbus clears then
    // report success and send 4064 and 4068 once each.
    prompt.answers = {false};
    click(page.get(), "mapClearButton");
    EXPECT_EQ(prompt.take().kind, Prompt::Question);
    EXPECT_EQ(s.count(4057), 0u);
    click(page.get(), "modbusHeadClearButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    click(page.get(), "modbusDescClearButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    EXPECT_EQ(s.count(4064), 1u);
    EXPECT_EQ(s.count(4068), 1u);
}

TEST_F(FsuOtherFormTest, PushedDataShowsWhileSubscribedAndOnlyTheUnitsOwn) {
    SimUnit& s = addDevice(102);
    QAbstractItemModel* table = child<QTableView>(page.get(), "pushedDataView")->model();
    ASSERT_EQ(table->rowCount(), 4);
    const auto cell = [&](int row, int column) { return table->index(row, column).data().toString(); };
    const char* kinds[] = {"Modbus数据", "模拟量数据", "输入数据", "输出数据"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(cell(r, 0), u(kinds[r]));
        EXPECT_EQ(cell(r, 2), QString());
    }
    // Byte 3 is the last nonzero byte: the shown hex stops there but keeps the zero at byte 2,
    // giving "0k AB 00 0C".
    const auto record = [](size_t size, uint8_t first) {
        devsim::Bytes b(size, 0);
        b[0] = first;
        b[1] = 0xAB;
        b[3] = 0x0C;  // zeros after it are not shown, those before it are
        return b;
    };
    // Row k takes pushes of command 4800+k; column 1 shows the record size.
    const size_t sizes[] = {448, 848, 544, 576};

    // Subscribing asks nothing of the unit; each kind fills its own row.
    const size_t before = sent(s);
    click(page.get(), "modbusSubButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    EXPECT_EQ(sent(s), before);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kinds[k]);
        s.server->Push(4800 + k, record(sizes[k], static_cast<uint8_t>(k + 1)));
        ASSERT_TRUE(guitest::waitFor([&] { return !cell(k, 2).isEmpty(); }));
        EXPECT_EQ(cell(k, 1), QString::number(sizes[k]));
        EXPECT_EQ(cell(k, 2), QString("0%1 AB 00 0C").arg(k + 1));
    }
    // The newest record of a kind replaces the one shown.
    s.server->Push(4801, record(848, 9));
    EXPECT_TRUE(guitest::waitFor([&] { return cell(1, 2) == "09 AB 00 0C"; }));

    // Unsubscribed: the last records stay, nothing new comes.
    click(page.get(), "modbusUnsubButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    s.server->Push(4801, record(848, 7));
    // The predicate never holds, so this only runs events for 200 ms to let a late push arrive.
    guitest::waitFor([] { return false; }, 200);
    EXPECT_EQ(cell(1, 2), "09 AB 00 0C");

    // Another device made current: the first unit's data goes from the page
    // and no longer reaches it.
    click(page.get(), "modbusSubButton");
    prompt.take();
    s.server->Push(4802, record(544, 5));
    ASSERT_TRUE(guitest::waitFor([&] { return cell(2, 2) == "05 AB 00 0C"; }));
    // Making a new device current empties every row and ignores later pushes from the first unit.
    addDevice(102, "second");
    for (int r = 0; r < 4; ++r) EXPECT_EQ(cell(r, 2), QString()) << r;
    s.server->Push(4802, record(544, 6));
    guitest::waitFor([] { return false; }, 200);
    EXPECT_EQ(cell(2, 2), QString());

    // Another family's device has no such data.
    addDevice(100);
    click(page.get(), "modbusSubButton");
    EXPECT_EQ(prompt.take().kind, Prompt::Warning);
}

}  // namespace
