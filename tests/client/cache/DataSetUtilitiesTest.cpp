// Key texts, sorting, copying, field equality and setting fields from texts.
#include "client/cache/DataSetUtilities.h"

#include "core/data/DateTimeValue.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::cache;

namespace {

// Six columns of different SQL types, but only No and Code are filled, so Price, Rate, Day and
// Flag start NULL in every row. The rows come unsorted (No 3, 1, 2, 1), and key 1 appears twice,
// at rows 1 and 3, which the key and sort tests rely on.
DataSet sample()
{
    DataSet d({*FieldDef::fromSqlType(QStringLiteral("No"), QStringLiteral("int")),
               *FieldDef::fromSqlType(QStringLiteral("Code"), QStringLiteral("varchar(20)")),
               *FieldDef::fromSqlType(QStringLiteral("Price"), QStringLiteral("numeric(18,2)")),
               *FieldDef::fromSqlType(QStringLiteral("Rate"), QStringLiteral("float")),
               *FieldDef::fromSqlType(QStringLiteral("Day"), QStringLiteral("datetime")),
               *FieldDef::fromSqlType(QStringLiteral("Flag"), QStringLiteral("bit"))});
    // Each pair is {No, number after "C" in Code}; for example {1, 11} gives row 3 the values No 1
    // and Code "C11".
    const int rows[][2] = {{3, 30}, {1, 10}, {2, 20}, {1, 11}};
    for (const auto &r : rows) {
        const int row = d.appendRow();
        d.setInt32(row, 0, r[0]);
        d.setText(row, 1, QStringLiteral("C%1").arg(r[1]));
    }
    return d;
}

}

TEST(DataSetUtilitiesTest, KeyTextsAndHashes)
{
    const DataSet d = sample();
    // Key text joins the named fields' texts with commas, and a space after a comma in the field
    // list is accepted: row 0 gives "3" and "C30", so "3,C30".
    EXPECT_EQ(keyTextOf(d, 0, u"No, Code"), QStringLiteral("3,C30"));
    // An unknown field ends the key text silently.
    EXPECT_EQ(keyTextOf(d, 0, u"No,Nope,Code"), QStringLiteral("3"));
    // Four rows but only three distinct No values (3, 1, 2), so the duplicate 1 at rows 1 and 3
    // collapses to a single entry.
    const QHash<QString, int> hash = keyHashOf(d, u"No");
    EXPECT_EQ(hash.value(QStringLiteral("1")), 1);  // the first row of a key wins
    EXPECT_EQ(hash.size(), 3);
    // Unlike the hash, this returns every row with the key, in row order.
    EXPECT_EQ(rowsWithKey(d, u"No", u"1"), (RowList{1, 3}));
}

TEST(DataSetUtilitiesTest, SortByOrderText)
{
    DataSet d = sample();
    // No ascending, then Code descending inside equal No: the two No=1 rows come out as C11 before
    // C10, then C20 and C30. An empty returned text means the sort succeeded.
    EXPECT_EQ(sortDataSet(d, u"No,Code desc"), QString());
    QStringList codes;
    for (int r = 0; r < d.rowCount(); ++r)
        codes << d.text(r, 1);
    EXPECT_EQ(codes, (QStringList{"C11", "C10", "C20", "C30"}));
    // An unknown field name and an unknown direction word both come back as a non-empty error
    // text.
    EXPECT_FALSE(sortDataSet(d, u"Nope").isEmpty());
    EXPECT_FALSE(sortDataSet(d, u"No sideways").isEmpty());

    // Pending changes are never reordered away.
    d.setLogChanges(true);
    // With change logging on, this edit leaves a pending change, so the sort returns an error
    // instead of moving rows.
    d.setInt32(0, 0, 9);
    EXPECT_FALSE(sortDataSet(d, u"No").isEmpty());
}

