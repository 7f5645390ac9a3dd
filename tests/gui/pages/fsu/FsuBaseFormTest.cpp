/*
 * Exercises the unit's base parameter page: device parameters, the IP and MAC binding lists, and
 * sixteen user accounts on their tabs. Each test stores records in the simulated unit through put,
 * clicks get and set buttons by object name, and compares prompts and payloads. Stored records are
 * filled with marker bytes so that any field the page does not carry through shows up. Reserved
 * bytes must go out zero, and values a field cannot hold are refused before anything is sent. A
 * failed read stops at the failing command and leaves widgets as they were.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "FsuBaseForm.h"
#include "FsuPageTest.h"
#include "FsuUserWidget.h"
#include "GuiHarness.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "TslFsu.h"

using guitest::bytesOf;
using guitest::child;
using guitest::click;

namespace {

// Command codes that payloads, requests and counts are looked up by.
constexpr uint32_t kGetUser = 4001, kSetUser = 4003;
constexpr uint32_t kGetIp = 4005, kSetIp = 4006, kClearIp = 4007;
constexpr uint32_t kGetMac = 4008, kSetMac = 4009, kClearMac = 4010;
constexpr uint32_t kGetBase = 4011, kSetBase = 4012, kClearBase = 4013;

const QString kOk = QString::fromUtf8("执行成功！");

class FsuBaseFormTest : public FsuPageTest<FsuBaseForm> {
  protected:
    void put(const std::string& group, const devsim::Bytes& key, const devsim::Bytes& record) {
        unit->device->PutRecord(group, key, record);
    }
    // Each user tab is found by the object name user_ followed by its number, 1 to 16.
    FsuUserWidget* tab(int n) { return child<FsuUserWidget>(&page, QString("user_%1").arg(n).toLatin1()); }
};

// A user record with distinct values; reserved bytes as `filler`.
Np_FsuUserData user(int index, uint8_t filler) {
    Np_FsuUserData u;
    // The filler covers every byte, spare and reserved ones included, before the named fields are
    // set. For example, index 5 with filler 0xEE gives name user5x, password p@ss#5!, valid 1 and
    // permissions 1 | 0x7C = 0x7D.
    std::memset(&u, filler, sizeof u);
    u.index = static_cast<uint8_t>(index);
    kit::copyText(u.name, QString("user%1x").arg(index));
    kit::copyText(u.password, QString("p@ss#%1!").arg(index));
    u.valid = index % 2;
    const int32_t permissions = index % 4;
    // Bits above the low two are set only when a filler is given, so reading such a record and
    // then setting it tests that those bits go out zero.
    kit::store(KIT_FIELD(u, permissions), permissions | (filler ? 0x7C : 0));
    return u;
}

Np_FsuUserData sentUser(int index) {
    // This record with filler 0 is what a set of that tab must produce after reading user(index,
    // 0xEE): permissions reduced to index % 4, spare and reserved bytes zero.
    Np_FsuUserData u = user(index, 0);
    return u;
}

}  // namespace

TEST_F(FsuBaseFormTest, BaseParametersRoundTripWithReservedBytesZero) {
    Np_FsuDeviceInfo served;
    std::memset(&served, 0xA5, sizeof served);  // reserved bytes are not read
    served.modbusUpload = 1;
    served.analogUpload = 0;
    served.inputUpload = 1;
    served.outputUpload = 0;
    // 4000000001 is above the largest signed 32-bit value, so the edit must show it as unsigned.
    kit::store<uint32_t>(KIT_FIELD(served, uploadInterval), 4000000001u);
    served.storageEnable = 1;
    kit::store<uint32_t>(KIT_FIELD(served, normalRecordInterval), 123456);
    kit::store<uint32_t>(KIT_FIELD(served, alarmRecordInterval), 654321);
    // The buzzer fields hold an off flag. Value 0 turns the tamper check box on and 1 leaves the
    // motion check box off, as the assertions after the read show.
    served.tamperBuzzerOff = 0;
    served.motionBuzzerOff = 1;
    served.modbusTcpId = 201;
    served.frameIntervalA = 150;
    served.frameIntervalB = 17;
    kit::store<uint16_t>(KIT_FIELD(served, responseTimeout), 777);
    put("fsuDeviceInfo", {}, bytesOf(served));

    click(&page, "baseGetButton");
    EXPECT_EQ(prompt.take().text, kOk);
    EXPECT_EQ(w<QLineEdit>("uploadTimeEdit")->text(), "4000000001");
    EXPECT_TRUE(w<QCheckBox>("breakCheckBox")->isChecked()) << "buzzer off 0: the buzzer is on";
    EXPECT_FALSE(w<QCheckBox>("moveCheckBox")->isChecked());
    EXPECT_EQ(w<QSpinBox>("timeoutSpinBox")->value(), 777);

    click(&page, "baseSetButton");
    EXPECT_EQ(prompt.take().text, kOk);
    // Every field read must come back unchanged; only the reserved bytes are expected as zero
    // instead of 0xA5.
    Np_FsuDeviceInfo expected = served;
    std::memset(expected.reserved, 0, sizeof expected.reserved);
    EXPECT_EQ(unit->lastPayload(kSetBase), bytesOf(expected));
}

TEST_F(FsuBaseFormTest, BaseParameterEncodings) {
    struct Case {
        const char* what;
        std::function<void(FsuBaseForm&)> edit;
        size_t offset;
        devsim::Bytes bytes;  // expected at offset
    };
    // Cases run in order on the same page, each leaving its edit in place. Only the bytes at each
    // case's offset are compared, so earlier edits do not interfere. Offsets are: tamper buzzer
    // 17, motion buzzer 18, normal interval 9 and alarm interval 13 as four bytes each, and
    // time-out 22 as two bytes, low byte first, so 1000 = 0x03E8 gives E8 03.
    const Case cases[] = {
        {"tamper buzzer unchecked: off",
         [](FsuBaseForm& p) { child<QCheckBox>(&p, "breakCheckBox")->setChecked(false); },
         17,
         {1}},
        {"tamper buzzer checked: on",
         [](FsuBaseForm& p) { child<QCheckBox>(&p, "breakCheckBox")->setChecked(true); },
         17,
         {0}},
        {"motion buzzer unchecked: off",
         [](FsuBaseForm& p) { child<QCheckBox>(&p, "moveCheckBox")->setChecked(false); },
         18,
         {1}},
        {"empty sends 0",
         [](FsuBaseForm& p) { child<QLineEdit>(&p, "normalTimeEdit")->setText(""); },
         9,
         {0, 0, 0, 0}},
        {"largest unsigned 32-bit",
         [](FsuBaseForm& p) { child<QLineEdit>(&p, "alarmTimeEdit")->setText("4294967295"); },
         13,
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"time-out at its top",
         [](FsuBaseForm& p) { child<QSpinBox>(&p, "timeoutSpinBox")->setValue(1000); },
         22,
         {0xE8, 0x03}},
    };
    // No read precedes these sets.
    prompt.agreedUnread = {"基础参数"};
    for (const Case& c : cases) {
        c.edit(page);
        click(&page, "baseSetButton");
        EXPECT_EQ(prompt.take().text, kOk) << c.what;
        const devsim::Bytes sent = unit->lastPayload(kSetBase);
        // The payload must be the full record size before the slice is taken from it.
        ASSERT_EQ(sent.size(), sizeof(Np_FsuDeviceInfo));
        EXPECT_EQ(devsim::Bytes(sent.begin() + c.offset, sent.begin() + c.offset + c.bytes.size()), c.bytes)
            << c.what;
    }

    // A time-out the spin box cannot show is shown and sent as its top.
    Np_FsuDeviceInfo served{};
    // 40000 is beyond the spin box's top, so after the read it shows 1000.
    kit::store<uint16_t>(KIT_FIELD(served, responseTimeout), 40000);
    put("fsuDeviceInfo", {}, bytesOf(served));
    click(&page, "baseGetButton");
    prompt.take();
    EXPECT_EQ(w<QSpinBox>("timeoutSpinBox")->value(), 1000);

    // An interval beyond its field, or no number, is refused, nothing sent.
    const size_t before = unit->count(kSetBase);
    // 4294967296 is one more than 2^32 − 1, -1 is below zero, and abc is not a number. Each gives
    // the same range warning, and the set count stays where it was.
    for (const char* text : {"4294967296", "-1", "abc"}) {
        w<QLineEdit>("uploadTimeEdit")->setText(text);
        click(&page, "baseSetButton");
        const guitest::Box b = prompt.take();
        EXPECT_EQ(b.kind, Prompt::Warning) << text;
        EXPECT_EQ(b.text, QString::fromUtf8("上送时间间隔(min)的取值范围为0~4294967295")) << text;
    }
    EXPECT_EQ(unit->count(kSetBase), before);
}

TEST_F(FsuBaseFormTest, BindingsRoundTripFullLengthTexts) {
    Np_FsuIpBindParams ip;
    // Marker bytes are 0x5A and 0x3C. The third IP and the second MAC are empty, so an empty entry
    // must also survive the round trip.
    std::memset(&ip, 0x5A, sizeof ip);
    ip.enable = 1;
    const char* ips[] = {"192.168.100.200", "10.0.0.1", "", "172.16.254.3"};
    for (int i = 0; i < 4; ++i) kit::copyText(ip.ip[i], ips[i]);
    put("fsuIpBind", {}, bytesOf(ip));
    Np_FsuMacBindParams mac;
    std::memset(&mac, 0x3C, sizeof mac);
    mac.enable = 1;
    const char* macs[] = {"AA:BB:CC:DD:EE:01", "", "00:11:22:33:44:55", "a0:b1:c2:d3:e4:f5"};
    for (int i = 0; i < 4; ++i) kit::copyText(mac.mac[i], macs[i]);
    put("fsuMacBind", {}, bytesOf(mac));

    click(&page, "ipBindGetButton");
    click(&page, "macBindGetButton");
    EXPECT_EQ(prompt.takeAll().size(), 2u);
    // Edits are numbered from 1: edit 1 holds the first address and edit 4 the last MAC.
    EXPECT_EQ(w<QLineEdit>("ipBindEdit_1")->text(), "192.168.100.200");
    EXPECT_EQ(w<QLineEdit>("macBindEdit_4")->text(), "a0:b1:c2:d3:e4:f5");
    click(&page, "ipBindSetButton");
    click(&page, "macBindSetButton");
    EXPECT_EQ(prompt.takeAll().size(), 2u);

    std::memset(ip.reserved, 0, sizeof ip.reserved);
    std::memset(mac.reserved, 0, sizeof mac.reserved);
    EXPECT_EQ(unit->lastPayload(kSetIp), bytesOf(ip));
    EXPECT_EQ(unit->lastPayload(kSetMac), bytesOf(mac));
    // The 15-character address occupies bytes 0 to 14, so byte 15 of the expected record holds a
    // terminator, not the 0x5A marker.
    EXPECT_EQ(ip.ip[0][15], 0);

    // Unchecked sends 0.
    w<QCheckBox>("ipBindCheckBox")->setChecked(false);
    click(&page, "ipBindSetButton");
    prompt.take();
    // The enable flag is the first payload byte.
    EXPECT_EQ(unit->lastPayload(kSetIp)[0], 0);
}

TEST_F(FsuBaseFormTest, ClearsAskFirst) {
    expectClearAsks("baseClearButton", kClearBase);
    expectClearAsks("ipBindClearButton", kClearIp);
    expectClearAsks("macBindClearButton", kClearMac);
}

TEST_F(FsuBaseFormTest, AFailedReadChangesNoWidget) {
    // Values set before the fault must still be there after the failed reads.
    w<QLineEdit>("uploadTimeEdit")->setText("12");
    w<QLineEdit>("ipBindEdit_2")->setText("1.2.3.4");
    unit->device->SetFault(0, {devsim::Fault::ResultCode, 4});
    click(&page, "baseGetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1004, 命令无效"));
    click(&page, "ipBindGetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1004, 命令无效"));
    EXPECT_EQ(w<QLineEdit>("uploadTimeEdit")->text(), "12");
    EXPECT_EQ(w<QLineEdit>("ipBindEdit_2")->text(), "1.2.3.4");
    // The MAC set follows no read. With the fault still in place it fails, and its text has no
    // space after the comma.
    prompt.agreedUnread = {"MAC绑定"};
    click(&page, "macBindSetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1004,命令无效"));
}

TEST_F(FsuBaseFormTest, UsersRoundTripAllSixteenAndSetTheFrontTab) {
    // Each record is keyed by its index byte and filled with 0xEE, so permissions carry the extra
    // 0x7C bits and the spare bytes are nonzero.
    for (int i = 1; i <= 16; ++i) put("fsuUser", {static_cast<uint8_t>(i)}, bytesOf(user(i, 0xEE)));
    EXPECT_EQ(page.findChild<QTabWidget*>("tabWidget")->currentIndex(), 0);

    click(&page, "userGetButton");
    // One click sends sixteen reads but raises one prompt.
    EXPECT_EQ(prompt.take().text, kOk) << "one success box for sixteen reads";
    const auto reads = unit->requests(kGetUser);
    ASSERT_EQ(reads.size(), 16u);
    // Reads go out in index order: request i carries index i + 1 in its first byte.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(reads[i].plain[0], i + 1);
    EXPECT_EQ(child<QLineEdit>(tab(5), "usernameEdit")->text(), "user5x");
    EXPECT_EQ(child<QLineEdit>(tab(5), "passwordEdit")->text(), "p@ss#5!");

    // Tabs are chosen out of order. The set sends only the front tab's user, and the payload must
    // match sentUser for that tab's index.
    for (int n : {1, 16, 3, 2}) {
        page.findChild<QTabWidget*>("tabWidget")->setCurrentIndex(n - 1);
        click(&page, "userSetButton");
        EXPECT_EQ(prompt.take().text, kOk);
        // Permissions beyond the two bits, the spare byte and the reserved bytes go out zero.
        EXPECT_EQ(unit->lastPayload(kSetUser), bytesOf(sentUser(n))) << "tab " << n;
    }
}

TEST_F(FsuBaseFormTest, UserPermissionsAndEditRules) {
    FsuUserWidget* t = tab(1);
    struct Case {
        bool config, update;
        int32_t sent;
    } cases[] = {{true, false, 1}, {false, true, 2}, {true, true, 3}, {false, false, 0}};
    for (const Case& c : cases) {
        child<QCheckBox>(t, "configCheckBox")->setChecked(c.config);
        child<QCheckBox>(t, "updateCheckBox")->setChecked(c.update);
        Np_FsuUserData u{};
        t->getUserData(u);
        EXPECT_EQ(kit::load<int32_t>(KIT_CFIELD(u, permissions)), c.sent);
    }

    QLineEdit* name = child<QLineEdit>(t, "usernameEdit");
    // Characters other than letters and digits are dropped as they are typed.
    guitest::typeInto(name, "ab-c_d 1");
    EXPECT_EQ(name->text(), "abcd1") << "letters and digits only";
    // Input stops at 16 characters, the field's length.
    guitest::typeInto(name, "ABCDEFGHIJ123456789");
    EXPECT_EQ(name->text(), "ABCDEFGHIJ123456");
    Np_FsuUserData u{};
    t->getUserData(u);
    // Sixteen characters fill the 16-byte field, so no terminator follows them.
    EXPECT_EQ(std::string(u.name, 16), "ABCDEFGHIJ123456") << "fills its field, no NUL";

    QLineEdit* password = child<QLineEdit>(t, "passwordEdit");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The check box switches the password edit between hidden and plain echo.
    child<QCheckBox>(t, "passwordCheckBox")->setChecked(true);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    child<QCheckBox>(t, "passwordCheckBox")->setChecked(false);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

// An enabled account that may change the unit's settings is never given an
// empty password: anyone could log in with those rights.
TEST_F(FsuBaseFormTest, AnEnabledAccountThatMayConfigureIsNeverWrittenWithoutAPassword) {
    const struct {
        int tab;
        const char *name, *password;
        bool valid, config, update;
        const char* refusal;  // null: sent
    } cases[] = {
        {1, "admin", "", true, true, false, "用户admin的密码不能为空！"},
        {3, "", "", true, true, true, "用户3的密码不能为空！"},  // no name yet: the tab's number
        {1, "admin", "pw1", true, true, false, nullptr},
        {1, "admin", "", false, true, false, nullptr},  // disabled
        {1, "admin", "", true, false, true, nullptr},   // may upgrade, not configure
    };
    prompt.agreedUnread = {"用户信息"};  // typed, never read
    // The first two cases are refused: an enabled account with configuration rights and an empty
    // password. The warning names the user, or the tab number when the name is empty. The other
    // three are sent as typed: one with a password, one disabled account, and one with update
    // rights but no configuration.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password);
        QTabWidget* tabs = page.findChild<QTabWidget*>("tabWidget");
        tabs->setCurrentIndex(c.tab - 1);
        FsuUserWidget* t = tab(c.tab);
        child<QLineEdit>(t, "usernameEdit")->setText(c.name);
        child<QLineEdit>(t, "passwordEdit")->setText(c.password);
        child<QCheckBox>(t, "validCheckBox")->setChecked(c.valid);
        child<QCheckBox>(t, "configCheckBox")->setChecked(c.config);
        child<QCheckBox>(t, "updateCheckBox")->setChecked(c.update);
        // The count is taken before the click so that a refusal can be shown to send nothing.
        const size_t before = unit->count(kSetUser);
        click(&page, "userSetButton");
        const guitest::Box b = prompt.take();
        if (c.refusal) {
            EXPECT_EQ(b.kind, Prompt::Warning);
            EXPECT_EQ(b.text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(unit->count(kSetUser), before) << "nothing sent";
            continue;
        }
        EXPECT_EQ(b.text, kOk);
        // The sent record carries the tab's number as index, the typed password, and the valid
        // flag as 0 or 1.
        const auto sent = guitest::recordOf<Np_FsuUserData>(unit->lastPayload(kSetUser));
        EXPECT_EQ(sent.index, c.tab);
        EXPECT_EQ(std::string(sent.password), c.password);
        EXPECT_EQ(sent.valid, c.valid ? 1 : 0);
    }
}

TEST_F(FsuBaseFormTest, AUserReadThatFailsStopsWhereItFailed) {
    for (int i = 1; i <= 16; ++i) put("fsuUser", {static_cast<uint8_t>(i)}, bytesOf(user(i, 0)));
    // Every tab starts with the name old, so a tab the read did not reach keeps it.
    for (int i = 1; i <= 16; ++i) child<QLineEdit>(tab(i), "usernameEdit")->setText("old");
    // The handler answers index 5 with status 4 and no record, and every other index with status 0
    // and that user's record.
    unit->device->SetHandler(kGetUser, [](const devsim::Request& r) -> std::optional<devsim::Bytes> {
        if (r.plain[0] == 5) return devsim::StatusPayload(4);
        Np_FsuUserData u = user(r.plain[0], 0);
        return devsim::StatusPayload(0, bytesOf(u));
    });
    click(&page, "userGetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1004,命令无效"));
    // Reads stop at the failing one. Indexes 1 to 5 were requested, so tabs 1 to 4 hold the read
    // names and tabs 5 to 16 keep old.
    EXPECT_EQ(unit->count(kGetUser), 5u);
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(child<QLineEdit>(tab(i), "usernameEdit")->text(), i < 5 ? QString("user%1x").arg(i) : "old")
            << "tab " << i;
}

TEST_F(FsuBaseFormTest, UserReadWithoutALoginSendsNothing) {
    // After this second device is added, the user read fails with ret = -1, and neither the
    // offline device nor the first unit receives a user read.
    auto& offline = addDevice(102, "offline", false, true);
    click(&page, "userGetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1,无效句柄"));
    EXPECT_EQ(offline.count(kGetUser) + unit->count(kGetUser), 0u);
}
