/*
 * Seeds a simulated power and environment monitoring unit with the records its pages read:
 * accounts, IP and MAC bindings, base settings, one analog channel, named inputs and outputs, and
 * one Modbus air conditioner with its live values, register group, descriptions and register-table
 * rows. AddFsu calls AddFsuBase first, then builds the peripheral and its register group and
 * passes both to KeepRegisterTable, so the table rows repeat what was just stored under
 * fsuModbusParams and fsuRegisterParams. The byte written into the login record and
 * kChannelsPerPort must agree, because the table's port numbers are computed from that constant.
 * The family hooks supply the morning log, the log names of the record groups and the log lines
 * for the commands this unit takes.
 */
#include "FsuInService.h"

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

// The base page's records: three accounts, the two hosts that manage the
// unit (those of its log) bound, their cards listed but not yet enforced,
// and the upload and storage settings of a unit reporting every 5 minutes.
void AddFsuBase(SimDevice& d) {
    const struct {
        const char* name;  // the unit takes letters and digits only
        const char* password;
        int32_t permissions;  // bit 0 configure, bit 1 upgrade
    } users[] = {{"admin", "Adm#2024", 3}, {"zhangwei", "zw881206", 1}, {"duty", "duty0705", 0}};
    // Accounts are numbered from 1, and that one-byte index is also the record key, so the second
    // user is kept under {2}.
    uint8_t index = 1;
    for (const auto& u : users) {
        Np_FsuUserData rec{};
        rec.index = index;
        Text(rec.name, u.name);
        Text(rec.password, u.password);
        rec.valid = 1;
        // Written with Put at its offset rather than by assignment because the packed record may
        // leave it unaligned. admin's 3 sets both bits, zhangwei's 1 only configure, and duty's 0
        // neither.
        Put(rec, offsetof(Np_FsuUserData, permissions), u.permissions);
        d.PutRecord("fsuUser", {index}, BytesOf(rec));
        ++index;
    }

    Np_FsuIpBindParams ip{};
    ip.enable = 1;
    // These are the same two addresses as kStationA and kStationB, the hosts LogLines logs in
    // from.
    Text(ip.ip[0], "192.168.1.100");
    Text(ip.ip[1], "192.168.1.23");
    d.PutRecord("fsuIpBind", {}, BytesOf(ip));

    Np_FsuMacBindParams mac{};
    Text(mac.mac[0], "02:5A:00:3C:10:01");
    Text(mac.mac[1], "02:5A:00:3C:10:02");
    d.PutRecord("fsuMacBind", {}, BytesOf(mac));

    Np_FsuDeviceInfo base{};
    base.modbusUpload = 1;
    base.analogUpload = 1;
    base.inputUpload = 1;
    // Multi-byte settings go through Put at their offsets, while the one-byte flags beside them
    // are plain assignments.
    Put(base, offsetof(Np_FsuDeviceInfo, uploadInterval), uint32_t{5});
    base.storageEnable = 1;
    Put(base, offsetof(Np_FsuDeviceInfo, normalRecordInterval), uint32_t{30});
    Put(base, offsetof(Np_FsuDeviceInfo, alarmRecordInterval), uint32_t{1});
    base.motionBuzzerOff = 1;
    base.modbusTcpId = 3;
    base.frameIntervalA = 60;
    base.frameIntervalB = 80;
    Put(base, offsetof(Np_FsuDeviceInfo, responseTimeout), int16_t{500});
    d.PutRecord("fsuDeviceInfo", {}, BytesOf(base));
}

// The unit's login names how many Modbus channels each of its 9 serial
// ports has (byte 122 of the login record): one each, so channel n is the
// peripheral on port n.
constexpr size_t kChannelsPerPortAt = 122;
// Changing this changes both the port numbers KeepRegisterTable derives and the byte written into
// the login record, so the two stay consistent.
constexpr uint8_t kChannelsPerPort = 1;

