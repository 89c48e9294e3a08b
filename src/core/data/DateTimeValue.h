#pragma once

#include <QDateTime>

#include <cstdint>
#include <optional>

namespace tessaro {

// Date-time values of datasets: milliseconds since 1970-01-01 00:00:00 of the wall clock.
// Business dates carry no time zone; conversions use the date and time parts of a QDateTime
// as they stand and build Qt::UTC QDateTime values (like makeDateTime of core/util), so no
// zone shift or daylight-saving gap ever applies.
namespace DateTimeValue {

constexpr std::int64_t MsPerDay = 86400000;
// 0001-01-01 00:00:00.000 and 9999-12-31 23:59:59.999.
constexpr std::int64_t MinMs = -62135596800000;
constexpr std::int64_t MaxMs = 253402300799999;

inline bool inRange(std::int64_t ms) { return ms >= MinMs && ms <= MaxMs; }

// nullopt for an invalid value or one outside years 1..9999.
std::optional<std::int64_t> fromDateTime(const QDateTime &value);
std::optional<std::int64_t> fromDate(QDate date, QTime time = QTime(0, 0));
QDateTime toDateTime(std::int64_t ms);
QDate toDate(std::int64_t ms);
// "YYYY-MM-DD HH:NN:SS" (or "YYYY-MM-DD" with dateOnly), independent of the locale.
QString toText(std::int64_t ms, bool dateOnly = false);
// Days since 1899-12-30 with the time as fraction, as the wire carries date-times.
double toDays(std::int64_t ms);
std::optional<std::int64_t> fromDays(double days);

}

}
