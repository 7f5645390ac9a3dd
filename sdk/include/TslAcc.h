/// \file TslAcc.h
/// Access controllers (type 100): the `TSL_NET_Acc_*` exports and `Np_Acc*`
/// records. A controller has up to 16 doors (channels), cards and card
/// groups, door work modes, interlock, multi-card and anti-passback rules,
/// linkage tasks, auxiliary inputs and outputs, and card readers on a bus.
///
/// Every export waits for the device's answer, at most the login's
/// time-out, and returns 0 or a status as TslDev.h describes; a handle of
/// another family gives ERR_DEVICE_TYPE (-2) with nothing sent. A Get of a
/// keyed record sends its first byte and overwrites the whole record.
#pragma once

#include "TslDev.h"

#pragma pack(push, 1)

/// One access-control event (64 bytes), pushed or read from the event log.
typedef struct Np_AccEventInfo {
    int32_t eventCode;     ///< Event code; the desktop program shows its text.
    Np_Time time;          ///< When it happened.
    uint8_t doorNo;        ///< Door, 1 to 16.
    char cardNo[32];       ///< Card number, NUL-terminated text.
    uint8_t direction;     ///< 1 entry, 2 exit.
    uint8_t reserved[18];  ///< Not interpreted.
} TSL_PACKED Np_AccEventInfo;
TSL_CHECK_SIZE(Np_AccEventInfo, 64);
TSL_CHECK_OFFSET(Np_AccEventInfo, time, 4);
TSL_CHECK_OFFSET(Np_AccEventInfo, doorNo, 12);
TSL_CHECK_OFFSET(Np_AccEventInfo, cardNo, 13);
TSL_CHECK_OFFSET(Np_AccEventInfo, direction, 45);

/// One page of stored events (332 bytes): the head of Np_ListHead, then room
/// for five events.
typedef struct Np_AccEventList {
    int32_t total;               ///< Events in the query's time range.
    int32_t pageNo;              ///< The page this is, from 1.
    int32_t count;               ///< Meaningful entries of `records`.
    Np_AccEventInfo records[5];  ///< The page's events, `count` of them.
} TSL_PACKED Np_AccEventList;
TSL_CHECK_SIZE(Np_AccEventList, 332);
TSL_CHECK_OFFSET(Np_AccEventList, records, 12);

/// One card (175 bytes). `cardNo` is its key: TSL_NET_Acc_GetCardInfo reads
/// the card it names. A card number the get and delete operations can name
/// has at most 31 characters.
typedef struct Np_AccCardInfo {
    char cardNo[32];          ///< Card number; the key.
    uint8_t firstCard;        ///< 1: a first card (opens a door held for the day's first card); 0 not.
    uint8_t cardType;         ///< 1 ordinary, 2 duress, 3 offline, 4 VIP, 5 blacklist.
    Np_Time validFrom;        ///< Start of validity.
    Np_Time validTo;          ///< End of validity.
    char password[8];         ///< All 8 bytes significant; NUL only when shorter.
    char userName[32];        ///< The card holder's name.
    int32_t employeeNo;       ///< The holder's employee number.
    uint16_t doorRights[16];  ///< Permission value of doors 1 to 16, the device's meaning.
    uint8_t reserved[32];     ///< Zero.
    uint8_t groups[8];        ///< Card-group numbers, ended by the first 0.
    uint8_t reserved2[9];     ///< Zero.
} TSL_PACKED Np_AccCardInfo;
TSL_CHECK_SIZE(Np_AccCardInfo, 175);
TSL_CHECK_OFFSET(Np_AccCardInfo, firstCard, 32);
TSL_CHECK_OFFSET(Np_AccCardInfo, validFrom, 34);
TSL_CHECK_OFFSET(Np_AccCardInfo, validTo, 42);
TSL_CHECK_OFFSET(Np_AccCardInfo, password, 50);
TSL_CHECK_OFFSET(Np_AccCardInfo, userName, 58);
TSL_CHECK_OFFSET(Np_AccCardInfo, employeeNo, 90);
TSL_CHECK_OFFSET(Np_AccCardInfo, doorRights, 94);
TSL_CHECK_OFFSET(Np_AccCardInfo, reserved, 126);
TSL_CHECK_OFFSET(Np_AccCardInfo, groups, 158);
TSL_CHECK_OFFSET(Np_AccCardInfo, reserved2, 166);

