// The TSL_NET_Ntp_* exports.
#include "Ntp/NtpDevice.h"

#include "Base/DeviceTable.h"
#include "Base/Lowering.h"

using tsl::NtpDevice;

TSL_EXTERN_C TSL_API int TSL_NET_Ntp_GetDevicLocationInfo(int handle, Np_NtpLocationInfo* info) {
    return tsl::WithDevice<NtpDevice>(handle, [&](NtpDevice& d) { return d.GetDeviceLocationInfo(info); });
}

static_assert(tsl::lowering::Lowers(tsl::ntp::kGetDeviceLocationInfo, tsl::IdentityModule::Ntp,
                                    {(103u << 16) + 1, tsl::Payload::Zero, sizeof(Np_NtpLocationInfo),
                                     sizeof(Np_NtpLocationInfo)}));
