#include "core/util/TDateTime.h"

#include "core/util/DateFormat.h"

#include <cmath>

namespace tessaro {

namespace {

const qint64 BaseJulianDay = QDate(1899, 12, 30).toJulianDay();

bool inRange(QDate date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

}

std::optional<QDateTime> dateTimeFromTDateTime(double value)
{
    // Far outside the calendar range; also keeps the conversions below from overflowing.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e7)
        return std::nullopt;
    // Subtracting the integer part of a double is exact, so the fraction keeps all its bits.
    double day = std::trunc(value);
    qint64 msecs = std::llround(std::fabs(value - day) * double(MSecsPerDay));
    if (msecs >= MSecsPerDay) {
        msecs -= MSecsPerDay;
        day += 1.0;
    }
    const QDate date = QDate::fromJulianDay(BaseJulianDay + qint64(day));
    if (!inRange(date))
        return std::nullopt;
    return makeDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

double toTDateTime(const QDateTime &value)
{
    if (!value.isValid() || !inRange(value.date()))
        return 0.0;
    const double day = double(value.date().toJulianDay() - BaseJulianDay);
    const double fraction = double(value.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
    return day < 0 ? day - fraction : day + fraction;
}

double toTDateTime(QDate date)
{
    if (!inRange(date))
        return 0.0;
    return double(date.toJulianDay() - BaseJulianDay);
}

}
