/// \file TslDev.h
/// The library-wide exports and the operations every device answers
/// (`TSL_NET_DEV_*`), with their records.
///
/// Every export that takes a handle works on the caller's thread and, where
/// it asks the device something, waits for the answer: at most the time-out
/// given to TSL_NET_DEV_Login for that device. Besides its own codes, each
/// such export returns ERR_INVALID_HANDLE (-1) for a handle no device has,
/// ERR_RESPONSE_TIMEOUT (-4) when the device does not answer in time,
/// ERR_SOCKET_NOT_CONNECTED (-15) at once when the connection has ended or
/// ends while it waits, ERR_REQUEST_SEND (-8), ERR_RESPONSE_CMD_MISMATCH
/// (-5), ERR_RESPONSE_DECODE (-6), ERR_RESPONSE_LENGTH (-17) for a reply
/// record of the wrong size, and -1000 - c when the device refuses with its
/// code c. A record given by pointer is written only on success, and whole.
#pragma once

#include "TslDefs.h"
#include "TslDiscovery.h"

#ifdef __cplusplus
#include <functional>
#endif

#pragma pack(push, 1)

/// A device date and time (8 bytes); shown as `"%04d-%02d-%02d %02d:%02d:%02d"`.
typedef struct Np_Time {
    uint16_t year;     ///< Full year, such as 2024.
    uint8_t month;     ///< 1 to 12.
    uint8_t day;       ///< 1 to 31.
    uint8_t hour;      ///< 0 to 23.
    uint8_t minute;    ///< 0 to 59.
    uint8_t second;    ///< 0 to 59.
    uint8_t reserved;  ///< Zero.
} TSL_PACKED Np_Time;
TSL_CHECK_SIZE(Np_Time, 8);

/// A device date (4 bytes).
typedef struct Np_Date {
    uint16_t year;  ///< Full year.
    uint8_t month;  ///< 1 to 12.
    uint8_t day;    ///< 1 to 31.
} TSL_PACKED Np_Date;
TSL_CHECK_SIZE(Np_Date, 4);

/// The 128-byte reply of a login, copied whole on success; the SDK reads none
/// of it. Bytes 55 to 127 describe the device (the desktop program keeps them
/// as the device's information block); byte 122 is the number of channels per
/// serial port of a monitoring unit (type 102). The other bytes are the
/// device's own.
typedef struct Np_LoginInfo {
    uint8_t data[128];  ///< As the device sent it.
} TSL_PACKED Np_LoginInfo;
TSL_CHECK_SIZE(Np_LoginInfo, 128);

/// The device's base information (208 bytes); every field is NUL-terminated
/// text.
typedef struct Np_DeviceInfo {
    char serialNo[48];         ///< Serial number.
    char deviceName[32];       ///< Device name.
    char deviceModel[32];      ///< Device model.
    char mac[18];              ///< MAC address, such as "00:11:22:33:44:55".
    char protocolVersion[8];   ///< Version of the device protocol.
    char firmwareVersion[40];  ///< Firmware version.
    char hardwareVersion[30];  ///< Hardware version.
} TSL_PACKED Np_DeviceInfo;
TSL_CHECK_SIZE(Np_DeviceInfo, 208);
TSL_CHECK_OFFSET(Np_DeviceInfo, deviceModel, 80);
TSL_CHECK_OFFSET(Np_DeviceInfo, mac, 112);
TSL_CHECK_OFFSET(Np_DeviceInfo, protocolVersion, 130);
TSL_CHECK_OFFSET(Np_DeviceInfo, firmwareVersion, 138);
TSL_CHECK_OFFSET(Np_DeviceInfo, hardwareVersion, 178);

/// The device's name and model (80 bytes).
typedef struct Np_DeviceNameInfo {
    char name[32];         ///< Device name, UTF-8; no NUL when it fills the field.
    char model[32];        ///< Device model, UTF-8; no NUL when it fills the field.
    uint8_t reserved[16];  ///< Zero.
} TSL_PACKED Np_DeviceNameInfo;
TSL_CHECK_SIZE(Np_DeviceNameInfo, 80);

