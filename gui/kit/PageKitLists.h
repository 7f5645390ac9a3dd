// Number lists the user types for a run of record entries (register values
// to write), checked the way Fields checks a single number.
#pragma once

#include <QString>

#include <cstddef>
#include <vector>

#include "PageKit.h"

namespace kit {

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
