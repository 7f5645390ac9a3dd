/// \file TslFsu.h
/// Power and environment monitoring units (type 102): the `TSL_NET_FSU_*`
/// exports and `Np_Fsu*` records. 16 user accounts, IP and MAC binding,
/// Modbus peripherals and their register groups, table and map, 16 analog
/// channels, serial ports, 16 inputs and 17 outputs, linkage rules, stored
/// events and history, a structure file, and pushed events and live data.
///
/// Every export waits for the device's answer, at most the login's
/// time-out (the file and table transfers for each of their requests in
/// turn), and returns 0 or a status as TslDev.h describes; a handle of
/// another family gives ERR_DEVICE_TYPE (-2) with nothing sent. A Get of a
/// keyed record sends its first byte and overwrites the whole record.
#pragma once

#include "TslDev.h"

#ifdef __cplusplus
#include <functional>
#endif

#pragma pack(push, 1)

/// One monitoring-unit event (80 bytes), pushed or read from the event log.
typedef struct Np_FsuEventInfo {
    int32_t eventCode;     ///< Event code; the desktop program shows its text.
    Np_Time time;          ///< When it happened.
    uint8_t channel;       ///< Triggering channel.
    uint8_t channelIndex;  ///< Index within the channel.
    int32_t sourceType;    ///< 1 device, 2 input, 3 output, 4 ADC, 5 Modbus.
    float value;           ///< Current value.
    float threshold;       ///< Threshold it crossed.
    uint8_t reserved[54];  ///< Not interpreted.
} TSL_PACKED Np_FsuEventInfo;
TSL_CHECK_SIZE(Np_FsuEventInfo, 80);
TSL_CHECK_OFFSET(Np_FsuEventInfo, channel, 12);
TSL_CHECK_OFFSET(Np_FsuEventInfo, sourceType, 14);
TSL_CHECK_OFFSET(Np_FsuEventInfo, value, 18);
TSL_CHECK_OFFSET(Np_FsuEventInfo, threshold, 22);

/// One page of the event log (412 bytes): the head of Np_ListHead, then room
/// for five events.
typedef struct Np_FsuEventList {
    int32_t total;               ///< Events in the query's time range.
    int32_t pageNo;              ///< The page this is, from 1.
    int32_t count;               ///< Meaningful entries of `records`.
    Np_FsuEventInfo records[5];  ///< The page's events, `count` of them.
} TSL_PACKED Np_FsuEventList;
TSL_CHECK_SIZE(Np_FsuEventList, 412);

/// One page of stored Modbus, analog, input or output history (892 bytes);
/// the device defines its layout.
typedef struct Np_FsuEventDataList {
    uint8_t data[892];  ///< As the device lays it out.
} TSL_PACKED Np_FsuEventDataList;
TSL_CHECK_SIZE(Np_FsuEventDataList, 892);

/// Live Modbus data the device pushes (448 bytes); the device defines its
/// layout.
typedef struct Np_FsuModbusData {
    uint8_t data[448];  ///< As the device lays it out.
} TSL_PACKED Np_FsuModbusData;
TSL_CHECK_SIZE(Np_FsuModbusData, 448);

/// Live analog data the device pushes (848 bytes); the device defines its
/// layout.
typedef struct Np_FsuAnalogData {
    uint8_t data[848];  ///< As the device lays it out.
} TSL_PACKED Np_FsuAnalogData;
TSL_CHECK_SIZE(Np_FsuAnalogData, 848);

/// Live input data the device pushes (544 bytes); the device defines its
/// layout.
typedef struct Np_FsuInputData {
    uint8_t data[544];  ///< As the device lays it out.
} TSL_PACKED Np_FsuInputData;
TSL_CHECK_SIZE(Np_FsuInputData, 544);

/// Live output data the device pushes (576 bytes); the device defines its
/// layout.
typedef struct Np_FsuOutputData {
    uint8_t data[576];  ///< As the device lays it out.
} TSL_PACKED Np_FsuOutputData;
TSL_CHECK_SIZE(Np_FsuOutputData, 576);

/// One of the 16 user accounts of the device (64 bytes). Keyed by its first
/// byte, `index`.
typedef struct Np_FsuUserData {
    uint8_t index;         ///< Account 1 to 16; the key.
    char name[16];         ///< User name; no NUL when it fills the field.
    char password[16];     ///< Password; no NUL when it fills the field.
    uint8_t valid;         ///< 1: the account is enabled.
    uint8_t reserved1;     ///< Zero.
    int32_t permissions;   ///< Bit 0 configure, bit 1 upgrade.
    uint8_t reserved[25];  ///< Zero.
} TSL_PACKED Np_FsuUserData;
TSL_CHECK_SIZE(Np_FsuUserData, 64);
TSL_CHECK_OFFSET(Np_FsuUserData, password, 17);
TSL_CHECK_OFFSET(Np_FsuUserData, valid, 33);
TSL_CHECK_OFFSET(Np_FsuUserData, permissions, 35);

