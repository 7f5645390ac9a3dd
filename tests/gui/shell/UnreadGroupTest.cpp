// Every page write of a record its page can read: what the current device
// never gave is sent only once the user agrees, and what it gave is sent as
// it came.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <string>

#include "ClickedComboBox.h"
#include "Device.h"
#include "GuiHarness.h"
#include "PageCases.h"
#include "TslAcc.h"
#include "TslDefs.h"
#include "TslFsu.h"

using guitest::click;
using guitest::SimUnit;

namespace {

constexpr uint32_t kUit = 105u << 16;  // the UIT family's commands

// A record of `size` bytes the device holds: small values everywhere, so
// every field shows something no fresh form shows.
devsim::Bytes heldRecord(size_t size) {
    devsim::Bytes record(size);
    for (size_t i = 0; i < size; ++i) record[i] = static_cast<uint8_t>(1 + i % 7);
    return record;
}

// Puts the held record where the group's read finds it. `written` is what
// the page wrote to that device before: its key is the one the page asks for.
using Hold = std::function<void(SimUnit& unit, const devsim::Bytes& written)>;

// By the read's and the write's rules: the record under the write's key.
Hold byRules(uint32_t readCmd, uint32_t writeCmd) {
    return [readCmd, writeCmd](SimUnit& unit, const devsim::Bytes& written) {
        const auto read = unit.device->RuleOf(readCmd);
        const auto write = unit.device->RuleOf(writeCmd);
        ASSERT_TRUE(read && read->kind == devsim::CommandRule::Record) << readCmd;
        devsim::Bytes record = heldRecord(read->replySize);
        devsim::Bytes key;
        if (read->keyWidth > 0) {
            ASSERT_TRUE(write && written.size() >= write->keyOffset + read->keyWidth) << writeCmd;
            key.assign(written.begin() + write->keyOffset,
                       written.begin() + write->keyOffset + read->keyWidth);
            std::copy(key.begin(), key.end(), record.begin() + read->keyOffset);
        }
        unit.device->PutRecord(read->group, key, record);
    };
}

// A record of `size` bytes under a key of its own, the key's bytes at its start.
Hold keyed(const char* group, size_t size, size_t keyBytes, size_t writtenAt = 0) {
    return [=](SimUnit& unit, const devsim::Bytes& written) {
        devsim::Bytes record = heldRecord(size);
        devsim::Bytes key(written.begin() + writtenAt, written.begin() + writtenAt + keyBytes);
        while (!key.empty() && key.back() == 0) key.pop_back();  // a text key: up to its NUL
        std::copy(key.begin(), key.end(), record.begin());
        std::fill(record.begin() + key.size(), record.begin() + keyBytes, 0);
        unit.device->PutRecord(group, key, record);
    };
}

// What a user fills in before a write a fresh form would refuse: every
// empty field of the write's group box gets "1" (a number, an id, a text).
void typeTheKeys(QWidget* page, const char* write) {
    QWidget* button = guitest::child<QWidget>(page, write);
    QWidget* group = button;
    while (group->parentWidget() && !qobject_cast<QGroupBox*>(group)) group = group->parentWidget();
    if (!qobject_cast<QGroupBox*>(group)) group = page;
    for (QLineEdit* e : group->findChildren<QLineEdit*>())
        if (e->isEnabled() && !e->isReadOnly() && e->text().isEmpty()) guitest::typeInto(e, "1");
}

struct Case {
    const char* page;   // its class
    int type;           // of the devices it is shown for
    const char* group;  // as the question names it
    const char *read, *write;
    uint32_t readCmd, writeCmd;
    std::function<void(QWidget*)> choose = {};  // what a user picks before both
    Hold hold = {};                             // none: by the commands' rules
};

class UnreadGroup : public guitest::GuiTest {
  protected:
    std::unique_ptr<QWidget> makePage(const std::string& name) {
        for (const guitest::PageCase& c : guitest::pageCases())
            if (c.name == name) return c.make();
        ADD_FAILURE() << "no page " << name;
        return nullptr;
    }
    // The write: a question first (answered `yes`) when `asks`; the box it ends in.
    QString write(QWidget* page, const Case& c, bool asks, bool yes = true) {
        if (asks) prompt.answers = {yes};
        click(page, c.write);
        const std::vector<guitest::Box> boxes = prompt.takeAll();
        if (!asks) return boxes.size() == 1 ? boxes[0].text : QString("not one box");
        EXPECT_GE(boxes.size(), 1u);
        if (boxes.empty()) return {};
        EXPECT_EQ(boxes[0].kind, Prompt::Question);
        EXPECT_EQ(boxes[0].title, QString::fromUtf8("二次确认"));
        EXPECT_EQ(boxes[0].text, guitest::ScriptedPrompt::unreadQuestion(c.group));
        return boxes.size() == 2 ? boxes[1].text : QString();
    }
};

}  // namespace

