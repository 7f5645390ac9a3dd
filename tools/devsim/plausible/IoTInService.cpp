#include "IoTInService.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devsim::plausible {

namespace {

// An environment sensor on Modbus channel 1 (the one the page reads first):
// its channel, the live values of its four registers and their table agree
// on the register count, names and units.
void AddIoTModbus(SimDevice& d) {
    const struct {
        const char* name;
        const char* unit;
        float value, scale;
    } registers[] = {
        {"温度", "°C", 23.5f, 0.1f},
        {"湿度", "%RH", 56.2f, 0.1f},
        {"二氧化碳", "ppm", 612.0f, 1.0f},
        {"PM2.5", "μg/m³", 18.0f, 1.0f},
    };
    constexpr uint8_t kUsed = sizeof registers / sizeof registers[0];

    Np_IoTModbusParams channel{};
    channel.channel = 1;
    channel.enable = 1;
    channel.deviceType = 1;
    channel.slaveAddress = 1;
    channel.readFunction = 3;
    channel.writeFunction = 6;
    Put(channel, offsetof(Np_IoTModbusParams, registerStart), uint16_t{100});
    channel.registerCount = kUsed;
    Text(channel.name, "机房环境传感器");
    d.PutRecord("iotModbus", {1}, BytesOf(channel));

    Np_IoTModbusData data{};
    Np_IoTRegisterParams table{};
    data.channel = table.channel = 1;
    data.deviceType = channel.deviceType;
    data.validLength = kUsed;
    data.online = 1;
    for (size_t i = 0; i < kUsed; ++i) {
        const auto& r = registers[i];
        Put(data, offsetof(Np_IoTModbusData, values) + 4 * i, r.value);
        Text(data.names[i], r.name);
        Text(data.units[i], r.unit);
        Put(table, offsetof(Np_IoTRegisterParams, registerA) + 4 * i, r.scale);
        Put(table, offsetof(Np_IoTRegisterParams, registerB) + 4 * i, 0.0f);
        Text(table.names[i], r.name);
        Text(table.units[i], r.unit);
    }
    d.PutRecord("iotModbusData", {1}, BytesOf(data));
    d.PutRecord("iotRegister", {1}, BytesOf(table));

    Np_IoTAlarmIoInfo alarm{};
    alarm.output12vEnable = 1;
    alarm.modbusTcpId = 10;
    Put(alarm, offsetof(Np_IoTAlarmIoInfo, loraId), uint16_t{101});
    d.PutRecord("iotAlarmIo", {}, BytesOf(alarm));
}

// One rule over the device's own inputs and outputs (channels from 1):
// `levels` pairs an input with the level that trips it, `outputs` an output
// with its action; the outputs are driven closed.
Np_IoTWorkModeParams WorkMode(uint8_t id, uint8_t mode, uint16_t planTemplate,
                              std::initializer_list<std::pair<int, uint8_t>> levels,
                              std::initializer_list<std::pair<int, uint8_t>> outputs) {
    Np_IoTWorkModeParams r{};
    r.workModeId = id;
    Put(r, offsetof(Np_IoTWorkModeParams, templateId), planTemplate);
    r.mode = mode;
    std::fill(std::begin(r.inputLevel), std::end(r.inputLevel), uint8_t{1});  // normal: not tripped
    for (const auto& in : levels) {
        r.inputEnable[in.first - 1] = 1;
        r.inputLevel[in.first - 1] = in.second;
    }
    for (const auto& out : outputs) {
        r.outputEnable[out.first - 1] = 1;
        r.outputAction[out.first - 1] = out.second;
        r.outputState[out.first - 1] = 1;
    }
    return r;
}

void AddIoT(SimDevice& d) {
    const char* const inputs[] = {"机房门磁", "烟感", "水浸", "红外探测"};
    for (uint8_t i = 0; i < 4; ++i) {
        Np_IoTInputParams in{};
        in.channel = static_cast<uint8_t>(i + 1);
        in.debounceTime = 2;
        in.inputType = 1;
        Text(in.name, inputs[i]);
        d.PutRecord("iotInput", {in.channel}, BytesOf(in));
    }
    const char* const outputs[] = {"声光报警器", "排风扇", "门锁"};
    for (uint8_t i = 0; i < 3; ++i) {
        Np_IoTOutputParams out{};
        out.channel = static_cast<uint8_t>(i + 1);
        out.closeDelay = 1;
        out.closeHold = 30;
        out.openHold = 5;
        Text(out.name, outputs[i]);
        d.PutRecord("iotOutput", {out.channel}, BytesOf(out));
    }

    // Three expansion units online, their ports mostly normal; on the first
    // (inputs and outputs 1 to 8) the machine room door stands open and the
    // smoke detector's line is cut, as the log has it, and the fan and the
    // door lock are closed (the siren opened again after the water alarm).
    // The offline groups read low.
    for (uint8_t g = 1; g <= 8; ++g) {
        Np_IoTInputState in{};
        Np_IoTOutputState out{};
        in.group = out.group = g;
        in.online = g <= 3;
        for (int p = 0; p < 8; ++p) in.ports[p] = g <= 3 ? 1 : 0;
        if (g == 1) {
            in.ports[0] = 2;
            in.ports[1] = 0;
            out.ports[1] = out.ports[2] = 1;
        }
        d.PutRecord("iotInputState", {g}, BytesOf(in));
        d.PutRecord("iotOutputState", {g}, BytesOf(out));
    }

    const struct {
        int32_t code;
        int hour, minute;
        uint8_t channel;
    } events[] = {
        {1003, 7, 58, 0}, {1028, 8, 0, 1},  {1009, 8, 15, 3}, {1012, 8, 15, 1},
        {1010, 8, 21, 3}, {1013, 8, 21, 1}, {1011, 9, 4, 2},
    };
    std::vector<Np_LinkageEventInfo> list;
    for (const auto& e : events) {
        Np_LinkageEventInfo r{};
        r.eventCode = e.code;
        r.time = Today(e.hour, e.minute, 42);
        r.channel = e.channel;
        list.push_back(r);
    }
    KeepList(d, "event", list);
    ServePages(d, kGetEvent, "event", sizeof(Np_LinkageEventInfo), offsetof(Np_LinkageEventInfo, time));

    AddIoTModbus(d);
    for (const Np_IoTWorkModeParams& mode : IoTWorkModes())
        d.PutRecord("iotWorkMode", {mode.workModeId}, BytesOf(mode));
    for (const Np_IoTLoraWorkModeParams& mode : IoTLoraWorkModes())
        d.PutRecord("iotLoraWorkMode", {mode.workModeId}, BytesOf(mode));
    KeepPlans(d);  // the templates its work modes run under
}

}  // namespace

