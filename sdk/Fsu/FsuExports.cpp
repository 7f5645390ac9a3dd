// The TSL_NET_FSU_* exports: one row per request operation, then the file
// transfers and the callback setters.
#include <functional>
#include <utility>

#include "Base/DeviceTable.h"
#include "Fsu/FsuDevice.h"
#include "Fsu/FsuRows.h"
#include "TslFsu.h"

using namespace tsl;
using namespace tsl::fsu;

namespace {

// Every export here that calls an FsuDevice method, not a single row, goes through this helper;
// the body gets the FsuDevice that WithDevice finds for the handle, and its int becomes the
// export's result.
template <class Body>
int OnFsu(int handle, Body&& body) {
    return WithDevice<FsuDevice>(handle, std::forward<Body>(body));
}

}  // namespace

// clang-format off
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetUserData(int handle, Np_FsuUserData* user) { return PerformOn<FsuDevice>(handle, kGetUserData, user); }
// The uint8_t index is the only payload, because kDeleteUserData is an Indexed row (Cmd 4002); the
// other Delete* exports that take a uint8_t channel, type number or linkage id follow the same
// shape.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteUserData(int handle, uint8_t index) { return PerformOn<FsuDevice>(handle, kDeleteUserData, index); }
// Set* exports take the record by value and hand it to a Write row; Get* exports pass the caller's
// pointer for the row to fill.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetUserData(int handle, Np_FsuUserData user) { return PerformOn<FsuDevice>(handle, kSetUserData, user); }
// Clear* exports carry no payload; their rows are Bare, so only the handle and the command number
// reach PerformOn.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearUserData(int handle) { return PerformOn<FsuDevice>(handle, kClearUserData); }

// kGetIpBindParams is a plain Read row, while kGetUserData above is a KeyedRead one; both exports
// have the same pointer form, and the row passed to PerformOn is what differs.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetIpBindParams(int handle, Np_FsuIpBindParams* params) { return PerformOn<FsuDevice>(handle, kGetIpBindParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetIpBindParams(int handle, Np_FsuIpBindParams params) { return PerformOn<FsuDevice>(handle, kSetIpBindParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearIpBindParams(int handle) { return PerformOn<FsuDevice>(handle, kClearIpBindParams); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetMacBindParams(int handle, Np_FsuMacBindParams* params) { return PerformOn<FsuDevice>(handle, kGetMacBindParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetMacBindParams(int handle, Np_FsuMacBindParams params) { return PerformOn<FsuDevice>(handle, kSetMacBindParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearMacBindParams(int handle) { return PerformOn<FsuDevice>(handle, kClearMacBindParams); }

// Device information has a Read, a Write and a Bare row (Cmds 4011 to 4013) and no delete.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetDeviceInfo(int handle, Np_FsuDeviceInfo* info) { return PerformOn<FsuDevice>(handle, kGetDeviceInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetDeviceInfo(int handle, Np_FsuDeviceInfo info) { return PerformOn<FsuDevice>(handle, kSetDeviceInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearDeviceInfo(int handle) { return PerformOn<FsuDevice>(handle, kClearDeviceInfo); }