/// A card and one card group of it (64 bytes). To read or clear a card's
/// groups, fill `cardNo` only and leave the rest zero; all 64 bytes are sent.
typedef struct Np_AccCardGroupInfo {
    char cardNo[32];       ///< Card number, NUL-terminated, at most 31 characters.
    uint8_t groupNo;       ///< Card-group number; 0 when reading or clearing.
    uint8_t reserved[31];  ///< Zero.
} TSL_PACKED Np_AccCardGroupInfo;
TSL_CHECK_SIZE(Np_AccCardGroupInfo, 64);
TSL_CHECK_OFFSET(Np_AccCardGroupInfo, groupNo, 32);

/// The card-group numbers of one card (32 bytes), ended by the first 0.
typedef struct Np_AccCardGroupList {
    uint8_t groups[32];  ///< Card-group numbers, one byte each.
} TSL_PACKED Np_AccCardGroupList;
TSL_CHECK_SIZE(Np_AccCardGroupList, 32);

/// The settings of one door (65 bytes). Keyed by its first byte, `channel`.
typedef struct Np_AccChannelInfo {
    uint8_t channel;         ///< Door 1 to 16; the key.
    uint8_t lockType;        ///< 0 default, 1 inverted.
    uint8_t magneticType;    ///< Door sensor: 0 normally closed, 1 normally open.
    uint8_t openButtonType;  ///< Exit button: 0 normally open, 1 inverted.
    uint8_t ioType;          ///< 0 button, 1 four-state button, 2 auxiliary input, 3 unused.
    uint8_t openDuration;    ///< Seconds the door stays released.
    uint8_t alarmTime;       ///< Seconds a door may stand open before it alarms.
    uint8_t dailyFirst;      ///< 1: the door waits for the day's first card.
    uint16_t leaderTime;     ///< Minutes the door stays open after the first card.
    char duressPassword[8];  ///< Duress password; no NUL when it fills the field.
    char superPassword[8];   ///< Super password; no NUL when it fills the field.
    char releaseCode[8];     ///< Release code; no NUL when it fills the field.
    uint16_t templateId;     ///< Plan template the door follows (Np_PlanTemplate).
    uint8_t antiPassback;    ///< 1: anti-passback on.
    uint8_t openCount;       ///< Number of openings.
    uint8_t reserved[27];    ///< Zero.
} TSL_PACKED Np_AccChannelInfo;
TSL_CHECK_SIZE(Np_AccChannelInfo, 65);
TSL_CHECK_OFFSET(Np_AccChannelInfo, leaderTime, 8);
TSL_CHECK_OFFSET(Np_AccChannelInfo, duressPassword, 10);
TSL_CHECK_OFFSET(Np_AccChannelInfo, superPassword, 18);
TSL_CHECK_OFFSET(Np_AccChannelInfo, releaseCode, 26);
TSL_CHECK_OFFSET(Np_AccChannelInfo, templateId, 34);
TSL_CHECK_OFFSET(Np_AccChannelInfo, antiPassback, 36);
TSL_CHECK_OFFSET(Np_AccChannelInfo, reserved, 38);

/// One door work mode (32 bytes): how a door opens, when. Keyed by its first
/// byte, `workModeId`.
typedef struct Np_AccWorkModeParams {
    uint8_t workModeId;   ///< Work-mode id; the key.
    uint8_t channel;      ///< Door it applies to.
    uint16_t templateId;  ///< Plan template that says when (Np_PlanTemplate).
    /// Mode for leaving: 0 normal, 1 card, 2 card and password, 3 password,
    /// 4 normally open, 5 normally closed.
    uint8_t exitMode;
    uint8_t entryMode;     ///< Mode for entering, the same values.
    uint8_t reserved[26];  ///< Zero.
} TSL_PACKED Np_AccWorkModeParams;
TSL_CHECK_SIZE(Np_AccWorkModeParams, 32);
TSL_CHECK_OFFSET(Np_AccWorkModeParams, templateId, 2);
TSL_CHECK_OFFSET(Np_AccWorkModeParams, entryMode, 5);

