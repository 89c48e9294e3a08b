// Numbers and Booleans read from and written to texts.
#include "core/util/TextConversions.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace tessaro {
namespace {

// Bad or out-of-range text gives 0, the same result as the text "0"; outer spaces are accepted.
TEST(TextConversionsTest, ReadsIntegersOrGivesZero)
{
    const struct { const char *text; int asInt; std::int64_t asInt64; } cases[] = {
        {"123", 123, 123},
        {"-123", -123, -123},
        {" 7 ", 7, 7},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483647 - 1, -2147483648LL},
        {"2147483648", 0, 2147483648LL},     // too large for 32 bits only
        {"9223372036854775807", 0, 9223372036854775807LL},
        {"9223372036854775808", 0, 0},
        {"", 0, 0},
        {"abc", 0, 0},
        {"12.5", 0, 0},
        {"1,000", 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TextToInt(QString::fromUtf8(c.text)), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(TextToInt64(QString::fromUtf8(c.text)), c.asInt64) << '"' << c.text << '"';
    }
}

TEST(TextConversionsTest, ReadsAmountsWithDotWhateverTheLocale)
{
    // The current default locale is saved so it can be restored after the German test locale;
    // EXPECT failures do not return early, so the restore always runs.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));   // "," as decimal point
    // raw is the amount times 10000: 12.34 gives 123400, and 1.23456 gives 12345.6, rounded to
    // 12346. A comma decimal point, empty text or too many digits gives 0.
    const struct { const char *text; std::int64_t raw; } cases[] = {
        {"12.34", 123400},
        {"-0.5", -5000},
        {"1.23456", 12346},
        {"12,34", 0},
        {"", 0},
        {"abc", 0},
        {"999999999999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextToCurrency(QString::fromUtf8(c.text)).raw(), c.raw) << '"' << c.text << '"';
    QLocale::setDefault(previous);
}

TEST(TextConversionsTest, WritesBooleans)
{
    EXPECT_EQ(BoolToBitText(true), QStringLiteral("1"));
    EXPECT_EQ(BoolToBitText(false), QStringLiteral("0"));
    // For false, the flag form is empty, while the bit form is "0".
    EXPECT_EQ(BoolToFlagText(true), QStringLiteral("1"));
    EXPECT_TRUE(BoolToFlagText(false).isEmpty());
}

TEST(TextConversionsTest, ReadsBooleans)
{
    // Only empty text, "0", the false word in three casings and the listed character read as
    // false. Anything else, even "no", "00" or " 0", is true.
    const struct { const char *text; bool value; } cases[] = {
        {"", false},
        {"0", false},
        {"false", false},
        {"FALSE", false},
        {"False", false},
        {"否", false},
        {"1", true},
        {"true", true},
        {"no", true},       // only the listed words read as false
        {"00", true},
        {" 0", true},
        {"falsey", true},
        {"是", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextToBool(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
}

}
}
