/// \file TslDefs.h
/// Status codes, device type codes and the macros every header of the SDK
/// uses. Included by every other header; a caller includes Tessaly.h.
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(TSL_BUILDING_LIBRARY)
#define TSL_API __attribute__((visibility("default")))
#else
/// Marks an export; visible from the library only when it builds itself.
#define TSL_API
#endif

#ifdef __cplusplus
/// Gives the function-pointer exports undecorated names, so a C caller links.
#define TSL_EXTERN_C extern "C"
#else
#define TSL_EXTERN_C
#endif

/// Status of every export: 0 (or, from TSL_NET_DEV_Login, a handle) is
/// success. Codes -1 to -18 are the SDK's own; a device that refuses a
/// request with its code c gives -1000 - c, so -1001 to -1048 are the
/// device's codes 1 to 48 (a code above 48 comes back the same way, without
/// a name). TSL_NET_DEV_GetErrorCodeStr gives the text of each.
#ifdef __cplusplus
enum ErrorCode : int32_t {
#else
enum ErrorCode {
#endif
    ERR_SUCCESS = 0,                         ///< Success.
    ERR_INVALID_HANDLE = -1,                 ///< No logged-in device has this handle.
    ERR_DEVICE_TYPE = -2,                    ///< Type code outside 100 to 105, or a device of another family.
    ERR_CONNECT_TIMEOUT = -3,                ///< No connection within the login's time-out.
    ERR_RESPONSE_TIMEOUT = -4,               ///< No answer within the login's time-out.
    ERR_RESPONSE_CMD_MISMATCH = -5,          ///< The reply is to another command.
    ERR_RESPONSE_DECODE = -6,                ///< The reply cannot be deciphered.
    ERR_REQUEST_ENCODE = -7,                 ///< The request cannot be enciphered.
    ERR_REQUEST_SEND = -8,                   ///< The request could not be sent.
    ERR_FILE_OPEN = -9,                      ///< A file cannot be opened, read or written.
    ERR_UPGRADE_INTERRUPTED = -10,           ///< Upgrade stopped by the caller.
    ERR_SOCKET_CREATE = -11,                 ///< No socket could be created.
    ERR_EXPORT_STOPPED = -12,                ///< Configuration export stopped by the caller.
    ERR_IMPORT_STOPPED = -13,                ///< Configuration import stopped by the caller.
    ERR_FILE_PARSE = -14,                    ///< A file's content is not in the expected form.
    ERR_SOCKET_NOT_CONNECTED = -15,          ///< The connection ended before or during the request.
    ERR_ADDRESS_CONVERT = -16,               ///< A network address cannot be converted.
    ERR_RESPONSE_LENGTH = -17,               ///< The reply's record has the wrong size.
    ERR_SDK_UNKNOWN = -18,                   ///< Failure inside the SDK, or an argument it refuses.
    ERR_DEV_GENERAL = -1001,                 ///< Device: general error.
    ERR_DEV_VERSION_MISMATCH = -1002,        ///< Device: protocol version differs.
    ERR_DEV_TYPE_MISMATCH = -1003,           ///< Device: device type differs.
    ERR_DEV_INVALID_COMMAND = -1004,         ///< Device: unknown command.
    ERR_DEV_LENGTH_MISMATCH = -1005,         ///< Device: request of the wrong length.
    ERR_DEV_INVALID_PARAM = -1006,           ///< Device: invalid parameter.
    ERR_DEV_BAD_CREDENTIALS = -1007,         ///< Device: wrong user name or password.
    ERR_DEV_NOT_FOUND = -1008,               ///< Device: no such entry.
    ERR_DEV_STORAGE_FULL = -1009,            ///< Device: storage full.
    ERR_DEV_NOT_LOGGED_IN = -1010,           ///< Device: not logged in.
    ERR_DEV_OUT_OF_MEMORY = -1011,           ///< Device: out of memory.
    ERR_DEV_UPGRADING = -1012,               ///< Device: an upgrade is running.
    ERR_DEV_MAX_CLIENTS = -1013,             ///< Device: no room for another client.
    ERR_DEV_DOOR_NUMBER = -1014,             ///< Device: wrong door number.
    ERR_DEV_WORK_MODE = -1015,               ///< Device: wrong work mode.
    ERR_DEV_CARD_NUMBER = -1016,             ///< Device: wrong card number.
    ERR_DEV_INVALID_MAC = -1017,             ///< Device: invalid MAC address.
    ERR_DEV_INVALID_PORT = -1018,            ///< Device: invalid port.
    ERR_DEV_INVALID_IP_VERSION = -1019,      ///< Device: invalid IP version.
    ERR_DEV_INVALID_IP = -1020,              ///< Device: invalid IP address.
    ERR_DEV_SUBNET_MASK = -1021,             ///< Device: wrong subnet mask.
    ERR_DEV_INVALID_GATEWAY = -1022,         ///< Device: invalid gateway.
    ERR_DEV_IP_GATEWAY_SUBNET = -1023,       ///< Device: address and gateway in two subnets.
    ERR_DEV_MAX_EVENT_LINKS = -1024,         ///< Device: no room for another event link.
    ERR_DEV_WEAK_PASSWORD = -1025,           ///< Device: password not complex enough.
    ERR_DEV_NOT_ACTIVATED = -1026,           ///< Device: not activated.
    ERR_DEV_BINDING_MISMATCH = -1027,        ///< Device: caller not among the bound IP/MAC.
    ERR_DEV_MAX_USERS = -1028,               ///< Device: no room for another user.
    ERR_DEV_NO_SUCH_USER = -1029,            ///< Device: no such user.
    ERR_DEV_NO_PERMISSION = -1030,           ///< Device: permission denied.
    ERR_DEV_NOT_ALLOWED = -1031,             ///< Device: not allowed.
    ERR_DEV_MAX_CARD_GROUPS = -1032,         ///< Device: too many card groups.
    ERR_DEV_SENSOR_OFFLINE = -1033,          ///< Device: sensor offline.
    ERR_DEV_DUPLICATE_IP = -1034,            ///< Device: IP address taken.
    ERR_DEV_DUPLICATE_MAC = -1035,           ///< Device: MAC address taken.
    ERR_DEV_DUPLICATE_USER = -1036,          ///< Device: user name taken.
    ERR_DEV_UPGRADE_CHECKSUM = -1037,        ///< Device: wrong upgrade checksum.
    ERR_DEV_UPGRADE_DEVICE_TYPE = -1038,     ///< Device: upgrade for another type.
    ERR_DEV_SD_CARD = -1039,                 ///< Device: SD card error.
    ERR_DEV_INVALID_RS485_PORT = -1040,      ///< Device: invalid RS485 port.
    ERR_DEV_INVALID_DEVICE_TYPE = -1041,     ///< Device: invalid device type.
    ERR_DEV_CONFIG_MISMATCH = -1042,         ///< Device: configuration differs.
    ERR_DEV_INVALID_REGISTER_COUNT = -1043,  ///< Device: invalid register count.
    ERR_DEV_INVALID_CHANNEL = -1044,         ///< Device: invalid channel.
    ERR_DEV_UPPER_BELOW_LOWER = -1045,       ///< Device: upper below lower threshold.
    ERR_DEV_UPPER_EQUALS_LOWER = -1046,      ///< Device: upper equals lower threshold.
    ERR_DEV_INVALID_HYSTERESIS = -1047,      ///< Device: invalid alarm hysteresis.
    ERR_DEV_INVALID_THRESHOLD_TYPE = -1048,  ///< Device: invalid threshold type.
};

/// Device type codes: the `deviceType` of TSL_NET_DEV_Login and of a search.
#ifdef __cplusplus
enum TslDeviceType : int32_t {
#else
enum TslDeviceType {
#endif
    TSL_DEVICE_ACC = 100,  ///< Access controller.
    TSL_DEVICE_IOT = 101,  ///< IoT input/output device.
    TSL_DEVICE_FSU = 102,  ///< Power and environment monitoring unit.
    TSL_DEVICE_NTP = 103,  ///< NTP time server.
    TSL_DEVICE_FPR = 104,  ///< Fingerprint reader.
    TSL_DEVICE_UIT = 105,  ///< Fire-alarm user information transmission device.
};

/// Records cross the interface byte-packed: their sizes are part of the
/// protocol.
#define TSL_PACKED __attribute__((packed))

#ifdef __cplusplus
#include <cstddef>
/// Fails the build where record T is not n bytes long.
#define TSL_CHECK_SIZE(T, n) static_assert(sizeof(T) == (n), #T " size")
/// Fails the build where field f of record T does not start at byte n.
#define TSL_CHECK_OFFSET(T, f, n) static_assert(offsetof(T, f) == (n), #T "." #f " offset")
#else
#define TSL_CHECK_SIZE(T, n) _Static_assert(sizeof(T) == (n), #T " size")
#define TSL_CHECK_OFFSET(T, f, n) _Static_assert(__builtin_offsetof(T, f) == (n), #T "." #f " offset")
#endif