/// The live state of one door (32 bytes). Keyed by its first byte, `channel`.
typedef struct Np_AccChannelState {
    uint8_t channel;    ///< Door, 1 to 16; the key.
    uint8_t lockState;  ///< 0 locked, other values open.
    uint8_t doorState;  ///< Door sensor: 0 closed, other values open.
    /// 1 opened, 2 closed, 3 normally open, 4 normally closed, 5 normal,
    /// 6 emergency open, 7 emergency closed, 8 open by work mode, 9 closed by
    /// work mode.
    uint8_t modeState;
    uint8_t reserved[28];  ///< Not interpreted.
} TSL_PACKED Np_AccChannelState;
TSL_CHECK_SIZE(Np_AccChannelState, 32);

/// A command to one door (32 bytes).
typedef struct Np_AccChannelControl {
    uint8_t channel;       ///< Door, 1 to 16.
    uint8_t command;       ///< 1 open, 2 close, 3 normally open, 4 normally closed, 5 normal.
    uint8_t reserved[30];  ///< Zero.
} TSL_PACKED Np_AccChannelControl;
TSL_CHECK_SIZE(Np_AccChannelControl, 32);

/// A command to one auxiliary output (32 bytes).
typedef struct Np_AccIOControl {
    uint8_t ioNo;          ///< Auxiliary output number.
    uint8_t command;       ///< 1 momentary, 2 normal state, 3 hold.
    uint8_t reserved[30];  ///< Zero.
} TSL_PACKED Np_AccIOControl;
TSL_CHECK_SIZE(Np_AccIOControl, 32);

/// The settings of one auxiliary input/output pair (32 bytes). Keyed by its
/// first byte, `ioNo`.
typedef struct Np_AccIOParams {
    uint8_t ioNo;            ///< Input/output number; the key.
    uint8_t outputPolarity;  ///< 0 normally closed, 1 normally open.
    uint8_t inputPolarity;   ///< 0 normally closed, 1 normally open.
    uint8_t outputDuration;  ///< Seconds the output acts.
    uint8_t reserved[28];    ///< Zero.
} TSL_PACKED Np_AccIOParams;
TSL_CHECK_SIZE(Np_AccIOParams, 32);

/// Multi-door interlock of one door (64 bytes): while one of the doors is
/// open the others stay shut. Keyed by its first byte, `doorNo`.
typedef struct Np_AccMultiLockInfo {
    uint8_t doorNo;     ///< Door, 1 to 16; the key.
    uint8_t count;      ///< Number of doors in `doors`.
    uint8_t doors[62];  ///< The doors interlocked with it, `count` of them.
} TSL_PACKED Np_AccMultiLockInfo;
TSL_CHECK_SIZE(Np_AccMultiLockInfo, 64);
TSL_CHECK_OFFSET(Np_AccMultiLockInfo, doors, 2);

/// The anti-passback readers (64 bytes).
typedef struct Np_AccAntiInfo {
    uint8_t count;        ///< Number of readers in `readers`.
    uint8_t readers[63];  ///< Reader numbers, `count` of them.
} TSL_PACKED Np_AccAntiInfo;
TSL_CHECK_SIZE(Np_AccAntiInfo, 64);

/// One multi-card combination (32 bytes): cards of several groups needed to
/// open a door. Keyed by its first byte, `combinationId`.
typedef struct Np_AccMultiCardInfo {
    uint8_t combinationId;    ///< Combination id; the key.
    uint8_t doorNo;           ///< Door it applies to.
    uint16_t templateId;      ///< Plan template that says when (Np_PlanTemplate).
    uint8_t ordered;          ///< 1: the cards must come in the order of `groups`.
    uint8_t offline;          ///< 1: applies while the network is down.
    uint8_t readerPosition;   ///< 0 both sides, 1 outside, 2 inside.
    uint8_t count;            ///< Number of groups in `groups`, at most 5.
    uint8_t groups[5];        ///< Card groups whose cards are needed, `count` of them.
    uint8_t dailyFirstGroup;  ///< Card group of the day's first card.
    uint8_t centralAuth;      ///< 1: the central station must authorise too.
    uint8_t reserved[17];     ///< Zero.
} TSL_PACKED Np_AccMultiCardInfo;
TSL_CHECK_SIZE(Np_AccMultiCardInfo, 32);
TSL_CHECK_OFFSET(Np_AccMultiCardInfo, templateId, 2);
TSL_CHECK_OFFSET(Np_AccMultiCardInfo, groups, 8);
TSL_CHECK_OFFSET(Np_AccMultiCardInfo, centralAuth, 14);

