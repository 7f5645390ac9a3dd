// The IoT exports: one request row each.
#include "IoT/IoTDevice.h"

#include <utility>

#include "Base/DeviceTable.h"

namespace {

using tsl::IoTDevice;

// One Rows object, built from IdentityModule::IoT, is the base of every row below. The rows sit in
// an unnamed namespace, so they have internal linkage and only the exports in this file can reach
// them.
constexpr tsl::Rows kRows{tsl::IdentityModule::IoT};

// Each row pairs a command number with the shape of its arguments, as the exports below use them.
// KeyedRead and Read rows take a record pointer, Write rows a record by value, Indexed rows a
// uint8_t and Bare rows nothing at all.
constexpr auto kGetWorkModeParams = kRows.KeyedRead<Np_IoTWorkModeParams>(3001);
// Work modes are deleted by a uint8_t id, not by a record.
constexpr auto kDeleteWorkModeParams = kRows.Indexed(3002);
constexpr auto kSetWorkModeParams = kRows.Write<Np_IoTWorkModeParams>(3003);
// Clear rows are Bare, so their exports pass only the handle.
constexpr auto kClearWorkModeParams = kRows.Bare(3004);
constexpr auto kGetInputParams = kRows.KeyedRead<Np_IoTInputParams>(3005);
constexpr auto kSetInputParams = kRows.Write<Np_IoTInputParams>(3006);
constexpr auto kClearInputParams = kRows.Bare(3007);
// State reads are KeyedRead rows like the params reads, with a pointer to the caller's record.
constexpr auto kGetInputState = kRows.KeyedRead<Np_IoTInputState>(3008);
constexpr auto kGetOutputParams = kRows.KeyedRead<Np_IoTOutputParams>(3009);
constexpr auto kSetOutputParams = kRows.Write<Np_IoTOutputParams>(3010);
constexpr auto kClearOutputParams = kRows.Bare(3011);
constexpr auto kGetOutputState = kRows.KeyedRead<Np_IoTOutputState>(3012);
// IO control is a Write row with no pointer, so the export gives back only the int result.
constexpr auto kIOControl = kRows.Write<Np_IoTIOControl>(3013);
constexpr auto kGetModbusParams = kRows.KeyedRead<Np_IoTModbusParams>(3014);
constexpr auto kDeleteModbusParams = kRows.Indexed(3015);
constexpr auto kSetModbusParams = kRows.Write<Np_IoTModbusParams>(3016);
constexpr auto kClearModbusParams = kRows.Bare(3017);
constexpr auto kGetModbusData = kRows.KeyedRead<Np_IoTModbusData>(3018);
// Modbus data is read as Np_IoTModbusData but written as Np_IoTModbusWrite, a different record.
constexpr auto kSetModbusData = kRows.Write<Np_IoTModbusWrite>(3019);
constexpr auto kGetRegisterParams = kRows.KeyedRead<Np_IoTRegisterParams>(3020);
constexpr auto kDeleteRegisterParams = kRows.Indexed(3021);
constexpr auto kSetRegisterParams = kRows.Write<Np_IoTRegisterParams>(3022);
constexpr auto kClearRegisterParams = kRows.Bare(3023);
// This is the only plain Read in the table. Every other get row, apart from the event query, is a
// KeyedRead.
constexpr auto kGetAlarmIoInfo = kRows.Read<Np_IoTAlarmIoInfo>(3024);
constexpr auto kSetAlarmIoInfo = kRows.Write<Np_IoTAlarmIoInfo>(3025);
// This delete and the one at 3030 pass a key record through a Write row. The deletes at 3002, 3015
// and 3021 use an Indexed row with a uint8_t instead.
constexpr auto kDeleteRegisterParamsSingle = kRows.Write<Np_IoTRegisterKey>(3026);
constexpr auto kSetRegisterParamsSingle = kRows.Write<Np_IoTRegisterParamsSingle>(3027);
// The LoRa rows take the last numbers of the block, 3028 to 3032.
constexpr auto kLoraControl = kRows.Write<Np_IoTLoraControl>(3028);
constexpr auto kGetLoraWorkModeParams = kRows.KeyedRead<Np_IoTLoraWorkModeParams>(3029);
constexpr auto kDeleteLoraWorkModeParams = kRows.Write<Np_IoTLoraWorkModeKey>(3030);
constexpr auto kSetLoraWorkModeParams = kRows.Write<Np_IoTLoraWorkModeParams>(3031);
constexpr auto kClearLoraWorkModeParams = kRows.Bare(3032);
// 1035 lies outside the 3001 to 3032 block. The row takes two types: the query record passed by
// value and the list type reached through the pointer.
constexpr auto kGetEvent = kRows.Query<Np_EventQuery, Np_IoTEventList>(1035);

}  // namespace