/// The settings of one of the device's two network interfaces (80 bytes).
typedef struct Np_DeviceNetworkInfo {
    uint8_t mode;           ///< Address mode: 0 manual, 1 automatic.
    uint8_t reserved1;      ///< Zero.
    char ip[16];            ///< IPv4 address, dotted decimal text.
    char mask[16];          ///< Subnet mask, dotted decimal text.
    char gateway[16];       ///< Default gateway, dotted decimal text.
    int32_t port;           ///< TCP port the device listens on.
    uint8_t reserved2[26];  ///< Zero.
} TSL_PACKED Np_DeviceNetworkInfo;
TSL_CHECK_SIZE(Np_DeviceNetworkInfo, 80);
TSL_CHECK_OFFSET(Np_DeviceNetworkInfo, port, 50);

/// The line settings of one RS485 port (16 bytes).
typedef struct Np_Rs485Port {
    int32_t baudRate;  ///< Bits per second, such as 9600.
    int32_t dataBits;  ///< Data bits per character.
    int32_t stopBits;  ///< Stop bits per character.
    int32_t parity;    ///< 0 none, 1 even, 2 odd.
} TSL_PACKED Np_Rs485Port;
TSL_CHECK_SIZE(Np_Rs485Port, 16);

/// The device's two RS485 ports (48 bytes).
typedef struct Np_DeviceRs485Info {
    Np_Rs485Port upstream;    ///< The upstream port.
    Np_Rs485Port downstream;  ///< The downstream port.
    uint8_t reserved[16];     ///< Zero.
} TSL_PACKED Np_DeviceRs485Info;
TSL_CHECK_SIZE(Np_DeviceRs485Info, 48);

/// The device's NTP client settings (48 bytes); `serverPort` is unaligned.
typedef struct Np_NtpInfo {
    uint8_t enable;        ///< 1: the device sets its clock from the server; 0: it does not.
    char serverIp[16];     ///< NTP server, IPv4 dotted decimal text.
    int32_t serverPort;    ///< NTP server's UDP port.
    uint8_t reserved[27];  ///< Zero.
} TSL_PACKED Np_NtpInfo;
TSL_CHECK_SIZE(Np_NtpInfo, 48);
TSL_CHECK_OFFSET(Np_NtpInfo, serverPort, 17);

/// One time span of a day (8 bytes), from start to end.
typedef struct Np_TimeSegment {
    uint8_t startHour;    ///< 0 to 23.
    uint8_t startMinute;  ///< 0 to 59.
    uint8_t startSecond;  ///< 0 to 59.
    uint8_t reserved1;    ///< Zero.
    uint8_t endHour;      ///< 0 to 23.
    uint8_t endMinute;    ///< 0 to 59.
    uint8_t endSecond;    ///< 0 to 59.
    uint8_t reserved2;    ///< Zero.
} TSL_PACKED Np_TimeSegment;
TSL_CHECK_SIZE(Np_TimeSegment, 8);

/// One day of a week plan (41 bytes).
typedef struct Np_PlanDay {
    uint8_t weekday;             ///< The day this block describes: 0 Sunday to 6 Saturday.
    Np_TimeSegment segments[5];  ///< Up to five time spans of that day.
} TSL_PACKED Np_PlanDay;
TSL_CHECK_SIZE(Np_PlanDay, 41);

/// One week plan (320 bytes). Keyed: its first two bytes, `id`, select the
/// plan TSL_NET_DEV_GetWeekPlan reads.
typedef struct Np_WeekPlan {
    uint16_t id;  ///< Plan id; the key.
    /// Seven day blocks; each names its own weekday, so their order is free
    /// (the desktop program sends the block of weekday d in place d).
    Np_PlanDay days[7];
    uint8_t reserved[31];  ///< Zero.
} TSL_PACKED Np_WeekPlan;
TSL_CHECK_SIZE(Np_WeekPlan, 320);
TSL_CHECK_OFFSET(Np_WeekPlan, reserved, 289);