// The Modbus parameter rows run from Cmd 4014 to 4017 in the order get, delete, set, clear, as the
// user data rows do from 4001.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetModbusParams(int handle, Np_FsuModbusParams* params) { return PerformOn<FsuDevice>(handle, kGetModbusParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteModbusParams(int handle, uint8_t channel) { return PerformOn<FsuDevice>(handle, kDeleteModbusParams, channel); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetModbusParams(int handle, Np_FsuModbusParams params) { return PerformOn<FsuDevice>(handle, kSetModbusParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearModbusParams(int handle) { return PerformOn<FsuDevice>(handle, kClearModbusParams); }
// Reading and writing Modbus values use different records: values come back in Np_FsuModbusValues,
// a write sends Np_FsuModbusWrite.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetModbusData(int handle, Np_FsuModbusValues* values) { return PerformOn<FsuDevice>(handle, kGetModbusData, values); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetModbusData(int handle, Np_FsuModbusWrite data) { return PerformOn<FsuDevice>(handle, kSetModbusData, data); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRegisterParams(int handle, Np_FsuRegisterParams* params) { return PerformOn<FsuDevice>(handle, kGetRegisterParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterParams(int handle, uint8_t channel) { return PerformOn<FsuDevice>(handle, kDeleteRegisterParams, channel); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterParams(int handle, Np_FsuRegisterParams params) { return PerformOn<FsuDevice>(handle, kSetRegisterParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRegisterParams(int handle) { return PerformOn<FsuDevice>(handle, kClearRegisterParams); }
// Deleting one register entry sends a whole Np_FsuRegisterKey through a Write row (Cmd 4048), not
// a single byte through an Indexed row as DeleteRegisterParams does.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterParamsSingle(int handle, Np_FsuRegisterKey key) { return PerformOn<FsuDevice>(handle, kDeleteRegisterParamsSingle, key); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterParamsSingle(int handle, Np_FsuRegisterParamsSingle params) { return PerformOn<FsuDevice>(handle, kSetRegisterParamsSingle, params); }
// The key goes out and the description comes back through one Query row (Cmd 4065); both values
// are passed to PerformOn in that order.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRegisterDesc(int handle, Np_FsuRegisterKey key, Np_FsuRegisterDesc* desc) { return PerformOn<FsuDevice>(handle, kGetRegisterDesc, key, desc); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterDesc(int handle, Np_FsuRegisterKey key) { return PerformOn<FsuDevice>(handle, kDeleteRegisterDesc, key); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterDesc(int handle, Np_FsuRegisterDesc desc) { return PerformOn<FsuDevice>(handle, kSetRegisterDesc, desc); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRegisterDesc(int handle) { return PerformOn<FsuDevice>(handle, kClearRegisterDesc); }
// The register map rows (Cmds 4054 to 4057) are numbered after the event data rows, not next to
// the other register rows.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRegisterMap(int handle, Np_FsuRegisterMap* map) { return PerformOn<FsuDevice>(handle, kGetRegisterMap, map); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterMap(int handle, uint8_t typeNo) { return PerformOn<FsuDevice>(handle, kDeleteRegisterMap, typeNo); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterMap(int handle, Np_FsuRegisterMap map) { return PerformOn<FsuDevice>(handle, kSetRegisterMap, map); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRegisterMap(int handle) { return PerformOn<FsuDevice>(handle, kClearRegisterMap); }

// Analog channel parameters use Cmds 4024 to 4027; calibration has no delete, and channel data is
// read only.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogParams(int handle, Np_FsuAnalogParams* params) { return PerformOn<FsuDevice>(handle, kGetAnalogParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteAnalogParams(int handle, uint8_t channel) { return PerformOn<FsuDevice>(handle, kDeleteAnalogParams, channel); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAnalogParams(int handle, Np_FsuAnalogParams params) { return PerformOn<FsuDevice>(handle, kSetAnalogParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearAnalogParams(int handle) { return PerformOn<FsuDevice>(handle, kClearAnalogParams); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogCalibrateParams(int handle, Np_FsuAnalogCalibrateParams* params) { return PerformOn<FsuDevice>(handle, kGetAnalogCalibrateParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAnalogCalibrateParams(int handle, Np_FsuAnalogCalibrateParams params) { return PerformOn<FsuDevice>(handle, kSetAnalogCalibrateParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearAnalogCalibrateParams(int handle) { return PerformOn<FsuDevice>(handle, kClearAnalogCalibrateParams); }
// Analog data has only a read; the row is KeyedRead (Cmd 4031).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogData(int handle, Np_FsuAnalogChannelData* data) { return PerformOn<FsuDevice>(handle, kGetAnalogData, data); }

// RS-485 information is read through a KeyedRead row but written and cleared like the plain
// records.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRs485Info(int handle, Np_FsuRs485Info* info) { return PerformOn<FsuDevice>(handle, kGetRs485Info, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRs485Info(int handle, Np_FsuRs485Info info) { return PerformOn<FsuDevice>(handle, kSetRs485Info, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRs485Info(int handle) { return PerformOn<FsuDevice>(handle, kClearRs485Info); }

TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetInputParams(int handle, Np_FsuInputParams* params) { return PerformOn<FsuDevice>(handle, kGetInputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetInputParams(int handle, Np_FsuInputParams params) { return PerformOn<FsuDevice>(handle, kSetInputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearInputParams(int handle) { return PerformOn<FsuDevice>(handle, kClearInputParams); }
// Input and output states are read only, through plain Read rows (Cmds 4038 and 4042), unlike
// their KeyedRead parameters.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetInputState(int handle, Np_FsuInputState* state) { return PerformOn<FsuDevice>(handle, kGetInputState, state); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetOutputParams(int handle, Np_FsuOutputParams* params) { return PerformOn<FsuDevice>(handle, kGetOutputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetOutputParams(int handle, Np_FsuOutputParams params) { return PerformOn<FsuDevice>(handle, kSetOutputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearOutputParams(int handle) { return PerformOn<FsuDevice>(handle, kClearOutputParams); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetOutputState(int handle, Np_FsuOutputState* state) { return PerformOn<FsuDevice>(handle, kGetOutputState, state); }
// The alarm filter rows share Cmds 4060 and 4061 with the Modbus record export and import below.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAlarmFilterInfo(int handle, Np_FsuAlarmFilterInfo* info) { return PerformOn<FsuDevice>(handle, kGetAlarmFilterInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAlarmFilterInfo(int handle, Np_FsuAlarmFilterInfo info) { return PerformOn<FsuDevice>(handle, kSetAlarmFilterInfo, info); }
// IOControl is a Write row (Cmd 4043) with no matching read.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_IOControl(int handle, Np_FsuIOControl control) { return PerformOn<FsuDevice>(handle, kIOControl, control); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetLinkageInfo(int handle, Np_FsuLinkageInfo* info) { return PerformOn<FsuDevice>(handle, kGetLinkageInfo, info); }
// Linkage entries are deleted by a one-byte id; Cmds 4044 to 4047 cover get, delete, set and
// clear.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteLinkageInfo(int handle, uint8_t linkageId) { return PerformOn<FsuDevice>(handle, kDeleteLinkageInfo, linkageId); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetLinkageInfo(int handle, Np_FsuLinkageInfo info) { return PerformOn<FsuDevice>(handle, kSetLinkageInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearLinkageInfo(int handle) { return PerformOn<FsuDevice>(handle, kClearLinkageInfo); }

// The four event data exports take the same query and list types and differ only in their command,
// 4050 to 4053.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetModbusEventData(int handle, Np_EventQuery query, Np_FsuEventDataList* list) { return PerformOn<FsuDevice>(handle, kGetModbusEventData, query, list); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogEventData(int handle, Np_EventQuery query, Np_FsuEventDataList* list) { return PerformOn<FsuDevice>(handle, kGetAnalogEventData, query, list); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetInputEventData(int handle, Np_EventQuery query, Np_FsuEventDataList* list) { return PerformOn<FsuDevice>(handle, kGetInputEventData, query, list); }
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetOutputEventData(int handle, Np_EventQuery query, Np_FsuEventDataList* list) { return PerformOn<FsuDevice>(handle, kGetOutputEventData, query, list); }
// Events come through Cmd 1035, the one command here outside the 40xx range.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetEvent(int handle, Np_EventQuery query, Np_FsuEventList* list) { return PerformOn<FsuDevice>(handle, kGetEvent, query, list); }

// ModbusExportCsv calls this row first, then ModbusExportData once per key it scans.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusExportHead(int handle, Np_FsuModbusHead* head) { return PerformOn<FsuDevice>(handle, kModbusExportHead, head); }
// Cmd 4060 here is the same number kGetAlarmFilterInfo uses; this row sends a register key and
// gets a record back.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusExportData(int handle, Np_FsuRegisterKey key, Np_FsuModbusRecord* record) { return PerformOn<FsuDevice>(handle, kModbusExportData, key, record); }
// ModbusImportCsv sends this head before any record, and stops if it fails.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusImportHead(int handle, Np_FsuModbusHead head) { return PerformOn<FsuDevice>(handle, kModbusImportHead, head); }
// Cmd 4061 is shared with SetAlarmFilterInfo; ModbusImportCsv sends one of these for each data row
// of the file, in file order.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusImportData(int handle, Np_FsuModbusRecord record) { return PerformOn<FsuDevice>(handle, kModbusImportData, record); }
// Clearing the head is a Bare row (Cmd 4064).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusClearHead(int handle) { return PerformOn<FsuDevice>(handle, kModbusClearHead); }
// clang-format on

TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusExportCsv(int handle, const char* path) {
    // The file is opened before the device is asked anything. The scan walks a from 1 to 12 and b
    // from 1 to 24, so at least 288 record requests are made, and at most 12 × 24 × 9 = 2592.
    // Within each (a, b), c starts at 0 and stops at the first record whose status byte is
    // non-zero. Any non-zero status from the device is returned at once, and no table is saved.
    return OnFsu(handle, [&](FsuDevice& d) { return d.ModbusExportCsv(path); });
}

TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusImportCsv(int handle, const char* path) {
    // The whole file is loaded and checked before anything is sent. A file over 8 MiB, over 2593
    // rows or wider than 32 cells gives ERR_FILE_PARSE, and so does a short row or a bad number.
    // After the head, records go one at a time, and the first failing status is returned with the
    // earlier records already sent.
    return OnFsu(handle, [&](FsuDevice& d) { return d.ModbusImportCsv(path); });
}

// length is passed by pointer here but by value to SetStructFile; FsuRows.h sets the most a read
// fills at kStructReadLimit, 10 × 1024 = 10240 bytes.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetStructFile(int handle, uint8_t* buffer, uint32_t* length) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.GetStructFile(buffer, length); });
}

// length is a signed int, the same type as kStructWriteLimit (20 × 1024 = 20480 bytes), the most a
// write sends.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetStructFile(int handle, const uint8_t* data, int length) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetStructFile(data, length); });
}

// A C function pointer cannot go to the setter as it is; d.Adapt wraps it first, and the plain and
// Full forms differ only in which setter receives it.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetEventCallback(int handle, TSL_FsuEventCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetEventCallback(d.Adapt(callback)); });
}

// Same adaptation as SetEventCallback, handed to SetEventCallbackFull.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetEventCallbackFull(int handle, TSL_FsuEventCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetEventCallbackFull(d.Adapt(callback)); });
}

