#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessaro {

// A rule that turns a reference date-time into the first or the last moment of a range. Rules
// are plain functions so that two registrations of the same rule can be recognised.
using TDatetimeRangeRule = QDateTime (*)(const QDateTime &reference);

// One named date range ("Today", "LastQuarter" ...), as listed in the quick selection and used
// by search panels and reports.
struct TDatetimeRangeType
{
    int Index = -1;        // position in the registry
    QString Caption;       // translated caption
    QString Code;
    TDatetimeRangeRule RangeBeginFunction = nullptr;
    TDatetimeRangeRule RangeEndFunction = nullptr;
};

struct DateTimeSpan
{
    QDateTime begin;
    QDateTime end;
};

// The rules of the standard ranges. Weeks run from Monday to Sunday; "last month" keeps the day
// of month where the previous month has it and takes its last day otherwise (the same for the
// quarter and year rules). Beginnings are at 00:00:00, ends at 23:59:59. An invalid reference
// gives an invalid result.
QDateTime rangeTodayBegin(const QDateTime &reference);
QDateTime rangeTodayEnd(const QDateTime &reference);
QDateTime rangeYesterdayBegin(const QDateTime &reference);
QDateTime rangeYesterdayEnd(const QDateTime &reference);
QDateTime rangeThisWeekBegin(const QDateTime &reference);
QDateTime rangeThisWeekEnd(const QDateTime &reference);
QDateTime rangeLastWeekBegin(const QDateTime &reference);
QDateTime rangeLastWeekEnd(const QDateTime &reference);
QDateTime rangeThisMonthBegin(const QDateTime &reference);
QDateTime rangeThisMonthEnd(const QDateTime &reference);
QDateTime rangeLastMonthBegin(const QDateTime &reference);
QDateTime rangeLastMonthEnd(const QDateTime &reference);
QDateTime rangeThisQuarterBegin(const QDateTime &reference);
QDateTime rangeThisQuarterEnd(const QDateTime &reference);
QDateTime rangeLastQuarterBegin(const QDateTime &reference);
QDateTime rangeLastQuarterEnd(const QDateTime &reference);
QDateTime rangeThisYearBegin(const QDateTime &reference);
QDateTime rangeThisYearEnd(const QDateTime &reference);
QDateTime rangeLastYearBegin(const QDateTime &reference);
QDateTime rangeLastYearEnd(const QDateTime &reference);

// Begin and end of a range for a reference date-time; nullopt when a rule is missing.
std::optional<DateTimeSpan> rangeSpan(const TDatetimeRangeType &range, const QDateTime &reference);

// The "past N days" choices of the quick selection.
inline constexpr int PastDaysChoices[] = {1, 2, 3, 7, 15, 30, 90, 365};

// Past N days: from the reference minus N days (its time of day kept) to the end of the
// reference day.
DateTimeSpan pastDaysSpan(int days, const QDateTime &reference);

}
