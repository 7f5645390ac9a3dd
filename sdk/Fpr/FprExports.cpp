// The TSL_NET_FPR_* exports: one row per request.
#include <functional>
#include <utility>

#include "Base/DeviceTable.h"
#include "Fpr/FprDevice.h"
#include "Fpr/FprRows.h"
#include "TslFpr.h"

using namespace tsl;

// clang-format off
TSL_EXTERN_C TSL_API int TSL_NET_FPR_AddUserData(int handle, Np_FprUserData user) { return PerformOn<FprDevice>(handle, fpr::kAddUserData, user); }
// These rows come from tsl::fpr, where each command is typed for FprFamily; each export passes its
// arguments to PerformOn and returns its result as is.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetUserData(int handle, Np_FprUserData user) { return PerformOn<FprDevice>(handle, fpr::kSetUserData, user); }
TSL_EXTERN_C TSL_API int TSL_NET_FPR_DeleteUserData(int handle, Np_FprUserKey key) { return PerformOn<FprDevice>(handle, fpr::kDeleteUserData, key); }
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetUserData(int handle, Np_FprUserKey key, Np_FprUserData* user) { return PerformOn<FprDevice>(handle, fpr::kGetUserData, key, user); }
// The query record goes out by value; the list is written to the caller's `list`.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetUserList(int handle, Np_FprUserListQuery query, Np_FprUserList* list) { return PerformOn<FprDevice>(handle, fpr::kGetUserList, query, list); }
// A Bare row: only the command goes out, so the result is the request's status alone.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_ClearUserData(int handle) { return PerformOn<FprDevice>(handle, fpr::kClearUserData); }
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetDeviceParams(int handle, Np_FprDeviceParams* params) { return PerformOn<FprDevice>(handle, fpr::kGetDeviceParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetDeviceParams(int handle, Np_FprDeviceParams params) { return PerformOn<FprDevice>(handle, fpr::kSetDeviceParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetDeviceInfo(int handle, Np_FprDeviceInfo* info) { return PerformOn<FprDevice>(handle, fpr::kGetDeviceInfo, info); }
// Code 9 is shared with GetDeviceInfo; the Np_FprDeviceFixInfo row makes the reply's length decide
// whether it is accepted.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetDeviceFixInfo(int handle, Np_FprDeviceFixInfo* info) { return PerformOn<FprDevice>(handle, fpr::kGetDeviceFixInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetDeviceInfo(int handle, Np_FprDeviceInfo info) { return PerformOn<FprDevice>(handle, fpr::kSetDeviceInfo, info); }
// Code 10 is shared with SetDeviceInfo; only the record sent tells the two apart.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetDeviceFixInfo(int handle, Np_FprDeviceFixInfo info) { return PerformOn<FprDevice>(handle, fpr::kSetDeviceFixInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FPR_ChannelControl(int handle, Np_FprChannelControl control) { return PerformOn<FprDevice>(handle, fpr::kChannelControl, control); }
TSL_EXTERN_C TSL_API int TSL_NET_FPR_IOControl(int handle, Np_FprIOControl control) { return PerformOn<FprDevice>(handle, fpr::kIOControl, control); }
// clang-format on

TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetEventCallback(int handle, TSL_FprEventCallback callback) {
    // The C function pointer is wrapped by Adapt on the device found for the handle, then stored
    // as its event callback.
    return WithDevice<FprDevice>(handle, [&](FprDevice& d) { return d.SetEventCallback(d.Adapt(callback)); });
}
// This C++ overload takes a std::function, handed to the device with std::move instead of being
// wrapped.
TSL_API int TSL_NET_FPR_SetEventCallback(int handle, std::function<void(int, Np_FprEventInfo)> callback) {
    return WithDevice<FprDevice>(handle,
                                 [&](FprDevice& d) { return d.SetEventCallback(std::move(callback)); });
}
