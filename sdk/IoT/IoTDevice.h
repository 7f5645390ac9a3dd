/*
 * Declares the IoT device as an event device for Np_LinkageEventInfo, built from an address, a
 * port and 101.
 */
#pragma once

#include "Base/Family.h"
#include "TslIoT.h"

namespace tsl {

class IoTDevice : public EventDevice<Np_LinkageEventInfo> {
  public:
    IoTDevice(const char* ip, uint32_t port) : EventDevice<Np_LinkageEventInfo>(ip, port, 101) {}
};

}  // namespace tsl