/// One linkage task (32 bytes): an event on a door or input acts on a door
/// or output. Keyed by its first byte, `linkageId`; `eventNo` is unaligned.
typedef struct Np_AccLinkageInfo {
    uint8_t linkageId;     ///< Linkage id; the key.
    int32_t eventNo;       ///< Event number that triggers it.
    uint8_t inputSource;   ///< 0 door, 1 IO input.
    uint8_t inputNo;       ///< Door or input number.
    uint8_t outputSource;  ///< 0 door, 1 IO output.
    uint8_t outputNo;      ///< Door or output number.
    uint8_t actionType;    ///< 1 open, 2 close, 3 normally open, 4 normally closed, 5 restore.
    uint8_t actionDelay;   ///< S.
    uint8_t reserved[21];  ///< Zero.
} TSL_PACKED Np_AccLinkageInfo;
TSL_CHECK_SIZE(Np_AccLinkageInfo, 32);
TSL_CHECK_OFFSET(Np_AccLinkageInfo, eventNo, 1);
TSL_CHECK_OFFSET(Np_AccLinkageInfo, inputSource, 5);
TSL_CHECK_OFFSET(Np_AccLinkageInfo, actionDelay, 10);

/// A card reader on the reader bus (32 bytes): its serial number and bus
/// address.
typedef struct Np_AccReaderId {
    char serialNo[16];     ///< Reader serial number; no NUL when it fills the field.
    uint8_t address;       ///< 1 to 8.
    uint8_t reserved[15];  ///< Zero.
} TSL_PACKED Np_AccReaderId;
TSL_CHECK_SIZE(Np_AccReaderId, 32);
TSL_CHECK_OFFSET(Np_AccReaderId, address, 16);

/// The controller's parameters (32 bytes). Flags are 0 off, 1 on.
typedef struct Np_AccDeviceInfo {
    uint8_t emergencySwitch;     ///< Emergency switch, 0 or 1.
    uint8_t batteryLowVoltage;   ///< Battery under-voltage threshold, in tenths of a volt.
    int32_t recordAlarmPercent;  ///< Record-store fill that alarms, in hundredths of a percent.
    uint8_t globalAntiPassback;  ///< Anti-passback across all doors.
    uint8_t noDefaultOpen;       ///< Forbids the default door opening.
    uint8_t doorVolume[4];       ///< Buzzer volume of doors 1 to 4.
    uint8_t offlineCentralAuth;  ///< Central authorisation after the network is lost.
    int32_t simulatedCards;      ///< Number of simulated card issues.
    int32_t simulatedEvents;     ///< Number of simulated events.
    int32_t simulatedLogs;       ///< Number of simulated log entries.
    uint8_t defaultFireSignal;   ///< Default fire signal.
    uint8_t tamperBuzzerOff;     ///< 1: the tamper buzzer is disabled.
    uint8_t motionBuzzerOff;     ///< 1: the motion buzzer is disabled.
    int32_t reserved;            ///< Zero.
} TSL_PACKED Np_AccDeviceInfo;
TSL_CHECK_SIZE(Np_AccDeviceInfo, 32);
TSL_CHECK_OFFSET(Np_AccDeviceInfo, recordAlarmPercent, 2);
TSL_CHECK_OFFSET(Np_AccDeviceInfo, doorVolume, 8);
TSL_CHECK_OFFSET(Np_AccDeviceInfo, offlineCentralAuth, 12);
TSL_CHECK_OFFSET(Np_AccDeviceInfo, simulatedCards, 13);
TSL_CHECK_OFFSET(Np_AccDeviceInfo, simulatedLogs, 21);
TSL_CHECK_OFFSET(Np_AccDeviceInfo, defaultFireSignal, 25);
TSL_CHECK_OFFSET(Np_AccDeviceInfo, reserved, 28);

