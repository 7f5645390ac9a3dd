// Power and environment monitoring units (type 102) in service: accounts,
// bindings, peripherals on their serial ports and their register table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "InService.h"
#include "TslFsu.h"

namespace devsim::plausible {

template <>
struct InService<Family::Fsu> {
    static constexpr Identity identity{"机房动环", "TSL-FSU200"};
    static std::vector<LogLine> LogLines();
    using StoredEvent = Np_FsuEventInfo;
    static void Add(SimDevice& d);
    static const char* GroupText(const std::string& group);
    static std::optional<Entry> EntryOf(const Request& r);
};

}  // namespace devsim::plausible
