// Records of a device in service, for a simulated device that should look
// like one: tessaly-devsim gives them to every device it starts, and the
// screenshot program's devices serve them to its pages. The in-process
// simulator the tests drive starts with zero records and a fixed clock, as
// the tests expect; nothing here changes that unless Apply is called.
//
// Everything here is a record value only (addresses included: nobody sends
// to them). The records are those of the SDK's interface, so that a page
// reading them shows what a device would show.
#pragma once

#include <cstdint>
#include <vector>

#include "DevSim.h"
#include "Discovery.h"
#include "TslDev.h"

namespace devsim::plausible {

// The device's type's records (common and family ones, its family's log and
// stored events dated today), and a clock that runs on from the host's. The
// device then logs what its users do (logins, settings, clears) and keeps
// the events it pushes in its event list.
void Apply(SimDevice& device);

// The clock alone: 1008 reads the host's local time plus the offset that
// the last 1009 set (a set time reads back as set, plus the seconds since);
// 1009 also keeps the record it got under "time", as the plain store does,
// and refuses a record that is no date and time (result 6).
void RunClock(SimDevice& device);

// How a search finds the device served on 127.0.0.1:`port`: its identity
// and that address, so that a device added from the search logs in.
DiscoveryDevice Discovered(SimDevice& device, uint16_t port);

}  // namespace devsim::plausible
