// The time server: its family and its request as a row. Pushed messages are
// deciphered and ignored (the base handler): it has no behaviour of its own.
#pragma once

#include <cstdint>

#include "Base/CommonRecords.h"
#include "Base/Family.h"
#include "Base/Request.h"
#include "Families/DeviceOf.h"
#include "TslNtp.h"

namespace tsl {

struct NtpFamily : FamilyTag<TypeCode(Family::Ntp)> {};

using NtpDevice = FamilyDevice<NtpFamily>;
template <>
struct DeviceOf<Family::Ntp> {
    using type = NtpDevice;
};

TSL_NO_SECRETS(Np_NtpLocationInfo);

namespace ntp {
constexpr Rows<NtpFamily> kRows{};
// The caller's record is not sent: the request is a zero record.
constexpr auto kGetDeviceLocationInfo = kRows.ZeroRead<Np_NtpLocationInfo>(Cmd<TypedCommand<NtpFamily>(1)>);
}  // namespace ntp

}  // namespace tsl
