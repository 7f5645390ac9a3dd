// NTP time servers, as the desktop program knows them besides their page
// (gui/pages/fsu/FsuInfoForm): they push no events and store none.
#pragma once

#include "FamilyTraits.h"

template <>
struct FamilyTraits<Family::Ntp> {
    static constexpr const char* name = "NTP服务器";
    static constexpr bool logNamesUser = false;
    using Events = NoEvents;
    using StoredEvents = NoEvents;
};
