// Page kit: number lists. Lists kept in records ("1,2,5" as entries of a
// record's array) and lists the user types for a run of record entries
// (register values to write), checked the way Fields checks a single number.
#pragma once

#include <QString>

#include <cstddef>
#include <vector>

#include "PageKitNumbers.h"

namespace kit {

struct ListRule {
    qint64 max = 255;       // pieces above it are skipped
    bool skipZero = false;  // 0 is no entry (and ends a list when read)
};
// One comma-separated piece of a number list, trimmed: its value when it is
// an unsigned decimal number (saturated at the largest qulonglong), else -1.
qint64 listPiece(const QString& piece);
// "1,2,5" to entries: pieces that are not unsigned decimal numbers (or break
// the rule) are skipped; at most `room` entries. For record lists whose
// stray pieces are meant to drop out; a list of values the user writes goes
// through numberList (below), which refuses them.
std::vector<unsigned> parseList(const QString& text, size_t room, const ListRule& rule = {});
QString joinList(const std::vector<unsigned>& values);
// Entries of `width` bytes (1 or 2, little-endian) in record memory. Reading
// takes `count` entries (clamped to `room`), stopping at a 0 when the rule
// says so; writing stores the entries and returns how many it stored.
QString listText(const unsigned char* entries, size_t width, qint64 count, size_t room,
                 const ListRule& rule = {});
size_t storeList(unsigned char* entries, size_t width, size_t room, const QString& text,
                 const ListRule& rule = {});

// How a page's warnings name its list.
struct ListWording {
    QString value;    // one value: "<value>的取值范围为0~hi", "第3个<value>的取值范围为0~hi"
    QString tooMany;  // the warning for more values than the record has room for
    QString none;     // the warning for a list of no value at all
};

// "12,7" to {12, 7}. Every comma-separated part must be an unsigned decimal
// number up to `hi`: a part that is empty or no number, one above `hi`, an
// empty list or more than `room` values refuse the press through `fields`
// with one warning (the part named by its place where it is not a number),
// and nothing is sent. A part left out would shift the values after it onto
// other registers.
std::vector<unsigned> numberList(Fields& fields, const QString& text, size_t room, qint64 hi,
                                 const ListWording& words);

// "数据最多8个"
QString roomText(const QString& name, size_t room);

}  // namespace kit
