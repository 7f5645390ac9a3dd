/*
 * Drives an IotModbusForm against a simulated unit, covering channel settings, a live data read
 * and value write, a 16-entry register table, and the alarm and LoRa controls. The data read and
 * the register table each keep a copy in the form, browsed one entry at a time through a selector
 * combo. For the table, edits move into the copy when the selector moves, a set writes the whole
 * copy plus the entry on show and returns the selector to entry 0, and a failed set or read keeps
 * the copy. A copy belongs to the unit it was read from: after the current unit changes, the page
 * shows and writes a fresh zero table, and edits left on the old one never reach the new unit.
 * Sets that come before any read go out only after the harness agrees to a question.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "GuiHarness.h"
#include "IotModbusForm.h"
#include "PageKitNumbers.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "TslIoT.h"
#include "pages/TypedNumbers.h"

using guitest::bytesOf;
using guitest::child;
using guitest::click;
using guitest::recordOf;
using guitest::typeInto;

namespace {

// Command codes under which the unit counts requests and keeps each last payload.
const uint32_t kGetChannel = 3014, kDeleteChannel = 3015, kSetChannel = 3016, kClearChannel = 3017;
const uint32_t kGetData = 3018, kWriteData = 3019;
const uint32_t kGetRegs = 3020, kDeleteRegs = 3021, kSetRegs = 3022, kClearRegs = 3023;
const uint32_t kGetAlarm = 3024, kSetAlarm = 3025, kLoraControl = 3028;

// The box text every successful press expects unless a caller passes another.
const QString kOk = QString::fromUtf8("执行成功！");

class IotModbusFormTest : public guitest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        unit = &addDevice(101);
        page = std::make_unique<IotModbusForm>();
    }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(page.get(), name); }
    QComboBox* combo(const char* name) { return child<QComboBox>(page.get(), name); }
    QCheckBox* check(const char* name) { return child<QCheckBox>(page.get(), name); }
    QSpinBox* spin(const char* name) { return child<QSpinBox>(page.get(), name); }
    // Expects exactly one box per press, with the button name attached to a mismatch.
    void press(const char* button, const QString& box = kOk) {
        click(page.get(), button);
        EXPECT_EQ(prompt.take().text, box) << button;
    }
    // Presses a button that writes a table the device never gave: agreed to, it succeeds.
    void pressAgreed(const char* button) {
        // The question is answered yes, and takeAfterQuestion returns the result box that follows
        // it.
        prompt.answers = {true};
        click(page.get(), button);
        EXPECT_EQ(prompt.takeAfterQuestion().text, kOk) << button;
    }
    // A page opened anew that has read the registers of channel 3.
    void readRegistersOnAFreshPage() {
        // Replacing page destroys the old form with its copy, and index 2 selects channel 3, the
        // key under which registerRecord is stored.
        page = std::make_unique<IotModbusForm>();
        combo("regChannelComboBox")->setCurrentIndex(2);
        press("regGetButton");
    }
    // Takes no box, so each caller decides whether a warning or a success follows.
    void writeValues(const char* text) {
        child<QPlainTextEdit>(page.get(), "modbusWriteEdit")->setPlainText(QString::fromUtf8(text));
        click(page.get(), "modbusWriteButton");
    }

    guitest::SimUnit* unit = nullptr;
    std::unique_ptr<IotModbusForm> page;
};

// The register start 0xA1B2 shows as 41394 in decimal, and every value is one that the combos or
// edits can display.
Np_IoTModbusParams channelRecord() {
    Np_IoTModbusParams r{};
    r.channel = 6;
    r.enable = 1;
    r.deviceType = 13;
    r.slaveAddress = 247;
    r.readFunction = 3;
    r.writeFunction = 16;
    r.activeUpload = 1;
    r.registerStart = 0xA1B2;
    r.registerCount = 125;
    std::strcpy(r.name, "水表 meter-6");
    return r;
}

// Floats that 6 digits cannot show exactly, names that fill their field.
Np_IoTRegisterParams registerRecord() {
    Np_IoTRegisterParams r{};
    r.channel = 3;
    for (int i = 0; i < 16; ++i) {
        // Entry i holds A = 1.2345678 × (i+1) and B = −98765.4321 / (i+1), values that six digits
        // cannot carry, so entry 0's A shows as 1.23457 while the record keeps more.
        kit::storeFloat(KIT_FIELD(r, registerA) + 4 * i, 1.2345678f * static_cast<float>(i + 1));
        kit::storeFloat(KIT_FIELD(r, registerB) + 4 * i, -98765.4321f / static_cast<float>(i + 1));
        // Entry i's name is 10+i copies of the letter 'a'+i, so entry 2 holds 12 'c' and entry 5
        // holds 31 'f'.
        std::memset(r.names[i], 'a' + i, i == 5 ? 31 : 10 + i);  // entry 6: no NUL
        std::snprintf(r.units[i], sizeof r.units[i], "单位%d", i + 1);
    }
    return r;
}

Np_IoTModbusData dataRecord() {
    // Value i is 21.5 + i × 1000000: entry 0 shows 21.5, while entry 15 (15000021.5) shows as
    // 1.5e+07 at six significant digits.
    Np_IoTModbusData d{};
    d.channel = 2;
    d.deviceType = 1;
    for (int i = 0; i < 16; ++i) {
        kit::storeFloat(KIT_FIELD(d, values) + 4 * i, 21.5f + static_cast<float>(i) * 1000000.0f);
        std::snprintf(d.names[i], sizeof d.names[i], "温度%d", i + 1);
        std::snprintf(d.units[i], sizeof d.units[i], "u%d", i + 1);
    }
    d.validLength = 12;
    d.online = 2;
    return d;
}

}  // namespace

TEST_F(IotModbusFormTest, AChannelReadFillsTheWidgetsAndASetSendsTheSameBytesBack) {
    const Np_IoTModbusParams r = channelRecord();
    unit->device->PutRecord("iotModbus", {6}, bytesOf(r));
    // Index 5 selects channel 6, the key the record is stored under.
    combo("modbusChannelComboBox")->setCurrentIndex(5);
    press("modbusGetButton");
    EXPECT_EQ(unit->lastPayload(kGetChannel).at(0), 6);
    EXPECT_TRUE(check("modbusEnableCheckBox")->isChecked());
    EXPECT_EQ(combo("modbusComboBox")->currentText(), QString::fromUtf8("设备-13"));
    EXPECT_EQ(edit("modbusAddrEdit")->text(), "247");
    EXPECT_EQ(combo("modbusFunReadComboBox")->currentText(), "3");
    EXPECT_EQ(combo("modbusFunWriteComboBox")->currentText(), "16");
    EXPECT_TRUE(check("modbusSendEnableCheckBox")->isChecked());
    EXPECT_EQ(edit("modbusRegStartEdit")->text(), "41394");
    EXPECT_EQ(edit("modbusRegNumEdit")->text(), "125");
    EXPECT_EQ(edit("modbusRegNameEdit")->text(), QString::fromUtf8("水表 meter-6"));
    // The same bytes coming back proves each field read was written out unchanged.
    press("modbusSetButton");
    EXPECT_EQ(unit->lastPayload(kSetChannel), bytesOf(r));
}

TEST_F(IotModbusFormTest, CodesNoItemShowsAreWrittenBackUnchanged) {
    Np_IoTModbusParams r = channelRecord();
    r.readFunction = 1;
    r.writeFunction = 5;
    // Read function 1, write function 5 and device type 20 match no combo item, so each combo
    // shows -1 and the set must still send the original codes.
    r.deviceType = 20;
    unit->device->PutRecord("iotModbus", {6}, bytesOf(r));
    combo("modbusChannelComboBox")->setCurrentIndex(5);
    press("modbusGetButton");
    EXPECT_EQ(combo("modbusFunReadComboBox")->currentIndex(), -1);
    EXPECT_EQ(combo("modbusFunWriteComboBox")->currentIndex(), -1);
    EXPECT_EQ(combo("modbusComboBox")->currentIndex(), -1);
    press("modbusSetButton");
    EXPECT_EQ(unit->lastPayload(kSetChannel), bytesOf(r));
}

TEST_F(IotModbusFormTest, ChannelNumbersOutsideTheirFieldsAreRefused) {
    struct Case {
        const char* addr;
        const char* start;
        const char* count;
        // A null warning marks the one case that is sent.
        const char* warning;  // null: sent
    };
    const Case cases[] = {
        {"300", "1", "1", "外设地址码的取值范围为0~255"},
        {"1", "70000", "1", "寄存器起始地址的取值范围为0~65535"},
        {"1", "-1", "1", "寄存器起始地址的取值范围为0~65535"},
        {"1", "1", "256", "寄存器数量的取值范围为0~255"},
        {"1", "1", "x", "寄存器数量的取值范围为0~255"},
        {"255", "65535", "", nullptr},
    };
    // No get has run, so agreedUnread lets the harness agree to writing this section unread.
    prompt.agreedUnread = {"Modbus参数"};
    for (const Case& c : cases) {
        edit("modbusAddrEdit")->setText(c.addr);
        edit("modbusRegStartEdit")->setText(c.start);
        edit("modbusRegNumEdit")->setText(c.count);
        click(page.get(), "modbusSetButton");
        const guitest::Box b = prompt.take();
        if (c.warning) {
            EXPECT_EQ(b.kind, Prompt::Warning);
            EXPECT_EQ(b.text, QString::fromUtf8(c.warning));
        }
    }
    // Only the last case is sent, and its empty count goes out as 0 while "x" is refused. On this
    // fresh page channel index 0 sends 1 and the other fields stay zero.
    ASSERT_EQ(unit->count(kSetChannel), 1u);
    Np_IoTModbusParams want{};
    want.channel = 1;
    want.slaveAddress = 255;
    want.registerStart = 65535;
    EXPECT_EQ(unit->lastPayload(kSetChannel), bytesOf(want));
}

TEST_F(IotModbusFormTest, ADataReadShowsPointOneAndTheSelectorWalksTheCopy) {
    // Before any read the copy is zeros with empty text, so even entry 15 shows "0" and no name.
    combo("dataComboBox")->setCurrentIndex(15);
    EXPECT_EQ(edit("dataEdit")->text(), "0");
    EXPECT_EQ(edit("dataNameEdit")->text(), "");

    unit->device->PutRecord("iotModbusData", {2}, bytesOf(dataRecord()));
    combo("dataChannelComboBox")->setCurrentIndex(1);
    press("dataGetButton");
    EXPECT_EQ(unit->lastPayload(kGetData).at(0), 2);
    // A read puts the selector back on entry 0 of the new copy.
    EXPECT_EQ(combo("dataComboBox")->currentIndex(), 0);
    EXPECT_EQ(edit("dataEdit")->text(), "21.5");
    EXPECT_EQ(edit("dataNameEdit")->text(), QString::fromUtf8("温度1"));
    EXPECT_EQ(edit("dataUnitEdit")->text(), "u1");
    EXPECT_EQ(combo("dataTypeComboBox")->currentText(), QString::fromUtf8("1-物联网关"));
    EXPECT_EQ(edit("dataLenEdit")->text(), "12");
    // An online value of 2 still leaves the check box ticked.
    EXPECT_TRUE(check("dataOnlineCheckBox")->isChecked());
    combo("dataComboBox")->setCurrentIndex(15);
    EXPECT_EQ(edit("dataEdit")->text(), "1.5e+07");
    EXPECT_EQ(edit("dataNameEdit")->text(), QString::fromUtf8("温度16"));
    EXPECT_EQ(edit("dataUnitEdit")->text(), "u16");

    // A failed read keeps the copy and what it shows.
    unit->device->SetFault(kGetData, {devsim::Fault::ResultCode, 4});
    press("dataGetButton", QString::fromUtf8("执行失败！ret = -1004, 命令无效"));
    // The failed read keeps both the selector and the entry it showed.
    EXPECT_EQ(combo("dataComboBox")->currentIndex(), 15);
    EXPECT_EQ(edit("dataNameEdit")->text(), QString::fromUtf8("温度16"));
}

TEST_F(IotModbusFormTest, AReadingOfOneUnitIsNotShownUnderAnother) {
    unit->device->PutRecord("iotModbusData", {2}, bytesOf(dataRecord()));
    combo("dataChannelComboBox")->setCurrentIndex(1);
    press("dataGetButton");
    ASSERT_EQ(edit("dataLenEdit")->text(), "12");

    // Adding a second unit makes it current, and the page must then clear every data widget, the
    // length, the online box and the type included.
    addDevice(101, "second");
    EXPECT_EQ(edit("dataEdit")->text(), "0");
    EXPECT_EQ(edit("dataNameEdit")->text(), "");
    EXPECT_EQ(edit("dataLenEdit")->text(), "0");
    EXPECT_FALSE(check("dataOnlineCheckBox")->isChecked());
    EXPECT_EQ(combo("dataTypeComboBox")->currentIndex(), 0);
}

// Warnings follow one rule: empty text, whitespace only or more than 16 parts gives the count
// warning; an empty or non-numeric part gives its 1-based position ("1," fails at part 2, "x,," at
// part 1); a number outside 0~65535 gives the warning with no position.
TEST_F(IotModbusFormTest, ValueWrites) {
    struct Case {
        const char* text;
        std::vector<uint16_t> values;  // empty: refused
        const char* warning;
    };
    const Case cases[] = {
        // A part that is empty or no number would shift what follows onto other registers.
        {"1,2,,x,300", {}, "第3个寄存器值的取值范围为0~65535"},
        {"100,200,3,x,65535", {}, "第4个寄存器值的取值范围为0~65535"},
        {"1,", {}, "第2个寄存器值的取值范围为0~65535"},
        {" 65535 , 0", {65535, 0}, nullptr},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         nullptr},
        {"70000", {}, "寄存器值的取值范围为0~65535"},
        {"1,99999999999999999999999", {}, "寄存器值的取值范围为0~65535"},
        {"", {}, "数据个数的取值范围为1~16"},
        {"x,,", {}, "第1个寄存器值的取值范围为0~65535"},
        {" \n ", {}, "数据个数的取值范围为1~16"},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", {}, "数据个数的取值范围为1~16"},
    };
    // Index 7 sends channel 8, and start index 2 sends 3.
    combo("modbusWriteChannelComboBox")->setCurrentIndex(7);
    combo("modbusWriteChannelBeginComboBox")->setCurrentIndex(2);
    for (const Case& c : cases) {
        // A refused case must leave this count unchanged, which proves nothing was written.
        const size_t before = unit->count(kWriteData);
        writeValues(c.text);
        const guitest::Box b = prompt.take();
        if (c.warning) {
            EXPECT_EQ(b.kind, Prompt::Warning) << c.text;
            EXPECT_EQ(b.text, QString::fromUtf8(c.warning)) << c.text;
            EXPECT_EQ(unit->count(kWriteData), before) << c.text;
            continue;
        }
        Np_IoTModbusWrite want{};
        want.channel = 8;
        for (size_t i = 0; i < c.values.size(); ++i) want.values[i] = c.values[i];
        // Count is the number of values, and the slots after them stay zero.
        want.count = static_cast<uint8_t>(c.values.size());
        want.startIndex = 3;
        EXPECT_EQ(unit->lastPayload(kWriteData), bytesOf(want)) << c.text;
    }
}

TEST_F(IotModbusFormTest, ARegisterTableWalkedWithoutEditsIsWrittenBackByteForByte) {
    const Np_IoTRegisterParams r = registerRecord();
    unit->device->PutRecord("iotRegister", {3}, bytesOf(r));
    combo("regChannelComboBox")->setCurrentIndex(2);
    press("regGetButton");
    EXPECT_EQ(edit("regAEdit")->text(), "1.23457");
    EXPECT_EQ(edit("regDataUnitEdit")->text(), QString::fromUtf8("单位1"));
    // Walking every entry with no edits must not turn the rounded text shown (such as 1.23457)
    // back into the copy, or the floats would change.
    for (int i = 1; i < 16; ++i) combo("regComboBox")->setCurrentIndex(i);
    combo("regComboBox")->setCurrentIndex(5);
    // Entry 5's 31-byte name with no NUL is shown in full and sent back as it was.
    EXPECT_EQ(edit("regDataNameEdit")->text(), QString(31, 'f'));
    press("regSetButton");
    EXPECT_EQ(unit->lastPayload(kSetRegs), bytesOf(r));
    EXPECT_EQ(combo("regComboBox")->currentIndex(), 0);
}

TEST_F(IotModbusFormTest, EditedEntriesGoBackIntoTheCopyWhenTheCursorMoves) {
    const Np_IoTRegisterParams r = registerRecord();
    unit->device->PutRecord("iotRegister", {3}, bytesOf(r));
    combo("regChannelComboBox")->setCurrentIndex(2);
    press("regGetButton");
    // Edits on entry 0 go into the copy when the selector moves to entry 1, while entry 1's edits
    // are still on screen when set is pressed and must be taken too.
    typeInto(edit("regAEdit"), "12.5");
    // The 33-byte name keeps 10 whole characters (30 bytes), and the 18-byte unit keeps 15 bytes,
    // as want builds with copyText.
    typeInto(edit("regDataNameEdit"), QString::fromUtf8("一二三四五六七八九十壹"));  // 33 bytes
    combo("regComboBox")->setCurrentIndex(1);
    typeInto(edit("regBEdit"), "-0.25");
    typeInto(edit("regDataUnitEdit"), QString::fromUtf8("千瓦时千瓦时"));  // 18 bytes
    press("regSetButton");

    Np_IoTRegisterParams want = r;
    kit::storeFloat(KIT_FIELD(want, registerA), 12.5f);
    kit::copyText(want.names[0], QString::fromUtf8("一二三四五六七八九十"));
    kit::storeFloat(KIT_FIELD(want, registerB) + 4, -0.25f);
    kit::copyText(want.units[1], QString::fromUtf8("千瓦时千瓦"));
    EXPECT_EQ(unit->lastPayload(kSetRegs), bytesOf(want));
    EXPECT_EQ(combo("regComboBox")->currentIndex(), 0);
    EXPECT_EQ(edit("regAEdit")->text(), "12.5");

    // A failed write still goes back to entry 1, from the copy with the edits.
    combo("regComboBox")->setCurrentIndex(3);
    typeInto(edit("regAEdit"), "7");
    unit->device->SetFault(kSetRegs, {devsim::Fault::ResultCode, 4});
    press("regSetButton", QString::fromUtf8("执行失败！ret = -1004,命令无效"));
    EXPECT_EQ(combo("regComboBox")->currentIndex(), 0);
    EXPECT_EQ(edit("regAEdit")->text(), "12.5");
    combo("regComboBox")->setCurrentIndex(3);
    EXPECT_EQ(edit("regAEdit")->text(), "7");
}

TEST_F(IotModbusFormTest, BeforeAnyReadTheTypedEntriesAreWrittenWithZerosElsewhere) {
    // With no read the table is all zeros and channel index 0 sends 1, so only the two typed A
    // values differ from zero.
    typeInto(edit("regAEdit"), "1.5");
    combo("regComboBox")->setCurrentIndex(1);
    typeInto(edit("regAEdit"), "2.5");
    pressAgreed("regSetButton");
    Np_IoTRegisterParams want{};
    want.channel = 1;
    kit::storeFloat(KIT_FIELD(want, registerA), 1.5f);
    kit::storeFloat(KIT_FIELD(want, registerA) + 4, 2.5f);
    EXPECT_EQ(unit->lastPayload(kSetRegs), bytesOf(want));
}

TEST_F(IotModbusFormTest, NumbersThatAreNoneAreRefusedWhereverTheEntryIs) {
    const Np_IoTRegisterParams r = registerRecord();
    unit->device->PutRecord("iotRegister", {3}, bytesOf(r));
    const QString refusal = QString::fromUtf8("寄存器7 寄存器A的取值范围为-100000~100000");
    // leftBehind moves away from entry 6, so the typed text sits in the copy rather than on screen
    // when set is pressed.
    for (const bool leftBehind : {false, true})
        for (const auto& c : guitest::kTypedNumbers) {
            SCOPED_TRACE(std::string(c.typed) + (leftBehind ? " left behind" : " on screen"));
            // Each pass reads afresh, so no earlier edit carries over.
            readRegistersOnAFreshPage();
            combo("regComboBox")->setCurrentIndex(6);
            typeInto(edit("regAEdit"), c.typed);
            ASSERT_EQ(edit("regAEdit")->text(), c.shown);
            if (leftBehind) combo("regComboBox")->setCurrentIndex(9);

            Np_IoTRegisterParams want = r;
            float value = c.value;
            if (c.refused) {
                const size_t sets = unit->count(kSetRegs);
                // The refusal names register 7, which is selector index 6 plus 1.
                press("regSetButton", refusal);
                EXPECT_EQ(unit->count(kSetRegs), sets);
                // What was typed waits on its entry to be put right.
                combo("regComboBox")->setCurrentIndex(6);
                EXPECT_EQ(edit("regAEdit")->text(), c.shown);
                // After a refusal the entry still holds what was typed, and a valid value there
                // lets the next set through.
                typeInto(edit("regAEdit"), "3.75");
                value = 3.75f;
            }
            kit::storeFloat(KIT_FIELD(want, registerA) + 4 * 6, value);
            press("regSetButton");
            EXPECT_EQ(unit->lastPayload(kSetRegs), bytesOf(want));
        }
}

TEST_F(IotModbusFormTest, ATableReadFromOneDeviceIsNeverWrittenToAnother) {
    unit->device->PutRecord("iotRegister", {3}, bytesOf(registerRecord()));
    combo("regChannelComboBox")->setCurrentIndex(2);
    // The table is read from the first unit, and the second unit then becomes current before the
    // set.
    press("regGetButton");
    combo("regComboBox")->setCurrentIndex(4);
    auto& second = addDevice(101, "second");
    pressAgreed("regSetButton");
    Np_IoTRegisterParams want{};
    want.channel = 3;
    // The second unit gets a zero table, with channel 3 from the combo that was kept, and needs
    // the unread agreement.
    EXPECT_EQ(second.lastPayload(kSetRegs), bytesOf(want));
    EXPECT_EQ(unit->count(kSetRegs), 0u);
    EXPECT_EQ(edit("regAEdit")->text(), "0");
}

TEST_F(IotModbusFormTest, EveryEntryTypedAfterTheDeviceChangedReachesTheDeviceWrittenTo) {
    unit->device->PutRecord("iotRegister", {3}, bytesOf(registerRecord()));
    guitest::SimUnit& second = addDevice(101, "second");
    // What was left typed in the first device's table goes with that table.
    const struct {
        int entry;  // -1: nothing left
        const char* text;
        bool typedOnSecond;  // else written at once, the entry on show untouched
    } cases[] = {
        {-1, "", true},
        {7, "-", true},
        {4, ".", true},  // an entry the second device's edits visit
        {7, "-", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + c.text + (c.typedOnSecond ? " typed on" : " written at once"));
        // The first unit is made current again so that the fresh page reads its table.
        DeviceRegistry::instance().setCurrent(unit->name);
        readRegistersOnAFreshPage();
        if (c.entry >= 0) {
            combo("regComboBox")->setCurrentIndex(c.entry);
            typeInto(edit("regAEdit"), c.text);
            // Moving back to entry 0 moves the typed text into the first unit's copy, which must
            // not follow the page to the second unit.
            combo("regComboBox")->setCurrentIndex(0);
        }
        DeviceRegistry::instance().setCurrent(second.name);

        Np_IoTRegisterParams want{};
        want.channel = 3;
        if (c.typedOnSecond) {
            typeInto(edit("regAEdit"), "1.5");
            typeInto(edit("regDataNameEdit"), "pump");
            combo("regComboBox")->setCurrentIndex(4);
            // Entry 4 is where case 3 left "."; the second unit's fresh table must show 0 there.
            EXPECT_EQ(edit("regAEdit")->text(), "0") << "a fresh table for this device";
            typeInto(edit("regBEdit"), "-2.25");
            combo("regComboBox")->setCurrentIndex(11);
            typeInto(edit("regDataUnitEdit"), "kWh");
            kit::storeFloat(KIT_FIELD(want, registerA), 1.5f);
            kit::copyText(want.names[0], "pump");
            kit::storeFloat(KIT_FIELD(want, registerB) + 4 * 4, -2.25f);
            kit::copyText(want.units[11], "kWh");
        }
        pressAgreed("regSetButton");
        EXPECT_EQ(second.lastPayload(kSetRegs), bytesOf(want));
        EXPECT_EQ(unit->count(kSetRegs), 0u);
    }
}

// For each range end, an accepted value is sent as its float, shown as floatText of that float,
// and that text typed again sends the same bytes.
TEST_F(IotModbusFormTest, NumbersAtTheRangesEndsAreSentAsTheirFloatsAndTakenAgainAsShown) {
    const Np_IoTRegisterParams r = registerRecord();
    const QString refusal = QString::fromUtf8("寄存器7 寄存器A的取值范围为-100000~100000");
    for (const auto& c : guitest::kRangeEnds) {
        SCOPED_TRACE(c.typed);
        // The stored record is put back each pass, so every pass starts from the same table.
        unit->device->PutRecord("iotRegister", {3}, bytesOf(r));
        readRegistersOnAFreshPage();
        combo("regComboBox")->setCurrentIndex(6);
        typeInto(edit("regAEdit"), c.typed);
        ASSERT_EQ(edit("regAEdit")->text(), c.shown);
        if (c.refused) {
            const size_t sets = unit->count(kSetRegs);
            press("regSetButton", refusal);
            EXPECT_EQ(unit->count(kSetRegs), sets);
            continue;
        }
        press("regSetButton");
        Np_IoTRegisterParams want = r;
        kit::storeFloat(KIT_FIELD(want, registerA) + 4 * 6, c.value);
        EXPECT_EQ(unit->lastPayload(kSetRegs), bytesOf(want));
        // Shown as the device got it, and that text typed again is taken.
        combo("regComboBox")->setCurrentIndex(6);
        const QString shown = edit("regAEdit")->text();
        EXPECT_EQ(shown, kit::floatText(c.value));
        typeInto(edit("regAEdit"), shown);
        press("regSetButton");
        EXPECT_EQ(unit->lastPayload(kSetRegs), bytesOf(want));
    }
}

TEST_F(IotModbusFormTest, AFailedRegisterReadKeepsTheCopyAndTheEdits) {
    // Channel index 0 sends channel 1, so the record is stored under key {1}.
    unit->device->PutRecord("iotRegister", {1}, bytesOf(registerRecord()));
    press("regGetButton");
    combo("regComboBox")->setCurrentIndex(2);
    unit->device->SetFault(kGetRegs, {devsim::Fault::ResultCode, 4});
    press("regGetButton", QString::fromUtf8("执行失败！ret = -1004, 命令无效"));
    EXPECT_EQ(combo("regComboBox")->currentIndex(), 2);
    // Entry 2's name is 12 'c', still shown after the failed read.
    EXPECT_EQ(edit("regDataNameEdit")->text(), QString(12, 'c'));
}

TEST_F(IotModbusFormTest, AlarmOutputAndLoraControl) {
    Np_IoTAlarmIoInfo alarm{};
    alarm.output12vEnable = 1;
    alarm.modbusTcpId = 77;
    alarm.loraId = 200;
    unit->device->PutRecord("iotAlarmIo", {}, bytesOf(alarm));
    press("alarm12vGetButton");
    // The alarm get sends an empty payload, since the record has no channel key.
    EXPECT_TRUE(unit->lastPayload(kGetAlarm).empty());
    EXPECT_TRUE(check("alarm12vCheckBox")->isChecked());
    EXPECT_EQ(spin("modbusTcpSpinBox")->value(), 77);
    EXPECT_EQ(spin("loraIdSpinBox")->value(), 200);
    press("alarm12vSetButton");
    EXPECT_EQ(unit->lastPayload(kSetAlarm), bytesOf(alarm));

    check("loraControlEnableCheckBox")->setChecked(true);
    // 32767 must pass through the spin box unchanged to reach the duration field.
    spin("loraTimeSpinBox")->setValue(32767);
    press("loraControlButton");
    Np_IoTLoraControl lora{};
    lora.enable = 1;
    lora.duration = 32767;
    EXPECT_EQ(unit->lastPayload(kLoraControl), bytesOf(lora));
}

TEST_F(IotModbusFormTest, DeletesSendTheChannelAndClearsAsk) {
    // Index 7 sends channel 8, and register index 4 sends 5.
    combo("modbusChannelComboBox")->setCurrentIndex(7);
    combo("regChannelComboBox")->setCurrentIndex(4);
    press("modbusDeleteButton");
    press("regDeleteButton");
    EXPECT_EQ(unit->lastPayload(kDeleteChannel).at(0), 8);
    EXPECT_EQ(unit->lastPayload(kDeleteRegs).at(0), 5);
    prompt.answers = {false, false};
    click(page.get(), "modbusClearButton");
    click(page.get(), "regClearButton");
    EXPECT_EQ(prompt.takeAll().size(), 2u);
    EXPECT_EQ(unit->count(kClearChannel) + unit->count(kClearRegs), 0u);
    // Two refusals gave two boxes and no clear; two acceptances add two questions and two results.
    prompt.answers = {true, true};
    click(page.get(), "modbusClearButton");
    click(page.get(), "regClearButton");
    EXPECT_EQ(prompt.takeAll().size(), 4u);
    EXPECT_EQ(unit->count(kClearChannel), 1u);
    EXPECT_EQ(unit->count(kClearRegs), 1u);
}