/// The IP addresses the device takes clients from (96 bytes).
typedef struct Np_FsuIpBindParams {
    uint8_t enable;        ///< 1: only clients from these addresses are taken.
    char ip[4][16];        ///< Dotted decimal.
    uint8_t reserved[31];  ///< Zero.
} TSL_PACKED Np_FsuIpBindParams;
TSL_CHECK_SIZE(Np_FsuIpBindParams, 96);
TSL_CHECK_OFFSET(Np_FsuIpBindParams, reserved, 65);

/// The MAC addresses the device takes clients from (96 bytes).
typedef struct Np_FsuMacBindParams {
    uint8_t enable;        ///< 1: only clients with these MAC addresses are taken.
    char mac[4][18];       ///< MAC addresses, such as "00:11:22:33:44:55".
    uint8_t reserved[23];  ///< Zero.
} TSL_PACKED Np_FsuMacBindParams;
TSL_CHECK_SIZE(Np_FsuMacBindParams, 96);
TSL_CHECK_OFFSET(Np_FsuMacBindParams, reserved, 73);

/// Base parameters (32 bytes); intervals in minutes, frame intervals and
/// time-out in milliseconds. Flags are 0 off, 1 on.
typedef struct Np_FsuDeviceInfo {
    uint8_t modbusUpload;           ///< Uploads Modbus data.
    uint8_t analogUpload;           ///< Uploads analog data.
    uint8_t inputUpload;            ///< Uploads input data.
    uint8_t outputUpload;           ///< Uploads output data.
    uint32_t uploadInterval;        ///< Minutes between uploads.
    uint8_t storageEnable;          ///< Stores data.
    uint32_t normalRecordInterval;  ///< Minutes between records in normal times.
    uint32_t alarmRecordInterval;   ///< Minutes between records during an alarm.
    uint8_t tamperBuzzerOff;        ///< 1: the tamper buzzer is disabled.
    uint8_t motionBuzzerOff;        ///< 1: the motion buzzer is disabled.
    uint8_t modbusTcpId;            ///< Modbus TCP unit id.
    uint8_t frameIntervalA;         ///< Milliseconds between frames on ports 1 to 4.
    uint8_t frameIntervalB;         ///< Milliseconds between frames on ports 5 to 9.
    int16_t responseTimeout;        ///< Milliseconds a peripheral has to answer.
    uint8_t reserved[8];            ///< Zero.
} TSL_PACKED Np_FsuDeviceInfo;
TSL_CHECK_SIZE(Np_FsuDeviceInfo, 32);
TSL_CHECK_OFFSET(Np_FsuDeviceInfo, uploadInterval, 4);
TSL_CHECK_OFFSET(Np_FsuDeviceInfo, normalRecordInterval, 9);
TSL_CHECK_OFFSET(Np_FsuDeviceInfo, alarmRecordInterval, 13);
TSL_CHECK_OFFSET(Np_FsuDeviceInfo, tamperBuzzerOff, 17);
TSL_CHECK_OFFSET(Np_FsuDeviceInfo, responseTimeout, 22);

/// One Modbus peripheral (64 bytes). Keyed by its first byte, `channel`.
typedef struct Np_FsuModbusParams {
    uint8_t channel;        ///< Peripheral 0 to 15; the key.
    uint8_t enable;         ///< 1: the peripheral is in use.
    uint8_t deviceType;     ///< Device type index.
    uint8_t address;        ///< Peripheral's Modbus (slave) address.
    uint8_t readFunction;   ///< 0 none, 1, 3.
    uint8_t writeFunction;  ///< 0 none, 5, 6, 15, 16.
    uint8_t activeUpload;   ///< 1: the device uploads the data on its own.
    uint16_t startAddress;  ///< First register address.
    uint8_t dataLength;     ///< 1 to 8 registers.
    char name[31];          ///< Channel name; no NUL when it fills the field.
    uint8_t reserved[23];   ///< Zero.
} TSL_PACKED Np_FsuModbusParams;
TSL_CHECK_SIZE(Np_FsuModbusParams, 64);
TSL_CHECK_OFFSET(Np_FsuModbusParams, startAddress, 7);
TSL_CHECK_OFFSET(Np_FsuModbusParams, name, 10);
TSL_CHECK_OFFSET(Np_FsuModbusParams, reserved, 41);

/// The current values of one Modbus peripheral (512 bytes). Keyed by its
/// first byte, `channel`.
typedef struct Np_FsuModbusValues {
    uint8_t channel;        ///< Peripheral 0 to 15; the key.
    uint8_t deviceType;     ///< Device type, as in Np_FsuModbusParams.
    float values[8];        ///< Values of registers 1 to 8.
    uint8_t validLength;    ///< Registers holding data.
    uint8_t online;         ///< 1: the peripheral is online.
    char names[8][31];      ///< Register names, register 1 first.
    char units[8][16];      ///< Register units, register 1 first.
    uint8_t reserved[100];  ///< Not interpreted.
} TSL_PACKED Np_FsuModbusValues;
TSL_CHECK_SIZE(Np_FsuModbusValues, 512);
TSL_CHECK_OFFSET(Np_FsuModbusValues, values, 2);
TSL_CHECK_OFFSET(Np_FsuModbusValues, validLength, 34);
TSL_CHECK_OFFSET(Np_FsuModbusValues, names, 36);
TSL_CHECK_OFFSET(Np_FsuModbusValues, units, 284);
TSL_CHECK_OFFSET(Np_FsuModbusValues, reserved, 412);

