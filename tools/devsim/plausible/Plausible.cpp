#include "Plausible.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "AccInService.h"
#include "Families/FamilyList.h"
#include "FprInService.h"
#include "FsuInService.h"
#include "InService.h"
#include "IoTInService.h"
#include "NtpInService.h"
#include "UitInService.h"

namespace devsim::plausible {

namespace {

constexpr uint32_t kGetTime = 1008;
constexpr uint32_t kSetTime = 1009;
constexpr uint32_t kGetLog = 1041;
constexpr int32_t kResultLengthMismatch = 5;
constexpr int32_t kResultInvalidParam = 6;
constexpr size_t kPageSlots = 5;

std::optional<std::time_t> HostTime(const Np_Time& t) {
    if (t.year < 2000 || t.year > 2099 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    const std::time_t host = std::mktime(&tm);
    // mktime moves a day past the month's end into the next month.
    if (host == -1 || tm.tm_mday != t.day || tm.tm_mon != t.month - 1) return std::nullopt;
    return host;
}

uint64_t Order(const Np_Time& t) {
    return uint64_t(t.year) << 40 | uint64_t(t.month) << 32 | uint64_t(t.day) << 24 | uint64_t(t.hour) << 16 |
           uint64_t(t.minute) << 8 | t.second;
}

}  // namespace

std::tm LocalTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

Np_Time TimeOf(const std::tm& tm) {
    return Np_Time{static_cast<uint16_t>(tm.tm_year + 1900),
                   static_cast<uint8_t>(tm.tm_mon + 1),
                   static_cast<uint8_t>(tm.tm_mday),
                   static_cast<uint8_t>(tm.tm_hour),
                   static_cast<uint8_t>(tm.tm_min),
                   static_cast<uint8_t>(tm.tm_sec),
                   0};
}

// Today at the given time of day. Started before eleven o'clock, the times
// of a list (all before then) are pulled back towards midnight in
// proportion, so that records dated today never lie in the future.
Np_Time Today(int hour, int minute, int second) {
    constexpr double kLatest = 11 * 3600;
    std::tm tm = LocalTime(std::time(nullptr));
    const double now = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    const int at = static_cast<int>((hour * 3600 + minute * 60 + second) * std::min(1.0, now / kLatest));
    tm.tm_hour = at / 3600;
    tm.tm_min = at / 60 % 60;
    tm.tm_sec = at % 60;
    return TimeOf(tm);
}

Bytes ListKey(size_t index) {
    return {static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index & 0xff)};
}

// Answers `cmd` (an Np_EventQuery) with the page it asks for: the list head
// and up to five records of `size` bytes, those kept under `group` whose
// Np_Time at `timeAt` lies in the query's range (an all-zero end: no end).
void ServePages(SimDevice& d, uint32_t cmd, std::string group, size_t size, size_t timeAt) {
    SimDevice* device = &d;  // the handler lives in the device it reads
    d.SetHandler(cmd, [device, group, size, timeAt](const Request& r) -> std::optional<Bytes> {
        Np_EventQuery q{};
        if (!r.plain.empty()) std::memcpy(&q, r.plain.data(), std::min(sizeof q, r.plain.size()));
        const uint64_t from = Order(q.startTime);
        const uint64_t to = Order(q.endTime) == 0 ? UINT64_MAX : Order(q.endTime);
        std::vector<Bytes> found;
        for (size_t i = 0;; ++i) {
            std::optional<Bytes> record = device->GetRecord(group, ListKey(i));
            if (!record) break;
            Np_Time t{};
            if (record->size() >= timeAt + sizeof t) std::memcpy(&t, record->data() + timeAt, sizeof t);
            if (Order(t) >= from && Order(t) <= to) found.push_back(std::move(*record));
        }
        const size_t per =
            q.pageSize >= 1 && size_t(q.pageSize) < kPageSlots ? size_t(q.pageSize) : kPageSlots;
        const size_t first = q.pageNo >= 1 ? (size_t(q.pageNo) - 1) * per : found.size();
        const size_t count = first < found.size() ? std::min(per, found.size() - first) : 0;
        Bytes list(sizeof(Np_ListHead) + kPageSlots * size, 0);
        PutU32(list.data(), static_cast<uint32_t>(found.size()));
        PutU32(list.data() + 4, static_cast<uint32_t>(q.pageNo));
        PutU32(list.data() + 8, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) {
            const Bytes& record = found[first + i];
            std::copy_n(record.begin(), std::min(size, record.size()),
                        list.begin() + sizeof(Np_ListHead) + i * size);
        }
        return StatusPayload(0, list);
    });
}

namespace {

// By type code, for any type: a type no family has is a plain field device.
size_t PlaceOf(uint32_t type);
Identity IdentityOf(uint32_t type);
std::vector<LogLine> LogLinesOf(uint32_t type);

}  // namespace

Np_DeviceInfo DeviceInfoOf(uint32_t type) {
    const size_t n = PlaceOf(type);
    const Identity id = IdentityOf(type);
    Np_DeviceInfo info{};
    std::snprintf(info.serialNo, sizeof info.serialNo, "TS2024%06zu", 118 + n);
    Text(info.deviceName, id.name);
    Text(info.deviceModel, id.model);
    // Locally administered (second-lowest bit of the first octet set).
    std::snprintf(info.mac, sizeof info.mac, "02:5a:00:00:%02zx:76", 0x10 + n);
    Text(info.protocolVersion, "1.3");
    Text(info.firmwareVersion, "V2.1.7 build 20240612");
    Text(info.hardwareVersion, "HW-3.2");
    return info;
}

Np_LogInfo LogOf(const char* ip, const char* user, int32_t type, const Np_Time& time, const char* content) {
    Np_LogInfo r{};
    Text(r.ipAddress, ip);
    r.logType = type;
    r.time = time;
    Text(r.userName, user);
    Text(r.content, content);
    return r;
}

std::vector<Np_LogInfo> TodaysLog(uint32_t type) {
    std::vector<Np_LogInfo> log;
    for (const LogLine& line : LogLinesOf(type))
        log.push_back(LogOf(line.ip, line.user, line.type,
                            Today(line.hour, line.minute, 7 * static_cast<int>(log.size())), line.content));
    return log;
}

namespace {

void AddCommon(SimDevice& d, uint32_t type) {
    const size_t n = PlaceOf(type);
    // Its name and model too: the name record reads them from here.
    d.PutRecord("deviceInfo", {}, BytesOf(DeviceInfoOf(type)));

    // Two cards on two private networks, the device at the same host number on both.
    const auto card = [&](const char* key, const char* network) {
        Np_DeviceNetworkInfo net{};
        net.mode = 0;
        std::snprintf(net.ip, sizeof net.ip, "%s.%zu", network, 118 + n);
        Text(net.mask, "255.255.255.0");
        std::snprintf(net.gateway, sizeof net.gateway, "%s.1", network);
        Put(net, offsetof(Np_DeviceNetworkInfo, port), int32_t{6500});
        d.PutRecord(key, {}, BytesOf(net));
    };
    card("network1", "192.168.1");
    card("network2", "10.10.0");

    Np_NtpInfo ntp{};
    ntp.enable = 1;
    Text(ntp.serverIp, "192.168.1.10");
    Put(ntp, offsetof(Np_NtpInfo, serverPort), int32_t{123});
    d.PutRecord("ntp", {}, BytesOf(ntp));

    Np_DeviceRs485Info bus{};
    bus.upstream = Np_Rs485Port{9600, 8, 1, 0};
    bus.downstream = Np_Rs485Port{19200, 8, 2, 1};
    d.PutRecord("rs485", {}, BytesOf(bus));

    KeepList(d, "log", TodaysLog(type));
    ServePages(d, kGetLog, "log", sizeof(Np_LogInfo), offsetof(Np_LogInfo, time));
}

Np_TimeSegment Segment(int fromHour, int fromMinute, int toHour, int toMinute, int toSecond = 0) {
    Np_TimeSegment s{};
    s.startHour = static_cast<uint8_t>(fromHour);
    s.startMinute = static_cast<uint8_t>(fromMinute);
    s.endHour = static_cast<uint8_t>(toHour);
    s.endMinute = static_cast<uint8_t>(toMinute);
    s.endSecond = static_cast<uint8_t>(toSecond);
    return s;
}

// ------------------------------------------------------------ by type code

size_t PlaceOf(uint32_t type) {
    const std::optional<Family> family = tsl::FamilyOf(type);
    return family ? tsl::PlaceOf(*family) : tsl::kFamilyCount;
}

Identity IdentityOf(uint32_t type) {
    Identity id{"现场设备", "TSL-DEV"};
    tsl::WithFamily(type, [&](auto family) { id = InService<decltype(family)::value>::identity; });
    return id;
}

std::vector<LogLine> LogLinesOf(uint32_t type) {
    std::vector<LogLine> lines{{kStationA, "admin", kLogSystem, 8, 2, "登录"}};
    tsl::WithFamily(type, [&](auto family) { lines = InService<decltype(family)::value>::LogLines(); });
    return lines;
}

}  // namespace

Plans PlanRecords() {
    Plans p;
    // 1 office hours on working days (weekday 0 is Sunday, 6 Saturday), 2 the
    // night, 3 round the clock.
    Np_WeekPlan office{};
    office.id = 1;
    Np_WeekPlan night{};
    night.id = 2;
    Np_WeekPlan always{};
    always.id = 3;
    for (uint8_t day = 0; day < 7; ++day) {
        Np_PlanDay work{}, dark{}, all{};
        work.weekday = dark.weekday = all.weekday = day;
        if (day >= 1 && day <= 5) {
            work.segments[0] = Segment(8, 30, 12, 0);
            work.segments[1] = Segment(13, 30, 18, 0);
        }
        dark.segments[0] = Segment(0, 0, 7, 30);
        dark.segments[1] = Segment(21, 30, 23, 59, 59);
        all.segments[0] = Segment(0, 0, 23, 59, 59);
        office.days[day] = work;
        night.days[day] = dark;
        always.days[day] = all;
    }
    p.week = {office, night, always};

    // This year's public holidays of fixed date, a day shift on each.
    const uint16_t year = static_cast<uint16_t>(LocalTime(std::time(nullptr)).tm_year + 1900);
    const struct { uint8_t month, firstDay, lastDay; } holidays[] = {{1, 1, 3}, {5, 1, 5}, {10, 1, 7}};
    for (const auto& h : holidays) {
        Np_HolidayPlan plan{};
        plan.id = static_cast<uint16_t>(p.holidays.size() + 1);
        plan.startDate = Np_Date{year, h.month, h.firstDay};
        plan.endDate = Np_Date{year, h.month, h.lastDay};
        plan.segments[0] = Segment(10, 0, 16, 0);
        p.holidays.push_back(plan);
    }

    const struct {
        const char* name;
        uint16_t week;
        bool holidays;
    } templates[] = {{"办公区通行", 1, true}, {"全天通行", 3, false}, {"夜间刷卡加密码", 2, false}};
    for (const auto& t : templates) {
        Np_PlanTemplate plan{};
        plan.id = static_cast<uint16_t>(p.templates.size() + 1);
        plan.weekPlanId = t.week;
        for (size_t i = 0; t.holidays && i < p.holidays.size(); ++i)
            plan.holidayPlanIds[i] = p.holidays[i].id;
        Text(plan.name, t.name);
        p.templates.push_back(plan);
    }
    return p;
}

void KeepPlans(SimDevice& d) {
    const Plans plans = PlanRecords();
    const auto idKey = [](uint16_t id) {
        return Bytes{static_cast<uint8_t>(id & 0xff), static_cast<uint8_t>(id >> 8)};
    };
    for (const Np_WeekPlan& p : plans.week) d.PutRecord("weekPlan", idKey(p.id), BytesOf(p));
    for (const Np_HolidayPlan& p : plans.holidays) d.PutRecord("holidayPlan", idKey(p.id), BytesOf(p));
    for (const Np_PlanTemplate& p : plans.templates) d.PutRecord("planTemplate", idKey(p.id), BytesOf(p));
    KeepIds(d, 2, plans.templates, [](const Np_PlanTemplate& p) { return p.id; });
    KeepIds(d, 3, plans.week, [](const Np_WeekPlan& p) { return p.id; });
    KeepIds(d, 4, plans.holidays, [](const Np_HolidayPlan& p) { return p.id; });
}

void RunClock(SimDevice& d) {
    // Seconds between the device's clock and the host's.
    auto offset = std::make_shared<std::atomic<int64_t>>(0);
    d.SetHandler(kGetTime, [offset](const Request&) -> std::optional<Bytes> {
        return StatusPayload(0, BytesOf(TimeOf(LocalTime(std::time(nullptr) + offset->load()))));
    });
    SimDevice* device = &d;  // the handler lives in the device it writes
    d.SetHandler(kSetTime, [offset, device](const Request& r) -> std::optional<Bytes> {
        if (r.plain.size() != sizeof(Np_Time)) return StatusPayload(kResultLengthMismatch);
        Np_Time t{};
        std::memcpy(&t, r.plain.data(), sizeof t);
        const std::optional<std::time_t> host = HostTime(t);
        if (!host) return StatusPayload(kResultInvalidParam);
        offset->store(static_cast<int64_t>(*host - std::time(nullptr)));
        device->PutRecord("time", {}, r.plain);
        return StatusPayload(0);
    });
}

namespace {

// ------------------------------------------------------------ what users do

constexpr size_t kKeptLines = 5000;  // a list this long takes no more

// Appends a record to a list kept by KeepList; false once the list is full.
// Two connections may log at once: the count and the put are one step.
bool Append(SimDevice& d, const std::string& group, const Bytes& record) {
    return d.AppendRecord(group, ListKey, record, kKeptLines);
}

Np_Time DeviceNow(SimDevice& d) {
    Np_Time t{};
    const Bytes now = DeviceTime(d);
    std::memcpy(&t, now.data(), std::min(sizeof t, now.size()));
    return t;
}

}  // namespace

const char* TextIn(const std::map<std::string, const char*>& texts, const std::string& key) {
    auto n = texts.find(key);
    return n == texts.end() ? nullptr : n->second;
}

namespace {

// What a record group is called in the log: the common ones here, a
// family's own in its file.
const char* GroupText(const SimDevice& d, const std::string& group) {
    static const std::map<std::string, const char*> names = {
        {"ntp", "NTP参数"},         {"planTemplate", "计划模板"},
        {"weekPlan", "周计划"},     {"holidayPlan", "节假日计划"},
        {"deviceInfo", "设备信息"}, {"name", "设备名称"},
        {"network1", "网络参数"},   {"network2", "网卡2参数"},
        {"rs485", "RS485参数"},     {"log", "日志"},
        {"event", "事件"},
    };
    if (const char* text = TextIn(names, group)) return text;
    const char* text = nullptr;
    tsl::WithFamily(d.Type(),
                    [&](auto family) { text = InService<decltype(family)::value>::GroupText(group); });
    return text;
}

// The log line of a request the device took; nullopt for one it keeps no
// line for (reads, heartbeats, transfers under way).
std::optional<Entry> EntryOf(const SimDevice& d, const Request& r) {
    const uint32_t cmd = r.head.cmd;
    switch (cmd) {
        case 1003:
            return Entry{kLogConfig, "修改登录密码"};
        case 1004:
            return Entry{kLogSystem, "重启设备"};
        case 1005:
            return Entry{kLogSystem, "格式化"};
        case 1006:
            return Entry{kLogSystem, "恢复出厂设置"};
        case 1009:
            return Entry{kLogSystem, "校时"};
        case 1029:
            return Entry{kLogSystem, "固件升级"};
        case 1034:
            return Entry{kLogSystem, "清空事件"};
        case 1040:
            return Entry{kLogSystem, "清空日志"};
        case 1046:  // the first block of an import
            return r.plain.size() >= 8 && GetU32(r.plain.data() + 4) == 0
                       ? std::optional<Entry>(Entry{kLogConfig, "导入配置文件"})
                       : std::nullopt;
        default:
            break;
    }
    std::optional<Entry> own;
    tsl::WithFamily(d.Type(), [&](auto family) { own = InService<decltype(family)::value>::EntryOf(r); });
    if (own) return own;
    const std::optional<CommandRule> rule = d.RuleOf(cmd);
    if (!rule) return std::nullopt;
    const char* what = GroupText(d, rule->group);
    if (!what) return std::nullopt;
    switch (rule->kind) {
        case CommandRule::Store:
            return Entry{kLogConfig, std::string("修改") + what};
        case CommandRule::Erase:
            return Entry{kLogConfig, std::string("删除") + what};
        case CommandRule::EraseAll:
            return Entry{kLogConfig, std::string("清空") + what};
        default:
            return std::nullopt;
    }
}

// Logs what users do: their logins (and refused ones) and every setting,
// deletion, clear and control the device took, with their address, their
// user name and the device's time.
void LogUsers(SimDevice& d) {
    struct Sessions {
        std::mutex mutex;
        std::map<int, std::string> users;  // connection index: who logged in on it
    };
    auto sessions = std::make_shared<Sessions>();
    SimDevice* device = &d;  // the observer lives in the device it writes
    d.SetObserver([device, sessions](const Request& r, const Bytes& reply) {
        if (reply.size() < 4) return;
        const int32_t result = static_cast<int32_t>(GetU32(reply.data()));
        std::string user;
        std::optional<Entry> entry;
        if (r.head.cmd == 1001) {
            if (result == 0 || result == 7) {
                const char* name = reinterpret_cast<const char*>(r.plain.data());
                user.assign(name, strnlen(name, std::min<size_t>(16, r.plain.size())));
                entry = Entry{kLogSystem, result == 0 ? "登录" : "登录失败，密码错误"};
                if (result == 0) {
                    std::lock_guard<std::mutex> lock(sessions->mutex);
                    sessions->users[r.connection] = user;
                }
            }
        } else if (result == 0) {
            entry = EntryOf(*device, r);
            std::lock_guard<std::mutex> lock(sessions->mutex);
            auto u = sessions->users.find(r.connection);
            user = u != sessions->users.end() ? u->second : device->User();
        }
        if (!entry) return;
        Append(*device, "log",
               BytesOf(LogOf(r.peer.c_str(), user.c_str(), entry->type, DeviceNow(*device),
                             entry->content.c_str())));
    });
}

// The events a device pushes stay in its event list, as a device's do.
void KeepPushedEvents(SimDevice& d, size_t size) {
    SimDevice* device = &d;  // the source lives in the device it writes
    EventSource pushes = d.Source();
    if (!pushes) return;
    d.SetEventSource([device, pushes, size](int mode) {
        std::vector<Pushed> out = pushes(mode);
        for (const Pushed& p : out)
            if (p.cmd == 1800 && p.plain.size() == size) Append(*device, "event", p.plain);
        return out;
    });
}

}  // namespace

devsim::DiscoveryDevice Discovered(SimDevice& d, uint16_t port) {
    devsim::DiscoveryDevice found;
    const uint32_t type = d.Type();
    Np_DeviceInfo info = DeviceInfoOf(type);
    if (const std::optional<Bytes> kept = d.GetRecord("deviceInfo", {}))
        std::memcpy(&info, kept->data(), std::min(sizeof info, kept->size()));
    const auto field = [](const char* text, size_t size) { return std::string(text, strnlen(text, size)); };
    found.serial = field(info.serialNo, sizeof info.serialNo);
    found.name = field(info.deviceName, sizeof info.deviceName);
    found.typeName = field(info.deviceModel, sizeof info.deviceModel);
    found.firmware = field(info.firmwareVersion, sizeof info.firmwareVersion);
    found.hardware = field(info.hardwareVersion, sizeof info.hardwareVersion);
    found.mac = field(info.mac, sizeof info.mac);
    // Where the simulator serves it: a search result a user can log in to.
    found.tcpPort = port;
    found.ip = "127.0.0.1";
    found.mask = "255.0.0.0";
    found.gateway = "127.0.0.1";
    found.activated = 1;
    found.type = type;
    return found;
}

void Apply(SimDevice& d) {
    const uint32_t type = d.Type();
    RunClock(d);
    AddCommon(d, type);
    LogUsers(d);
    tsl::WithFamily(type, [&](auto family) {
        using Traits = InService<decltype(family)::value>;
        using StoredEvent = typename Traits::StoredEvent;
        if constexpr (!std::is_void_v<StoredEvent>) KeepPushedEvents(d, sizeof(StoredEvent));
        Traits::Add(d);
    });
}

}  // namespace devsim::plausible
