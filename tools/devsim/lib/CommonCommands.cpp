// The record commands every device type answers; laid out the way a
// family's file lays out its own.
#include <algorithm>

#include "DevSim.h"
#include "SimState.h"

namespace devsim {

namespace {

// A device keeps its name and model once, in its information record (1024):
// the name record (1025/1026) reads and writes those two fields of it, so a
// name set either way is the name both reads give. The name record: name 32
// bytes, model 32, then 16 bytes a device answers as zeros.
constexpr size_t kInfoSize = 208;
constexpr size_t kInfoNameAt = 48;
constexpr size_t kNameSize = 80;
constexpr size_t kNameFields = 64;  // name and model, as they lie in both records

void KeepNameInDeviceInfo(SimDevice& d) {
    SimDevice::State* s = d.state().get();  // handlers live in the state they point to
    d.SetHandler(1025, [s](const Request&) -> std::optional<Bytes> {
        Bytes info;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            if (auto group = s->store.find("deviceInfo"); group != s->store.end())
                if (auto kept = group->second.find(Bytes{}); kept != group->second.end()) info = kept->second;
        }
        info.resize(kInfoSize, 0);
        Bytes name(info.begin() + kInfoNameAt, info.begin() + kInfoNameAt + kNameFields);
        name.resize(kNameSize, 0);
        return StatusPayload(0, name);
    });
    d.SetHandler(1026, [s](const Request& r) -> std::optional<Bytes> {
        Bytes fields(r.plain.begin(), r.plain.begin() + std::min(r.plain.size(), kNameFields));
        fields.resize(kNameFields, 0);
        std::lock_guard<std::mutex> lock(s->mutex);
        Bytes& info = s->store["deviceInfo"][{}];
        info.resize(kInfoSize, 0);
        std::copy(fields.begin(), fields.end(), info.begin() + kInfoNameAt);
        return StatusPayload(0);
    });
}

}  // namespace

void AddCommonCommands(SimDevice& d) {
    using R = CommandRule;
    struct Line {
        uint32_t cmd;
        CommandRule rule;
    };
    const Line table[] = {
        {1008, {R::Record, 8, "time"}},
        {1009, {R::Store, 0, "time"}},
        {1010, {R::Record, 48, "ntp"}},
        {1011, {R::Store, 0, "ntp"}},
        {1012, {R::Record, 112, "planTemplate", 0, 2}},
        {1013, {R::Erase, 0, "planTemplate", 0, 2}},
        {1014, {R::Store, 0, "planTemplate", 0, 2}},
        {1015, {R::EraseAll, 0, "planTemplate"}},
        {1016, {R::Record, 320, "weekPlan", 0, 2}},
        {1017, {R::Erase, 0, "weekPlan", 0, 2}},
        {1018, {R::Store, 0, "weekPlan", 0, 2}},
        {1019, {R::EraseAll, 0, "weekPlan"}},
        {1020, {R::Record, 80, "holidayPlan", 0, 2}},
        {1021, {R::Erase, 0, "holidayPlan", 0, 2}},
        {1022, {R::Store, 0, "holidayPlan", 0, 2}},
        {1023, {R::EraseAll, 0, "holidayPlan"}},
        {1024, {R::Record, 208, "deviceInfo"}},
        {10000, {R::Store, 0, "deviceInfo"}},
        {1025, {R::Record, 80, "name"}},
        {1026, {R::Store, 0, "name"}},
        {1027, {R::Record, 80, "network1"}},
        {1028, {R::Store, 0, "network1"}},
        {1047, {R::Record, 80, "network2"}},
        {1048, {R::Store, 0, "network2"}},
        {1042, {R::Record, 48, "rs485"}},
        {1043, {R::Store, 0, "rs485"}},
        {1044, {R::Record, 288, "idList", 0, 4}},
        {1041, {R::Record, 652, "log"}},
        {1040, {R::EraseAll, 0, "log"}},
        {1034, {R::EraseAll, 0, "event"}},
        {1400, {R::Record, 256, "testControl"}},
        {1004, {R::Status, 0, ""}},
        {1005, {R::Status, 0, ""}},
        {1006, {R::Status, 0, ""}},
        {1036, {R::Status, 0, ""}},
        {1037, {R::Status, 0, ""}},
    };
    // The rules of 1025 and 1026 name their record for whoever asks (a log
    // of what users changed); the handlers answer them.
    for (const Line& line : table) d.SetRule(line.cmd, line.rule);
    KeepNameInDeviceInfo(d);
}

}  // namespace devsim
