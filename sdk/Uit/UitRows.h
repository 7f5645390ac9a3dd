// The UIT device: its family and its requests as rows.
#pragma once

#include <cstdint>

#include "Base/CommonRecords.h"
#include "Base/Family.h"
#include "Base/Request.h"
#include "Families/DeviceOf.h"
#include "TslUit.h"

namespace tsl {

struct UitFamily : FamilyTag<TypeCode(Family::Uit)> {};

// Pushed events are its only behaviour of its own.
using UitDevice = EventDevice<UitFamily, Np_UitEventInfo>;
template <>
struct DeviceOf<Family::Uit> {
    using type = UitDevice;
};

TSL_NO_SECRETS(Np_UitEventList);
TSL_NO_SECRETS(Np_UitManufInfo);
TSL_NO_SECRETS(Np_UitServerInfo);

namespace uit {
constexpr Rows<UitFamily> kRows{};
// The reads send no key: the request is a zero record.
constexpr auto kGetManufInfo = kRows.ZeroRead<Np_UitManufInfo>(Cmd<TypedCommand<UitFamily>(1)>);
constexpr auto kSetManufInfo = kRows.Write<Np_UitManufInfo>(Cmd<TypedCommand<UitFamily>(2)>);
constexpr auto kDeleteManufInfo = kRows.Bare(Cmd<TypedCommand<UitFamily>(3)>);
constexpr auto kGetServerInfo = kRows.ZeroRead<Np_UitServerInfo>(Cmd<TypedCommand<UitFamily>(4)>);
constexpr auto kSetServerInfo = kRows.Write<Np_UitServerInfo>(Cmd<TypedCommand<UitFamily>(5)>);
constexpr auto kDeleteServerInfo = kRows.Bare(Cmd<TypedCommand<UitFamily>(6)>);
constexpr auto kGetEvent = kRows.Query<Np_EventQuery, Np_UitEventList>(Cmd<1035>);
}  // namespace uit

}  // namespace tsl
