// Fire-alarm user information transmission devices (UIT), as the desktop
// program knows them besides their page (gui/pages/common/UitServerInfo).
#pragma once

#include <array>
#include <functional>
#include <utility>

#include "FamilyTraits.h"
#include "TslUit.h"

template <>
struct FamilyTraits<Family::Uit> {
    static constexpr const char* name = "用传";
    static constexpr bool logNamesUser = true;

    // Columns and code texts are the shared monitoring ones, as for FSU units, so the same code
    // shows the same text for both.
    struct Events : ChannelEventColumns<Np_UitEventInfo>, MonitoringEventTexts {
        using Record = Np_UitEventInfo;
        static constexpr bool fullSubscription = true;
        static constexpr bool keepsSubscription = false;
        // Full picks the full-subscription setter, else the real-time one; the callback is moved
        // in and the status is returned unchanged.
        static int subscribe(int handle, std::function<void(int, Record)> callback, bool full) {
            return full ? TSL_NET_UIT_SetEventCallbackFull(handle, std::move(callback))
                        : TSL_NET_UIT_SetEventCallback(handle, std::move(callback));
        }
        static int unsubscribe(int handle) {
            return TSL_NET_UIT_SetEventCallback(handle, static_cast<TSL_UitEventCallback>(nullptr));
        }
    };

    struct StoredEvents {
        using List = Np_UitEventList;
        // Empty, so the workbook takes the table's headers minus the event number: seven of the
        // eight channel columns.
        static constexpr std::array<const char*, 0> exportHeaders{};
        static int fetch(int handle, const Np_EventQuery& query, List* list) {
            return TSL_NET_UIT_GetEvent(handle, query, list);
        }
    };
};
