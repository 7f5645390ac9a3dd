// Fingerprint readers, as the desktop program knows them (they have no pages
// of their own): they push events but store none a query could read.
#pragma once

#include <array>
#include <functional>
#include <utility>

#include "FamilyTraits.h"
#include "TslFpr.h"

template <>
struct FamilyTraits<Family::Fpr> {
    static constexpr const char* name = "指纹仪";
    static constexpr bool logNamesUser = false;

    struct Events {
        using Record = Np_FprEventInfo;
        // The reader sends no event code and no time: its trigger byte
        // stands in the time column as a number.
        static constexpr Column columns[] = {
            EVENT_COLUMN("事件号", Cell::Byte, Record, eventNo),
            EMPTY_COLUMN("事件类型"),
            EVENT_COLUMN("触发时间", Cell::Byte, Record, triggerTime),
            EVENT_COLUMN("人员编号", Cell::Text, Record, personNo),
            EVENT_COLUMN("是否胁迫", Cell::Byte, Record, duress),
            EVENT_COLUMN("通道号", Cell::Byte, Record, channel),
            EVENT_COLUMN("门锁门磁状态", Cell::Byte, Record, lockState),
            EVENT_COLUMN("开门类型", Cell::Byte, Record, openType),
        };
        static constexpr std::array<EventCodeText, 0> texts{};  // it sends no event code
        static constexpr bool fullSubscription = false;
        // Its subscription outlives a switch to another device.
        static constexpr bool keepsSubscription = true;
        static int subscribe(int handle, std::function<void(int, Record)> callback,
                             bool /*full: it has none*/) {
            return TSL_NET_FPR_SetEventCallback(handle, std::move(callback));
        }
        static int unsubscribe(int handle) {
            return TSL_NET_FPR_SetEventCallback(handle, static_cast<TSL_FprEventCallback>(nullptr));
        }
    };

    using StoredEvents = NoEvents;
};
