/*
 * Moves device times, times of day and dates between raw record bytes and QDateTimeEdit widgets.
 * Each show function decodes the bytes and hands them, with the raw bytes, to `showDateTime`. When
 * the edit cannot display the value, `showDateTime` sets the edit to its minimum under the special
 * text and stores both the raw bytes and that shown value as dynamic properties. The matching
 * store function first asks `keptRaw`, which gives the raw bytes back only while the edit still
 * shows that minimum, and otherwise encodes what the edit shows. A show must therefore precede a
 * store on the same edit for the device's bytes to survive.
 */
#include "PageKitTimes.h"

#include <QDateTimeEdit>
#include <QVariant>

#include <cstring>

#include "PageKitRecords.h"

namespace kit {

namespace {
// Property names of the kept raw bytes and of the value shown when they were kept.
const char* const kKeptRaw = "kitKeptRaw";
const char* const kKeptShown = "kitKeptShown";
}  // namespace

QString timeText(const Np_Time& t) {
    // Each field is passed as int for the varargs format. The year prints at least four digits and
    // the other fields two, zero-padded.
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(t.year), t.month, t.day,
                             t.hour, t.minute, t.second);
}

void showDateTime(QDateTimeEdit* edit, const QDateTime& value, const QByteArray& raw) {
    // A valid value outside the edit's minimum and maximum is treated like an invalid one.
    const bool showable =
        value.isValid() && value >= edit->minimumDateTime() && value <= edit->maximumDateTime();
    if (showable) {
        // The special text is cleared so that a real value equal to the minimum shows as a date,
        // not as "未设置".
        edit->setSpecialValueText(QString());
        edit->setDateTime(value);
        edit->setProperty(kKeptRaw, QVariant());
        edit->setProperty(kKeptShown, QVariant());
    } else {
        // Shown as not set, at the edit's least value, which shows the
        // special text: any other time on show would not be what is sent.
        edit->setSpecialValueText(QString::fromUtf8("未设置"));
        // QDateTimeEdit shows its special value text only when the value equals the minimum, so
        // the edit is set there.
        edit->setDateTime(edit->minimumDateTime());
        edit->setProperty(kKeptRaw, raw);
        // Records exactly what is on show, so `keptRaw` can tell whether the user has since moved
        // the edit.
        edit->setProperty(kKeptShown, edit->dateTime());
    }
}

QByteArray keptRaw(const QDateTimeEdit* edit) {
    const QVariant raw = edit->property(kKeptRaw);
    // Returns empty when nothing was kept or the shown value differs. Setting the edit back to the
    // minimum makes the kept bytes count again.
    if (!raw.isValid() || edit->dateTime() != edit->property(kKeptShown).toDateTime()) return QByteArray();
    return raw.toByteArray();
}

Np_Time toNpTime(const QDateTime& value) {
    Np_Time t{};
    const QDate d = value.date();
    const QTime tm = value.time();
    t.year = static_cast<uint16_t>(d.year());
    t.month = static_cast<uint8_t>(d.month());
    t.day = static_cast<uint8_t>(d.day());
    t.hour = static_cast<uint8_t>(tm.hour());
    t.minute = static_cast<uint8_t>(tm.minute());
    t.second = static_cast<uint8_t>(tm.second());
    return t;
}

QDateTime fromNpTime(const Np_Time& t) {
    // QDate and QTime come out invalid for month 13, day 0 or hour 24, which leads to the not-set
    // display.
    const QDate d(t.year, t.month, t.day);
    const QTime tm(t.hour, t.minute, t.second);
    if (!d.isValid() || !tm.isValid()) return QDateTime();
    return QDateTime(d, tm);
}

void showTime(QDateTimeEdit* edit, const Np_Time& time) {
    // The whole struct is kept, so its size matches the `sizeof(Np_Time)` check in `storeTime`.
    const QByteArray raw(reinterpret_cast<const char*>(&time), sizeof time);
    showDateTime(edit, fromNpTime(time), raw);
}

void storeTime(void* field, const QDateTimeEdit* edit) {
    const QByteArray kept = keptRaw(edit);
    // The size check means only bytes kept by `showTime` are written here; the 3 bytes kept for a
    // time of day are ignored.
    if (kept.size() == static_cast<int>(sizeof(Np_Time))) {
        std::memcpy(field, kept.constData(), sizeof(Np_Time));
        return;
    }
    const Np_Time time = toNpTime(edit->dateTime());
    std::memcpy(field, &time, sizeof time);
}

void showTimeOfDay(QDateTimeEdit* edit, const unsigned char* hms) {
    const QTime time(hms[0], hms[1], hms[2]);
    // The date part comes from the edit itself, so only the time changes.
    const QDateTime value = time.isValid() ? QDateTime(edit->date(), time) : QDateTime();
    showDateTime(edit, value, QByteArray(reinterpret_cast<const char*>(hms), 3));
}

void storeTimeOfDay(const QDateTimeEdit* edit, unsigned char* hms) {
    const QByteArray raw = keptRaw(edit);
    // Three bytes marks raw bytes kept by `showTimeOfDay`; anything else falls through to the
    // edit's time.
    if (raw.size() == 3) {
        std::memcpy(hms, raw.constData(), 3);
        return;
    }
    const QTime t = edit->time();
    hms[0] = static_cast<unsigned char>(t.hour());
    hms[1] = static_cast<unsigned char>(t.minute());
    hms[2] = static_cast<unsigned char>(t.second());
}

void showSegment(QDateTimeEdit* start, QDateTimeEdit* end, const Np_TimeSegment& segment) {
    // Each end passes the address of its hour byte, followed by its minute and second bytes.
    showTimeOfDay(start, KIT_CFIELD(segment, startHour));
    showTimeOfDay(end, KIT_CFIELD(segment, endHour));
}

void storeSegment(const QDateTimeEdit* start, const QDateTimeEdit* end, Np_TimeSegment& segment) {
    storeTimeOfDay(start, KIT_FIELD(segment, startHour));
    storeTimeOfDay(end, KIT_FIELD(segment, endHour));
}

void showDate(QDateTimeEdit* edit, const Np_Date& date) {
    // The time part comes from the edit itself, so only the date changes.
    const QDate d(load<uint16_t>(KIT_CFIELD(date, year)), date.month, date.day);
    const QDateTime value = d.isValid() ? QDateTime(d, edit->time()) : QDateTime();
    showDateTime(edit, value, QByteArray(reinterpret_cast<const char*>(&date), sizeof date));
}

Np_Date dateOf(const QDateTimeEdit* edit) {
    Np_Date date{};
    const QByteArray raw = keptRaw(edit);
    // Only bytes kept by `showDate`, of the full record size, are given back unchanged.
    if (raw.size() == static_cast<int>(sizeof date)) {
        std::memcpy(&date, raw.constData(), sizeof date);
        return date;
    }
    const QDate d = edit->date();
    store<uint16_t>(KIT_FIELD(date, year), static_cast<uint16_t>(d.year()));
    date.month = static_cast<uint8_t>(d.month());
    date.day = static_cast<uint8_t>(d.day());
    return date;
}

}  // namespace kit
