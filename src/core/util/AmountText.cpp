#include "core/util/AmountText.h"

#include <cstdint>

namespace tessaro {

namespace {

constexpr char16_t DigitTexts[10] = {u'零', u'壹', u'贰', u'叁', u'肆',
                                     u'伍', u'陆', u'柒', u'捌', u'玖'};
constexpr char16_t NoUnit = 0;
constexpr char16_t UnitTexts[6] = {NoUnit, u'拾', u'佰', u'仟', u'万', u'亿'};
constexpr char16_t Zero = u'零';
constexpr char16_t TenThousand = u'万';
constexpr char16_t HundredMillion = u'亿';

// The unit written after the digit at place `place` (0 = units): none, 拾, 佰, 仟, 万, then
// 拾 佰 仟 again up to 亿 at place 8, after which the pattern repeats.
char16_t placeUnit(int place)
{
    if (place <= 4)
        return UnitTexts[place];
    if (place <= 7)
        return UnitTexts[place % 4];
    if (place == 8)
        return HundredMillion;
    return placeUnit(place % 8);
}

// The capital text of a non-negative amount given as its magnitude in ten-thousandths.
QString capitalText(std::uint64_t magnitude)
{
    QString result;
    // Whole units: at most 15 places for an int64 count of ten-thousandths.
    std::uint64_t rest = magnitude / std::uint64_t(Currency::Scale);
    int place = -1;
    while (rest > 0) {
        ++place;
        const int digitValue = int(rest % 10);
        rest /= 10;   // now holds the places above `place`
        char16_t digit = DigitTexts[digitValue];
        char16_t unit = placeUnit(place);
        const bool groupWord = unit == TenThousand || unit == HundredMillion;
        if (digitValue == 0) {
            // "零" only between written places, once per run of zeros, never at a group word.
            const bool keepZero = !result.isEmpty() && result.front() != Zero
                && result.front() != TenThousand && result.front() != HundredMillion && !groupWord;
            if (!keepZero)
                digit = NoUnit;
            // A zero place writes no unit, except the group words; "万" goes too when the rest of
            // its group (the next three places) is zero as well. "亿" always stays.
            if (!groupWord || (unit == TenThousand && rest % 1000 == 0))
                unit = NoUnit;
        }
        if (unit != NoUnit)
            result.prepend(QChar(unit));
        if (digit != NoUnit)
            result.prepend(QChar(digit));
    }
    if (!result.isEmpty())
        result.append(u'元');

    const int cents = int(magnitude / 100 % 100);
    if (cents == 0) {
        if (!result.isEmpty())
            result.append(u'整');
        return result;
    }
    result.append(QChar(DigitTexts[cents / 10])).append(u'角');
    if (cents % 10 == 0)
        result.append(u'整');
    else
        result.append(QChar(DigitTexts[cents % 10])).append(u'分');
    return result;
}

}

QString AmountToCapitalText(Currency amount)
{
    const std::int64_t raw = amount.raw();
    if (raw >= 0)
        return capitalText(std::uint64_t(raw));
    // Unsigned negation also covers the most negative value.
    const QString text = capitalText(std::uint64_t(0) - std::uint64_t(raw));
    if (text.isEmpty())
        return text;
    return QStringLiteral("负") + text;
}

}
