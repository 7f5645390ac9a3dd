// The access controller: its family, its requests as rows and the records
// only its rows know.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/CommonRecords.h"
#include "Base/Credentials.h"
#include "Base/Family.h"
#include "Base/Request.h"
#include "Families/DeviceOf.h"
#include "TslAcc.h"

namespace tsl {

// The tag carries the type code of Family::Acc; Rows<AccFamily> and the EventDevice alias below
// are parameterised by it.
struct AccFamily : FamilyTag<TypeCode(Family::Acc)> {};

// Pushed events are its only behaviour of its own.
using AccDevice = EventDevice<AccFamily, Np_AccEventInfo>;
// Maps the Family::Acc value to AccDevice, so code holding only the family enumerator can name the
// device type.
template <>
struct DeviceOf<Family::Acc> {
    using type = AccDevice;
};

#pragma pack(push, 1)
// Cards travel in lists: the get reply has room for five, add and modify
// send exactly one.
template <size_t N>
struct AccCardList {
    // Cards that follow; add and modify send 1.
    uint32_t count;
    Np_AccCardInfo cards[N];
} TSL_PACKED;
#pragma pack(pop)
using AccCardReply = AccCardList<5>;
using AccCardRequest = AccCardList<1>;
// 4-byte count + 5 × 175 = 879 and 4 + 175 = 179: both checks hold only while Np_AccCardInfo is
// 175 bytes.
TSL_CHECK_SIZE(AccCardReply, 879);
TSL_CHECK_SIZE(AccCardRequest, 179);

// The card-number request: the text with its NUL in the first 32 of 48 bytes.
#pragma pack(push, 1)
struct AccCardNumber {
    // Takes the size of the record's number field, 32 bytes by the 48-byte check below.
    char cardNo[sizeof(Np_AccCardInfo::cardNo)];
    // Reserved bytes after the number, 16 by the 48-byte total.
    uint8_t reserved[16];
} TSL_PACKED;
#pragma pack(pop)
TSL_CHECK_SIZE(AccCardNumber, 48);

// Lists the card password as the record's one secret field, found by offset and size.
template <>
struct SecretsOf<Np_AccCardInfo> {
    static constexpr std::array<SecretField, 1> fields{
        {{offsetof(Np_AccCardInfo, password), sizeof(Np_AccCardInfo::password)}}};
};
// A list of N cards gets N copies of the card's secret fields: RepeatedSecrets is given the cards
// offset (4 under pack(1)), the 175-byte record size as stride, and the single-card list.
template <size_t N>
struct SecretsOf<AccCardList<N>> {
    static constexpr auto fields = RepeatedSecrets<N>(offsetof(AccCardList<N>, cards), sizeof(Np_AccCardInfo),
                                                      SecretsOf<Np_AccCardInfo>::fields);
};
// A door's duress and super passwords, and the code that releases it.
template <>
struct SecretsOf<Np_AccChannelInfo> {
    // Three fields, each located by offsetof and sizeof within the door record.
    static constexpr std::array<SecretField, 3> fields{
        {{offsetof(Np_AccChannelInfo, duressPassword), sizeof(Np_AccChannelInfo::duressPassword)},
         {offsetof(Np_AccChannelInfo, superPassword), sizeof(Np_AccChannelInfo::superPassword)},
         {offsetof(Np_AccChannelInfo, releaseCode), sizeof(Np_AccChannelInfo::releaseCode)}}};
};
// These records are declared with no secret fields; the number request holds only the card number
// and zeros.
TSL_NO_SECRETS(AccCardNumber);
TSL_NO_SECRETS(Np_AccAntiInfo);
TSL_NO_SECRETS(Np_AccCardGroupInfo);
TSL_NO_SECRETS(Np_AccCardGroupList);
TSL_NO_SECRETS(Np_AccChannelControl);
TSL_NO_SECRETS(Np_AccChannelState);
TSL_NO_SECRETS(Np_AccDeviceInfo);
TSL_NO_SECRETS(Np_AccEventList);
TSL_NO_SECRETS(Np_AccFlashInfo);
TSL_NO_SECRETS(Np_AccIOControl);
TSL_NO_SECRETS(Np_AccIOParams);
TSL_NO_SECRETS(Np_AccLinkageInfo);
TSL_NO_SECRETS(Np_AccMultiCardInfo);
TSL_NO_SECRETS(Np_AccMultiLockInfo);
TSL_NO_SECRETS(Np_AccReaderId);
TSL_NO_SECRETS(Np_AccWorkModeParams);

namespace acc {
// The family type selects the module; command numbers are given as Cmd<> constants rather than
// bare integers.
constexpr Rows<AccFamily> kRows{};
constexpr auto kGetEvent = kRows.Query<Np_EventQuery, Np_AccEventList>(Cmd<1035>);
// Five reply slots for a lookup by one number.
constexpr auto kGetCardInfo = kRows.Query<AccCardNumber, AccCardReply>(Cmd<2000>);
// Delete sends the same 48-byte number request the get uses, with no reply.
constexpr auto kDeleteCardInfo = kRows.Write<AccCardNumber>(Cmd<2002>);
// Set and modify both send the one-card list.
constexpr auto kSetCardInfo = kRows.Write<AccCardRequest>(Cmd<2003>);
constexpr auto kModCardInfo = kRows.Write<AccCardRequest>(Cmd<2004>);
constexpr auto kClearCardInfo = kRows.Bare(Cmd<2005>);
// KeyedRead rows take only the record to fill; Query rows also take a request value.
constexpr auto kGetChannelInfo = kRows.KeyedRead<Np_AccChannelInfo>(Cmd<2006>);
constexpr auto kSetChannelInfo = kRows.Write<Np_AccChannelInfo>(Cmd<2007>);
constexpr auto kGetChannelState = kRows.KeyedRead<Np_AccChannelState>(Cmd<2008>);
constexpr auto kChannelControl = kRows.Write<Np_AccChannelControl>(Cmd<2009>);
constexpr auto kGetMultiLockInfo = kRows.KeyedRead<Np_AccMultiLockInfo>(Cmd<2010>);
// Indexed rows carry a single byte id.
constexpr auto kDeleteMultiLockInfo = kRows.Indexed(Cmd<2011>);
constexpr auto kSetMultiLockInfo = kRows.Write<Np_AccMultiLockInfo>(Cmd<2012>);
constexpr auto kClearMultiLockInfo = kRows.Bare(Cmd<2013>);
constexpr auto kGetMultiCardInfo = kRows.KeyedRead<Np_AccMultiCardInfo>(Cmd<2014>);
constexpr auto kDeleteMultiCardInfo = kRows.Indexed(Cmd<2015>);
constexpr auto kSetMultiCardInfo = kRows.Write<Np_AccMultiCardInfo>(Cmd<2016>);
constexpr auto kClearMultiCardInfo = kRows.Bare(Cmd<2017>);
constexpr auto kGetLinkageInfo = kRows.KeyedRead<Np_AccLinkageInfo>(Cmd<2018>);
constexpr auto kDeleteLinkageInfo = kRows.Indexed(Cmd<2019>);
constexpr auto kSetLinkageInfo = kRows.Write<Np_AccLinkageInfo>(Cmd<2020>);
constexpr auto kClearLinkageInfo = kRows.Bare(Cmd<2021>);
constexpr auto kGetAntiInfo = kRows.Read<Np_AccAntiInfo>(Cmd<2022>);
constexpr auto kSetAntiInfo = kRows.Write<Np_AccAntiInfo>(Cmd<2023>);
constexpr auto kClearAntiInfo = kRows.Bare(Cmd<2024>);
constexpr auto kGetDeviceInfo = kRows.Read<Np_AccDeviceInfo>(Cmd<2025>);
constexpr auto kSetDeviceInfo = kRows.Write<Np_AccDeviceInfo>(Cmd<2026>);
constexpr auto kGetWorkModeParams = kRows.KeyedRead<Np_AccWorkModeParams>(Cmd<2027>);
constexpr auto kDeleteWorkModeParams = kRows.Indexed(Cmd<2028>);
constexpr auto kSetWorkModeParams = kRows.Write<Np_AccWorkModeParams>(Cmd<2029>);
constexpr auto kClearWorkModeParams = kRows.Bare(Cmd<2030>);
constexpr auto kIOControl = kRows.Write<Np_AccIOControl>(Cmd<2031>);
constexpr auto kGetIOParams = kRows.KeyedRead<Np_AccIOParams>(Cmd<2032>);
constexpr auto kSetIOParams = kRows.Write<Np_AccIOParams>(Cmd<2033>);
// The system info comes back as sizeof(Np_AccSystemInfo) characters of text, not as the record.
constexpr auto kGetSystemInfo = kRows.Read<Chars<sizeof(Np_AccSystemInfo)>>(Cmd<2034>);
constexpr auto kGetFlashInfo = kRows.Read<Np_AccFlashInfo>(Cmd<2035>);
constexpr auto kGetCardGroupInfo = kRows.Query<Np_AccCardGroupInfo, Np_AccCardGroupList>(Cmd<2037>);
constexpr auto kDeleteCardGroupSingle = kRows.Write<Np_AccCardGroupInfo>(Cmd<2038>);
constexpr auto kSetCardGroupSingle = kRows.Write<Np_AccCardGroupInfo>(Cmd<2039>);
// Unlike the Bare clears, this one sends a card-group record.
constexpr auto kClearCardGroupInfo = kRows.Write<Np_AccCardGroupInfo>(Cmd<2040>);
// The serial number comes back as 32 characters.
constexpr auto kGetReaderId = kRows.Query<Np_AccReaderId, Chars<32>>(Cmd<2041>);
constexpr auto kSetReaderId = kRows.Write<Np_AccReaderId>(Cmd<2042>);
}  // namespace acc

}  // namespace tsl
