#pragma once

#include <memory>

#include "Base/Device.h"

namespace tsl {

// The family object for a device type code, or null for a type no family
// has: the one list of the families a login accepts.
std::shared_ptr<Device> CreateFamilyDevice(int type, const char* ip, uint32_t port);

}  // namespace tsl
