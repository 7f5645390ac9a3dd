#include "AccInService.h"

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

// Builds the records that a four-door access controller holds while in service: door settings, one
// work mode, cards with their card groups, a paged event list, the controller, storage and
// system-information records, readers, door rules, plans and id lists. AddAcc writes all of it
// into a SimDevice through PutRecord and the Keep… and ServePages helpers. AccCards, AccEvents,
// AccReaders, AccParams and AccDoorRules build their values anew on each call. AccParams counts
// its stored cards, events and readers from those same functions, so the figures it reports match
// the records AddAcc stores. InService<Family::Acc> offers this set to its callers, along with the
// log lines, group names and log entries of such a controller.
constexpr size_t kAccDoors = 4;
// What the controller keeps besides its records: program, settings, index.
constexpr uint32_t kAccSystemArea = 1u << 20;

// Single records are stored under an empty key, door-level ones under a one-byte key, and cards
// under the bytes of their number.
void AddAcc(SimDevice& d) {
    // Door 1 at the front: a 5 s release, passwords set, first-card opening
    // on; the others plain.
    for (uint8_t channel = 1; channel <= 4; ++channel) {
        // Zero-initialised, so every field not set below stays 0. The passwords are copied by
        // their exact length with no terminating zero written, so the rest of each field keeps the
        // zero from the initialiser.
        Np_AccChannelInfo door{};
        door.channel = channel;
        door.magneticType = 1;
        door.ioType = 1;
        door.openDuration = channel == 1 ? 5 : 3;
        door.alarmTime = 30;
        door.dailyFirst = channel == 1;
        door.leaderTime = 120;
        std::memcpy(door.duressPassword, "990110", 6);
        std::memcpy(door.superPassword, "20240601", 8);
        std::memcpy(door.releaseCode, "3366", 4);
        door.templateId = 2;
        door.antiPassback = channel == 1;
        door.openCount = 1;
        d.PutRecord("accChannel", {channel}, BytesOf(door));
    }

    // Work mode 1: card and password on the way in at door 1.
    Np_AccWorkModeParams mode{};
    // Work mode 1 is also registered in the id list below, through KeepIds with list 5.
    mode.workModeId = 1;
    mode.channel = 1;
    mode.templateId = 3;
    mode.exitMode = 1;
    mode.entryMode = 2;
    d.PutRecord("accWorkMode", {1}, BytesOf(mode));

    for (const Np_AccCardInfo& card : AccCards()) {
        // The key runs to the first zero or to the end of the field, so a number that fills the
        // field still gives a key of the right length.
        const Bytes key(card.cardNo, card.cardNo + strnlen(card.cardNo, sizeof card.cardNo));
        d.PutRecord("accCard", key, BytesOf(card));
        Np_AccCardGroupList groups{};
        // Each card's group list is copied from the card itself, so the two records agree.
        std::memcpy(groups.groups, card.groups, sizeof card.groups);
        d.PutRecord("accCardGroup", key, BytesOf(groups));
    }

    KeepList(d, "event", AccEvents());
    // Serves the event list in pages for kGetEvent, using the record size and the offset of each
    // record's time field.
    ServePages(d, kGetEvent, "event", sizeof(Np_AccEventInfo), offsetof(Np_AccEventInfo, time));

    // Built from the same card and event lists as the records above, so its counts match them.
    const AccParameters params = AccParams();
    d.PutRecord("accDevice", {}, BytesOf(params.device));
    d.PutRecord("accFlash", {}, BytesOf(params.flash));
    d.PutRecord("accSystemInfo", {}, BytesOf(params.system));
    for (const Np_AccReaderId& reader : AccReaders())
        d.PutRecord("accReader", {reader.address}, BytesOf(reader));

    const AccRules rules = AccDoorRules();
    for (const Np_AccMultiLockInfo& lock : rules.interlocks)
        d.PutRecord("accMultiLock", {lock.doorNo}, BytesOf(lock));
    d.PutRecord("accAnti", {}, BytesOf(rules.antiPassback));
    for (const Np_AccMultiCardInfo& c : rules.combinations)
        d.PutRecord("accMultiCard", {c.combinationId}, BytesOf(c));
    for (const Np_AccLinkageInfo& l : rules.linkages) d.PutRecord("accLinkage", {l.linkageId}, BytesOf(l));

    KeepPlans(d);
    // The linkage, combination and work-mode ids are kept under lists 0, 1 and 5.
    KeepIds(d, 0, rules.linkages, [](const Np_AccLinkageInfo& l) { return l.linkageId; });
    KeepIds(d, 1, rules.combinations, [](const Np_AccMultiCardInfo& c) { return c.combinationId; });
    KeepIds(d, 5, std::vector<Np_AccWorkModeParams>{mode},
            [](const Np_AccWorkModeParams& m) { return m.workModeId; });
}

}  // namespace

