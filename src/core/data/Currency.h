#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tessaro {

// Exact money and quantity value: a signed 64-bit count of ten-thousandths (four decimal
// places). No floating point is used inside; parsing and formatting ignore the locale.
// Arithmetic that would overflow reports it instead of wrapping.
class Currency
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t tenThousandths) { Currency c; c.m_raw = tenThousandths; return c; }
    // Whole units; nullopt when the value does not fit.
    static std::optional<Currency> fromUnits(std::int64_t units);

    constexpr std::int64_t raw() const { return m_raw; }
    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }

    // Parses "-1234.5678", "+12", ".5", "1e3" is refused; more than four decimals are rounded
    // half to even. Surrounding blanks are allowed, thousands separators are not.
    static std::optional<Currency> parse(QStringView text);
    // "-1234.5", with at least minDecimals and at most four places; trailing zeros beyond
    // minDecimals are dropped.
    QString toString(int minDecimals = 0) const;
    // Always exactly `decimals` places (0..4), rounded half to even.
    QString toFixed(int decimals) const;

    // Rounded to `places` decimals (0..4; other values are clamped), halves to even.
    // Only within half a unit of the int64 edges can the rounded value fail to fit; there the
    // value truncated to `places` decimals (the nearest one that fits) is returned.
    Currency rounded(int places = 2) const;
    // Rounded like rounded(), nullopt when the rounded value does not fit.
    std::optional<Currency> checkedRounded(int places = 2) const;
    // Rounded value truncated toward zero to `places` decimals.
    Currency truncated(int places) const;

    // Checked arithmetic: nullopt on overflow (and on division by zero).
    std::optional<Currency> checkedAdd(Currency other) const;
    std::optional<Currency> checkedSub(Currency other) const;
    // Product rounded half to even to four places.
    std::optional<Currency> checkedMul(Currency other) const;
    std::optional<Currency> checkedMulInt(std::int64_t factor) const;
    // Quotient rounded half to even to four places.
    std::optional<Currency> checkedDiv(Currency other) const;
    // -value; nullopt for the most negative value.
    std::optional<Currency> checkedNegated() const;

    // Integer part, truncated toward zero.
    std::int64_t integerPart() const { return m_raw / Scale; }

    friend constexpr bool operator==(Currency a, Currency b) { return a.m_raw == b.m_raw; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.m_raw <=> b.m_raw; }

private:
    std::int64_t m_raw = 0;
};

}
