/*
 * Exercises FsuModbusForm against simulated units added as kind 102, whose login info sets how
 * many channels each serial port has. The form's channel combos fill from the current unit when
 * clicked. Reads, sets, deletes and value writes are pressed per channel and checked against the
 * payload the unit last received under each command code. Register parameters and descriptions are
 * held as an eight-register group per read. The tests check how edits on several registers are
 * kept, validated and encoded, that a device switch gives a fresh all-zero group and empty lists,
 * and that a group never read from the current unit is written only after a question.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>

#include <cstring>
#include <memory>

#include "ClickedComboBox.h"
#include "FsuModbusForm.h"
#include "GuiHarness.h"
#include "PageKitNumbers.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "TslFsu.h"
#include "pages/TypedNumbers.h"

using guitest::Box;
using guitest::bytesOf;
using guitest::child;
using guitest::click;
using guitest::GuiTest;
using guitest::recordOf;
using guitest::SimUnit;

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Zero-fills the field, then copies up to N bytes of the text's UTF-8. A text of N bytes or more
// therefore leaves no terminating zero, and a longer one may be cut inside a character.
template <size_t N>
void put(char (&field)[N], const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), std::min<size_t>(N, static_cast<size_t>(bytes.size())));
}

// 42 three-byte characters and one digit: 127 bytes.
QString description(int i) {
    // Each i gets its own repeated character, so the descriptions of different registers differ;
    // at 127 bytes, one zero byte remains in the field descriptions() fills.
    return QString::number(i) + QString(42, QChar(0x6C34 + i));
}

// Register i gets A 1.5 + i, B −0.25 − i, the upper alarm on for odd i and the lower on for even
// i, hysteresis 0.125 × (i + 1) and type 1 or 2. For i = 3 that is A 4.5, B −3.25, upper 1003 on,
// lower −47.5 off, hysteresis 0.5 and type 2.
Np_FsuRegisterParams registerGroup(uint8_t channel) {
    Np_FsuRegisterParams p{};
    p.channel = channel;
    for (int i = 0; i < 8; ++i) {
        kit::storeFloat(KIT_FIELD(p, valueA) + 4 * i, 1.5f + i);
        kit::storeFloat(KIT_FIELD(p, valueB) + 4 * i, -0.25f - i);
        p.upperEnabled[i] = i % 2;
        kit::storeFloat(KIT_FIELD(p, upperThreshold) + 4 * i, 1000.0f + i);
        p.lowerEnabled[i] = (i + 1) % 2;
        kit::storeFloat(KIT_FIELD(p, lowerThreshold) + 4 * i, -50.5f + i);
        kit::storeFloat(KIT_FIELD(p, hysteresis) + 4 * i, 0.125f * (i + 1));
        p.thresholdType[i] = static_cast<uint8_t>(1 + i % 2);
        put(p.name[i], u("温度传感器") + QString::number(i));
        put(p.unit[i], u("℃") + QString::number(i));
    }
    return p;
}

// Descriptions for the same channel: register i holds description(i).
Np_FsuRegisterDesc descriptions(uint8_t channel) {
    Np_FsuRegisterDesc d{};
    d.channel = channel;
    for (int i = 0; i < 8; ++i) put(d.desc[i], description(i));
    return d;
}

class FsuModbusFormTest : public GuiTest {
  protected:
    // A unit whose serial ports have `perPort` channels each.
    SimUnit& unit(int perPort = 2, std::string name = {}) {
        // Only the per-port count is set in the 128-byte login info, at kInfoBlockOffset + 67; the
        // unit is logged in and made current, so the form's lists and presses use it.
        SimUnit& s = addDevice(102, name, false, false);
        devsim::Bytes info(128, 0);
        info[kInfoBlockOffset + 67] = static_cast<uint8_t>(perPort);
        s.device->SetLoginInfo(info);
        login(s);
        DeviceRegistry::instance().setCurrent(s.name);
        return s;
    }
    // Opens a channel list as a press does and picks channel n (item n - 1).
    void pick(const char* combo, int n) {
        // Emitting clicked fills the list from the current unit, as a press on the combo does, so
        // item n − 1 exists to be chosen.
        auto* box = child<ClickedComboBox>(page.get(), combo);
        box->clicked();
        box->setCurrentIndex(n - 1);
    }
    template <class W = QLineEdit>
    W* w(const char* name) {
        return child<W>(page.get(), name);
    }
    QString text(const char* name) { return w(name)->text(); }
    QString shownDesc() { return w<QTextEdit>("regDescEdit")->toPlainText(); }
    // Presses a button that writes a table the unit never gave: agreed to, it succeeds.
    void pressAgreed(const char* button) {
        // One yes answer for the question that a write of an unread table asks.
        prompt.answers = {true};
        click(page.get(), button);
        EXPECT_EQ(prompt.takeAfterQuestion().text, u("执行成功！")) << button;
    }
    // What the writes of a channel need besides it.
    void fillTheWrites() {
        // A valid address, start register and value, so these presses can only be refused for the
        // channel.
        w("modbusAddrEdit")->setText("1");
        w("modbusRegStartEdit")->setText("1");
        w<QTextEdit>("modbusWriteEdit")->setPlainText("1");
    }
    // A page opened anew that has read the registers of channel n.
    void readRegistersOnAFreshPage(int n) {
        // A new page drops whatever was typed or read on the old one.
        page = std::make_unique<FsuModbusForm>();
        pick("regChannelComboBox", n);
        click(page.get(), "regGetButton");
        EXPECT_EQ(prompt.take().text, u("执行成功！"));
    }

    // Held by unique_ptr so tests and readRegistersOnAFreshPage can replace the page.
    std::unique_ptr<FsuModbusForm> page = std::make_unique<FsuModbusForm>();
};

TEST_F(FsuModbusFormTest, ChannelListsFollowThePortWidthAndNeverPass255) {
    struct Case {
        int perPort;
        int items;
        const char* last;
    } cases[] = {{2, 18, "9-2(18)"}, {0, 0, ""}, {40, 255, "7-15(255)"}, {255, 255, "1-255(255)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perPort);
        // Each case adds and logs in a new unit, which becomes current.
        unit(c.perPort);
        for (const char* name : {"modbusChannelComboBox", "dataChannelComboBox", "regChannelComboBox",
                                 "modbusWriteChannelComboBox"}) {
            auto* box = w<ClickedComboBox>(name);
            box->clicked();
            ASSERT_EQ(box->count(), c.items) << name;
            if (c.items == 0) continue;
            EXPECT_EQ(box->itemText(0), "1-1(1)");
            EXPECT_EQ(box->itemText(c.items - 1), c.last);
            // Item data is the overall channel number, equal to the item count for the last item.
            EXPECT_EQ(box->itemData(c.items - 1).toInt(), c.items);
            box->setCurrentIndex(4);
            // Reopening refills the list without losing the chosen item.
            box->clicked();
            EXPECT_EQ(box->currentIndex(), 4) << "a chosen channel stays chosen";
        }
    }
}

TEST_F(FsuModbusFormTest, PeripheralRoundTripAndChecks) {
    SimUnit& s = unit();
    // Zero-initialised so that the echoed set can be compared with the whole record.
    Np_FsuModbusParams rec{};
    rec.channel = 5;
    rec.enable = 1;
    rec.deviceType = 11;
    rec.address = 200;
    rec.readFunction = 1;
    rec.writeFunction = 15;
    rec.activeUpload = 1;
    rec.startAddress = 40001;
    rec.dataLength = 7;
    put(rec.name, u("一号泵站"));
    s.device->PutRecord("fsuModbusParams", {5}, bytesOf(rec));

    // Channel 5, the key of the served record.
    pick("modbusChannelComboBox", 5);
    click(page.get(), "modbusGetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    EXPECT_TRUE(w<QCheckBox>("modbusEnableCheckBox")->isChecked());
    EXPECT_EQ(w<QComboBox>("modbusComboBox")->currentText(), u("设备-11"));
    EXPECT_EQ(text("modbusAddrEdit"), "200");
    EXPECT_EQ(w<QComboBox>("modbusFunReadComboBox")->currentText(), u("1-0x01功能码"));
    EXPECT_EQ(w<QComboBox>("modbusFunWriteComboBox")->currentText(), u("15-0x0F功能码"));
    EXPECT_EQ(text("modbusRegStartEdit"), "40001");
    EXPECT_EQ(w<QSpinBox>("modbusRegNumSpinBox")->value(), 7);
    EXPECT_EQ(text("modbusNameEdit"), u("一号泵站"));

    click(page.get(), "modbusSetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    // 4016 is the code the channel table below pairs with modbusSetButton; the set sends the
    // record read, byte for byte.
    EXPECT_EQ(s.lastPayload(4016), bytesOf(rec));

    // A number the edit's validator would not let through, put there anyway.
    w("modbusAddrEdit")->setText("300");
    click(page.get(), "modbusSetButton");
    EXPECT_EQ(prompt.take().text, u("外设地址码的取值范围为0~255"));
    w("modbusAddrEdit")->clear();
    click(page.get(), "modbusSetButton");
    EXPECT_EQ(prompt.take().text, u("外设地址不能设置为空"));
    // Only the first, valid set reached the unit.
    EXPECT_EQ(s.count(4016), 1u);
}

TEST_F(FsuModbusFormTest, ValueWritesEncodeTheListOrRefuseIt) {
    SimUnit& s = unit();
    pick("modbusWriteChannelComboBox", 3);
    // Begin item 1 goes out as 2 in writeFunction, as the expected record below shows.
    w<QComboBox>("modbusWriteChannelBeginComboBox")->setCurrentIndex(1);
    struct Case {
        const char* typed;
        std::vector<uint16_t> values;  // sent
        const char* refusal;           // or refused with this warning
    } cases[] = {
        {"12, 7", {12, 7}, nullptr},
        {"1,2,3,4,5,6,7,65535", {1, 2, 3, 4, 5, 6, 7, 65535}, nullptr},
        // A part that is empty or no number would shift what follows onto other registers.
        {"12,,a,7", {}, "第2个数据的取值范围为0~65535"},
        {"100,200,,x,65535", {}, "第3个数据的取值范围为0~65535"},
        {"-1", {}, "第1个数据的取值范围为0~65535"},
        {"", {}, "数据不能为空"},
        {"12,65536", {}, "数据的取值范围为0~65535"},
        {"1,2,3,4,5,6,7,8,9", {}, "数据最多8个"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Requests are cleared for each case, so the count check sees only this case's writes.
        s.server->ClearRequests();
        w<QTextEdit>("modbusWriteEdit")->setPlainText(c.typed);
        click(page.get(), "modbusWriteButton");
        const Box b = prompt.take();
        // A refusal names the first bad part counted from one: the empty second part of "12,,a,7"
        // and the empty third part of "100,200,,x,65535".
        if (c.refusal) {
            EXPECT_EQ(b.kind, Prompt::Warning);
            EXPECT_EQ(b.text, u(c.refusal));
            EXPECT_EQ(s.count(4019), 0u);
            continue;
        }
        EXPECT_EQ(b.text, u("执行成功！"));
        Np_FsuModbusWrite want{};
        want.channel = 3;
        // Each value takes the next two bytes of the values field; count is how many were typed, 2
        // for "12, 7".
        for (size_t i = 0; i < c.values.size(); ++i)
            kit::store<uint16_t>(KIT_FIELD(want, values) + 2 * i, c.values[i]);
        want.count = static_cast<uint8_t>(c.values.size());
        want.writeFunction = 2;  // the start index
        EXPECT_EQ(s.lastPayload(4019), bytesOf(want));
    }
}

TEST_F(FsuModbusFormTest, ValuesShowEntryByEntry) {
    SimUnit& s = unit();
    Np_FsuModbusValues v{};
    v.channel = 6;
    v.deviceType = 9;
    v.validLength = 6;
    v.online = 1;
    // All eight entries get values and are shown below, though validLength is 6.
    for (int i = 0; i < 8; ++i) {
        kit::storeFloat(KIT_FIELD(v, values) + 4 * i, 20.5f + i);
        put(v.names[i], u("湿度") + QString::number(i));
        put(v.units[i], QString("%RH") + QString::number(i));
    }
    put(v.units[7], "ABCDEFGHIJKLMNOPQ");  // the whole field, no NUL
    s.device->PutRecord("fsuModbusValues", {6}, bytesOf(v));

    // Before any read the value edit shows 0.
    EXPECT_EQ(text("dataEdit"), "0");
    pick("dataChannelComboBox", 6);
    w<QComboBox>("dataComboBox")->setCurrentIndex(4);
    click(page.get(), "dataGetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    // The read request carries only the channel, 6.
    EXPECT_EQ(recordOf<uint8_t>(s.lastPayload(4018)), 6);
    // The read returns the entry combo to entry 0, though entry 4 was chosen.
    EXPECT_EQ(w<QComboBox>("dataComboBox")->currentIndex(), 0);
    EXPECT_EQ(w<QComboBox>("dataTypeComboBox")->currentText(), u("设备-9"));
    EXPECT_EQ(text("dataLenEdit"), "6");
    EXPECT_TRUE(w<QCheckBox>("dataOnlineCheckBox")->isChecked());
    for (int i = 0; i < 8; ++i) {
        w<QComboBox>("dataComboBox")->setCurrentIndex(i);
        // Each entry switch shows that entry's value, name and unit from the kept reply; entry 7's
        // full unit field is shown as its 16 bytes only.
        EXPECT_EQ(text("dataEdit"), QString::number(20.5 + i));
        EXPECT_EQ(text("dataNameEdit"), u("湿度") + QString::number(i));
        EXPECT_EQ(text("dataUnitEdit"), i < 7 ? QString("%RH") + QString::number(i) : "ABCDEFGHIJKLMNOP");
    }

    s.device->SetFault(4018, {devsim::Fault::ResultCode, 4});
    click(page.get(), "dataGetButton");
    EXPECT_EQ(prompt.take().text, u("执行失败！ret = -1004, 命令无效"));
    // The failed read keeps the last reading on show.
    EXPECT_EQ(text("dataUnitEdit"), "ABCDEFGHIJKLMNOP");
}

TEST_F(FsuModbusFormTest, RegisterGroupRoundTrip) {
    SimUnit& s = unit();
    const Np_FsuRegisterParams params = registerGroup(7);
    const Np_FsuRegisterDesc desc = descriptions(7);
    s.device->PutRecord("fsuRegisterParams", {7}, bytesOf(params));
    s.device->PutRecord("fsuRegisterDesc", {7}, bytesOf(desc));

    pick("regChannelComboBox", 7);
    // Register 3 is chosen before the read, which resets the combo to 0.
    w<QComboBox>("regComboBox")->setCurrentIndex(3);
    click(page.get(), "regGetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    EXPECT_EQ(w<QComboBox>("regComboBox")->currentIndex(), 0);
    // All eight registers are visited and register 0 again, so each switch shows its own slot of
    // the group.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 0}) {
        SCOPED_TRACE(i);
        w<QComboBox>("regComboBox")->setCurrentIndex(i);
        EXPECT_EQ(text("regAEdit"), QString::number(1.5 + i));
        EXPECT_EQ(text("regBEdit"), QString::number(-0.25 - i));
        EXPECT_EQ(w<QCheckBox>("regTopCheckBox")->isChecked(), i % 2 == 1);
        EXPECT_EQ(text("regTopEdit"), QString::number(1000 + i));
        EXPECT_EQ(w<QCheckBox>("regDownCheckBox")->isChecked(), i % 2 == 0);
        EXPECT_EQ(text("regDownEdit"), QString::number(-50.5 + i));
        EXPECT_EQ(text("regOffsetEdit"), QString::number(0.125 * (i + 1)));
        EXPECT_EQ(w<QComboBox>("regTypeComboBox")->currentData().toInt(), 1 + i % 2);
        EXPECT_EQ(text("regNameEdit"), u("温度传感器") + QString::number(i));
        EXPECT_EQ(text("regUnitEdit"), u("℃") + QString::number(i));
        EXPECT_EQ(shownDesc(), description(i));
    }
    // The set is pressed on register 5, yet both whole records go out.
    w<QComboBox>("regComboBox")->setCurrentIndex(5);
    click(page.get(), "regSetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    // Parameters go under 4022 and descriptions under 4067, each byte for byte as read.
    EXPECT_EQ(s.lastPayload(4022), bytesOf(params));
    EXPECT_EQ(s.lastPayload(4067), bytesOf(desc));
    EXPECT_EQ(w<QComboBox>("regComboBox")->currentIndex(), 0) << "a set shows register 0";
}

TEST_F(FsuModbusFormTest, RegisterEditsEncodeIntoTheirSlots) {
    SimUnit& s = unit();
    // Nothing is read for channel 2, so the group starts all zero and the set below asks first.
    pick("regChannelComboBox", 2);
    // Register 0 left with A empty stores 0; register 3 written with A empty stores 1.
    w<QComboBox>("regComboBox")->setCurrentIndex(0);
    w("regAEdit")->clear();
    w("regBEdit")->setText("7");
    w<QComboBox>("regComboBox")->setCurrentIndex(3);
    w("regAEdit")->clear();
    w("regBEdit")->setText("2.5");
    w<QCheckBox>("regTopCheckBox")->setChecked(true);
    w("regTopEdit")->setText("100");
    w("regDownEdit")->setText("-5");
    w("regOffsetEdit")->setText("0.5");
    // Item 1 of the type combo is type 2.
    w<QComboBox>("regTypeComboBox")->setCurrentIndex(1);
    guitest::typeInto(w("regNameEdit"), u("温度"));
    guitest::typeInto(w("regUnitEdit"), u("一二三四五六"));  // the sixth does not fit 15 bytes
    // Markup typed in is plain text and goes out as the same characters.
    w<QTextEdit>("regDescEdit")->insertPlainText(u("<b>机房</b>"));
    pressAgreed("regSetButton");

    Np_FsuRegisterParams want{};
    want.channel = 2;
    kit::storeFloat(KIT_FIELD(want, valueB), 7.0f);
    // Register 3 sits 12 bytes (3 × 4) into each float array.
    kit::storeFloat(KIT_FIELD(want, valueA) + 12, 1.0f);
    kit::storeFloat(KIT_FIELD(want, valueB) + 12, 2.5f);
    want.upperEnabled[3] = 1;
    kit::storeFloat(KIT_FIELD(want, upperThreshold) + 12, 100.0f);
    kit::storeFloat(KIT_FIELD(want, lowerThreshold) + 12, -5.0f);
    kit::storeFloat(KIT_FIELD(want, hysteresis) + 12, 0.5f);
    want.thresholdType[3] = 2;
    put(want.name[3], u("温度"));
    put(want.unit[3], u("一二三四五"));
    EXPECT_EQ(s.lastPayload(4022), bytesOf(want));
    Np_FsuRegisterDesc wantDesc{};
    wantDesc.channel = 2;
    put(wantDesc.desc[3], u("<b>机房</b>"));
    // Only register 3's description is set; the rest stay zero.
    EXPECT_EQ(s.lastPayload(4067), bytesOf(wantDesc));
}

TEST_F(FsuModbusFormTest, NumbersThatAreNoneAreRefusedWhereverTheRegisterIs) {
    SimUnit& s = unit();
    const Np_FsuRegisterParams params = registerGroup(7);
    s.device->PutRecord("fsuRegisterDesc", {7}, bytesOf(descriptions(7)));
    // A register left behind with its A value, the register on show with its hysteresis.
    const struct {
        // Whether register 2 is left for register 5 before the set, so the check covers a register
        // not on show.
        bool leftBehind;
        const char* edit;
        size_t offset;
        const char* refusal;
    } places[] = {
        {true, "regAEdit", offsetof(Np_FsuRegisterParams, valueA), "寄存器3 A值的取值范围为-100000~100000"},
        {false, "regOffsetEdit", offsetof(Np_FsuRegisterParams, hysteresis),
         "寄存器3 报警回差的取值范围为-100000~100000"},
    };
    // Each entry of kTypedNumbers, with its typed text, shown text, value and whether it is
    // refused, is tried in both places.
    for (const auto& at : places)
        for (const auto& c : guitest::kTypedNumbers) {
            SCOPED_TRACE(std::string(c.typed) + " in " + at.edit);
            // The group is served afresh so each case starts from the same parameters.
            s.device->PutRecord("fsuRegisterParams", {7}, bytesOf(params));
            readRegistersOnAFreshPage(7);
            // Register index 2 is the one the refusal text numbers as 3.
            w<QComboBox>("regComboBox")->setCurrentIndex(2);
            guitest::typeInto(w(at.edit), c.typed);
            ASSERT_EQ(text(at.edit), c.shown);
            if (at.leftBehind) w<QComboBox>("regComboBox")->setCurrentIndex(5);

            float value = c.value;
            if (c.refused) {
                const size_t sets = s.count(4022) + s.count(4067);
                click(page.get(), "regSetButton");
                EXPECT_EQ(prompt.take().text, u(at.refusal));
                // A refused set sends neither record.
                EXPECT_EQ(s.count(4022) + s.count(4067), sets);
                // What was typed waits on its register to be put right.
                w<QComboBox>("regComboBox")->setCurrentIndex(2);
                EXPECT_EQ(text(at.edit), c.shown);
                guitest::typeInto(w(at.edit), "3.75");
                value = 3.75f;
            }
            click(page.get(), "regSetButton");
            EXPECT_EQ(prompt.take().text, u("执行成功！"));
            Np_FsuRegisterParams want = params;
            // The expected record is the read group with only register 2's float at the chosen
            // field changed.
            kit::storeFloat(reinterpret_cast<unsigned char*>(&want) + at.offset + 4 * 2, value);
            EXPECT_EQ(s.lastPayload(4022), bytesOf(want));
        }

    // A read replaces the table, and with it what was left typed in it.
    w<QComboBox>("regComboBox")->setCurrentIndex(4);
    // A lone "-" typed on register 4 and left there; the read replaces the group, so the next set
    // succeeds and sends the group unchanged.
    guitest::typeInto(w("regTopEdit"), "-");
    w<QComboBox>("regComboBox")->setCurrentIndex(1);
    s.device->PutRecord("fsuRegisterParams", {7}, bytesOf(params));
    click(page.get(), "regGetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    click(page.get(), "regSetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    EXPECT_EQ(s.lastPayload(4022), bytesOf(params));
}

TEST_F(FsuModbusFormTest, EveryRegisterTypedAfterTheDeviceChangedReachesTheUnitWrittenTo) {
    // Each case reads channel 1 of the first unit on a fresh page, may type on one register, and
    // then switches to the second unit.
    SimUnit& first = unit(2, "first");
    const Np_FsuRegisterParams group = registerGroup(1);
    first.device->PutRecord("fsuRegisterParams", {1}, bytesOf(group));
    first.device->PutRecord("fsuRegisterDesc", {1}, bytesOf(descriptions(1)));
    SimUnit& second = unit(2, "second");
    // What was left typed in the first unit's group goes with that group.
    const struct {
        int reg;  // -1: nothing left
        const char* edit;
        const char* text;
        bool typedOnSecond;  // else written at once, the register on show untouched
    } cases[] = {
        {-1, "", "", true},
        {4, "regTopEdit", "-", true},
        {3, "regAEdit", ".", true},  // a register the second unit's edits visit
        {4, "regTopEdit", "-", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.reg) + c.text + (c.typedOnSecond ? " typed on" : " written at once"));
        DeviceRegistry::instance().setCurrent(first.name);
        readRegistersOnAFreshPage(1);
        if (c.reg >= 0) {
            w<QComboBox>("regComboBox")->setCurrentIndex(c.reg);
            guitest::typeInto(w(c.edit), c.text);
            w<QComboBox>("regComboBox")->setCurrentIndex(0);
        }
        DeviceRegistry::instance().setCurrent(second.name);
        // Picking refills from the second unit, whose channel 1 is its first item.
        pick("regChannelComboBox", 1);  // from this unit's channels

        // The register on show shows this unit's fresh group: none of the first one's goes.
        Np_FsuRegisterParams want{};
        want.channel = 1;
        // Typed on registers 0, 3 and 6 of the fresh group; only those values, with channel 1, go
        // out.
        if (c.typedOnSecond) {
            EXPECT_EQ(text("regAEdit"), "0");
            guitest::typeInto(w("regAEdit"), "2.5");
            w<QComboBox>("regComboBox")->setCurrentIndex(3);
            // Register 3 shows 0, so the "." typed on the first unit's register 3 did not carry
            // over.
            EXPECT_EQ(text("regAEdit"), "0") << "a fresh group for this unit";
            guitest::typeInto(w("regBEdit"), "-7");
            guitest::typeInto(w("regNameEdit"), u("泵"));
            w<QComboBox>("regComboBox")->setCurrentIndex(6);
            w<QCheckBox>("regTopCheckBox")->setChecked(true);
            guitest::typeInto(w("regTopEdit"), "12.5");
            kit::storeFloat(KIT_FIELD(want, valueA), 2.5f);
            kit::storeFloat(KIT_FIELD(want, valueB) + 4 * 3, -7.0f);
            put(want.name[3], u("泵"));
            want.upperEnabled[6] = 1;
            kit::storeFloat(KIT_FIELD(want, upperThreshold) + 4 * 6, 12.5f);
        }
        // The second unit was never read, so the set asks and is agreed to.
        pressAgreed("regSetButton");
        EXPECT_EQ(second.lastPayload(4022), bytesOf(want));
        // The first unit receives no write in any case, including those left with "-" or ".".
        EXPECT_EQ(first.count(4022), 0u);
    }
}

TEST_F(FsuModbusFormTest, NumbersAtTheRangesEndsAreSentAsTheirFloatsAndTakenAgainAsShown) {
    SimUnit& s = unit();
    const Np_FsuRegisterParams params = registerGroup(7);
    s.device->PutRecord("fsuRegisterDesc", {7}, bytesOf(descriptions(7)));
    // kRangeEnds supplies the typed text, the shown text, the float sent and whether it is
    // refused.
    for (const auto& c : guitest::kRangeEnds) {
        SCOPED_TRACE(c.typed);
        s.device->PutRecord("fsuRegisterParams", {7}, bytesOf(params));
        readRegistersOnAFreshPage(7);
        w<QComboBox>("regComboBox")->setCurrentIndex(2);
        guitest::typeInto(w("regAEdit"), c.typed);
        ASSERT_EQ(text("regAEdit"), c.shown);
        const size_t sets = s.count(4022);
        click(page.get(), "regSetButton");
        if (c.refused) {
            EXPECT_EQ(prompt.take().text, u("寄存器3 A值的取值范围为-100000~100000"));
            EXPECT_EQ(s.count(4022), sets);
            continue;
        }
        EXPECT_EQ(prompt.take().text, u("执行成功！"));
        Np_FsuRegisterParams want = params;
        // The float sent is c.value, stored in register 2's slot.
        kit::storeFloat(KIT_FIELD(want, valueA) + 4 * 2, c.value);
        EXPECT_EQ(s.lastPayload(4022), bytesOf(want));
        // Shown as the unit got it; a later write with it on show goes through.
        w<QComboBox>("regComboBox")->setCurrentIndex(2);
        // The register then shows the sent float as floatText gives it, and a second set sends the
        // same bytes.
        EXPECT_EQ(text("regAEdit"), kit::floatText(c.value));
        click(page.get(), "regSetButton");
        EXPECT_EQ(prompt.take().text, u("执行成功！"));
        EXPECT_EQ(s.lastPayload(4022), bytesOf(want));
    }
}

TEST_F(FsuModbusFormTest, DescriptionFailuresAndUnreadDescriptions) {
    SimUnit& s = unit();
    s.device->PutRecord("fsuRegisterParams", {1}, bytesOf(registerGroup(1)));
    s.device->PutRecord("fsuRegisterDesc", {1}, bytesOf(descriptions(1)));
    pick("regChannelComboBox", 1);

    // A set before any read writes the parameters and leaves the descriptions alone.
    pressAgreed("regSetButton");
    EXPECT_EQ(s.count(4067), 0u);
    s.device->PutRecord("fsuRegisterParams", {1}, bytesOf(registerGroup(1)));

    // A failed description read says so and shows the parameters; a later set keeps the device's texts.
    s.device->SetFault(4065, {devsim::Fault::ResultCode, 4});
    click(page.get(), "regGetButton");
    Box b = prompt.take();
    EXPECT_EQ(b.kind, Prompt::Warning);
    EXPECT_EQ(b.text, u("执行失败！ret = -1004, 命令无效"));
    EXPECT_EQ(text("regNameEdit"), u("温度传感器0"));
    // Register 0's name comes from the parameters; its description is left empty.
    EXPECT_EQ(shownDesc(), "");
    click(page.get(), "regSetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    // With no description read and none edited, the set sends no descriptions.
    EXPECT_EQ(s.count(4067), 0u);
    // ... unless one was edited.
    w<QTextEdit>("regDescEdit")->insertPlainText("x");
    click(page.get(), "regSetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    EXPECT_EQ(recordOf<Np_FsuRegisterDesc>(s.lastPayload(4067)).desc[0][0], 'x');

    // A failed description write shows the writing failure and no success box.
    s.device->ClearFaults();
    // Faults are cleared and both records read again before the description write is made to fail.
    click(page.get(), "regGetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    s.device->SetFault(4067, {devsim::Fault::ResultCode, 4});
    click(page.get(), "regSetButton");
    b = prompt.take();
    EXPECT_EQ(b.kind, Prompt::Warning);
    EXPECT_EQ(b.text, u("执行失败！ret = -1004,命令无效"));

    // A failed parameter read changes nothing.
    w<QComboBox>("regComboBox")->setCurrentIndex(2);
    // 4020 is the parameter read, as the channel table pairs it with regGetButton.
    s.device->SetFault(4020, {devsim::Fault::ResultCode, 4});
    click(page.get(), "regGetButton");
    EXPECT_EQ(prompt.take().text, u("执行失败！ret = -1004, 命令无效"));
    // Register 2 stays chosen and shows the earlier group.
    EXPECT_EQ(w<QComboBox>("regComboBox")->currentIndex(), 2);
    EXPECT_EQ(text("regNameEdit"), u("温度传感器2"));
}

TEST_F(FsuModbusFormTest, DescriptionLimiterKeepsPlainWholeCharactersWithinTheField) {
    SimUnit& s = unit();
    Np_FsuRegisterDesc d{};
    d.channel = 1;
    // 128 bytes and no NUL: "<b>" then 41 three-byte characters and "xx".
    const QString full = "<b>" + QString(41, QChar(0x6C34)) + "xx";
    ASSERT_EQ(full.toUtf8().size(), 128);
    put(d.desc[0], full);
    s.device->PutRecord("fsuRegisterDesc", {1}, bytesOf(d));
    pick("regChannelComboBox", 1);
    click(page.get(), "regGetButton");
    prompt.takeAll();
    EXPECT_EQ(shownDesc(), full) << "shown whole, kept plain";

    // Typing in the middle keeps the text and the cursor where they were.
    auto* edit = w<QTextEdit>("regDescEdit");
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(5);
    edit->setTextCursor(cursor);
    // The field is full, so the three-byte character is refused, and text and cursor stay.
    edit->insertPlainText(u("字"));
    EXPECT_EQ(shownDesc(), full);
    EXPECT_EQ(edit->textCursor().position(), 5);
    // A pasted run that does not fit goes whole characters at a time, from what was pasted.
    edit->clear();
    edit->insertPlainText(QString(40, QChar(0x6C34)));
    edit->insertPlainText(u("😀😀😀"));  // 4 bytes each: 120 + 8 fits, not 132
    // The third emoji is dropped whole and is never cut into bytes.
    EXPECT_EQ(shownDesc(), QString(40, QChar(0x6C34)) + u("😀😀"));

    click(page.get(), "regSetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    const auto sent = recordOf<Np_FsuRegisterDesc>(s.lastPayload(4067));
    // The description sent is what the edit shows.
    EXPECT_EQ(kit::text(sent.desc[0]), QString(40, QChar(0x6C34)) + u("😀😀"));
}

TEST_F(FsuModbusFormTest, TheKeptGroupBelongsToItsDevice) {
    SimUnit& first = unit(2, "first");
    first.device->PutRecord("fsuRegisterParams", {1}, bytesOf(registerGroup(1)));
    first.device->PutRecord("fsuRegisterDesc", {1}, bytesOf(descriptions(1)));
    pick("regChannelComboBox", 1);
    // Register 2 is chosen before the read, which resets the combo; it is chosen again to check
    // its name.
    w<QComboBox>("regComboBox")->setCurrentIndex(2);
    click(page.get(), "regGetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    w<QComboBox>("regComboBox")->setCurrentIndex(2);
    ASSERT_EQ(text("regNameEdit"), u("温度传感器2"));

    SimUnit& second = unit(2, "second");
    // None of the first unit's registers on show, whichever is chosen.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        w<QComboBox>("regComboBox")->setCurrentIndex(i);
        for (const char* edit : {"regAEdit", "regBEdit", "regTopEdit", "regDownEdit", "regOffsetEdit"})
            EXPECT_EQ(text(edit), "0") << edit;
        EXPECT_FALSE(w<QCheckBox>("regTopCheckBox")->isChecked());
        EXPECT_FALSE(w<QCheckBox>("regDownCheckBox")->isChecked());
        EXPECT_EQ(w<QComboBox>("regTypeComboBox")->currentIndex(), -1);
        EXPECT_EQ(text("regNameEdit"), "");
        EXPECT_EQ(text("regUnitEdit"), "");
        EXPECT_EQ(shownDesc(), "");
    }

    // Never read from this unit: the write asks first, and No sends nothing.
    pick("regChannelComboBox", 1);
    // The question is answered No.
    prompt.answers = {false};
    click(page.get(), "regSetButton");
    const Box asked = prompt.take();
    EXPECT_EQ(asked.kind, Prompt::Question);
    EXPECT_EQ(asked.title, u("二次确认"));
    // The expected question comes from the scripted prompt helper, given the table's name.
    EXPECT_EQ(asked.text, guitest::ScriptedPrompt::unreadQuestion("寄存器参数"));
    EXPECT_EQ(second.count(4022) + second.count(4067), 0u);

    // A failed read of it shows nothing of the first either.
    second.device->SetFault(4020, {devsim::Fault::ResultCode, 4});
    click(page.get(), "regGetButton");
    EXPECT_EQ(prompt.take().text, u("执行失败！ret = -1004, 命令无效"));
    second.device->ClearFaults();
    // After the failed read, register 2 is still blank and zero.
    w<QComboBox>("regComboBox")->setCurrentIndex(2);
    EXPECT_EQ(text("regNameEdit"), "");
    EXPECT_EQ(text("regAEdit"), "0");

    // Agreed, it goes as it shows.
    pressAgreed("regSetButton");
    Np_FsuRegisterParams want{};
    want.channel = 1;
    EXPECT_EQ(second.lastPayload(4022), bytesOf(want));
    EXPECT_EQ(second.count(4067), 0u) << "no descriptions were read from this device";
    EXPECT_EQ(first.count(4022), 0u);

    // Read from this unit, a write asks nothing.
    second.device->PutRecord("fsuRegisterParams", {1}, bytesOf(registerGroup(1)));
    click(page.get(), "regGetButton");
    prompt.takeAll();  // its descriptions cannot be read
    // With parameters read from this unit, the set asks nothing and sends the group read.
    click(page.get(), "regSetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    EXPECT_EQ(second.lastPayload(4022), bytesOf(registerGroup(1)));
}

namespace {
// Every press that reads or writes the channel its list shows.
const struct ChannelPress {
    const char* list;
    const char* button;
    uint32_t cmd;
} kChannelPresses[] = {
    {"modbusChannelComboBox", "modbusGetButton", 4014},
    {"modbusChannelComboBox", "modbusSetButton", 4016},
    {"modbusChannelComboBox", "modbusDeleteButton", 4015},
    {"dataChannelComboBox", "dataGetButton", 4018},
    {"modbusWriteChannelComboBox", "modbusWriteButton", 4019},
    {"regChannelComboBox", "regGetButton", 4020},
    {"regChannelComboBox", "regSetButton", 4022},
    {"regChannelComboBox", "regDeleteButton", 4021},
};
}  // namespace

TEST_F(FsuModbusFormTest, TheChannelListsAreTheCurrentUnits) {
    unit(2, "first");
    const auto& lists = kChannelPresses;
    // With 2 per port, channel 5 is port 3's first channel, "3-1(5)".
    for (const auto& l : lists) pick(l.list, 5);
    ASSERT_EQ(w<QComboBox>("regChannelComboBox")->currentText(), "3-1(5)");

    // A second unit with 3 per port becomes current.
    SimUnit& second = unit(3, "second");
    fillTheWrites();
    for (const auto& l : lists) {
        SCOPED_TRACE(l.button);
        auto* box = w<ClickedComboBox>(l.list);
        // The switch empties every list.
        EXPECT_EQ(box->count(), 0) << "none of the first unit's ports";
        click(page.get(), l.button);
        // Each press is refused with the channel prompt, and nothing is sent.
        EXPECT_EQ(prompt.take().text, u("请选择通道号"));
        EXPECT_EQ(second.count(l.cmd), 0u) << "no channel 0 asked for";
    }
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        pick(l.list, 5);
        // With 3 per port, channel 5 is port 2's second channel.
        EXPECT_EQ(w<ClickedComboBox>(l.list)->currentText(), "2-2(5)") << "this unit's ports";
    }
    click(page.get(), "dataGetButton");
    prompt.takeAll();
    // The data read carries overall channel 5.
    EXPECT_EQ(recordOf<uint8_t>(second.lastPayload(4018)), 5);
}

// However a list came to have no channel chosen (never opened on a fresh
// page, or opened on a unit whose ports have none), it is no channel: no
// channel 0 goes out.
TEST_F(FsuModbusFormTest, AChannelListWithNoItemChosenSendsNothing) {
    for (const int perPort : {2, 0}) {
        SCOPED_TRACE(perPort ? "never opened" : "no channel to choose");
        SimUnit& s = unit(perPort, "ports" + std::to_string(perPort));
        // A fresh page for each unit, so no list has been opened yet.
        page = std::make_unique<FsuModbusForm>();
        fillTheWrites();
        for (const auto& p : kChannelPresses) {
            SCOPED_TRACE(p.button);
            auto* box = w<ClickedComboBox>(p.list);
            // With no channels per port, opening the list leaves it empty and with nothing chosen.
            if (perPort == 0) box->clicked();
            ASSERT_EQ(box->currentIndex(), -1);
            click(page.get(), p.button);
            EXPECT_EQ(prompt.take().text, u("请选择通道号"));
            EXPECT_EQ(s.count(p.cmd), 0u);
        }
    }
}

TEST_F(FsuModbusFormTest, AReadingOfOneUnitIsNotShownUnderAnother) {
    SimUnit& first = unit(2, "first");
    Np_FsuModbusValues v{};
    v.channel = 1;
    v.deviceType = 9;
    v.validLength = 6;
    v.online = 1;
    kit::storeFloat(KIT_FIELD(v, values), 20.5f);
    put(v.names[0], u("湿度"));
    first.device->PutRecord("fsuModbusValues", {1}, bytesOf(v));
    pick("dataChannelComboBox", 1);
    click(page.get(), "dataGetButton");
    EXPECT_EQ(prompt.take().text, u("执行成功！"));
    ASSERT_EQ(text("dataLenEdit"), "6");

    unit(2, "second");
    // After the switch the data edits are reset: value 0, empty name, length 0, online unchecked
    // and type item 0.
    EXPECT_EQ(text("dataEdit"), "0");
    EXPECT_EQ(text("dataNameEdit"), "");
    EXPECT_EQ(text("dataLenEdit"), "0");
    EXPECT_FALSE(w<QCheckBox>("dataOnlineCheckBox")->isChecked());
    EXPECT_EQ(w<QComboBox>("dataTypeComboBox")->currentIndex(), 0);
}

}  // namespace