TEST_F(UnreadGroup, AWriteOfWhatTheCurrentDeviceNeverGaveAsksFirstAndAReadOneGoesAsItCame) {
    const QString ok = QString::fromUtf8("执行成功！");
    const auto channelOne = [](const char* list) {
        return [list](QWidget* page) {
            auto* box = guitest::child<ClickedComboBox>(page, list);
            box->clicked();
            box->setCurrentIndex(0);
        };
    };
    const Case cases[] = {
        {"AccParamsConfigForm", TSL_DEVICE_ACC, "设备参数", "getButton", "setButton", 2025, 2026},
        {"AccCardConfigForm", TSL_DEVICE_ACC, "卡信息", "getButton", "setButton", 2000, 2003, nullptr,
         keyed("accCard", sizeof(Np_AccCardInfo), sizeof Np_AccCardInfo::cardNo, 4)},
        {"AccCardReadConfigForm", TSL_DEVICE_ACC, "读卡器序列号", "readSerialNoButton", "modifyAddrButton",
         2041, 2042, nullptr,
         [](SimUnit& unit, const devsim::Bytes&) {
             unit.device->PutRecord("accReader", {1}, heldRecord(16));
         }},
        {"AccChannelConfigForm", TSL_DEVICE_ACC, "门信息", "getButton", "setButton", 2006, 2007},
        {"AccChannelConfigForm", TSL_DEVICE_ACC, "门模式", "modeGetButton", "modeSetButton", 2027, 2029},
        {"AccControlForm", TSL_DEVICE_ACC, "辅助输入/输出配置", "ioGetButton", "ioSetButton", 2032, 2033},
        {"AccMultiConfigForm", TSL_DEVICE_ACC, "多门互锁", "lockGetButton", "lockSetButton", 2010, 2012},
        {"AccMultiConfigForm", TSL_DEVICE_ACC, "多门反潜", "antiGetButton", "antiSetButton", 2022, 2023},
        {"AccMultiConfigForm", TSL_DEVICE_ACC, "多卡组合", "cardGetButton", "cardSetButton", 2014, 2016},
        {"AccMultiConfigForm", TSL_DEVICE_ACC, "联动", "linkGetButton", "linkSetButton", 2018, 2020},
        {"NetworkConfigForm", TSL_DEVICE_ACC, "网络配置", "netGetButton", "netSetButton", 1027, 1028},
        {"NetworkConfigForm", TSL_DEVICE_FSU, "NTP配置", "ntpGetButton", "ntpSetButton", 1010, 1011},
        {"NetworkConfigForm", TSL_DEVICE_IOT, "RS485配置", "rs485GetButton", "rs485SetButton", 1042, 1043},
        {"NetworkConfigForm", TSL_DEVICE_NTP, "基础信息", "baseGetButton", "baseSetButton", 1024, 1026},
        {"PlanConfigForm", TSL_DEVICE_ACC, "周计划", "planGetButton", "planSetButton", 1016, 1018},
        {"PlanConfigForm", TSL_DEVICE_ACC, "节假日计划", "holidayGetButton", "holidaySetButton", 1020, 1022},
        {"PlanConfigForm", TSL_DEVICE_IOT, "计划模板", "templateGetButton", "templateSetButton", 1012, 1014},
        {"UitServerInfo", TSL_DEVICE_UIT, "服务端信息", "serverGetButton", "serverSetButton", kUit + 4,
         kUit + 5},
        {"UitServerInfo", TSL_DEVICE_UIT, "主机信息", "manufGetButton", "manufSetButton", kUit + 1, kUit + 2},
        {"FsuBaseForm", TSL_DEVICE_FSU, "用户信息", "userGetButton", "userSetButton", 4001, 4003},
        {"FsuBaseForm", TSL_DEVICE_FSU, "IP绑定", "ipBindGetButton", "ipBindSetButton", 4005, 4006},
        {"FsuBaseForm", TSL_DEVICE_FSU, "MAC绑定", "macBindGetButton", "macBindSetButton", 4008, 4009},
        {"FsuBaseForm", TSL_DEVICE_FSU, "基础参数", "baseGetButton", "baseSetButton", 4011, 4012},
        {"FsuAlarmForm", TSL_DEVICE_FSU, "报警过滤", "alarmGetButton", "alarmSetButton", 4060, 4061, nullptr,
         keyed("fsuAlarmFilter", sizeof(Np_FsuAlarmFilterInfo), 1)},
        {"FsuAlarmForm", TSL_DEVICE_FSU, "输入端口配置", "inputGetButton", "inputSetButton", 4035, 4036},
        {"FsuAlarmForm", TSL_DEVICE_FSU, "输出端口配置", "outputGetButton", "outputSetButton", 4039, 4040},
        {"FsuEmuForm", TSL_DEVICE_FSU, "模拟量", "emuGetButton", "emuSetButton", 4024, 4026},
        {"FsuEmuForm", TSL_DEVICE_FSU, "校准值", "calibGetButton", "calibSetButton", 4028, 4029},
        {"FsuEmuForm", TSL_DEVICE_FSU, "RS485", "rs485GetButton", "rs485SetButton", 4032, 4033},
        {"FsuEmuForm", TSL_DEVICE_FSU, "联动", "linkGetButton", "linkSetButton", 4044, 4046},
        {"FsuModbusForm", TSL_DEVICE_FSU, "Modbus参数", "modbusGetButton", "modbusSetButton", 4014, 4016,
         channelOne("modbusChannelComboBox")},
        {"FsuModbusForm", TSL_DEVICE_FSU, "寄存器参数", "regGetButton", "regSetButton", 4020, 4022,
         channelOne("regChannelComboBox")},
        {"IotConfigForm", TSL_DEVICE_IOT, "输入端口配置", "inputGetButton", "inputSetButton", 3005, 3006},
        {"IotConfigForm", TSL_DEVICE_IOT, "输出端口配置", "outputGetButton", "outputSetButton", 3009, 3010},
        {"IotModbusForm", TSL_DEVICE_IOT, "Modbus参数", "modbusGetButton", "modbusSetButton", 3014, 3016},
        {"IotModbusForm", TSL_DEVICE_IOT, "寄存器参数", "regGetButton", "regSetButton", 3020, 3022},
        {"IotModbusForm", TSL_DEVICE_IOT, "告警输入输出状态", "alarm12vGetButton", "alarm12vSetButton", 3024,
         3025},
        {"IotWorkmodeForm", TSL_DEVICE_IOT, "工作模式", "getButton", "setButton", 3001, 3003},
        {"IotLoraWorkmodeForm", TSL_DEVICE_IOT, "工作模式", "getButton", "setButton", 3029, 3031},
    };
    // Units whose serial ports have a channel each, so a channel can be chosen.
    devsim::Bytes info(128, 0);
    info[kInfoBlockOffset + 67] = 1;

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.write);
        SimUnit& first =
            addDevice(c.type, std::string(c.write) + "A" + std::to_string(units.size()), false, false);
        SimUnit& second =
            addDevice(c.type, std::string(c.write) + "B" + std::to_string(units.size()), false, false);
        for (SimUnit* unit : {&first, &second}) {
            unit->device->SetLoginInfo(info);
            login(*unit);
        }
        const Hold hold = c.hold ? c.hold : byRules(c.readCmd, c.writeCmd);
        DeviceRegistry::instance().setCurrent(first.name);

        // A fresh start: the form shows what no device gave.
        std::unique_ptr<QWidget> page = makePage(c.page);
        ASSERT_TRUE(page);
        // What the user does on the page for the unit now current: picks the
        // key, fills in what the form leaves empty. (A form keeps what was
        // typed; a kept table starts empty for another unit, and is filled
        // in again.)
        const auto onto = [&](const SimUnit& unit) {
            DeviceRegistry::instance().setCurrent(unit.name);
            if (c.choose) c.choose(page.get());
            typeTheKeys(page.get(), c.write);
        };
        // A read, then a write that asks nothing: what it sent.
        const auto readAndWrite = [&](const SimUnit& unit) {
            click(page.get(), c.read);
            for (const guitest::Box& box : prompt.takeAll()) EXPECT_EQ(box.text, ok);
            EXPECT_EQ(write(page.get(), c, false), ok);
            return unit.lastPayload(c.writeCmd);
        };
        onto(first);
        write(page.get(), c, true, false);
        EXPECT_EQ(first.count(c.writeCmd), 0u) << "No sends nothing";

        // Another device, agreed: what shows goes.
        onto(second);
        EXPECT_EQ(write(page.get(), c, true), ok);
        const devsim::Bytes fresh = second.lastPayload(c.writeCmd);

        // Read: the next write asks nothing and sends the record as it came.
        hold(first, fresh);
        onto(first);
        const devsim::Bytes asRead = readAndWrite(first);
        EXPECT_NE(asRead, fresh) << "the read shows what the device holds";

        // The other device again: asked again, though agreed to before; what
        // goes once agreed is what shows, nothing of the first.
        onto(second);
        write(page.get(), c, true, false);
        EXPECT_EQ(second.count(c.writeCmd), 1u) << "No sends nothing";
        EXPECT_EQ(write(page.get(), c, true), ok);
        EXPECT_EQ(second.lastPayload(c.writeCmd), fresh);

        // Read from it, its record goes back as it came.
        hold(second, fresh);
        EXPECT_EQ(readAndWrite(second), asRead);
    }
}
