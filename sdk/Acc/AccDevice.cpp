// Access-control requests and the TSL_NET_Acc_* exports.
#include "Acc/AccDevice.h"

#include <cstring>
#include <functional>
#include <utility>

#include "Base/DeviceTable.h"

namespace tsl {

namespace {

// Fills the 48-byte request with the number and its NUL; false when the
// number does not fit. Reads at most the 32 bytes of a card-number field.
bool CardText(const char* cardNo, AccCardNumber& request) {
    // strnlen stops at the field's size, so a number with no NUL inside the field gives a length
    // equal to that size and is refused. The longest accepted number is one byte shorter than the
    // field, which leaves room for its terminator.
    const size_t length = strnlen(cardNo, sizeof request.cardNo);
    if (length >= sizeof request.cardNo) return false;
    // The whole request is zeroed before only `length` bytes are copied in, so the terminator and
    // every byte after the number are zero.
    request = AccCardNumber{};
    std::memcpy(request.cardNo, cardNo, length);
    return true;
}

}  // namespace

// Looks a card up by the number already in `card`; `card` must not be null. The same struct is
// both the query and the answer.
int32_t AccDevice::GetCardInfo(Np_AccCardInfo* card) {
    AccCardNumber request;
    // A number that does not fit returns ERR_SDK_UNKNOWN before any request is made, and `card` is
    // left untouched.
    if (!CardText(card->cardNo, request)) return ERR_SDK_UNKNOWN;
    // The first slot is copied whatever the status: on failure it is still
    // the zeros it started as.
    AccCardReply reply{};
    // Perform fills `reply` with the device's answer; only the first of its cards is used here.
    const int32_t status = Perform(acc::kGetCardInfo, request, &reply);
    // Overwrites all of `*card`, its number field included, with the first reply slot.
    std::memcpy(card, &reply.cards[0], sizeof *card);
    return status;
}

// Takes the same card-number check as GetCardInfo. The request carries only the number, and no
// reply is read.
int32_t AccDevice::DeleteCardInfo(const char* cardNo) {
    AccCardNumber request;
    if (!CardText(cardNo, request)) return ERR_SDK_UNKNOWN;
    return Perform(acc::kDeleteCardInfo, request);
}

// `row` selects the request being sent, so one body serves every command that writes a single
// card.
int32_t AccDevice::WriteCard(const Row<AccCardRequest, None>& row, const Np_AccCardInfo& card) {
    AccCardRequest request;
    // A count of 1 tells the device that only the first slot of `cards` holds a card.
    request.count = 1;
    request.cards[0] = card;
    return Perform(row, request);
}

}  // namespace tsl

using tsl::AccDevice;

namespace {

// Each export below goes through here: WithDevice resolves `handle` to an AccDevice and `body`
// runs on it, and its result is the export's return value.
template <class F>
int Acc(int handle, F&& body) {
    return tsl::WithDevice<AccDevice>(handle, std::forward<F>(body));
}

}  // namespace

// The C exports take a plain function pointer; the device keeps it through its own Ptr setter.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetEventCallback(int handle, TSL_AccEventCallback callback) {
    return Acc(handle, [&](AccDevice& d) { return d.SetEventCallbackPtr(callback); });
}
// The Full variant goes to a separate device setter, SetEventCallbackFullPtr, so the two kinds of
// registration are kept apart on the device.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetEventCallbackFull(int handle, TSL_AccEventCallback callback) {
    return Acc(handle, [&](AccDevice& d) { return d.SetEventCallbackFullPtr(callback); });
}
// These two are C++ overloads with the same names, told apart by their std::function parameter.
// They are not extern "C", since C linkage allows only one function per name.
TSL_API int TSL_NET_Acc_SetEventCallback(int handle, std::function<void(int, Np_AccEventInfo)> callback) {
    // The std::function is moved into the device, so a lambda with captures can be used as the
    // event callback.
    return Acc(handle, [&](AccDevice& d) { return d.SetEventCallback(std::move(callback)); });
}
TSL_API int TSL_NET_Acc_SetEventCallbackFull(int handle, std::function<void(int, Np_AccEventInfo)> callback) {
    return Acc(handle, [&](AccDevice& d) { return d.SetEventCallbackFull(std::move(callback)); });
}
// The query is passed by value, and the events found are written into `list`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetEvent(int handle, Np_EventQuery query, Np_AccEventList* list) {
    return Acc(handle, [&](AccDevice& d) { return d.GetEvent(query, list); });
}

// Card records: the lookup and delete by card number, the write-by-value set and modify, and a
// clear that takes only the handle.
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
// Card groups: every operation, clear included, is given an Np_AccCardGroupInfo; the lookup writes
// its results into `groups`.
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

// Channels: the info can be read and written, the state is only read, and ChannelControl sends a
// control command.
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
// Work-mode parameters: a delete selects one entry by its uint8_t id, while a clear takes no id.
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

// Multi-lock entries are deleted by door number; multi-card entries and linkage entries, further
// down, are deleted by their own uint8_t ids.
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
// Anti entries can be read, set and cleared, but there is no single-entry delete.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetAntiInfo(int handle, Np_AccAntiInfo* info) {
    return Acc(handle, [&](AccDevice& d) { return d.GetAntiInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetAntiInfo(int handle, Np_AccAntiInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.SetAntiInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearAntiInfo(int handle) {
    return Acc(handle, [&](AccDevice& d) { return d.ClearAntiInfo(); });
}

// I/O: a control command plus parameters that can be read and written.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_IOControl(int handle, Np_AccIOControl control) {
    return Acc(handle, [&](AccDevice& d) { return d.IOControl(control); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetIOParams(int handle, Np_AccIOParams* params) {
    return Acc(handle, [&](AccDevice& d) { return d.GetIOParams(params); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetIOParams(int handle, Np_AccIOParams params) {
    return Acc(handle, [&](AccDevice& d) { return d.SetIOParams(params); });
}

// Device info can be read and written; the system text and the flash info below can only be read.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetDeviceInfo(int handle, Np_AccDeviceInfo* info) {
    return Acc(handle, [&](AccDevice& d) { return d.GetDeviceInfo(info); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetDeviceInfo(int handle, Np_AccDeviceInfo info) {
    return Acc(handle, [&](AccDevice& d) { return d.SetDeviceInfo(info); });
}
// The system text is written into the caller's `text`; its size is not passed through this export.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetSystemInfo(int handle, char* text) {
    return Acc(handle, [&](AccDevice& d) { return d.GetSystemInfo(text); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetFlashInfo(int handle, Np_AccFlashInfo* info) {
    return Acc(handle, [&](AccDevice& d) { return d.GetFlashInfo(info); });
}

// `query` selects the reader, and its serial number is written into `serialNo`; SetReaderId sends
// one Np_AccReaderId by value.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetReaderId(int handle, Np_AccReaderId query, char* serialNo) {
    return Acc(handle, [&](AccDevice& d) { return d.GetReaderId(query, serialNo); });
}
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetReaderId(int handle, Np_AccReaderId reader) {
    return Acc(handle, [&](AccDevice& d) { return d.SetReaderId(reader); });
}