/// Values to write to a Modbus peripheral (48 bytes).
typedef struct Np_FsuModbusWrite {
    uint8_t channel;        ///< Peripheral 0 to 15.
    uint16_t values[8];     ///< Register values, in order.
    uint8_t count;          ///< Values used, 0 to 8.
    uint8_t writeFunction;  ///< Modbus function code to write with.
    uint8_t reserved[29];   ///< Zero.
} TSL_PACKED Np_FsuModbusWrite;
TSL_CHECK_SIZE(Np_FsuModbusWrite, 48);
TSL_CHECK_OFFSET(Np_FsuModbusWrite, count, 17);
TSL_CHECK_OFFSET(Np_FsuModbusWrite, writeFunction, 18);

/// Selects a register group (`a` the group, `b` and `c` zero) or a register
/// table record (all three bytes, as TSL_NET_FSU_ModbusExportCsv scans them:
/// `a` 1 to 12, `b` 1 to 24, `c` 0 to 8). 32 bytes, sent whole.
typedef struct Np_FsuRegisterKey {
    uint8_t a;             ///< Group number, or the first key byte of a table record.
    uint8_t b;             ///< Zero for a group; the second key byte of a table record.
    uint8_t c;             ///< Zero for a group; the third key byte of a table record.
    uint8_t reserved[29];  ///< Zero.
} TSL_PACKED Np_FsuRegisterKey;
TSL_CHECK_SIZE(Np_FsuRegisterKey, 32);

/// The parameters of one group of 8 registers (640 bytes), column by column:
/// index i of each array is register i of the group. Keyed by its first byte,
/// `channel`.
typedef struct Np_FsuRegisterParams {
    uint8_t channel;           ///< Group number; the key.
    float valueA[8];           ///< Value A of each register (the device's scaling).
    float valueB[8];           ///< Value B of each register (the device's scaling).
    uint8_t upperEnabled[8];   ///< 1: the upper threshold alarms.
    float upperThreshold[8];   ///< Upper threshold.
    uint8_t lowerEnabled[8];   ///< 1: the lower threshold alarms.
    float lowerThreshold[8];   ///< Lower threshold.
    float hysteresis[8];       ///< Alarm hysteresis.
    uint8_t thresholdType[8];  ///< 1 upper and lower limits, 2 equal to.
    char name[8][31];          ///< Register names; no NUL in one that fills its 31 bytes.
    char unit[8][16];          ///< Register units.
    uint8_t reserved[79];      ///< Zero.
} TSL_PACKED Np_FsuRegisterParams;
TSL_CHECK_SIZE(Np_FsuRegisterParams, 640);
TSL_CHECK_OFFSET(Np_FsuRegisterParams, valueB, 33);
TSL_CHECK_OFFSET(Np_FsuRegisterParams, upperEnabled, 65);
TSL_CHECK_OFFSET(Np_FsuRegisterParams, upperThreshold, 73);
TSL_CHECK_OFFSET(Np_FsuRegisterParams, lowerEnabled, 105);
TSL_CHECK_OFFSET(Np_FsuRegisterParams, lowerThreshold, 113);
TSL_CHECK_OFFSET(Np_FsuRegisterParams, hysteresis, 145);
TSL_CHECK_OFFSET(Np_FsuRegisterParams, thresholdType, 177);
TSL_CHECK_OFFSET(Np_FsuRegisterParams, name, 185);
TSL_CHECK_OFFSET(Np_FsuRegisterParams, unit, 433);
TSL_CHECK_OFFSET(Np_FsuRegisterParams, reserved, 561);

/// The descriptions of one group of 8 registers (1,025 bytes).
typedef struct Np_FsuRegisterDesc {
    uint8_t channel;    ///< Group number.
    char desc[8][128];  ///< One description per register of the group, NUL-terminated UTF-8.
} TSL_PACKED Np_FsuRegisterDesc;
TSL_CHECK_SIZE(Np_FsuRegisterDesc, 1025);

/// One register's parameters (96 bytes); the device defines the layout.
typedef struct Np_FsuRegisterParamsSingle {
    uint8_t data[96];  ///< As the device lays it out.
} TSL_PACKED Np_FsuRegisterParamsSingle;
TSL_CHECK_SIZE(Np_FsuRegisterParamsSingle, 96);

/// One entry of the register map (256 bytes). Keyed by its first byte,
/// `typeNo`.
typedef struct Np_FsuRegisterMap {
    uint8_t typeNo;            ///< Type number; the key.
    uint8_t count;             ///< Addresses used, 0 to 100.
    int16_t regAddr[100];      ///< Register addresses, `count` of them.
    int32_t platformBaseAddr;  ///< Base address on the platform side.
    uint8_t reserved[50];      ///< Zero.
} TSL_PACKED Np_FsuRegisterMap;
TSL_CHECK_SIZE(Np_FsuRegisterMap, 256);
TSL_CHECK_OFFSET(Np_FsuRegisterMap, regAddr, 2);
TSL_CHECK_OFFSET(Np_FsuRegisterMap, platformBaseAddr, 202);

