// The FSU: its family, its requests as rows and the records only its rows
// know.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/CommonRecords.h"
#include "Base/Credentials.h"
#include "Base/Request.h"
#include "Families/FamilyList.h"
#include "TslFsu.h"

namespace tsl {

// Tags every row built from kRows below with the type code of Family::Fsu.
struct FsuFamily : FamilyTag<TypeCode(Family::Fsu)> {};

// The password field is listed by its offset and byte size; Np_FsuUserData is the one record in
// this file declared with a secret field.
template <>
struct SecretsOf<Np_FsuUserData> {
    static constexpr std::array<SecretField, 1> fields{
        {{offsetof(Np_FsuUserData, password), sizeof(Np_FsuUserData::password)}}};
};
// Each remaining Np_Fsu record the rows carry is declared to have no secret field; a new record
// type for a new row needs its own declaration here.
TSL_NO_SECRETS(Np_FsuAlarmFilterInfo);
TSL_NO_SECRETS(Np_FsuAnalogCalibrateParams);
TSL_NO_SECRETS(Np_FsuAnalogChannelData);
TSL_NO_SECRETS(Np_FsuAnalogParams);
TSL_NO_SECRETS(Np_FsuDeviceInfo);
TSL_NO_SECRETS(Np_FsuEventDataList);
TSL_NO_SECRETS(Np_FsuEventList);
TSL_NO_SECRETS(Np_FsuIOControl);
TSL_NO_SECRETS(Np_FsuInputParams);
TSL_NO_SECRETS(Np_FsuInputState);
TSL_NO_SECRETS(Np_FsuIpBindParams);
TSL_NO_SECRETS(Np_FsuLinkageInfo);
TSL_NO_SECRETS(Np_FsuMacBindParams);
TSL_NO_SECRETS(Np_FsuModbusHead);
TSL_NO_SECRETS(Np_FsuModbusParams);
TSL_NO_SECRETS(Np_FsuModbusRecord);
TSL_NO_SECRETS(Np_FsuModbusValues);
TSL_NO_SECRETS(Np_FsuModbusWrite);
TSL_NO_SECRETS(Np_FsuOutputParams);
TSL_NO_SECRETS(Np_FsuOutputState);
TSL_NO_SECRETS(Np_FsuRegisterDesc);
TSL_NO_SECRETS(Np_FsuRegisterKey);
TSL_NO_SECRETS(Np_FsuRegisterMap);
TSL_NO_SECRETS(Np_FsuRegisterParams);
TSL_NO_SECRETS(Np_FsuRegisterParamsSingle);
TSL_NO_SECRETS(Np_FsuRs485Info);

namespace fsu {

// The structure file travels in blocks of this size.
constexpr uint32_t kStructBlockSize = 1024;
// The most a read of the file fills and a write of it sends.
constexpr uint32_t kStructReadLimit = 10 * kStructBlockSize;
// Signed int, matching the int length SetStructFile takes; 20 × 1024 = 20480 bytes, twice the read
// limit.
constexpr int kStructWriteLimit = 20 * kStructBlockSize;

#pragma pack(push, 1)
// A read request is 32 bytes: a 4-byte block index followed by 28 reserved bytes.
struct StructBlockRequest {
    uint32_t index;
    uint8_t reserved[28];
};
// One block as the device returns it: a 4-byte tag, a 4-byte length, then up to 1024 bytes of
// data.
struct StructBlock {
    uint32_t tag;
    int32_t length;  // 0 or less: no more data
    uint8_t data[kStructBlockSize];
};
// One piece of a write: a block index, the count of data bytes used, and a full 1024-byte data
// area.
struct StructChunk {
    uint32_t index;
    uint32_t length;
    uint8_t data[kStructBlockSize];
};
#pragma pack(pop)
// These checks hold only because of pack(1); a field added or resized changes the size and fails
// the build.
static_assert(sizeof(StructBlockRequest) == 32, "structure file read request");
static_assert(sizeof(StructBlock) == 1032, "structure file block");
static_assert(sizeof(StructChunk) == 1032, "structure file chunk");

}  // namespace fsu

// These declarations come after namespace fsu is closed, in tsl, beside the other record
// declarations.
TSL_NO_SECRETS(fsu::StructBlockRequest);
TSL_NO_SECRETS(fsu::StructBlock);
TSL_NO_SECRETS(fsu::StructChunk);

namespace fsu {

// The one Rows object for the FSU family; every row constant below is built from it, at compile
// time.
constexpr Rows<FsuFamily> kRows{};

// User data is read through a KeyedRead row, while IP and MAC binding, device information and the
// states use plain Read rows.
constexpr auto kGetUserData = kRows.KeyedRead<Np_FsuUserData>(Cmd<4001>);
// Indexed rows carry one byte, the index or channel the matching export takes.
constexpr auto kDeleteUserData = kRows.Indexed(Cmd<4002>);
constexpr auto kSetUserData = kRows.Write<Np_FsuUserData>(Cmd<4003>);
// Bare rows carry no payload at all.
constexpr auto kClearUserData = kRows.Bare(Cmd<4004>);
constexpr auto kGetIpBindParams = kRows.Read<Np_FsuIpBindParams>(Cmd<4005>);
constexpr auto kSetIpBindParams = kRows.Write<Np_FsuIpBindParams>(Cmd<4006>);
constexpr auto kClearIpBindParams = kRows.Bare(Cmd<4007>);
constexpr auto kGetMacBindParams = kRows.Read<Np_FsuMacBindParams>(Cmd<4008>);
constexpr auto kSetMacBindParams = kRows.Write<Np_FsuMacBindParams>(Cmd<4009>);
constexpr auto kClearMacBindParams = kRows.Bare(Cmd<4010>);
constexpr auto kGetDeviceInfo = kRows.Read<Np_FsuDeviceInfo>(Cmd<4011>);
constexpr auto kSetDeviceInfo = kRows.Write<Np_FsuDeviceInfo>(Cmd<4012>);
constexpr auto kClearDeviceInfo = kRows.Bare(Cmd<4013>);
constexpr auto kGetModbusParams = kRows.KeyedRead<Np_FsuModbusParams>(Cmd<4014>);
constexpr auto kDeleteModbusParams = kRows.Indexed(Cmd<4015>);
constexpr auto kSetModbusParams = kRows.Write<Np_FsuModbusParams>(Cmd<4016>);
constexpr auto kClearModbusParams = kRows.Bare(Cmd<4017>);
constexpr auto kGetModbusData = kRows.KeyedRead<Np_FsuModbusValues>(Cmd<4018>);
constexpr auto kSetModbusData = kRows.Write<Np_FsuModbusWrite>(Cmd<4019>);
constexpr auto kGetRegisterParams = kRows.KeyedRead<Np_FsuRegisterParams>(Cmd<4020>);
constexpr auto kDeleteRegisterParams = kRows.Indexed(Cmd<4021>);
constexpr auto kSetRegisterParams = kRows.Write<Np_FsuRegisterParams>(Cmd<4022>);
constexpr auto kClearRegisterParams = kRows.Bare(Cmd<4023>);
constexpr auto kGetAnalogParams = kRows.KeyedRead<Np_FsuAnalogParams>(Cmd<4024>);
constexpr auto kDeleteAnalogParams = kRows.Indexed(Cmd<4025>);
constexpr auto kSetAnalogParams = kRows.Write<Np_FsuAnalogParams>(Cmd<4026>);
constexpr auto kClearAnalogParams = kRows.Bare(Cmd<4027>);
constexpr auto kGetAnalogCalibrateParams = kRows.Read<Np_FsuAnalogCalibrateParams>(Cmd<4028>);
constexpr auto kSetAnalogCalibrateParams = kRows.Write<Np_FsuAnalogCalibrateParams>(Cmd<4029>);
constexpr auto kClearAnalogCalibrateParams = kRows.Bare(Cmd<4030>);
constexpr auto kGetAnalogData = kRows.KeyedRead<Np_FsuAnalogChannelData>(Cmd<4031>);
constexpr auto kGetRs485Info = kRows.KeyedRead<Np_FsuRs485Info>(Cmd<4032>);
constexpr auto kSetRs485Info = kRows.Write<Np_FsuRs485Info>(Cmd<4033>);
constexpr auto kClearRs485Info = kRows.Bare(Cmd<4034>);
constexpr auto kGetInputParams = kRows.KeyedRead<Np_FsuInputParams>(Cmd<4035>);
constexpr auto kSetInputParams = kRows.Write<Np_FsuInputParams>(Cmd<4036>);
constexpr auto kClearInputParams = kRows.Bare(Cmd<4037>);
constexpr auto kGetInputState = kRows.Read<Np_FsuInputState>(Cmd<4038>);
constexpr auto kGetOutputParams = kRows.KeyedRead<Np_FsuOutputParams>(Cmd<4039>);
constexpr auto kSetOutputParams = kRows.Write<Np_FsuOutputParams>(Cmd<4040>);
constexpr auto kClearOutputParams = kRows.Bare(Cmd<4041>);
constexpr auto kGetOutputState = kRows.Read<Np_FsuOutputState>(Cmd<4042>);
constexpr auto kIOControl = kRows.Write<Np_FsuIOControl>(Cmd<4043>);
constexpr auto kGetLinkageInfo = kRows.KeyedRead<Np_FsuLinkageInfo>(Cmd<4044>);
constexpr auto kDeleteLinkageInfo = kRows.Indexed(Cmd<4045>);
constexpr auto kSetLinkageInfo = kRows.Write<Np_FsuLinkageInfo>(Cmd<4046>);
constexpr auto kClearLinkageInfo = kRows.Bare(Cmd<4047>);
// Cmds 4048 and 4049 are numbered after the linkage rows but act on single register entries.
constexpr auto kDeleteRegisterParamsSingle = kRows.Write<Np_FsuRegisterKey>(Cmd<4048>);
constexpr auto kSetRegisterParamsSingle = kRows.Write<Np_FsuRegisterParamsSingle>(Cmd<4049>);
// The four event data queries send an Np_EventQuery and fill an Np_FsuEventDataList; only the
// command number tells them apart.
constexpr auto kGetModbusEventData = kRows.Query<Np_EventQuery, Np_FsuEventDataList>(Cmd<4050>);
constexpr auto kGetAnalogEventData = kRows.Query<Np_EventQuery, Np_FsuEventDataList>(Cmd<4051>);
constexpr auto kGetInputEventData = kRows.Query<Np_EventQuery, Np_FsuEventDataList>(Cmd<4052>);
constexpr auto kGetOutputEventData = kRows.Query<Np_EventQuery, Np_FsuEventDataList>(Cmd<4053>);
// The register map rows continue at 4054, after the event data commands.
constexpr auto kGetRegisterMap = kRows.KeyedRead<Np_FsuRegisterMap>(Cmd<4054>);
constexpr auto kDeleteRegisterMap = kRows.Indexed(Cmd<4055>);
constexpr auto kSetRegisterMap = kRows.Write<Np_FsuRegisterMap>(Cmd<4056>);
constexpr auto kClearRegisterMap = kRows.Bare(Cmd<4057>);
// 4060 and 4061 carry both the alarm filter and the register table rows;
// the device tells them apart by their payloads.
constexpr auto kGetAlarmFilterInfo = kRows.KeyedRead<Np_FsuAlarmFilterInfo>(Cmd<4060>);
// Payload Np_FsuAlarmFilterInfo; kModbusImportData sends Np_FsuModbusRecord under the same 4061.
constexpr auto kSetAlarmFilterInfo = kRows.Write<Np_FsuAlarmFilterInfo>(Cmd<4061>);
// Payload a register key in, a Modbus record out, on the same 4060 as kGetAlarmFilterInfo.
constexpr auto kModbusExportData = kRows.Query<Np_FsuRegisterKey, Np_FsuModbusRecord>(Cmd<4060>);
constexpr auto kModbusImportData = kRows.Write<Np_FsuModbusRecord>(Cmd<4061>);
// The head rows, 4062 to 4064, follow the two shared numbers.
constexpr auto kModbusExportHead = kRows.Read<Np_FsuModbusHead>(Cmd<4062>);
constexpr auto kModbusImportHead = kRows.Write<Np_FsuModbusHead>(Cmd<4063>);
constexpr auto kModbusClearHead = kRows.Bare(Cmd<4064>);
// Register descriptions take Cmds 4065 to 4068; the delete sends a key through a Write row, as
// kDeleteRegisterParamsSingle does.
constexpr auto kGetRegisterDesc = kRows.Query<Np_FsuRegisterKey, Np_FsuRegisterDesc>(Cmd<4065>);
constexpr auto kDeleteRegisterDesc = kRows.Write<Np_FsuRegisterKey>(Cmd<4066>);
constexpr auto kSetRegisterDesc = kRows.Write<Np_FsuRegisterDesc>(Cmd<4067>);
constexpr auto kClearRegisterDesc = kRows.Bare(Cmd<4068>);
// The one row here outside the 40xx range.
constexpr auto kGetEvent = kRows.Query<Np_EventQuery, Np_FsuEventList>(Cmd<1035>);
// The structure file rows, 4058 and 4059, sit between the register map rows and the shared 4060
// and 4061.
constexpr auto kReadStructBlock = kRows.Query<StructBlockRequest, StructBlock>(Cmd<4058>);
constexpr auto kWriteStructChunk = kRows.Write<StructChunk>(Cmd<4059>);

}  // namespace fsu

}  // namespace tsl
