// The eight-cell string table.
#include "client/cache/TSimpleMemTableClass.h"

#include <gtest/gtest.h>

using tessaro::cache::TSimpleMemTableClass;

TEST(TSimpleMemTableClassTest, AddFindJoin)
{
    TSimpleMemTableClass t;
    EXPECT_EQ(t.RowCount(), 0);
    // The width is 0 while the table is empty and becomes 8 once a row is added, however few cells
    // that row was given.
    EXPECT_EQ(t.ColumnCount(), 0);
    EXPECT_EQ(t.Join(0, QStringLiteral(",")), QString());  // no rows

    t.Add(QStringLiteral("a"), QStringLiteral("1"));
    t.Add(QStringLiteral("b"), QStringLiteral("2"), {}, {}, {}, {}, {}, QStringLiteral("last"));
    EXPECT_EQ(t.RowCount(), 2);
    EXPECT_EQ(t.ColumnCount(), 8);
    EXPECT_EQ(t.Value(1, 7), QStringLiteral("last"));
    // Row 5 is past the two rows, so the value is an empty string.
    EXPECT_EQ(t.Value(5, 0), QString());
    EXPECT_EQ(t.IndexOf(0, QStringLiteral("b")), 1);
    EXPECT_EQ(t.IndexOf(0, QStringLiteral("B")), -1);  // case-sensitive
    EXPECT_EQ(t.IndexOf(8, QStringLiteral("b")), -1);
    // Column 1 is joined in row order: "1" then "2".
    EXPECT_EQ(t.Join(1, QStringLiteral(";")), QStringLiteral("1;2"));
    EXPECT_EQ(t.Join(8, QStringLiteral(";")), QString());  // column 8 is past the width

    // A known first cell adds nothing, whatever the other cells hold.
    t.AddIfNotExists(QStringLiteral("a"), QStringLiteral("other"));
    EXPECT_EQ(t.RowCount(), 2);
    EXPECT_EQ(t.Value(0, 1), QStringLiteral("1"));
    // With only the first cell given, "c" is new and becomes the third row.
    t.AddIfNotExists(QStringLiteral("c"));
    EXPECT_EQ(t.RowCount(), 3);
}