/// One analog channel (96 bytes). Keyed by its first byte, `channel`.
typedef struct Np_FsuAnalogParams {
    uint8_t channel;       ///< Channel 1 to 16; the key.
    uint8_t kind;          ///< 1 current, 2 voltage.
    uint8_t deviceType;    ///< Device type number.
    uint8_t enabled;       ///< 1: the channel is in use.
    float registerA;       ///< Value A (the device's scaling).
    float registerB;       ///< Value B (the device's scaling).
    uint8_t upperEnabled;  ///< 1: the upper threshold alarms.
    float upperThreshold;  ///< Upper threshold.
    uint8_t lowerEnabled;  ///< 1: the lower threshold alarms.
    float lowerThreshold;  ///< Lower threshold.
    float offset;          ///< Offset added to the value.
    char name[31];         ///< Channel name; no NUL when it fills the field.
    char unit[16];         ///< Unit.
    uint8_t reserved[23];  ///< Zero.
} TSL_PACKED Np_FsuAnalogParams;
TSL_CHECK_SIZE(Np_FsuAnalogParams, 96);
TSL_CHECK_OFFSET(Np_FsuAnalogParams, registerA, 4);
TSL_CHECK_OFFSET(Np_FsuAnalogParams, upperThreshold, 13);
TSL_CHECK_OFFSET(Np_FsuAnalogParams, lowerThreshold, 18);
TSL_CHECK_OFFSET(Np_FsuAnalogParams, offset, 22);
TSL_CHECK_OFFSET(Np_FsuAnalogParams, name, 26);
TSL_CHECK_OFFSET(Np_FsuAnalogParams, unit, 57);
TSL_CHECK_OFFSET(Np_FsuAnalogParams, reserved, 73);

/// The calibration of all 16 analog channels (64 bytes).
typedef struct Np_FsuAnalogCalibrateParams {
    int16_t values[16];    ///< MV or uA, channel 1 first.
    uint8_t reserved[32];  ///< Zero.
} TSL_PACKED Np_FsuAnalogCalibrateParams;
TSL_CHECK_SIZE(Np_FsuAnalogCalibrateParams, 64);

/// The live value of one analog channel (80 bytes). Keyed by its first byte,
/// `channel`.
typedef struct Np_FsuAnalogChannelData {
    uint8_t channel;       ///< Channel 1 to 16; the key.
    float value;           ///< MV or uA.
    char name[31];         ///< Channel name.
    char unit[16];         ///< Unit.
    uint8_t reserved[28];  ///< Zero.
} TSL_PACKED Np_FsuAnalogChannelData;
TSL_CHECK_SIZE(Np_FsuAnalogChannelData, 80);
TSL_CHECK_OFFSET(Np_FsuAnalogChannelData, name, 5);
TSL_CHECK_OFFSET(Np_FsuAnalogChannelData, unit, 36);
TSL_CHECK_OFFSET(Np_FsuAnalogChannelData, reserved, 52);

/// One serial port (48 bytes). Keyed by its first byte, `port`.
typedef struct Np_FsuRs485Info {
    uint8_t port;          ///< 1 to 8 RS485, 9 RS232; the key.
    int32_t baudRate;      ///< Bits per second.
    int32_t dataBits;      ///< 8 or 9.
    int32_t stopBits;      ///< 1 or 2.
    int32_t parity;        ///< 0 none, 1 even, 2 odd.
    uint8_t reserved[31];  ///< Zero.
} TSL_PACKED Np_FsuRs485Info;
TSL_CHECK_SIZE(Np_FsuRs485Info, 48);
TSL_CHECK_OFFSET(Np_FsuRs485Info, baudRate, 1);
TSL_CHECK_OFFSET(Np_FsuRs485Info, parity, 13);

/// One input (64 bytes). Keyed by its first byte, `channel`.
typedef struct Np_FsuInputParams {
    uint8_t channel;       ///< Input 1 to 16; the key.
    uint8_t delay;         ///< Seconds.
    uint8_t inputType;     ///< 0 normal, 1 end-of-line resistor.
    char name[31];         ///< Input name; no NUL when it fills the field.
    uint8_t alarmType;     ///< 0 none, 1 short, 2 end-of-line, 3 open, 4 short or open.
    uint8_t reserved[29];  ///< Zero.
} TSL_PACKED Np_FsuInputParams;
TSL_CHECK_SIZE(Np_FsuInputParams, 64);
TSL_CHECK_OFFSET(Np_FsuInputParams, name, 3);
TSL_CHECK_OFFSET(Np_FsuInputParams, alarmType, 34);

/// One output (64 bytes). Keyed by its first byte, `channel`.
typedef struct Np_FsuOutputParams {
    uint8_t channel;       ///< Output 1 to 17; the key.
    uint8_t delay;         ///< Seconds.
    char name[31];         ///< Output name; no NUL when it fills the field.
    uint8_t reserved[31];  ///< Zero.
} TSL_PACKED Np_FsuOutputParams;
TSL_CHECK_SIZE(Np_FsuOutputParams, 64);
TSL_CHECK_OFFSET(Np_FsuOutputParams, reserved, 33);

