// Fingerprint readers (type 104) in service: their users, information and
// parameters.
#pragma once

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
};

}  // namespace devsim::plausible
