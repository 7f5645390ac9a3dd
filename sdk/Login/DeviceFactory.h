#pragma once

#include <memory>

#include "Base/Device.h"

namespace tsl {

// The family object for a device type code, or null for a type no family
// has: the login walks the list of families, each of which names its class
// in its own folder (DeviceOf).
std::shared_ptr<Device> CreateFamilyDevice(int type, const char* ip, uint32_t port);

}  // namespace tsl
