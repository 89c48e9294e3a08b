/*
 * Checks the standard date-range registry and the span helpers around it. The main test looks each
 * range code up in a registry, turns it into a begin/end span at a fixed reference moment, and
 * compares the result with dates worked out by hand. The other tests check the registry's order
 * and how it handles duplicates, caption translation, past-days spans, and results across a
 * daylight-saving change. Two pieces of process-wide state are touched: the caption translator,
 * installed by TranslatorGuard, and the TZ environment variable. Each test puts back what it
 * changed so later tests see the defaults.
 */
#include "core/util/DateRangeRegistry.h"

#include "core/util/DateFormat.h"
#include "core/util/DateTranslation.h"

#include <QByteArray>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// One table row holds the reference date, the range code, and the expected first and last day, all
// as yyyy-MM-dd text. The test adds 00:00:00 and 23:59:59 to the expected days before comparing.
struct RangeCase
{
    const char *reference;
    const char *code;
    const char *begin;
    const char *end;
};

// Worked out by hand from the calendar; the reference time of day is 15:30:45 in every row.
const RangeCase rangeCases[] = {
    // 2024-02-29, a Thursday
    {"2024-02-29", "Today", "2024-02-29", "2024-02-29"},
    {"2024-02-29", "Yesterday", "2024-02-28", "2024-02-28"},
    {"2024-02-29", "ThisWeek", "2024-02-26", "2024-03-03"},
    {"2024-02-29", "LastWeek", "2024-02-19", "2024-02-25"},
    {"2024-02-29", "ThisMonth", "2024-02-01", "2024-02-29"},
    {"2024-02-29", "LastMonth", "2024-01-01", "2024-01-31"},
    {"2024-02-29", "ThisQuarter", "2024-01-01", "2024-03-31"},
    {"2024-02-29", "LastQuarter", "2023-10-01", "2023-12-31"},
    {"2024-02-29", "ThisYear", "2024-01-01", "2024-12-31"},
    {"2024-02-29", "LastYear", "2023-01-01", "2023-12-31"},
    // 2023-03-31, a Friday
    {"2023-03-31", "Today", "2023-03-31", "2023-03-31"},
    {"2023-03-31", "Yesterday", "2023-03-30", "2023-03-30"},
    {"2023-03-31", "ThisWeek", "2023-03-27", "2023-04-02"},
    {"2023-03-31", "LastWeek", "2023-03-20", "2023-03-26"},
    {"2023-03-31", "ThisMonth", "2023-03-01", "2023-03-31"},
    {"2023-03-31", "LastMonth", "2023-02-01", "2023-02-28"},
    {"2023-03-31", "ThisQuarter", "2023-01-01", "2023-03-31"},
    {"2023-03-31", "LastQuarter", "2022-10-01", "2022-12-31"},
    {"2023-03-31", "ThisYear", "2023-01-01", "2023-12-31"},
    {"2023-03-31", "LastYear", "2022-01-01", "2022-12-31"},
    // 2024-12-31, a Tuesday
    {"2024-12-31", "Today", "2024-12-31", "2024-12-31"},
    {"2024-12-31", "Yesterday", "2024-12-30", "2024-12-30"},
    {"2024-12-31", "ThisWeek", "2024-12-30", "2025-01-05"},
    {"2024-12-31", "LastWeek", "2024-12-23", "2024-12-29"},
    {"2024-12-31", "ThisMonth", "2024-12-01", "2024-12-31"},
    {"2024-12-31", "LastMonth", "2024-11-01", "2024-11-30"},
    {"2024-12-31", "ThisQuarter", "2024-10-01", "2024-12-31"},
    {"2024-12-31", "LastQuarter", "2024-07-01", "2024-09-30"},
    {"2024-12-31", "ThisYear", "2024-01-01", "2024-12-31"},
    {"2024-12-31", "LastYear", "2023-01-01", "2023-12-31"},
    // 2025-01-01, a Wednesday
    {"2025-01-01", "Today", "2025-01-01", "2025-01-01"},
    {"2025-01-01", "Yesterday", "2024-12-31", "2024-12-31"},
    {"2025-01-01", "ThisWeek", "2024-12-30", "2025-01-05"},
    {"2025-01-01", "LastWeek", "2024-12-23", "2024-12-29"},
    {"2025-01-01", "ThisMonth", "2025-01-01", "2025-01-31"},
    {"2025-01-01", "LastMonth", "2024-12-01", "2024-12-31"},
    {"2025-01-01", "ThisQuarter", "2025-01-01", "2025-03-31"},
    {"2025-01-01", "LastQuarter", "2024-10-01", "2024-12-31"},
    {"2025-01-01", "ThisYear", "2025-01-01", "2025-12-31"},
    {"2025-01-01", "LastYear", "2024-01-01", "2024-12-31"},
    // 2024-03-31, a Sunday
    {"2024-03-31", "Today", "2024-03-31", "2024-03-31"},
    {"2024-03-31", "Yesterday", "2024-03-30", "2024-03-30"},
    {"2024-03-31", "ThisWeek", "2024-03-25", "2024-03-31"},
    {"2024-03-31", "LastWeek", "2024-03-18", "2024-03-24"},
    {"2024-03-31", "ThisMonth", "2024-03-01", "2024-03-31"},
    {"2024-03-31", "LastMonth", "2024-02-01", "2024-02-29"},
    {"2024-03-31", "ThisQuarter", "2024-01-01", "2024-03-31"},
    {"2024-03-31", "LastQuarter", "2023-10-01", "2023-12-31"},
    {"2024-03-31", "ThisYear", "2024-01-01", "2024-12-31"},
    {"2024-03-31", "LastYear", "2023-01-01", "2023-12-31"},
    // 2024-03-04, a Monday
    {"2024-03-04", "Today", "2024-03-04", "2024-03-04"},
    {"2024-03-04", "Yesterday", "2024-03-03", "2024-03-03"},
    {"2024-03-04", "ThisWeek", "2024-03-04", "2024-03-10"},
    {"2024-03-04", "LastWeek", "2024-02-26", "2024-03-03"},
    {"2024-03-04", "ThisMonth", "2024-03-01", "2024-03-31"},
    {"2024-03-04", "LastMonth", "2024-02-01", "2024-02-29"},
    {"2024-03-04", "ThisQuarter", "2024-01-01", "2024-03-31"},
    {"2024-03-04", "LastQuarter", "2023-10-01", "2023-12-31"},
    {"2024-03-04", "ThisYear", "2024-01-01", "2024-12-31"},
    {"2024-03-04", "LastYear", "2023-01-01", "2023-12-31"},
    // 2024-05-15, a Wednesday
    {"2024-05-15", "Today", "2024-05-15", "2024-05-15"},
    {"2024-05-15", "Yesterday", "2024-05-14", "2024-05-14"},
    {"2024-05-15", "ThisWeek", "2024-05-13", "2024-05-19"},
    {"2024-05-15", "LastWeek", "2024-05-06", "2024-05-12"},
    {"2024-05-15", "ThisMonth", "2024-05-01", "2024-05-31"},
    {"2024-05-15", "LastMonth", "2024-04-01", "2024-04-30"},
    {"2024-05-15", "ThisQuarter", "2024-04-01", "2024-06-30"},
    {"2024-05-15", "LastQuarter", "2024-01-01", "2024-03-31"},
    {"2024-05-15", "ThisYear", "2024-01-01", "2024-12-31"},
    {"2024-05-15", "LastYear", "2023-01-01", "2023-12-31"},
};