AccParameters AccParams() {
    AccParameters p{};
    p.device.batteryLowVoltage = 115;
    // The record-store alarm at 90 %, the level of its "event store 90 %" event.
    Put(p.device, offsetof(Np_AccDeviceInfo, recordAlarmPercent), int32_t{9000});
    p.device.globalAntiPassback = 1;
    // One volume per door, in door order.
    const uint8_t volume[kAccDoors] = {20, 20, 15, 25};
    std::memcpy(p.device.doorVolume, volume, sizeof volume);
    p.device.offlineCentralAuth = 1;
    p.device.defaultFireSignal = 1;
    // In service: no simulated issues, events or log entries.

    const size_t cards = AccCards().size(), events = AccEvents().size(),
                 log = TodaysLog(TSL_DEVICE_ACC).size();
    // Used space is the system area plus each stored record. Example: the 4 cards each count a
    // card record and a group record, the 7 events each count an event record, and each log line
    // counts one log record.
    p.flash.storageSize = 32u << 20;
    p.flash.storageUsed = static_cast<uint32_t>(
        kAccSystemArea + cards * (sizeof(Np_AccCardInfo) + sizeof(Np_AccCardGroupList)) +
        events * sizeof(Np_AccEventInfo) + log * sizeof(Np_LogInfo));
    p.flash.cardCapacity = 50000;
    p.flash.cardsIssued = static_cast<uint32_t>(cards);
    p.flash.eventCapacity = 150000;
    p.flash.eventsStored = static_cast<uint32_t>(events);

    const Np_DeviceInfo info = DeviceInfoOf(TSL_DEVICE_ACC);
    // Reads a fixed-width field up to its first zero, or the whole width when it has none.
    const auto field = [](const char* text, size_t size) { return std::string(text, strnlen(text, size)); };
    // The reader count comes from AccReaders, which gives 4; the run time is fixed text.
    const std::string text =
        "型号：" + field(info.deviceModel, sizeof info.deviceModel) + " 四门门禁控制器\n固件版本：" +
        field(info.firmwareVersion, sizeof info.firmwareVersion) + "\n硬件版本：" +
        field(info.hardwareVersion, sizeof info.hardwareVersion) + "\n序列号：" +
        field(info.serialNo, sizeof info.serialNo) + "\n运行时间：36天4小时12分\n读卡器：" +
        std::to_string(AccReaders().size()) + "个在线";
    Text(p.system.text, text.c_str());
    return p;
}

// Builds the interlock, anti-passback, multi-card and linkage rules that AddAcc stores, and the
// ids it registers.
AccRules AccDoorRules() {
    AccRules r{};
    // Doors 1 and 2 are the two doors of the entrance lock: one opens only
    // while the other is shut.
    for (uint8_t door = 1; door <= 2; ++door) {
        Np_AccMultiLockInfo lock{};
        lock.doorNo = door;
        lock.count = 1;
        // Each door lists the other one as its partner: door 1 gives 3 - 1 = 2, and door 2 gives
        // 1.
        lock.doors[0] = static_cast<uint8_t>(3 - door);
        r.interlocks.push_back(lock);
    }

    // Door 1's readers, outside and inside.
    r.antiPassback.count = 2;
    r.antiPassback.readers[0] = 1;
    r.antiPassback.readers[1] = 2;

    // The machine room (door 4): two cards, from groups 2 and 3, outside.
    Np_AccMultiCardInfo room{};
    room.combinationId = 1;
    room.doorNo = 4;
    room.templateId = 2;
    room.readerPosition = 1;
    room.count = 2;
    room.groups[0] = 2;
    room.groups[1] = 3;
    r.combinations.push_back(room);

    // The fire signal holds door 1 open; door 4 forced open sounds the siren.
    Np_AccLinkageInfo fire{};
    fire.linkageId = 1;
    Put(fire, offsetof(Np_AccLinkageInfo, eventNo), int32_t{72});
    fire.inputSource = 1;
    fire.inputNo = 1;
    fire.outputSource = 0;
    fire.outputNo = 1;
    fire.actionType = 3;
    r.linkages.push_back(fire);
    Np_AccLinkageInfo forced{};
    forced.linkageId = 2;
    Put(forced, offsetof(Np_AccLinkageInfo, eventNo), int32_t{30});
    forced.inputSource = 0;
    forced.inputNo = 4;
    forced.outputSource = 1;
    forced.outputNo = 1;
    forced.actionType = 1;
    forced.actionDelay = 2;
    r.linkages.push_back(forced);
    return r;
}

// One reader per door, with the address equal to the door number. Address 1 gets the serial
// RD8A24031701.
std::vector<Np_AccReaderId> AccReaders() {
    std::vector<Np_AccReaderId> list;
    for (uint8_t address = 1; address <= kAccDoors; ++address) {
        Np_AccReaderId reader{};
        std::snprintf(reader.serialNo, sizeof reader.serialNo, "RD8A2403170%u", unsigned{address});
        reader.address = address;
        list.push_back(reader);
    }
    return list;
}