/// One holiday plan (80 bytes): time spans that hold on every day of a date
/// range. Keyed: its first two bytes, `id`, select the plan
/// TSL_NET_DEV_GetHolidayPlan reads.
typedef struct Np_HolidayPlan {
    uint16_t id;                 ///< Plan id; the key.
    Np_Date startDate;           ///< First day of the range.
    Np_Date endDate;             ///< Last day of the range.
    Np_TimeSegment segments[5];  ///< Up to five time spans of each day.
    uint8_t reserved[30];        ///< Zero.
} TSL_PACKED Np_HolidayPlan;
TSL_CHECK_SIZE(Np_HolidayPlan, 80);
TSL_CHECK_OFFSET(Np_HolidayPlan, segments, 10);

/// One plan template (112 bytes): a week plan with its holiday plans, which
/// door and output rules name by the template's id. Keyed: its first two
/// bytes, `id`, select the template TSL_NET_DEV_GetPlanTemplate reads.
typedef struct Np_PlanTemplate {
    uint16_t id;                  ///< Template id; the key.
    uint16_t weekPlanId;          ///< The week plan it uses.
    uint16_t holidayPlanIds[24];  ///< The holiday plans it uses; 0 marks an unused place.
    char name[60];                ///< Template name, NUL-terminated UTF-8.
} TSL_PACKED Np_PlanTemplate;
TSL_CHECK_SIZE(Np_PlanTemplate, 112);
TSL_CHECK_OFFSET(Np_PlanTemplate, name, 52);

/// Which ids TSL_NET_DEV_GetIdList lists (32 bytes).
typedef struct Np_IdListQuery {
    /// 0 linkage tasks, 1 multi-card combinations, 2 plan templates, 3 week plans,
    /// 4 holiday plans, 5 work modes.
    uint32_t kind;
    uint8_t reserved[28];  ///< Zero.
} TSL_PACKED Np_IdListQuery;
TSL_CHECK_SIZE(Np_IdListQuery, 32);

/// The ids of one kind that the device holds (288 bytes).
typedef struct Np_IdList {
    uint32_t value;    ///< The device's own; not needed to read the list.
    uint32_t count;    ///< Number of ids in `ids`.
    uint8_t ids[280];  ///< The ids, one byte each, `count` of them.
} TSL_PACKED Np_IdList;
TSL_CHECK_SIZE(Np_IdList, 288);

/// The query of every log and stored-event page (48 bytes), common and of
/// each family.
typedef struct Np_EventQuery {
    Np_Time startTime;     ///< First moment of the range.
    Np_Time endTime;       ///< Last moment of the range.
    int32_t pageNo;        ///< The page to read, from 1.
    int32_t pageSize;      ///< Records per page; a page holds at most 5.
    uint8_t reserved[24];  ///< Zero.
} TSL_PACKED Np_EventQuery;
TSL_CHECK_SIZE(Np_EventQuery, 48);

/// Head of every log and event page (12 bytes); the page's records follow
/// it. The range holds ceil(total / 5) pages of five.
typedef struct Np_ListHead {
    int32_t total;   ///< Records in the query's time range.
    int32_t pageNo;  ///< The page this is, from 1.
    int32_t count;   ///< Records in this page; only these many are meaningful.
} TSL_PACKED Np_ListHead;
TSL_CHECK_SIZE(Np_ListHead, 12);

/// One record of the device's log (128 bytes).
typedef struct Np_LogInfo {
    char ipAddress[16];  ///< IPv4 address of the client that caused it.
    int32_t logType;     ///< 1 system operation, 2 configuration, 4 event.
    Np_Time time;        ///< When it happened.
    char userName[64];   ///< The user logged in, NUL-terminated (UTF-8, or the local 8-bit code page).
    char content[36];    ///< What happened, NUL-terminated text.
} TSL_PACKED Np_LogInfo;
TSL_CHECK_SIZE(Np_LogInfo, 128);
TSL_CHECK_OFFSET(Np_LogInfo, time, 20);
TSL_CHECK_OFFSET(Np_LogInfo, userName, 28);
TSL_CHECK_OFFSET(Np_LogInfo, content, 92);

