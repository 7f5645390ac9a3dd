// NTP time servers (type 103) in service: the receiver's fix.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "InService.h"
#include "TslNtp.h"

namespace devsim::plausible {

template <>
struct InService<Family::Ntp> {
    static constexpr Identity identity{"授时服务器", "TSL-NTP10"};
    static std::vector<LogLine> LogLines();
    using StoredEvent = void;
    static void Add(SimDevice& d);
    static const char* GroupText(const std::string& group);
    static std::optional<Entry> EntryOf(const Request& r);
};

}  // namespace devsim::plausible
