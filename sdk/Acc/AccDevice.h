/*
 * Lays out the access controller's requests as a table of constant rows, each built from a number
 * and the record types it sends and receives, and wraps them in AccDevice, whose methods mostly
 * hand their arguments, with one row, to the inherited Perform. What a call passes follows the row
 * kind: a Query row takes a request value and a reply pointer, Write takes one record, Bare takes
 * nothing, Indexed takes a one-byte id, and Read and KeyedRead take only the record to fill. Cards
 * alone use wrapper records declared here, a packed list and a 48-byte number request, and set and
 * modify reach the device through WriteCard. Event callbacks are stored by the EventDevice base,
 * and the pointer setters only adapt a plain function first.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/Family.h"
#include "Base/Request.h"
#include "TslAcc.h"

namespace tsl {

#pragma pack(push, 1)
// Cards travel in lists: the get reply has room for five, add and modify
// send exactly one.
template <size_t N>
struct AccCardList {
    // Records that follow; add and modify requests carry 1 here.
    uint32_t count;
    // Packed with no gaps under pack(1), so slot i starts at byte 4 + 175 × i.
    Np_AccCardInfo cards[N];
} TSL_PACKED;
#pragma pack(pop)
using AccCardReply = AccCardList<5>;
using AccCardRequest = AccCardList<1>;
// 879 = 4-byte count + 5 × 175-byte cards, and the 179 below = 4 + 175, so both checks hold only
// while Np_AccCardInfo is 175 bytes.
TSL_CHECK_SIZE(AccCardReply, 879);
TSL_CHECK_SIZE(AccCardRequest, 179);

// The card-number request: the text with its NUL in the first 32 of 48 bytes.
#pragma pack(push, 1)
struct AccCardNumber {
    // Sized from the card record's own number field, 32 bytes given 48 in all minus 16 reserved,
    // so a number taken from a record always fits.
    char cardNo[sizeof(Np_AccCardInfo::cardNo)];
    // Left zero: the builder in AccExports.cpp value-initialises the whole request before copying
    // the number.
    uint8_t reserved[16];
} TSL_PACKED;
#pragma pack(pop)
TSL_CHECK_SIZE(AccCardNumber, 48);

namespace acc {
// Every row below carries this module identity and differs only in its number and record types.
constexpr Rows kRows{IdentityModule::Acc};
// A Query row sends a request value and fills a separate reply: here the event query goes out and
// the event list comes back.
constexpr auto kGetEvent = kRows.Query<Np_EventQuery, Np_AccEventList>(1035);
// The reply has five slots, though GetCard in AccExports.cpp hands back only the first.
constexpr auto kGetCardInfo = kRows.Query<AccCardNumber, AccCardReply>(2000);
constexpr auto kDeleteCardInfo = kRows.Write<AccCardNumber>(2002);
constexpr auto kSetCardInfo = kRows.Write<AccCardRequest>(2003);
constexpr auto kModCardInfo = kRows.Write<AccCardRequest>(2004);
// Bare rows carry no record; the methods using them take no arguments.
constexpr auto kClearCardInfo = kRows.Bare(2005);
// KeyedRead rows take only the record to fill, as a pointer; there is no separate request value as
// with Query.
constexpr auto kGetChannelInfo = kRows.KeyedRead<Np_AccChannelInfo>(2006);
constexpr auto kSetChannelInfo = kRows.Write<Np_AccChannelInfo>(2007);
constexpr auto kGetChannelState = kRows.KeyedRead<Np_AccChannelState>(2008);
constexpr auto kChannelControl = kRows.Write<Np_AccChannelControl>(2009);
constexpr auto kGetMultiLockInfo = kRows.KeyedRead<Np_AccMultiLockInfo>(2010);
// Indexed rows carry a single byte: the id or door number the Delete methods pass.
constexpr auto kDeleteMultiLockInfo = kRows.Indexed(2011);
constexpr auto kSetMultiLockInfo = kRows.Write<Np_AccMultiLockInfo>(2012);
constexpr auto kClearMultiLockInfo = kRows.Bare(2013);
constexpr auto kGetMultiCardInfo = kRows.KeyedRead<Np_AccMultiCardInfo>(2014);
constexpr auto kDeleteMultiCardInfo = kRows.Indexed(2015);
constexpr auto kSetMultiCardInfo = kRows.Write<Np_AccMultiCardInfo>(2016);
constexpr auto kClearMultiCardInfo = kRows.Bare(2017);
constexpr auto kGetLinkageInfo = kRows.KeyedRead<Np_AccLinkageInfo>(2018);
constexpr auto kDeleteLinkageInfo = kRows.Indexed(2019);
constexpr auto kSetLinkageInfo = kRows.Write<Np_AccLinkageInfo>(2020);
constexpr auto kClearLinkageInfo = kRows.Bare(2021);
constexpr auto kGetAntiInfo = kRows.Read<Np_AccAntiInfo>(2022);
constexpr auto kSetAntiInfo = kRows.Write<Np_AccAntiInfo>(2023);
constexpr auto kClearAntiInfo = kRows.Bare(2024);
constexpr auto kGetDeviceInfo = kRows.Read<Np_AccDeviceInfo>(2025);
constexpr auto kSetDeviceInfo = kRows.Write<Np_AccDeviceInfo>(2026);
constexpr auto kGetWorkModeParams = kRows.KeyedRead<Np_AccWorkModeParams>(2027);
constexpr auto kDeleteWorkModeParams = kRows.Indexed(2028);
constexpr auto kSetWorkModeParams = kRows.Write<Np_AccWorkModeParams>(2029);
constexpr auto kClearWorkModeParams = kRows.Bare(2030);
constexpr auto kIOControl = kRows.Write<Np_AccIOControl>(2031);
constexpr auto kGetIOParams = kRows.KeyedRead<Np_AccIOParams>(2032);
constexpr auto kSetIOParams = kRows.Write<Np_AccIOParams>(2033);
// Read as sizeof(Np_AccSystemInfo) characters rather than as the record, which is why
// GetSystemInfo takes a char buffer.
constexpr auto kGetSystemInfo = kRows.Read<Chars<sizeof(Np_AccSystemInfo)>>(2034);
constexpr auto kGetFlashInfo = kRows.Read<Np_AccFlashInfo>(2035);
constexpr auto kGetCardGroupInfo = kRows.Query<Np_AccCardGroupInfo, Np_AccCardGroupList>(2037);
constexpr auto kDeleteCardGroupSingle = kRows.Write<Np_AccCardGroupInfo>(2038);
constexpr auto kSetCardGroupSingle = kRows.Write<Np_AccCardGroupInfo>(2039);
// Unlike the Bare clears, this clear sends a full card-group record.
constexpr auto kClearCardGroupInfo = kRows.Write<Np_AccCardGroupInfo>(2040);
// The serial number comes back as 32 characters.
constexpr auto kGetReaderId = kRows.Query<Np_AccReaderId, Chars<32>>(2041);
constexpr auto kSetReaderId = kRows.Write<Np_AccReaderId>(2042);
}  // namespace acc

class AccDevice : public EventDevice<Np_AccEventInfo> {
  public:
    AccDevice(const char* ip, uint32_t port) : EventDevice<Np_AccEventInfo>(ip, port, 100) {}

    // Adapt turns the function pointer into the callable the base stores; the two setters differ
    // only in which base setter receives it.
    int32_t SetEventCallbackPtr(EventCallbackPtr callback) { return SetEventCallback(Adapt(callback)); }
    int32_t SetEventCallbackFullPtr(EventCallbackPtr callback) {
        return SetEventCallbackFull(Adapt(callback));
    }
    int32_t GetEvent(const Np_EventQuery& query, Np_AccEventList* list) {
        return Perform(acc::kGetEvent, query, list);
    }

    // A number of 32 characters or more is refused: the request has room
    // for 31, and a cut number may name another card.
    int32_t GetCardInfo(Np_AccCardInfo* card);
    int32_t DeleteCardInfo(const char* cardNo);
    // Set and modify differ only in the row handed to WriteCard.
    int32_t SetCardInfo(const Np_AccCardInfo& card) { return WriteCard(acc::kSetCardInfo, card); }
    int32_t ModCardInfo(const Np_AccCardInfo& card) { return WriteCard(acc::kModCardInfo, card); }
    int32_t ClearCardInfo() { return Perform(acc::kClearCardInfo); }
    int32_t GetCardGroupInfo(const Np_AccCardGroupInfo& query, Np_AccCardGroupList* groups) {
        return Perform(acc::kGetCardGroupInfo, query, groups);
    }
    int32_t DeleteCardGroupSingle(const Np_AccCardGroupInfo& info) {
        return Perform(acc::kDeleteCardGroupSingle, info);
    }
    int32_t SetCardGroupSingle(const Np_AccCardGroupInfo& info) {
        return Perform(acc::kSetCardGroupSingle, info);
    }
    int32_t ClearCardGroupInfo(const Np_AccCardGroupInfo& info) {
        return Perform(acc::kClearCardGroupInfo, info);
    }

    int32_t GetChannelInfo(Np_AccChannelInfo* info) { return Perform(acc::kGetChannelInfo, info); }
    int32_t SetChannelInfo(const Np_AccChannelInfo& info) { return Perform(acc::kSetChannelInfo, info); }
    int32_t GetChannelState(Np_AccChannelState* state) { return Perform(acc::kGetChannelState, state); }
    int32_t ChannelControl(const Np_AccChannelControl& control) {
        return Perform(acc::kChannelControl, control);
    }
    int32_t GetWorkModeParams(Np_AccWorkModeParams* params) {
        return Perform(acc::kGetWorkModeParams, params);
    }
    // The id is one byte, matching the Indexed row.
    int32_t DeleteWorkModeParams(uint8_t id) { return Perform(acc::kDeleteWorkModeParams, id); }
    int32_t SetWorkModeParams(const Np_AccWorkModeParams& params) {
        return Perform(acc::kSetWorkModeParams, params);
    }
    int32_t ClearWorkModeParams() { return Perform(acc::kClearWorkModeParams); }

    int32_t GetMultiLockInfo(Np_AccMultiLockInfo* info) { return Perform(acc::kGetMultiLockInfo, info); }
    int32_t DeleteMultiLockInfo(uint8_t doorNo) { return Perform(acc::kDeleteMultiLockInfo, doorNo); }
    int32_t SetMultiLockInfo(const Np_AccMultiLockInfo& info) {
        return Perform(acc::kSetMultiLockInfo, info);
    }
    int32_t ClearMultiLockInfo() { return Perform(acc::kClearMultiLockInfo); }
    int32_t GetMultiCardInfo(Np_AccMultiCardInfo* info) { return Perform(acc::kGetMultiCardInfo, info); }
    int32_t DeleteMultiCardInfo(uint8_t id) { return Perform(acc::kDeleteMultiCardInfo, id); }
    int32_t SetMultiCardInfo(const Np_AccMultiCardInfo& info) {
        return Perform(acc::kSetMultiCardInfo, info);
    }
    int32_t ClearMultiCardInfo() { return Perform(acc::kClearMultiCardInfo); }
    int32_t GetLinkageInfo(Np_AccLinkageInfo* info) { return Perform(acc::kGetLinkageInfo, info); }
    int32_t DeleteLinkageInfo(uint8_t id) { return Perform(acc::kDeleteLinkageInfo, id); }
    int32_t SetLinkageInfo(const Np_AccLinkageInfo& info) { return Perform(acc::kSetLinkageInfo, info); }
    int32_t ClearLinkageInfo() { return Perform(acc::kClearLinkageInfo); }
    int32_t GetAntiInfo(Np_AccAntiInfo* info) { return Perform(acc::kGetAntiInfo, info); }
    int32_t SetAntiInfo(const Np_AccAntiInfo& info) { return Perform(acc::kSetAntiInfo, info); }
    int32_t ClearAntiInfo() { return Perform(acc::kClearAntiInfo); }

    int32_t IOControl(const Np_AccIOControl& control) { return Perform(acc::kIOControl, control); }
    int32_t GetIOParams(Np_AccIOParams* params) { return Perform(acc::kGetIOParams, params); }
    int32_t SetIOParams(const Np_AccIOParams& params) { return Perform(acc::kSetIOParams, params); }

    int32_t GetDeviceInfo(Np_AccDeviceInfo* info) { return Perform(acc::kGetDeviceInfo, info); }
    int32_t SetDeviceInfo(const Np_AccDeviceInfo& info) { return Perform(acc::kSetDeviceInfo, info); }
    int32_t GetSystemInfo(char* text) { return Perform(acc::kGetSystemInfo, text); }
    int32_t GetFlashInfo(Np_AccFlashInfo* info) { return Perform(acc::kGetFlashInfo, info); }

    // query is sent as the request; serialNo receives the 32 characters of the reply.
    int32_t GetReaderId(const Np_AccReaderId& query, char* serialNo) {
        return Perform(acc::kGetReaderId, query, serialNo);
    }
    int32_t SetReaderId(const Np_AccReaderId& reader) { return Perform(acc::kSetReaderId, reader); }

  private:
    // Accepts any row whose request is the one-card list and whose reply is None.
    int32_t WriteCard(const Row<AccCardRequest, None>& row, const Np_AccCardInfo& card);
};

}  // namespace tsl