TEST(DataSetUtilitiesTest, FieldEquality)
{
    DataSet a = sample();
    DataSet b = sample();
    // NULL = NULL; NULL != 0.
    EXPECT_TRUE(fieldsEqual(a, 0, 2, b, 0, 2));
    // Writing a default Currency makes b's Price non-NULL, so it no longer matches a's NULL.
    b.setCurrency(0, 2, Currency());
    EXPECT_FALSE(fieldsEqual(a, 0, 2, b, 0, 2));
    // Money against a float at four places.
    a.setCurrency(0, 2, *Currency::parse(u"1.2345"));
    b.setFloat64(0, 3, 1.23449999);
    EXPECT_TRUE(fieldsEqual(a, 0, 2, b, 0, 3));
    b.setFloat64(0, 3, 1.2346);
    EXPECT_FALSE(fieldsEqual(a, 0, 2, b, 0, 3));
    // Date-times to the second.
    const std::int64_t ms = *DateTimeValue::fromDate(QDate(2024, 5, 1), QTime(8, 0, 0));
    // +100 ms and +900 ms fall in the same second and compare equal; +1000 ms reaches the next
    // second.
    a.setDateTimeMs(0, 4, ms + 100);
    b.setDateTimeMs(0, 4, ms + 900);
    EXPECT_TRUE(fieldsEqual(a, 0, 4, b, 0, 4));
    b.setDateTimeMs(0, 4, ms + 1000);
    EXPECT_FALSE(fieldsEqual(a, 0, 4, b, 0, 4));
    // Integers of different widths.
    DataSet c({FieldDef::make(QStringLiteral("No"), FieldKind::Int64)});
    // a's No in row 0 is the Int32 3, and c holds the Int64 3; the widths differ but the values
    // compare equal.
    c.appendRow();
    c.setInt64(0, 0, 3);
    EXPECT_TRUE(fieldsEqual(a, 0, 0, c, 0, 0));
}

