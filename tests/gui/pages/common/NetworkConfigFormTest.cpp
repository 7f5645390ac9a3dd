/*
 * Drives the network configuration page against a simulated device. Each test stores records on
 * the device, clicks a group's read or set button by object name, and checks the prompts, the
 * widgets and the exact bytes of the last payload sent under a command number. A read fills
 * widgets from a record, and a set must send back that same record, including values no widget
 * item shows. Typed values are cut or refused so they fit their fields. A failed read reports the
 * device's result and leaves both the widgets and the record a later set sends unchanged.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>

#include "GuiHarness.h"
#include "NetworkConfigForm.h"
#include "PageKitRecords.h"
#include "PageKitTimes.h"

using guitest::bytesOf;
using guitest::child;
using guitest::click;
using guitest::GuiTest;

namespace {

// Owns the page under test; the helpers fetch its child widgets by object name through the
// harness.
class NetworkPageTest : public GuiTest {
  protected:
    NetworkConfigForm page;
    QLineEdit* edit(const char* name) { return child<QLineEdit>(&page, name); }
    QComboBox* combo(const char* name) { return child<QComboBox>(&page, name); }
    QCheckBox* check(const char* name) { return child<QCheckBox>(&page, name); }

    // Every widget a read fills, as text.
    QStringList snapshot() {
        QStringList s;
        // Each entry pairs an object name with its value, so two snapshots of the same page
        // compare equal only if every edit text, combo index and check state matches; the order
        // follows findChildren on the same widget tree.
        for (QLineEdit* e : page.findChildren<QLineEdit*>()) s << e->objectName() + "=" + e->text();
        for (QComboBox* c : page.findChildren<QComboBox*>())
            s << c->objectName() + "=" + QString::number(c->currentIndex());
        for (QCheckBox* c : page.findChildren<QCheckBox*>())
            s << c->objectName() + "=" + QString::number(c->isChecked());
        // The time label has no editable value, so its whole text is taken.
        s << child<QLabel>(&page, "timeLabel")->text();
        return s;
    }
};

// Builds a network record with a fixed mask, gateway and port, so the two cards differ only in
// mode and ip.
Np_DeviceNetworkInfo network(uint8_t mode, const char* ip) {
    Np_DeviceNetworkInfo n{};
    n.mode = mode;
    std::strcpy(n.ip, ip);
    std::strcpy(n.mask, "255.255.254.000");
    std::strcpy(n.gateway, "192.168.100.254");
    // Negative on purpose: the read is expected to show -50001 in the port edit, so the value must
    // survive both ways as a signed number.
    n.port = -50001;
    return n;
}

}  // namespace

TEST_F(NetworkPageTest, ReadsFillTheWidgetsAndSetsSendTheSameBytes) {
    auto& unit = addDevice(100);
    // Both cards, each to its own exports; a mode no item shows is written back as it came.
    const Np_DeviceNetworkInfo first = network(1, "192.168.100.101");
    const Np_DeviceNetworkInfo second = network(7, "10.1.2.3");
    unit.device->PutRecord("network1", {}, bytesOf(first));
    unit.device->PutRecord("network2", {}, bytesOf(second));
    // One row per card: the combo index to pick, the record the device serves for it, the command
    // whose last payload must equal that record, and the mode combo index expected after the read.
    struct Card {
        int index;
        const Np_DeviceNetworkInfo& served;
        uint32_t setCmd;
        int shownMode;
    };
    // Card 0 serves mode 1 and shows index 1; card 1 serves mode 7, which leaves the mode combo at
    // -1 with nothing selected, yet its set must still send 7.
    for (const Card& card : {Card{0, first, 1028, 1}, Card{1, second, 1048, -1}}) {
        combo("netCardComboBox")->setCurrentIndex(card.index);
        click(&page, "netGetButton");
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
        EXPECT_EQ(combo("modeComboBox")->currentIndex(), card.shownMode);
        EXPECT_EQ(edit("ipEdit")->text(), QString::fromLatin1(card.served.ip));
        EXPECT_EQ(edit("portEdit")->text(), "-50001");
        click(&page, "netSetButton");
        // Discards the set's prompt so the next card's read prompt is the one checked.
        prompt.take();
        EXPECT_EQ(unit.lastPayload(card.setCmd), bytesOf(card.served)) << card.index;
    }
    EXPECT_EQ(unit.count(1027), 1u);
    EXPECT_EQ(unit.count(1047), 1u);

    Np_NtpInfo ntp{};
    ntp.enable = 1;
    std::strcpy(ntp.serverIp, "202.120.002.101");
    ntp.serverPort = 123;
    unit.device->PutRecord("ntp", {}, bytesOf(ntp));
    click(&page, "ntpGetButton");
    click(&page, "ntpSetButton");
    // One prompt from the read and one from the set.
    EXPECT_EQ(prompt.takeAll().size(), 2u);
    EXPECT_EQ(unit.lastPayload(1011), bytesOf(ntp));

    Np_DeviceRs485Info rs{};
    rs.upstream = {115200, 9, 2, 2};
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so the edit can show it only if
    // the field is taken as unsigned.
    kit::store<uint32_t>(KIT_FIELD(rs.downstream, baudRate), 4000000000u);
    rs.downstream.dataBits = 8;
    rs.downstream.stopBits = 1;
    rs.downstream.parity = 1;
    unit.device->PutRecord("rs485", {}, bytesOf(rs));
    click(&page, "rs485GetButton");
    EXPECT_EQ(edit("downBaudrateEdit")->text(), "4000000000");
    // The up parity value 2 selects the item whose text starts with 2-.
    EXPECT_EQ(combo("upParityComboBox")->currentText(), QString::fromUtf8("2-奇校验"));
    click(&page, "rs485SetButton");
    EXPECT_EQ(prompt.takeAll().size(), 2u);
    EXPECT_EQ(unit.lastPayload(1043), bytesOf(rs));

    Np_DeviceInfo info{};
    std::strcpy(info.serialNo, "SN-0001");
    std::strcpy(info.deviceName, "东门控制器");
    std::strcpy(info.deviceModel, "AC-400");
    std::strcpy(info.mac, "00:11:22:33:44:55");
    std::strcpy(info.protocolVersion, "2.0");
    std::strcpy(info.firmwareVersion, "V1.2.3");
    std::strcpy(info.hardwareVersion, "HW-B");
    unit.device->PutRecord("deviceInfo", {}, bytesOf(info));
    click(&page, "baseGetButton");
    EXPECT_EQ(edit("macEdit")->text(), "00:11:22:33:44:55");
    EXPECT_EQ(edit("hardwareEdit")->text(), "HW-B");
    EXPECT_FALSE(edit("serialEdit")->isEnabled());
    click(&page, "baseSetButton");
    EXPECT_EQ(prompt.takeAll().size(), 2u);
    // The set sends only name and model in their own record, not the whole device info record that
    // was read.
    Np_DeviceNameInfo name{};
    std::strcpy(name.name, "东门控制器");
    std::strcpy(name.model, "AC-400");
    EXPECT_EQ(unit.lastPayload(1026), bytesOf(name));

    const Np_Time t{2031, 12, 30, 23, 58, 59, 0};
    unit.device->PutRecord("time", {}, bytesOf(t));
    click(&page, "timeGetButton");
    prompt.take();
    // The record's fields appear in the label as year-month-day hour:minute:second.
    EXPECT_EQ(child<QLabel>(&page, "timeLabel")->text(), QString::fromUtf8("当前时间: 2031-12-30 23:58:59"));
}

TEST_F(NetworkPageTest, TheClockAndTypedFieldsAreEncodedByteForByte) {
    auto& unit = addDevice(101);
    // A running clock sends the computer's time; a stopped one what the edit shows.
    ASSERT_TRUE(check("timeSyncCheckBox")->isChecked());
    click(&page, "timeSetButton");
    prompt.take();
    const Np_Time now = kit::toNpTime(QDateTime::fromSecsSinceEpoch(clock.seconds));
    EXPECT_EQ(unit.lastPayload(1009), bytesOf(now));
    check("timeSyncCheckBox")->setChecked(false);
    // Moving the clock by an hour after unchecking makes sure the second payload comes from the
    // edit's 2025-02-03 04:05:06, not from the clock.
    clock.seconds += 3600;
    child<QDateTimeEdit>(&page, "timeEdit")->setDateTime(QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)));
    click(&page, "timeSetButton");
    prompt.take();
    const Np_Time chosen{2025, 2, 3, 4, 5, 6, 0};
    EXPECT_EQ(unit.lastPayload(1009), bytesOf(chosen));

    // Addresses are cut to their 16-byte fields; names are cut while typed, on whole characters.
    // (Typed, never read: each group is sent once the user agrees.)
    prompt.agreedUnread = {"网络配置", "NTP配置", "基础信息"};
    // The 18-character ip keeps its first 16 bytes, 1234567890.12345, with no room left for a
    // terminator inside the field, hence memcpy in the expected record.
    guitest::typeInto(edit("ipEdit"), "1234567890.1234567");
    guitest::typeInto(edit("maskEdit"), "255.0.0.0");
    guitest::typeInto(edit("portEdit"), "8000");
    combo("modeComboBox")->setCurrentIndex(0);
    click(&page, "netSetButton");
    prompt.take();
    // Starts from zero: the gateway was never typed and mode index 0 gives mode 0, so both stay
    // zero bytes.
    Np_DeviceNetworkInfo net{};
    std::memcpy(net.ip, "1234567890.12345", sizeof net.ip);
    std::strcpy(net.mask, "255.0.0.0");
    net.port = 8000;
    EXPECT_EQ(unit.lastPayload(1028), bytesOf(net));

    guitest::typeInto(edit("ntpIpEdit"), "ntp.example.internal");
    check("ntpEnableCheckBox")->setChecked(false);
    // An empty port and a cleared enable box both encode as zero, so the expected NTP record holds
    // only the cut address.
    guitest::typeInto(edit("ntpPortEdit"), "");
    click(&page, "ntpSetButton");
    prompt.take();
    Np_NtpInfo ntp{};
    // ntp.example.internal is 20 characters; its first 16 fill the server address field.
    std::memcpy(ntp.serverIp, "ntp.example.inte", sizeof ntp.serverIp);
    EXPECT_EQ(unit.lastPayload(1011), bytesOf(ntp));

    guitest::typeInto(edit("nameEdit"), QString::fromUtf8("设备名称设备名称设备名称x"));
    // Ten three-byte characters plus x make 31 bytes; an 11th character would have made 33, so it
    // and the 12th are refused while the final x still fits.
    EXPECT_EQ(edit("nameEdit")->text(), QString::fromUtf8("设备名称设备名称设备x"));
    guitest::typeInto(edit("modelEdit"), "M");
    click(&page, "baseSetButton");
    prompt.take();
    Np_DeviceNameInfo name{};
    std::strcpy(name.name, "设备名称设备名称设备x");
    std::strcpy(name.model, "M");
    EXPECT_EQ(unit.lastPayload(1026), bytesOf(name));

    // A baud rate no field can hold is refused before anything is sent.
    guitest::typeInto(edit("upBaudrateEdit"), "9600");
    // setText skips the typing path; 4294967296 is 2^32, one more than a 32-bit field holds.
    edit("downBaudrateEdit")->setText("4294967296");
    click(&page, "rs485SetButton");
    EXPECT_EQ(prompt.take().kind, Prompt::Warning);
    EXPECT_EQ(unit.count(1043), 0u);
}

// The device keeps one name: what "配置" set is what the next "获取" shows.
TEST_F(NetworkPageTest, ANameSetIsTheNameTheNextReadShows) {
    auto& unit = addDevice(103);
    Np_DeviceInfo info{};
    std::strcpy(info.serialNo, "SN-7");
    std::strcpy(info.deviceName, "旧名称");
    std::strcpy(info.deviceModel, "M-1");
    unit.device->PutRecord("deviceInfo", {}, bytesOf(info));
    guitest::typeInto(edit("nameEdit"), QString::fromUtf8("北区授时"));
    guitest::typeInto(edit("modelEdit"), "M-2");
    // The base group was never read, so the set goes ahead only because the prompt agrees to send
    // it unread.
    prompt.agreedUnread = {"基础信息"};
    click(&page, "baseSetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    // Clearing both edits before the read proves the shown values come from the device, not from
    // what was left typed.
    guitest::typeInto(edit("nameEdit"), "");
    guitest::typeInto(edit("modelEdit"), "");
    click(&page, "baseGetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    EXPECT_EQ(edit("nameEdit")->text(), QString::fromUtf8("北区授时"));
    EXPECT_EQ(edit("modelEdit")->text(), "M-2");
    // The serial number is still the one stored before the set, since the set carries only name
    // and model.
    EXPECT_EQ(edit("serialEdit")->text(), "SN-7");
}

TEST_F(NetworkPageTest, AFailedReadShowsCodeAndTextAndChangesNoWidget) {
    auto& unit = addDevice(102);
    Np_NtpInfo ntp{};
    ntp.enable = 1;
    std::strcpy(ntp.serverIp, "10.0.0.9");
    ntp.serverPort = 123;
    unit.device->PutRecord("ntp", {}, bytesOf(ntp));
    // A successful NTP read first, so the later set has a read record to give back.
    click(&page, "ntpGetButton");
    // Non-default values in several groups, so an unchanged snapshot shows that the failed reads
    // wrote nothing.
    guitest::typeInto(edit("upBaudrateEdit"), "9600");
    combo("upWordlenComboBox")->setCurrentIndex(1);
    combo("downParityComboBox")->setCurrentIndex(2);
    guitest::typeInto(edit("ipEdit"), "10.0.0.2");
    // Empties the prompt queue so each failed read's warning is taken in turn.
    prompt.takeAll();
    const QStringList before = snapshot();

    // Makes the device answer with result code 4; each of the five reads below is expected to fail
    // with the same warning text.
    unit.device->SetFault(0, {devsim::Fault::ResultCode, 4});
    for (const char* read :
         {"timeGetButton", "netGetButton", "ntpGetButton", "rs485GetButton", "baseGetButton"}) {
        click(&page, read);
        const guitest::Box b = prompt.take();
        EXPECT_EQ(b.kind, Prompt::Warning) << read;
        EXPECT_EQ(b.text, QString::fromUtf8("执行失败！ret = -1004, 命令无效")) << read;
    }
    EXPECT_EQ(snapshot(), before);
    // So a following set writes what was shown, not a zeroed record.
    unit.device->ClearFaults();
    // With faults cleared, the NTP set sends the record from the earlier successful read, byte for
    // byte.
    click(&page, "ntpSetButton");
    prompt.take();
    EXPECT_EQ(unit.lastPayload(1011), bytesOf(ntp));
}
