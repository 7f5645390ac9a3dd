// The SDK's class of each family's device, the one a login makes: a
// specialisation with `type`, named in the family's own folder. The login
// walks the list over it, so a family without one does not build.
#pragma once

#include "Families/FamilyList.h"

namespace tsl {

template <Family F>
struct DeviceOf;

}  // namespace tsl
