#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace tessaro {

// Shared date utilities. All results are wall-clock values (see makeDateTime); the reference
// date-time is always passed in (normally the server clock), never read from the local clock.

// The date at 00:00:00 and at 23:59:59 (whole seconds, no milliseconds). Invalid in, invalid out.
QDateTime dayStart(const QDateTime &value);
QDateTime dayEnd(const QDateTime &value);
QDateTime dayStart(QDate date);
QDateTime dayEnd(QDate date);

// Day numbers run from 0 = Sunday to 6 = Saturday; -1 for an invalid date.
int weekdayNumber(QDate date);
// "星期日", "星期一" ... "星期六"; empty for a number outside 0..6.
QString weekdayName(int dayNumber);
QString weekdayName(QDate date);
// Sunday (0) or Saturday (6).
bool isWeekend(int dayNumber);
bool isWeekend(QDate date);

int yearOf(const QDateTime &value);

// Whole days from a to b (24-hour periods, the remainder dropped); negative when a is later than
// b. 0 when either value is invalid.
qint64 signedDaysBetween(const QDateTime &a, const QDateTime &b);

// "YYYY-MM-DD" of a field value: a date, a date-time, or a text that parseDateValue reads;
// "1970-01-01" for NULL and for anything that is no date.
QString dateTextOf(const QVariant &value);
// "YYYY-MM-DD HH:NN:SS"; empty for an invalid value.
QString dateTimeText(const QDateTime &value);

// Reads a date-time from a value as typed or stored. A date or date-time value is taken as it
// is. Otherwise its text (trimmed) is used:
// - all digits (at most 14): read as YYYY[MM[DD[HH[NN[SS]]]]] and rewritten
//   "YYYY-MM-DD HH:NN:SS" as far as the digits go, then read as below ("20240501" is that day
//   at 00:00:00; "202405" fails);
// - without any digit: fails;
// - otherwise read as "YYYY-MM-DD" optionally followed by a blank and "HH", "HH:NN" or
//   "HH:NN:SS" (month, day and time fields may have one digit).
// Never throws; nullopt when the value is no date.
std::optional<QDateTime> parseDateValue(const QVariant &value);

// Time-unit names of the time-unit code list.
inline constexpr const char *TimeUnitSecond = "Second";
inline constexpr const char *TimeUnitMinute = "Minute";
inline constexpr const char *TimeUnitHour = "Hour";
inline constexpr const char *TimeUnitDay = "Day";
inline constexpr const char *TimeUnitMonth = "Month";
inline constexpr const char *TimeUnitYear = "Year";

// Adds count units to value. Months and years keep the day of month where the target month has
// it and take its last day otherwise. An unknown unit name (or an invalid value) gives an
// invalid QDateTime, the "no date" result. The caller resolves a unit number to its name through
// the time-unit code list.
QDateTime addTimeUnits(QStringView unitName, int count, const QDateTime &value);

}
