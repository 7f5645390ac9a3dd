// Access-control requests and the TSL_NET_Acc_* exports.
#include "Acc/AccDevice.h"

#include <cstring>
#include <functional>
#include <utility>

#include "Base/DeviceTable.h"
#include "Base/Lowering.h"

namespace tsl {

namespace {

// Fills the 48-byte request with the number and its NUL; false when the
// number does not fit. Reads at most the 32 bytes of a card-number field.
bool CardText(const char* cardNo, AccCardNumber& request) {
    const size_t length = strnlen(cardNo, sizeof request.cardNo);
    if (length >= sizeof request.cardNo) return false;
    request = AccCardNumber{};
    std::memcpy(request.cardNo, cardNo, length);
    return true;
}

}  // namespace

int32_t AccDevice::GetCardInfo(Np_AccCardInfo* card) {
    AccCardNumber request;
    if (!CardText(card->cardNo, request)) return ERR_SDK_UNKNOWN;
    // The first slot is copied whatever the status: on failure it is still
    // the zeros it started as.
    AccCardReply reply{};
    const int32_t status = Perform(acc::kGetCardInfo, request, &reply);
    std::memcpy(card, &reply.cards[0], sizeof *card);
    return status;
}

int32_t AccDevice::DeleteCardInfo(const char* cardNo) {
    AccCardNumber request;
    if (!CardText(cardNo, request)) return ERR_SDK_UNKNOWN;
    return Perform(acc::kDeleteCardInfo, request);
}

int32_t AccDevice::WriteCard(const Row<AccCardRequest, None>& row, const Np_AccCardInfo& card) {
    AccCardRequest request;
    request.count = 1;
    request.cards[0] = card;
    return Perform(row, request);
}

}  // namespace tsl

using tsl::AccDevice;

namespace {

template <class F>
int Acc(int handle, F&& body) {
    return tsl::WithDevice<AccDevice>(handle, std::forward<F>(body));
}

}  // namespace

TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetEventCallback(int handle, TSL_AccEventCallback callback) {
    return Acc(handle, [&](AccDevice& d) { return d.SetEventCallbackPtr(callback); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetEventCallbackFull(int handle, TSL_AccEventCallback callback) {
    return Acc(handle, [&](AccDevice& d) { return d.SetEventCallbackFullPtr(callback); });
}
TSL_API int TSL_NET_Acc_SetEventCallback(int handle, std::function<void(int, Np_AccEventInfo)> callback) {
    return Acc(handle, [&](AccDevice& d) { return d.SetEventCallback(std::move(callback)); });
}
TSL_API int TSL_NET_Acc_SetEventCallbackFull(int handle, std::function<void(int, Np_AccEventInfo)> callback) {
    return Acc(handle, [&](AccDevice& d) { return d.SetEventCallbackFull(std::move(callback)); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetEvent(int handle, Np_EventQuery query, Np_AccEventList* list) {
    return Acc(handle, [&](AccDevice& d) { return d.GetEvent(query, list); });
}

TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetCardInfo(int handle, Np_AccCardInfo* card) {
    return Acc(handle, [&](AccDevice& d) { return d.GetCardInfo(card); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteCardInfo(int handle, const char* cardNo) {
    return Acc(handle, [&](AccDevice& d) { return d.DeleteCardInfo(cardNo); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetCardInfo(int handle, Np_AccCardInfo card) {
    return Acc(handle, [&](AccDevice& d) { return d.SetCardInfo(card); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ModCardInfo(int handle, Np_AccCardInfo card) {
    return Acc(handle, [&](AccDevice& d) { return d.ModCardInfo(card); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearCardInfo(int handle) {
    return Acc(handle, [&](AccDevice& d) { return d.ClearCardInfo(); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetCardGroupInfo(int handle, Np_AccCardGroupInfo query,
                                                      Np_AccCardGroupList* groups) {
    return Acc(handle, [&](AccDevice& d) { return d.GetCardGroupInfo(query, groups); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteCardGroupSingle(int handle, Np_AccCardGroupInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.DeleteCardGroupSingle(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetCardGroupSingle(int handle, Np_AccCardGroupInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.SetCardGroupSingle(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearCardGroupInfo(int handle, Np_AccCardGroupInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.ClearCardGroupInfo(info); });
}

TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetChannelInfo(int handle, Np_AccChannelInfo* info) {
    return Acc(handle, [&](AccDevice& d) { return d.GetChannelInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetChannelInfo(int handle, Np_AccChannelInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.SetChannelInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetChannelState(int handle, Np_AccChannelState* state) {
    return Acc(handle, [&](AccDevice& d) { return d.GetChannelState(state); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ChannelControl(int handle, Np_AccChannelControl control) {
    return Acc(handle, [&](AccDevice& d) { return d.ChannelControl(control); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetWorkModeParams(int handle, Np_AccWorkModeParams* params) {
    return Acc(handle, [&](AccDevice& d) { return d.GetWorkModeParams(params); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteWorkModeParams(int handle, uint8_t workModeId) {
    return Acc(handle, [&](AccDevice& d) { return d.DeleteWorkModeParams(workModeId); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetWorkModeParams(int handle, Np_AccWorkModeParams params) {
    return Acc(handle, [&](AccDevice& d) { return d.SetWorkModeParams(params); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearWorkModeParams(int handle) {
    return Acc(handle, [&](AccDevice& d) { return d.ClearWorkModeParams(); });
}

TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetMultiLockInfo(int handle, Np_AccMultiLockInfo* info) {
    return Acc(handle, [&](AccDevice& d) { return d.GetMultiLockInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteMultiLockInfo(int handle, uint8_t doorNo) {
    return Acc(handle, [&](AccDevice& d) { return d.DeleteMultiLockInfo(doorNo); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetMultiLockInfo(int handle, Np_AccMultiLockInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.SetMultiLockInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearMultiLockInfo(int handle) {
    return Acc(handle, [&](AccDevice& d) { return d.ClearMultiLockInfo(); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetMultiCardInfo(int handle, Np_AccMultiCardInfo* info) {
    return Acc(handle, [&](AccDevice& d) { return d.GetMultiCardInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteMultiCardInfo(int handle, uint8_t combinationId) {
    return Acc(handle, [&](AccDevice& d) { return d.DeleteMultiCardInfo(combinationId); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetMultiCardInfo(int handle, Np_AccMultiCardInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.SetMultiCardInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearMultiCardInfo(int handle) {
    return Acc(handle, [&](AccDevice& d) { return d.ClearMultiCardInfo(); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetLinkageInfo(int handle, Np_AccLinkageInfo* info) {
    return Acc(handle, [&](AccDevice& d) { return d.GetLinkageInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteLinkageInfo(int handle, uint8_t linkageId) {
    return Acc(handle, [&](AccDevice& d) { return d.DeleteLinkageInfo(linkageId); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetLinkageInfo(int handle, Np_AccLinkageInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.SetLinkageInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearLinkageInfo(int handle) {
    return Acc(handle, [&](AccDevice& d) { return d.ClearLinkageInfo(); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetAntiInfo(int handle, Np_AccAntiInfo* info) {
    return Acc(handle, [&](AccDevice& d) { return d.GetAntiInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetAntiInfo(int handle, Np_AccAntiInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.SetAntiInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearAntiInfo(int handle) {
    return Acc(handle, [&](AccDevice& d) { return d.ClearAntiInfo(); });
}

TSL_EXTERN_C TSL_API int TSL_NET_Acc_IOControl(int handle, Np_AccIOControl control) {
    return Acc(handle, [&](AccDevice& d) { return d.IOControl(control); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetIOParams(int handle, Np_AccIOParams* params) {
    return Acc(handle, [&](AccDevice& d) { return d.GetIOParams(params); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetIOParams(int handle, Np_AccIOParams params) {
    return Acc(handle, [&](AccDevice& d) { return d.SetIOParams(params); });
}

TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetDeviceInfo(int handle, Np_AccDeviceInfo* info) {
    return Acc(handle, [&](AccDevice& d) { return d.GetDeviceInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetDeviceInfo(int handle, Np_AccDeviceInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.SetDeviceInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetSystemInfo(int handle, char* text) {
    return Acc(handle, [&](AccDevice& d) { return d.GetSystemInfo(text); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetFlashInfo(int handle, Np_AccFlashInfo* info) {
    return Acc(handle, [&](AccDevice& d) { return d.GetFlashInfo(info); });
}

TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetReaderId(int handle, Np_AccReaderId query, char* serialNo) {
    return Acc(handle, [&](AccDevice& d) { return d.GetReaderId(query, serialNo); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetReaderId(int handle, Np_AccReaderId reader) {
    return Acc(handle, [&](AccDevice& d) { return d.SetReaderId(reader); });
}

namespace {

using namespace tsl;
using tsl::lowering::Lowers;

static_assert(Lowers(acc::kGetEvent, IdentityModule::Acc,
                     {1035, Payload::Whole, sizeof(Np_EventQuery), sizeof(Np_AccEventList)}));
static_assert(Lowers(acc::kGetCardInfo, IdentityModule::Acc,
                     {2000, Payload::Whole, 48, sizeof(AccCardReply)}));
static_assert(Lowers(acc::kDeleteCardInfo, IdentityModule::Acc, {2002, Payload::Whole, 48, 0}));
static_assert(Lowers(acc::kSetCardInfo, IdentityModule::Acc,
                     {2003, Payload::Whole, sizeof(AccCardRequest), 0}));
static_assert(Lowers(acc::kModCardInfo, IdentityModule::Acc,
                     {2004, Payload::Whole, sizeof(AccCardRequest), 0}));
static_assert(Lowers(acc::kClearCardInfo, IdentityModule::Acc, {2005, Payload::None, 0, 0}));
static_assert(Lowers(acc::kGetChannelInfo, IdentityModule::Acc,
                     {2006, Payload::RecordKey8, kKeyPayloadSize, sizeof(Np_AccChannelInfo)}));
static_assert(Lowers(acc::kSetChannelInfo, IdentityModule::Acc,
                     {2007, Payload::Whole, sizeof(Np_AccChannelInfo), 0}));
static_assert(Lowers(acc::kGetChannelState, IdentityModule::Acc,
                     {2008, Payload::RecordKey8, kKeyPayloadSize, sizeof(Np_AccChannelState)}));
static_assert(Lowers(acc::kChannelControl, IdentityModule::Acc,
                     {2009, Payload::Whole, sizeof(Np_AccChannelControl), 0}));
static_assert(Lowers(acc::kGetMultiLockInfo, IdentityModule::Acc,
                     {2010, Payload::RecordKey8, kKeyPayloadSize, sizeof(Np_AccMultiLockInfo)}));
static_assert(Lowers(acc::kDeleteMultiLockInfo, IdentityModule::Acc,
                     {2011, Payload::Key8, kKeyPayloadSize, 0}));
static_assert(Lowers(acc::kSetMultiLockInfo, IdentityModule::Acc,
                     {2012, Payload::Whole, sizeof(Np_AccMultiLockInfo), 0}));
static_assert(Lowers(acc::kClearMultiLockInfo, IdentityModule::Acc, {2013, Payload::None, 0, 0}));
static_assert(Lowers(acc::kGetMultiCardInfo, IdentityModule::Acc,
                     {2014, Payload::RecordKey8, kKeyPayloadSize, sizeof(Np_AccMultiCardInfo)}));
static_assert(Lowers(acc::kDeleteMultiCardInfo, IdentityModule::Acc,
                     {2015, Payload::Key8, kKeyPayloadSize, 0}));
static_assert(Lowers(acc::kSetMultiCardInfo, IdentityModule::Acc,
                     {2016, Payload::Whole, sizeof(Np_AccMultiCardInfo), 0}));
static_assert(Lowers(acc::kClearMultiCardInfo, IdentityModule::Acc, {2017, Payload::None, 0, 0}));
static_assert(Lowers(acc::kGetLinkageInfo, IdentityModule::Acc,
                     {2018, Payload::RecordKey8, kKeyPayloadSize, sizeof(Np_AccLinkageInfo)}));
static_assert(Lowers(acc::kDeleteLinkageInfo, IdentityModule::Acc,
                     {2019, Payload::Key8, kKeyPayloadSize, 0}));
static_assert(Lowers(acc::kSetLinkageInfo, IdentityModule::Acc,
                     {2020, Payload::Whole, sizeof(Np_AccLinkageInfo), 0}));
static_assert(Lowers(acc::kClearLinkageInfo, IdentityModule::Acc, {2021, Payload::None, 0, 0}));
static_assert(Lowers(acc::kGetAntiInfo, IdentityModule::Acc,
                     {2022, Payload::None, 0, sizeof(Np_AccAntiInfo)}));
static_assert(Lowers(acc::kSetAntiInfo, IdentityModule::Acc,
                     {2023, Payload::Whole, sizeof(Np_AccAntiInfo), 0}));
static_assert(Lowers(acc::kClearAntiInfo, IdentityModule::Acc, {2024, Payload::None, 0, 0}));
static_assert(Lowers(acc::kGetDeviceInfo, IdentityModule::Acc,
                     {2025, Payload::None, 0, sizeof(Np_AccDeviceInfo)}));
static_assert(Lowers(acc::kSetDeviceInfo, IdentityModule::Acc,
                     {2026, Payload::Whole, sizeof(Np_AccDeviceInfo), 0}));
static_assert(Lowers(acc::kGetWorkModeParams, IdentityModule::Acc,
                     {2027, Payload::RecordKey8, kKeyPayloadSize, sizeof(Np_AccWorkModeParams)}));
static_assert(Lowers(acc::kDeleteWorkModeParams, IdentityModule::Acc,
                     {2028, Payload::Key8, kKeyPayloadSize, 0}));
static_assert(Lowers(acc::kSetWorkModeParams, IdentityModule::Acc,
                     {2029, Payload::Whole, sizeof(Np_AccWorkModeParams), 0}));
static_assert(Lowers(acc::kClearWorkModeParams, IdentityModule::Acc, {2030, Payload::None, 0, 0}));
static_assert(Lowers(acc::kIOControl, IdentityModule::Acc,
                     {2031, Payload::Whole, sizeof(Np_AccIOControl), 0}));
static_assert(Lowers(acc::kGetIOParams, IdentityModule::Acc,
                     {2032, Payload::RecordKey8, kKeyPayloadSize, sizeof(Np_AccIOParams)}));
static_assert(Lowers(acc::kSetIOParams, IdentityModule::Acc,
                     {2033, Payload::Whole, sizeof(Np_AccIOParams), 0}));
static_assert(Lowers(acc::kGetSystemInfo, IdentityModule::Acc,
                     {2034, Payload::None, 0, sizeof(Np_AccSystemInfo)}));
static_assert(Lowers(acc::kGetFlashInfo, IdentityModule::Acc,
                     {2035, Payload::None, 0, sizeof(Np_AccFlashInfo)}));
static_assert(Lowers(acc::kGetCardGroupInfo, IdentityModule::Acc,
                     {2037, Payload::Whole, sizeof(Np_AccCardGroupInfo), sizeof(Np_AccCardGroupList)}));
static_assert(Lowers(acc::kDeleteCardGroupSingle, IdentityModule::Acc,
                     {2038, Payload::Whole, sizeof(Np_AccCardGroupInfo), 0}));
static_assert(Lowers(acc::kSetCardGroupSingle, IdentityModule::Acc,
                     {2039, Payload::Whole, sizeof(Np_AccCardGroupInfo), 0}));
static_assert(Lowers(acc::kClearCardGroupInfo, IdentityModule::Acc,
                     {2040, Payload::Whole, sizeof(Np_AccCardGroupInfo), 0}));
static_assert(Lowers(acc::kGetReaderId, IdentityModule::Acc,
                     {2041, Payload::Whole, sizeof(Np_AccReaderId), 32}));
static_assert(Lowers(acc::kSetReaderId, IdentityModule::Acc,
                     {2042, Payload::Whole, sizeof(Np_AccReaderId), 0}));

}  // namespace
