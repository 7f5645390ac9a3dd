// The fingerprint-reader exports: one request row each.
#include "Fpr/FprDevice.h"

#include <utility>

#include "Base/DeviceTable.h"

namespace {

using tsl::FprCommand;
using tsl::FprDevice;

// Each request row below is made from this value, so every row carries the fingerprint module it
// is built with.
constexpr tsl::Rows kRows{tsl::IdentityModule::Fpr};

// As the exports below use them, a Write row takes one record by value and fills nothing, a Query
// row takes one record and fills a second through a pointer, a Read row only fills one, and a Bare
// row sends the command alone.
constexpr auto kAddUserData = kRows.Write<Np_FprUserData>(FprCommand(1));
constexpr auto kSetUserData = kRows.Write<Np_FprUserData>(FprCommand(2));
// Deleting takes only the key, not the whole user record that adding and setting send.
constexpr auto kDeleteUserData = kRows.Write<Np_FprUserKey>(FprCommand(3));
constexpr auto kGetUserData = kRows.Query<Np_FprUserKey, Np_FprUserData>(FprCommand(4));
constexpr auto kGetUserList = kRows.Query<Np_FprUserListQuery, Np_FprUserList>(FprCommand(5));
// No record goes either way; the export's result is the request's status alone.
constexpr auto kClearUserData = kRows.Bare(FprCommand(6));
constexpr auto kGetDeviceParams = kRows.Read<Np_FprDeviceParams>(FprCommand(7));
constexpr auto kSetDeviceParams = kRows.Write<Np_FprDeviceParams>(FprCommand(8));
// The two pairs below share their codes; only the record length tells them
// apart, so a reply meant for the other record fails the length check.
constexpr auto kGetDeviceInfo = kRows.Read<Np_FprDeviceInfo>(FprCommand(9));
// Code 9 again: this row differs from kGetDeviceInfo only in the record it expects back.
constexpr auto kGetDeviceFixInfo = kRows.Read<Np_FprDeviceFixInfo>(FprCommand(9));
constexpr auto kSetDeviceInfo = kRows.Write<Np_FprDeviceInfo>(FprCommand(10));
// Code 10 again: only the record sent tells this row from kSetDeviceInfo.
constexpr auto kSetDeviceFixInfo = kRows.Write<Np_FprDeviceFixInfo>(FprCommand(10));
constexpr auto kChannelControl = kRows.Write<Np_FprChannelControl>(FprCommand(13));
constexpr auto kIOControl = kRows.Write<Np_FprIOControl>(FprCommand(14));

}  // namespace

// Each export hands its handle, its row and its arguments to PerformOn, which works on the
// FprDevice found for the handle, and returns that call's int result unchanged.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_AddUserData(int handle, Np_FprUserData user) {
    return tsl::PerformOn<FprDevice>(handle, kAddUserData, user);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetUserData(int handle, Np_FprUserData user) {
    return tsl::PerformOn<FprDevice>(handle, kSetUserData, user);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_DeleteUserData(int handle, Np_FprUserKey key) {
    return tsl::PerformOn<FprDevice>(handle, kDeleteUserData, key);
}
// The key goes out by value; the reply is written to the caller's `user` record.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetUserData(int handle, Np_FprUserKey key, Np_FprUserData* user) {
    return tsl::PerformOn<FprDevice>(handle, kGetUserData, key, user);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetUserList(int handle, Np_FprUserListQuery query,
                                                 Np_FprUserList* list) {
    return tsl::PerformOn<FprDevice>(handle, kGetUserList, query, list);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_ClearUserData(int handle) {
    return tsl::PerformOn<FprDevice>(handle, kClearUserData);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetDeviceParams(int handle, Np_FprDeviceParams* params) {
    return tsl::PerformOn<FprDevice>(handle, kGetDeviceParams, params);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetDeviceParams(int handle, Np_FprDeviceParams params) {
    return tsl::PerformOn<FprDevice>(handle, kSetDeviceParams, params);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetDeviceInfo(int handle, Np_FprDeviceInfo* info) {
    return tsl::PerformOn<FprDevice>(handle, kGetDeviceInfo, info);
}
// Reaches the same command code as GetDeviceInfo; the row chosen decides which record length the
// reply must have.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetDeviceFixInfo(int handle, Np_FprDeviceFixInfo* info) {
    return tsl::PerformOn<FprDevice>(handle, kGetDeviceFixInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetDeviceInfo(int handle, Np_FprDeviceInfo info) {
    return tsl::PerformOn<FprDevice>(handle, kSetDeviceInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetDeviceFixInfo(int handle, Np_FprDeviceFixInfo info) {
    return tsl::PerformOn<FprDevice>(handle, kSetDeviceFixInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_ChannelControl(int handle, Np_FprChannelControl control) {
    return tsl::PerformOn<FprDevice>(handle, kChannelControl, control);
}
TSL_EXTERN_C TSL_API int TSL_NET_FPR_IOControl(int handle, Np_FprIOControl control) {
    return tsl::PerformOn<FprDevice>(handle, kIOControl, control);
}

// The plain function pointer is wrapped by the device's Adapt before it is stored, so both
// overloads store the same kind of callback.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetEventCallback(int handle, TSL_FprEventCallback callback) {
    return tsl::WithDevice<FprDevice>(handle,
                                      [&](FprDevice& d) { return d.SetEventCallback(d.Adapt(callback)); });
}
// This overload takes a std::function, so it has no C linkage; the callback is handed on with
// std::move.
TSL_API int TSL_NET_FPR_SetEventCallback(int handle, std::function<void(int, Np_FprEventInfo)> callback) {
    return tsl::WithDevice<FprDevice>(handle,
                                      [&](FprDevice& d) { return d.SetEventCallback(std::move(callback)); });
}
