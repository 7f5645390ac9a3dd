// The TSL_NET_Ntp_* exports.
#include "Base/DeviceTable.h"
#include "Ntp/NtpRows.h"
#include "TslNtp.h"

using namespace tsl;

// clang-format off
TSL_EXTERN_C TSL_API int TSL_NET_Ntp_GetDevicLocationInfo(int handle, Np_NtpLocationInfo* info) { return PerformOn<NtpDevice>(handle, ntp::kGetDeviceLocationInfo, info); }
// clang-format on
