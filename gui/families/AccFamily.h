// Access controllers, as the desktop program knows them besides their pages
// (gui/pages/access).
#pragma once

#include <array>
#include <functional>
#include <utility>

#include "FamilyTraits.h"
#include "TslAcc.h"

template <>
struct FamilyTraits<Family::Acc> {
    static constexpr const char* name = "门禁设备";
    static constexpr bool logNamesUser = false;

    struct Events {
        using Record = Np_AccEventInfo;
        static constexpr Column columns[] = {
            EVENT_COLUMN("事件号", Cell::Integer, Record, eventCode),
            EVENT_COLUMN("事件类型", Cell::EventText, Record, eventCode),
            EVENT_COLUMN("触发时间", Cell::Time, Record, time),
            EVENT_COLUMN("门号", Cell::Byte, Record, doorNo),
            EVENT_COLUMN("卡号", Cell::DeviceText, Record, cardNo),
            EVENT_COLUMN("动作", Cell::Direction, Record, direction),
        };
        static constexpr bool fullSubscription = true;
        static constexpr bool keepsSubscription = false;
        static int subscribe(int handle, std::function<void(int, Record)> callback, bool full) {
            return full ? TSL_NET_Acc_SetEventCallbackFull(handle, std::move(callback))
                        : TSL_NET_Acc_SetEventCallback(handle, std::move(callback));
        }
        static int unsubscribe(int handle) {
            return TSL_NET_Acc_SetEventCallback(handle, static_cast<TSL_AccEventCallback>(nullptr));
        }
    };

    struct StoredEvents {
        using List = Np_AccEventList;
        static constexpr std::array<const char*, 0> exportHeaders{};
        static int fetch(int handle, const Np_EventQuery& query, List* list) {
            return TSL_NET_Acc_GetEvent(handle, query, list);
        }
    };
};
