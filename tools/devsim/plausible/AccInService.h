// Access controllers (type 100) in service: their parameters, door rules, card
// readers, cards and events.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "InService.h"
#include "TslAcc.h"

namespace devsim::plausible {

// Records that the screenshot seeds also use.
std::vector<Np_AccCardInfo> AccCards();
std::vector<Np_AccEventInfo> AccEvents();

// Access controller (type 100): its parameters, door rules and card readers, as Apply gives them and the
// seeds of their pages show them.
struct AccParameters {
    Np_AccDeviceInfo device;
    Np_AccFlashInfo flash;  // its counts those of the cards, events and log Apply keeps
    Np_AccSystemInfo system;
};
AccParameters AccParams();

struct AccRules {
    std::vector<Np_AccMultiLockInfo> interlocks;
    Np_AccAntiInfo antiPassback;
    std::vector<Np_AccMultiCardInfo> combinations;
    std::vector<Np_AccLinkageInfo> linkages;
};
AccRules AccDoorRules();

// The readers on the controller's bus, at addresses from 1 on.
std::vector<Np_AccReaderId> AccReaders();

template <>
struct InService<Family::Acc> {
    static constexpr Identity identity{"东门门禁", "TSL-AC400"};
    static std::vector<LogLine> LogLines();
    using StoredEvent = Np_AccEventInfo;
    static void Add(SimDevice& d);
    static const char* GroupText(const std::string& group);
    static std::optional<Entry> EntryOf(const Request& r);
};

}  // namespace devsim::plausible