// The register table, as its export reads it: a head of column names and one
// row per register, keyed (port, channel on the port, register from 0).
// Each row repeats its peripheral's settings and holds the register's name,
// unit, scaling, limits and description.
const char* const kTableColumns[] = {
    "通道名称",   "串口号",     "口内序号", "通道号",   "启用",       "设备类型", "外设地址码", "读功能码",
    "写功能码",   "主动上送",   "起始地址", "数据长度", "寄存器名称", "单位",     "平台基地址", "寄存器序号",
    "寄存器地址", "信号名称",   "信号编码", "数据类型", "描述",       "A值",      "B值",        "上阈值启用",
    "上阈值",     "下阈值启用", "下阈值",   "报警回差", "阈值类型",   "存储",
};

// A float of a register group's column `offset`, register i.
float GroupValue(const Np_FsuRegisterParams& group, size_t offset, size_t i) {
    // Reads through memcpy because the column's floats sit at 4-byte steps inside a packed record.
    // AddFsu writes them with Put at the same offset plus 4 * i.
    float v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&group) + offset + 4 * i, sizeof v);
    return v;
}

void KeepRegisterTable(SimDevice& d, const Np_FsuModbusParams& peripheral, const Np_FsuRegisterParams& group,
                       const Np_FsuRegisterDesc& desc) {
    Np_FsuModbusHead head{};
    // The head is written on every call, whether or not any rows follow.
    for (size_t i = 0; i < sizeof kTableColumns / sizeof kTableColumns[0]; ++i)
        Text(head.names[i], kTableColumns[i]);
    d.PutRecord("fsuModbusHead", {}, BytesOf(head));

    // Channels count from 1. With one channel per port, channel 1 gives port 0 / 1 + 1 = 1 and
    // position 0 % 1 + 1 = 1. With kChannelsPerPort at 2, channel 3 would be port 2, position 1.
    const uint8_t port = static_cast<uint8_t>((peripheral.channel - 1) / kChannelsPerPort + 1);
    const uint8_t onPort = static_cast<uint8_t>((peripheral.channel - 1) % kChannelsPerPort + 1);
    uint16_t start = 0;
    // The start address is copied out rather than read as a field, for the same alignment reason
    // Put exists.
    std::memcpy(
        &start,
        reinterpret_cast<const unsigned char*>(&peripheral) + offsetof(Np_FsuModbusParams, startAddress),
        sizeof start);
    // There is one row per register of the peripheral, so dataLength must not exceed the group's
    // name, unit and threshold arrays.
    for (uint8_t i = 0; i < peripheral.dataLength; ++i) {
        Np_FsuModbusRecord row{};
        Text(row.cell0, peripheral.name);
        const uint8_t settings[] = {port,
                                    onPort,
                                    peripheral.channel,
                                    peripheral.enable,
                                    peripheral.deviceType,
                                    peripheral.address,
                                    peripheral.readFunction,
                                    peripheral.writeFunction};
        std::memcpy(row.cell1to8, settings, sizeof settings);
        row.cell9 = peripheral.activeUpload;
        Put(row, offsetof(Np_FsuModbusRecord, cell10), start);
        row.cell11 = peripheral.dataLength;
        Text(row.cell12, group.name[i]);
        Text(row.cell13, group.unit[i]);
        Put(row, offsetof(Np_FsuModbusRecord, cell14), int32_t{30001});
        row.cell15 = static_cast<uint8_t>(i + 1);
        // Each register's address is the start plus its index. With start 256, the six rows carry
        // 256 to 261, numbered 1 to 6 in the column before.
        Put(row, offsetof(Np_FsuModbusRecord, cell16), static_cast<uint16_t>(start + i));
        Text(row.cell17, (std::string("空调1") + group.name[i]).c_str());
        // Signal codes run AC1-01, AC1-02 and so on. The i + 1u keeps the argument unsigned for
        // %02u.
        std::snprintf(row.cell18, sizeof row.cell18, "AC1-%02u", i + 1u);
        // Only the sixth register, the running-hours total, is typed as 32 bits.
        Text(row.cell19, i == 5 ? "UINT32" : "INT16");
        Text(row.cell20, desc.desc[i]);
        Put(row, offsetof(Np_FsuModbusRecord, cell21),
            GroupValue(group, offsetof(Np_FsuRegisterParams, valueA), i));
        Put(row, offsetof(Np_FsuModbusRecord, cell22),
            GroupValue(group, offsetof(Np_FsuRegisterParams, valueB), i));
        row.cell23 = group.upperEnabled[i];
        Put(row, offsetof(Np_FsuModbusRecord, cell24),
            GroupValue(group, offsetof(Np_FsuRegisterParams, upperThreshold), i));
        row.cell25 = group.lowerEnabled[i];
        Put(row, offsetof(Np_FsuModbusRecord, cell26),
            GroupValue(group, offsetof(Np_FsuRegisterParams, lowerThreshold), i));
        Put(row, offsetof(Np_FsuModbusRecord, cell27),
            GroupValue(group, offsetof(Np_FsuRegisterParams, hysteresis), i));
        row.cell28 = group.thresholdType[i];
        row.cell29 = 1;
        // Keyed by port, position on the port and register from 0, so the first row is {1, 1, 0}.
        d.PutRecord("fsuModbusRow", {port, onPort, i}, BytesOf(row));
    }
}

