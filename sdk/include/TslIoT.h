/// \file TslIoT.h
/// IoT input/output devices (type 101): the `TSL_NET_IoT_*` exports and
/// `Np_IoT*` records. 64 inputs and 64 outputs (ports 1 to 64, states read
/// in 8 groups of 8), ordinary and LoRa work-mode tables, 8 Modbus channels.
///
/// Reading a setting: put its key (channel, group, work-mode id) into byte 0
/// of the record and call the Get; the reply overwrites the whole record,
/// and only on success. Every export waits for the device's answer, at most
/// the login's time-out, and returns 0 or a status as TslDev.h describes; a
/// handle of another family gives ERR_DEVICE_TYPE (-2) with nothing sent.
#pragma once

#include "TslDev.h"

#pragma pack(push, 1)

/// One IoT linkage event (32 bytes), pushed or read from the event log.
typedef struct Np_LinkageEventInfo {
    int32_t eventCode;     ///< Event code; the desktop program shows its text.
    Np_Time time;          ///< When it happened.
    uint8_t channel;       ///< The triggering channel.
    uint8_t reserved[19];  ///< Not interpreted.
} TSL_PACKED Np_LinkageEventInfo;
TSL_CHECK_SIZE(Np_LinkageEventInfo, 32);
TSL_CHECK_OFFSET(Np_LinkageEventInfo, time, 4);
TSL_CHECK_OFFSET(Np_LinkageEventInfo, channel, 12);

/// One page of the IoT event log (172 bytes): the head of Np_ListHead, then
/// room for five events.
typedef struct Np_IoTEventList {
    int32_t total;                   ///< Events in the query's time range.
    int32_t pageNo;                  ///< The page this is, from 1.
    int32_t count;                   ///< Meaningful entries of `records`.
    Np_LinkageEventInfo records[5];  ///< The page's events, `count` of them.
} TSL_PACKED Np_IoTEventList;
TSL_CHECK_SIZE(Np_IoTEventList, 172);
TSL_CHECK_OFFSET(Np_IoTEventList, records, 12);

/// The settings of one input (64 bytes). Keyed by its first byte, `channel`.
typedef struct Np_IoTInputParams {
    uint8_t channel;       ///< 1 to 64, the key.
    uint8_t debounceTime;  ///< Seconds.
    uint8_t inputType;     ///< 0 normally closed, 1 with a 2.2 kOhm line resistor, 2 normally open.
    char name[31];         ///< Input name; no NUL when it fills the field.
    uint8_t reserved[30];  ///< Zero.
} TSL_PACKED Np_IoTInputParams;
TSL_CHECK_SIZE(Np_IoTInputParams, 64);
TSL_CHECK_OFFSET(Np_IoTInputParams, name, 3);
TSL_CHECK_OFFSET(Np_IoTInputParams, reserved, 34);

/// The settings of one output (64 bytes). Keyed by its first byte, `channel`.
typedef struct Np_IoTOutputParams {
    uint8_t channel;       ///< 1 to 64, the key.
    uint8_t closeDelay;    ///< Seconds before it closes.
    uint8_t closeHold;     ///< Seconds it stays closed.
    uint8_t openDelay;     ///< Seconds before it opens.
    uint8_t openHold;      ///< Seconds it stays open.
    char name[31];         ///< Output name; no NUL when it fills the field.
    uint8_t reserved[28];  ///< Zero.
} TSL_PACKED Np_IoTOutputParams;
TSL_CHECK_SIZE(Np_IoTOutputParams, 64);
TSL_CHECK_OFFSET(Np_IoTOutputParams, name, 5);
TSL_CHECK_OFFSET(Np_IoTOutputParams, reserved, 36);