// Every export below hands the handle, its row and the caller's arguments to PerformOn, with
// IoTDevice as the class, and returns PerformOn's int result unchanged.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetWorkModeParams(int handle, Np_IoTWorkModeParams* params) {
    return tsl::PerformOn<IoTDevice>(handle, kGetWorkModeParams, params);
}
// workModeId is passed as a uint8_t, which is the argument the Indexed row 3002 takes.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteWorkModeParams(int handle, uint8_t workModeId) {
    return tsl::PerformOn<IoTDevice>(handle, kDeleteWorkModeParams, workModeId);
}
// params arrives by value, so the record passed on is this function's own copy and the caller's
// record is not touched.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetWorkModeParams(int handle, Np_IoTWorkModeParams params) {
    return tsl::PerformOn<IoTDevice>(handle, kSetWorkModeParams, params);
}
// Takes only the handle, to match the Bare row 3004.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearWorkModeParams(int handle) {
    return tsl::PerformOn<IoTDevice>(handle, kClearWorkModeParams);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetInputParams(int handle, Np_IoTInputParams* params) {
    return tsl::PerformOn<IoTDevice>(handle, kGetInputParams, params);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetInputParams(int handle, Np_IoTInputParams params) {
    return tsl::PerformOn<IoTDevice>(handle, kSetInputParams, params);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearInputParams(int handle) {
    return tsl::PerformOn<IoTDevice>(handle, kClearInputParams);
}
// The state pointer goes on to PerformOn as given.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetInputState(int handle, Np_IoTInputState* state) {
    return tsl::PerformOn<IoTDevice>(handle, kGetInputState, state);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetOutputParams(int handle, Np_IoTOutputParams* params) {
    return tsl::PerformOn<IoTDevice>(handle, kGetOutputParams, params);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetOutputParams(int handle, Np_IoTOutputParams params) {
    return tsl::PerformOn<IoTDevice>(handle, kSetOutputParams, params);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearOutputParams(int handle) {
    return tsl::PerformOn<IoTDevice>(handle, kClearOutputParams);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetOutputState(int handle, Np_IoTOutputState* state) {
    return tsl::PerformOn<IoTDevice>(handle, kGetOutputState, state);
}
// The control record is taken by value, and only the int result comes back.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_IOControl(int handle, Np_IoTIOControl control) {
    return tsl::PerformOn<IoTDevice>(handle, kIOControl, control);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetModbusParams(int handle, Np_IoTModbusParams* params) {
    return tsl::PerformOn<IoTDevice>(handle, kGetModbusParams, params);
}
// channel is the uint8_t that the Indexed row 3015 takes.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteModbusParams(int handle, uint8_t channel) {
    return tsl::PerformOn<IoTDevice>(handle, kDeleteModbusParams, channel);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetModbusParams(int handle, Np_IoTModbusParams params) {
    return tsl::PerformOn<IoTDevice>(handle, kSetModbusParams, params);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearModbusParams(int handle) {
    return tsl::PerformOn<IoTDevice>(handle, kClearModbusParams);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetModbusData(int handle, Np_IoTModbusData* data) {
    return tsl::PerformOn<IoTDevice>(handle, kGetModbusData, data);
}
// The write record type differs from the one GetModbusData reads into.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetModbusData(int handle, Np_IoTModbusWrite data) {
    return tsl::PerformOn<IoTDevice>(handle, kSetModbusData, data);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetRegisterParams(int handle, Np_IoTRegisterParams* params) {
    return tsl::PerformOn<IoTDevice>(handle, kGetRegisterParams, params);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteRegisterParams(int handle, uint8_t channel) {
    return tsl::PerformOn<IoTDevice>(handle, kDeleteRegisterParams, channel);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetRegisterParams(int handle, Np_IoTRegisterParams params) {
    return tsl::PerformOn<IoTDevice>(handle, kSetRegisterParams, params);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearRegisterParams(int handle) {
    return tsl::PerformOn<IoTDevice>(handle, kClearRegisterParams);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetAlarmIoInfo(int handle, Np_IoTAlarmIoInfo* info) {
    return tsl::PerformOn<IoTDevice>(handle, kGetAlarmIoInfo, info);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetAlarmIoInfo(int handle, Np_IoTAlarmIoInfo info) {
    return tsl::PerformOn<IoTDevice>(handle, kSetAlarmIoInfo, info);
}
// Deletes by a key record, beside DeleteRegisterParams, which takes a uint8_t channel.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteRegisterParamsSingle(int handle, Np_IoTRegisterKey key) {
    return tsl::PerformOn<IoTDevice>(handle, kDeleteRegisterParamsSingle, key);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetRegisterParamsSingle(int handle, Np_IoTRegisterParamsSingle params) {
    return tsl::PerformOn<IoTDevice>(handle, kSetRegisterParamsSingle, params);
}
// The LoRa control record is passed by value through the Write row 3028.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_LoraControl(int handle, Np_IoTLoraControl control) {
    return tsl::PerformOn<IoTDevice>(handle, kLoraControl, control);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetLoraWorkModeParams(int handle, Np_IoTLoraWorkModeParams* params) {
    return tsl::PerformOn<IoTDevice>(handle, kGetLoraWorkModeParams, params);
}
// This LoRa delete also takes a key record by value rather than a uint8_t.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteLoraWorkModeParams(int handle, Np_IoTLoraWorkModeKey key) {
    return tsl::PerformOn<IoTDevice>(handle, kDeleteLoraWorkModeParams, key);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetLoraWorkModeParams(int handle, Np_IoTLoraWorkModeParams params) {
    return tsl::PerformOn<IoTDevice>(handle, kSetLoraWorkModeParams, params);
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearLoraWorkModeParams(int handle) {
    return tsl::PerformOn<IoTDevice>(handle, kClearLoraWorkModeParams);
}
// This is the only export with both an input record and an output pointer. PerformOn gets them in
// the order the Query row declares its types, the query first and then the list.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetEvent(int handle, Np_EventQuery query, Np_IoTEventList* events) {
    return tsl::PerformOn<IoTDevice>(handle, kGetEvent, query, events);
}

// The C callback is wrapped by the device's Adapt before SetEventCallback takes it. The lambda
// captures by reference and runs with the IoTDevice that WithDevice supplies for the handle.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetEventCallback(int handle, TSL_IoTEventCallback callback) {
    return tsl::WithDevice<IoTDevice>(handle,
                                      [&](IoTDevice& d) { return d.SetEventCallback(d.Adapt(callback)); });
}
// Same path as above, except that it ends in SetEventCallbackFull.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetEventCallbackFull(int handle, TSL_IoTEventCallback callback) {
    return tsl::WithDevice<IoTDevice>(
        handle, [&](IoTDevice& d) { return d.SetEventCallbackFull(d.Adapt(callback)); });
}
// This C++ overload shares the name of a C export. That is possible only because it is declared
// without TSL_EXTERN_C. The std::function needs no Adapt, and the by-value parameter is moved on
// instead of copied.
TSL_API int TSL_NET_IoT_SetEventCallback(int handle, std::function<void(int, Np_LinkageEventInfo)> callback) {
    return tsl::WithDevice<IoTDevice>(handle,
                                      [&](IoTDevice& d) { return d.SetEventCallback(std::move(callback)); });
}
// Full counterpart of the overload above. The parameter is moved from and is not used again.
TSL_API int TSL_NET_IoT_SetEventCallbackFull(int handle,
                                             std::function<void(int, Np_LinkageEventInfo)> callback) {
    return tsl::WithDevice<IoTDevice>(
        handle, [&](IoTDevice& d) { return d.SetEventCallbackFull(std::move(callback)); });
}
