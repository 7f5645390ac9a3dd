// What the files of the families in service share: the helpers that make
// and keep their records, and InService, which each family's own file
// (<Family>InService.h) specialises and Plausible.cpp walks over the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "DevSim.h"
#include "Families/FamilyList.h"
#include "TslDev.h"

namespace devsim::plausible {

using tsl::Family;

constexpr uint32_t kGetEvent = 1035;

template <class Record>
Bytes BytesOf(const Record& record) {
    static_assert(std::is_trivially_copyable<Record>::value, "a plain record");
    Bytes bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

template <size_t N>
void Text(char (&field)[N], const char* utf8) {
    std::snprintf(field, N, "%s", utf8);
}

// A value at a record's byte offset: the records are packed, and a field
// that is not aligned for its type is never reached through a pointer to it.
template <class Record, class T>
void Put(Record& record, size_t offset, T value) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + offset, &value, sizeof value);
}

std::tm LocalTime(std::time_t t);
Np_Time TimeOf(const std::tm& tm);

// Today at the given time of day. Started before eleven o'clock, the times
// of a list (all before then) are pulled back towards midnight in
// proportion, so that records dated today never lie in the future.
Np_Time Today(int hour, int minute, int second);

// Kept records of a list: 2-byte keys that sort in the order of the list,
// so that the record commands' clear (EraseAll) empties it too.
Bytes ListKey(size_t index);

template <class Record>
void KeepList(SimDevice& d, const std::string& group, const std::vector<Record>& records) {
    for (size_t i = 0; i < records.size(); ++i) d.PutRecord(group, ListKey(i), BytesOf(records[i]));
}

// Answers `cmd` (an Np_EventQuery) with the page it asks for: the list head
// and up to five records of `size` bytes, those kept under `group` whose
// Np_Time at `timeAt` lies in the query's range (an all-zero end: no end).
void ServePages(SimDevice& d, uint32_t cmd, std::string group, size_t size, size_t timeAt);

// ------------------------------------------------------------ every type

struct Identity {
    const char* name;
    const char* model;
};

constexpr int32_t kLogSystem = 1, kLogConfig = 2, kLogEvent = 4;

struct LogLine {
    const char* ip;
    const char* user;
    int32_t type;
    int hour, minute;
    const char* content;
};

// The two workstations this morning's logins came from.
inline const char* const kStationA = "192.168.1.100";
inline const char* const kStationB = "192.168.1.23";

// A family as a device in service: its section below gives
//   identity       its name and model
//   LogLines()     this morning's log: the logins, the settings its pages
//                  change and what it did on its own, in its own words
//   StoredEvent    the record of its event list, which keeps what it
//                  pushes; void for a family that keeps none
//   Add(device)    its family's records
//   GroupText(group)  what its own record groups are called in the log;
//                  nullptr for a group not its own
//   EntryOf(request)  the log line of a command of its own the device took;
//                  nullopt for one it keeps none for (or not its own)
// and Apply walks the list of families over them.
template <Family F>
struct InService;

// The identity a device of `type` gives, and this morning's log, as its
// family's section has them.
Np_DeviceInfo DeviceInfoOf(uint32_t type);
std::vector<Np_LogInfo> TodaysLog(uint32_t type);

// The text of `key` in a table of them; nullptr for a key it lacks.
const char* TextIn(const std::map<std::string, const char*>& texts, const std::string& key);

// A line of the log for what a user had the device do.
struct Entry {
    int32_t type;
    std::string content;
};

// The plans the toolbar's plan page reads, for the families whose settings
// name them.
struct Plans {
    std::vector<Np_WeekPlan> week;
    std::vector<Np_HolidayPlan> holidays;  // dated this year
    std::vector<Np_PlanTemplate> templates;
};
Plans PlanRecords();
// Kept under their 16-bit number, low byte first.
void KeepPlans(SimDevice& d);

// The numbers a device lists for one kind of its settings, in its order.
template <class Record, class IdOf>
void KeepIds(SimDevice& d, uint32_t kind, const std::vector<Record>& records, IdOf idOf) {
    Np_IdList list{};
    list.value = kind;
    for (const Record& r : records)
        if (list.count < sizeof list.ids) list.ids[list.count++] = static_cast<uint8_t>(idOf(r));
    d.PutRecord("idList", BytesOf(kind), BytesOf(list));
}

// A monitoring event: its values are reached at their byte offsets, as
// sourceType, value and threshold are not aligned.
template <class Event>
std::vector<Event> MonitoringEvents() {
    const struct {
        int32_t code;
        int hour, minute;
        uint8_t channel;
        int32_t source;
        float value, threshold;
    } events[] = {
        {2003, 7, 55, 0, 1, 0, 0},         {2001, 7, 56, 0, 1, 0, 0},
        {2100, 8, 12, 3, 2, 0, 0},         {2200, 8, 12, 1, 3, 0, 0},
        {2301, 8, 40, 1, 4, 36.2f, 35.0f}, {2300, 9, 5, 1, 4, 28.4f, 35.0f},
        {2401, 9, 31, 0, 5, 30.6f, 30.0f}, {2400, 10, 2, 0, 5, 26.1f, 30.0f},
    };
    std::vector<Event> list;
    for (const auto& e : events) {
        Event r{};
        r.eventCode = e.code;
        r.time = Today(e.hour, e.minute, 9);
        r.channel = e.channel;
        Put(r, offsetof(Event, sourceType), e.source);
        Put(r, offsetof(Event, value), e.value);
        Put(r, offsetof(Event, threshold), e.threshold);
        list.push_back(r);
    }
    return list;
}

}  // namespace devsim::plausible
