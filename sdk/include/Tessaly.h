/// \file Tessaly.h
/// The whole public interface of the Tessaly device SDK: include this one.
///
/// \mainpage Tessaly SDK
///
/// `libTessaly.so` talks to networked field devices of six families (type
/// codes in TslDeviceType): access controllers (TslAcc.h), IoT input/output
/// devices (TslIoT.h), power and environment monitoring units (TslFsu.h),
/// NTP time servers (TslNtp.h), fingerprint readers (TslFpr.h) and fire-alarm
/// user information transmission devices (TslUit.h). What every device
/// answers, and the library-wide calls, are in TslDev.h; finding devices in
/// TslDiscovery.h; status codes in TslDefs.h.
///
/// The usual order: TSL_NET_DEV_SetLogPath, TSL_NET_DEV_Search,
/// TSL_NET_DEV_Login (which gives the handle every later call names the
/// device by), TSL_NET_DEV_SetDisconnectCallback, TSL_NET_DEV_SetContext and
/// the event setters, the operations, TSL_NET_DEV_Logout, and
/// TSL_NET_DEV_Cleanup before the program ends.
///
/// Every export returns an `int` status (ErrorCode): 0 is success, negative
/// a failure, and TSL_NET_DEV_GetErrorCodeStr gives its text. An operation
/// waits on the caller's thread for the device's answer, at most the
/// time-out given at login; any thread may call any export. Event, data and
/// disconnect callbacks run on the SDK's pool of 16 worker threads: one
/// device's one at a time, in the order received, the disconnect callback of
/// a lost connection after every event received before it; different
/// devices' at once. An asynchronous transfer runs, and calls back, on a
/// thread of its own.
///
/// Records (`Np_*`) are byte-packed; their sizes and field offsets are
/// checked when a caller compiles the headers. A text field `char[N]` holds
/// NUL-terminated UTF-8 of at most N - 1 bytes unless its comment says
/// otherwise. A record given by value is sent whole, reserved bytes too;
/// a record given by pointer receives the reply whole, only on success.
///
/// Keyed records: a Get of these sends only the record's first byte, the
/// key the caller put there, and the reply overwrites the whole record, key
/// included:
/// - access control: Np_AccChannelInfo, Np_AccChannelState,
///   Np_AccWorkModeParams, Np_AccIOParams, Np_AccMultiLockInfo,
///   Np_AccMultiCardInfo, Np_AccLinkageInfo;
/// - IoT: Np_IoTWorkModeParams (and the LoRa table's), Np_IoTInputParams,
///   Np_IoTOutputParams, Np_IoTInputState, Np_IoTOutputState,
///   Np_IoTModbusParams, Np_IoTModbusData, Np_IoTRegisterParams;
/// - monitoring unit: Np_FsuUserData, Np_FsuModbusParams,
///   Np_FsuModbusValues, Np_FsuRegisterParams, Np_FsuAnalogParams,
///   Np_FsuAnalogChannelData, Np_FsuRs485Info, Np_FsuInputParams,
///   Np_FsuOutputParams, Np_FsuLinkageInfo, Np_FsuRegisterMap,
///   Np_FsuAlarmFilterInfo.
///
/// The plans of every device (Np_WeekPlan, Np_HolidayPlan, Np_PlanTemplate)
/// are keyed the same way by their first two bytes, the 16-bit id.
#pragma once

#include "TslDev.h"
#include "TslAcc.h"
#include "TslFpr.h"
#include "TslFsu.h"
#include "TslIoT.h"
#include "TslNtp.h"
#include "TslUit.h"
