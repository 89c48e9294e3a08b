/*
 * Keeps the process-wide list of named date ranges. registerRange appends an entry whose Index is
 * its position, refusing a missing rule or a begin rule already in the list.
 * registerStandardRanges feeds a fixed table of code, caption and rule rows through registerRange,
 * translating each caption first, and rangeByCode searches the list in order. Captions are
 * translated when they are registered, so the translator must be installed before
 * registerStandardRanges runs to take effect.
 */
#include "core/util/DateRangeRegistry.h"

#include "core/util/DateTranslation.h"

namespace tessaro {

DateRangeRegistry &DateRangeRegistry::instance()
{
    // Function-local static: it is created on the first call and lives until the process ends.
    static DateRangeRegistry registry;
    return registry;
}

bool DateRangeRegistry::registerRange(const QString &code, const QString &caption,
                                      TDatetimeRangeRule begin, TDatetimeRangeRule end)
{
    if (!begin || !end)
        return false;
    // Only the begin rule counts as a duplicate; codes are not compared, so two entries may share
    // a code, and rangeByCode then returns the earlier one.
    for (const TDatetimeRangeType &range : std::as_const(m_ranges)) {
        if (range.RangeBeginFunction == begin)
            return false;
    }
    TDatetimeRangeType range;
    // Index equals the entry's position in m_ranges, so the third range registered gets 2.
    range.Index = int(m_ranges.size());
    range.Caption = caption;
    range.Code = code;
    range.RangeBeginFunction = begin;
    range.RangeEndFunction = end;
    m_ranges.append(range);
    return true;
}

void DateRangeRegistry::registerStandardRanges()
{
    static const struct
    {
        const char *code;
        const char16_t *caption;
        TDatetimeRangeRule begin;
        TDatetimeRangeRule end;
    } standard[] = {
        {"Today", u"今天", rangeTodayBegin, rangeTodayEnd},
        {"Yesterday", u"昨天", rangeYesterdayBegin, rangeYesterdayEnd},
        {"ThisWeek", u"本周", rangeThisWeekBegin, rangeThisWeekEnd},
        {"LastWeek", u"上周", rangeLastWeekBegin, rangeLastWeekEnd},
        {"ThisMonth", u"本月", rangeThisMonthBegin, rangeThisMonthEnd},
        {"LastMonth", u"上月", rangeLastMonthBegin, rangeLastMonthEnd},
        {"ThisQuarter", u"本季度", rangeThisQuarterBegin, rangeThisQuarterEnd},
        {"LastQuarter", u"上季度", rangeLastQuarterBegin, rangeLastQuarterEnd},
        {"ThisYear", u"本年", rangeThisYearBegin, rangeThisYearEnd},
        {"LastYear", u"上年", rangeLastYearBegin, rangeLastYearEnd},
    };
    for (const auto &entry : standard) {
        // The result is ignored, so rows whose begin rule is already present are skipped and a
        // second call adds nothing.
        registerRange(QString::fromLatin1(entry.code),
                      translateDateText(QString::fromUtf16(entry.caption)), entry.begin, entry.end);
    }
}

bool DateRangeRegistry::rangeByCode(QStringView code, TDatetimeRangeType &range) const
{
    for (const TDatetimeRangeType &candidate : m_ranges) {
        if (candidate.Code == code) {
            range = candidate;
            return true;
        }
    }
    return false;
}

}
