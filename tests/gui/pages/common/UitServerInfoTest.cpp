/*
 * Checks the server and manufacturer page against a simulated unit. Each test adds a device, then
 * either stores records in it or sets a fault, clicks the page's buttons by object name, and
 * compares the prompts taken from the harness and the payloads the unit last received. Reads fill
 * the widgets, and sets must send back exactly the bytes that were read or typed. Failed reads
 * leave every widget as it was, and deletes go out only after a confirming answer.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "GuiHarness.h"
#include "TslUit.h"
#include "UitServerInfo.h"

using guitest::bytesOf;
using guitest::child;
using guitest::click;
using guitest::GuiTest;

namespace {

// Each command code is the 105 passed to addDevice shifted into the high 16 bits plus a small
// number: kGetManuf is 105 × 65536 + 1 = 6881281, and the six codes run from there to 6881286.
constexpr uint32_t kGetManuf = (105u << 16) + 1;
constexpr uint32_t kSetManuf = (105u << 16) + 2;
constexpr uint32_t kDelManuf = (105u << 16) + 3;
constexpr uint32_t kGetServer = (105u << 16) + 4;
constexpr uint32_t kSetServer = (105u << 16) + 5;
constexpr uint32_t kDelServer = (105u << 16) + 6;

// Each accessor looks its widget up by object name on every call.
class UitPageTest : public GuiTest {
  protected:
    UitServerInfo page;
    QLineEdit* num() { return child<QLineEdit>(&page, "serverNumEdit"); }
    QCheckBox* enable() { return child<QCheckBox>(&page, "serverEnableCheckBox"); }
    QLineEdit* ip() { return child<QLineEdit>(&page, "serverIpEdit"); }
    QLineEdit* port() { return child<QLineEdit>(&page, "serverPortEdit"); }
    QComboBox* manuf() { return child<QComboBox>(&page, "manuftypeComboBox"); }
};

// Zero-initialised, so every byte the named fields do not cover is 0 and a byte-for-byte echo can
// be compared with bytesOf. The negative port checks that the sign survives the trip through the
// text edit.
Np_UitServerInfo served() {
    Np_UitServerInfo s{};
    s.serverNo = 7;
    s.enable = 1;
    std::strcpy(s.address, "192.168.100.200");
    s.port = -40001;
    return s;
}

}  // namespace

TEST_F(UitPageTest, ReadFillsTheWidgetsAndASetSendsTheSameBytes) {
    auto& unit = addDevice(105);
    // Before any read, the read-only number edit shows 0.
    EXPECT_EQ(num()->text(), "0");
    EXPECT_TRUE(num()->isReadOnly());

    const Np_UitServerInfo server = served();
    unit.device->PutRecord("uitServer", {}, bytesOf(server));
    click(&page, "serverGetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    EXPECT_EQ(num()->text(), "7");
    EXPECT_TRUE(enable()->isChecked());
    EXPECT_EQ(ip()->text(), "192.168.100.200");
    EXPECT_EQ(port()->text(), "-40001");
    // The set comes right after the read. Its payload must equal the stored record, so every
    // field, the number from the read-only edit included, is taken back from the widgets
    // unchanged.
    click(&page, "serverSetButton");
    EXPECT_EQ(prompt.take().kind, Prompt::Information);
    EXPECT_EQ(unit.lastPayload(kSetServer), bytesOf(server));

    // The index is what travels; an index no item shows is written back as it came.
    for (int32_t index : {2, 1, 5}) {
        Np_UitManufInfo m{};
        m.manufacturer = index;
        unit.device->PutRecord("uitManuf", {}, bytesOf(m));
        click(&page, "manufGetButton");
        prompt.take();
        // Indexes 2 and 1 select that item. Index 5 lies beyond the items, so the combo box shows
        // no selection (-1), yet the following set still sends 5.
        EXPECT_EQ(manuf()->currentIndex(), index <= 2 ? index : -1);
        click(&page, "manufSetButton");
        prompt.take();
        EXPECT_EQ(unit.lastPayload(kSetManuf), bytesOf(m)) << index;
    }
}

TEST_F(UitPageTest, FieldsTypedIntoTheWidgetsAreEncodedByteForByte) {
    auto& unit = addDevice(105);
    struct Case {
        const char* ip;
        bool enable;
        const char* port;
        const char* sentIp;
        int32_t sentPort;
    };
    // Cases run on one page in order, and each sets every edited field again, so no value carries
    // over. The second address is 18 characters and only its first 16 are expected. The third
    // leaves both edits empty and expects a zero port and an empty address.
    const Case cases[] = {
        {"10.0.0.1", false, "502", "10.0.0.1", 502},
        {"1234567890.1234567", true, "2147483647", "1234567890.12345", 2147483647},  // the field's 16 bytes
        {"", true, "", "", 0},
    };
    prompt.agreedUnread = {"服务端信息", "主机信息"};
    for (const Case& c : cases) {
        guitest::typeInto(ip(), QString::fromUtf8(c.ip));
        enable()->setChecked(c.enable);
        guitest::typeInto(port(), QString::fromUtf8(c.port));
        click(&page, "serverSetButton");
        EXPECT_EQ(prompt.take().kind, Prompt::Information);
        // serverNo stays 0 because no read ever filled the number edit. The address is copied
        // without a terminator, so a 16-byte address fills the field completely.
        Np_UitServerInfo expected{};
        expected.enable = c.enable ? 1 : 0;
        std::memcpy(expected.address, c.sentIp, std::strlen(c.sentIp));
        expected.port = c.sentPort;
        EXPECT_EQ(unit.lastPayload(kSetServer), bytesOf(expected)) << c.ip;
    }
    manuf()->setCurrentIndex(1);
    click(&page, "manufSetButton");
    prompt.take();
    Np_UitManufInfo m{};
    m.manufacturer = 1;
    EXPECT_EQ(unit.lastPayload(kSetManuf), bytesOf(m));
}

TEST_F(UitPageTest, AFailedReadShowsCodeAndTextAndChangesNothing) {
    auto& unit = addDevice(105);
    guitest::typeInto(ip(), "1.2.3.4");
    guitest::typeInto(port(), "80");
    manuf()->setCurrentIndex(2);
    unit.device->PutRecord("uitServer", {}, bytesOf(served()));
    // The stored record is present, yet with the fault in place both reads end in a warning
    // carrying the code and its text. The checks after the loop then find the typed values and the
    // unread defaults untouched.
    unit.device->SetFault(0, {devsim::Fault::ResultCode, 4});
    for (const char* button : {"serverGetButton", "manufGetButton"}) {
        click(&page, button);
        const guitest::Box b = prompt.take();
        EXPECT_EQ(b.kind, Prompt::Warning);
        EXPECT_EQ(b.text, QString::fromUtf8("执行失败！ret = -1004, 命令无效"));
    }
    EXPECT_EQ(num()->text(), "0");
    EXPECT_FALSE(enable()->isChecked());
    EXPECT_EQ(ip()->text(), "1.2.3.4");
    EXPECT_EQ(port()->text(), "80");
    EXPECT_EQ(manuf()->currentIndex(), 2);
}

TEST_F(UitPageTest, DeletingAsksFirstAndNoSendsNothing) {
    auto& unit = addDevice(105);
    const std::pair<const char*, uint32_t> deletes[] = {{"serverDelButton", kDelServer},
                                                        {"manufDelButton", kDelManuf}};
    for (const auto& d : deletes) {
        // The first click is answered no: only the question box appears and the delete count stays
        // 0. The second is answered yes: the question plus a result box, and exactly one delete
        // command.
        prompt.answers = {false};
        click(&page, d.first);
        EXPECT_EQ(prompt.take().kind, Prompt::Question);
        EXPECT_EQ(unit.count(d.second), 0u);
        prompt.answers = {true};
        click(&page, d.first);
        EXPECT_EQ(prompt.takeAll().size(), 2u);
        EXPECT_EQ(unit.count(d.second), 1u);
    }
    // Deleting never triggers a read of either section.
    EXPECT_EQ(unit.count(kGetServer) + unit.count(kGetManuf), 0u);
}
