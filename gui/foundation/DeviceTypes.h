// The six device type codes and their names, in tree and combo-box order.
#pragma once

#include "TslDefs.h"

constexpr int kFirstType = TSL_DEVICE_ACC;
constexpr int kTypeCount = TSL_DEVICE_UIT - TSL_DEVICE_ACC + 1;
// By type code minus the first; sized by its names, so one missing is found
// below rather than left an empty name.
inline constexpr const char* kTypeNames[] = {"门禁设备",  "物联设备", "动环设备",
                                             "NTP服务器", "指纹仪",   "用传"};
static_assert(sizeof kTypeNames / sizeof kTypeNames[0] == kTypeCount, "a name for every type");

constexpr bool knownType(int type) {
    return type >= kFirstType && type < kFirstType + kTypeCount;
}
