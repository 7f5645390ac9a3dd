// A text read from a device that fills its field (no NUL) goes back whole
// when the form it shows in is written, on every page that sends texts.
#include <QTextEdit>

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ClickedComboBox.h"
#include "Device.h"
#include "FsuAlarmForm.h"
#include "FsuBaseForm.h"
#include "FsuEmuForm.h"
#include "FsuModbusForm.h"
#include "GuiHarness.h"
#include "IotConfigForm.h"
#include "IotModbusForm.h"
#include "NetworkConfigForm.h"
#include "PlanConfigForm.h"
#include "TslDev.h"
#include "TslFsu.h"
#include "TslIoT.h"
#include "TslUit.h"
#include "UitServerInfo.h"

using guitest::click;

namespace {

// A text field in the record a read answers with, and where it lands in the
// record the write sends.
struct Text {
    // get names the read whose reply record carries the text, and heldAt is its byte offset there.
    // set and sentAt name the write and the offset the text must reach in its payload, which may
    // be a different record type from the read's, as in NetworkName.
    uint32_t get;
    size_t heldAt;
    uint32_t set;
    size_t sentAt;
    // The field's full size in bytes. The test fills all of it, so no terminating NUL lies inside
    // the field.
    size_t width;
};

// One form, the pair of buttons that reads and writes one record, and the text fields that must
// travel from the read's reply into the write's payload.
struct Case {
    const char* name;
    int type;
    std::function<std::unique_ptr<QWidget>()> make;
    // A case may read several records, as FsuRegisterTable reads both 4020 and 4065; each gets its
    // own canned reply.
    std::vector<std::pair<uint32_t, size_t>> replies;  // read command, record size
    const char* getButton;
    const char* setButton;
    std::vector<Text> texts;
};

// gtest prints a failing parameter through this overload, so the case shows by its name rather
// than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A factory the table can store as a plain function: each call builds a fresh page.
template <class Page>
std::unique_ptr<QWidget> make() {
    return std::make_unique<Page>();
}

// Exactly `width` bytes of UTF-8, three-byte characters up to the last one
// that fits, then ASCII: no NUL, and the last character ends on the field's end.
std::string fillingText(size_t width, char tail) {
    // With width 16, five '门' take 15 bytes (the loop stops because 15 + 3 is not below 16) and
    // one tail byte makes 16. With width 31, ten make 30 and one tail byte follows. The strict
    // comparison always leaves at least one tail byte.
    std::string text;
    while (text.size() + 3 < width) text += "门";
    while (text.size() < width) text += tail;
    return text;
}

constexpr uint32_t kUit = 105u << 16;

// Byte offset of a member within a record, kept short so each row of the table fits.
#define AT(Record, member) offsetof(Record, member)

// Each entry covers the button pair of one record, so a page with several records, such as
// NetworkConfigForm, appears once per pair.
const Case kCases[] = {
    {"NetworkName",
     TSL_DEVICE_ACC,
     make<NetworkConfigForm>,
     {{1024, sizeof(Np_DeviceInfo)}},
     "baseGetButton",
     "baseSetButton",
     {{1024, AT(Np_DeviceInfo, deviceName), 1026, AT(Np_DeviceNameInfo, name), 32},
      {1024, AT(Np_DeviceInfo, deviceModel), 1026, AT(Np_DeviceNameInfo, model), 32}}},
    {"NetworkAddresses",
     TSL_DEVICE_ACC,
     make<NetworkConfigForm>,
     {{1027, sizeof(Np_DeviceNetworkInfo)}},
     "netGetButton",
     "netSetButton",
     {{1027, AT(Np_DeviceNetworkInfo, ip), 1028, AT(Np_DeviceNetworkInfo, ip), 16},
      {1027, AT(Np_DeviceNetworkInfo, mask), 1028, AT(Np_DeviceNetworkInfo, mask), 16},
      {1027, AT(Np_DeviceNetworkInfo, gateway), 1028, AT(Np_DeviceNetworkInfo, gateway), 16}}},
    {"NtpServer",
     TSL_DEVICE_ACC,
     make<NetworkConfigForm>,
     {{1010, sizeof(Np_NtpInfo)}},
     "ntpGetButton",
     "ntpSetButton",
     {{1010, AT(Np_NtpInfo, serverIp), 1011, AT(Np_NtpInfo, serverIp), 16}}},
    {"PlanTemplateName",
     TSL_DEVICE_ACC,
     make<PlanConfigForm>,
     {{1012, sizeof(Np_PlanTemplate)}},
     "templateGetButton",
     "templateSetButton",
     {{1012, AT(Np_PlanTemplate, name), 1014, AT(Np_PlanTemplate, name), 60}}},
    {"UitServer",
     TSL_DEVICE_UIT,
     make<UitServerInfo>,
     {{kUit + 4, sizeof(Np_UitServerInfo)}},
     "serverGetButton",
     "serverSetButton",
     {{kUit + 4, AT(Np_UitServerInfo, address), kUit + 5, AT(Np_UitServerInfo, address), 16}}},
    {"IotInputName",
     TSL_DEVICE_IOT,
     make<IotConfigForm>,
     {{3005, sizeof(Np_IoTInputParams)}},
     "inputGetButton",
     "inputSetButton",
     {{3005, AT(Np_IoTInputParams, name), 3006, AT(Np_IoTInputParams, name), 31}}},
    {"IotOutputName",
     TSL_DEVICE_IOT,
     make<IotConfigForm>,
     {{3009, sizeof(Np_IoTOutputParams)}},
     "outputGetButton",
     "outputSetButton",
     {{3009, AT(Np_IoTOutputParams, name), 3010, AT(Np_IoTOutputParams, name), 31}}},
    {"IotModbusName",
     TSL_DEVICE_IOT,
     make<IotModbusForm>,
     {{3014, sizeof(Np_IoTModbusParams)}},
     "modbusGetButton",
     "modbusSetButton",
     {{3014, AT(Np_IoTModbusParams, name), 3016, AT(Np_IoTModbusParams, name), 31}}},
    {"IotRegisterTable",
     TSL_DEVICE_IOT,
     make<IotModbusForm>,
     {{3020, sizeof(Np_IoTRegisterParams)}},
     "regGetButton",
     "regSetButton",
     {{3020, AT(Np_IoTRegisterParams, names), 3022, AT(Np_IoTRegisterParams, names), 31},
      {3020, AT(Np_IoTRegisterParams, units), 3022, AT(Np_IoTRegisterParams, units), 16}}},
    {"FsuInputName",
     TSL_DEVICE_FSU,
     make<FsuAlarmForm>,
     {{4035, sizeof(Np_FsuInputParams)}},
     "inputGetButton",
     "inputSetButton",
     {{4035, AT(Np_FsuInputParams, name), 4036, AT(Np_FsuInputParams, name), 31}}},
    {"FsuOutputName",
     TSL_DEVICE_FSU,
     make<FsuAlarmForm>,
     {{4039, sizeof(Np_FsuOutputParams)}},
     "outputGetButton",
     "outputSetButton",
     {{4039, AT(Np_FsuOutputParams, name), 4040, AT(Np_FsuOutputParams, name), 31}}},
    {"FsuAnalog",
     TSL_DEVICE_FSU,
     make<FsuEmuForm>,
     {{4024, sizeof(Np_FsuAnalogParams)}},
     "emuGetButton",
     "emuSetButton",
     {{4024, AT(Np_FsuAnalogParams, name), 4026, AT(Np_FsuAnalogParams, name), 31},
      {4024, AT(Np_FsuAnalogParams, unit), 4026, AT(Np_FsuAnalogParams, unit), 16}}},
    {"FsuModbusName",
     TSL_DEVICE_FSU,
     make<FsuModbusForm>,
     {{4014, sizeof(Np_FsuModbusParams)}},
     "modbusGetButton",
     "modbusSetButton",
     {{4014, AT(Np_FsuModbusParams, name), 4016, AT(Np_FsuModbusParams, name), 31}}},
    {"FsuRegisterTable",
     TSL_DEVICE_FSU,
     make<FsuModbusForm>,
     {{4020, sizeof(Np_FsuRegisterParams)}, {4065, sizeof(Np_FsuRegisterDesc)}},
     "regGetButton",
     "regSetButton",
     {{4020, AT(Np_FsuRegisterParams, name), 4022, AT(Np_FsuRegisterParams, name), 31},
      {4020, AT(Np_FsuRegisterParams, unit), 4022, AT(Np_FsuRegisterParams, unit), 16},
      {4065, AT(Np_FsuRegisterDesc, desc), 4067, AT(Np_FsuRegisterDesc, desc), 128}}},
    {"FsuUser",
     TSL_DEVICE_FSU,
     make<FsuBaseForm>,
     {{4001, sizeof(Np_FsuUserData)}},
     "userGetButton",
     "userSetButton",
     {{4001, AT(Np_FsuUserData, name), 4003, AT(Np_FsuUserData, name), 16},
      {4001, AT(Np_FsuUserData, password), 4003, AT(Np_FsuUserData, password), 16}}},
};

#undef AT

class FullTexts : public guitest::GuiTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FullTexts, ATextThatFillsItsFieldIsSentBackWhole) {
    const Case& c = GetParam();
    guitest::SimUnit& unit = addDevice(c.type, {}, false);
    // Two Modbus channels a port, so that the unit's channel lists have items.
    devsim::Bytes info(128, 0);
    info[kInfoBlockOffset + 67] = 2;
    unit.device->SetLoginInfo(info);
    login(unit);