// The expired card's end of validity is worked out from the current local year, so it always falls
// in the year before the current one.
std::vector<Np_AccCardInfo> AccCards() {
    const struct {
        const char* number;
        const char* user;
        uint8_t type;
        int32_t employee;
        std::vector<uint8_t> groups;
        bool expired;  // at the end of last year
    } cards[] = {
        {"3721904582", "李明远", 4, 10023, {1, 3, 6}, false},
        {"3721904617", "王芳", 1, 10031, {1}, false},
        {"3721904633", "陈志强", 1, 10047, {2, 3}, false},
        {"3721900042", "赵磊", 1, 10052, {1}, true},
    };
    const uint16_t year = static_cast<uint16_t>(LocalTime(std::time(nullptr)).tm_year + 1900);
    std::vector<Np_AccCardInfo> list;
    for (const auto& c : cards) {
        Np_AccCardInfo card{};
        Text(card.cardNo, c.number);
        // Only the first card in the list is the first card, because the list is still empty when
        // it is built.
        card.firstCard = list.empty();
        card.cardType = c.type;
        card.validFrom = Np_Time{2024, 3, 1, 8, 0, 0, 0};
        card.validTo = c.expired ? Np_Time{static_cast<uint16_t>(year - 1), 12, 31, 18, 0, 0, 0}
                                 : Np_Time{2027, 2, 28, 18, 0, 0, 0};
        std::memcpy(card.password, "135790", 6);
        Text(card.userName, c.user);
        Put(card, offsetof(Np_AccCardInfo, employeeNo), c.employee);
        // Doors 1 to 4, the controller's; the record has room for 16.
        const uint16_t rights[16] = {1, 1, 2, 2};
        std::memcpy(card.doorRights, rights, sizeof rights);
        std::copy(c.groups.begin(), c.groups.end(), card.groups);
        list.push_back(card);
    }
    return list;
}

// Every event is dated today at 8:mm:16, so the list looks recent whenever the simulator starts.
// Card 1000482211 is in no card record, and 3721900042 is the expired card.
std::vector<Np_AccEventInfo> AccEvents() {
    // Card swipes at two doors this morning: the first card opens door 1,
    // then its cards; a card the controller does not know and its expired
    // one are refused.
    const struct {
        int32_t code;
        int minute;
        uint8_t door;
        const char* card;
        uint8_t direction;
    } swipes[] = {
        {2, 2, 1, "3721904582", 1},  {1, 3, 2, "3721904617", 1}, {4, 5, 1, "3721904633", 1},
        {5, 6, 1, "1000482211", 1},  {1, 9, 2, "3721904582", 2}, {6, 12, 1, "3721900042", 1},
        {1, 14, 1, "3721904617", 1},
    };
    std::vector<Np_AccEventInfo> list;
    for (const auto& s : swipes) {
        Np_AccEventInfo e{};
        e.eventCode = s.code;
        e.time = Today(8, s.minute, 16);
        e.doorNo = s.door;
        Text(e.cardNo, s.card);
        e.direction = s.direction;
        list.push_back(e);
    }
    return list;
}

// Log lines for the access controller, split between two stations.
std::vector<LogLine> InService<Family::Acc>::LogLines() {
    return {{kStationA, "admin", kLogSystem, 8, 1, "登录"},
            {kStationA, "admin", kLogConfig, 8, 4, "添加卡 3721904633"},
            {kStationA, "admin", kLogConfig, 8, 11, "修改门参数 门1"},
            {kStationB, "admin", kLogEvent, 8, 6, "卡1000482211无效"},
            {kStationB, "admin", kLogSystem, 9, 40, "校时"},
            {kStationB, "admin", kLogConfig, 10, 3, "修改工作模式 1"},
            {kStationA, "admin", kLogSystem, 10, 26, "远程开门 门1"}};
}

void InService<Family::Acc>::Add(SimDevice& d) {
    AddAcc(d);
}

// Gives the display name of a record group; the lookup itself goes through TextIn.
const char* InService<Family::Acc>::GroupText(const std::string& group) {
    static const std::map<std::string, const char*> names = {
        {"accChannel", "门参数"},    {"accMultiLock", "互锁规则"},  {"accMultiCard", "多卡组合"},
        {"accLinkage", "联动规则"},  {"accAnti", "反潜规则"},       {"accDevice", "控制器参数"},
        {"accWorkMode", "工作模式"}, {"accIOParams", "辅助IO参数"}, {"accReader", "读卡器地址"},
    };
    return TextIn(names, group);
}

// Maps card, card-group, door-control and auxiliary-output commands to a log category and text.
// Any other command gets std::nullopt from this function.
std::optional<Entry> InService<Family::Acc>::EntryOf(const Request& r) {
    switch (r.head.cmd) {
        case 2002:
            return Entry{kLogConfig, "删除卡"};
        case 2003:
            return Entry{kLogConfig, "添加卡"};
        case 2004:
            return Entry{kLogConfig, "修改卡"};
        case 2005:
            return Entry{kLogConfig, "清空卡"};
        case 2009:
            return Entry{kLogSystem, "远程控制门"};
        case 2031:
            return Entry{kLogSystem, "辅助输出控制"};
        case 2038:
            return Entry{kLogConfig, "删除卡组"};
        case 2039:
            return Entry{kLogConfig, "设置卡组"};
        case 2040:
            return Entry{kLogConfig, "清空卡组"};
        default:
            return std::nullopt;
    }
}

}  // namespace devsim::plausible