// Without TSL_EXTERN_C this is a C++ overload of the C export, told apart by its std::function
// parameter; the callback is moved into the setter rather than copied.
TSL_API int TSL_NET_FSU_SetEventCallback(int handle, std::function<void(int, Np_FsuEventInfo)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetEventCallback(std::move(callback)); });
}

// The C++ overload of SetEventCallbackFull, moving its std::function in the same way.
TSL_API int TSL_NET_FSU_SetEventCallbackFull(int handle, std::function<void(int, Np_FsuEventInfo)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetEventCallbackFull(std::move(callback)); });
}

// AdaptData is called here and below with four different C callback types, one for each data kind,
// before the setter stores the result.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetModbusDataCallback(int handle, TSL_FsuModbusDataCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetModbusDataCallback(d.AdaptData(callback)); });
}

// Analog data counterpart of the Modbus data setter, also wrapped by AdaptData.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAnalogDataCallback(int handle, TSL_FsuAnalogDataCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetAnalogDataCallback(d.AdaptData(callback)); });
}

// Input data counterpart, wrapped the same way.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetInputDataCallback(int handle, TSL_FsuInputDataCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetInputDataCallback(d.AdaptData(callback)); });
}

// Output data counterpart, wrapped the same way.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetOutputDataCallback(int handle, TSL_FsuOutputDataCallback callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetOutputDataCallback(d.AdaptData(callback)); });
}

// C++ overload taking a std::function directly, so no AdaptData step is needed; the callback is
// moved into the setter.
TSL_API int TSL_NET_FSU_SetModbusDataCallback(int handle,
                                              std::function<void(int, Np_FsuModbusData)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetModbusDataCallback(std::move(callback)); });
}

// Same as the Modbus data overload, for analog data.
TSL_API int TSL_NET_FSU_SetAnalogDataCallback(int handle,
                                              std::function<void(int, Np_FsuAnalogData)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetAnalogDataCallback(std::move(callback)); });
}

// Same as the Modbus data overload, for input data.
TSL_API int TSL_NET_FSU_SetInputDataCallback(int handle, std::function<void(int, Np_FsuInputData)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetInputDataCallback(std::move(callback)); });
}

// Same as the Modbus data overload, for output data.
TSL_API int TSL_NET_FSU_SetOutputDataCallback(int handle,
                                              std::function<void(int, Np_FsuOutputData)> callback) {
    return OnFsu(handle, [&](FsuDevice& d) { return d.SetOutputDataCallback(std::move(callback)); });
}
