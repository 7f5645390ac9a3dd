// Fingerprint readers (type 104) in service: their users, information and
// parameters.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "InService.h"
#include "TslFpr.h"

namespace devsim::plausible {

template <>
struct InService<Family::Fpr> {
    static constexpr Identity identity{"前台指纹仪", "TSL-FP30"};
    static std::vector<LogLine> LogLines();
    using StoredEvent = void;
    static void Add(SimDevice& d);
    static const char* GroupText(const std::string& group);
    static std::optional<Entry> EntryOf(const Request& r);
};

}  // namespace devsim::plausible
