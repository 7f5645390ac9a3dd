#pragma once

#include "Base/Device.h"
#include "Base/Request.h"
#include "TslNtp.h"

namespace tsl {

namespace ntp {
// The caller's record is not sent: the request is a zero record.
constexpr auto kGetDeviceLocationInfo =
    Rows{IdentityModule::Ntp}.ZeroRead<Np_NtpLocationInfo>((103u << 16) + 1);
}  // namespace ntp

// Pushed messages are deciphered and ignored (the base handler).
class NtpDevice : public Device {
  public:
    NtpDevice(const char* ip, uint32_t port) : Device(ip, port) { setType(103); }

    int32_t GetDeviceLocationInfo(Np_NtpLocationInfo* info) {
        return Perform(ntp::kGetDeviceLocationInfo, info);
    }
};

}  // namespace tsl
