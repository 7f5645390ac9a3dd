/*
 * Gives user information transmission devices their in-service records. Add stores a
 * monitoring-centre server record and a maker record, keeps the family's monitoring events under
 * "event" and serves that list in pages to event reads. LogLines supplies seven fixed log lines
 * and GroupText names the two groups Add writes. EntryOf declines every request, so these commands
 * add no log line.
 */
#include "UitInService.h"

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

void AddUit(SimDevice& d) {
    // Reporting to the monitoring centre, with its panel's maker set.
    Np_UitServerInfo server{};
    server.serverNo = 0;
    server.enable = 1;
    Text(server.address, "172.16.20.15");
    Put(server, offsetof(Np_UitServerInfo, port), int32_t{8600});
    d.PutRecord("uitServer", {}, BytesOf(server));
    Np_UitManufInfo manuf{};
    manuf.manufacturer = 1;
    d.PutRecord("uitManuf", {}, BytesOf(manuf));

    KeepList(d, "event", MonitoringEvents<Np_UitEventInfo>());
    // Answers kGetEvent from the list kept under "event", cut into records of the event struct's
    // size, with the offset of each record's time field passed along.
    ServePages(d, kGetEvent, "event", sizeof(Np_UitEventInfo), offsetof(Np_UitEventInfo, time));
}

}  // namespace

std::vector<LogLine> InService<Family::Uit>::LogLines() {
    return {{kStationA, "admin", kLogSystem, 7, 52, "登录"},
            {kStationA, "admin", kLogConfig, 7, 55, "修改服务器参数"},
            {kStationA, "admin", kLogConfig, 7, 57, "修改厂家信息"},
            {kStationB, "admin", kLogEvent, 8, 12, "火警信息上传中心"},
            {kStationB, "admin", kLogEvent, 8, 20, "火警复位上传中心"},
            {kStationB, "admin", kLogSystem, 9, 40, "校时"},
            {kStationA, "admin", kLogConfig, 10, 3, "修改网络参数"}};
}

void InService<Family::Uit>::Add(SimDevice& d) {
    AddUit(d);
}

const char* InService<Family::Uit>::GroupText(const std::string& group) {
    static const std::map<std::string, const char*> names = {
        {"uitManuf", "厂家信息"},
        {"uitServer", "服务器参数"},
    };
    // Only "uitManuf" and "uitServer" have texts here; any other group is left to TextIn.
    return TextIn(names, group);
}

std::optional<Entry> InService<Family::Uit>::EntryOf(const Request&) {
    return std::nullopt;  // its own commands write no line of their own
}

}  // namespace devsim::plausible
