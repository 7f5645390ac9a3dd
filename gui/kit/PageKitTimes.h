// Page kit: device times, times of day and dates in date-time edits. A value
// the edit cannot show (24:00:00, month 13, all zeros) shows as "未设置" and
// is kept: storing gives the device's bytes back until the user changes that
// edit, so browsing never rewrites a record.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "TslDev.h"

class QDateTimeEdit;

namespace kit {

QString timeText(const Np_Time& time);  // "%04d-%02d-%02d %02d:%02d:%02d"
// Shows `value` in the edit; a value the edit cannot show is shown as not set
// and keeps `raw`, which keptRaw gives back as long as the edit still shows
// what it showed then (the user has not changed it).
void showDateTime(QDateTimeEdit* edit, const QDateTime& value, const QByteArray& raw);
QByteArray keptRaw(const QDateTimeEdit* edit);
Np_Time toNpTime(const QDateTime& value);
QDateTime fromNpTime(const Np_Time& time);  // invalid when the fields are no date and time

// A device time: shown when it is a date and time the edit can show;
// otherwise the edit shows it as not set and the device's bytes are kept, so
// that storeTime writes them back unless the user edits.
void showTime(QDateTimeEdit* edit, const Np_Time& time);
void storeTime(void* field, const QDateTimeEdit* edit);

// Times of day and dates of plan records. `hms`: hour, minute and second bytes.
void showTimeOfDay(QDateTimeEdit* edit, const unsigned char* hms);
void storeTimeOfDay(const QDateTimeEdit* edit, unsigned char* hms);

// A segment's start and end; its spare bytes are not touched.
void showSegment(QDateTimeEdit* start, QDateTimeEdit* end, const Np_TimeSegment& segment);
void storeSegment(const QDateTimeEdit* start, const QDateTimeEdit* end, Np_TimeSegment& segment);

void showDate(QDateTimeEdit* edit, const Np_Date& date);
Np_Date dateOf(const QDateTimeEdit* edit);

}  // namespace kit
