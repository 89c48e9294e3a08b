/*
 * Converts between millisecond counts since 1970-01-01 and Qt dates, text, and day serials counted
 * from 1899-12-30 with the time of day as fraction. Julian day numbers link Qt dates to the count,
 * and floorDiv splits a count into whole days and time of day, for negative counts too.
 */
#include "core/data/DateTimeValue.h"

#include <cmath>

namespace tessaro::DateTimeValue {

namespace {

constexpr qint64 UnixEpochJulianDay = 2440588;
// 1899-12-30 is 25569 days before 1970-01-01.
constexpr double DaysBeforeUnixEpoch = 25569.0;

// Division rounding toward negative infinity: floorDiv(-1, 86400000) is -1 where C++ division
// gives 0, so -1 ms falls on 1969-12-31 at 23:59:59.999.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

}

std::optional<std::int64_t> fromDate(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const std::int64_t ms = (date.toJulianDay() - UnixEpochJulianDay) * MsPerDay
                            + time.msecsSinceStartOfDay();
    if (!inRange(ms))
        return std::nullopt;
    return ms;
}

std::optional<std::int64_t> fromDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return std::nullopt;
    // The date and time fields are taken as the value holds them, without converting its time
    // zone.
    return fromDate(value.date(), value.time());
}

QDate toDate(std::int64_t ms)
{
    return QDate::fromJulianDay(floorDiv(ms, MsPerDay) + UnixEpochJulianDay);
}

QDateTime toDateTime(std::int64_t ms)
{
    const std::int64_t days = floorDiv(ms, MsPerDay);
    const int inDay = int(ms - days * MsPerDay);
    return QDateTime(QDate::fromJulianDay(days + UnixEpochJulianDay),
                     QTime::fromMSecsSinceStartOfDay(inDay), Qt::UTC);
}

QString toText(std::int64_t ms, bool dateOnly)
{
    const std::int64_t days = floorDiv(ms, MsPerDay);
    const QDate d = QDate::fromJulianDay(days + UnixEpochJulianDay);
    QString s = QStringLiteral("%1-%2-%3")
                    .arg(d.year(), 4, 10, QLatin1Char('0'))
                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                    .arg(d.day(), 2, 10, QLatin1Char('0'));
    if (dateOnly)
        return s;
    // Milliseconds are dropped from the text.
    const int secs = int((ms - days * MsPerDay) / 1000);
    return s + QStringLiteral(" %1:%2:%3")
                   .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                   .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

double toDays(std::int64_t ms)
{
    // Negative values keep the convention of the wire: the integer part counts days (toward
    // negative), the fraction is the time of day taken as positive.
    const std::int64_t days = floorDiv(ms, MsPerDay);
    const double fraction = double(ms - days * MsPerDay) / double(MsPerDay);
    const double serial = double(days) + DaysBeforeUnixEpoch;
    // For serial -1 at 06:00 the result is -1.25, not -0.75.
    return serial >= 0 ? serial + fraction : serial - fraction;
}

std::optional<std::int64_t> fromDays(double days)
{
    // Bounding the magnitude keeps the integer conversion and the product with MsPerDay within
    // int64.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return std::nullopt;
    const double whole = std::trunc(days);
    // The fraction counts as positive for negative serials, matching toDays: -1.25 gives serial
    // day -1, 1899-12-29, at 06:00.
    const double fraction = std::fabs(days - whole);
    std::int64_t ms = (std::int64_t(whole) - std::int64_t(DaysBeforeUnixEpoch)) * MsPerDay
                      + std::llround(fraction * double(MsPerDay));
    if (!inRange(ms))
        return std::nullopt;
    return ms;
}

}
