// What the desktop program knows of a device family besides its pages: one
// specialisation of FamilyTraits per family, in the family's own file beside
// this one (AccFamily.h, ...). DeviceTypes.h includes them all, and every
// part of the program that differs by family walks the list of families
// over them, so a family without its traits, or without one of their
// members, does not build. Every family gives every member:
//
//   name             its text in the device tree and the type boxes
//   logNamesUser     whether its log records name the operating user (a
//                    column of its own in the log's table and workbook)
//   Events           the events it pushes while subscribed, or NoEvents:
//     Record             the event record
//     columns            the columns of its live and stored events' tables
//     texts              the texts of its event codes (EventCodeText), which
//                        an EventText column shows
//     fullSubscription   whether it has a full subscription besides the
//                        real-time one (subscribe's `full` is never true
//                        without)
//     keepsSubscription  whether its subscription stays in force when
//                        another device becomes current
//     subscribe(handle, callback, full), unsubscribe(handle): the status
//   StoredEvents     the events a query reads back from it, or NoEvents
//                    (their records are its Events::Record):
//     List               one page of them
//     exportHeaders      the workbook's header row; empty: the table's,
//                        without the event number the workbook leaves out
//     fetch(handle, query, list): the status
#pragma once

#include <cstddef>
#include <cstdint>

#include "Families/FamilyList.h"

using tsl::Family;

template <Family F>
struct FamilyTraits;

// A family that pushes no events, or stores none a query could read.
struct NoEvents {};

// How an event column shows its field.
enum class Cell {
    Integer,     // a signed 32-bit number, in decimal
    Byte,        // an unsigned byte, in decimal
    EventText,   // the program's text of the 32-bit event code
    Time,        // an Np_Time
    Text,        // text, UTF-8
    DeviceText,  // text as a device may write it: UTF-8 when it is, else GBK
    Direction,   // a byte: 1 "进", 2 "出", nothing else
    SourceType,  // a signed 32-bit source: "1-设备" to "5-MODBUS", else "UNKNOWN"
    Decimal,     // a 32-bit float, with six significant digits
    Empty,       // nothing of the record
};

// The program's text of an event code; a code without one shows as its number.
struct EventCodeText {
    int code;
    const char* text;
};

// One column of an event table: its header and the field it shows.
struct Column {
    const char* header;
    Cell cell;
    size_t offset;
    size_t size;
};

// The column showing `field` of `Record` as `cell`.
#define EVENT_COLUMN(header, cell, Record, field)                    \
    Column {                                                         \
        header, cell, offsetof(Record, field), sizeof(Record::field) \
    }
#define EMPTY_COLUMN(header)      \
    Column {                      \
        header, Cell::Empty, 0, 0 \
    }

// The columns of the events whose records share the monitoring layout
// (eventCode, time, channel, channelIndex, sourceType, value, threshold).
template <class Record>
struct ChannelEventColumns {
    static constexpr Column columns[] = {
        EVENT_COLUMN("事件号", Cell::Integer, Record, eventCode),
        EVENT_COLUMN("事件类型", Cell::EventText, Record, eventCode),
        EVENT_COLUMN("触发时间", Cell::Time, Record, time),
        EVENT_COLUMN("触发通道", Cell::Byte, Record, channel),
        EVENT_COLUMN("通道中索引", Cell::Byte, Record, channelIndex),
        EVENT_COLUMN("事件类型", Cell::SourceType, Record, sourceType),
        EVENT_COLUMN("当前值", Cell::Decimal, Record, value),
        EVENT_COLUMN("阈值", Cell::Decimal, Record, threshold),
    };
};

// The texts of the event codes of the units that share the monitoring layout.
struct MonitoringEventTexts {
    static constexpr EventCodeText texts[] = {
        {2001, "设备上线"},
        {2002, "设备离线"},
        {2003, "设备启动（复位）"},
        {2004, "设备恢复出厂设置"},
        {2005, "格式化"},
        {2006, "事件订阅"},
        {2007, "事件取消订阅"},
        {2008, "事件存储90%"},
        {2009, "220V电源故障警报"},
        {2010, "220V电源恢复"},
        {2011, "电池恢复"},
        {2012, "电池异常"},
        {2013, "电池欠压"},
        {2014, "防拆报警"},
        {2015, "防拆恢复"},
        {2016, "移动报警"},
        {2017, "移动恢复"},
        {2018, "RTC异常"},
        {2019, "RTC恢复"},
        {2020, "FLASH异常"},
        {2021, "FLASH恢复"},
        {2022, "自检正常"},
        {2023, "自检异常"},
        {2024, "模拟量i2c异常"},
        {2025, "模拟量i2c恢复"},
        {2026, "rs485i2c异常"},
        {2027, "rs485i2c恢复"},
        {2100, "辅助输入短路"},
        {2101, "辅助输入正常，有线尾电阻"},
        {2102, "辅助输入开路"},
        {2200, "辅助输出闭合"},
        {2201, "辅助输出断开"},
        {2300, "ADC恢复正常值"},
        {2301, "ADC超过阈值"},
        {2302, "ADC低于阈值"},
        {2303, "ADC等于阈值一（上）"},
        {2304, "ADC等于阈值二（下）"},
        {2400, "MODBUS恢复正常值"},
        {2401, "MODBUS超过阈值"},
        {2402, "MODBUS低于阈值"},
        {2403, "MODBUS等于阈值一（上）"},
        {2404, "MODBUS等于阈值二（下）"},
        {2405, "传感器上线"},
        {2406, "传感器离线"},
    };
};
