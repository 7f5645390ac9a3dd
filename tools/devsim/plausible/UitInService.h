// Fire-alarm user information transmission devices (type 105) in service:
// reporting to the monitoring centre.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "InService.h"
#include "TslUit.h"

namespace devsim::plausible {

template <>
struct InService<Family::Uit> {
    static constexpr Identity identity{"消防用传", "TSL-UT105"};
    static std::vector<LogLine> LogLines();
    using StoredEvent = Np_UitEventInfo;
    static void Add(SimDevice& d);
    static const char* GroupText(const std::string& group);
    static std::optional<Entry> EntryOf(const Request& r);
};

}  // namespace devsim::plausible
