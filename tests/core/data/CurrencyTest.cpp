// Exact money values: text in and out, rounding, and arithmetic that refuses to overflow.
#include "core/data/Currency.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace tessaro {

// Readable values in failure messages (local to this test file).
static void PrintTo(Currency value, std::ostream *os)
{
    *os << value.toString().toStdString();
}

namespace {

// The cases use four implied places, so raw Max reads as 922337203685477.5807.
constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

// This builds a value from its scaled integer directly, while money goes through parse.
Currency raw(std::int64_t value)
{
    return Currency::fromRaw(value);
}

// Text that fails to parse fails the test and yields a default Currency, so the comparison after
// it still runs.
Currency money(const char *text)
{
    const auto value = Currency::parse(QString::fromLatin1(text));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Currency());
}

// raw is checked only when ok is true; in refused cases it is ignored.
struct ParseCase
{
    const char *text;
    bool ok;
    std::int64_t raw;
};

TEST(CurrencyTest, ParsesTextIndependentOfLocale)
{
    // With four implied places, "12" is 120000 raw and "-1234.5678" is -12345678.
    const ParseCase cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"12", true, 120000},
        {"+12", true, 120000},
        {"-1234.5678", true, -12345678},
        {".5", true, 5000},
        {"-.5", true, -5000},
        {"5.", true, 50000},
        {"  7.25\t", true, 72500},
        {"0007.10", true, 71000},
        // More than four places: halves to even, anything above half away from zero.
        {"0.00005", true, 0},
        {"0.00015", true, 2},
        {"0.00025", true, 2},
        {"0.000251", true, 3},
        {"0.000250000", true, 2},
        {"0.00024999", true, 2},
        {"-0.00015", true, -2},
        {"-0.00025", true, -2},
        {"-0.00026", true, -3},
        // The int64 edges.
        {"922337203685477.5807", true, Max},
        {"-922337203685477.5808", true, Min},
        {"922337203685477.5808", false, 0},
        {"-922337203685477.5809", false, 0},
        {"922337203685477.58075", false, 0},   // rounds up beyond the edge
        {"922337203685477.58065", true, Max - 1},  // tie to even stays inside
        {"99999999999999999999999999", false, 0},
        {"00000000000000000000000001", true, 10000},
        // Bad input.
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"+-1", false, 0},
        {"- 1", false, 0},
        {"1e3", false, 0},
        {"1,000", false, 0},
        {"1,5", false, 0},
        {"1.2.3", false, 0},
        {"12abc", false, 0},
        {"0x10", false, 0},
        {"1 000", false, 0},
    };
    for (const ParseCase &c : cases) {
        const auto value = Currency::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(value.has_value(), c.ok) << '"' << c.text << '"';
        // Checking both avoids reading an empty optional when parse refuses a case expected to
        // pass; that mismatch is already reported above.
        if (value && c.ok) {
            EXPECT_EQ(value->raw(), c.raw) << '"' << c.text << '"';
        }
    }
}

TEST(CurrencyTest, RefusesNonAsciiDigits)
{
    EXPECT_FALSE(Currency::parse(QString::fromUtf8("１２")).has_value());   // full-width
    EXPECT_FALSE(Currency::parse(QString::fromUtf8("١٢")).has_value());     // Arabic-Indic
}

