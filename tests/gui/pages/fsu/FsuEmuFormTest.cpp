/*
 * Drives the FsuEmuForm page through its widgets against a simulated unit and checks what it reads
 * and writes for analog channel parameters, live channel data, a 16-entry calibration table,
 * serial port settings and linkage entries. Each test stores a record on the unit's simulated
 * device with PutRecord, picks a channel or id in a combo, and presses a button by object name. It
 * then compares widget text and the bytes the unit last received under a command code. Served
 * records are mostly prefilled with a marker byte, so an echoed write shows which bytes the page
 * copies back and which it zeroes. The calibration tests add a per-device rule: a device switch
 * gives a fresh all-zero table, and a write reaches only the device current at the press.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

#include "ClickedComboBox.h"
#include "FsuEmuForm.h"
#include "FsuPageTest.h"
#include "GuiHarness.h"
#include "PageKitNumbers.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "TslFsu.h"

using guitest::bytesOf;
using guitest::child;
using guitest::click;
using guitest::typeInto;

namespace {

// Command codes the simulated unit records requests under, looked up by lastPayload and count;
// kIdList is the request that refills the linkage id combo.
constexpr uint32_t kSetAnalog = 4026, kDeleteAnalog = 4025, kGetCalib = 4028, kSetCalib = 4029;
constexpr uint32_t kSetRs485 = 4033, kClearRs485 = 4034;
constexpr uint32_t kDeleteLink = 4045, kSetLink = 4046, kClearLink = 4047, kIdList = 1044;

class FsuEmuFormTest : public FsuPageTest<FsuEmuForm> {
  protected:
    QLineEdit* edit(const char* name) { return w<QLineEdit>(name); }
    QComboBox* combo(const char* name) { return w<QComboBox>(name); }
    // Decodes the last calibration write into its 16 signed values from the values field; the loop
    // below checks the bytes after them.
    std::vector<int16_t> sentCalibration(const guitest::SimUnit& u) {
        const auto rec = guitest::recordOf<Np_FsuAnalogCalibrateParams>(u.lastPayload(kSetCalib));
        std::vector<int16_t> v(16);
        std::memcpy(v.data(), KIT_CFIELD(rec, values), 32);
        // Every byte from offset 32 to the end of the record must be zero, so reserved bytes a
        // read brought in (0x6B from calibration()) are not sent back.
        for (size_t i = 32; i < sizeof rec; ++i) EXPECT_EQ(reinterpret_cast<const uint8_t*>(&rec)[i], 0);
        return v;
    }
};

// Builds a calibration reply whose value i is base × (i + 1), so base 10 gives 10, 20, …, 160, and
// whose remaining bytes all hold the marker 0x6B.
Np_FsuAnalogCalibrateParams calibration(int16_t base) {
    Np_FsuAnalogCalibrateParams c;
    std::memset(&c, 0x6B, sizeof c);
    for (int i = 0; i < 16; ++i)
        kit::store<int16_t>(KIT_FIELD(c, values) + 2 * i, static_cast<int16_t>(base * (i + 1)));
    return c;
}

}  // namespace

TEST_F(FsuEmuFormTest, AnalogChannelRoundTripWithUnalignedFloats) {
    Np_FsuAnalogParams served;
    // The 0x99 fill reaches every byte not set below, reserved included, so the echo check shows
    // exactly which bytes the page passes back unchanged.
    std::memset(&served, 0x99, sizeof served);
    served.channel = 16;
    served.kind = 2;
    served.deviceType = 201;
    served.enabled = 1;
    kit::storeFloat(KIT_FIELD(served, registerA), 12.5f);
    kit::storeFloat(KIT_FIELD(served, registerB), -3.25f);
    served.upperEnabled = 1;
    kit::storeFloat(KIT_FIELD(served, upperThreshold), 1234.5f);  // offset 13
    served.lowerEnabled = 0;
    kit::storeFloat(KIT_FIELD(served, lowerThreshold), -0.125f);  // offset 18
    kit::storeFloat(KIT_FIELD(served, offset), 4096.75f);
    kit::copyText(served.name, QString::fromUtf8("机房温度传感器"));
    kit::copyText(served.unit, QString::fromUtf8("℃"));
    unit->device->PutRecord("fsuAnalog", {16}, bytesOf(served));

    // Item 15 selects channel 16, the record's key; item n − 1 holds channel n.
    combo("emuChannelComboBox")->setCurrentIndex(15);
    press("emuGetButton");
    // Floats stored at unaligned offsets are shown exactly as stored.
    EXPECT_EQ(edit("emuRegUpperEdit")->text(), "1234.5");
    EXPECT_EQ(edit("emuRegLowerEdit")->text(), "-0.125");
    press("emuSetButton");
    // The set echoes the read record byte for byte, kind and 0x99 fill included, except reserved,
    // which goes out as zeros.
    std::memset(served.reserved, 0, sizeof served.reserved);
    EXPECT_EQ(unit->lastPayload(kSetAnalog), bytesOf(served));

    press("emuDeleteButton");
    // A delete carries the chosen channel in its first payload byte.
    EXPECT_EQ(unit->lastPayload(kDeleteAnalog)[0], 16);
}

TEST_F(FsuEmuFormTest, AnalogFieldEncodings) {
    // Shown with 6 significant digits and written back as shown.
    struct Case {
        float served;
        const char* shown;
    } floats[] = {
        {0.000001f, "1e-06"}, {99999.999999f, "100000"}, {1234567.0f, "1.23457e+06"}, {-7.0f, "-7"}};
    for (const Case& c : floats) {
        Np_FsuAnalogParams rec{};
        rec.channel = 1;
        rec.kind = 3;  // no item shows it
        kit::storeFloat(KIT_FIELD(rec, registerB), c.served);
        unit->device->PutRecord("fsuAnalog", {1}, bytesOf(rec));
        press("emuGetButton");
        EXPECT_EQ(edit("emuRegBEdit")->text(), c.shown);
        // Kind 3 matches no type item, so the type combo shows no selection.
        EXPECT_EQ(combo("emuTypeComboBox")->currentIndex(), -1);
        press("emuSetButton");
        const auto sent = guitest::recordOf<Np_FsuAnalogParams>(unit->lastPayload(kSetAnalog));
        // The float sent must equal the shown text parsed back, compared with float tolerance.
        EXPECT_FLOAT_EQ(kit::loadFloat(KIT_CFIELD(sent, registerB)), kit::toDouble(c.shown)) << c.shown;
        EXPECT_EQ(sent.kind, 3) << "a kind no item shows goes back as read";
    }

    // Decimal input is read in the C locale, whatever the desktop's.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Under the German default locale a dot is not the decimal separator, yet the check below
    // expects 2.5, so the page parses in the C locale.
    edit("emuRegAEdit")->setText("2.5");
    press("emuSetButton");
    // The default locale is put back before the checks so later tests run in the C locale.
    QLocale::setDefault(QLocale::c());
    const auto sent = guitest::recordOf<Np_FsuAnalogParams>(unit->lastPayload(kSetAnalog));
    EXPECT_FLOAT_EQ(kit::loadFloat(KIT_CFIELD(sent, registerA)), 2.5f);

    // Cutters while typing: the fields' 31 bytes of name, 16 of unit.
    typeInto(edit("emuUnitEdit"), QString::fromUtf8("千瓦时每平方"));  // 18 bytes
    // Five three-byte characters make 15 bytes; the sixth would bring the unit to 18, past its
    // 16-byte field.
    EXPECT_EQ(edit("emuUnitEdit")->text(), QString::fromUtf8("千瓦时每平"));
    typeInto(edit("emuNameEdit"), QString(32, 'n'));
    // Thirty-two single-byte characters are cut to the 31 the name field allows.
    EXPECT_EQ(edit("emuNameEdit")->text(), QString(31, 'n'));
}

TEST_F(FsuEmuFormTest, CurrentValueFillsOnlyTheDataEdits) {
    Np_FsuAnalogChannelData data;
    // Zeroed first so the text that runs past the unit field stops after "RH".
    std::memset(&data, 0, sizeof data);
    data.channel = 4;
    kit::storeFloat(KIT_FIELD(data, value), 23.75f);
    kit::copyText(data.name, QString::fromUtf8("湿度"));
    std::memset(data.unit, 'u', sizeof data.unit);  // runs on past its 16 bytes
    std::memcpy(data.reserved, "RH", 2);
    unit->device->PutRecord("fsuAnalogData", {4}, bytesOf(data));
    edit("emuNameEdit")->setText("untouched");
    // Item 3 selects channel 4, the record's key.
    combo("emuDataChannelComboBox")->setCurrentIndex(3);
    press("emuDataGetButton");
    EXPECT_EQ(edit("emuDataChannelValueEdit")->text(), "23.75");
    EXPECT_EQ(edit("emuDataNameEdit")->text(), QString::fromUtf8("湿度"));
    // The unit edit shows bytes up to the first zero: 16 'u's from the full unit field, then "RH"
    // from reserved.
    EXPECT_EQ(edit("emuDataUnitEdit")->text(), QString(16, 'u') + "RH");
    // The data read leaves the parameter edits, here the name edit, as they were.
    EXPECT_EQ(edit("emuNameEdit")->text(), "untouched");
}

TEST_F(FsuEmuFormTest, CalibrationKeepsTypedValuesAcrossChannelSwitches) {
    QLineEdit* value = edit("calibValueEdit");
    QComboBox* channel = combo("calibChannelComboBox");
    // Before any read the value edit shows 0.
    EXPECT_EQ(value->text(), "0");

    // Only 16-bit integers can be typed: nothing turns into 0 or wraps on a switch.
    const struct {
        const char* typed;
        const char* kept;
    } typing[] = {{"150.9", "1509"}, {"40000", "4000"}, {"-32768", "-32768"}, {"32767", "32767"}};
    for (const auto& t : typing) {
        typeInto(value, t.typed);
        EXPECT_EQ(value->text(), t.kept) << t.typed;
    }

    // Each channel keeps its own typed value: 150 on channel 1, −20 on channel 2 and −32768 on
    // channel 16, shown again on return.
    typeInto(value, "150");
    channel->setCurrentIndex(1);
    EXPECT_EQ(value->text(), "0");
    typeInto(value, "-20");
    channel->setCurrentIndex(15);
    typeInto(value, "-32768");
    channel->setCurrentIndex(0);
    EXPECT_EQ(value->text(), "150");
    channel->setCurrentIndex(1);
    EXPECT_EQ(value->text(), "-20");
    pressAgreed("calibSetButton");
    // All 16 entries go out, channels never typed on as 0.
    std::vector<int16_t> expected(16, 0);
    expected[0] = 150;
    expected[1] = -20;
    expected[15] = -32768;
    EXPECT_EQ(sentCalibration(*unit), expected);
    // After a set the combo returns to channel 1 and shows its value.
    EXPECT_EQ(channel->currentIndex(), 0) << "a set shows channel 1";
    EXPECT_EQ(value->text(), "150");

    // A read replaces the table and shows channel 1; edits then go on top of it.
    unit->device->PutRecord("fsuCalibrate", {}, bytesOf(calibration(10)));
    channel->setCurrentIndex(4);
    typeInto(value, "999");
    press("calibGetButton");
    // The read discards the 999 typed on channel 5 and shows channel 1 with 10.
    EXPECT_EQ(channel->currentIndex(), 0);
    EXPECT_EQ(value->text(), "10");
    channel->setCurrentIndex(4);
    // Channel 5, item 4, shows the read's 5 × 10.
    EXPECT_EQ(value->text(), "50") << "the typing before the read is gone";
    typeInto(value, "-5");
    channel->setCurrentIndex(2);
    // The set is pressed with channel 3 on show; the −5 typed on channel 5 was kept on leaving it
    // and is still sent.
    press("calibSetButton");
    expected = {10, 20, 30, 40, -5, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    EXPECT_EQ(sentCalibration(*unit), expected) << "reserved bytes of the reply are not sent back";

    // A value put into the edit past its validator is refused, not wrapped.
    const size_t sets = unit->count(kSetCalib);
    // setText skips the validator that typing goes through, so 40000 reaches the edit.
    value->setText("40000");
    click(&page, "calibSetButton");
    // The press is refused with a warning, and nothing is sent.
    EXPECT_EQ(prompt.take().kind, Prompt::Warning);
    EXPECT_EQ(unit->count(kSetCalib), sets);
}

TEST_F(FsuEmuFormTest, CalibrationReadFromOneDeviceIsNeverWrittenToAnother) {
    unit->device->PutRecord("fsuCalibrate", {}, bytesOf(calibration(100)));
    press("calibGetButton");
    auto& other = addDevice(102, "second");  // now current

    QComboBox* channel = combo("calibChannelComboBox");
    channel->setCurrentIndex(2);
    // The first device's read of 100, 200, … is not shown for the second device.
    EXPECT_EQ(edit("calibValueEdit")->text(), "0") << "a fresh table for this device";
    typeInto(edit("calibValueEdit"), "77");
    pressAgreed("calibSetButton");
    std::vector<int16_t> expected(16, 0);
    expected[2] = 77;
    EXPECT_EQ(sentCalibration(other), expected) << "a fresh table with only what the edit shows";
    // Nothing is written to the device the table was read from.
    EXPECT_EQ(unit->count(kSetCalib), 0u);

    // A failed read keeps the table and the view.
    channel->setCurrentIndex(2);
    // A result-code fault of 4 on the read comes back as ret = −1004 in the failure text.
    other.device->SetFault(kGetCalib, {devsim::Fault::ResultCode, 4});
    click(&page, "calibGetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1004, 命令无效"));
    EXPECT_EQ(channel->currentIndex(), 2);
    EXPECT_EQ(edit("calibValueEdit")->text(), "77");
}

TEST_F(FsuEmuFormTest, CalibrationTypedAfterADeviceSwitchReachesTheDeviceWrittenTo) {
    unit->device->PutRecord("fsuCalibrate", {}, bytesOf(calibration(100)));
    press("calibGetButton");
    auto& other = addDevice(102, "second");  // now current

    // Entries typed on several channels, each left for the next one before the write.
    QComboBox* channel = combo("calibChannelComboBox");
    // Three channels typed after the switch, each left for another before the write; every value
    // stays in the second device's table.
    channel->setCurrentIndex(2);
    typeInto(edit("calibValueEdit"), "77");
    channel->setCurrentIndex(3);
    typeInto(edit("calibValueEdit"), "-88");
    channel->setCurrentIndex(9);
    typeInto(edit("calibValueEdit"), "9");
    channel->setCurrentIndex(2);
    EXPECT_EQ(edit("calibValueEdit")->text(), "77");
    pressAgreed("calibSetButton");
    std::vector<int16_t> expected(16, 0);
    expected[2] = 77;
    expected[3] = -88;
    expected[9] = 9;
    EXPECT_EQ(sentCalibration(other), expected);
    EXPECT_EQ(unit->count(kSetCalib), 0u);
}

TEST_F(FsuEmuFormTest, SerialPortRoundTripAndEncodings) {
    QComboBox* port = combo("rs485ChannelComboBox");
    // Nine ports; the last item carries 9, its port number, as data.
    ASSERT_EQ(port->count(), 9);
    EXPECT_EQ(port->itemText(8), "9-RS232");
    EXPECT_EQ(port->itemData(8).toInt(), 9);

    Np_FsuRs485Info served;
    // 0x3D fills reserved and any bytes not set below, so the echo check covers every byte.
    std::memset(&served, 0x3D, sizeof served);
    served.port = 9;
    kit::store<int32_t>(KIT_FIELD(served, baudRate), 115200);
    kit::store<int32_t>(KIT_FIELD(served, dataBits), 9);
    kit::store<int32_t>(KIT_FIELD(served, stopBits), 2);
    kit::store<int32_t>(KIT_FIELD(served, parity), 1);
    unit->device->PutRecord("fsuRs485", {9}, bytesOf(served));
    // Item 8 holds port 9, the record's key.
    port->setCurrentIndex(8);
    press("rs485GetButton");
    EXPECT_EQ(edit("rs485BaudRateEdit")->text(), "115200");
    press("rs485SetButton");
    // As with the analog channel, only reserved goes back as zeros.
    std::memset(served.reserved, 0, sizeof served.reserved);
    EXPECT_EQ(unit->lastPayload(kSetRs485), bytesOf(served));

    // A baud rate beyond 31 bits is the field's unsigned value, not 0; a data
    // bit count no item shows goes back as read.
    kit::store<int32_t>(KIT_FIELD(served, dataBits), 7);
    unit->device->PutRecord("fsuRs485", {9}, bytesOf(served));
    press("rs485GetButton");
    EXPECT_EQ(combo("rs485DataBitComboBox")->currentIndex(), -1);
    // 3000000000 is above INT32_MAX (2147483647) but fits 32 unsigned bits, and it is checked
    // below as uint32.
    edit("rs485BaudRateEdit")->setText("3000000000");
    press("rs485SetButton");
    const auto sent = guitest::recordOf<Np_FsuRs485Info>(unit->lastPayload(kSetRs485));
    EXPECT_EQ(kit::load<uint32_t>(KIT_CFIELD(sent, baudRate)), 3000000000u);
    EXPECT_EQ(kit::load<int32_t>(KIT_CFIELD(sent, dataBits)), 7);

    // Shared check from the page test base for the clear button and its command code.
    expectClearAsks("rs485ClearButton", kClearRs485);
}

TEST_F(FsuEmuFormTest, LinkageRoundTripWithRefilledIds) {
    // The id combo is editable, so an id can be typed as well as picked.
    auto* ids = w<ClickedComboBox>("linkChannelComboBox");
    ASSERT_TRUE(ids->isEditable());
    EXPECT_EQ(ids->count(), 0);
    Np_IdList list{};
    list.count = 2;
    list.ids[0] = 3;
    list.ids[1] = 7;
    // The id list is keyed by four zeros; list.count sets how many ids the combo gets.
    unit->device->PutRecord("idList", {0, 0, 0, 0}, bytesOf(list));
    ids->addItem("stale");
    // A click refills the combo from the unit, dropping the stale item and listing each id as
    // text.
    emit ids->clicked();
    ASSERT_EQ(ids->count(), 2);
    EXPECT_EQ(ids->itemText(0), "3");
    EXPECT_EQ(ids->itemText(1), "7");
    EXPECT_EQ(unit->lastPayload(kIdList), devsim::Bytes(sizeof(Np_IdListQuery), 0));

    Np_FsuLinkageInfo served;
    std::memset(&served, 0x2E, sizeof served);
    served.linkageId = 7;
    kit::store<int32_t>(KIT_FIELD(served, eventNumber), 65535);
    served.inputChannel = 5;
    served.channelIndex = 6;
    served.outputType = 1;
    served.outputChannel = 17;
    served.actionType = 3;
    unit->device->PutRecord("fsuLinkage", {7}, bytesOf(served));
    // Item 1 is id 7, the key of the served record.
    ids->setCurrentIndex(1);
    press("linkGetButton");
    EXPECT_EQ(edit("linkEventEdit")->text(), "65535");
    EXPECT_EQ(combo("linkActionTypeComboBox")->currentText(), QString::fromUtf8("3-临时闭合"));
    press("linkSetButton");
    std::memset(served.reserved, 0, sizeof served.reserved);
    EXPECT_EQ(unit->lastPayload(kSetLink), bytesOf(served));
    press("linkDeleteButton");
    // The delete carries the linkage id in its first byte.
    EXPECT_EQ(unit->lastPayload(kDeleteLink)[0], 7);

    // Typing is limited to the field: 70000 cannot be typed as an event number.
    typeInto(edit("linkEventEdit"), "70000");
    // The edit refuses the keystroke that would make 70000.
    EXPECT_EQ(edit("linkEventEdit")->text(), "7000");
    // An id typed into the editable combo that no byte holds is refused.
    ids->setEditText("300");
    const size_t deletes = unit->count(kDeleteLink);
    click(&page, "linkDeleteButton");
    EXPECT_EQ(prompt.take().kind, Prompt::Warning);
    EXPECT_EQ(unit->count(kDeleteLink), deletes);

    // A refill that fails leaves the combo empty and shows nothing.
    unit->device->SetFault(kIdList, {devsim::Fault::ResultCode, 4});
    emit ids->clicked();
    EXPECT_EQ(ids->count(), 0);
    EXPECT_TRUE(prompt.boxes.empty());

    expectClearAsks("linkClearButton", kClearLink);
}

TEST_F(FsuEmuFormTest, AFailedReadChangesNoWidget) {
    edit("emuRegAEdit")->setText("1.5");
    edit("rs485BaudRateEdit")->setText("9600");
    edit("linkEventEdit")->setText("12");
    // The fault is set on command 0, and the loop shows that each of the four reads fails with it.
    unit->device->SetFault(0, {devsim::Fault::ResultCode, 4});
    for (const char* b : {"emuGetButton", "rs485GetButton", "linkGetButton", "emuDataGetButton"}) {
        click(&page, b);
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1004, 命令无效")) << b;
    }
    // Edits typed before the failed reads keep their text.
    EXPECT_EQ(edit("emuRegAEdit")->text(), "1.5");
    EXPECT_EQ(edit("rs485BaudRateEdit")->text(), "9600");
    EXPECT_EQ(edit("linkEventEdit")->text(), "12");
    // The scripted prompt agrees to the question for this table; the set then meets the same
    // fault.
    prompt.agreedUnread = {"模拟量"};  // a failed read gave nothing of the unit
    click(&page, "emuSetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1004,命令无效"));
}