/// The live levels of one group of 8 inputs (288 bytes); group g holds ports
/// 8g-7 to 8g. Keyed by its first byte, `group`.
typedef struct Np_IoTInputState {
    uint8_t group;          ///< 1 to 8, the key.
    uint8_t online;         ///< Non-zero: the group's unit is online.
    uint8_t ports[8];       ///< Level of ports 8g-7 to 8g: 0 low, 1 normal, 2 high.
    uint8_t reserved[278];  ///< Not interpreted.
} TSL_PACKED Np_IoTInputState;
TSL_CHECK_SIZE(Np_IoTInputState, 288);
TSL_CHECK_OFFSET(Np_IoTInputState, ports, 2);
TSL_CHECK_OFFSET(Np_IoTInputState, reserved, 10);

/// The live states of one group of 8 outputs (288 bytes). Keyed by its first
/// byte, `group`.
typedef struct Np_IoTOutputState {
    uint8_t group;           ///< 1 to 8, the key.
    uint8_t reserved1;       ///< Not interpreted.
    uint8_t ports[8];        ///< State of ports 8g-7 to 8g: 0 open, 1 closed.
    uint8_t reserved2[278];  ///< Not interpreted.
} TSL_PACKED Np_IoTOutputState;
TSL_CHECK_SIZE(Np_IoTOutputState, 288);
TSL_CHECK_OFFSET(Np_IoTOutputState, ports, 2);
TSL_CHECK_OFFSET(Np_IoTOutputState, reserved2, 10);

/// A command to one output or to all of them (32 bytes).
typedef struct Np_IoTIOControl {
    uint8_t port;  ///< Output 1 to 64 for an action on one output; 1 for the actions on all.
    /// On one output: 1 close, 2 open, 7 return to closed, 8 return to open.
    /// On all outputs: 9 close, 10 open, 11 close in sequence, 12 open in
    /// sequence, 13 return to closed, 14 return to open.
    uint8_t action;
    uint8_t reserved[30];  ///< Zero.
} TSL_PACKED Np_IoTIOControl;
TSL_CHECK_SIZE(Np_IoTIOControl, 32);

/// One work-mode rule (352 bytes): which input conditions drive which
/// outputs. The ordinary and the LoRa tables share the layout. Keyed by its
/// first byte, `workModeId`.
typedef struct Np_IoTWorkModeParams {
    uint8_t workModeId;   ///< Work-mode id; the key.
    uint16_t templateId;  ///< Plan template that says when (Np_PlanTemplate).
    /// 0 one to one, 4 any condition to all, 5 all conditions to all,
    /// 6 timed, 7 interlock.
    uint8_t mode;
    uint8_t inputEnable[64];   ///< Input 1 first: takes part (1) or not.
    uint8_t inputLevel[64];    ///< Level that makes the condition true: 0 low, 1 normal, 2 high.
    uint8_t outputAction[64];  ///< Output 1 first: 0 follows the condition, 1 pulse.
    uint8_t outputEnable[64];  ///< Takes part (1) or not.
    uint8_t outputState[64];   ///< Driven to: 0 open, 1 closed.
    uint8_t reserved[28];      ///< Zero.
} TSL_PACKED Np_IoTWorkModeParams;
TSL_CHECK_SIZE(Np_IoTWorkModeParams, 352);
TSL_CHECK_OFFSET(Np_IoTWorkModeParams, templateId, 1);
TSL_CHECK_OFFSET(Np_IoTWorkModeParams, mode, 3);
TSL_CHECK_OFFSET(Np_IoTWorkModeParams, inputEnable, 4);
TSL_CHECK_OFFSET(Np_IoTWorkModeParams, inputLevel, 68);
TSL_CHECK_OFFSET(Np_IoTWorkModeParams, outputAction, 132);
TSL_CHECK_OFFSET(Np_IoTWorkModeParams, outputEnable, 196);
TSL_CHECK_OFFSET(Np_IoTWorkModeParams, outputState, 260);
TSL_CHECK_OFFSET(Np_IoTWorkModeParams, reserved, 324);

/// A rule of the LoRa work-mode table; the layout of Np_IoTWorkModeParams.
typedef Np_IoTWorkModeParams Np_IoTLoraWorkModeParams;