/// The controller's storage figures (48 bytes).
typedef struct Np_AccFlashInfo {
    uint32_t storageSize;    ///< Storage size.
    uint32_t storageUsed;    ///< Storage used.
    uint32_t cardCapacity;   ///< Cards it can hold.
    uint32_t cardsIssued;    ///< Cards it holds.
    uint32_t eventCapacity;  ///< Events it can store.
    uint32_t eventsStored;   ///< Events it stores.
    uint8_t reserved[24];    ///< Not interpreted.
} TSL_PACKED Np_AccFlashInfo;
TSL_CHECK_SIZE(Np_AccFlashInfo, 48);

/// The controller's system properties (256 bytes), as TSL_NET_Acc_GetSystemInfo
/// fills them.
typedef struct Np_AccSystemInfo {
    char text[256];  ///< NUL-terminated text; no NUL when it fills all 256 bytes.
} TSL_PACKED Np_AccSystemInfo;
TSL_CHECK_SIZE(Np_AccSystemInfo, 256);

#pragma pack(pop)

/// An access-control event: the device's handle, a copy of the event that
/// lives for the call only, and the context set when the callback was set.
/// Runs on one of the SDK's worker threads.
typedef void (*TSL_AccEventCallback)(int handle, Np_AccEventInfo* event, void* context);

// Events.
/// Subscribes to the controller's events as they happen; a null callback
/// unsubscribes. A subscription is kept only when the device accepts it; an
/// unsubscription clears the callback whatever the device answers.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetEventCallback(int handle, TSL_AccEventCallback callback);
/// Subscribes to every event of the controller (full subscription); a null
/// callback unsubscribes, as TSL_NET_Acc_SetEventCallback.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetEventCallbackFull(int handle, TSL_AccEventCallback callback);
/// Reads one page of the stored events, as `query` asks, into `list` (332
/// bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetEvent(int handle, Np_EventQuery query, Np_AccEventList* list);

// Cards.
/// Reads the card whose number the caller put in `card->cardNo`; the reply
/// overwrites the whole record (175 bytes). On a failed request the record is
/// zeroed, card number included.
/// \return 0; ERR_SDK_UNKNOWN (-18), nothing sent, for a number of 32
///         characters or more; otherwise as every operation.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetCardInfo(int handle, Np_AccCardInfo* card);
/// Deletes the card `cardNo`.
/// \return 0; ERR_SDK_UNKNOWN (-18), nothing sent, for a number of 32
///         characters or more; otherwise as every operation.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteCardInfo(int handle, const char* cardNo);
/// Adds a card.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetCardInfo(int handle, Np_AccCardInfo card);
/// Changes the card `card.cardNo`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ModCardInfo(int handle, Np_AccCardInfo card);
/// Deletes every card.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearCardInfo(int handle);
/// Reads the card groups of the card `query.cardNo` into `groups` (32 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetCardGroupInfo(int handle, Np_AccCardGroupInfo query,
                                                      Np_AccCardGroupList* groups);
/// Takes the card `info.cardNo` out of the group `info.groupNo`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteCardGroupSingle(int handle, Np_AccCardGroupInfo info);
/// Puts the card `info.cardNo` into the group `info.groupNo`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetCardGroupSingle(int handle, Np_AccCardGroupInfo info);
/// Takes the card `info.cardNo` out of all its groups.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearCardGroupInfo(int handle, Np_AccCardGroupInfo info);

