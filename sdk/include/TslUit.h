/// \file TslUit.h
/// Fire-alarm user information transmission devices (type 105): the
/// `TSL_NET_UIT_*` exports and `Np_Uit*` records. The host control panel's
/// manufacturer, the server the device reports to, its event log and pushed
/// events.
///
/// Every export waits for the device's answer, at most the login's
/// time-out, and returns 0 or a status as TslDev.h describes; a handle of
/// another family gives ERR_DEVICE_TYPE (-2) with nothing sent.
#pragma once

#include "TslDev.h"

#pragma pack(push, 1)

/// One UIT event (80 bytes), pushed or read from the event log.
typedef struct Np_UitEventInfo {
    int32_t eventCode;     ///< Event code; the desktop program shows its text.
    Np_Time time;          ///< When it happened.
    uint8_t channel;       ///< Triggering channel.
    uint8_t channelIndex;  ///< Index within that channel.
    int32_t sourceType;    ///< 1 device, 2 input, 3 output, 4 ADC, 5 Modbus.
    float value;           ///< Current value.
    float threshold;       ///< Threshold it crossed.
    uint8_t reserved[54];  ///< Not interpreted.
} TSL_PACKED Np_UitEventInfo;
TSL_CHECK_SIZE(Np_UitEventInfo, 80);
TSL_CHECK_OFFSET(Np_UitEventInfo, time, 4);
TSL_CHECK_OFFSET(Np_UitEventInfo, channelIndex, 13);
TSL_CHECK_OFFSET(Np_UitEventInfo, sourceType, 14);
TSL_CHECK_OFFSET(Np_UitEventInfo, channel, 12);
TSL_CHECK_OFFSET(Np_UitEventInfo, sourceType, 14);
TSL_CHECK_OFFSET(Np_UitEventInfo, value, 18);
TSL_CHECK_OFFSET(Np_UitEventInfo, threshold, 22);

/// One page of the event log (412 bytes): the head of Np_ListHead, then room
/// for five events.
typedef struct Np_UitEventList {
    int32_t total;               ///< Events in the query's time range.
    int32_t pageNo;              ///< The page this is, from 1.
    int32_t count;               ///< Meaningful entries of `records`.
    Np_UitEventInfo records[5];  ///< The page's events, `count` of them.
} TSL_PACKED Np_UitEventList;
TSL_CHECK_SIZE(Np_UitEventList, 412);
TSL_CHECK_OFFSET(Np_UitEventList, records, 12);

/// The host control panel's manufacturer (64 bytes).
typedef struct Np_UitManufInfo {
    int32_t manufacturer;  ///< 0 none, 1 the one manufacturer the device knows by name, 2 another.
    uint8_t reserved[60];  ///< Zero.
} TSL_PACKED Np_UitManufInfo;
TSL_CHECK_SIZE(Np_UitManufInfo, 64);

/// The server the device reports to (64 bytes).
typedef struct Np_UitServerInfo {
    uint8_t serverNo;      ///< Server number; the desktop program always writes 0.
    uint8_t enable;        ///< 1: the device reports to this server.
    char address[16];      ///< IPv4 dotted decimal; no NUL when it fills the field.
    int32_t port;          ///< Server's TCP port.
    uint8_t reserved[42];  ///< Zero.
} TSL_PACKED Np_UitServerInfo;
TSL_CHECK_SIZE(Np_UitServerInfo, 64);
TSL_CHECK_OFFSET(Np_UitServerInfo, address, 2);
TSL_CHECK_OFFSET(Np_UitServerInfo, port, 18);

#pragma pack(pop)

/// A UIT event: the device's handle, a copy of the event that lives for the
/// call only, and the context set when the callback was set. Runs on one of
/// the SDK's worker threads.
typedef void (*TSL_UitEventCallback)(int handle, Np_UitEventInfo* event, void* context);

/// Reads the host control panel's manufacturer into `info` (64 bytes); what
/// the record held before is not sent.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_GetManufInfo(int handle, Np_UitManufInfo* info);
/// Sets the host control panel's manufacturer.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetManufInfo(int handle, Np_UitManufInfo info);
/// Deletes the manufacturer setting.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_DeleteManufInfo(int handle);
/// Reads the server setting into `info` (64 bytes); what the record held
/// before is not sent.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_GetServerInfo(int handle, Np_UitServerInfo* info);
/// Sets the server the device reports to.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetServerInfo(int handle, Np_UitServerInfo info);
/// Deletes the server setting.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_DeleteServerInfo(int handle);
/// Reads one page of the event log, as `query` asks, into `list` (412 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_UIT_GetEvent(int handle, Np_EventQuery query, Np_UitEventList* list);

// Events.
/// Subscribes to the device's events as they happen; a null callback
/// unsubscribes. A subscription is kept only when the device accepts it; an
/// unsubscription clears the callback whatever the device answers.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetEventCallback(int handle, TSL_UitEventCallback callback);
/// Subscribes to every event of the device (full subscription); a null
/// callback unsubscribes, as TSL_NET_UIT_SetEventCallback.
TSL_EXTERN_C TSL_API int TSL_NET_UIT_SetEventCallbackFull(int handle, TSL_UitEventCallback callback);

#ifdef __cplusplus
// The std::function forms: caller and library must share compiler and
// standard library.
/// TSL_NET_UIT_SetEventCallback with a std::function, called with the handle
/// and the event; an empty function unsubscribes.
TSL_API int TSL_NET_UIT_SetEventCallback(int handle,
                                         std::function<void(int handle, Np_UitEventInfo event)> callback);
/// TSL_NET_UIT_SetEventCallbackFull with a std::function; an empty function
/// unsubscribes.
TSL_API int TSL_NET_UIT_SetEventCallbackFull(int handle,
                                             std::function<void(int handle, Np_UitEventInfo event)> callback);
#endif
