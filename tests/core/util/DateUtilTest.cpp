/*
 * Tests the day-level date helpers: day bounds, weekday numbering and names (Sunday is 0), signed
 * whole-day counts, the date text of QVariant field values with a 1970-01-01 fallback, parsing of
 * digit strings and dashed date texts, and adding named time units. The helpers at and parsed keep
 * the case tables short.
 */
#include "core/util/DateUtil.h"

#include "core/util/DateFormat.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

QDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return makeDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

// Returns the word "fails" on a failed parse, so success and failure are compared as one string
// per row.
QString parsed(const QVariant &value)
{
    const auto result = parseDateValue(value);
    return result ? formatDateTime(*result) : QStringLiteral("fails");
}

}

TEST(DateUtil, DayBoundsWeekdaysAndYear)
{
    const QDateTime value = at(2024, 3, 3, 13, 14, 15, 999);
    EXPECT_EQ(dayStart(value), at(2024, 3, 3));
    // at() gives 0 ms, so dayEnd is expected to drop the input's 999 milliseconds and stop at
    // 23:59:59.000.
    EXPECT_EQ(dayEnd(value), at(2024, 3, 3, 23, 59, 59));
    // An invalid input gives an invalid result rather than a real day boundary.
    EXPECT_FALSE(dayEnd(QDateTime()).isValid());
    EXPECT_EQ(yearOf(value), 2024);

    // 2024-03-03 is a Sunday.
    const char16_t *names[] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    // Starts on Sunday 2024-03-03, so i runs Sunday = 0 through Saturday = 6; only 0 and 6 are
    // weekend days.
    for (int i = 0; i < 7; ++i) {
        const QDate date = QDate(2024, 3, 3).addDays(i);
        EXPECT_EQ(weekdayNumber(date), i);
        EXPECT_EQ(weekdayName(date), QString::fromUtf16(names[i]));
        EXPECT_EQ(isWeekend(date), i == 0 || i == 6) << i;
    }
    // Indexes outside 0..6 give an empty name.
    EXPECT_EQ(weekdayName(7), "");
    EXPECT_EQ(weekdayName(-1), "");
}

TEST(DateUtil, SignedDayCountCountsWholeDays)
{
    // 2024-02-28 to 2024-03-01 spans the leap day, so the count is 2.
    EXPECT_EQ(signedDaysBetween(at(2024, 2, 28), at(2024, 3, 1)), 2);
    EXPECT_EQ(signedDaysBetween(at(2024, 3, 1), at(2024, 2, 28)), -2);
    // 23:00 to 01:00 the next day is only 2 hours, so the count is 0: whole 24-hour periods are
    // counted, not midnights crossed.
    EXPECT_EQ(signedDaysBetween(at(2024, 5, 1, 23), at(2024, 5, 2, 1)), 0);
    EXPECT_EQ(signedDaysBetween(at(2024, 5, 2, 1), at(2024, 5, 3, 0, 59)), 0);
    // Going back 49 hours gives -2; the fractional part is dropped toward zero.
    EXPECT_EQ(signedDaysBetween(at(2024, 5, 3, 12), at(2024, 5, 1, 11)), -2);
    // An invalid end point gives 0.
    EXPECT_EQ(signedDaysBetween(QDateTime(), at(2024, 5, 1)), 0);
}

TEST(DateUtil, DateTextOfFieldValues)
{
    // A null variant, a null QDateTime variant and unparsable text all fall back to 1970-01-01.
    EXPECT_EQ(dateTextOf(QVariant()), "1970-01-01");
    EXPECT_EQ(dateTextOf(QVariant(QMetaType(QMetaType::QDateTime))), "1970-01-01");
    EXPECT_EQ(dateTextOf(QVariant("abc")), "1970-01-01");
    EXPECT_EQ(dateTextOf(QVariant(at(2024, 5, 1, 23, 59, 59))), "2024-05-01");
    EXPECT_EQ(dateTextOf(QVariant(QDate(2024, 2, 29))), "2024-02-29");
    // Text that includes a time is parsed, then cut to its date.
    EXPECT_EQ(dateTextOf(QVariant("2024-05-01 08:00:00")), "2024-05-01");
    EXPECT_EQ(dateTimeText(at(2024, 5, 1, 8, 5, 9)), "2024-05-01 08:05:09");
}

TEST(DateUtil, ParsesDigitStringsAndDateTexts)
{
    // Digit strings of 8, 10, 12 or 14 characters are read as date plus hour, minute and second.
    // Lengths 4, 6 and 15 fail, as does the impossible 2024-02-30. Outer spaces are trimmed.
    // Dashed texts allow one-digit parts but reject hour 24, trailing characters and an incomplete
    // time. Slash dates are refused.
    const struct { QVariant value; const char *expected; } cases[] = {
        {"20240501", "2024-05-01 00:00:00"},
        {"20240501103015", "2024-05-01 10:30:15"},
        {"202405011030", "2024-05-01 10:30:00"},
        {"2024050110", "2024-05-01 10:00:00"},
        {" 20240501 ", "2024-05-01 00:00:00"},
        {20240501, "2024-05-01 00:00:00"},
        {"2024", "fails"},
        {"202405", "fails"},
        {"20240230", "fails"},
        {"202405011030159", "fails"},
        {"abc", "fails"},
        {"", "fails"},
        {"-", "fails"},
        {QVariant(), "fails"},
        {"2024-05-01", "2024-05-01 00:00:00"},
        {"2024-5-1 8:05", "2024-05-01 08:05:00"},
        {"2024-05-01 23:59:59", "2024-05-01 23:59:59"},
        {"2024-05-01 24:00:00", "fails"},
        {"2024-05-01x", "fails"},
        {"2024-05-01 10:", "fails"},
        {"5/1/2024", "fails"},
        {QDate(2024, 5, 1), "2024-05-01 00:00:00"},
        {at(2024, 5, 1, 7), "2024-05-01 07:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parsed(c.value), c.expected) << c.value.toString().toStdString();
}

TEST(DateUtil, AddsTimeUnits)
{
    // The reference is 31 January, so month steps must clamp to month ends: +1 month gives
    // 2024-02-29 and +13 months gives 2025-02-28. "Week" and lower-case "day" are unknown units
    // and give an invalid QDateTime.
    const QDateTime x = at(2024, 1, 31, 12);
    const struct { const char *unit; int count; QDateTime expected; } cases[] = {
        {"Second", 90, at(2024, 1, 31, 12, 1, 30)},
        {"Second", -1, at(2024, 1, 31, 11, 59, 59)},
        {"Minute", 61, at(2024, 1, 31, 13, 1)},
        {"Hour", 13, at(2024, 2, 1, 1)},
        {"Day", -31, at(2023, 12, 31, 12)},
        {"Month", 1, at(2024, 2, 29, 12)},
        {"Month", 13, at(2025, 2, 28, 12)},
        {"Year", -1, at(2023, 1, 31, 12)},
        {"Week", 1, QDateTime()},
        {"day", 1, QDateTime()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(addTimeUnits(QString::fromLatin1(c.unit), c.count, x), c.expected) << c.unit << c.count;
    // A year added to a leap day clamps to 28 February.
    EXPECT_EQ(addTimeUnits(u"Year", 1, at(2024, 2, 29)), at(2025, 2, 28));
    EXPECT_FALSE(addTimeUnits(u"Day", 1, QDateTime()).isValid());
}
