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
