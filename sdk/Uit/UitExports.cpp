// The TSL_NET_UIT_* exports: one row per request.
#include <functional>
#include <utility>

#include "Base/DeviceTable.h"
#include "TslUit.h"
#include "Uit/UitRows.h"

using namespace tsl;

// clang-format off
TSL_EXTERN_C TSL_API int TSL_NET_UIT_GetManufInfo(int handle, Np_UitManufInfo* info) { return PerformOn<UitDevice>(handle, uit::kGetManufInfo, info); }
// The record is taken by value, so the copy passed to the Write row is this function's own.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetManufInfo(int handle, Np_UitManufInfo info) { return PerformOn<UitDevice>(handle, uit::kSetManufInfo, info); }
// Takes only the handle, matching the Bare row.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_DeleteManufInfo(int handle) { return PerformOn<UitDevice>(handle, uit::kDeleteManufInfo); }
// The info pointer goes to the ZeroRead row as given.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_GetServerInfo(int handle, Np_UitServerInfo* info) { return PerformOn<UitDevice>(handle, uit::kGetServerInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetServerInfo(int handle, Np_UitServerInfo info) { return PerformOn<UitDevice>(handle, uit::kSetServerInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_UIT_DeleteServerInfo(int handle) { return PerformOn<UitDevice>(handle, uit::kDeleteServerInfo); }
// The query goes in by value, and the list pointer follows it in the Query row's type order.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_GetEvent(int handle, Np_EventQuery query, Np_UitEventList* list) { return PerformOn<UitDevice>(handle, uit::kGetEvent, query, list); }
// clang-format on

TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetEventCallback(int handle, TSL_UitEventCallback callback) {
    // The C callback type is wrapped by the device's Adapt before SetEventCallback takes it.
    return WithDevice<UitDevice>(handle, [&](UitDevice& d) { return d.SetEventCallback(d.Adapt(callback)); });
}
// Same as above, except that it ends in SetEventCallbackFull.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetEventCallbackFull(int handle, TSL_UitEventCallback callback) {
    return WithDevice<UitDevice>(handle,
                                 [&](UitDevice& d) { return d.SetEventCallbackFull(d.Adapt(callback)); });
}
// This C++ overload can share the C export's name only because it lacks TSL_EXTERN_C. The
// std::function skips Adapt and is moved on, not copied.
TSL_API int TSL_NET_UIT_SetEventCallback(int handle, std::function<void(int, Np_UitEventInfo)> callback) {
    return WithDevice<UitDevice>(handle,
                                 [&](UitDevice& d) { return d.SetEventCallback(std::move(callback)); });
}
// Full counterpart of the overload above. The parameter is moved from and is not used again.
TSL_API int TSL_NET_UIT_SetEventCallbackFull(int handle, std::function<void(int, Np_UitEventInfo)> callback) {
    return WithDevice<UitDevice>(handle,
                                 [&](UitDevice& d) { return d.SetEventCallbackFull(std::move(callback)); });
}
