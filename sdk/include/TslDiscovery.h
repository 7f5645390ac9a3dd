/// \file TslDiscovery.h
/// Finding devices on the local network and setting their network without a
/// login, by UDP broadcast to port 7000 from every local IPv4 address.
/// Neither needs TSL_NET_DEV_Login; one search or setup runs at a time, a
/// second caller waits for the first.
#pragma once

#include "TslDefs.h"

/// One device found by a search (288 bytes). Text fields hold NUL-terminated
/// text.
typedef struct TSL_PACKED Np_SearchInfo {
    char serialNumber[48];     ///< Serial number.
    char deviceName[32];       ///< Device name.
    char deviceTypeName[32];   ///< Device type as text.
    char firmwareVersion[40];  ///< Firmware version.
    uint32_t port;             ///< TCP port to log in on.
    char mac[20];              ///< MAC address; one record per MAC, replies merged by it.
    char ip[16];               ///< IPv4 address, dotted decimal.
    char subnetMask[16];       ///< Subnet mask, dotted decimal.
    char gateway[16];          ///< Default gateway, dotted decimal.
    /// 0: not activated, the device still needs its first password (its login
    /// then fails with ERR_DEV_NOT_ACTIVATED); any other value: activated.
    uint8_t activated;
    char client1[16];          ///< The device's first client entry, as text.
    char client2[16];          ///< The device's second client entry, as text.
    char hardwareVersion[16];  ///< Hardware version.
    uint32_t deviceType;       ///< Type code, 100 to 105 (TslDeviceType).
    uint8_t reserved[11];      ///< Not interpreted.
} Np_SearchInfo;

TSL_CHECK_SIZE(Np_SearchInfo, 288);
TSL_CHECK_OFFSET(Np_SearchInfo, deviceName, 48);
TSL_CHECK_OFFSET(Np_SearchInfo, deviceTypeName, 80);
TSL_CHECK_OFFSET(Np_SearchInfo, firmwareVersion, 112);
TSL_CHECK_OFFSET(Np_SearchInfo, port, 152);
TSL_CHECK_OFFSET(Np_SearchInfo, mac, 156);
TSL_CHECK_OFFSET(Np_SearchInfo, ip, 176);
TSL_CHECK_OFFSET(Np_SearchInfo, subnetMask, 192);
TSL_CHECK_OFFSET(Np_SearchInfo, gateway, 208);
TSL_CHECK_OFFSET(Np_SearchInfo, activated, 224);
TSL_CHECK_OFFSET(Np_SearchInfo, client1, 225);
TSL_CHECK_OFFSET(Np_SearchInfo, client2, 241);
TSL_CHECK_OFFSET(Np_SearchInfo, hardwareVersion, 257);
TSL_CHECK_OFFSET(Np_SearchInfo, deviceType, 273);
TSL_CHECK_OFFSET(Np_SearchInfo, reserved, 277);

/// New network settings for a device on the local network (112 bytes),
/// for TSL_NET_DEV_SetNetworkInfo. The SDK neither fills nor reads any of it:
/// the bytes are broadcast as the caller gives them, and their layout is the
/// one the device's firmware defines (the desktop program does not use it).
typedef struct TSL_PACKED Np_NetworkInfo {
    uint8_t data[112];  ///< As the device's firmware lays it out.
} Np_NetworkInfo;

TSL_CHECK_SIZE(Np_NetworkInfo, 112);

/// Finds the devices on the local network: broadcasts a search for
/// `deviceType` (0: every type) from every local IPv4 address and collects
/// the answers for 300 ms, then returns. Answers that do not decode or carry
/// a failure are left out; a device that answers twice is listed once.
/// \param list Receives at most 256 records, in MAC order: room for 256
///        (73,728 bytes) or for as many as the caller accepts of `count`.
/// \param count Receives the number of devices found, which may exceed 256;
///        may be null.
/// \param deviceType 100 to 105, or 0 for every type.
/// \return 0; ERR_SDK_UNKNOWN (-18) when the search itself failed, `count`
///         then 0.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_Search(Np_SearchInfo* list, int* count, int deviceType);

/// Broadcasts new network settings from every local IPv4 address and waits
/// 300 ms for an answer; the first local address with an answer decides.
/// \return 0 when a device accepted them; -1000 - c when it refused with its
///         code c; ERR_RESPONSE_TIMEOUT (-4) without an answer;
///         ERR_RESPONSE_DECODE (-6) for an answer that does not decode;
///         ERR_REQUEST_ENCODE (-7) when the request cannot be enciphered.
TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetNetworkInfo(Np_NetworkInfo info);