/// Selects the LoRa work-mode rule TSL_NET_IoT_DeleteLoraWorkModeParams
/// deletes (32 bytes); sent whole.
typedef struct Np_IoTLoraWorkModeKey {
    uint8_t workModeId;    ///< Work-mode id of the LoRa table.
    uint8_t reserved[31];  ///< Zero unless the device asks otherwise; sent as given.
} TSL_PACKED Np_IoTLoraWorkModeKey;
TSL_CHECK_SIZE(Np_IoTLoraWorkModeKey, 32);

/// The peripheral settings of one Modbus channel (64 bytes). Keyed by its
/// first byte, `channel`.
typedef struct Np_IoTModbusParams {
    uint8_t channel;         ///< 1 to 8, the key.
    uint8_t enable;          ///< 1: the channel is in use.
    uint8_t deviceType;      ///< 0 to 15; 1 the IoT gateway.
    uint8_t slaveAddress;    ///< Peripheral's Modbus address.
    uint8_t readFunction;    ///< Modbus function code: 0 or 3.
    uint8_t writeFunction;   ///< 0, 6 or 16.
    uint8_t activeUpload;    ///< The device sends the data on its own.
    uint16_t registerStart;  ///< First register address.
    uint8_t registerCount;   ///< Number of registers.
    char name[31];           ///< Channel name; no NUL when it fills the field.
    uint8_t reserved[23];    ///< Zero.
} TSL_PACKED Np_IoTModbusParams;
TSL_CHECK_SIZE(Np_IoTModbusParams, 64);
TSL_CHECK_OFFSET(Np_IoTModbusParams, registerStart, 7);
TSL_CHECK_OFFSET(Np_IoTModbusParams, registerCount, 9);
TSL_CHECK_OFFSET(Np_IoTModbusParams, name, 10);
TSL_CHECK_OFFSET(Np_IoTModbusParams, reserved, 41);

/// The live data of one Modbus channel (832 bytes). Keyed by its first byte,
/// `channel`.
typedef struct Np_IoTModbusData {
    uint8_t channel;       ///< Modbus channel, 1 to 8; the key.
    uint8_t deviceType;    ///< Device type, as in Np_IoTModbusParams.
    float values[16];      ///< Values of registers 1 to 16.
    uint8_t validLength;   ///< Number of valid values.
    uint8_t online;        ///< Non-zero: the peripheral is online.
    char names[16][31];    ///< Register names, register 1 first.
    char units[16][16];    ///< Register units, register 1 first.
    uint8_t reserved[12];  ///< Not interpreted.
} TSL_PACKED Np_IoTModbusData;
TSL_CHECK_SIZE(Np_IoTModbusData, 832);
TSL_CHECK_OFFSET(Np_IoTModbusData, values, 2);
TSL_CHECK_OFFSET(Np_IoTModbusData, validLength, 66);
TSL_CHECK_OFFSET(Np_IoTModbusData, online, 67);
TSL_CHECK_OFFSET(Np_IoTModbusData, names, 68);
TSL_CHECK_OFFSET(Np_IoTModbusData, units, 564);
TSL_CHECK_OFFSET(Np_IoTModbusData, reserved, 820);

/// Values to write to the registers of one Modbus channel (64 bytes).
typedef struct Np_IoTModbusWrite {
    uint8_t channel;       ///< Modbus channel, 1 to 8.
    uint16_t values[16];   ///< The values, first value first.
    uint8_t count;         ///< Values used, 0 to 16.
    uint8_t startIndex;    ///< Register 1 to 16 at which writing starts.
    uint8_t reserved[29];  ///< Zero.
} TSL_PACKED Np_IoTModbusWrite;
TSL_CHECK_SIZE(Np_IoTModbusWrite, 64);
TSL_CHECK_OFFSET(Np_IoTModbusWrite, values, 1);
TSL_CHECK_OFFSET(Np_IoTModbusWrite, count, 33);
TSL_CHECK_OFFSET(Np_IoTModbusWrite, startIndex, 34);