/// One page of the device's log (652 bytes): the head of Np_ListHead, then
/// room for five records.
typedef struct Np_LogList {
    int32_t total;          ///< Records in the query's time range.
    int32_t pageNo;         ///< The page this is, from 1.
    int32_t count;          ///< Meaningful entries of `records`.
    Np_LogInfo records[5];  ///< The page's records, `count` of them.
} TSL_PACKED Np_LogList;
TSL_CHECK_SIZE(Np_LogList, 652);

#pragma pack(pop)

/// Called once when a logged-in device is lost: its connection ended without
/// TSL_NET_DEV_Logout (the device closed it, the network failed, or two
/// heartbeats went unanswered), or a Reboot, Format or Restore succeeded.
/// A lost connection calls it on one of the SDK's 16 worker threads, after
/// every event the device sent before the loss, and no event comes after it;
/// the three operations call it on the caller's thread before they return,
/// dropping the events still waiting to be delivered. The
/// handle is free again right after it returns, and the next login may get
/// it. Once TSL_NET_DEV_Logout has returned it is not called; a Logout from
/// another thread while it runs returns after it. `context` is the value
/// TSL_NET_DEV_SetContext set last, read at the call.
typedef void (*TSL_DisconnectCallback)(int handle, void* context);
/// Progress of a file transfer: `value` > 0 is progress (an upgrade or import:
/// hundredths of a percent, 1 to 10,000; an export: blocks written), 0 the
/// end of a transfer that succeeded, < 0 the status it failed with; 0 or a
/// failure is always the last call. It runs on the thread that runs the
/// transfer: the caller's, or a thread of the transfer's own for the
/// asynchronous forms.
/// `context` is the value TSL_NET_DEV_SetContext set last, read at each call.
typedef void (*TSL_ProgressCallback)(int handle, int value, void* context);

/// Does nothing: the library sets itself up when it is loaded.
/// \return 0.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Init(void);
/// Starts the SDK's log: `log/Tessaly.log` in the folder of `path` (pass the
/// program's own path, argv[0]). Nothing is logged before; a null path
/// changes nothing. A new file is begun on a new day and past 50 MiB, the
/// previous one moved into a folder of its day.
/// \return 0.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetLogPath(const char* path);
/// Writes a line of the caller's own into the SDK's log, at `level` (0 ERROR,
/// 1 WARN, 2 INFO, 3 DEBUG, 4 TRACE). The text stays one record: a carriage
/// return or line feed in it is written as the two characters backslash and
/// r or n, a backslash is doubled, and a text longer than 8,191 bytes is cut
/// on a whole character. Before the log is started, for a null text or
/// another level, nothing is written.
/// \return 0.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_WriteLog(int level, const char* text);
/// The text of a status code, NUL-terminated UTF-8 (Chinese), for any code:
/// one that has none gets "未定义的错误类型". Needs no device.
/// \return A pointer valid for the life of the process; not to be freed.
TSL_EXTERN_C TSL_API const char* TSL_NET_DEV_GetErrorCodeStr(int code);

/// Connects to a device and logs in. Waits up to `timeoutMs` for the TCP
/// connection and again up to `timeoutMs` for the login's answer. The same
/// time-out then bounds every request to this device and is its heartbeat
/// interval: two heartbeats without an answer end the connection, which
/// reaches the caller through the disconnect callback.
/// \param deviceType The device's family: 100 to 105 (TslDeviceType).
/// \param ip The device's IPv4 address, dotted decimal.
/// \param port The device's TCP port, 1 to 65535.
/// \param user User name; at most 15 bytes are sent.
/// \param password Password; at most 15 bytes are sent.
/// \param timeoutMs Time-out in milliseconds, for the connect, each request
///        and the heartbeat; the examples use 5000.
/// \param info Receives the 128-byte Np_LoginInfo on success; may be null.
/// \return A handle from 1 to 256 that names the device in every later call;
///         0 when all 256 handles are in use (the device is then not logged
///         in); ERR_DEVICE_TYPE (-2) for another type code, without
///         connecting; ERR_CONNECT_TIMEOUT (-3) when no connection is made or
///         the port is out of range; ERR_DEV_BAD_CREDENTIALS (-1007),
///         ERR_DEV_NOT_ACTIVATED (-1026) or another device code; the request
///         failures of any operation (-4, -5, -6, -8, -15, -17);
///         ERR_SDK_UNKNOWN (-18) when a thread the device needs cannot be
///         started (the process's thread limit).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Login(int deviceType, const char* ip, int port, const char* user,
                                           const char* password, int timeoutMs, Np_LoginInfo* info);