void AddFsu(SimDevice& d) {
    AddFsuBase(d);

    // A temperature transmitter on analog channel 1 and its current value.
    Np_FsuAnalogParams analog{};
    analog.channel = 1;
    analog.kind = 1;
    analog.deviceType = 4;
    analog.enabled = 1;
    Put(analog, offsetof(Np_FsuAnalogParams, registerA), 0.00625f);
    Put(analog, offsetof(Np_FsuAnalogParams, registerB), -25.0f);
    analog.upperEnabled = 1;
    Put(analog, offsetof(Np_FsuAnalogParams, upperThreshold), 35.0f);
    analog.lowerEnabled = 1;
    Put(analog, offsetof(Np_FsuAnalogParams, lowerThreshold), 5.0f);
    Put(analog, offsetof(Np_FsuAnalogParams, offset), -0.3f);
    Text(analog.name, "机房温度变送器");
    Text(analog.unit, "°C");
    // The key is the channel number, matching analog.channel.
    d.PutRecord("fsuAnalog", {1}, BytesOf(analog));
    Np_FsuAnalogChannelData data{};
    data.channel = 1;
    Put(data, offsetof(Np_FsuAnalogChannelData, value), 7920.0f);
    Text(data.name, "机房温度变送器");
    Text(data.unit, "°C");
    d.PutRecord("fsuAnalogData", {1}, BytesOf(data));

    // Named inputs and outputs, a few in alarm or switched.
    const char* const inputs[] = {"烟感1", "烟感2",    "水浸",     "门磁",
                                  "红外",  "玻璃破碎", "市电停电", "UPS告警"};
    const char* const outputs[] = {"声光报警", "排风扇", "空调启停", "照明", "门锁"};
    Np_FsuInputState inputState{};
    // All 16 input states start at 1, though only the first 8 inputs are named and configured; two
    // of them are overridden after the loop.
    for (size_t i = 0; i < 16; ++i) inputState.state[i] = 1;
    for (uint8_t i = 0; i < 8; ++i) {
        Np_FsuInputParams input{};
        input.channel = static_cast<uint8_t>(i + 1);
        input.delay = 3;
        input.inputType = 1;
        Text(input.name, inputs[i]);
        input.alarmType = 4;
        d.PutRecord("fsuInput", {input.channel}, BytesOf(input));
        Text(inputState.name[i], inputs[i]);
    }
    inputState.state[2] = 2;  // water on the floor
    inputState.state[6] = 0;
    d.PutRecord("fsuInputState", {}, BytesOf(inputState));
    Np_FsuOutputState outputState{};
    for (uint8_t i = 0; i < 5; ++i) {
        Np_FsuOutputParams output{};
        output.channel = static_cast<uint8_t>(i + 1);
        output.delay = 10;
        Text(output.name, outputs[i]);
        d.PutRecord("fsuOutput", {output.channel}, BytesOf(output));
        Text(outputState.name[i], outputs[i]);
    }
    // Only the first three outputs are set on. The other state bytes stay zero from
    // value-initialisation.
    outputState.state[0] = 1;  // the siren, on since the water alarm
    outputState.state[1] = 1;
    outputState.state[2] = 1;
    // Name slot 16 is filled even though only five outputs are configured.
    Text(outputState.name[16], "独立控制输出");
    d.PutRecord("fsuOutputState", {}, BytesOf(outputState));

    // An air conditioner on the first Modbus channel (port 1, the only
    // channel of each of the 9 serial ports the login names), its live
    // values, its register group and the rows of the register table.
    const struct {
        const char* name;
        const char* unit;
        float value, upper, lower;
    } registers[] = {
        {"回风温度", "°C", 24.5f, 30.0f, 10.0f}, {"回风湿度", "%RH", 46.0f, 80.0f, 20.0f},
        {"送风温度", "°C", 16.8f, 25.0f, 8.0f},  {"压缩机电流", "A", 7.2f, 15.0f, 0.0f},
        {"运行状态", "", 1.0f, 1.0f, 0.0f},      {"累计运行时间", "h", 8760.0f, 99999.0f, 0.0f},
    };
    // Six registers. This count drives dataLength, validLength and the loop below, and through
    // dataLength the number of table rows.
    constexpr uint8_t kUsed = sizeof registers / sizeof registers[0];
    constexpr uint8_t kChannel = 1;
    Np_FsuModbusParams peripheral{};
    peripheral.channel = kChannel;
    peripheral.enable = 1;
    peripheral.deviceType = 2;
    peripheral.address = 17;
    peripheral.readFunction = 3;
    peripheral.writeFunction = 6;
    peripheral.activeUpload = 1;
    Put(peripheral, offsetof(Np_FsuModbusParams, startAddress), uint16_t{256});
    peripheral.dataLength = kUsed;
    Text(peripheral.name, "机房精密空调1");
    d.PutRecord("fsuModbusParams", {kChannel}, BytesOf(peripheral));

    Np_FsuModbusValues values{};
    values.channel = kChannel;
    values.deviceType = 2;
    values.validLength = kUsed;
    values.online = 1;
    Np_FsuRegisterParams group{};
    group.channel = kChannel;
    Np_FsuRegisterDesc desc{};
    desc.channel = kChannel;
    Text(desc.desc[0], "回风口温度，高于30°C告警");
    Text(desc.desc[1], "回风口相对湿度");
    // Each register's floats go at the column offset + 4 * i, the layout GroupValue reads back
    // when the table rows are built.
    for (size_t i = 0; i < kUsed; ++i) {
        const auto& r = registers[i];
        Put(values, offsetof(Np_FsuModbusValues, values) + 4 * i, r.value);
        Text(values.names[i], r.name);
        Text(values.units[i], r.unit);
        Put(group, offsetof(Np_FsuRegisterParams, valueA) + 4 * i, 0.1f);
        Put(group, offsetof(Np_FsuRegisterParams, valueB) + 4 * i, 0.0f);
        // Upper limits are enabled for the first four registers and lower limits for the first
        // three, so the fourth has only an upper limit and the last two have none.
        group.upperEnabled[i] = i < 4;
        Put(group, offsetof(Np_FsuRegisterParams, upperThreshold) + 4 * i, r.upper);
        group.lowerEnabled[i] = i < 3;
        Put(group, offsetof(Np_FsuRegisterParams, lowerThreshold) + 4 * i, r.lower);
        Put(group, offsetof(Np_FsuRegisterParams, hysteresis) + 4 * i, 0.5f);
        // Threshold type 2 is used only for the fifth register, the run state. All others use 1.
        group.thresholdType[i] = i == 4 ? 2 : 1;
        Text(group.name[i], r.name);
        Text(group.unit[i], r.unit);
    }
    d.PutRecord("fsuModbusValues", {kChannel}, BytesOf(values));
    d.PutRecord("fsuRegisterParams", {kChannel}, BytesOf(group));
    d.PutRecord("fsuRegisterDesc", {kChannel}, BytesOf(desc));
    // Runs after the group is filled, because the rows copy its names, units, scaling and limits
    // as they are now. A later change to fsuRegisterParams does not update the kept rows.
    KeepRegisterTable(d, peripheral, group, desc);

    Bytes login(sizeof(Np_LoginInfo), 0);
    // The login record is all zero except this one byte.
    login[kChannelsPerPortAt] = kChannelsPerPort;
    d.SetLoginInfo(login);

    KeepList(d, "event", MonitoringEvents<Np_FsuEventInfo>());
    // The events are kept as a list first so ServePages can page them by the Np_Time at the time
    // field's offset.
    ServePages(d, kGetEvent, "event", sizeof(Np_FsuEventInfo), offsetof(Np_FsuEventInfo, time));
}

}  // namespace

