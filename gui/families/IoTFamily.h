// IoT input/output devices, as the desktop program knows them besides their
// pages (gui/pages/iot).
#pragma once

#include <array>
#include <functional>
#include <utility>

#include "FamilyTraits.h"
#include "TslIoT.h"

template <>
struct FamilyTraits<Family::IoT> {
    static constexpr const char* name = "物联设备";
    static constexpr bool logNamesUser = false;

    struct Events {
        using Record = Np_LinkageEventInfo;
        static constexpr Column columns[] = {
            EVENT_COLUMN("事件号", Cell::Integer, Record, eventCode),
            EVENT_COLUMN("事件类型", Cell::EventText, Record, eventCode),
            EVENT_COLUMN("触发时间", Cell::Time, Record, time),
            EVENT_COLUMN("触发通道", Cell::Byte, Record, channel),
        };
        static constexpr bool fullSubscription = true;
        static constexpr bool keepsSubscription = false;
        static int subscribe(int handle, std::function<void(int, Record)> callback, bool full) {
            return full ? TSL_NET_IoT_SetEventCallbackFull(handle, std::move(callback))
                        : TSL_NET_IoT_SetEventCallback(handle, std::move(callback));
        }
        static int unsubscribe(int handle) {
            return TSL_NET_IoT_SetEventCallback(handle, static_cast<TSL_IoTEventCallback>(nullptr));
        }
    };

    struct StoredEvents {
        using List = Np_IoTEventList;
        // The workbook names its channel column "." as the device's own tools do.
        static constexpr std::array<const char*, 3> exportHeaders{"事件类型", "触发时间", "."};
        static int fetch(int handle, const Np_EventQuery& query, List* list) {
            return TSL_NET_IoT_GetEvent(handle, query, list);
        }
    };
};