/// Logs out: closes the connection without telling the device and frees the
/// handle. The disconnect callback is not called, nor any other callback of
/// this login afterwards (an asynchronous transfer still running reports
/// nothing more). Returns once the callbacks of this login that were running
/// have returned, those of the calling thread aside: called from inside the
/// disconnect callback, it neither waits for it nor frees the handle, which
/// is freed right after that callback returns.
/// \return 0, also when the device was lost at the same moment (a disconnect
///         callback that had begun has then returned); ERR_INVALID_HANDLE (-1)
///         for a handle no longer in the table, as after its loss was
///         reported.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Logout(int handle);
/// Forgets every logged-in device and closes its connection, sending nothing
/// to it. Returns once no callback of those devices is running; none is
/// called afterwards. Call it before the program ends.
/// \return 0.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Cleanup(void);
/// Stores a value of the caller's for the function-pointer callbacks of this
/// device. The disconnect and progress callbacks read it at each call; an
/// event or data callback gets the value stored when it was set.
/// \return 0, or ERR_INVALID_HANDLE (-1).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetContext(int handle, void* context);
/// Sets the function called when this device is lost (TSL_DisconnectCallback);
/// null clears it. Sends nothing.
/// \return 0, or ERR_INVALID_HANDLE (-1), also for a device whose loss is
///         being reported at that moment.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDisconnectCallback(int handle, TSL_DisconnectCallback callback);

/// Reads the device's clock into `time` (8 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetTime(int handle, Np_Time* time);
/// Sets the device's clock.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetTime(int handle, Np_Time time);
/// Reads the device's NTP client settings into `info` (48 bytes); what the
/// record held before is not sent.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetNtpInfo(int handle, Np_NtpInfo* info);
/// Sets the device's NTP client settings.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetNtpInfo(int handle, Np_NtpInfo info);
/// Reads the plan template whose id the caller put in `plan->id`; the reply
/// overwrites the whole record (112 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetPlanTemplate(int handle, Np_PlanTemplate* plan);
/// Deletes the plan template `id`; only its low 16 bits are sent.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_DeletePlanTemplate(int handle, int id);
/// Stores a plan template under its `id`.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetPlanTemplate(int handle, Np_PlanTemplate plan);
/// Deletes every plan template.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ClearPlanTemplate(int handle);
/// Reads the week plan whose id the caller put in `plan->id`; the reply
/// overwrites the whole record (320 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetWeekPlan(int handle, Np_WeekPlan* plan);
/// Deletes the week plan `id`; only its low 16 bits are sent.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_DeleteWeekPlan(int handle, int id);
/// Stores a week plan under its `id`.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetWeekPlan(int handle, Np_WeekPlan plan);
/// Deletes every week plan.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ClearWeekPlan(int handle);
/// Reads the holiday plan whose id the caller put in `plan->id`; the reply
/// overwrites the whole record (80 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetHolidayPlan(int handle, Np_HolidayPlan* plan);
/// Deletes the holiday plan `id`; only its low 16 bits are sent.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_DeleteHolidayPlan(int handle, int id);
/// Stores a holiday plan under its `id`.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetHolidayPlan(int handle, Np_HolidayPlan plan);
/// Deletes every holiday plan.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ClearHolidayPlan(int handle);
/// Reads the device's base information into `info` (208 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetDeviceInfo(int handle, Np_DeviceInfo* info);
/// Writes the device's base information.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDeviceInfo(int handle, Np_DeviceInfo info);
/// Reads the device's name and model into `info` (80 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetDeviceNameInfo(int handle, Np_DeviceNameInfo* info);
/// Sets the device's name and model.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDeviceNameInfo(int handle, Np_DeviceNameInfo info);
/// Reads the settings of the first network interface into `info` (80 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetDeviceNetworkInfo(int handle, Np_DeviceNetworkInfo* info);
/// Sets the first network interface. New addresses take effect on the
/// device, which may end this connection.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDeviceNetworkInfo(int handle, Np_DeviceNetworkInfo info);
/// Reads the settings of the second network interface into `info` (80 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetDeviceNetworkInfo2(int handle, Np_DeviceNetworkInfo* info);
/// Sets the second network interface.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDeviceNetworkInfo2(int handle, Np_DeviceNetworkInfo info);
/// Reads the settings of both RS485 ports into `info` (48 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetDeviceRs485Info(int handle, Np_DeviceRs485Info* info);
/// Sets both RS485 ports.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetDeviceRs485Info(int handle, Np_DeviceRs485Info info);
/// Lists the ids of the entries of one kind the device holds (plans,
/// templates, linkage tasks, multi-card combinations, work modes) into
/// `list` (288 bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetIdList(int handle, Np_IdListQuery query, Np_IdList* list);
/// Reads one page of the device's log, as `query` asks, into `list` (652
/// bytes).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_GetLog(int handle, Np_EventQuery query, Np_LogList* list);
/// Deletes the device's log.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ClearLog(int handle);
/// Deletes the events the device has stored.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ClearEvent(int handle);
/// Changes the device's login password to `password`; at most 15 bytes are
/// sent, a longer text is cut. The connection stays logged in.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetPassword(int handle, const char* password);
/// Restarts the device. On success the device is logged out: its disconnect
/// callback runs on the caller's thread before this returns, and the handle
/// is free afterwards. On failure the device stays logged in.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Reboot(int handle);
/// Formats the device's storage. On success the device is logged out as by
/// TSL_NET_DEV_Reboot.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Format(int handle);
/// Restores the device's factory settings. On success the device is logged
/// out as by TSL_NET_DEV_Reboot.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Restore(int handle);
/// Switches the device's test control on or off and copies the device's
/// answer, 256 bytes of text, into `text`, which needs room for 256 bytes.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_TestControl(int handle, bool on, char* text);