/// The states of all 16 inputs (800 bytes).
typedef struct Np_FsuInputState {
    uint8_t state[16];      ///< Inputs 1 to 16: 0 low level, 1 normal, 2 high level.
    char name[16][31];      ///< Input names, input 1 first.
    uint8_t reserved[288];  ///< The device's; not interpreted.
} TSL_PACKED Np_FsuInputState;
TSL_CHECK_SIZE(Np_FsuInputState, 800);
TSL_CHECK_OFFSET(Np_FsuInputState, reserved, 512);

/// The states of all 17 outputs (848 bytes): 16 plus the separately
/// controlled one.
typedef struct Np_FsuOutputState {
    uint8_t state[17];      ///< Outputs 1 to 17: 0 open, 1 closed.
    char name[17][31];      ///< Output names, output 1 first.
    uint8_t reserved[304];  ///< The device's; not interpreted.
} TSL_PACKED Np_FsuOutputState;
TSL_CHECK_SIZE(Np_FsuOutputState, 848);
TSL_CHECK_OFFSET(Np_FsuOutputState, reserved, 544);

/// How the inputs' alarms are detected (48 bytes). Keyed by its first byte,
/// `channel`.
typedef struct Np_FsuAlarmFilterInfo {
    uint8_t channel;         ///< Channel number; the key.
    uint8_t filterMode[16];  ///< Per input: 0 not configured, 1 display, 2 filter detection.
    uint8_t reserved[31];    ///< Zero.
} TSL_PACKED Np_FsuAlarmFilterInfo;
TSL_CHECK_SIZE(Np_FsuAlarmFilterInfo, 48);

/// A command to one output (32 bytes).
typedef struct Np_FsuIOControl {
    uint8_t output;        ///< 1 to 16, 17 the separately controlled output.
    uint8_t command;       ///< 1 normally closed, 2 normally open, 3 close momentarily, 4 restore.
    uint8_t reserved[30];  ///< Zero.
} TSL_PACKED Np_FsuIOControl;
TSL_CHECK_SIZE(Np_FsuIOControl, 32);

/// One linkage rule (32 bytes): an input event switches an output. Keyed by
/// its first byte, `linkageId`; `eventNumber` is unaligned.
typedef struct Np_FsuLinkageInfo {
    uint8_t linkageId;      ///< Linkage id; the key.
    int32_t eventNumber;    ///< Event number that triggers it, 1 to 65535.
    uint8_t inputChannel;   ///< Input channel of the event.
    uint8_t channelIndex;   ///< Index within that input channel.
    uint8_t outputType;     ///< 1 I/O output.
    uint8_t outputChannel;  ///< Output it switches.
    uint8_t actionType;     ///< 1 normally closed, 2 normally open, 3 close momentarily, 4 restore.
    uint8_t reserved[22];   ///< Zero.
} TSL_PACKED Np_FsuLinkageInfo;
TSL_CHECK_SIZE(Np_FsuLinkageInfo, 32);
TSL_CHECK_OFFSET(Np_FsuLinkageInfo, inputChannel, 5);
TSL_CHECK_OFFSET(Np_FsuLinkageInfo, actionType, 9);

/// The register table's head (1,024 bytes): the titles of its columns.
typedef struct Np_FsuModbusHead {
    char names[32][32];  ///< Column titles; a title of 32 bytes has no NUL.
} TSL_PACKED Np_FsuModbusHead;
TSL_CHECK_SIZE(Np_FsuModbusHead, 1024);

/// One register table record (576 bytes). What each column holds is the
/// device's: the head (Np_FsuModbusHead) names it, name k titling cell k.
/// The fields are named after their cell of the CSV row. Texts fill their
/// field without NUL when they are as long as it.
typedef struct Np_FsuModbusRecord {
    /// Read: 0 a record exists at the key, other values none (and none at a
    /// higher `c`). Written: 0.
    uint8_t status;
    char cell0[31];         ///< Cell 0: text, at most 31 bytes.
    uint8_t cell1to8[8];    ///< Cells 1 to 8: a number 0 to 255 each.
    uint8_t cell9;          ///< Cell 9: a number 0 to 255.
    uint16_t cell10;        ///< Cell 10: a number 0 to 65535.
    uint8_t cell11;         ///< Cell 11: a number 0 to 255.
    char cell12[31];        ///< Cell 12: text, at most 31 bytes.
    char cell13[16];        ///< Cell 13: text, at most 16 bytes.
    int32_t cell14;         ///< Cell 14: a signed 32-bit number.
    uint8_t cell15;         ///< Cell 15: a number 0 to 255.
    uint16_t cell16;        ///< Cell 16: a number 0 to 65535.
    char cell17[31];        ///< Cell 17: text, at most 31 bytes.
    char cell18[16];        ///< Cell 18: text, at most 16 bytes.
    char cell19[16];        ///< Cell 19: text, at most 16 bytes.
    char cell20[128];       ///< Cell 20: text, at most 128 bytes.
    float cell21;           ///< Cell 21: a decimal number, written with six places.
    float cell22;           ///< Cell 22: a decimal number, written with six places.
    uint8_t cell23;         ///< Cell 23: a number 0 to 255.
    float cell24;           ///< Cell 24: a decimal number, written with six places.
    uint8_t cell25;         ///< Cell 25: a number 0 to 255.
    float cell26;           ///< Cell 26: a decimal number, written with six places.
    float cell27;           ///< Cell 27: a decimal number, written with six places.
    uint8_t cell28;         ///< Cell 28: a number 0 to 255.
    uint8_t cell29;         ///< Cell 29: a number 0 to 255.
    uint8_t reserved[263];  ///< Zero; not in the file.
} TSL_PACKED Np_FsuModbusRecord;
TSL_CHECK_SIZE(Np_FsuModbusRecord, 576);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell1to8, 32);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell10, 41);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell12, 44);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell14, 91);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell16, 96);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell17, 98);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell20, 161);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell21, 289);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell24, 298);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell26, 303);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, cell28, 311);
TSL_CHECK_OFFSET(Np_FsuModbusRecord, reserved, 313);

