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

    // Its codes run from 1001 to 1029, apart from the monitoring families' 2001 to 2406, so
    // merging every family's texts into one map gives each code a single text; a code outside the
    // list shows as its number.
    struct Events {
        using Record = Np_LinkageEventInfo;
        // Four columns only: the code as a number and as text, the trigger time and the channel;
        // there is no value or threshold.
        static constexpr Column columns[] = {
            EVENT_COLUMN("事件号", Cell::Integer, Record, eventCode),
            EVENT_COLUMN("事件类型", Cell::EventText, Record, eventCode),
            EVENT_COLUMN("触发时间", Cell::Time, Record, time),
            EVENT_COLUMN("触发通道", Cell::Byte, Record, channel),
        };
        // The texts of its event codes.
        static constexpr EventCodeText texts[] = {
            {1001, "设备上线"},
            {1002, "设备离线"},
            {1003, "设备启动（复位）"},
            {1004, "设备恢复出厂设置"},
            {1005, "格式化"},
            {1006, "事件订阅"},
            {1007, "事件取消订阅"},
            {1008, "事件存储90%"},
            {1009, "辅助输入短路"},
            {1010, "辅助输入正常，有线尾电阻"},
            {1011, "辅助输入开路"},
            {1012, "辅助输出闭合"},
            {1013, "辅助输出断开"},
            {1014, "闭合,反控"},
            {1015, "断开,反控"},
            {1016, "延时闭合，反控"},
            {1017, "延时断开，反控"},
            {1018, "闭合一段时间,反控"},
            {1019, "断开一段时间，反控"},
            {1020, "恢复到常态闭合,反控"},
            {1021, "恢复到常态断开,反控"},
            {1022, "全部闭合,反控"},
            {1023, "全部断开,反控"},
            {1024, "全部顺序闭合,反控"},
            {1025, "全部顺序断开,反控"},
            {1026, "所有IO恢复到常态闭合,反控"},
            {1027, "所有IO恢复到常态断开,反控"},
            {1028, "传感器上线"},
            {1029, "传感器离线"},
        };
        static constexpr bool fullSubscription = true;
        static constexpr bool keepsSubscription = false;
        // With full true the full-subscription setter is called, which fullSubscription allows
        // here; with false the real-time one is called; the SDK status comes back unchanged.
        static int subscribe(int handle, std::function<void(int, Record)> callback, bool full) {
            return full ? TSL_NET_IoT_SetEventCallbackFull(handle, std::move(callback))
                        : TSL_NET_IoT_SetEventCallback(handle, std::move(callback));
        }
        // A null pointer, cast to the SDK's callback type and passed to the real-time setter,
        // clears the callback whichever kind of subscription was made.
        static int unsubscribe(int handle) {
            return TSL_NET_IoT_SetEventCallback(handle, static_cast<TSL_IoTEventCallback>(nullptr));
        }
    };

    // The three workbook headers stand for the three columns left once the event number is
    // dropped: type, time and channel.
    struct StoredEvents {
        using List = Np_IoTEventList;
        // The workbook names its channel column "." as the device's own tools do.
        static constexpr std::array<const char*, 3> exportHeaders{"事件类型", "触发时间", "."};
        static int fetch(int handle, const Np_EventQuery& query, List* list) {
            return TSL_NET_IoT_GetEvent(handle, query, list);
        }
    };
};
