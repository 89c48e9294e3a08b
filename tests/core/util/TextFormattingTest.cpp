// Small rewrites of display texts.
#include "core/util/TextFormatting.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(TextFormattingTest, ReplacesTheLastBracketSuffix)
{
    // Only the last bracket group is replaced. Without one, the new suffix is appended, and empty
    // text becomes just "(new)".
    const struct { const char *text; const char *result; } cases[] = {
        {"Name(old)", "Name(new)"},
        {"Name", "Name(new)"},
        {"A(b)(c)", "A(b)(new)"},
        {"(x)", "(new)"},
        {"", "(new)"},
        {"名称(旧)", "名称(new)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplaceBracketSuffix(QString::fromUtf8(c.text), u"new").toStdString(), c.result)
            << c.text;
}

TEST(TextFormattingTest, WritesChineseDatesWithDashes)
{
    // The year and month marks become dashes and the day mark is dropped, with no zero padding. A
    // text without a day keeps a trailing dash, and an already dashed text is unchanged.
    EXPECT_EQ(DateTextToDashes(QString::fromUtf8("2020年1月2日")), QStringLiteral("2020-1-2"));
    EXPECT_EQ(DateTextToDashes(QString::fromUtf8("2020年12月")), QStringLiteral("2020-12-"));
    EXPECT_EQ(DateTextToDashes(u"2020-01-02"), QStringLiteral("2020-01-02"));
}

TEST(TextFormattingTest, CountsWideCharactersTwice)
{
    // U+00FE counts 1 and U+00FF counts 2, so codes from 255 up are wide. The emoji is two UTF-16
    // units but counts as one wide character.
    const struct { const char *text; int width; } cases[] = {
        {"", 0},
        {"ab", 2},
        {"ab商品", 6},
        {"\xc3\xbe", 1},          // U+00FE, code 254
        {"\xc3\xbf", 2},          // U+00FF, code 255
        {"\xf0\x9f\x98\x80", 2},  // one character outside the basic plane
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextDisplayWidth(QString::fromUtf8(c.text)), c.width) << c.text;
}

}
}
