#include "NtpInService.h"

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

void AddNtp(SimDevice& d) {
    // A fix over a city in the east.
    Np_NtpLocationInfo rec{};
    Text(rec.eastWest, "E");
    Text(rec.longitude, "121.4737");
    Text(rec.southNorth, "N");
    Text(rec.latitude, "31.2304");
    Text(rec.antennaStatus, "正常");
    Text(rec.satelliteType, "北斗+GPS");
    rec.satelliteNum = 14;
    d.PutRecord("ntpLocation", {}, BytesOf(rec));
}

}  // namespace

std::vector<LogLine> InService<Family::Ntp>::LogLines() {
    return {{kStationA, "admin", kLogSystem, 8, 2, "登录"},
            {kStationA, "admin", kLogConfig, 8, 5, "修改网络参数"},
            {kStationA, "admin", kLogConfig, 8, 9, "修改RS485参数"},
            {kStationA, "admin", kLogEvent, 8, 30, "卫星信号锁定"},
            {kStationB, "admin", kLogSystem, 9, 40, "登录"},
            {kStationB, "admin", kLogConfig, 10, 3, "修改NTP参数"},
            {kStationB, "admin", kLogEvent, 10, 20, "授时精度恢复正常"}};
}

void InService<Family::Ntp>::Add(SimDevice& d) {
    AddNtp(d);
}

const char* InService<Family::Ntp>::GroupText(const std::string&) {
    return nullptr;  // it logs no setting of its own by its group
}

std::optional<Entry> InService<Family::Ntp>::EntryOf(const Request&) {
    return std::nullopt;  // its own commands write no line of their own
}

}  // namespace devsim::plausible