    // Each read answers, whatever it asks for, a record whose texts fill their fields.
    for (const auto& reply : c.replies) {
        // Zero everywhere else in the record, so only the chosen text fields carry content.
        devsim::Bytes record(reply.second, 0);
        for (size_t i = 0; i < c.texts.size(); ++i) {
            const Text& t = c.texts[i];
            if (t.get != reply.first) continue;
            // The tail letter follows the text's index in the case, 'a' for the first. Two fields
            // of one case never hold the same bytes, so a text written at a wrong offset cannot
            // pass.
            const std::string text = fillingText(t.width, static_cast<char>('a' + i));
            std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(t.heldAt));
        }
        // The lambda keeps its own copy of the record, since the local one ends with this loop
        // round.
        unit.device->SetHandler(
            reply.first, [record](const devsim::Request&) { return devsim::StatusPayload(0, record); });
    }

    const std::unique_ptr<QWidget> page = c.make();
    // Each id combo box is asked to refill, and its first item is chosen where it has one, so the
    // get and set have an item to act on.
    for (auto* box : page->findChildren<ClickedComboBox*>()) {
        box->clicked();
        if (box->count() > 0) box->setCurrentIndex(0);
    }
    // Boxes left from the login are dropped, so each take below sees the box of the press just
    // made.
    prompt.takeAll();
    click(page.get(), c.getButton);
    // An ASSERT here ends the case at a failed read, before the write could send whatever the form
    // held.
    ASSERT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    click(page.get(), c.setButton);
    ASSERT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));

    for (size_t i = 0; i < c.texts.size(); ++i) {
        const Text& t = c.texts[i];
        // The payload of the latest request with the set command. The size check keeps the slice
        // below inside it.
        const devsim::Bytes sent = unit.lastPayload(t.set);
        ASSERT_GE(sent.size(), t.sentAt + t.width);
        const auto at = sent.begin() + static_cast<std::ptrdiff_t>(t.sentAt);
        EXPECT_EQ(std::string(at, at + static_cast<std::ptrdiff_t>(t.width)),
                  fillingText(t.width, static_cast<char>('a' + i)))
            << "field at " << t.sentAt << " of " << t.set;
    }
}

// Each case's name becomes the test's name, so the names in kCases must stay unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Pages, FullTexts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