// Builds a fresh registry on every call, so registrations added by one test never leak into
// another.
DateRangeRegistry standardRegistry()
{
    DateRangeRegistry registry;
    registry.registerStandardRanges();
    return registry;
}

// Scoped installer for the global caption translator. The destructor installs a
// default-constructed translator again, so captions read by later tests are not prefixed.
struct TranslatorGuard
{
    explicit TranslatorGuard(DateTextTranslator translator) { setDateTextTranslator(std::move(translator)); }
    ~TranslatorGuard() { setDateTextTranslator({}); }
};

// Dereferences the parse result without a check, so every reference string in rangeCases must be a
// valid date. The fixed 15:30:45 time proves the spans drop the time of day.
QDateTime referenceAt(const char *date)
{
    return makeDateTime(*parseDate(QString::fromLatin1(date)), QTime(15, 30, 45));
}

}

// Example row: 2024-12-31 is a Tuesday, so ThisWeek runs Monday 2024-12-30 to Sunday 2025-01-05.
// This shows that weeks run Monday to Sunday and cross the year boundary.
TEST(DateRange, StandardRangesAroundMonthQuarterAndYearEnds)
{
    const DateRangeRegistry registry = standardRegistry();
    for (const RangeCase &c : rangeCases) {
        TDatetimeRangeType range;
        // ASSERT stops at the first unknown code, and the streamed code names the failing row.
        ASSERT_TRUE(registry.rangeByCode(QString::fromLatin1(c.code), range)) << c.code;
        const auto span = rangeSpan(range, referenceAt(c.reference));
        ASSERT_TRUE(span);
        // The streamed reference date and code identify which of the sixty rows failed.
        EXPECT_EQ(formatDateTime(span->begin), QString::fromLatin1(c.begin) + " 00:00:00")
            << c.reference << " " << c.code;
        EXPECT_EQ(formatDateTime(span->end), QString::fromLatin1(c.end) + " 23:59:59")
            << c.reference << " " << c.code;
    }
}