// Doors.
/// Reads the settings of the door in `info->channel` (65 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetChannelInfo(int handle, Np_AccChannelInfo* info);
/// Sets the door `info.channel`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetChannelInfo(int handle, Np_AccChannelInfo info);
/// Reads the live state of the door in `state->channel` (32 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetChannelState(int handle, Np_AccChannelState* state);
/// Opens, closes or holds a door, or returns it to normal.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ChannelControl(int handle, Np_AccChannelControl control);
/// Reads the work mode in `params->workModeId` (32 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetWorkModeParams(int handle, Np_AccWorkModeParams* params);
/// Deletes the work mode `workModeId`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteWorkModeParams(int handle, uint8_t workModeId);
/// Stores a work mode under its `workModeId`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetWorkModeParams(int handle, Np_AccWorkModeParams params);
/// Deletes every work mode.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearWorkModeParams(int handle);

// Rules.
/// Reads the interlock of the door in `info->doorNo` (64 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetMultiLockInfo(int handle, Np_AccMultiLockInfo* info);
/// Deletes the interlock of the door `doorNo`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteMultiLockInfo(int handle, uint8_t doorNo);
/// Sets the interlock of the door `info.doorNo`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetMultiLockInfo(int handle, Np_AccMultiLockInfo info);
/// Deletes every interlock.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearMultiLockInfo(int handle);
/// Reads the combination in `info->combinationId` (32 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetMultiCardInfo(int handle, Np_AccMultiCardInfo* info);
/// Deletes the combination `combinationId`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteMultiCardInfo(int handle, uint8_t combinationId);
/// Stores a combination under its `combinationId`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetMultiCardInfo(int handle, Np_AccMultiCardInfo info);
/// Deletes every combination.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearMultiCardInfo(int handle);
/// Reads the linkage task in `info->linkageId` (32 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetLinkageInfo(int handle, Np_AccLinkageInfo* info);
/// Deletes the linkage task `linkageId`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_DeleteLinkageInfo(int handle, uint8_t linkageId);
/// Stores a linkage task under its `linkageId`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetLinkageInfo(int handle, Np_AccLinkageInfo info);
/// Deletes every linkage task.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearLinkageInfo(int handle);
/// Reads the anti-passback readers into `info` (64 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetAntiInfo(int handle, Np_AccAntiInfo* info);
/// Sets the anti-passback readers.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetAntiInfo(int handle, Np_AccAntiInfo info);
/// Deletes the anti-passback readers.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_ClearAntiInfo(int handle);

// Inputs and outputs.
/// Acts on an auxiliary output.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_IOControl(int handle, Np_AccIOControl control);
/// Reads the settings of the input/output in `params->ioNo` (32 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetIOParams(int handle, Np_AccIOParams* params);
/// Sets the input/output `params.ioNo`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetIOParams(int handle, Np_AccIOParams params);

// The controller.
/// Reads the controller's parameters into `info` (32 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetDeviceInfo(int handle, Np_AccDeviceInfo* info);
/// Sets the controller's parameters.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetDeviceInfo(int handle, Np_AccDeviceInfo info);
/// Reads the controller's system properties, 256 bytes of text (an
/// Np_AccSystemInfo), into `text`, which needs room for 256 bytes.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetSystemInfo(int handle, char* text);
/// Reads the controller's storage figures into `info` (48 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetFlashInfo(int handle, Np_AccFlashInfo* info);

// Card readers.
/// Reads the serial number of the reader at `query.address`: 32 bytes of text
/// into `serialNo`, which needs room for 32 bytes.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_GetReaderId(int handle, Np_AccReaderId query, char* serialNo);
/// Gives the reader whose serial number is `reader.serialNo` the bus address
/// `reader.address`.
TSL_EXTERN_C TSL_API int TSL_NET_Acc_SetReaderId(int handle, Np_AccReaderId reader);

#ifdef __cplusplus
// The std::function forms: caller and library must share compiler and
// standard library.
/// TSL_NET_Acc_SetEventCallback with a std::function, called with the handle
/// and the event; an empty function unsubscribes.
TSL_API int TSL_NET_Acc_SetEventCallback(int handle,
                                         std::function<void(int handle, Np_AccEventInfo event)> callback);
/// TSL_NET_Acc_SetEventCallbackFull with a std::function; an empty function
/// unsubscribes.
TSL_API int TSL_NET_Acc_SetEventCallbackFull(int handle,
                                             std::function<void(int handle, Np_AccEventInfo event)> callback);
#endif