TEST(DataSetUtilitiesTest, CopyOnlyWhenDifferentAndWritable)
{
    DataSet source = sample();
    DataSet target = sample();
    target.setLogChanges(true);
    // Source and target both hold "C30", so nothing is written and no change is logged.
    EXPECT_FALSE(copyFieldValue(source, 0, QStringLiteral("Code"), target, 0));  // same value: no write
    EXPECT_FALSE(target.hasChanges());
    source.setText(0, 1, QStringLiteral("new"));
    EXPECT_TRUE(copyFieldValue(source, 0, QStringLiteral("Code"), target, 0));
    EXPECT_EQ(target.text(0, 1), QStringLiteral("new"));
    // The target field is named here, and since target has no "Missing" field, nothing is copied.
    EXPECT_FALSE(copyFieldValue(source, 0, QStringLiteral("Code"), target, 0, QStringLiteral("Missing")));

    QList<FieldDef> fields = target.fields();
    // Code is made read-only in a fresh data set, so the copy is refused and the field stays NULL.
    fields[1].flags |= FieldReadOnly;
    DataSet readOnly(fields);
    readOnly.appendRow();
    EXPECT_FALSE(copyFieldValue(source, 0, QStringLiteral("Code"), readOnly, 0));
    EXPECT_TRUE(readOnly.isNull(0, 1));

    // Pairwise lists, and same-named columns of a whole row.
    DataSet other({FieldDef::make(QStringLiteral("Number"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("Code"), FieldKind::Text)});
    other.appendRow();
    // Pairwise copy: source row 2's No (2) goes into other's Number; the return is the count of
    // fields written.
    EXPECT_EQ(copyFieldValues(source, 2, u"No", other, 0, u"Number"), 1);
    EXPECT_EQ(other.int32Value(0, 0), 2);
    // The whole-row copy matches columns by name; only Code is shared (No against Number does not
    // match), so one field arrives.
    EXPECT_EQ(copyRowValues(source, 2, other, 0), 1);
    EXPECT_EQ(other.text(0, 1), QStringLiteral("C20"));

    DataSet structure;
    // The structure takes the listed fields in list order and skips the unknown Nope, so Code
    // comes before No.
    copyStructure(source, structure, u"Code, No, Nope");
    ASSERT_EQ(structure.fieldCount(), 2);
    EXPECT_EQ(structure.field(0).name, QStringLiteral("Code"));
    // All four rows are copied by field name; row 3 is source's last row, {1, "C11"}, with its
    // columns swapped into the new order.
    EXPECT_EQ(copyRows(source, structure), 4);
    EXPECT_EQ(structure.text(3, 0), QStringLiteral("C11"));
    EXPECT_EQ(structure.int32Value(3, 1), 1);
}

TEST(DataSetUtilitiesTest, SetFromTextAndNumbers)
{
    DataSet d = sample();
    // One row per call: the target column, the input text, whether invalid input writes zero, the
    // expected return, and the expected key text afterwards.
    struct Case
    {
        int column;
        const char *text;
        bool zeroWhenInvalid;
        bool result;
        const char *stored;  // keyText after the call; nullptr = NULL
    };
    const Case cases[] = {
        {0, "", true, true, nullptr},          // empty writes NULL
        {0, "x12", true, true, "0"},           // no integer: 0
        {0, "42", true, true, "42"},
        {5, "否", true, true, "0"},
        {5, "yes", true, true, "1"},
        {2, "abc", false, false, "7"},         // invalid amount, left alone
        {2, "abc", true, true, "0"},
        {2, "12.345", true, true, "12.345"},
        {4, "2024-05-01", true, true, "2024-05-01 00:00:00"},
        {4, "not a date", true, false, "2024-05-01 00:00:00"},  // left alone
    };
    // Price starts at 7 so the case that leaves an invalid amount alone can show the 7 unchanged.
    d.setCurrency(0, 2, *Currency::parse(u"7"));
    // The cases run in order on the same row 0, so the failed date case sees the date stored by
    // the case before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(setFieldFromText(d, 0, c.column, QString::fromUtf8(c.text), c.zeroWhenInvalid), c.result);
        if (c.stored)
            EXPECT_EQ(d.keyText(0, c.column), QString::fromUtf8(c.stored));
        else
            EXPECT_TRUE(d.isNull(0, c.column));
        // Puts the 7 back after the left-alone case; the next case then overwrites it with 0.
        if (c.column == 2 && !c.zeroWhenInvalid)
            d.setCurrency(0, 2, *Currency::parse(u"7"));
    }

    // Adding to NULL starts from zero: 5, then 5 + (-2) = 3. The text "x" fails and leaves the 3
    // in place.
    d.setNull(1, 0);
    EXPECT_TRUE(addNumberText(d, 1, 0, u"5"));
    EXPECT_TRUE(addNumberText(d, 1, 0, u"-2"));
    EXPECT_FALSE(addNumberText(d, 1, 0, u"x"));
    EXPECT_EQ(d.int32Value(1, 0), 3);
    // Price in row 1 is still NULL from sample, so adding 0.5 gives 0.5.
    EXPECT_TRUE(addNumberText(d, 1, 2, u"0.5"));
    EXPECT_EQ(d.keyText(1, 2), QStringLiteral("0.5"));

    // The separator goes between the old text "C10" and the added text.
    appendFieldText(d, 1, 1, u"；", u"备注");
    EXPECT_EQ(d.text(1, 1), QStringLiteral("C10；备注"));

    // An integer 0 and a default Currency are both stored as NULL rather than as zero.
    setIntegerOrNull(d, 1, 0, 0);
    EXPECT_TRUE(d.isNull(1, 0));
    setCurrencyOrNull(d, 1, 2, Currency());
    EXPECT_TRUE(d.isNull(1, 2));
    // Flag (column 5) was never set in sample, so both NULL fields become 0.
    nullToZero(d, 1, 0);
    nullToZero(d, 1, 5);
    EXPECT_EQ(d.keyText(1, 0), QStringLiteral("0"));
    EXPECT_EQ(d.keyText(1, 5), QStringLiteral("0"));
}