/// Sends the firmware file at `path` to the device and waits for the whole
/// upgrade: the file goes in pieces of 1,024 bytes (51,200 to a fingerprint
/// reader), each waiting for the device's answer. Progress is hundredths of a
/// percent. Stops before the next piece once TSL_NET_DEV_StopUpgrade is
/// called. A null callback reports nothing.
/// \return 0 when the whole file was sent; ERR_FILE_OPEN (-9) when it
///         cannot be read or exceeds 4 GiB; ERR_UPGRADE_INTERRUPTED (-10)
///         when stopped; a request's failure as it came. The callback's last
///         value is the same.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_StartUpgrade(int handle, const char* path,
                                                  TSL_ProgressCallback callback);
/// TSL_NET_DEV_StartUpgrade on a thread of its own: copies the path and
/// returns at once. The outcome reaches the caller only through the
/// callback, whose last value is the status.
/// \return 0 once started, ERR_INVALID_HANDLE (-1), or ERR_SDK_UNKNOWN (-18)
///         when no thread could be started (then nothing is called back).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_StartUpgradeAsync(int handle, const char* path,
                                                       TSL_ProgressCallback callback);
/// Saves the device's configuration to `path` and waits for it: blocks of
/// 1,028 bytes, one request each, until the device marks the last. Progress
/// is the number of blocks written. The file is written beside the target
/// and replaces it only when complete, so a failed or stopped export leaves
/// the previous file as it was (see "Using the SDK" in the README for when it
/// is written in place). Stops after the current block once
/// TSL_NET_DEV_StopExportConfigFile is called.
/// \return 0; ERR_FILE_OPEN (-9) when the file cannot be written;
///         ERR_EXPORT_STOPPED (-12) when stopped; ERR_SDK_UNKNOWN (-18) when
///         the device sends blocks out of order; a request's failure as it
///         came. The callback's last value is the same.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ExportConfigFile(int handle, const char* path,
                                                      TSL_ProgressCallback callback);
