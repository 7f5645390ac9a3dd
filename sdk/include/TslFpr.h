/// \file TslFpr.h
/// Fingerprint readers (type 104): the `TSL_NET_FPR_*` exports and `Np_Fpr*`
/// records. Users with their fingerprints, operating parameters, device and
/// factory information, door and output control, and pushed events.
///
/// Apart from the event record, the fields of these records are the
/// device's; the SDK carries them whole. An output record is overwritten
/// whole with the reply, and only on success. Every export waits for the
/// device's answer, at most the login's time-out, and returns 0 or a status
/// as TslDev.h describes; a handle of another family gives ERR_DEVICE_TYPE
/// (-2) with nothing sent.
#pragma once

#include "TslDev.h"

#pragma pack(push, 1)

/// One fingerprint-reader event (80 bytes), as the device pushes it.
typedef struct Np_FprEventInfo {
    uint8_t eventNo;        ///< Event number.
    uint8_t reserved1[8];   ///< Not interpreted.
    uint8_t triggerTime;    ///< Time of the event, as the device counts it.
    char personNo[10];      ///< Person number; no NUL when the text fills it.
    uint8_t duress;         ///< Non-zero: opened under duress.
    uint8_t channel;        ///< Channel (door) number.
    uint8_t lockState;      ///< Lock and door-sensor state.
    uint8_t openType;       ///< How the door was opened.
    uint8_t reserved2[56];  ///< Not interpreted.
} TSL_PACKED Np_FprEventInfo;
TSL_CHECK_SIZE(Np_FprEventInfo, 80);
TSL_CHECK_OFFSET(Np_FprEventInfo, triggerTime, 9);
TSL_CHECK_OFFSET(Np_FprEventInfo, personNo, 10);
TSL_CHECK_OFFSET(Np_FprEventInfo, duress, 20);
TSL_CHECK_OFFSET(Np_FprEventInfo, openType, 23);

/// One user with fingerprint data (51,336 bytes).
typedef struct Np_FprUserData {
    uint8_t data[51336];  ///< As the device lays it out.
} TSL_PACKED Np_FprUserData;
TSL_CHECK_SIZE(Np_FprUserData, 51336);

/// Selects one user (10 bytes).
typedef struct Np_FprUserKey {
    uint8_t data[10];  ///< As the device lays it out.
} TSL_PACKED Np_FprUserKey;
TSL_CHECK_SIZE(Np_FprUserKey, 10);

/// The query of TSL_NET_FPR_GetUserList (8 bytes).
typedef struct Np_FprUserListQuery {
    uint8_t data[8];  ///< As the device lays it out.
} TSL_PACKED Np_FprUserListQuery;
TSL_CHECK_SIZE(Np_FprUserListQuery, 8);

/// A list of users, the reply of TSL_NET_FPR_GetUserList (3,812 bytes).
typedef struct Np_FprUserList {
    uint8_t data[3812];  ///< As the device lays it out.
} TSL_PACKED Np_FprUserList;
TSL_CHECK_SIZE(Np_FprUserList, 3812);

/// The reader's operating parameters (48 bytes).
typedef struct Np_FprDeviceParams {
    uint8_t data[48];  ///< As the device lays it out.
} TSL_PACKED Np_FprDeviceParams;
TSL_CHECK_SIZE(Np_FprDeviceParams, 48);

/// The reader's information (100 bytes).
typedef struct Np_FprDeviceInfo {
    uint8_t data[100];  ///< As the device lays it out.
} TSL_PACKED Np_FprDeviceInfo;
TSL_CHECK_SIZE(Np_FprDeviceInfo, 100);

/// The reader's fixed (factory) information (20 bytes).
typedef struct Np_FprDeviceFixInfo {
    uint8_t data[20];  ///< As the device lays it out.
} TSL_PACKED Np_FprDeviceFixInfo;
TSL_CHECK_SIZE(Np_FprDeviceFixInfo, 20);

/// A door channel control command (32 bytes).
typedef struct Np_FprChannelControl {
    uint8_t data[32];  ///< As the device lays it out.
} TSL_PACKED Np_FprChannelControl;
TSL_CHECK_SIZE(Np_FprChannelControl, 32);

/// An auxiliary output control command (32 bytes).
typedef struct Np_FprIOControl {
    uint8_t data[32];  ///< As the device lays it out.
} TSL_PACKED Np_FprIOControl;
TSL_CHECK_SIZE(Np_FprIOControl, 32);

#pragma pack(pop)

/// A fingerprint-reader event: the device's handle, a copy of the event that
/// lives for the call only, and the context set when the callback was set.
/// Runs on one of the SDK's worker threads.
typedef void (*TSL_FprEventCallback)(int handle, Np_FprEventInfo* record, void* context);

/// Adds a user with fingerprint data; 51,336 bytes go in one request.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_AddUserData(int handle, Np_FprUserData user);
/// Changes a user.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetUserData(int handle, Np_FprUserData user);
/// Deletes the user `key` names.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_DeleteUserData(int handle, Np_FprUserKey key);
/// Reads the user `key` names into `user` (51,336 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetUserData(int handle, Np_FprUserKey key, Np_FprUserData* user);
/// Reads a list of users, as `query` asks, into `list` (3,812 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetUserList(int handle, Np_FprUserListQuery query, Np_FprUserList* list);
/// Deletes every user.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_ClearUserData(int handle);
/// Reads the operating parameters into `params` (48 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetDeviceParams(int handle, Np_FprDeviceParams* params);
/// Sets the operating parameters.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetDeviceParams(int handle, Np_FprDeviceParams params);
/// Reads the reader's information into `info` (100 bytes).
/// \return 0; ERR_RESPONSE_LENGTH (-17), nothing written, when the device
///         answers with the fixed information instead (the two share their
///         request); otherwise as every operation.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetDeviceInfo(int handle, Np_FprDeviceInfo* info);
/// Reads the reader's fixed information into `info` (20 bytes).
/// \return 0; ERR_RESPONSE_LENGTH (-17), nothing written, when the device
///         answers with the other information instead; otherwise as every
///         operation.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_GetDeviceFixInfo(int handle, Np_FprDeviceFixInfo* info);
/// Writes the reader's information.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetDeviceInfo(int handle, Np_FprDeviceInfo info);
/// Writes the reader's fixed information.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetDeviceFixInfo(int handle, Np_FprDeviceFixInfo info);
/// Sends a door channel control command.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_ChannelControl(int handle, Np_FprChannelControl control);
/// Sends an auxiliary output control command.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_IOControl(int handle, Np_FprIOControl control);

/// Subscribes to the reader's events as they happen (a reader has no full
/// subscription); a null callback unsubscribes. A subscription is kept only
/// when the device accepts it; an unsubscription clears the callback
/// whatever the device answers.
TSL_EXTERN_C TSL_API int TSL_NET_FPR_SetEventCallback(int handle, TSL_FprEventCallback callback);

#ifdef __cplusplus
/// TSL_NET_FPR_SetEventCallback with a std::function, called with the handle
/// and the event; an empty function unsubscribes. Caller and library must
/// share compiler and standard library.
TSL_API int TSL_NET_FPR_SetEventCallback(int handle, std::function<void(int, Np_FprEventInfo)> callback);
#endif
