// The TSL_NET_Acc_* exports: one row per request, the card number checked
// before it goes.
#include <cstring>
#include <functional>
#include <utility>

#include "Acc/AccRows.h"
#include "Base/DeviceTable.h"
#include "TslAcc.h"

using namespace tsl;

namespace {

// Fills the 48-byte request with the number and its NUL; false when the
// number does not fit. Reads at most the 32 bytes of a card-number field.
// A number of 32 characters or more is refused: the request has room for
// 31, and a cut number may name another card.
bool CardText(const char* cardNo, AccCardNumber& request) {
    // strnlen stops at the 32-byte field size, so a number with no NUL in reach is never read past
    // it; a 40-character number yields 32.
    const size_t length = strnlen(cardNo, sizeof request.cardNo);
    // A 31-character number gives length 31 and passes, leaving byte 32 for the NUL; any length of
    // 32 means none was found.
    if (length >= sizeof request.cardNo) return false;
    // Zeroing the whole request first supplies the terminating NUL and the 16 reserved zero bytes,
    // since memcpy below copies only the characters.
    request = AccCardNumber{};
    std::memcpy(request.cardNo, cardNo, length);
    return true;
}

// Uses the record's own number as the key and overwrites the whole record with the device's
// answer.
int GetCard(AccDevice& d, Np_AccCardInfo* card) {
    AccCardNumber request;
    // card must not be null, as its number is read first; a number that does not fit returns
    // before any request, leaving card unchanged.
    if (!CardText(card->cardNo, request)) return ERR_SDK_UNKNOWN;
    // The first slot is copied whatever the status: on failure it is still
    // the zeros it started as.
    AccCardReply reply{};
    // reply starts zeroed, so any slot the device leaves unfilled reads as zeros.
    const int32_t status = d.Perform(acc::kGetCardInfo, request, &reply);
    // Only slot 0 reaches the caller; count and the other four slots are dropped.
    std::memcpy(card, &reply.cards[0], sizeof *card);
    return status;
}

// cardNo must point to readable text; at most 32 bytes of it are read.
int DeleteCard(AccDevice& d, const char* cardNo) {
    AccCardNumber request;
    if (!CardText(cardNo, request)) return ERR_SDK_UNKNOWN;
    // Only the number request goes out; the row has no reply record.
    return d.Perform(acc::kDeleteCardInfo, request);
}

// Builds the one-card list that set and modify send: count 1, then the card.
AccCardRequest OneCard(const Np_AccCardInfo& card) {
    // Not value-initialised: both members are assigned below, and pack(1) leaves no padding
    // between them.
    AccCardRequest request;
    request.count = 1;
    // The record is copied whole, password included, so nothing refers back to the caller's
    // argument.
    request.cards[0] = card;
    return request;
}

}  // namespace

// clang-format off
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetEvent(int handle, Np_EventQuery query, Np_AccEventList* list) { return PerformOn<AccDevice>(handle, acc::kGetEvent, query, list); }

// Card get and delete run through WithDevice with a lambda because they check the number before
// Perform; every other request export calls PerformOn directly.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetCardInfo(int handle, Np_AccCardInfo* card) { return WithDevice<AccDevice>(handle, [&](AccDevice& d) { return GetCard(d, card); }); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteCardInfo(int handle, const char* cardNo) { return WithDevice<AccDevice>(handle, [&](AccDevice& d) { return DeleteCard(d, cardNo); }); }
// The card arrives by value and is wrapped into a one-card list before it is sent.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetCardInfo(int handle, Np_AccCardInfo card) { return PerformOn<AccDevice>(handle, acc::kSetCardInfo, OneCard(card)); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ModCardInfo(int handle, Np_AccCardInfo card) { return PerformOn<AccDevice>(handle, acc::kModCardInfo, OneCard(card)); }
// The remaining exports each pair one entry point with one row: PerformOn is given the handle,
// AccDevice as the device type, the row and the caller's arguments.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearCardInfo(int handle) { return PerformOn<AccDevice>(handle, acc::kClearCardInfo); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetCardGroupInfo(int handle, Np_AccCardGroupInfo query, Np_AccCardGroupList* groups) { return PerformOn<AccDevice>(handle, acc::kGetCardGroupInfo, query, groups); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteCardGroupSingle(int handle, Np_AccCardGroupInfo info) { return PerformOn<AccDevice>(handle, acc::kDeleteCardGroupSingle, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetCardGroupSingle(int handle, Np_AccCardGroupInfo info) { return PerformOn<AccDevice>(handle, acc::kSetCardGroupSingle, info); }
// The group record is sent as given, since this clear row is a Write and not Bare.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearCardGroupInfo(int handle, Np_AccCardGroupInfo info) { return PerformOn<AccDevice>(handle, acc::kClearCardGroupInfo, info); }

TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetChannelInfo(int handle, Np_AccChannelInfo* info) { return PerformOn<AccDevice>(handle, acc::kGetChannelInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetChannelInfo(int handle, Np_AccChannelInfo info) { return PerformOn<AccDevice>(handle, acc::kSetChannelInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetChannelState(int handle, Np_AccChannelState* state) { return PerformOn<AccDevice>(handle, acc::kGetChannelState, state); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ChannelControl(int handle, Np_AccChannelControl control) { return PerformOn<AccDevice>(handle, acc::kChannelControl, control); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetWorkModeParams(int handle, Np_AccWorkModeParams* params) { return PerformOn<AccDevice>(handle, acc::kGetWorkModeParams, params); }
// Delete exports pass their one-byte id straight to the Indexed row.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteWorkModeParams(int handle, uint8_t workModeId) { return PerformOn<AccDevice>(handle, acc::kDeleteWorkModeParams, workModeId); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetWorkModeParams(int handle, Np_AccWorkModeParams params) { return PerformOn<AccDevice>(handle, acc::kSetWorkModeParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearWorkModeParams(int handle) { return PerformOn<AccDevice>(handle, acc::kClearWorkModeParams); }

TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetMultiLockInfo(int handle, Np_AccMultiLockInfo* info) { return PerformOn<AccDevice>(handle, acc::kGetMultiLockInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteMultiLockInfo(int handle, uint8_t doorNo) { return PerformOn<AccDevice>(handle, acc::kDeleteMultiLockInfo, doorNo); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetMultiLockInfo(int handle, Np_AccMultiLockInfo info) { return PerformOn<AccDevice>(handle, acc::kSetMultiLockInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearMultiLockInfo(int handle) { return PerformOn<AccDevice>(handle, acc::kClearMultiLockInfo); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetMultiCardInfo(int handle, Np_AccMultiCardInfo* info) { return PerformOn<AccDevice>(handle, acc::kGetMultiCardInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteMultiCardInfo(int handle, uint8_t combinationId) { return PerformOn<AccDevice>(handle, acc::kDeleteMultiCardInfo, combinationId); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetMultiCardInfo(int handle, Np_AccMultiCardInfo info) { return PerformOn<AccDevice>(handle, acc::kSetMultiCardInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearMultiCardInfo(int handle) { return PerformOn<AccDevice>(handle, acc::kClearMultiCardInfo); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetLinkageInfo(int handle, Np_AccLinkageInfo* info) { return PerformOn<AccDevice>(handle, acc::kGetLinkageInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteLinkageInfo(int handle, uint8_t linkageId) { return PerformOn<AccDevice>(handle, acc::kDeleteLinkageInfo, linkageId); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetLinkageInfo(int handle, Np_AccLinkageInfo info) { return PerformOn<AccDevice>(handle, acc::kSetLinkageInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearLinkageInfo(int handle) { return PerformOn<AccDevice>(handle, acc::kClearLinkageInfo); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetAntiInfo(int handle, Np_AccAntiInfo* info) { return PerformOn<AccDevice>(handle, acc::kGetAntiInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetAntiInfo(int handle, Np_AccAntiInfo info) { return PerformOn<AccDevice>(handle, acc::kSetAntiInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearAntiInfo(int handle) { return PerformOn<AccDevice>(handle, acc::kClearAntiInfo); }

TSL_EXTERN_C TSL_API int TSL_NET_Acc_IOControl(int handle, Np_AccIOControl control) { return PerformOn<AccDevice>(handle, acc::kIOControl, control); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetIOParams(int handle, Np_AccIOParams* params) { return PerformOn<AccDevice>(handle, acc::kGetIOParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetIOParams(int handle, Np_AccIOParams params) { return PerformOn<AccDevice>(handle, acc::kSetIOParams, params); }

TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetDeviceInfo(int handle, Np_AccDeviceInfo* info) { return PerformOn<AccDevice>(handle, acc::kGetDeviceInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetDeviceInfo(int handle, Np_AccDeviceInfo info) { return PerformOn<AccDevice>(handle, acc::kSetDeviceInfo, info); }
// The char buffer goes through TextOf with the row, whereas AccDevice::GetSystemInfo passes it to
// Perform directly.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetSystemInfo(int handle, char* text) { return PerformOn<AccDevice>(handle, acc::kGetSystemInfo, TextOf(acc::kGetSystemInfo, text)); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetFlashInfo(int handle, Np_AccFlashInfo* info) { return PerformOn<AccDevice>(handle, acc::kGetFlashInfo, info); }

// query, taken by value, is sent as the request; serialNo is handed through TextOf for the
// 32-character reply.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetReaderId(int handle, Np_AccReaderId query, char* serialNo) { return PerformOn<AccDevice>(handle, acc::kGetReaderId, query, TextOf(acc::kGetReaderId, serialNo)); }
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetReaderId(int handle, Np_AccReaderId reader) { return PerformOn<AccDevice>(handle, acc::kSetReaderId, reader); }
// clang-format on

TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetEventCallback(int handle, TSL_AccEventCallback callback) {
    // The C-linkage setters take a plain function pointer and adapt it on the device; the
    // overloads below take a std::function and move it in.
    return WithDevice<AccDevice>(handle, [&](AccDevice& d) { return d.SetEventCallback(d.Adapt(callback)); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetEventCallbackFull(int handle, TSL_AccEventCallback callback) {
    return WithDevice<AccDevice>(handle,
                                 [&](AccDevice& d) { return d.SetEventCallbackFull(d.Adapt(callback)); });
}
// No TSL_EXTERN_C here: these overloads share names with the exports above, and functions with C
// linkage cannot be overloaded.
TSL_API int TSL_NET_Acc_SetEventCallback(int handle, std::function<void(int, Np_AccEventInfo)> callback) {
    // The lambda captures callback by reference and moves it into the device, leaving the
    // parameter empty.
    return WithDevice<AccDevice>(handle,
                                 [&](AccDevice& d) { return d.SetEventCallback(std::move(callback)); });
}
TSL_API int TSL_NET_Acc_SetEventCallbackFull(int handle, std::function<void(int, Np_AccEventInfo)> callback) {
    // Same as the plain overload, but the callable goes to SetEventCallbackFull.
    return WithDevice<AccDevice>(handle,
                                 [&](AccDevice& d) { return d.SetEventCallbackFull(std::move(callback)); });
}
