// NTP time servers (type 103): the satellite receiver's location. A server
// pushes no events.
#include "NtpCommands.h"

#include "DevSim.h"
#include "Families/FamilyList.h"

namespace devsim {

namespace {

constexpr uint32_t kType = tsl::TypeCode(tsl::Family::Ntp);

}  // namespace

void FamilyCommands<tsl::Family::Ntp>::Add(SimDevice& d) {
    d.SetRule((kType << 16) + 1, {CommandRule::Record, 128, "ntpLocation"});
}

}  // namespace devsim