TEST(CurrencyTest, FormatsTextIndependentOfLocale)
{
    struct Case { std::int64_t raw; int minDecimals; const char *text; };
    // minDecimals pads trailing zeros up to that count but never drops digits, so -1234.5678 keeps
    // four places at 2. Counts above four are clamped, and a negative count acts like zero.
    const Case cases[] = {
        {0, 0, "0"},
        {0, 2, "0.00"},
        {10000, 0, "1"},
        {12345000, 0, "1234.5"},
        {12345000, 2, "1234.50"},
        {-12345678, 0, "-1234.5678"},
        {-12345678, 2, "-1234.5678"},
        {1, 0, "0.0001"},
        {-1, 0, "-0.0001"},
        {5000, 9, "0.5000"},     // clamped to four places
        {5000, -3, "0.5"},
        {Max, 0, "922337203685477.5807"},
        {Min, 0, "-922337203685477.5808"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(raw(c.raw).toString(c.minDecimals).toStdString(), c.text) << c.raw;
}

TEST(CurrencyTest, FormatsFixedPlacesWithRounding)
{
    struct Case { std::int64_t raw; int decimals; const char *text; };
    // toFixed rounds half to even at the given places and never prints a minus on zero, so -0.004
    // and -0.005 both give 0.00.
    const Case cases[] = {
        {12345, 2, "1.23"},      // 1.2345 -> 1.23 (below half)
        {12350, 2, "1.24"},      // tie, 3 is odd -> up
        {12250, 2, "1.22"},      // tie, 2 is even -> stays
        {-12350, 2, "-1.24"},
        {-12250, 2, "-1.22"},
        {-40, 2, "0.00"},        // rounds to zero: no minus sign
        {-50, 2, "0.00"},        // -0.005 ties to the even 0.00
        {-51, 2, "-0.01"},
        {25000, 0, "2"},         // 2.5 -> 2
        {35000, 0, "4"},         // 3.5 -> 4
        {12345678, 4, "1234.5678"},
        {10000, 3, "1.000"},
        {Max, 0, "922337203685478"},   // beyond int64 as a value, still written exactly
        {Min, 0, "-922337203685478"},
        {Max, 2, "922337203685477.58"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(raw(c.raw).toFixed(c.decimals).toStdString(), c.text) << c.raw << " " << c.decimals;
}

TEST(CurrencyTest, RoundsHalfToEvenAtAnyPlace)
{
    struct Case { const char *value; int places; const char *expected; };
    // rounded and checkedRounded agree whenever the result fits. 9.995 ties at two places and goes
    // to the even 10.00, which equals 10.
    const Case cases[] = {
        {"0.125", 2, "0.12"},
        {"0.135", 2, "0.14"},
        {"0.1251", 2, "0.13"},
        {"-0.125", 2, "-0.12"},
        {"-0.135", 2, "-0.14"},
        {"-0.1349", 2, "-0.13"},
        {"2.5", 0, "2"},
        {"3.5", 0, "4"},
        {"-2.5", 0, "-2"},
        {"-3.5", 0, "-4"},
        {"1.05", 1, "1"},
        {"1.15", 1, "1.2"},
        {"1.2345", 3, "1.234"},
        {"1.2355", 3, "1.236"},
        {"1.2345", 4, "1.2345"},
        {"9.995", 2, "10"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(money(c.value).rounded(c.places), money(c.expected))
            << c.value << " to " << c.places;
        EXPECT_EQ(money(c.value).checkedRounded(c.places), money(c.expected));
    }
    EXPECT_EQ(money("0.125").rounded(), money("0.12"));   // two places by default
}

TEST(CurrencyTest, RoundingAtTheEdgesNeverWraps)
{
    // 922337203685477.5807 to whole units would be ...478, which does not fit.
    EXPECT_FALSE(raw(Max).checkedRounded(0).has_value());
    // Max to three places rounds .5807 up to .581, past Max, so it is refused.
    EXPECT_FALSE(raw(Max).checkedRounded(3).has_value());
    EXPECT_FALSE(raw(Min).checkedRounded(0).has_value());
    // Two places drop Max's tail 07, which is below half, giving Max - 7. Min's tail 08 goes the
    // same way, giving Min + 8.
    EXPECT_EQ(raw(Max).checkedRounded(2), raw(Max - 7));
    EXPECT_EQ(raw(Min).checkedRounded(2), raw(Min + 8));
    // The plain form falls back to the nearest value that fits at that many places.
    EXPECT_EQ(raw(Max).rounded(0), raw(Max - 5807));
    EXPECT_EQ(raw(Min).rounded(0), raw(Min + 5808));
    EXPECT_EQ(raw(Max).rounded(3), raw(Max - 7));
}

TEST(CurrencyTest, TruncatesTowardZero)
{
    EXPECT_EQ(money("1.2399").truncated(2), money("1.23"));
    EXPECT_EQ(money("-1.2399").truncated(2), money("-1.23"));
    EXPECT_EQ(money("-1.9999").truncated(0), money("-1"));
    // Truncation drops Min's .5808 toward zero; at four places there is nothing to drop, so Max
    // stays.
    EXPECT_EQ(raw(Min).truncated(0), raw(Min + 5808));
    EXPECT_EQ(raw(Max).truncated(4), raw(Max));
}

TEST(CurrencyTest, AddAndSubtractReportOverflow)
{
    EXPECT_EQ(money("1.5").checkedAdd(money("-2.25")), money("-0.75"));
    EXPECT_EQ(money("1.5").checkedSub(money("-2.25")), money("3.75"));
    EXPECT_EQ(raw(Max - 1).checkedAdd(raw(1)), raw(Max));
    EXPECT_FALSE(raw(Max).checkedAdd(raw(1)).has_value());
    EXPECT_FALSE(raw(Min).checkedAdd(raw(-1)).has_value());
    EXPECT_FALSE(raw(Min).checkedSub(raw(1)).has_value());
    // 0 - Min would be -Min, one past Max, while -1 - Min is exactly Max.
    EXPECT_FALSE(raw(0).checkedSub(raw(Min)).has_value());
    EXPECT_EQ(raw(-1).checkedSub(raw(Min)), raw(Max));
    EXPECT_FALSE(raw(Min).checkedNegated().has_value());
    // Min has no positive counterpart in int64, while -Max fits.
    EXPECT_EQ(raw(Max).checkedNegated(), raw(-Max));
}

TEST(CurrencyTest, WholeUnitsAndIntegerFactors)
{
    EXPECT_EQ(Currency::fromUnits(-42), money("-42"));
    // fromUnits scales by 10000, so 922337203685477 units is the largest magnitude that fits on
    // either side.
    EXPECT_EQ(Currency::fromUnits(922337203685477), money("922337203685477"));
    EXPECT_FALSE(Currency::fromUnits(922337203685478).has_value());
    EXPECT_FALSE(Currency::fromUnits(-922337203685478).has_value());
    EXPECT_EQ(money("1.0001").checkedMulInt(-3), money("-3.0003"));
    // Max is odd, so Max / 2 + 1 doubled is Max + 1.
    EXPECT_FALSE(raw(Max / 2 + 1).checkedMulInt(2).has_value());
    EXPECT_FALSE(raw(Min).checkedMulInt(-1).has_value());
    // integerPart drops the fraction toward zero, so -1234.5678 gives -1234.
    EXPECT_EQ(money("-1234.5678").integerPart(), -1234);
}

TEST(CurrencyTest, ProductsRoundHalfToEvenAtFourPlaces)
{
    struct Case { const char *a; const char *b; const char *product; };
    const Case cases[] = {
        {"2", "3.5", "7"},
        {"0.0001", "0.5", "0"},        // 0.00005 ties to the even 0.0000
        {"0.0003", "0.5", "0.0002"},   // 0.00015 -> 0.0002
        {"0.0005", "0.5", "0.0002"},   // 0.00025 -> 0.0002
        {"0.0005", "0.5001", "0.0003"},
        {"-0.0003", "0.5", "-0.0002"},
        {"-0.0005", "-0.5", "0.0002"},
        {"1234.5678", "-8765.4321", "-10821520.2237"},  // -10821520.22374638
        {"1.0001", "1.0001", "1.0002"},                  // 1.00020001
        // The full product exceeds 64 bits before scaling back.
        {"300000000000", "3000", "900000000000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(money(c.a).checkedMul(money(c.b)), money(c.product)) << c.a << " * " << c.b;
    // The same 300000000000 times 3075 gives 922500000000000 units, beyond the largest
    // 922337203685477, while times 3000 still fits after scaling back.
    EXPECT_FALSE(money("300000000000").checkedMul(money("3075")).has_value());
    EXPECT_FALSE(raw(Min).checkedMul(money("-1")).has_value());
    EXPECT_EQ(raw(Max).checkedMul(money("-1")), raw(-Max));
    EXPECT_EQ(raw(Min).checkedMul(money("1")), raw(Min));
}

TEST(CurrencyTest, QuotientsRoundHalfToEvenAndRefuseZero)
{
    // 2 / 3 is 0.66666..., more than half a last place, so it rounds up to 0.6667. One negative
    // operand gives the same magnitude with a minus.
    struct Case { const char *a; const char *b; const char *quotient; };
    const Case cases[] = {
        {"10", "4", "2.5"},
        {"1", "3", "0.3333"},
        {"2", "3", "0.6667"},
        {"-2", "3", "-0.6667"},
        {"2", "-3", "-0.6667"},
        {"0.0001", "2", "0"},          // 0.00005 -> even 0
        {"0.0003", "2", "0.0002"},     // 0.00015 -> 0.0002
        {"0.0005", "2", "0.0002"},     // 0.00025 -> 0.0002
        {"-0.0005", "2", "-0.0002"},
        {"-0.0003", "-2", "0.0002"},
        {"1", "0.0003", "3333.3333"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(money(c.a).checkedDiv(money(c.b)), money(c.quotient)) << c.a << " / " << c.b;
    EXPECT_EQ(raw(Max).checkedDiv(money("1")), raw(Max));
    EXPECT_EQ(raw(Max).checkedDiv(money("-1")), raw(-Max));
    EXPECT_FALSE(raw(Min).checkedDiv(money("-1")).has_value());
    // The quotient would be 1800000000000000 units, past 922337203685477.
    EXPECT_FALSE(money("900000000000000").checkedDiv(money("0.5")).has_value());
    // A zero divisor is refused whatever the dividend, including zero and Min.
    EXPECT_FALSE(money("1").checkedDiv(Currency()).has_value());
    EXPECT_FALSE(Currency().checkedDiv(Currency()).has_value());
    EXPECT_FALSE(raw(Min).checkedDiv(Currency()).has_value());
}

TEST(CurrencyTest, TextRoundTrips)
{
    // Max - 9999 and Min + 1 test the edges, where toString must write every digit for parse to
    // read the value back exactly.
    for (const std::int64_t value : {std::int64_t(0), std::int64_t(1), std::int64_t(-1),
                                     std::int64_t(123456789), Max, Min, Max - 9999, Min + 1}) {
        const auto back = Currency::parse(raw(value).toString());
        ASSERT_TRUE(back.has_value()) << value;
        EXPECT_EQ(back->raw(), value);
    }
}

}
}
