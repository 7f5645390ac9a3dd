// The IoT controller: its family and its requests as rows.
#pragma once

#include <cstdint>

#include "Base/CommonRecords.h"
#include "Base/Family.h"
#include "Base/Request.h"
#include "Families/DeviceOf.h"
#include "TslIoT.h"

namespace tsl {

// Tag type for the IoT family. Its type code comes from Family::IoT through TypeCode.
struct IoTFamily : FamilyTag<TypeCode(Family::IoT)> {};

// Pushed events are its only behaviour of its own.
using IoTDevice = EventDevice<IoTFamily, Np_LinkageEventInfo>;
// Maps Family::IoT to IoTDevice, so code that holds only the enum value, such as
// CreateFamilyDevice, can name the class to build.
template <>
struct DeviceOf<Family::IoT> {
    using type = IoTDevice;
};

// These are records carried by the rows below, marked with TSL_NO_SECRETS and kept in name order.
TSL_NO_SECRETS(Np_IoTAlarmIoInfo);
TSL_NO_SECRETS(Np_IoTEventList);
TSL_NO_SECRETS(Np_IoTIOControl);
TSL_NO_SECRETS(Np_IoTInputParams);
TSL_NO_SECRETS(Np_IoTInputState);
TSL_NO_SECRETS(Np_IoTLoraControl);
TSL_NO_SECRETS(Np_IoTLoraWorkModeKey);
TSL_NO_SECRETS(Np_IoTModbusData);
TSL_NO_SECRETS(Np_IoTModbusParams);
TSL_NO_SECRETS(Np_IoTModbusWrite);
TSL_NO_SECRETS(Np_IoTOutputParams);
TSL_NO_SECRETS(Np_IoTOutputState);
TSL_NO_SECRETS(Np_IoTRegisterKey);
TSL_NO_SECRETS(Np_IoTRegisterParams);
TSL_NO_SECRETS(Np_IoTRegisterParamsSingle);
TSL_NO_SECRETS(Np_IoTWorkModeParams);

namespace iot {
// Every row below is built from this one Rows<IoTFamily>, so each row carries the IoT family. Each
// command number is a constant fixed at compile time through Cmd<n>.
constexpr Rows<IoTFamily> kRows{};
constexpr auto kGetWorkModeParams = kRows.KeyedRead<Np_IoTWorkModeParams>(Cmd<3001>);
// Indexed rows get one uint8_t from their export, either a work-mode id or a channel, and no
// record.
constexpr auto kDeleteWorkModeParams = kRows.Indexed(Cmd<3002>);
constexpr auto kSetWorkModeParams = kRows.Write<Np_IoTWorkModeParams>(Cmd<3003>);
// Bare rows get no argument beyond the device.
constexpr auto kClearWorkModeParams = kRows.Bare(Cmd<3004>);
constexpr auto kGetInputParams = kRows.KeyedRead<Np_IoTInputParams>(Cmd<3005>);
constexpr auto kSetInputParams = kRows.Write<Np_IoTInputParams>(Cmd<3006>);
constexpr auto kClearInputParams = kRows.Bare(Cmd<3007>);
constexpr auto kGetInputState = kRows.KeyedRead<Np_IoTInputState>(Cmd<3008>);
constexpr auto kGetOutputParams = kRows.KeyedRead<Np_IoTOutputParams>(Cmd<3009>);
constexpr auto kSetOutputParams = kRows.Write<Np_IoTOutputParams>(Cmd<3010>);
constexpr auto kClearOutputParams = kRows.Bare(Cmd<3011>);
constexpr auto kGetOutputState = kRows.KeyedRead<Np_IoTOutputState>(Cmd<3012>);
constexpr auto kIOControl = kRows.Write<Np_IoTIOControl>(Cmd<3013>);
constexpr auto kGetModbusParams = kRows.KeyedRead<Np_IoTModbusParams>(Cmd<3014>);
constexpr auto kDeleteModbusParams = kRows.Indexed(Cmd<3015>);
constexpr auto kSetModbusParams = kRows.Write<Np_IoTModbusParams>(Cmd<3016>);
constexpr auto kClearModbusParams = kRows.Bare(Cmd<3017>);
constexpr auto kGetModbusData = kRows.KeyedRead<Np_IoTModbusData>(Cmd<3018>);
constexpr auto kSetModbusData = kRows.Write<Np_IoTModbusWrite>(Cmd<3019>);
constexpr auto kGetRegisterParams = kRows.KeyedRead<Np_IoTRegisterParams>(Cmd<3020>);
constexpr auto kDeleteRegisterParams = kRows.Indexed(Cmd<3021>);
constexpr auto kSetRegisterParams = kRows.Write<Np_IoTRegisterParams>(Cmd<3022>);
constexpr auto kClearRegisterParams = kRows.Bare(Cmd<3023>);
// This is the only plain Read here. The other gets, apart from the event query, are KeyedRead
// rows.
constexpr auto kGetAlarmIoInfo = kRows.Read<Np_IoTAlarmIoInfo>(Cmd<3024>);
constexpr auto kSetAlarmIoInfo = kRows.Write<Np_IoTAlarmIoInfo>(Cmd<3025>);
// Unlike the Indexed deletes at 3002, 3015 and 3021, this delete and the one at 3030 pass a key
// record through a Write row.
constexpr auto kDeleteRegisterParamsSingle = kRows.Write<Np_IoTRegisterKey>(Cmd<3026>);
constexpr auto kSetRegisterParamsSingle = kRows.Write<Np_IoTRegisterParamsSingle>(Cmd<3027>);
constexpr auto kLoraControl = kRows.Write<Np_IoTLoraControl>(Cmd<3028>);
constexpr auto kGetLoraWorkModeParams = kRows.KeyedRead<Np_IoTLoraWorkModeParams>(Cmd<3029>);
constexpr auto kDeleteLoraWorkModeParams = kRows.Write<Np_IoTLoraWorkModeKey>(Cmd<3030>);
constexpr auto kSetLoraWorkModeParams = kRows.Write<Np_IoTLoraWorkModeParams>(Cmd<3031>);
constexpr auto kClearLoraWorkModeParams = kRows.Bare(Cmd<3032>);
// 1035 sits outside the 3001 to 3032 block and is also the command of the UIT family's event
// query. The row pairs a query record with an event list.
constexpr auto kGetEvent = kRows.Query<Np_EventQuery, Np_IoTEventList>(Cmd<1035>);

}  // namespace iot

}  // namespace tsl