std::vector<LogLine> InService<Family::Fsu>::LogLines() {
    // zhangwei is one of the accounts AddFsuBase seeds, and both addresses are the bound ones.
    return {{kStationA, "admin", kLogSystem, 7, 58, "登录"},
            {kStationA, "admin", kLogConfig, 8, 5, "修改Modbus参数 1"},
            {kStationA, "admin", kLogConfig, 8, 11, "修改模拟量参数 1"},
            {kStationB, "zhangwei", kLogEvent, 8, 40, "模拟量1超上限"},
            {kStationB, "zhangwei", kLogSystem, 9, 40, "校时"},
            {kStationA, "admin", kLogConfig, 10, 3, "修改用户 zhangwei"}};
}

void InService<Family::Fsu>::Add(SimDevice& d) {
    AddFsu(d);
}

const char* InService<Family::Fsu>::GroupText(const std::string& group) {
    static const std::map<std::string, const char*> names = {
        {"fsuUser", "用户"},
        {"fsuIpBind", "IP绑定"},
        {"fsuMacBind", "MAC绑定"},
        {"fsuDeviceInfo", "基本参数"},
        {"fsuModbusParams", "Modbus参数"},
        {"fsuModbusWrite", "Modbus数据"},
        {"fsuRegisterParams", "寄存器参数"},
        {"fsuRegisterSingle", "寄存器参数"},
        {"fsuAnalog", "模拟量参数"},
        {"fsuCalibrate", "模拟量校准"},
        {"fsuRs485", "串口参数"},
        {"fsuInput", "输入参数"},
        {"fsuOutput", "输出参数"},
        {"fsuLinkage", "联动参数"},
        {"fsuRegisterMap", "寄存器映射"},
        {"fsuModbusHead", "寄存器表头"},
        {"fsuRegisterDesc", "寄存器描述"},
    };
    // Groups missing from the table, such as fsuModbusRow or fsuAnalogData, give nullptr. Both
    // register-parameter groups share one name.
    return TextIn(names, group);
}

std::optional<Entry> InService<Family::Fsu>::EntryOf(const Request& r) {
    // Matches the whole command number, without checking a family in its high bits.
    switch (r.head.cmd) {
        case 4043:
            return Entry{kLogSystem, "输出控制"};
        case 4061:
            // The same command carries both an alarm filter and a table import. Only a body of
            // exactly the filter's size is logged here; an import is logged by its head's command.
            return r.plain.size() == sizeof(Np_FsuAlarmFilterInfo)
                       ? std::optional<Entry>(Entry{kLogConfig, "修改告警过滤"})
                       : std::nullopt;  // a table import: its head says it
        case 4063:
            return Entry{kLogConfig, "导入寄存器表"};
        case 4059:  // the end chunk of a structure file
            // Only the final chunk is logged: a body of at least 8 bytes whose 32-bit word at
            // offset 4 is 0. Shorter bodies or a nonzero word log nothing, so a file sent in many
            // chunks gives one line.
            return r.plain.size() >= 8 && GetU32(r.plain.data() + 4) == 0
                       ? std::optional<Entry>(Entry{kLogConfig, "导入结构文件"})
                       : std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace devsim::plausible
