/*
 * Computes the calendar ranges of the quick selection from a reference date-time. Every named rule
 * is an instance of one template that takes the reference's date, shifts it by whole months and
 * then by days, picks the anchor day of the period (week, month, quarter or year), and returns the
 * start or end of that day. Each instance is a distinct plain function, so a rule stored in a
 * TDatetimeRangeType can be compared by address. rangeSpan pairs a range's two rules for one
 * reference, and pastDaysSpan builds the open-ended "past N days" span.
 */
#include "core/util/DateRange.h"

#include "core/util/DateFormat.h"
#include "core/util/DateUtil.h"

namespace tessaro {

namespace {

// The reference as a plain calendar date (its wall-clock date).
QDate dateOf(const QDateTime &reference)
{
    return reference.isValid() ? reference.date() : QDate();
}

QDate mondayOf(QDate date)
{
    // dayOfWeek is 1 for Monday to 7 for Sunday, so a Wednesday (3) moves back 2 days and a Monday
    // stays put.
    return date.addDays(1 - date.dayOfWeek());
}

QDate sundayOf(QDate date)
{
    // A Wednesday (3) moves forward 4 days; a Sunday (7) stays put.
    return date.addDays(7 - date.dayOfWeek());
}

QDate firstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

QDate lastOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

int quarterFirstMonth(QDate date)
{
    // Month 8 gives (7 / 3) * 3 + 1 = 7, so the quarter starts in July; months 1 to 3 give 1.
    return (date.month() - 1) / 3 * 3 + 1;
}

QDate firstOfQuarter(QDate date)
{
    return QDate(date.year(), quarterFirstMonth(date), 1);
}

QDate lastOfQuarter(QDate date)
{
    // The quarter's third month is its first plus two, always within the same year, and its last
    // day comes from lastOfMonth.
    const QDate third(date.year(), quarterFirstMonth(date) + 2, 1);
    return lastOfMonth(third);
}

template<QDate (*Pick)(QDate), int DayShift, int MonthShift, bool End>
QDateTime rule(const QDateTime &reference)
{
    QDate date = dateOf(reference);
    if (!date.isValid())
        return {};
    // Months are shifted before days, and QDate::addMonths moves a day missing from the target
    // month back to that month's last day, so 31 March minus one month lands on the last day of
    // February before Pick is applied.
    date = date.addMonths(MonthShift).addDays(DayShift);
    date = Pick(date);
    // Picking after the shift is what makes "last week" work: a Wednesday minus 7 days is still a
    // Wednesday, and mondayOf then gives the Monday of the previous week.
    return End ? dayEnd(date) : dayStart(date);
}

QDate firstOfYear(QDate date)
{
    return QDate(date.year(), 1, 1);
}

QDate lastOfYear(QDate date)
{
    return QDate(date.year(), 12, 31);
}

QDate same(QDate date)
{
    return date;
}

}

QDateTime rangeTodayBegin(const QDateTime &r) { return rule<same, 0, 0, false>(r); }
QDateTime rangeTodayEnd(const QDateTime &r) { return rule<same, 0, 0, true>(r); }
QDateTime rangeYesterdayBegin(const QDateTime &r) { return rule<same, -1, 0, false>(r); }
QDateTime rangeYesterdayEnd(const QDateTime &r) { return rule<same, -1, 0, true>(r); }
QDateTime rangeThisWeekBegin(const QDateTime &r) { return rule<mondayOf, 0, 0, false>(r); }
QDateTime rangeThisWeekEnd(const QDateTime &r) { return rule<sundayOf, 0, 0, true>(r); }
QDateTime rangeLastWeekBegin(const QDateTime &r) { return rule<mondayOf, -7, 0, false>(r); }
QDateTime rangeLastWeekEnd(const QDateTime &r) { return rule<sundayOf, -7, 0, true>(r); }
QDateTime rangeThisMonthBegin(const QDateTime &r) { return rule<firstOfMonth, 0, 0, false>(r); }
QDateTime rangeThisMonthEnd(const QDateTime &r) { return rule<lastOfMonth, 0, 0, true>(r); }
QDateTime rangeLastMonthBegin(const QDateTime &r) { return rule<firstOfMonth, 0, -1, false>(r); }
QDateTime rangeLastMonthEnd(const QDateTime &r) { return rule<lastOfMonth, 0, -1, true>(r); }
QDateTime rangeThisQuarterBegin(const QDateTime &r) { return rule<firstOfQuarter, 0, 0, false>(r); }
QDateTime rangeThisQuarterEnd(const QDateTime &r) { return rule<lastOfQuarter, 0, 0, true>(r); }
QDateTime rangeLastQuarterBegin(const QDateTime &r) { return rule<firstOfQuarter, 0, -3, false>(r); }
QDateTime rangeLastQuarterEnd(const QDateTime &r) { return rule<lastOfQuarter, 0, -3, true>(r); }
QDateTime rangeThisYearBegin(const QDateTime &r) { return rule<firstOfYear, 0, 0, false>(r); }
QDateTime rangeThisYearEnd(const QDateTime &r) { return rule<lastOfYear, 0, 0, true>(r); }
// Minus 12 months keeps the rule in the previous year; a 29 February reference lands on 28
// February, and firstOfYear or lastOfYear discard the day anyway.
QDateTime rangeLastYearBegin(const QDateTime &r) { return rule<firstOfYear, 0, -12, false>(r); }
QDateTime rangeLastYearEnd(const QDateTime &r) { return rule<lastOfYear, 0, -12, true>(r); }

std::optional<DateTimeSpan> rangeSpan(const TDatetimeRangeType &range, const QDateTime &reference)
{
    // Both rules are needed, so a range registered with only one of them gives no span rather than
    // a half-open one.
    if (!range.RangeBeginFunction || !range.RangeEndFunction)
        return std::nullopt;
    return DateTimeSpan{range.RangeBeginFunction(reference), range.RangeEndFunction(reference)};
}

DateTimeSpan pastDaysSpan(int days, const QDateTime &reference)
{
    if (!reference.isValid())
        return {};
    // The begin keeps the reference's time of day: a reference at 14:30 with N = 7 starts at 14:30
    // seven days earlier, while the end is the last moment of the reference day; an invalid
    // reference gives two invalid values.
    return DateTimeSpan{toWallClock(reference).addDays(-days), dayEnd(reference)};
}

}
