/*
 * Converts between day-number doubles and QDateTime. The integer part counts days from 1899-12-30
 * and the fraction is the time of day. The tests cover a table of known values, negative numbers,
 * millisecond rounding, round trips from year 1 to 9999, the UTC spec of results, ignored time
 * zones, and refusal of non-finite or out-of-range numbers.
 */
#include "core/util/TDateTime.h"

#include "core/util/DateFormat.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

QString text(const std::optional<QDateTime> &value)
{
    // Includes milliseconds so rounding shows up; an empty result prints as "none".
    return value ? value->toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) : QStringLiteral("none");
}

}

TEST(TDateTime, ReadsDayNumbersAndFractions)
{
    // -1.25 splits into day -1 (1899-12-29) and a time of 0.25 of a day (06:00). 2.999999999 gives
    // 86399999.91 ms, which rounds to a full day and rolls over to the next midnight, 1900-01-02.
    const struct { double value; const char *expected; } cases[] = {
        {0.0, "1899-12-30 00:00:00.000"},
        {1.0, "1899-12-31 00:00:00.000"},
        {45413.5, "2024-05-01 12:00:00.000"},
        {45351.75, "2024-02-29 18:00:00.000"},
        // Below zero the integer part is the day and the fraction's absolute value the time.
        {-1.25, "1899-12-29 06:00:00.000"},
        {-0.5, "1899-12-30 12:00:00.000"},
        {-36522.0, "1800-01-01 00:00:00.000"},
        // Millisecond rounding, including a time that rounds up to the next midnight.
        {1.0000000058, "1899-12-31 00:00:00.001"},
        {2.999999999, "1900-01-02 00:00:00.000"},
        {-1.9999999999, "1899-12-30 00:00:00.000"},
        {-693593.0, "0001-01-01 00:00:00.000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(dateTimeFromTDateTime(c.value)), c.expected) << c.value;
    // Results carry the UTC spec.
    EXPECT_EQ(dateTimeFromTDateTime(45413.5)->timeSpec(), Qt::UTC);
}

TEST(TDateTime, RoundTripsToTheMillisecond)
{
    const QDateTime values[] = {
        makeDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)),
        makeDateTime(QDate(2024, 5, 1), QTime(8, 5, 9, 123)),
        makeDateTime(QDate(1899, 12, 30), QTime(0, 0, 0, 1)),
        makeDateTime(QDate(1899, 12, 29), QTime(6, 0, 0, 123)),
        makeDateTime(QDate(1899, 12, 29), QTime(0, 0)),
        makeDateTime(QDate(1600, 2, 29), QTime(12, 34, 56, 789)),
        makeDateTime(QDate(1, 1, 1), QTime(0, 0)),
        makeDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)),
    };
    for (const QDateTime &value : values) {
        const double number = toTDateTime(value);
        EXPECT_EQ(text(dateTimeFromTDateTime(number)), text(value)) << number;
    }
    EXPECT_DOUBLE_EQ(toTDateTime(makeDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    // The tolerance is half a millisecond expressed in days, since results only hold whole
    // milliseconds.
    for (double number : {45413.123456789, -1234.987654321, -693593.5, 2958465.25}) {
        const auto value = dateTimeFromTDateTime(number);
        ASSERT_TRUE(value) << number;
        EXPECT_NEAR(toTDateTime(*value), number, 0.5 / double(MSecsPerDay)) << number;
    }
}

TEST(TDateTime, IgnoresTimeZoneAndRefusesWhatIsNoDate)
{
    const QDateTime offset(QDate(2024, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, -5 * 3600);
    // The -5 h offset is ignored; only the wall-clock 12:00 counts, giving 45413.5.
    EXPECT_DOUBLE_EQ(toTDateTime(offset), 45413.5);
    EXPECT_DOUBLE_EQ(toTDateTime(QDate(2024, 5, 1)), 45413.0);
    EXPECT_DOUBLE_EQ(toTDateTime(QDateTime()), 0.0);
    // An invalid value or year 10000 converts to 0.0.
    EXPECT_DOUBLE_EQ(toTDateTime(makeDateTime(QDate(10000, 1, 1))), 0.0);

    // NaN, infinity, and anything below -693593 (year 1) or above 2958465 (9999-12-31) is refused.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1.0e12, -700000.0, 2958466.0})
        EXPECT_FALSE(dateTimeFromTDateTime(bad)) << bad;
}
