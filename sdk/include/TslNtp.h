/// \file TslNtp.h
/// NTP time servers (type 103): the `TSL_NET_Ntp_*` export and `Np_Ntp*`
/// record. Besides the operations every device answers (TslDev.h), a time
/// server tells where its satellite receiver is. It pushes no events.
#pragma once

#include "TslDev.h"

#pragma pack(push, 1)

/// The satellite receiver's location and reception (128 bytes). The texts are
/// NUL-terminated, at most 15 characters, formatted by the device.
typedef struct Np_NtpLocationInfo {
    char eastWest[16];       ///< East or west hemisphere.
    char longitude[16];      ///< Longitude.
    char southNorth[16];     ///< South or north hemisphere.
    char latitude[16];       ///< Latitude.
    char antennaStatus[16];  ///< Antenna status.
    char satelliteType[16];  ///< Satellite system.
    int32_t satelliteNum;    ///< Number of satellites received.
    uint8_t reserved[28];    ///< Not interpreted.
} TSL_PACKED Np_NtpLocationInfo;
TSL_CHECK_SIZE(Np_NtpLocationInfo, 128);
TSL_CHECK_OFFSET(Np_NtpLocationInfo, southNorth, 32);
TSL_CHECK_OFFSET(Np_NtpLocationInfo, satelliteType, 80);
TSL_CHECK_OFFSET(Np_NtpLocationInfo, satelliteNum, 96);

#pragma pack(pop)

/// Reads the satellite receiver's location into `info` (128 bytes); what the
/// record held before is not sent. Waits for the answer, at most the login's
/// time-out.
/// \return 0, or a status as for every operation (TslDev.h);
///         ERR_DEVICE_TYPE (-2), nothing sent, for a device of another family.
TSL_EXTERN_C TSL_API int TSL_NET_Ntp_GetDevicLocationInfo(int handle, Np_NtpLocationInfo* info);
