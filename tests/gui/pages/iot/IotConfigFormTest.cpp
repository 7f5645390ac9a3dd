/*
 * Drives an IotConfigForm against a simulated unit with id 101, clicking buttons by object name
 * and checking both the widgets and the bytes the unit recorded under each command code. A read
 * test stores a record on the unit, picks a channel through its combo (index = channel − 1),
 * presses get and then set, and expects the set payload to equal the stored bytes exactly. Other
 * tests pin how delay and name text are encoded, refusals that send nothing, a failing read that
 * leaves the widgets alone, and clears that go out only after the question is answered yes. Every
 * click that shows a box is followed by a take from prompt.
 */
#include <QComboBox>
#include <QLineEdit>

#include "GuiHarness.h"
#include "IotConfigForm.h"
#include "TslIoT.h"

using guitest::bytesOf;
using guitest::child;
using guitest::click;
using guitest::recordOf;

namespace {

// Command codes under which the unit counts requests and keeps the last payload; count and
// lastPayload are keyed by them.
const uint32_t kGetInput = 3005, kSetInput = 3006, kClearInput = 3007;
const uint32_t kGetOutput = 3009, kSetOutput = 3010, kClearOutput = 3011;

// Each test gets a new unit and a new form, with the unit added before the form is built.
class IotConfigFormTest : public guitest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        unit = &addDevice(101);
        page = std::make_unique<IotConfigForm>();
    }
    // Widgets are found by object name, so these tests depend on the names the form gives its
    // children.
    QLineEdit* edit(const char* name) { return child<QLineEdit>(page.get(), name); }
    QComboBox* combo(const char* name) { return child<QComboBox>(page.get(), name); }

    guitest::SimUnit* unit = nullptr;
    std::unique_ptr<IotConfigForm> page;
};

// Channel 64 is the last entry of the channel combo (index 63). The name mixes multi-byte UTF-8
// and ASCII, so both a truncation and a wrong codec would show in the round trip.
Np_IoTInputParams inputRecord() {
    Np_IoTInputParams r{};
    r.channel = 64;
    r.debounceTime = 201;
    r.inputType = 2;
    std::strcpy(r.name, "北门 input-7");
    return r;
}

// Each time field holds a different byte value, up to 255, so two swapped fields or a value cut to
// fewer bits would change the sent bytes.
Np_IoTOutputParams outputRecord() {
    Np_IoTOutputParams r{};
    r.channel = 37;
    r.closeDelay = 11;
    r.closeHold = 122;
    r.openDelay = 233;
    r.openHold = 255;
    std::strcpy(r.name, "警铃输出");
    return r;
}

}  // namespace