/// The register table of one Modbus channel (912 bytes): 16 entries, column
/// by column. Keyed by its first byte, `channel`.
typedef struct Np_IoTRegisterParams {
    uint8_t channel;       ///< Modbus channel, 1 to 8; the key.
    float registerA[16];   ///< Value A of registers 1 to 16 (the device's scaling).
    float registerB[16];   ///< Value B of registers 1 to 16 (the device's scaling).
    char names[16][31];    ///< Register names, register 1 first.
    char units[16][16];    ///< Register units, register 1 first.
    uint8_t reserved[31];  ///< Zero.
} TSL_PACKED Np_IoTRegisterParams;
TSL_CHECK_SIZE(Np_IoTRegisterParams, 912);
TSL_CHECK_OFFSET(Np_IoTRegisterParams, registerB, 65);
TSL_CHECK_OFFSET(Np_IoTRegisterParams, names, 129);
TSL_CHECK_OFFSET(Np_IoTRegisterParams, units, 625);
TSL_CHECK_OFFSET(Np_IoTRegisterParams, reserved, 881);

/// One register entry to set (80 bytes). Its layout is the device's; the SDK
/// carries it whole.
typedef struct Np_IoTRegisterParamsSingle {
    uint8_t data[80];  ///< As the device lays it out.
} TSL_PACKED Np_IoTRegisterParamsSingle;
TSL_CHECK_SIZE(Np_IoTRegisterParamsSingle, 80);

/// The key of one register entry to delete (32 bytes). Its layout is the
/// device's; the SDK carries it whole.
typedef struct Np_IoTRegisterKey {
    uint8_t data[32];  ///< As the device lays it out.
} TSL_PACKED Np_IoTRegisterKey;
TSL_CHECK_SIZE(Np_IoTRegisterKey, 32);

/// The alarm I/O settings (32 bytes).
typedef struct Np_IoTAlarmIoInfo {
    uint8_t output12vEnable;  ///< 1: the 12 V output is on.
    uint8_t modbusTcpId;      ///< Modbus TCP unit id.
    uint16_t loraId;          ///< LoRa id.
    uint8_t reserved[28];     ///< Zero.
} TSL_PACKED Np_IoTAlarmIoInfo;
TSL_CHECK_SIZE(Np_IoTAlarmIoInfo, 32);
TSL_CHECK_OFFSET(Np_IoTAlarmIoInfo, loraId, 2);

/// A LoRa control command (32 bytes).
typedef struct Np_IoTLoraControl {
    uint8_t enable;        ///< 1 enable, 0 disable.
    uint16_t duration;     ///< Seconds.
    uint8_t reserved[29];  ///< Zero.
} TSL_PACKED Np_IoTLoraControl;
TSL_CHECK_SIZE(Np_IoTLoraControl, 32);
TSL_CHECK_OFFSET(Np_IoTLoraControl, duration, 1);

#pragma pack(pop)

/// An IoT event: the device's handle, a copy of the event that lives for the
/// call only, and the context set when the callback was set. Runs on one of
/// the SDK's worker threads.
typedef void (*TSL_IoTEventCallback)(int handle, Np_LinkageEventInfo* record, void* context);

