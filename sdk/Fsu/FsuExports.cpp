// The TSL_NET_FSU_* exports: one row per request operation, then the file
// transfers and the callback setters.
#include <functional>
#include <utility>

#include "Base/DeviceTable.h"
#include "Base/Lowering.h"
#include "Fsu/FsuDevice.h"
#include "Fsu/FsuOperations.h"
#include "TslFsu.h"

using namespace tsl;
using namespace tsl::fsu;

namespace {

template <class R, class... Records>
int Run(int handle, const R& row, Records&&... records) {
    return PerformOn<FsuDevice>(handle, row, std::forward<Records>(records)...);
}

template <class Body>
int OnFsu(int handle, Body&& body) {
    return WithDevice<FsuDevice>(handle, std::forward<Body>(body));
}

}  // namespace

// clang-format off
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetUserData(int handle, Np_FsuUserData* user) { return Run(handle, kGetUserData, user); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteUserData(int handle, uint8_t index) { return Run(handle, kDeleteUserData, index); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetUserData(int handle, Np_FsuUserData user) { return Run(handle, kSetUserData, user); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearUserData(int handle) { return Run(handle, kClearUserData); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetIpBindParams(int handle, Np_FsuIpBindParams* params) { return Run(handle, kGetIpBindParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetIpBindParams(int handle, Np_FsuIpBindParams params) { return Run(handle, kSetIpBindParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearIpBindParams(int handle) { return Run(handle, kClearIpBindParams); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetMacBindParams(int handle, Np_FsuMacBindParams* params) { return Run(handle, kGetMacBindParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetMacBindParams(int handle, Np_FsuMacBindParams params) { return Run(handle, kSetMacBindParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearMacBindParams(int handle) { return Run(handle, kClearMacBindParams); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetDeviceInfo(int handle, Np_FsuDeviceInfo* info) { return Run(handle, kGetDeviceInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetDeviceInfo(int handle, Np_FsuDeviceInfo info) { return Run(handle, kSetDeviceInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearDeviceInfo(int handle) { return Run(handle, kClearDeviceInfo); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetModbusParams(int handle, Np_FsuModbusParams* params) { return Run(handle, kGetModbusParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteModbusParams(int handle, uint8_t channel) { return Run(handle, kDeleteModbusParams, channel); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetModbusParams(int handle, Np_FsuModbusParams params) { return Run(handle, kSetModbusParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearModbusParams(int handle) { return Run(handle, kClearModbusParams); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetModbusData(int handle, Np_FsuModbusValues* values) { return Run(handle, kGetModbusData, values); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetModbusData(int handle, Np_FsuModbusWrite data) { return Run(handle, kSetModbusData, data); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRegisterParams(int handle, Np_FsuRegisterParams* params) { return Run(handle, kGetRegisterParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterParams(int handle, uint8_t channel) { return Run(handle, kDeleteRegisterParams, channel); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterParams(int handle, Np_FsuRegisterParams params) { return Run(handle, kSetRegisterParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRegisterParams(int handle) { return Run(handle, kClearRegisterParams); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterParamsSingle(int handle, Np_FsuRegisterKey key) { return Run(handle, kDeleteRegisterParamsSingle, key); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterParamsSingle(int handle, Np_FsuRegisterParamsSingle params) { return Run(handle, kSetRegisterParamsSingle, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRegisterDesc(int handle, Np_FsuRegisterKey key, Np_FsuRegisterDesc* desc) { return Run(handle, kGetRegisterDesc, key, desc); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterDesc(int handle, Np_FsuRegisterKey key) { return Run(handle, kDeleteRegisterDesc, key); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterDesc(int handle, Np_FsuRegisterDesc desc) { return Run(handle, kSetRegisterDesc, desc); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRegisterDesc(int handle) { return Run(handle, kClearRegisterDesc); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRegisterMap(int handle, Np_FsuRegisterMap* map) { return Run(handle, kGetRegisterMap, map); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterMap(int handle, uint8_t typeNo) { return Run(handle, kDeleteRegisterMap, typeNo); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterMap(int handle, Np_FsuRegisterMap map) { return Run(handle, kSetRegisterMap, map); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRegisterMap(int handle) { return Run(handle, kClearRegisterMap); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogParams(int handle, Np_FsuAnalogParams* params) { return Run(handle, kGetAnalogParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteAnalogParams(int handle, uint8_t channel) { return Run(handle, kDeleteAnalogParams, channel); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAnalogParams(int handle, Np_FsuAnalogParams params) { return Run(handle, kSetAnalogParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearAnalogParams(int handle) { return Run(handle, kClearAnalogParams); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogCalibrateParams(int handle, Np_FsuAnalogCalibrateParams* params) { return Run(handle, kGetAnalogCalibrateParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAnalogCalibrateParams(int handle, Np_FsuAnalogCalibrateParams params) { return Run(handle, kSetAnalogCalibrateParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearAnalogCalibrateParams(int handle) { return Run(handle, kClearAnalogCalibrateParams); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogData(int handle, Np_FsuAnalogChannelData* data) { return Run(handle, kGetAnalogData, data); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRs485Info(int handle, Np_FsuRs485Info* info) { return Run(handle, kGetRs485Info, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRs485Info(int handle, Np_FsuRs485Info info) { return Run(handle, kSetRs485Info, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRs485Info(int handle) { return Run(handle, kClearRs485Info); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetInputParams(int handle, Np_FsuInputParams* params) { return Run(handle, kGetInputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetInputParams(int handle, Np_FsuInputParams params) { return Run(handle, kSetInputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearInputParams(int handle) { return Run(handle, kClearInputParams); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetInputState(int handle, Np_FsuInputState* state) { return Run(handle, kGetInputState, state); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetOutputParams(int handle, Np_FsuOutputParams* params) { return Run(handle, kGetOutputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetOutputParams(int handle, Np_FsuOutputParams params) { return Run(handle, kSetOutputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearOutputParams(int handle) { return Run(handle, kClearOutputParams); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetOutputState(int handle, Np_FsuOutputState* state) { return Run(handle, kGetOutputState, state); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAlarmFilterInfo(int handle, Np_FsuAlarmFilterInfo* info) { return Run(handle, kGetAlarmFilterInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAlarmFilterInfo(int handle, Np_FsuAlarmFilterInfo info) { return Run(handle, kSetAlarmFilterInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_IOControl(int handle, Np_FsuIOControl control) { return Run(handle, kIOControl, control); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetLinkageInfo(int handle, Np_FsuLinkageInfo* info) { return Run(handle, kGetLinkageInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteLinkageInfo(int handle, uint8_t linkageId) { return Run(handle, kDeleteLinkageInfo, linkageId); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetLinkageInfo(int handle, Np_FsuLinkageInfo info) { return Run(handle, kSetLinkageInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearLinkageInfo(int handle) { return Run(handle, kClearLinkageInfo); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetModbusEventData(int handle, Np_EventQuery query, Np_FsuEventDataList* list) { return Run(handle, kGetModbusEventData, query, list); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogEventData(int handle, Np_EventQuery query, Np_FsuEventDataList* list) { return Run(handle, kGetAnalogEventData, query, list); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetInputEventData(int handle, Np_EventQuery query, Np_FsuEventDataList* list) { return Run(handle, kGetInputEventData, query, list); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetOutputEventData(int handle, Np_EventQuery query, Np_FsuEventDataList* list) { return Run(handle, kGetOutputEventData, query, list); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetEvent(int handle, Np_EventQuery query, Np_FsuEventList* list) { return Run(handle, kGetEvent, query, list); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusExportHead(int handle, Np_FsuModbusHead* head) { return Run(handle, kModbusExportHead, head); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusExportData(int handle, Np_FsuRegisterKey key, Np_FsuModbusRecord* record) { return Run(handle, kModbusExportData, key, record); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusImportHead(int handle, Np_FsuModbusHead head) { return Run(handle, kModbusImportHead, head); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusImportData(int handle, Np_FsuModbusRecord record) { return Run(handle, kModbusImportData, record); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusClearHead(int handle) { return Run(handle, kModbusClearHead); }
// clang-format on

TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusExportCsv(int handle, const char* path) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.ModbusExportCsv(path); });
}

TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusImportCsv(int handle, const char* path) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.ModbusImportCsv(path); });
}

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetStructFile(int handle, uint8_t* buffer, uint32_t* length) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.GetStructFile(buffer, length); });
}

TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetStructFile(int handle, const uint8_t* data, int length) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetStructFile(data, length); });
}

TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetEventCallback(int handle, TSL_FsuEventCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetEventCallback(d.Adapt(callback)); });
}

TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetEventCallbackFull(int handle, TSL_FsuEventCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetEventCallbackFull(d.Adapt(callback)); });
}

TSL_API int TSL_NET_FSU_SetEventCallback(int handle, std::function<void(int, Np_FsuEventInfo)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetEventCallback(std::move(callback)); });
}

TSL_API int TSL_NET_FSU_SetEventCallbackFull(int handle, std::function<void(int, Np_FsuEventInfo)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetEventCallbackFull(std::move(callback)); });
}

TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetModbusDataCallback(int handle, TSL_FsuModbusDataCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetModbusDataCallback(d.AdaptData(callback)); });
}

TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAnalogDataCallback(int handle, TSL_FsuAnalogDataCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetAnalogDataCallback(d.AdaptData(callback)); });
}

TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetInputDataCallback(int handle, TSL_FsuInputDataCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetInputDataCallback(d.AdaptData(callback)); });
}

TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetOutputDataCallback(int handle, TSL_FsuOutputDataCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetOutputDataCallback(d.AdaptData(callback)); });
}

TSL_API int TSL_NET_FSU_SetModbusDataCallback(int handle,
                                              std::function<void(int, Np_FsuModbusData)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetModbusDataCallback(std::move(callback)); });
}

TSL_API int TSL_NET_FSU_SetAnalogDataCallback(int handle,
                                              std::function<void(int, Np_FsuAnalogData)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetAnalogDataCallback(std::move(callback)); });
}

TSL_API int TSL_NET_FSU_SetInputDataCallback(int handle, std::function<void(int, Np_FsuInputData)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetInputDataCallback(std::move(callback)); });
}

TSL_API int TSL_NET_FSU_SetOutputDataCallback(int handle,
                                              std::function<void(int, Np_FsuOutputData)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetOutputDataCallback(std::move(callback)); });
}

namespace {

using lowering::Lowers;
constexpr IdentityModule kFsu = IdentityModule::Fsu;

static_assert(Lowers(kGetUserData, kFsu, lowering::KeyedRead<Np_FsuUserData>(4001)));
static_assert(Lowers(kDeleteUserData, kFsu, lowering::Indexed(4002)));
static_assert(Lowers(kSetUserData, kFsu, lowering::Write<Np_FsuUserData>(4003)));
static_assert(Lowers(kClearUserData, kFsu, lowering::Bare(4004)));
static_assert(Lowers(kGetIpBindParams, kFsu, lowering::Read<Np_FsuIpBindParams>(4005)));
static_assert(Lowers(kSetIpBindParams, kFsu, lowering::Write<Np_FsuIpBindParams>(4006)));
static_assert(Lowers(kClearIpBindParams, kFsu, lowering::Bare(4007)));
static_assert(Lowers(kGetMacBindParams, kFsu, lowering::Read<Np_FsuMacBindParams>(4008)));
static_assert(Lowers(kSetMacBindParams, kFsu, lowering::Write<Np_FsuMacBindParams>(4009)));
static_assert(Lowers(kClearMacBindParams, kFsu, lowering::Bare(4010)));
static_assert(Lowers(kGetDeviceInfo, kFsu, lowering::Read<Np_FsuDeviceInfo>(4011)));
static_assert(Lowers(kSetDeviceInfo, kFsu, lowering::Write<Np_FsuDeviceInfo>(4012)));
static_assert(Lowers(kClearDeviceInfo, kFsu, lowering::Bare(4013)));
static_assert(Lowers(kGetModbusParams, kFsu, lowering::KeyedRead<Np_FsuModbusParams>(4014)));
static_assert(Lowers(kDeleteModbusParams, kFsu, lowering::Indexed(4015)));
static_assert(Lowers(kSetModbusParams, kFsu, lowering::Write<Np_FsuModbusParams>(4016)));
static_assert(Lowers(kClearModbusParams, kFsu, lowering::Bare(4017)));
static_assert(Lowers(kGetModbusData, kFsu, lowering::KeyedRead<Np_FsuModbusValues>(4018)));
static_assert(Lowers(kSetModbusData, kFsu, lowering::Write<Np_FsuModbusWrite>(4019)));
static_assert(Lowers(kGetRegisterParams, kFsu, lowering::KeyedRead<Np_FsuRegisterParams>(4020)));
static_assert(Lowers(kDeleteRegisterParams, kFsu, lowering::Indexed(4021)));
static_assert(Lowers(kSetRegisterParams, kFsu, lowering::Write<Np_FsuRegisterParams>(4022)));
static_assert(Lowers(kClearRegisterParams, kFsu, lowering::Bare(4023)));
static_assert(Lowers(kGetAnalogParams, kFsu, lowering::KeyedRead<Np_FsuAnalogParams>(4024)));
static_assert(Lowers(kDeleteAnalogParams, kFsu, lowering::Indexed(4025)));
static_assert(Lowers(kSetAnalogParams, kFsu, lowering::Write<Np_FsuAnalogParams>(4026)));
static_assert(Lowers(kClearAnalogParams, kFsu, lowering::Bare(4027)));
static_assert(Lowers(kGetAnalogCalibrateParams, kFsu, lowering::Read<Np_FsuAnalogCalibrateParams>(4028)));
static_assert(Lowers(kSetAnalogCalibrateParams, kFsu, lowering::Write<Np_FsuAnalogCalibrateParams>(4029)));
static_assert(Lowers(kClearAnalogCalibrateParams, kFsu, lowering::Bare(4030)));
static_assert(Lowers(kGetAnalogData, kFsu, lowering::KeyedRead<Np_FsuAnalogChannelData>(4031)));
static_assert(Lowers(kGetRs485Info, kFsu, lowering::KeyedRead<Np_FsuRs485Info>(4032)));
static_assert(Lowers(kSetRs485Info, kFsu, lowering::Write<Np_FsuRs485Info>(4033)));
static_assert(Lowers(kClearRs485Info, kFsu, lowering::Bare(4034)));
static_assert(Lowers(kGetInputParams, kFsu, lowering::KeyedRead<Np_FsuInputParams>(4035)));
static_assert(Lowers(kSetInputParams, kFsu, lowering::Write<Np_FsuInputParams>(4036)));
static_assert(Lowers(kClearInputParams, kFsu, lowering::Bare(4037)));
static_assert(Lowers(kGetInputState, kFsu, lowering::Read<Np_FsuInputState>(4038)));
static_assert(Lowers(kGetOutputParams, kFsu, lowering::KeyedRead<Np_FsuOutputParams>(4039)));
static_assert(Lowers(kSetOutputParams, kFsu, lowering::Write<Np_FsuOutputParams>(4040)));
static_assert(Lowers(kClearOutputParams, kFsu, lowering::Bare(4041)));
static_assert(Lowers(kGetOutputState, kFsu, lowering::Read<Np_FsuOutputState>(4042)));
static_assert(Lowers(kIOControl, kFsu, lowering::Write<Np_FsuIOControl>(4043)));
static_assert(Lowers(kGetLinkageInfo, kFsu, lowering::KeyedRead<Np_FsuLinkageInfo>(4044)));
static_assert(Lowers(kDeleteLinkageInfo, kFsu, lowering::Indexed(4045)));
static_assert(Lowers(kSetLinkageInfo, kFsu, lowering::Write<Np_FsuLinkageInfo>(4046)));
static_assert(Lowers(kClearLinkageInfo, kFsu, lowering::Bare(4047)));
static_assert(Lowers(kDeleteRegisterParamsSingle, kFsu, lowering::Write<Np_FsuRegisterKey>(4048)));
static_assert(Lowers(kSetRegisterParamsSingle, kFsu, lowering::Write<Np_FsuRegisterParamsSingle>(4049)));
static_assert(Lowers(kGetModbusEventData, kFsu, lowering::Query<Np_EventQuery, Np_FsuEventDataList>(4050)));
static_assert(Lowers(kGetAnalogEventData, kFsu, lowering::Query<Np_EventQuery, Np_FsuEventDataList>(4051)));
static_assert(Lowers(kGetInputEventData, kFsu, lowering::Query<Np_EventQuery, Np_FsuEventDataList>(4052)));
static_assert(Lowers(kGetOutputEventData, kFsu, lowering::Query<Np_EventQuery, Np_FsuEventDataList>(4053)));
static_assert(Lowers(kGetRegisterMap, kFsu, lowering::KeyedRead<Np_FsuRegisterMap>(4054)));
static_assert(Lowers(kDeleteRegisterMap, kFsu, lowering::Indexed(4055)));
static_assert(Lowers(kSetRegisterMap, kFsu, lowering::Write<Np_FsuRegisterMap>(4056)));
static_assert(Lowers(kClearRegisterMap, kFsu, lowering::Bare(4057)));
static_assert(Lowers(kGetAlarmFilterInfo, kFsu, lowering::KeyedRead<Np_FsuAlarmFilterInfo>(4060)));
static_assert(Lowers(kSetAlarmFilterInfo, kFsu, lowering::Write<Np_FsuAlarmFilterInfo>(4061)));
static_assert(Lowers(kModbusExportData, kFsu, lowering::Query<Np_FsuRegisterKey, Np_FsuModbusRecord>(4060)));
static_assert(Lowers(kModbusImportData, kFsu, lowering::Write<Np_FsuModbusRecord>(4061)));
static_assert(Lowers(kModbusExportHead, kFsu, lowering::Read<Np_FsuModbusHead>(4062)));
static_assert(Lowers(kModbusImportHead, kFsu, lowering::Write<Np_FsuModbusHead>(4063)));
static_assert(Lowers(kModbusClearHead, kFsu, lowering::Bare(4064)));
static_assert(Lowers(kGetRegisterDesc, kFsu, lowering::Query<Np_FsuRegisterKey, Np_FsuRegisterDesc>(4065)));
static_assert(Lowers(kDeleteRegisterDesc, kFsu, lowering::Write<Np_FsuRegisterKey>(4066)));
static_assert(Lowers(kSetRegisterDesc, kFsu, lowering::Write<Np_FsuRegisterDesc>(4067)));
static_assert(Lowers(kClearRegisterDesc, kFsu, lowering::Bare(4068)));
static_assert(Lowers(kGetEvent, kFsu, lowering::Query<Np_EventQuery, Np_FsuEventList>(1035)));

}  // namespace
