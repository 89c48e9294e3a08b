// Building texts and walking delimited lists.
#include "core/util/TextLists.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(TextListsTest, AppendsAndPrependsWithSeparatorOnlyBetweenItems)
{
    QString text;
    // The first append into empty text adds no separator.
    AppendWithSeparator(text, u",", u"a");
    AppendWithSeparator(text, u",", u"b");
    EXPECT_EQ(text, QStringLiteral("a,b"));
    PrependWithSeparator(text, u" and ", u"z");
    EXPECT_EQ(text, QStringLiteral("z and a,b"));

    QString other;
    // Prepending to empty text likewise adds no separator.
    PrependWithSeparator(other, u",", u"x");
    EXPECT_EQ(other, QStringLiteral("x"));
    AppendText(other, u"yz");
    PrependText(other, u"w");
    EXPECT_EQ(other, QStringLiteral("wxyz"));
}

TEST(TextListsTest, TakeHeadSplitsAtTheFirstDelimiter)
{
    QString list = QStringLiteral("ab, cd, ef");
    QString head;
    // In the DelimiterFound form, the answer is whether the delimiter occurred.
    EXPECT_TRUE(TakeHead(list, u", ", head, TakeHeadAnswer::DelimiterFound));
    EXPECT_EQ(head, QStringLiteral("ab"));
    EXPECT_EQ(list, QStringLiteral("cd, ef"));
    // The default form answers true here even though "ef" has no delimiter after it, so it reports
    // a non-empty head instead.
    EXPECT_TRUE(TakeHead(list, u", ", head));
    EXPECT_TRUE(TakeHead(list, u", ", head));
    EXPECT_EQ(head, QStringLiteral("ef"));
    EXPECT_TRUE(list.isEmpty());

    // Not found: the head is the whole list. The two forms answer differently.
    list = QStringLiteral("x");
    EXPECT_FALSE(TakeHead(list, u",", head, TakeHeadAnswer::DelimiterFound));
    EXPECT_EQ(head, QStringLiteral("x"));
    EXPECT_TRUE(list.isEmpty());
    list = QStringLiteral(",y");
    // With ",y" the head is empty, so the default form answers false, yet the list still advances
    // past the delimiter.
    EXPECT_FALSE(TakeHead(list, u",", head));
    EXPECT_TRUE(head.isEmpty());
    EXPECT_EQ(list, QStringLiteral("y"));

    // An empty delimiter never occurs.
    list = QStringLiteral("abc");
    // An empty delimiter counts as not found, so the whole text becomes the head.
    EXPECT_FALSE(TakeHead(list, u"", head, TakeHeadAnswer::DelimiterFound));
    EXPECT_EQ(head, QStringLiteral("abc"));
}

TEST(TextListsTest, ListLoopsStopAtTheFirstEmptyItem)
{
    // Because the default form returns false on an empty head, "a,,b" stops after "a" and "b" is
    // never read. A trailing comma simply ends the list after "b".
    const struct { const char *list; const char *items; } cases[] = {
        {"a,b,c", "a|b|c"},
        {"a,,b", "a"},
        {"a,b,", "a|b"},
        {",a", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        QString list = QString::fromUtf8(c.list);
        QString head;
        QStringList items;
        while (TakeHead(list, u",", head))
            items << head;
        EXPECT_EQ(items.join(u'|').toStdString(), c.items) << c.list;
    }
}

TEST(TextListsTest, CountsParts)
{
    // A trailing delimiter adds no part ("a;" and ";" both give 1), but a leading one does (";a"
    // gives 2), and empty inner items count ("a;;b" gives 3).
    const struct { const char *text; int parts; } cases[] = {
        {"", 0},
        {"a", 1},
        {"a;b", 2},
        {"a;", 1},
        {"a;;b", 3},
        {";", 1},
        {";a", 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CountParts(QString::fromUtf8(c.text), u";"), c.parts) << '"' << c.text << '"';
        // The count is the number of TakeHead steps that empty the text.
        QString list = QString::fromUtf8(c.text);
        QString head;
        int steps = 0;
        // Counts TakeHead calls until the list is empty, tying CountParts to what a list loop
        // would see.
        for (; !list.isEmpty(); ++steps)
            TakeHead(list, u";", head);
        EXPECT_EQ(steps, c.parts) << '"' << c.text << '"';
    }
    // Multi-character delimiters are counted as whole units.
    EXPECT_EQ(CountParts(u"a<>b<>c", u"<>"), 3);
}

TEST(TextListsTest, CutsAroundDelimiters)
{
    EXPECT_EQ(TextBefore(u"a.b.c", u"."), QStringLiteral("a"));
    EXPECT_EQ(TextBefore(u"abc", u"."), QStringLiteral("abc"));
    // TextBefore returns the whole text when the delimiter is absent, and empty text when the
    // delimiter comes first.
    EXPECT_EQ(TextBefore(u".abc", u"."), QString());
    EXPECT_EQ(TextAfterLast(u"a.b.c", u'.'), QStringLiteral("c"));
    EXPECT_EQ(TextAfterLast(u"abc", u'.'), QStringLiteral("abc"));
    // TextAfterLast likewise returns the whole text when the character is absent, and empty text
    // when it is last.
    EXPECT_EQ(TextAfterLast(u"abc.", u'.'), QString());
}

TEST(TextListsTest, FindsWholeItemsOnly)
{
    // Matches must start and end on item boundaries, so "2" is not found inside "12", while a run
    // of items such as "1,12" is found. An empty item matches the gap in "a,,b".
    const struct { const char *list; const char *item; bool found; } cases[] = {
        {"1,12,3", "12", true},
        {"1,12,3", "2", false},
        {"1,12,3", "1", true},
        {"1,12,3", "3", true},
        {"1,12,3", "1,12", true},
        {"", "1", false},
        {"1", "1", true},
        {"a,,b", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListContains(QString::fromUtf8(c.list), QString::fromUtf8(c.item), u","), c.found)
            << c.list << " / " << c.item;
}

}
}
