/*
 * Implements exact fixed-point arithmetic on a signed count of ten-thousandths. Parsing, rounding,
 * multiplication and division compute in 128-bit integers and round through divideHalfEven.
 * fitting then narrows the result back to int64 or reports overflow. Formatting builds digits by
 * hand in formatScaled, so neither floating point nor the locale is involved.
 */
#include "core/data/Currency.h"

#include <algorithm>
#include <limits>

namespace tessaro {

namespace {

// 128-bit intermediates keep products and scaled quotients exact: |int64|² < 2^127.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
// Pow10[MaxPlaces - places] is the raw step of a value with `places` decimals: two places step by
// 100.
constexpr std::int64_t Pow10[] = {1, 10, 100, 1000, 10000};
constexpr int MaxPlaces = 4;

int clampPlaces(int places)
{
    return std::clamp(places, 0, MaxPlaces);
}

// n / d rounded to the nearest integer, an exact half to the even neighbour. d must not be 0.
Int128 divideHalfEven(Int128 n, Int128 d)
{
    // C++ division truncates toward zero and the remainder takes the sign of n, so magnitudes are
    // compared and the quotient moves away from zero: 25/10 stays 2, 35/10 becomes 4, -35/10
    // becomes -4.
    Int128 q = n / d;
    const Int128 r = n % d;
    if (r == 0)
        return q;
    const Int128 absR = r < 0 ? -r : r;
    const Int128 absD = d < 0 ? -d : d;
    const Int128 twice = absR * 2;
    if (twice > absD || (twice == absD && q % 2 != 0))
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}

std::optional<Currency> fitting(Int128 raw)
{
    if (raw > Int64Max || raw < Int64Min)
        return std::nullopt;
    return Currency::fromRaw(static_cast<std::int64_t>(raw));
}

// Writes [-]integer[.fraction]: `fraction` holds `digits` decimal places, of which trailing
// zeros beyond `minDecimals` are dropped.
QString formatScaled(bool negative, UInt128 integer, std::uint32_t fraction, int digits,
                     int minDecimals)
{
    // 64 bytes hold the 39 digits of the largest 128-bit integer plus sign, point and four places.
    char buffer[64];
    int pos = sizeof buffer;
    // Fraction, right to left, then the integer part.
    char fractionText[MaxPlaces];
    for (int i = digits - 1; i >= 0; --i) {
        fractionText[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    int shown = digits;
    // Trailing zeros go down to minDecimals: fraction 3400 with minDecimals 2 writes "34", and
    // 0000 with 0 writes no point at all.
    while (shown > minDecimals && fractionText[shown - 1] == '0')
        --shown;
    for (int i = shown - 1; i >= 0; --i)
        buffer[--pos] = fractionText[i];
    if (shown > 0)
        buffer[--pos] = '.';
    do {
        buffer[--pos] = char('0' + int(integer % 10));
        integer /= 10;
    } while (integer != 0);
    if (negative)
        buffer[--pos] = '-';
    return QString::fromLatin1(buffer + pos, qsizetype(sizeof buffer) - pos);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}

std::optional<Currency> Currency::fromUnits(std::int64_t units)
{
    std::int64_t raw = 0;
    if (__builtin_mul_overflow(units, Scale, &raw))
        return std::nullopt;
    return fromRaw(raw);
}

std::optional<Currency> Currency::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }

    // The magnitude may reach 2^63 (the most negative value); anything far beyond is refused
    // as soon as it shows, so long digit runs cannot overflow the accumulator.
    constexpr Int128 Limit = Int128(1) << 64;
    Int128 magnitude = 0;
    bool anyDigit = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i].unicode() - '0');
        // The limit 2^64 only stops runaway digit runs; the exact int64 range is checked by
        // fitting at the end.
        if (magnitude * Scale > Limit)
            return std::nullopt;
        anyDigit = true;
    }
    magnitude *= Scale;

    int roundDigit = 0;    // the first digit beyond the fourth place
    bool sticky = false;   // any non-zero digit after that one
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        int place = 0;
        for (; i < text.size() && isDigit(text[i]); ++i, ++place) {
            const int digit = text[i].unicode() - '0';
            // The first four fraction digits are exact; the fifth decides rounding, and any later
            // non-zero digit marks the value as above the half.
            if (place < MaxPlaces)
                magnitude += digit * Pow10[MaxPlaces - 1 - place];
            else if (place == MaxPlaces)
                roundDigit = digit;
            else if (digit != 0)
                sticky = true;
            anyDigit = true;
        }
    }
    // At least one digit is needed on either side of the point, so "." and "-" fail while ".5" and
    // "5." pass; any other character, such as an exponent, fails.
    if (!anyDigit || i != text.size())
        return std::nullopt;

    // Half to even on the magnitude, before the sign: "0.00015" gives 2 units, "0.00005" gives 0,
    // "0.000051" gives 1, and "-0.00015" gives -2.
    if (roundDigit > 5 || (roundDigit == 5 && (sticky || magnitude % 2 != 0)))
        ++magnitude;
    return fitting(negative ? -magnitude : magnitude);
}