// Smoke sounds the siren, runs the fan and releases the door lock; water on
// the floor sounds the siren. Both at any hour (plan template 2).
std::vector<Np_IoTWorkModeParams> IoTWorkModes() {
    constexpr uint8_t kAnyToAll = 4, kHigh = 2, kFollow = 0, kPulse = 1;
    return {WorkMode(1, kAnyToAll, 2, {{2, kHigh}}, {{1, kFollow}, {2, kFollow}, {3, kPulse}}),
            WorkMode(2, kAnyToAll, 2, {{3, kHigh}}, {{1, kFollow}})};
}

// At night (plan template 3), the door open while the infrared detector
// sees someone pulses the siren.
std::vector<Np_IoTLoraWorkModeParams> IoTLoraWorkModes() {
    constexpr uint8_t kAllToAll = 5, kHigh = 2, kPulse = 1;
    return {WorkMode(1, kAllToAll, 3, {{1, kHigh}, {4, kHigh}}, {{1, kPulse}})};
}

std::vector<LogLine> InService<Family::IoT>::LogLines() {
    return {{kStationA, "admin", kLogSystem, 7, 50, "登录"},
            {kStationA, "admin", kLogConfig, 7, 54, "修改输入参数 通道3"},
            {kStationA, "admin", kLogConfig, 8, 2, "修改工作模式 2"},
            {kStationB, "admin", kLogEvent, 8, 15, "水浸报警联动输出1"},
            {kStationB, "admin", kLogSystem, 9, 40, "校时"},
            {kStationB, "admin", kLogConfig, 10, 3, "修改Modbus通道 1"}};
}

void InService<Family::IoT>::Add(SimDevice& d) {
    AddIoT(d);
}

const char* InService<Family::IoT>::GroupText(const std::string& group) {
    static const std::map<std::string, const char*> names = {
        {"iotWorkMode", "工作模式"},         {"iotInput", "输入参数"},      {"iotOutput", "输出参数"},
        {"iotModbus", "Modbus通道"},         {"iotRegister", "寄存器参数"}, {"iotAlarmIo", "报警输出"},
        {"iotLoraWorkMode", "LoRa工作模式"},
    };
    return TextIn(names, group);
}

std::optional<Entry> InService<Family::IoT>::EntryOf(const Request&) {
    return std::nullopt;  // its own commands write no line of their own
}

}  // namespace devsim::plausible