#pragma pack(pop)

/// A monitoring-unit event: the device's handle, a copy of the event that
/// lives for the call only, and the context set when the callback was set.
/// Runs on one of the SDK's worker threads.
typedef void (*TSL_FsuEventCallback)(int handle, Np_FsuEventInfo* event, void* context);
/// Pushed Modbus data, as TSL_FsuEventCallback.
typedef void (*TSL_FsuModbusDataCallback)(int handle, const Np_FsuModbusData* data, void* context);
/// Pushed analog data, as TSL_FsuEventCallback.
typedef void (*TSL_FsuAnalogDataCallback)(int handle, const Np_FsuAnalogData* data, void* context);
/// Pushed input data, as TSL_FsuEventCallback.
typedef void (*TSL_FsuInputDataCallback)(int handle, const Np_FsuInputData* data, void* context);
/// Pushed output data, as TSL_FsuEventCallback.
typedef void (*TSL_FsuOutputDataCallback)(int handle, const Np_FsuOutputData* data, void* context);

// User accounts.
/// Reads the account in `user->index` (64 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetUserData(int handle, Np_FsuUserData* user);
/// Deletes the account `index`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteUserData(int handle, uint8_t index);
/// Stores the account `user.index`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetUserData(int handle, Np_FsuUserData user);
/// Deletes every account.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearUserData(int handle);

// IP and MAC binding.
/// Reads the IP binding into `params` (96 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetIpBindParams(int handle, Np_FsuIpBindParams* params);
/// Sets the IP binding.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetIpBindParams(int handle, Np_FsuIpBindParams params);
/// Deletes the IP binding.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearIpBindParams(int handle);
/// Reads the MAC binding into `params` (96 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetMacBindParams(int handle, Np_FsuMacBindParams* params);
/// Sets the MAC binding.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetMacBindParams(int handle, Np_FsuMacBindParams params);
/// Deletes the MAC binding.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearMacBindParams(int handle);

// Base parameters.
/// Reads the base parameters into `info` (32 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetDeviceInfo(int handle, Np_FsuDeviceInfo* info);
/// Sets the base parameters.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetDeviceInfo(int handle, Np_FsuDeviceInfo info);
/// Resets the base parameters.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearDeviceInfo(int handle);

// Modbus peripherals and their values.
/// Reads the peripheral in `params->channel` (64 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetModbusParams(int handle, Np_FsuModbusParams* params);
/// Deletes the peripheral `channel`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteModbusParams(int handle, uint8_t channel);
/// Stores the peripheral `params.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetModbusParams(int handle, Np_FsuModbusParams params);
/// Deletes every peripheral.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearModbusParams(int handle);
/// Reads the current values of the peripheral in `values->channel` (512
/// bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetModbusData(int handle, Np_FsuModbusValues* values);
/// Writes values to a peripheral's registers.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetModbusData(int handle, Np_FsuModbusWrite data);

// Register groups, single registers, descriptions and the register map.
/// Reads the register group in `params->channel` (640 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRegisterParams(int handle, Np_FsuRegisterParams* params);
/// Deletes the register group `channel`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterParams(int handle, uint8_t channel);
/// Stores the register group `params.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterParams(int handle, Np_FsuRegisterParams params);
/// Deletes every register group.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRegisterParams(int handle);
/// Deletes the parameters of one register, selected by `key`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterParamsSingle(int handle, Np_FsuRegisterKey key);
/// Sets the parameters of one register; the 96 bytes are sent as given.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterParamsSingle(int handle, Np_FsuRegisterParamsSingle params);
/// Reads the descriptions of the register group `key.a` into `desc` (1,025
/// bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRegisterDesc(int handle, Np_FsuRegisterKey key,
                                                     Np_FsuRegisterDesc* desc);
/// Deletes the descriptions of the register group `key.a`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterDesc(int handle, Np_FsuRegisterKey key);
/// Stores the descriptions of the register group `desc.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterDesc(int handle, Np_FsuRegisterDesc desc);
/// Deletes every register description.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRegisterDesc(int handle);
/// Reads the register map entry in `map->typeNo` (256 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRegisterMap(int handle, Np_FsuRegisterMap* map);
/// Deletes the register map entry `typeNo`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteRegisterMap(int handle, uint8_t typeNo);
/// Stores the register map entry `map.typeNo`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRegisterMap(int handle, Np_FsuRegisterMap map);
/// Deletes the whole register map.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRegisterMap(int handle);

