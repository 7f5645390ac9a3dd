/*
 * Reads and writes comma-separated number lists. listPiece is the one parser for a piece.
 * parseList uses it leniently for record lists and skips bad pieces, while numberList uses it
 * strictly for typed values, refusing through Fields and emptying the result. listText and
 * storeList move lists in and out of record arrays of 1- or 2-byte entries.
 */
#include "PageKitLists.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>

#include "PageKitRecords.h"

namespace kit {

qint64 listPiece(const QString& piece) {
    // The pattern is anchored, so a sign, an inner blank or a decimal point fails. "+3" gives -1,
    // while " 7 " gives 7 after trimming.
    static const QRegularExpression digits("^[0-9]+$");
    const QString trimmed = piece.trimmed();
    if (!digits.match(trimmed).hasMatch()) return -1;
    bool ok = false;
    const qulonglong v = trimmed.toULongLong(&ok);
    // Digits that overflow qulonglong make ok false. That case, and any value past qint64's top,
    // returns qint64's maximum, so range checks refuse the piece as too big rather than as no
    // number.
    return !ok || v > static_cast<qulonglong>(std::numeric_limits<qint64>::max())
               ? std::numeric_limits<qint64>::max()
               : static_cast<qint64>(v);
}

std::vector<unsigned> parseList(const QString& text, size_t room, const ListRule& rule) {
    std::vector<unsigned> values;
    for (const QString& piece : text.split(',')) {
        // Stops once room entries are taken: with room 2, "1,2,3" gives {1,2}.
        if (values.size() >= room) break;
        const qint64 v = listPiece(piece);
        if (v < 0 || v > rule.max) continue;
        // With skipZero, "0,4" gives {4}; the zero is dropped and the rest still read.
        if (v == 0 && rule.skipZero) continue;
        values.push_back(static_cast<unsigned>(v));
    }
    return values;
}

QString joinList(const std::vector<unsigned>& values) {
    QStringList parts;
    for (unsigned v : values) parts << QString::number(v);
    return parts.join(',');
}

QString listText(const unsigned char* entries, size_t width, qint64 count, size_t room,
                 const ListRule& rule) {
    std::vector<unsigned> values;
    const size_t n = clampCount(count, room);
    for (size_t i = 0; i < n; ++i) {
        // Any width other than 2 is read as one byte per entry.
        const unsigned v = width == 2 ? load<uint16_t>(entries + 2 * i) : entries[i];
        // Reading stops at the first zero, while parseList skips a zero and goes on.
        if (v == 0 && rule.skipZero) break;
        values.push_back(v);
    }
    return joinList(values);
}

size_t storeList(unsigned char* entries, size_t width, size_t room, const QString& text,
                 const ListRule& rule) {
    const std::vector<unsigned> values = parseList(text, room, rule);
    for (size_t i = 0; i < values.size(); ++i) {
        if (width == 2)
            store<uint16_t>(entries + 2 * i, static_cast<uint16_t>(values[i]));
        else
            entries[i] = static_cast<unsigned char>(values[i]);
    }
    // Slots past the returned count are left as they were.
    return values.size();
}

QString roomText(const QString& name, size_t room) {
    return QString::fromUtf8("%1最多%2个").arg(name).arg(static_cast<qulonglong>(room));
}

std::vector<unsigned> numberList(Fields& fields, const QString& text, size_t room, qint64 hi,
                                 const ListWording& words) {
    std::vector<unsigned> values;
    // Tested before splitting, because "" splits into one empty piece, which would get the
    // positional warning instead of words.none.
    if (text.trimmed().isEmpty()) {
        fields.refuse(words.none);
        return values;
    }
    const QStringList parts = text.split(',');
    for (int i = 0; i < parts.size(); ++i) {
        const qint64 v = listPiece(parts[i]);
        if (v < 0) {
            // The place counts from 1: "5,x" is refused as 第2个.
            fields.refuse(QString::fromUtf8("第%1个%2").arg(i + 1).arg(rangeText(words.value, 0, hi)));
            break;
        }
        if (v > hi) {
            fields.refuse(rangeText(words.value, 0, hi));
            break;
        }
        // Tested before the push, so with room 8 the ninth value refuses.
        if (values.size() >= room) {
            fields.refuse(words.tooMany);
            break;
        }
        values.push_back(static_cast<unsigned>(v));
    }
    // Also empty when an earlier check of the same press had refused, so no partial list is ever
    // returned.
    if (!fields.ok()) values.clear();
    return values;
}

}  // namespace kit
