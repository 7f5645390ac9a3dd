// UIT devices (type 105): the panel manufacturer and the server settings,
// one record each, the event log, and the events a device pushes.
#include "UitCommands.h"

#include <vector>

#include "DevSim.h"
#include "Families/FamilyList.h"
#include "LiveEvents.h"

namespace devsim {

namespace {

constexpr uint32_t Command(uint32_t n) {
    return (uint32_t(tsl::TypeCode(tsl::Family::Uit)) << 16) + n;
}

EventSource UitSource(SimDevice* d) {
    Script script;
    return [d, script](int mode) {
        const auto [routine, n] = script.Next(mode);
        const Bytes now = DeviceTime(*d);
        // The fire panel's alarm line (input 1) and fault line (input 2),
        // and the transmitter's own mains supply.
        Bytes event;
        if (n % 2 == 0) {
            const uint8_t line = static_cast<uint8_t>(1 + n / 2 % 2);
            event = MonitoringEvent(now, routine ? 2101 : 2100, line, 0, kSourceInput, 0, 0);
        } else {
            event = MonitoringEvent(now, routine ? 2010 : 2009, 0, 0, kSourceDevice, 0, 0);
        }
        return std::vector<Pushed>{{kEventCommand, event}};
    };
}

}  // namespace

void FamilyCommands<tsl::Family::Uit>::Add(SimDevice& d) {
    using R = CommandRule;
    struct Line {
        uint32_t cmd;
        CommandRule rule;
    };
    const Line table[] = {
        {Command(1), {R::Record, 64, "uitManuf"}},  {Command(2), {R::Store, 0, "uitManuf"}},
        {Command(3), {R::EraseAll, 0, "uitManuf"}}, {Command(4), {R::Record, 64, "uitServer"}},
        {Command(5), {R::Store, 0, "uitServer"}},   {Command(6), {R::EraseAll, 0, "uitServer"}},
        {1035, {R::Record, 412, "event"}},
    };
    for (const Line& line : table) d.SetRule(line.cmd, line.rule);
    d.SetEventSource(UitSource(&d));
}

}  // namespace devsim