// Analog channels.
/// Reads the analog channel in `params->channel` (96 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogParams(int handle, Np_FsuAnalogParams* params);
/// Deletes the settings of the analog channel `channel`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteAnalogParams(int handle, uint8_t channel);
/// Sets the analog channel `params.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAnalogParams(int handle, Np_FsuAnalogParams params);
/// Deletes the settings of every analog channel.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearAnalogParams(int handle);
/// Reads the calibration of all 16 analog channels into `params` (64 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogCalibrateParams(int handle,
                                                              Np_FsuAnalogCalibrateParams* params);
/// Sets the calibration of all 16 analog channels.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAnalogCalibrateParams(int handle, Np_FsuAnalogCalibrateParams params);
/// Deletes the calibration.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearAnalogCalibrateParams(int handle);
/// Reads the live value of the analog channel in `data->channel` (80 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogData(int handle, Np_FsuAnalogChannelData* data);

// Serial ports.
/// Reads the serial port in `info->port` (48 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetRs485Info(int handle, Np_FsuRs485Info* info);
/// Sets the serial port `info.port`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetRs485Info(int handle, Np_FsuRs485Info info);
/// Resets every serial port.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearRs485Info(int handle);

// Inputs, outputs, alarm filter, output control and linkage.
/// Reads the input in `params->channel` (64 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetInputParams(int handle, Np_FsuInputParams* params);
/// Sets the input `params.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetInputParams(int handle, Np_FsuInputParams params);
/// Resets every input.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearInputParams(int handle);
/// Reads the states of all inputs into `state` (800 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetInputState(int handle, Np_FsuInputState* state);
/// Reads the output in `params->channel` (64 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetOutputParams(int handle, Np_FsuOutputParams* params);
/// Sets the output `params.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetOutputParams(int handle, Np_FsuOutputParams params);
/// Resets every output.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearOutputParams(int handle);
/// Reads the states of all outputs into `state` (848 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetOutputState(int handle, Np_FsuOutputState* state);
/// Reads the alarm filter of `info->channel` (48 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAlarmFilterInfo(int handle, Np_FsuAlarmFilterInfo* info);
/// Sets the alarm filter of `info.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAlarmFilterInfo(int handle, Np_FsuAlarmFilterInfo info);
/// Switches an output, or restores it.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_IOControl(int handle, Np_FsuIOControl control);
/// Reads the linkage rule in `info->linkageId` (32 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetLinkageInfo(int handle, Np_FsuLinkageInfo* info);
/// Deletes the linkage rule `linkageId`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_DeleteLinkageInfo(int handle, uint8_t linkageId);
/// Stores the linkage rule `info.linkageId`.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetLinkageInfo(int handle, Np_FsuLinkageInfo info);
/// Deletes every linkage rule.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ClearLinkageInfo(int handle);

// Stored history and events, one page per call.
/// Reads one page of stored Modbus history, as `query` asks, into `list` (892
/// bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetModbusEventData(int handle, Np_EventQuery query,
                                                        Np_FsuEventDataList* list);
/// Reads one page of stored analog history, as `query` asks, into `list` (892
/// bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetAnalogEventData(int handle, Np_EventQuery query,
                                                        Np_FsuEventDataList* list);
/// Reads one page of stored input history, as `query` asks, into `list` (892
/// bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetInputEventData(int handle, Np_EventQuery query,
                                                       Np_FsuEventDataList* list);
/// Reads one page of stored output history, as `query` asks, into `list` (892
/// bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetOutputEventData(int handle, Np_EventQuery query,
                                                        Np_FsuEventDataList* list);
/// Reads one page of the event log, as `query` asks, into `list` (412 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetEvent(int handle, Np_EventQuery query, Np_FsuEventList* list);

// Structure file.
/// Reads the device's structure file into `buffer`, 1,024 bytes per request,
/// at most ten of them: `buffer` needs room for 10,240 bytes; the data lie
/// contiguous from its start and `length` receives their count.
/// \return 0; a request's failure as it came, the blocks read before staying
///         in `buffer` and counted in `length`; ERR_RESPONSE_LENGTH (-17) for a
///         block longer than 1,024 bytes.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_GetStructFile(int handle, uint8_t* buffer, uint32_t* length);
/// Writes `length` bytes as the device's structure file, 1,024 per request,
/// then closes the file with an empty piece.
/// \return 0; ERR_FILE_OPEN (-9), nothing sent, for more than 20,480 bytes; a
///         request's failure as it came (the pieces before stay on the
///         device, the file is not closed).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetStructFile(int handle, const uint8_t* data, int length);

// Register table: single head and record requests, and CSV files of the
// whole table (a header row of the 32 names, one 30-cell row per record).
/// Reads the register table's head into `head` (1,024 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusExportHead(int handle, Np_FsuModbusHead* head);
/// Reads the register table record at `key` into `record` (576 bytes); its
/// `status` says whether one exists there.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusExportData(int handle, Np_FsuRegisterKey key,
                                                      Np_FsuModbusRecord* record);