/// TSL_NET_DEV_ExportConfigFile on a thread of its own: copies the path and
/// returns at once; the outcome comes only through the callback.
/// \return 0 once started, ERR_INVALID_HANDLE (-1), or ERR_SDK_UNKNOWN (-18)
///         when no thread could be started (then nothing is called back).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ExportConfigFileAsync(int handle, const char* path,
                                                           TSL_ProgressCallback callback);
/// Sends a configuration saved by TSL_NET_DEV_ExportConfigFile back to the
/// device and waits for it, block by block. Progress is hundredths of a
/// percent. Stops before the next block once TSL_NET_DEV_StopImportConfigFile
/// is called; blocks sent before stay on the device.
/// \return 0 (at once for an empty file); ERR_FILE_OPEN (-9) when the file
///         cannot be read or is not whole 1,028-byte blocks (at most 65,536);
///         ERR_IMPORT_STOPPED (-13) when stopped; a request's failure as it
///         came. The callback's last value is the same.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ImportConfigFile(int handle, const char* path,
                                                      TSL_ProgressCallback callback);
/// TSL_NET_DEV_ImportConfigFile on a thread of its own: copies the path and
/// returns at once; the outcome comes only through the callback.
/// \return 0 once started, ERR_INVALID_HANDLE (-1), or ERR_SDK_UNKNOWN (-18)
///         when no thread could be started (then nothing is called back).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_ImportConfigFileAsync(int handle, const char* path,
                                                           TSL_ProgressCallback callback);
/// Asks the device's running upgrade to stop before its next piece. Does not
/// wait.
/// \return 0; ERR_SDK_UNKNOWN (-18) when a stop is pending already (as it is
///         until an upgrade starts); ERR_INVALID_HANDLE (-1).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_StopUpgrade(int handle);
/// Asks the device's running configuration export to stop after its current
/// block. Does not wait. A request made while none runs is cleared by the
/// next export.
/// \return 0; ERR_SDK_UNKNOWN (-18) when a stop is pending already;
///         ERR_INVALID_HANDLE (-1).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_StopExportConfigFile(int handle);
/// Asks the device's running configuration import to stop before its next
/// block. Does not wait. A request made while none runs is cleared by the
/// next import.
/// \return 0; ERR_SDK_UNKNOWN (-18) when a stop is pending already;
///         ERR_INVALID_HANDLE (-1).
TSL_EXTERN_C TSL_API int TSL_NET_DEV_StopImportConfigFile(int handle);

#ifdef __cplusplus
/// TSL_NET_DEV_SetDisconnectCallback with a std::function, called with the
/// handle; an empty function clears it. Caller and library must share
/// compiler and standard library.
TSL_API int TSL_NET_DEV_SetDisconnectCallback(int handle, std::function<void(int handle)> callback);
/// TSL_NET_DEV_StartUpgrade with a std::function called with (handle, value).
TSL_API int TSL_NET_DEV_StartUpgrade(int handle, const char* path, std::function<void(int, int)> callback);
/// TSL_NET_DEV_StartUpgradeAsync with a std::function called with (handle, value).
TSL_API int TSL_NET_DEV_StartUpgradeAsync(int handle, const char* path,
                                          std::function<void(int, int)> callback);
/// TSL_NET_DEV_ExportConfigFile with a std::function called with (handle, value).
TSL_API int TSL_NET_DEV_ExportConfigFile(int handle, const char* path,
                                         std::function<void(int, int)> callback);
/// TSL_NET_DEV_ExportConfigFileAsync with a std::function called with (handle, value).
TSL_API int TSL_NET_DEV_ExportConfigFileAsync(int handle, const char* path,
                                              std::function<void(int, int)> callback);
/// TSL_NET_DEV_ImportConfigFile with a std::function called with (handle, value).
TSL_API int TSL_NET_DEV_ImportConfigFile(int handle, const char* path,
                                         std::function<void(int, int)> callback);
/// TSL_NET_DEV_ImportConfigFileAsync with a std::function called with (handle, value).
TSL_API int TSL_NET_DEV_ImportConfigFileAsync(int handle, const char* path,
                                              std::function<void(int, int)> callback);
#endif