TEST(DateRange, RegistryKeepsOrderAndSkipsARepeatedBeginRule)
{
    // The "T:" prefix makes it visible that captions pass through the installed translator when
    // ranges are registered.
    TranslatorGuard guard([](const QString &text) { return "T:" + text; });
    DateRangeRegistry registry = standardRegistry();
    const char *codes[] = {"Today", "Yesterday", "ThisWeek", "LastWeek", "ThisMonth",
                           "LastMonth", "ThisQuarter", "LastQuarter", "ThisYear", "LastYear"};
    // Exactly ten standard ranges, each with Index equal to its position and in the order of the
    // codes array.
    ASSERT_EQ(registry.ranges().size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(registry.ranges()[i].Index, i);
        EXPECT_EQ(registry.ranges()[i].Code, codes[i]);
    }
    // Index 6 is ThisQuarter; its caption carries the translator's prefix.
    EXPECT_EQ(registry.ranges()[6].Caption, "T:本季度");

    // A second registration of an existing begin rule adds nothing, even under another code.
    EXPECT_FALSE(registry.registerRange("Today2", "今天", rangeTodayBegin, rangeYesterdayEnd));
    // Registering the standard set a second time changes nothing, because each begin rule is
    // already present.
    registry.registerStandardRanges();
    EXPECT_EQ(registry.ranges().size(), 10);
    // A null begin rule is refused.
    EXPECT_FALSE(registry.registerRange("Broken", "x", nullptr, rangeTodayEnd));

    // A new rule is appended with the next index.
    auto tomorrowBegin = [](const QDateTime &r) { return rangeTodayBegin(r.addDays(1)); };
    // A lambda is a begin rule the registry has not seen, so it is accepted and gets Index 10, the
    // count before the append.
    EXPECT_TRUE(registry.registerRange("Tomorrow", "明天", tomorrowBegin, rangeTodayEnd));
    EXPECT_EQ(registry.ranges().last().Index, 10);

    // An unknown code leaves the caller's record as it was.
    TDatetimeRangeType range;
    // Sentinel values that would show whether a failed lookup wrote into the record.
    range.Code = "Mine";
    range.Index = 42;
    EXPECT_FALSE(registry.rangeByCode(u"NoSuchRange", range));
    EXPECT_EQ(range.Code, "Mine");
    EXPECT_EQ(range.Index, 42);
}

TEST(DateRange, PastDaysKeepTheTimeOfDayAndEndAtTheEndOfToday)
{
    const QDateTime reference = makeDateTime(QDate(2024, 3, 1), QTime(9, 15, 30));
    // Thirty days back from 2024-03-01 09:15:30 is 2024-01-31 09:15:30, because February 2024 has
    // 29 days (29 + 1 = 30). The end is the close of the reference day.
    const DateTimeSpan span = pastDaysSpan(30, reference);
    EXPECT_EQ(formatDateTime(span.begin), "2024-01-31 09:15:30");
    EXPECT_EQ(formatDateTime(span.end), "2024-03-01 23:59:59");
    // Eight preset day counts, the last being 365.
    EXPECT_EQ(std::size(PastDaysChoices), 8u);
    EXPECT_EQ(PastDaysChoices[7], 365);
}

TEST(DateRange, ResultsDoNotShiftOnADaylightSavingChange)
{
    // isNull tells "TZ unset" apart from "TZ set to empty", so the restore below brings back
    // exactly the earlier state.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C runtime reread TZ; without it, local-time conversions would keep the old
    // zone.
    tzset();
    // 2024-04-01 00:30 local time; the clocks went forward in the night of 30 to 31 March.
    const QDateTime local(QDate(2024, 4, 1), QTime(0, 30), Qt::LocalTime);
    // All three results are computed while TZ is set; the environment is restored before any
    // expectation is checked.
    const QString yesterday = formatDateTime(rangeYesterdayBegin(local));
    const QString pastBegin = formatDateTime(pastDaysSpan(1, local).begin);
    const QString lastWeekEnd = formatDateTime(rangeLastWeekEnd(local));
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();

    EXPECT_EQ(yesterday, "2024-03-31 00:00:00");
    EXPECT_EQ(pastBegin, "2024-03-31 00:30:00");
    EXPECT_EQ(lastWeekEnd, "2024-03-31 23:59:59");
}
