// Fire-alarm user information transmission devices (type 105) in service:
// reporting to the monitoring centre.
#pragma once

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
};

}  // namespace devsim::plausible
