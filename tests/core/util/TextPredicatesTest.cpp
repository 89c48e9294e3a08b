// Character-class tests on whole texts.
#include "core/util/TextPredicates.h"

#include <QString>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

// One row: a text and the expected answers of the five predicates.
struct PredicateCase
{
    const char *text;
    bool letters, digits, lettersOrDigits, identifier, printable;
};

TEST(TextPredicatesTest, ClassifiesTexts)
{
    // Empty text is false for every predicate. Only ASCII letters and digits count, so é, the CJK
    // text and full-width forms fail. Identifiers allow '_' and a leading digit. Printable means
    // visible ASCII, so space, tab and DEL fail while "!~" passes.
    const PredicateCase cases[] = {
        // text        letters digits l|d   ident  printable
        {"",           false, false, false, false, false},
        {"abcXYZ",     true,  false, true,  true,  true},
        {"0123",       false, true,  true,  true,  true},
        {"a1",         false, false, true,  true,  true},
        {"1a_b",       false, false, false, true,  true},
        {"_",          false, false, false, true,  true},
        {"-12",        false, false, false, false, true},
        {"a b",        false, false, false, false, false},
        {"a\tb",       false, false, false, false, false},
        {"!~",         false, false, false, false, true},
        {"\x7f",       false, false, false, false, false},
        {"é",          false, false, false, false, false},
        {"商品",       false, false, false, false, false},
        {"１２",       false, false, false, false, false},  // full-width digits
        {"ａｂ",       false, false, false, false, false},  // full-width letters
    };
    for (const PredicateCase &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(IsLettersOnly(text), c.letters) << '"' << c.text << '"';
        EXPECT_EQ(IsDigitsOnly(text), c.digits) << '"' << c.text << '"';
        EXPECT_EQ(IsLettersOrDigits(text), c.lettersOrDigits) << '"' << c.text << '"';
        EXPECT_EQ(IsIdentifierText(text), c.identifier) << '"' << c.text << '"';
        EXPECT_EQ(IsPrintableAscii(text), c.printable) << '"' << c.text << '"';
    }
}

TEST(TextPredicatesTest, RecognisesInt64Texts)
{
    // One optional sign and outer spaces are allowed. The exact int64 limits pass, while one
    // beyond them fails. Inner spaces, decimals, exponents, hex and full-width digits are refused.
    const struct { const char *text; bool ok; } cases[] = {
        {"0", true},
        {"-42", true},
        {"+42", true},
        {" 42 ", true},
        {"9223372036854775807", true},
        {"-9223372036854775808", true},
        {"9223372036854775808", false},
        {"-9223372036854775809", false},
        {"99999999999999999999", false},
        {"", false},
        {"-", false},
        {"1.0", false},
        {"1e3", false},
        {"0x1F", false},
        {"12a", false},
        {"1 2", false},
        {"- 1", false},
        {"１２", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsInt64Text(QString::fromUtf8(c.text)), c.ok) << '"' << c.text << '"';
}

}
}
