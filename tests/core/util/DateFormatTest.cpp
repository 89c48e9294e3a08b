/*
 * Tests the fixed-layout date and time text: yyyy-MM-dd, HH:mm:ss, both joined by a space, and a
 * compact yyyyMMdd HH:mm:ss sync form, all independent of the default locale. Parsing accepts only
 * those exact layouts, without padding, other separators or other digits, and gives UTC
 * date-times. toWallClock keeps the shown date and time of day but changes the spec to UTC.
 */
#include "core/util/DateFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace tessaro;

TEST(DateFormat, WritesFixedLayoutsWhateverTheLocale)
{
    const QLocale before;
    // Arabic in Egypt writes its own digits, so a locale-dependent formatter would fail these
    // checks; the default is put back before the remaining checks.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDateTime value = makeDateTime(QDate(2024, 5, 1), QTime(8, 5, 9, 999));
    EXPECT_EQ(formatDate(value.date()), "2024-05-01");
    // Milliseconds are dropped, not rounded: 09.999 writes as 09.
    EXPECT_EQ(formatTime(value.time()), "08:05:09");
    EXPECT_EQ(formatDateTime(value), "2024-05-01 08:05:09");
    EXPECT_EQ(formatSyncDateTime(value), "20240501 08:05:09");
    EXPECT_EQ(formatDate(QDate(33, 1, 2)), "0033-01-02");
    QLocale::setDefault(before);

    EXPECT_EQ(formatDate(QDate()), "");
    EXPECT_EQ(formatDateTime(QDateTime()), "");
    // Year 10000 has no four-digit form, so it writes nothing.
    EXPECT_EQ(formatDate(QDate(10000, 1, 1)), "");
}

TEST(DateFormat, ParsesOnlyTheExactLayouts)
{
    EXPECT_EQ(parseDate(u"2024-02-29"), QDate(2024, 2, 29));
    EXPECT_EQ(parseTime(u"23:59:59"), QTime(23, 59, 59));
    EXPECT_EQ(parseDateTime(u"2024-05-01 08:05:09"), makeDateTime(QDate(2024, 5, 1), QTime(8, 5, 9)));
    EXPECT_EQ(parseSyncDateTime(u"20240501 08:05:09"), makeDateTime(QDate(2024, 5, 1), QTime(8, 5, 9)));
    EXPECT_EQ(parseDateTime(u"2024-05-01 08:05:09")->timeSpec(), Qt::UTC);

    for (const char16_t *bad : {u"2023-02-29", u"2024-5-01", u"2024/05/01", u"24-05-01", u" 2024-05-01",
                                u"2024-05-01 ", u"2024-00-10", u"0000-01-01", u"２０２４-05-01", u""}) {
        EXPECT_FALSE(parseDate(bad)) << QString::fromUtf16(bad).toStdString();
    }
    for (const char16_t *bad : {u"24:00:00", u"12:60:00", u"12:00:60", u"1:00:00", u"12-00-00", u"-1:00:00"})
        EXPECT_FALSE(parseTime(bad)) << QString::fromUtf16(bad).toStdString();
    for (const char16_t *bad : {u"2024-05-01", u"2024-05-01T08:05:09", u"2024-05-01 08:05", u"2024-05-01  08:05:09"})
        EXPECT_FALSE(parseDateTime(bad)) << QString::fromUtf16(bad).toStdString();
    for (const char16_t *bad : {u"2024-05-01 08:05:09", u"20240501 08:05", u"20241301 08:05:09", u"2024050108:05:09"})
        EXPECT_FALSE(parseSyncDateTime(bad)) << QString::fromUtf16(bad).toStdString();
}

TEST(DateFormat, WallClockKeepsDateAndTimeOfDay)
{
    // At 2:30 on 31 March at UTC+8, converting would give 18:30 UTC the day before; the wall clock
    // keeps 2:30 on the same date.
    const QDateTime local(QDate(2024, 3, 31), QTime(2, 30), Qt::OffsetFromUTC, 8 * 3600);
    const QDateTime wall = toWallClock(local);
    EXPECT_EQ(wall.timeSpec(), Qt::UTC);
    EXPECT_EQ(wall.date(), QDate(2024, 3, 31));
    EXPECT_EQ(wall.time(), QTime(2, 30));
}