TEST_F(IotConfigFormTest, APortReadFillsTheWidgetsAndASetSendsTheSameBytesBack) {
    const Np_IoTInputParams in = inputRecord();
    const Np_IoTOutputParams out = outputRecord();
    unit->device->PutRecord("iotInput", {64}, bytesOf(in));
    unit->device->PutRecord("iotOutput", {37}, bytesOf(out));

    combo("inputChannelComboBox")->setCurrentIndex(63);
    click(page.get(), "inputGetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    // Index 63 is sent as channel 64, in the first byte of the get payload.
    EXPECT_EQ(unit->lastPayload(kGetInput).at(0), 64);
    EXPECT_EQ(edit("inputDelayTimeEdit")->text(), "201");
    EXPECT_EQ(combo("inputTypeComboBox")->currentText(), QString::fromUtf8("2-断开型"));
    EXPECT_EQ(edit("inputNameEdit")->text(), QString::fromUtf8("北门 input-7"));
    click(page.get(), "inputSetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    // Byte equality means every field, and the zero bytes after the name, are written back exactly
    // as they were read.
    EXPECT_EQ(unit->lastPayload(kSetInput), bytesOf(in));

    combo("outputChannelComboBox")->setCurrentIndex(36);
    click(page.get(), "outputGetButton");
    // Only the widgets matter here, so the success box is just discarded.
    prompt.take();
    EXPECT_EQ(edit("outputCloseDelayTimeEdit")->text(), "11");
    EXPECT_EQ(edit("outputCloseHoldTimeEdit")->text(), "122");
    EXPECT_EQ(edit("outputOpenDelayTimeEdit")->text(), "233");
    EXPECT_EQ(edit("outputOpenHoldTimeEdit")->text(), "255");
    EXPECT_EQ(edit("outputNameEdit")->text(), QString::fromUtf8("警铃输出"));
    click(page.get(), "outputSetButton");
    prompt.take();
    EXPECT_EQ(unit->lastPayload(kSetOutput), bytesOf(out));
}

// Worked limits: the eleven 3-byte characters (33 bytes) keep ten (30 bytes); the 32-byte ASCII
// name keeps 31 bytes; 30 ASCII bytes plus one 3-byte character keep only the 30, because a
// character is never split.
TEST_F(IotConfigFormTest, FieldEncodings) {
    struct Case {
        const char* delay;
        const char* name;
        uint8_t debounce;
        const char* sentName;  // whole characters only, at most 30 bytes
    };
    const Case cases[] = {
        {"0", "", 0, ""},
        {"255", "abc", 255, "abc"},
        {"12", "一二三四五六七八九十壹", 12, "一二三四五六七八九十"},
        {"9", "123456789012345678901234567890XY", 9, "123456789012345678901234567890X"},
        {"9", "123456789012345678901234567890一", 9, "123456789012345678901234567890"},
    };
    // No get comes before these sets, so agreedUnread names this section for the harness to agree
    // to, and each take returns only the result.
    prompt.agreedUnread = {"输入端口配置"};
    for (const Case& c : cases) {
        edit("inputDelayTimeEdit")->setText(c.delay);
        edit("inputNameEdit")->setText(QString::fromUtf8(c.name));
        // Channel index 4 is sent as channel 5 and type index 1 as inputType 1, matching the
        // record built below.
        combo("inputChannelComboBox")->setCurrentIndex(4);
        combo("inputTypeComboBox")->setCurrentIndex(1);
        click(page.get(), "inputSetButton");
        prompt.take();
        // The record is zero-filled, so copying the name without its NUL still leaves the trailing
        // bytes at zero, as the form sends them.
        Np_IoTInputParams want{};
        want.channel = 5;
        want.debounceTime = c.debounce;
        want.inputType = 1;
        std::memcpy(want.name, c.sentName, std::strlen(c.sentName));
        EXPECT_EQ(unit->lastPayload(kSetInput), bytesOf(want)) << c.name;
    }
}

// Type 3 matches no combo item, so the combo shows index -1, yet the set must still send 3 rather
// than -1 or the first item's value.
TEST_F(IotConfigFormTest, AnInputTypeNoItemShowsIsWrittenBackUnchanged) {
    Np_IoTInputParams in = inputRecord();
    in.inputType = 3;
    unit->device->PutRecord("iotInput", {64}, bytesOf(in));
    combo("inputChannelComboBox")->setCurrentIndex(63);
    click(page.get(), "inputGetButton");
    prompt.take();
    EXPECT_EQ(combo("inputTypeComboBox")->currentIndex(), -1);
    click(page.get(), "inputSetButton");
    prompt.take();
    EXPECT_EQ(recordOf<Np_IoTInputParams>(unit->lastPayload(kSetInput)).inputType, 3);
}

// Each case puts one bad value (negative, above 255 or not a number) into a time field and expects
// that field's own warning.
TEST_F(IotConfigFormTest, TimesOutsideTheirByteAreRefusedAndNothingIsSent) {
    struct Case {
        const char* edit;
        const char* text;
        const char* button;
        const char* warning;
    };
    const Case cases[] = {
        {"inputDelayTimeEdit", "-1", "inputSetButton", "消抖时间的取值范围为0~255"},
        {"inputDelayTimeEdit", "300", "inputSetButton", "消抖时间的取值范围为0~255"},
        {"inputDelayTimeEdit", "x7", "inputSetButton", "消抖时间的取值范围为0~255"},
        {"outputCloseDelayTimeEdit", "-1", "outputSetButton", "闭合延时时间的取值范围为0~255"},
        {"outputCloseHoldTimeEdit", "256", "outputSetButton", "闭合持续时间的取值范围为0~255"},
        {"outputOpenDelayTimeEdit", "1000", "outputSetButton", "断开延时时间的取值范围为0~255"},
        {"outputOpenHoldTimeEdit", "-7", "outputSetButton", "断开持续时间的取值范围为0~255"},
    };
    for (const Case& c : cases) {
        edit(c.edit)->setText(c.text);
        click(page.get(), c.button);
        const guitest::Box b = prompt.take();
        EXPECT_EQ(b.kind, Prompt::Warning) << c.edit;
        EXPECT_EQ(b.text, QString::fromUtf8(c.warning));
        // The field is put back in range, so a later case that uses the same button fails only on
        // its own field.
        edit(c.edit)->setText("1");
    }
    // No case may send anything, so both set counters stay at zero.
    EXPECT_EQ(unit->count(kSetInput), 0u);
    EXPECT_EQ(unit->count(kSetOutput), 0u);
}

TEST_F(IotConfigFormTest, AFailedReadShowsOneBoxAndChangesNoWidget) {
    edit("inputNameEdit")->setText("kept");
    edit("inputDelayTimeEdit")->setText("3");
    // Result code 4 from the unit appears in the box as ret = -1004.
    unit->device->SetFault(kGetInput, {devsim::Fault::ResultCode, 4});
    click(page.get(), "inputGetButton");
    const guitest::Box b = prompt.take();
    EXPECT_EQ(b.kind, Prompt::Warning);
    EXPECT_EQ(b.text, QString::fromUtf8("执行失败！ret = -1004, 命令无效"));
    EXPECT_EQ(edit("inputNameEdit")->text(), "kept");
    EXPECT_EQ(edit("inputDelayTimeEdit")->text(), "3");
    // The type combo keeps its starting index 0, so a failed read must not touch it.
    EXPECT_EQ(combo("inputTypeComboBox")->currentIndex(), 0);

    unit->device->SetFault(kSetOutput, {devsim::Fault::ResultCode, 4});
    prompt.agreedUnread = {"输出端口配置"};
    click(page.get(), "outputSetButton");
    // A failed set shows the same code but no space after the comma, and the test pins that exact
    // text.
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1004,命令无效"));
}

TEST_F(IotConfigFormTest, ClearingAsksFirst) {
    // Two refusals give two question boxes and no clear; two acceptances add two questions and two
    // result boxes, so the total is 4.
    prompt.answers = {false, false};
    click(page.get(), "inputClearButton");
    click(page.get(), "outputClearButton");
    EXPECT_EQ(prompt.takeAll().size(), 2u);
    EXPECT_EQ(unit->count(kClearInput) + unit->count(kClearOutput), 0u);
    prompt.answers = {true, true};
    click(page.get(), "inputClearButton");
    click(page.get(), "outputClearButton");
    EXPECT_EQ(prompt.takeAll().size(), 4u);
    EXPECT_EQ(unit->count(kClearInput), 1u);
    EXPECT_EQ(unit->count(kClearOutput), 1u);
}
