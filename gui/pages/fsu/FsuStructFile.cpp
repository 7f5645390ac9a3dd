/*
 * Turns a JSON byte array into register-map records. Input over kStructFileMaxBytes is refused
 * with one code; unparseable JSON, JSON that is not an object, or any member out of range is
 * refused with another. Otherwise each entry of the "data" array becomes one record holding a type
 * number, a platform base address and up to 100 register addresses, and the record is kept only
 * when its type number is not 0.
 */
#include "FsuStructFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <cstring>

#include "PageKitRecords.h"

namespace {

constexpr int kTooLong = -6;
constexpr int kNotUsable = -14;
constexpr int kMaxAddresses = 100;

// A member as an integer within [lo, hi]; a member that is missing or not a
// number counts as 0, a number that is no such integer refuses the file.
bool integer(const QJsonValue& value, double lo, double hi, double& out) {
    // Setting 0 first is what gives a missing member its value of 0.
    out = 0;
    // A missing member, a string or a null is not a double, so it is accepted as 0 rather than
    // refused.
    if (!value.isDouble()) return true;
    const double v = value.toDouble();
    // Refuses NaN, infinities, fractions and out-of-range numbers: for typeNo, 3.5 fails the floor
    // test, 256 fails the upper bound and -1 fails the lower bound.
    if (!std::isfinite(v) || std::floor(v) != v || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

StructFileCheck parseStructFile(const QByteArray& bytes) {
    StructFileCheck check;
    // The size is checked before any parsing, so an over-long file is never parsed.
    if (bytes.size() > kStructFileMaxBytes) {
        check.code = kTooLong;
        return check;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        check.code = kNotUsable;
        return check;
    }
    for (const QJsonValue& entry : doc.object().value("data").toArray()) {
        const QJsonObject object = entry.toObject();
        double typeNo = 0, base = 0;
        const QJsonArray map = object.value("map").toArray();
        // The && chain stops at the first failing member, and a map with more than kMaxAddresses
        // entries fails the entry as a whole.
        bool ok = integer(object.value("typeNo"), 0, 255, typeNo) &&
                  integer(object.value("plaformBaseAddr"), 0, 4294967295.0, base) &&
                  map.size() <= kMaxAddresses;
        Np_FsuRegisterMap record{};
        record.typeNo = static_cast<uint8_t>(typeNo);
        // When the entry is accepted, the map holds at most 100 addresses, so the count fits in
        // uint8_t.
        record.count = static_cast<uint8_t>(map.size());
        kit::store<uint32_t>(KIT_FIELD(record, platformBaseAddr), static_cast<uint32_t>(base));
        // The loop stops at the first bad address. The value stored for it is 0, and the record is
        // then dropped.
        for (int i = 0; ok && i < map.size(); ++i) {
            double address = 0;
            ok = integer(map.at(i).toObject().value("regAddr"), 0, 65535, address);
            kit::store<uint16_t>(KIT_FIELD(record, regAddr) + 2 * i, static_cast<uint16_t>(address));
        }
        // One bad entry refuses the whole file, and the records gathered from earlier entries are
        // cleared.
        if (!ok) {
            check.code = kNotUsable;
            check.maps.clear();
            return check;
        }
        // An entry whose typeNo is 0 is skipped. This covers a missing typeNo and an entry that is
        // not an object, since toObject gives an empty object.
        if (record.typeNo != 0) check.maps.push_back(record);
    }
    return check;
}
