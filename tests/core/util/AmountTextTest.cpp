// Amounts written in Chinese capital-amount text.
#include "core/util/AmountText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tessaro {
namespace {

// One amount as text and the exact capital-amount text expected for it; an empty text means the
// amount writes as nothing.
struct AmountCase
{
    const char *amount;
    const char *text;
};

// ASSERT_TRUE returns from this helper when an amount does not parse, so the remaining cases of
// that array are skipped.
void expectTexts(const AmountCase *begin, const AmountCase *end)
{
    for (const AmountCase *c = begin; c != end; ++c) {
        const auto amount = Currency::parse(QString::fromLatin1(c->amount));
        ASSERT_TRUE(amount.has_value()) << c->amount;
        const std::string text = AmountToCapitalText(*amount).toStdString();
        EXPECT_EQ(text, c->text) << c->amount << " gives " << text;
    }
}

TEST(AmountTextTest, WritesTheReferenceAmounts)
{
    const AmountCase cases[] = {
        {"0", ""},
        {"0.05", "零角伍分"},
        {"0.5", "伍角整"},
        {"1", "壹元整"},
        {"10", "壹拾元整"},
        {"100", "壹佰元整"},
        {"105", "壹佰零伍元整"},
        {"1005", "壹仟零伍元整"},
        {"1050", "壹仟零伍拾元整"},
        {"10000", "壹万元整"},
        {"10500", "壹万零伍佰元整"},
        {"100500", "壹拾万零伍佰元整"},
        {"10005000", "壹仟万伍仟元整"},
        {"20304", "贰万零叁佰零肆元整"},
        {"100000000", "壹亿元整"},
        {"100000001", "壹亿零壹元整"},
        {"100010000", "壹亿零壹万元整"},
        {"1000000000000", "壹万亿元整"},
        {"123456789.12", "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分"},
        {"1.05", "壹元零角伍分"},
        {"1.5", "壹元伍角整"},
        {"1.239", "壹元贰角叁分"},
    };
    expectTexts(std::begin(cases), std::end(cases));
}

TEST(AmountTextTest, CutsPlacesBeyondTheCent)
{
    // Digits past the cent are cut, not rounded: 0.099 gives nine fen, and 0.0099 has no whole
    // fen, so it writes nothing.
    const AmountCase cases[] = {
        {"0.01", "零角壹分"},
        {"0.099", "零角玖分"},
        {"0.0099", ""},
        {"0.0001", ""},
        {"9999.9999", "玖仟玖佰玖拾玖元玖角玖分"},
        {"1.1", "壹元壹角整"},
    };
    expectTexts(std::begin(cases), std::end(cases));
}

TEST(AmountTextTest, WritesGroupWordsAndZerosInLargeAmounts)
{
    const AmountCase cases[] = {
        {"1000000", "壹佰万元整"},
        {"1000100000", "壹拾亿零壹拾万元整"},
        {"10000010000", "壹佰亿零壹万元整"},
        {"100001000", "壹亿零壹仟元整"},
        // Places 12 to 14: the "万" at place 12 groups places 12-15 above "亿".
        {"10000000000000", "壹拾万亿元整"},
        {"100000000000000", "壹佰万亿元整"},
        {"110000000000000", "壹佰壹拾万亿元整"},
        {"100000000000001", "壹佰万亿零壹元整"},
        {"1000000000001", "壹万亿零壹元整"},
        {"1000000010000", "壹万亿零壹万元整"},
        {"1000100000000", "壹万零壹亿元整"},
        {"100000100000000", "壹佰万零壹亿元整"},
        {"1200000000000", "壹万贰仟亿元整"},
        {"99999999999999.99", "玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {"123456789012345.67",
         "壹佰贰拾叁万肆仟伍佰陆拾柒亿捌仟玖佰零壹万贰仟叁佰肆拾伍元陆角柒分"},
        // The largest amount there is.
        {"922337203685477.5807",
         "玖佰贰拾贰万叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分"},
    };
    expectTexts(std::begin(cases), std::end(cases));
}

TEST(AmountTextTest, WritesNegativeAmountsWithTheMinusWord)
{
    const AmountCase cases[] = {
        {"-105", "负壹佰零伍元整"},
        {"-0.05", "负零角伍分"},
        {"-1.239", "负壹元贰角叁分"},
        {"-0.0099", ""},   // nothing to write: no lone minus word
        {"-922337203685477.5808",
         "负玖佰贰拾贰万叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分"},
    };
    expectTexts(std::begin(cases), std::end(cases));
    // The int64 maximum reads as 922337203685477.5807, so raw values carry four decimal places.
    // The minimum raw value has no positive counterpart, yet it gives the same text as the value
    // one unit above it, because both cut to 0.58 after the units.
    EXPECT_EQ(AmountToCapitalText(Currency::fromRaw(std::numeric_limits<std::int64_t>::min())),
              AmountToCapitalText(Currency::fromRaw(-std::numeric_limits<std::int64_t>::max())));
}

}
}