/// Writes the register table's head.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusImportHead(int handle, Np_FsuModbusHead head);
/// Writes one register table record.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusImportData(int handle, Np_FsuModbusRecord record);
/// Deletes the register table's head.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusClearHead(int handle);
/// Saves the whole register table to the CSV file `path`: the head, then
/// every record the key scan finds (`a` 1 to 12, `b` 1 to 24, `c` from 0 until
/// no record), at least 288 requests, one at a time. The file is written only
/// when all are read, beside the target and then put in its place.
/// \return 0; ERR_FILE_OPEN (-9) when the folder of `path` does not exist
///         (nothing sent) or the file cannot be written; a request's failure
///         as it came (no file written).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusExportCsv(int handle, const char* path);
/// Loads the CSV file `path` (as TSL_NET_FSU_ModbusExportCsv writes it) into
/// the device: the head, then each row as a record, one request each. The
/// whole file is checked before anything is sent.
/// \return 0; ERR_FILE_OPEN (-9) when it cannot be read; ERR_FILE_PARSE (-14),
///         nothing sent, for no header row, a row of fewer than 30 cells or a
///         cell that is not a number; a request's failure as it came (the head
///         and rows before stay on the device).
TSL_EXTERN_C TSL_API int TSL_NET_FSU_ModbusImportCsv(int handle, const char* path);

// Events.
/// Subscribes to the device's events as they happen; a null callback
/// unsubscribes. A subscription is kept only when the device accepts it; an
/// unsubscription clears the callback whatever the device answers. The data
/// callbacks are not touched.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetEventCallback(int handle, TSL_FsuEventCallback callback);
/// Subscribes to every event of the device (full subscription); a null
/// callback unsubscribes, as TSL_NET_FSU_SetEventCallback.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetEventCallbackFull(int handle, TSL_FsuEventCallback callback);

// Pushed data.
/// Sets the callback of pushed Modbus data (448 bytes).
/// Stores the callback, or clears it (null), without any request; the device
/// pushes when it does. The callback gets a copy that lives for the call only
/// and the context stored when it was set, on one of the SDK's worker threads.
/// \return 0, or -1 or -2 for a handle of no device or of another family.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetModbusDataCallback(int handle, TSL_FsuModbusDataCallback callback);
/// Sets the callback of pushed analog data (848 bytes).
/// Stores the callback, or clears it (null), without any request; the device
/// pushes when it does. The callback gets a copy that lives for the call only
/// and the context stored when it was set, on one of the SDK's worker threads.
/// \return 0, or -1 or -2 for a handle of no device or of another family.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetAnalogDataCallback(int handle, TSL_FsuAnalogDataCallback callback);
/// Sets the callback of pushed input data (544 bytes).
/// Stores the callback, or clears it (null), without any request; the device
/// pushes when it does. The callback gets a copy that lives for the call only
/// and the context stored when it was set, on one of the SDK's worker threads.
/// \return 0, or -1 or -2 for a handle of no device or of another family.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetInputDataCallback(int handle, TSL_FsuInputDataCallback callback);
/// Sets the callback of pushed output data (576 bytes).
/// Stores the callback, or clears it (null), without any request; the device
/// pushes when it does. The callback gets a copy that lives for the call only
/// and the context stored when it was set, on one of the SDK's worker threads.
/// \return 0, or -1 or -2 for a handle of no device or of another family.
TSL_EXTERN_C TSL_API int TSL_NET_FSU_SetOutputDataCallback(int handle, TSL_FsuOutputDataCallback callback);

#ifdef __cplusplus
// The std::function forms: an empty function unsubscribes or clears.
/// TSL_NET_FSU_SetEventCallback with a std::function, called with the handle
/// and the event.
TSL_API int TSL_NET_FSU_SetEventCallback(int handle, std::function<void(int, Np_FsuEventInfo)> callback);
/// TSL_NET_FSU_SetEventCallbackFull with a std::function.
TSL_API int TSL_NET_FSU_SetEventCallbackFull(int handle, std::function<void(int, Np_FsuEventInfo)> callback);
/// TSL_NET_FSU_SetModbusDataCallback with a std::function.
TSL_API int TSL_NET_FSU_SetModbusDataCallback(int handle,
                                              std::function<void(int, Np_FsuModbusData)> callback);
/// TSL_NET_FSU_SetAnalogDataCallback with a std::function.
TSL_API int TSL_NET_FSU_SetAnalogDataCallback(int handle,
                                              std::function<void(int, Np_FsuAnalogData)> callback);
/// TSL_NET_FSU_SetInputDataCallback with a std::function.
TSL_API int TSL_NET_FSU_SetInputDataCallback(int handle, std::function<void(int, Np_FsuInputData)> callback);
/// TSL_NET_FSU_SetOutputDataCallback with a std::function.
TSL_API int TSL_NET_FSU_SetOutputDataCallback(int handle,
                                              std::function<void(int, Np_FsuOutputData)> callback);
#endif
