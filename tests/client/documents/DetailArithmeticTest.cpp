/*
 * Checks the entry arithmetic on its own, with no window or server. Each test builds Currency
 * values from text, calls the free functions directly and compares results either as two-decimal
 * strings or as Currency. The cases aim at edges: half-cent rounding to even, clamping to 0..100,
 * zero divisors and overflow giving an empty result, and typed text that is no number.
 */
#include "client/documents/entry/DetailArithmetic.h"

#include <gtest/gtest.h>

namespace tessaro::test {

using namespace entry;

namespace {

// The parse result is dereferenced without a check, so every literal passed here must be a valid
// number.
Currency c(const char *text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// Formats with two decimals so expected amounts can be written as plain strings such as "25.47".
std::string s(Currency v)
{
    return v.toString(2).toStdString();
}

}

TEST(DetailArithmetic, LineAmountsRoundHalfToEvenAndSplitTax)
{
    struct Case
    {
        const char *price, *quantity, *percentage; // percentage "" = the row has none
        const char *rate;
        bool includesTax, splits;
        const char *amount, *preTax, *tax;
    };
    // Second case traced: 9.99 × 3 = 29.97, and at 85 % that is 25.4745, which rounds to 25.47.
    // With 13 % tax included, 25.47 ÷ 1.13 = 22.539…, so pre-tax is 22.54 and tax is 2.93. In the
    // half-cent case, 5 % of 0.50 is 0.025, which rounds to the even cent 0.02.
    const Case cases[] = {
        {"9.99", "3", "85", "0", false, false, "25.47", "25.47", "0.00"},
        {"9.99", "3", "85", "13", true, true, "25.47", "22.54", "2.93"},
        {"10", "1", "", "13", false, true, "11.30", "10.00", "1.30"},
        {"10", "1", "100", "13", true, true, "10.00", "8.85", "1.15"},
        // Bases exactly halfway between cents go to the even cent.
        {"0.125", "1", "", "0", false, false, "0.12", "0.12", "0.00"},
        {"0.375", "1", "", "0", false, false, "0.38", "0.38", "0.00"},
        {"0.25", "0.5", "", "0", false, false, "0.12", "0.12", "0.00"},
        // A tax that lands on a half cent.
        {"0.5", "1", "", "5", false, true, "0.52", "0.50", "0.02"},
        {"12.34", "0", "85", "13", true, true, "0.00", "0.00", "0.00"},
        {"19.99", "2", "0", "13", false, true, "0.00", "0.00", "0.00"},
    };
    for (const Case &k : cases) {
        LineInput in;
        in.price = c(k.price);
        in.quantity = c(k.quantity);
        if (*k.percentage)
            in.pricePercentage = c(k.percentage);
        in.taxRate = c(k.rate);
        in.priceIncludesTax = k.includesTax;
        in.splitsTax = k.splits;
        const auto out = lineAmounts(in);
        // ASSERT ends the loop at the first case with no result, since the dereferences below need
        // one.
        ASSERT_TRUE(out) << k.price << " × " << k.quantity;
        EXPECT_EQ(s(out->amount), k.amount) << k.price << " × " << k.quantity << " at " << k.percentage;
        EXPECT_EQ(s(out->preTax), k.preTax) << k.price << " × " << k.quantity;
        EXPECT_EQ(s(out->tax), k.tax) << k.price << " × " << k.quantity;
    }
    // Too large to hold: no amount rather than a wrapped one.
    LineInput huge;
    // INT64_MAX / 2 raw units times 3 exceeds the 64-bit range whatever the scale.
    huge.price = Currency::fromRaw(INT64_MAX / 2);
    huge.quantity = c("3");
    EXPECT_FALSE(lineAmounts(huge));
}

TEST(DetailArithmetic, DiscountAndPercentageAreClampedComplements)
{
    struct Case
    {
        bool fromDiscount;
        const char *value, *discount, *percentage;
    };
    // Discount and percentage always sum to 100, each clamped to 0..100. Discount 120 gives 100
    // and 0, and discount −3 gives 0 and 100. Percentage −5 gives discount 100, and percentage 150
    // gives discount 0.
    const Case cases[] = {
        {true, "120", "100", "0"},   {true, "8", "8", "92"},      {true, "-3", "0", "100"},
        {false, "-5", "100", "0"},   {false, "92.5", "7.5", "92.5"}, {false, "150", "0", "100"},
    };
    for (const Case &k : cases) {
        const DiscountPair p = k.fromDiscount ? fromDiscountRate(c(k.value)) : fromPricePercentage(c(k.value));
        EXPECT_EQ(p.discountRate, c(k.discount)) << k.value;
        EXPECT_EQ(p.pricePercentage, c(k.percentage)) << k.value;
    }
}

TEST(DetailArithmetic, PromotionValidityAndTheLargerDiscountWins)
{
    Promotion p;
    p.enabled = true;
    p.typeNo = DiscountPromotion;
    p.discountRate = c("8");
    // Dates are yyyyMMdd strings, and the range includes its end day: today equal to endDate is
    // still valid.
    p.beginDate = QStringLiteral("20260101");
    p.endDate = QStringLiteral("20261213");
    p.startQuantity = c("2");
    const QString today = QStringLiteral("20261213");

    EXPECT_TRUE(promotionValid(p, today, c("2"))) << "ends today: still valid today";
    EXPECT_FALSE(promotionValid(p, QStringLiteral("20261214"), c("2")));
    EXPECT_FALSE(promotionValid(p, today, c("1.5"))) << "below the start quantity";
    Promotion tomorrow = p;
    tomorrow.beginDate = QStringLiteral("20261214");
    // A begin date after today makes the promotion invalid even with no end date.
    tomorrow.endDate.clear();
    EXPECT_FALSE(promotionValid(tomorrow, today, c("5")));
    Promotion off = p;
    off.enabled = false;
    EXPECT_FALSE(promotionValid(off, today, c("5")));

    // rowDiscount takes the larger of the row's discount and a valid promotion's: 5 against 8
    // gives 8, and 10 against 8 gives 10.
    EXPECT_EQ(rowDiscount(c("5"), p, today, c("2")), c("8"));
    EXPECT_EQ(rowDiscount(c("10"), p, today, c("2")), c("10"));
    EXPECT_EQ(rowDiscount(c("5"), p, today, c("1")), c("5")) << "an invalid promotion gives nothing";

    Promotion special = p;
    special.typeNo = SpecialPricePromotion;
    special.price = c("7.5");
    EXPECT_EQ(promotionPrice(special, today, c("3")), c("7.5"));
    EXPECT_EQ(rowDiscount(c("5"), special, today, c("3")), c("5")) << "a special price is no discount";
    // Only the special-price type yields a price; the plain discount promotion p yields none.
    EXPECT_FALSE(promotionPrice(p, today, c("3")));
}

TEST(DetailArithmetic, BoxesQuantitiesAndTheEntryQuantity)
{
    // boxesOf rounds down: 23 ÷ 10 gives 2, 0.9999 ÷ 0.3333 is exactly 3, and 0.9998 ÷ 0.3333 is
    // 2.9997, giving 2. A zero box size gives 0, while quantityOfBoxes with a zero box size gives
    // no value.
    EXPECT_EQ(boxesOf(c("23"), c("10")), c("2"));
    EXPECT_EQ(boxesOf(c("30"), c("10")), c("3"));
    EXPECT_EQ(boxesOf(c("0.9999"), c("0.3333")), c("3"));
    EXPECT_EQ(boxesOf(c("0.9998"), c("0.3333")), c("2"));
    EXPECT_EQ(boxesOf(c("23"), c("0")), c("0"));
    EXPECT_EQ(quantityOfBoxes(c("3"), c("10")), c("30"));
    EXPECT_FALSE(quantityOfBoxes(c("3"), c("0")));

    struct Case
    {
        const char *typed;
        std::optional<Currency> source;
        const char *entered;
    };
    // Typed text that is no number, 0 or empty enters 1, and spaces around it are ignored. A
    // nonzero source quantity replaces the typed one, while a zero source does not. Negatives pass
    // through.
    const Case cases[] = {
        {"abc", std::nullopt, "1"}, {"0", std::nullopt, "1"},   {"", std::nullopt, "1"},
        {" 2.5 ", std::nullopt, "2.5"}, {"3", c("0"), "3"},     {"3", c("4"), "4"},
        {"-2", std::nullopt, "-2"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(entryQuantity(QString::fromLatin1(k.typed), k.source), c(k.entered)) << k.typed;
}

TEST(DetailArithmetic, RunningSumsTheTotalAndPoints)
{
    // runningSum(a, b, c) is a − b + c, so 100 − 25.47 + 30 = 104.53. Overflow from the maximum
    // value yields nothing.
    EXPECT_EQ(runningSum(c("100"), c("25.47"), c("30")), c("104.53"));
    EXPECT_EQ(runningSum(c("100"), c("30"), c("0")), c("70"));
    EXPECT_FALSE(runningSum(Currency::fromRaw(INT64_MAX), c("0"), c("1")));

    // The total is the discounted sum plus the third value, rounded to two places by default. So
    // 76.41 × 0.9 = 68.769, giving 73.77, and 0.25 × 0.5 = 0.125 goes to the even 0.12 but stays
    // 0.125 with 4 places.
    EXPECT_EQ(orderTotal(c("100"), c("10"), c("0")), c("90"));
    EXPECT_EQ(orderTotal(c("76.41"), c("10"), c("5")), c("73.77")) << "68.769 + 5";
    EXPECT_EQ(orderTotal(c("0.25"), c("50"), c("0")), c("0.12"));
    EXPECT_EQ(orderTotal(c("0.25"), c("50"), c("0"), 4), c("0.125"));

    // 250 points at 100 each gives 2.5; a zero divisor gives nothing.
    EXPECT_EQ(depositOfPoints(c("250"), c("100")), c("2.5"));
    EXPECT_FALSE(depositOfPoints(c("250"), c("0")));
}

TEST(DetailArithmetic, LocationTextsParseWriteMergeAndSplit)
{
    QString error;
    const auto parsed = parseLocations(u" a : 2 , b:1 ", &error);
    ASSERT_TRUE(parsed) << error.toStdString();
    // Parsing trims spaces around names and quantities; writing upper-cases names and joins
    // entries with commas.
    EXPECT_EQ(writeLocations(*parsed), QStringLiteral("A:2,B:1"));
    // On writing, entries with an empty name or a zero quantity are dropped.
    EXPECT_EQ(writeLocations({{QStringLiteral("a"), c("1.5")}, {QString(), c("2")}, {QStringLiteral("C"), c("0")}}),
              QStringLiteral("A:1.5"));
    EXPECT_EQ(writeLocations(*parseLocations(u"")), QString());

    // A quantity that is no number, an empty name, a second colon or a forbidden character each
    // fail and fill the error text.
    for (const char *bad : {"A:x", ":3", "A:1:2", "A=B:1"}) {
        EXPECT_FALSE(parseLocations(QString::fromLatin1(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    // A 33-character name is rejected; no error pointer is passed here.
    EXPECT_FALSE(parseLocations(QString(33, u'X') + QStringLiteral(":1")));
    EXPECT_EQ(invalidLocationCharacter(u"AB=C"), QChar(u'='));
    EXPECT_TRUE(invalidLocationCharacter(u"A-01").isNull());

    // Locations with the same name add their quantities (B: 1 + 3 = 4); the output reads A, B, C.
    EXPECT_EQ(writeLocations(mergeLocations(*parseLocations(u"A:2,B:1"), *parseLocations(u"B:3,C:4"))),
              QStringLiteral("A:2,B:4,C:4"));

    // Outbound 15 over stock 10 and 8, largest first: 10 and 5; the third location gives nothing.
    EXPECT_EQ(writeLocations(distributeOutbound(c("15"), *parseLocations(u"X:10,Y:8,Z:3"))), QStringLiteral("X:10,Y:5"));
    // When the outbound quantity exceeds the total stock, each location gives all it holds.
    EXPECT_EQ(writeLocations(distributeOutbound(c("30"), *parseLocations(u"X:10,Y:8"))), QStringLiteral("X:10,Y:8"));
}

TEST(DetailArithmetic, CalculatorMultipliesItsBoxes)
{
    // Every box is multiplied: 1.5 × 2 × 0.5 = 1.5. Any box that is empty or no number makes the
    // whole product 0.
    EXPECT_EQ(calculatorProduct({QStringLiteral("3"), QStringLiteral("12")}), c("36"));
    EXPECT_EQ(calculatorProduct({QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("0.5")}), c("1.5"));
    EXPECT_EQ(calculatorProduct({QStringLiteral("3"), QStringLiteral("abc")}), c("0"));
    EXPECT_EQ(calculatorProduct({QStringLiteral("3"), QString()}), c("0"));
}

}
