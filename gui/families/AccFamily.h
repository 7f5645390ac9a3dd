// Access controllers, as the desktop program knows them besides their pages
// (gui/pages/access).
#pragma once

#include <array>
#include <functional>
#include <utility>

#include "FamilyTraits.h"
#include "TslAcc.h"

// The traits through which the family-wide helpers in DeviceTypes.h read access controllers: their
// name, their pushed and stored events, and how subscriptions are made and ended.
template <>
struct FamilyTraits<Family::Acc> {
    static constexpr const char* name = "门禁设备";
    // False here, so logNamesUser in DeviceTypes.h reports that an access controller's log does
    // not name the operating user.
    static constexpr bool logNamesUser = false;

    struct Events {
        using Record = Np_AccEventInfo;
        // Each column names a field of Np_AccEventInfo and how its cell reads it; columnsFit
        // checks at compile time that every column lies inside the record and has the width its
        // cell reads, e.g. eventCode shown as Integer and as EventText must be 4 bytes, and doorNo
        // and direction 1 byte each.
        static constexpr Column columns[] = {
            EVENT_COLUMN("事件号", Cell::Integer, Record, eventCode),
            EVENT_COLUMN("事件类型", Cell::EventText, Record, eventCode),
            EVENT_COLUMN("触发时间", Cell::Time, Record, time),
            EVENT_COLUMN("门号", Cell::Byte, Record, doorNo),
            EVENT_COLUMN("卡号", Cell::DeviceText, Record, cardNo),
            EVENT_COLUMN("动作", Cell::Direction, Record, direction),
        };
        // The texts of its event codes.
        static constexpr EventCodeText texts[] = {
            {1, "正常刷卡开门"},
            {2, "首卡开门"},
            {3, "胁迫开门"},
            {4, "卡+密码开门"},
            {5, "卡无效不存在"},
            {6, "卡过期"},
            {7, "无权限"},
            {8, "时段无效"},
            {9, "节假日无效"},
            {10, "密码开门"},
            {11, "密码错误"},
            {12, "按钮开门"},
            {13, "控制开门"},
            {14, "控制关门"},
            {15, "控制常开"},
            {16, "控制常关"},
            {17, "控制恢复门到常态"},
            {18, "事件订阅"},
            {19, "事件取消订阅"},
            {20, "门磁打开"},
            {21, "门磁关闭"},
            {22, "锁打开"},
            {23, "锁关闭"},
            {24, "开门超时"},
            {25, "门未关好"},
            {26, "违反多卡组合"},
            {27, "违反互锁规则"},
            {28, "违反反潜规则"},
            {29, "违反工作模式"},
            {30, "门被外力强制打开"},
            {31, "设备上线"},
            {32, "设备离线"},
            {33, "设备启动（复位）"},
            {34, "设备恢复出厂设置"},
            {35, "控制器箱被打开报警"},
            {36, "控制器箱被打开恢复"},
            {37, "220V电源故障警报"},
            {38, "220V电源恢复"},
            {39, "电池欠压"},
            {40, "事件存储90%"},
            {41, "辅助输入短路"},
            {42, "辅助输入开路"},
            {43, "辅助输出打开"},
            {44, "辅助输出关闭"},
            {45, "读头异常恢复"},
            {46, "读头异常"},
            {47, "RS485口1正常"},
            {48, "RS485口2正常"},
            {49, "锁异常恢复"},
            {50, "锁异常"},
            {51, "紧急全开"},
            {52, "紧急全闭"},
            {53, "紧急事件恢复"},
            {54, "电池异常恢复"},
            {55, "电池异常"},
            {56, "格式化"},
            {57, "按钮异常短路恢复"},
            {58, "按钮异常短路"},
            {59, "按钮异常开路恢复"},
            {60, "按钮异常开路"},
            {61, "卡锁定（超过密码错误次数）"},
            {62, "等待中心确认"},
            {63, "主板故障"},
            {64, "主板运行"},
            {65, "副板休眠"},
            {66, "副板运行"},
            {67, "超过每日开门次数"},
            {68, "非每日首次开门"},
            {69, "黑名单卡"},
            {70, "控制器箱移动报警"},
            {71, "控制器箱移动恢复"},
            {72, "消防联动触发"},
            {73, "消防联动恢复"},
            {201, "自检正常"},
            {202, "自检异常"},
            {203, "RTC错误"},
            {204, "RTC错误恢复"},
            {205, "FLASH错误"},
            {206, "FLASH错误恢复"},
            {207, "辅助IO错误"},
            {208, "辅助IO错误恢复"},
            {209, "读头刷卡异常"},
        };
        static constexpr bool fullSubscription = true;
        // False, so endsSubscriptionAtSwitch reports that this family's subscription is ended when
        // another device becomes current.
        static constexpr bool keepsSubscription = false;
        // full chooses TSL_NET_Acc_SetEventCallbackFull, otherwise the plain setter; the callback
        // is moved into whichever is called and that call's result is returned unchanged.
        static int subscribe(int handle, std::function<void(int, Record)> callback, bool full) {
            return full ? TSL_NET_Acc_SetEventCallbackFull(handle, std::move(callback))
                        : TSL_NET_Acc_SetEventCallback(handle, std::move(callback));
        }
        // Always uses the plain setter with a null callback, whichever setter made the
        // subscription; unsubscribeEvents reaches this only for families that push events.
        static int unsubscribe(int handle) {
            return TSL_NET_Acc_SetEventCallback(handle, static_cast<TSL_AccEventCallback>(nullptr));
        }
    };

    // Pages of Np_AccEventList; traitsHold asserts that its records hold Np_AccEventInfo, the same
    // record this family pushes.
    struct StoredEvents {
        using List = Np_AccEventList;
        static constexpr std::array<const char*, 0> exportHeaders{};
        // Passes the query to the library unchanged and returns its result; the list is filled by
        // that call.
        static int fetch(int handle, const Np_EventQuery& query, List* list) {
            return TSL_NET_Acc_GetEvent(handle, query, list);
        }
    };
};
