#pragma once

#include "core/util/DateRange.h"

#include <QList>
#include <QStringView>

namespace tessaro {

// The table of named date ranges. The process keeps one (instance()), filled once at start-up
// with registerStandardRanges() after the user-interface language is known; tests create their
// own.
class DateRangeRegistry
{
public:
    static DateRangeRegistry &instance();

    // Appends a range with the next Index. Adds nothing and returns false when a range with the
    // same begin rule is already registered, or when a rule is missing.
    bool registerRange(const QString &code, const QString &caption, TDatetimeRangeRule begin,
                       TDatetimeRangeRule end);

    // The ten standard ranges, in this order: "Today", "Yesterday", "ThisWeek", "LastWeek",
    // "ThisMonth", "LastMonth", "ThisQuarter", "LastQuarter", "ThisYear", "LastYear", each caption
    // passed through translateDateText. Ranges already present are skipped.
    void registerStandardRanges();

    // Copies the first range with that code into `range` and returns true; an unknown code leaves
    // `range` unchanged and returns false.
    bool rangeByCode(QStringView code, TDatetimeRangeType &range) const;

    const QList<TDatetimeRangeType> &ranges() const { return m_ranges; }

private:
    QList<TDatetimeRangeType> m_ranges;
};

}