QString Currency::toString(int minDecimals) const
{
    const bool negative = m_raw < 0;
    // Unsigned negation also gives the magnitude of the most negative value, which int64 negation
    // cannot hold.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(m_raw) : std::uint64_t(m_raw);
    return formatScaled(negative, magnitude / Scale, std::uint32_t(magnitude % Scale), MaxPlaces,
                        clampPlaces(minDecimals));
}

QString Currency::toFixed(int decimals) const
{
    // Formatted from a 128-bit value, so even a rounding beyond the int64 range is written.
    decimals = clampPlaces(decimals);
    // Raw 123450 with two decimals divides to 1234 (tie to even), written "12.34"; with none it is
    // 12.
    const Int128 scaled = divideHalfEven(m_raw, Pow10[MaxPlaces - decimals]);
    const bool negative = scaled < 0;
    const UInt128 magnitude = UInt128(negative ? -scaled : scaled);
    const UInt128 unit = UInt128(Pow10[decimals]);
    return formatScaled(negative, magnitude / unit, std::uint32_t(magnitude % unit), decimals,
                        decimals);
}

std::optional<Currency> Currency::checkedRounded(int places) const
{
    const std::int64_t step = Pow10[MaxPlaces - clampPlaces(places)];
    // The rounded value times the step leaves int64 only within half a step of either end.
    return fitting(divideHalfEven(m_raw, step) * step);
}

Currency Currency::rounded(int places) const
{
    if (const auto r = checkedRounded(places))
        return *r;
    return truncated(places);
}

Currency Currency::truncated(int places) const
{
    const std::int64_t step = Pow10[MaxPlaces - clampPlaces(places)];
    // % truncates toward zero, so -12.3456 at two places becomes -12.34.
    return fromRaw(m_raw - m_raw % step);
}

std::optional<Currency> Currency::checkedAdd(Currency other) const
{
    std::int64_t raw = 0;
    if (__builtin_add_overflow(m_raw, other.m_raw, &raw))
        return std::nullopt;
    return fromRaw(raw);
}

std::optional<Currency> Currency::checkedSub(Currency other) const
{
    std::int64_t raw = 0;
    if (__builtin_sub_overflow(m_raw, other.m_raw, &raw))
        return std::nullopt;
    return fromRaw(raw);
}

std::optional<Currency> Currency::checkedMul(Currency other) const
{
    // The product of two raws carries eight places, so one Scale is divided out: 1.5 times 2.25 is
    // 15000 * 22500 / 10000 = 33750, i.e. 3.375.
    return fitting(divideHalfEven(Int128(m_raw) * other.m_raw, Scale));
}

std::optional<Currency> Currency::checkedMulInt(std::int64_t factor) const
{
    std::int64_t raw = 0;
    if (__builtin_mul_overflow(m_raw, factor, &raw))
        return std::nullopt;
    return fromRaw(raw);
}

std::optional<Currency> Currency::checkedDiv(Currency other) const
{
    if (other.m_raw == 0)
        return std::nullopt;
    // The dividend is scaled up first to keep four places: 1 / 3 is 10000 * 10000 / 30000 =
    // 3333.33, rounded to 3333 (0.3333).
    return fitting(divideHalfEven(Int128(m_raw) * Scale, other.m_raw));
}

std::optional<Currency> Currency::checkedNegated() const
{
    if (m_raw == Int64Min)
        return std::nullopt;
    return fromRaw(-m_raw);
}

}
