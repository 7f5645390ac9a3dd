// Power and environment monitoring units (FSU), as the desktop program knows
// them besides their pages (gui/pages/fsu).
#pragma once

#include <array>
#include <functional>
#include <utility>

#include "FamilyTraits.h"
#include "TslFsu.h"

template <>
struct FamilyTraits<Family::Fsu> {
    static constexpr const char* name = "动环设备";
    static constexpr bool logNamesUser = true;

    // Columns and code texts come from the shared monitoring bases, which the UIT family also
    // uses, so both families' event tables and texts agree.
    struct Events : ChannelEventColumns<Np_FsuEventInfo>, MonitoringEventTexts {
        using Record = Np_FsuEventInfo;
        static constexpr bool fullSubscription = true;
        static constexpr bool keepsSubscription = false;
        // The full flag picks the full-subscription setter over the real-time one; the callback is
        // moved in and the SDK's status is returned as is.
        static int subscribe(int handle, std::function<void(int, Record)> callback, bool full) {
            return full ? TSL_NET_FSU_SetEventCallbackFull(handle, std::move(callback))
                        : TSL_NET_FSU_SetEventCallback(handle, std::move(callback));
        }
        // Clears the callback through the real-time setter, even after a full subscription.
        static int unsubscribe(int handle) {
            return TSL_NET_FSU_SetEventCallback(handle, static_cast<TSL_FsuEventCallback>(nullptr));
        }
    };

    struct StoredEvents {
        using List = Np_FsuEventList;
        static constexpr std::array<const char*, 0> exportHeaders{};
        static int fetch(int handle, const Np_EventQuery& query, List* list) {
            return TSL_NET_FSU_GetEvent(handle, query, list);
        }
    };
};
