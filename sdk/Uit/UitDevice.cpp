// The TSL_NET_UIT_* exports.
#include "Uit/UitDevice.h"

#include <functional>
#include <utility>

#include "Base/DeviceTable.h"
#include "Base/Lowering.h"

using tsl::UitDevice;

namespace {

template <class F>
int Uit(int handle, F&& body) {
    return tsl::WithDevice<UitDevice>(handle, std::forward<F>(body));
}

}  // namespace

TSL_EXTERN_C TSL_API int TSL_NET_UIT_GetManufInfo(int handle, Np_UitManufInfo* info) {
    return Uit(handle, [&](UitDevice& d) { return d.GetManufInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetManufInfo(int handle, Np_UitManufInfo info) {
    return Uit(handle, [&](UitDevice& d) { return d.SetManufInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_UIT_DeleteManufInfo(int handle) {
    return Uit(handle, [&](UitDevice& d) { return d.DeleteManufInfo(); });
}
TSL_EXTERN_C TSL_API int TSL_NET_UIT_GetServerInfo(int handle, Np_UitServerInfo* info) {
    return Uit(handle, [&](UitDevice& d) { return d.GetServerInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetServerInfo(int handle, Np_UitServerInfo info) {
    return Uit(handle, [&](UitDevice& d) { return d.SetServerInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_UIT_DeleteServerInfo(int handle) {
    return Uit(handle, [&](UitDevice& d) { return d.DeleteServerInfo(); });
}
TSL_EXTERN_C TSL_API int TSL_NET_UIT_GetEvent(int handle, Np_EventQuery query, Np_UitEventList* list) {
    return Uit(handle, [&](UitDevice& d) { return d.GetEvent(query, list); });
}

TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetEventCallback(int handle, TSL_UitEventCallback callback) {
    return Uit(handle, [&](UitDevice& d) { return d.SetEventCallbackPtr(callback); });
}
TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetEventCallbackFull(int handle, TSL_UitEventCallback callback) {
    return Uit(handle, [&](UitDevice& d) { return d.SetEventCallbackFullPtr(callback); });
}
TSL_API int TSL_NET_UIT_SetEventCallback(int handle, std::function<void(int, Np_UitEventInfo)> callback) {
    return Uit(handle, [&](UitDevice& d) { return d.SetEventCallback(std::move(callback)); });
}
TSL_API int TSL_NET_UIT_SetEventCallbackFull(int handle, std::function<void(int, Np_UitEventInfo)> callback) {
    return Uit(handle, [&](UitDevice& d) { return d.SetEventCallbackFull(std::move(callback)); });
}

namespace {

using namespace tsl;
using tsl::lowering::Lowers;
using tsl::uit::Command;

static_assert(Lowers(uit::kGetManufInfo, IdentityModule::Uit,
                     {Command(1), Payload::Zero, sizeof(Np_UitManufInfo), sizeof(Np_UitManufInfo)}));
static_assert(Lowers(uit::kSetManufInfo, IdentityModule::Uit,
                     {Command(2), Payload::Whole, sizeof(Np_UitManufInfo), 0}));
static_assert(Lowers(uit::kDeleteManufInfo, IdentityModule::Uit, {Command(3), Payload::None, 0, 0}));
static_assert(Lowers(uit::kGetServerInfo, IdentityModule::Uit,
                     {Command(4), Payload::Zero, sizeof(Np_UitServerInfo), sizeof(Np_UitServerInfo)}));
static_assert(Lowers(uit::kSetServerInfo, IdentityModule::Uit,
                     {Command(5), Payload::Whole, sizeof(Np_UitServerInfo), 0}));
static_assert(Lowers(uit::kDeleteServerInfo, IdentityModule::Uit, {Command(6), Payload::None, 0, 0}));
static_assert(Lowers(uit::kGetEvent, IdentityModule::Uit,
                     {1035, Payload::Whole, sizeof(Np_EventQuery), sizeof(Np_UitEventList)}));

}  // namespace
