#pragma once

#include <QDateTime>

#include <optional>

namespace tessaro {

// The date-time number exchanged with the server and kept in data packets: days since
// 1899-12-30 00:00 as a double, the fraction being the time of day. For values below zero the
// integer part still names the day and the fraction's absolute value the time of day, so -1.25
// is 1899-12-29 06:00 (not 1899-12-28 18:00). 0 is also what the system uses for "no date".
//
// Conversions round to whole milliseconds; a time that rounds up to 24:00 moves to 00:00 of the
// next calendar day. Values are wall-clock times (see makeDateTime): the time zone of a
// QDateTime handed in is ignored and results carry Qt::UTC.
inline constexpr qint64 MSecsPerDay = 86400000;

// Nullopt for NaN, infinities and values outside 0001-01-01 .. 9999-12-31.
std::optional<QDateTime> dateTimeFromTDateTime(double value);
// An invalid QDateTime, or a date outside 0001-01-01 .. 9999-12-31, gives 0.
double toTDateTime(const QDateTime &value);
double toTDateTime(QDate date);

}
