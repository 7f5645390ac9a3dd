// The TSL_NET_IoT_* exports: one row per request.
#include <functional>
#include <utility>

#include "Base/DeviceTable.h"
#include "IoT/IoTRows.h"
#include "TslIoT.h"

using namespace tsl;

// clang-format off
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetWorkModeParams(int handle, Np_IoTWorkModeParams* params) { return PerformOn<IoTDevice>(handle, iot::kGetWorkModeParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteWorkModeParams(int handle, uint8_t workModeId) { return PerformOn<IoTDevice>(handle, iot::kDeleteWorkModeParams, workModeId); }
// Write exports take the record by value and pass on their own copy, so the caller's record is
// untouched.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetWorkModeParams(int handle, Np_IoTWorkModeParams params) { return PerformOn<IoTDevice>(handle, iot::kSetWorkModeParams, params); }
// Clear exports take only the handle, matching their Bare rows.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearWorkModeParams(int handle) { return PerformOn<IoTDevice>(handle, iot::kClearWorkModeParams); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetInputParams(int handle, Np_IoTInputParams* params) { return PerformOn<IoTDevice>(handle, iot::kGetInputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetInputParams(int handle, Np_IoTInputParams params) { return PerformOn<IoTDevice>(handle, iot::kSetInputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearInputParams(int handle) { return PerformOn<IoTDevice>(handle, iot::kClearInputParams); }
// State reads use KeyedRead rows, like the params reads, with a pointer to the caller's record.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetInputState(int handle, Np_IoTInputState* state) { return PerformOn<IoTDevice>(handle, iot::kGetInputState, state); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetOutputParams(int handle, Np_IoTOutputParams* params) { return PerformOn<IoTDevice>(handle, iot::kGetOutputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetOutputParams(int handle, Np_IoTOutputParams params) { return PerformOn<IoTDevice>(handle, iot::kSetOutputParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearOutputParams(int handle) { return PerformOn<IoTDevice>(handle, iot::kClearOutputParams); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetOutputState(int handle, Np_IoTOutputState* state) { return PerformOn<IoTDevice>(handle, iot::kGetOutputState, state); }
// IO control passes one record by value, and only the int result comes back.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_IOControl(int handle, Np_IoTIOControl control) { return PerformOn<IoTDevice>(handle, iot::kIOControl, control); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetModbusParams(int handle, Np_IoTModbusParams* params) { return PerformOn<IoTDevice>(handle, iot::kGetModbusParams, params); }
// The deletes for rows 3002, 3015 and 3021 take a uint8_t for an Indexed row.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteModbusParams(int handle, uint8_t channel) { return PerformOn<IoTDevice>(handle, iot::kDeleteModbusParams, channel); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetModbusParams(int handle, Np_IoTModbusParams params) { return PerformOn<IoTDevice>(handle, iot::kSetModbusParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearModbusParams(int handle) { return PerformOn<IoTDevice>(handle, iot::kClearModbusParams); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetModbusData(int handle, Np_IoTModbusData* data) { return PerformOn<IoTDevice>(handle, iot::kGetModbusData, data); }
// The write record type differs from the one GetModbusData reads into.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetModbusData(int handle, Np_IoTModbusWrite data) { return PerformOn<IoTDevice>(handle, iot::kSetModbusData, data); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetRegisterParams(int handle, Np_IoTRegisterParams* params) { return PerformOn<IoTDevice>(handle, iot::kGetRegisterParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteRegisterParams(int handle, uint8_t channel) { return PerformOn<IoTDevice>(handle, iot::kDeleteRegisterParams, channel); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetRegisterParams(int handle, Np_IoTRegisterParams params) { return PerformOn<IoTDevice>(handle, iot::kSetRegisterParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearRegisterParams(int handle) { return PerformOn<IoTDevice>(handle, iot::kClearRegisterParams); }
// Alarm IO info is the only get backed by a plain Read row.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetAlarmIoInfo(int handle, Np_IoTAlarmIoInfo* info) { return PerformOn<IoTDevice>(handle, iot::kGetAlarmIoInfo, info); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetAlarmIoInfo(int handle, Np_IoTAlarmIoInfo info) { return PerformOn<IoTDevice>(handle, iot::kSetAlarmIoInfo, info); }
// The register-single and LoRa deletes take a key record instead, carried by a Write row.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteRegisterParamsSingle(int handle, Np_IoTRegisterKey key) { return PerformOn<IoTDevice>(handle, iot::kDeleteRegisterParamsSingle, key); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetRegisterParamsSingle(int handle, Np_IoTRegisterParamsSingle params) { return PerformOn<IoTDevice>(handle, iot::kSetRegisterParamsSingle, params); }
// LoRa control is a Write row, so the record goes in by value.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_LoraControl(int handle, Np_IoTLoraControl control) { return PerformOn<IoTDevice>(handle, iot::kLoraControl, control); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetLoraWorkModeParams(int handle, Np_IoTLoraWorkModeParams* params) { return PerformOn<IoTDevice>(handle, iot::kGetLoraWorkModeParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteLoraWorkModeParams(int handle, Np_IoTLoraWorkModeKey key) { return PerformOn<IoTDevice>(handle, iot::kDeleteLoraWorkModeParams, key); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetLoraWorkModeParams(int handle, Np_IoTLoraWorkModeParams params) { return PerformOn<IoTDevice>(handle, iot::kSetLoraWorkModeParams, params); }
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearLoraWorkModeParams(int handle) { return PerformOn<IoTDevice>(handle, iot::kClearLoraWorkModeParams); }
// Uses command 1035 rather than the 30xx block. The query is passed first and the list pointer
// second, the order in which the Query row declares its types.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetEvent(int handle, Np_EventQuery query, Np_IoTEventList* events) { return PerformOn<IoTDevice>(handle, iot::kGetEvent, query, events); }
// clang-format on

TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetEventCallback(int handle, TSL_IoTEventCallback callback) {
    // The C callback is wrapped by the device's Adapt before SetEventCallback takes it. The lambda
    // captures by reference and runs with the IoTDevice that WithDevice supplies for the handle.
    return WithDevice<IoTDevice>(handle, [&](IoTDevice& d) { return d.SetEventCallback(d.Adapt(callback)); });
}
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetEventCallbackFull(int handle, TSL_IoTEventCallback callback) {
    // Same as above, except that it ends in SetEventCallbackFull.
    return WithDevice<IoTDevice>(handle,
                                 [&](IoTDevice& d) { return d.SetEventCallbackFull(d.Adapt(callback)); });
}
// This C++ overload can share the C export's name only because it lacks TSL_EXTERN_C. The
// std::function needs no Adapt and is moved on.
TSL_API int TSL_NET_IoT_SetEventCallback(int handle, std::function<void(int, Np_LinkageEventInfo)> callback) {
    return WithDevice<IoTDevice>(handle,
                                 [&](IoTDevice& d) { return d.SetEventCallback(std::move(callback)); });
}
// Full counterpart of the overload above. The parameter is moved from and is not used again.
TSL_API int TSL_NET_IoT_SetEventCallbackFull(int handle,
                                             std::function<void(int, Np_LinkageEventInfo)> callback) {
    return WithDevice<IoTDevice>(handle,
                                 [&](IoTDevice& d) { return d.SetEventCallbackFull(std::move(callback)); });
}