/// Reads the work-mode rule in `params->workModeId` (352 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetWorkModeParams(int handle, Np_IoTWorkModeParams* params);
/// Deletes the work-mode rule `workModeId`.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteWorkModeParams(int handle, uint8_t workModeId);
/// Stores a work-mode rule under its `workModeId`.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetWorkModeParams(int handle, Np_IoTWorkModeParams params);
/// Deletes every work-mode rule of the ordinary table.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearWorkModeParams(int handle);
/// Reads the settings of the input in `params->channel` (64 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetInputParams(int handle, Np_IoTInputParams* params);
/// Sets the input `params.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetInputParams(int handle, Np_IoTInputParams params);
/// Resets the settings of every input.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearInputParams(int handle);
/// Reads the levels of the input group in `state->group` (288 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetInputState(int handle, Np_IoTInputState* state);
/// Reads the settings of the output in `params->channel` (64 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetOutputParams(int handle, Np_IoTOutputParams* params);
/// Sets the output `params.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetOutputParams(int handle, Np_IoTOutputParams params);
/// Resets the settings of every output.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearOutputParams(int handle);
/// Reads the states of the output group in `state->group` (288 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetOutputState(int handle, Np_IoTOutputState* state);
/// Closes, opens or restores one output or all of them.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_IOControl(int handle, Np_IoTIOControl control);
/// Reads the settings of the Modbus channel in `params->channel` (64 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetModbusParams(int handle, Np_IoTModbusParams* params);
/// Deletes the settings of the Modbus channel `channel`.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteModbusParams(int handle, uint8_t channel);
/// Sets the Modbus channel `params.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetModbusParams(int handle, Np_IoTModbusParams params);
/// Deletes the settings of every Modbus channel.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearModbusParams(int handle);
/// Reads the live data of the Modbus channel in `data->channel` (832 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetModbusData(int handle, Np_IoTModbusData* data);
/// Writes values to the registers of a Modbus channel.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetModbusData(int handle, Np_IoTModbusWrite data);
/// Reads the register table of the Modbus channel in `params->channel` (912
/// bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetRegisterParams(int handle, Np_IoTRegisterParams* params);
/// Deletes the register table of the Modbus channel `channel`.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteRegisterParams(int handle, uint8_t channel);
/// Sets the register table of the Modbus channel `params.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetRegisterParams(int handle, Np_IoTRegisterParams params);
/// Deletes every register table.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearRegisterParams(int handle);
/// Reads the alarm I/O settings into `info` (32 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetAlarmIoInfo(int handle, Np_IoTAlarmIoInfo* info);
/// Sets the alarm I/O settings.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetAlarmIoInfo(int handle, Np_IoTAlarmIoInfo info);
/// Deletes one register entry; the 32-byte key is sent as given.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteRegisterParamsSingle(int handle, Np_IoTRegisterKey key);
/// Sets one register entry; the 80-byte record is sent as given.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetRegisterParamsSingle(int handle, Np_IoTRegisterParamsSingle params);
/// Switches LoRa on or off for a time.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_LoraControl(int handle, Np_IoTLoraControl control);
/// Reads the LoRa work-mode rule in `params->workModeId` (352 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetLoraWorkModeParams(int handle, Np_IoTLoraWorkModeParams* params);
/// Deletes a LoRa work-mode rule; unlike the ordinary table it takes a whole
/// 32-byte key, sent as given.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_DeleteLoraWorkModeParams(int handle, Np_IoTLoraWorkModeKey key);
/// Stores a LoRa work-mode rule under its `workModeId`.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetLoraWorkModeParams(int handle, Np_IoTLoraWorkModeParams params);
/// Deletes every rule of the LoRa table.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_ClearLoraWorkModeParams(int handle);
/// Reads one page of the event log, as `query` asks, into `events` (172
/// bytes).
TSL_EXTERN_C TSL_API int TSL_NET_IoT_GetEvent(int handle, Np_EventQuery query, Np_IoTEventList* events);

/// Subscribes to the device's events as they happen; a null callback
/// unsubscribes. A subscription is kept only when the device accepts it; an
/// unsubscription clears the callback whatever the device answers.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetEventCallback(int handle, TSL_IoTEventCallback callback);
/// Subscribes to every event of the device (full subscription); a null
/// callback unsubscribes, as TSL_NET_IoT_SetEventCallback.
TSL_EXTERN_C TSL_API int TSL_NET_IoT_SetEventCallbackFull(int handle, TSL_IoTEventCallback callback);

#ifdef __cplusplus
/// TSL_NET_IoT_SetEventCallback with a std::function, called with the handle
/// and the event; an empty function unsubscribes. Caller and library must
/// share compiler and standard library.
TSL_API int TSL_NET_IoT_SetEventCallback(int handle, std::function<void(int, Np_LinkageEventInfo)> callback);
/// TSL_NET_IoT_SetEventCallbackFull with a std::function; an empty function
/// unsubscribes.
TSL_API int TSL_NET_IoT_SetEventCallbackFull(int handle,
                                             std::function<void(int, Np_LinkageEventInfo)> callback);
#endif
