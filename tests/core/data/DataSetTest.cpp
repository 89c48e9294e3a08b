/*
 * Tests DataSet and DataView directly. The tests cover type texts, typed and converting setters,
 * nulls, row insertion and removal, text storage compaction, the change log, the key index,
 * locate, filtering, sorting and exact currency aggregates. Most tests start from goods, five rows
 * whose codes, repeated names, equal prices and one missing price exercise case, ties and nulls.
 * Expected orders are written as GoodsNo lists through column.
 */
#include "DataFixtures.h"

#include "core/data/DataView.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::testdata;

namespace {

// Goods-like rows: GoodsNo, ColorNo, GoodsCode, GoodsName, Price, Quantity.
DataSet goods()
{
    // In order, the rows have GoodsNo 3, 1, 2, 4, 5 and colours 1, 2, 1, 2, 1. The third row has
    // no price, and Quantity is the row index plus one unit.
    DataSet ds({*FieldDef::fromSqlType("GoodsNo", "int", FieldKey),
                *FieldDef::fromSqlType("ColorNo", "smallint"),
                *FieldDef::fromSqlType("GoodsCode", "varchar(255)"),
                *FieldDef::fromSqlType("GoodsName", "nvarchar(3072)"),
                *FieldDef::fromSqlType("Price", "numeric(18,2)"),
                *FieldDef::fromSqlType("Quantity", "numeric(18,3)")});
    const struct { int no; int color; const char *code; const char *name; const char *price; } rows[] = {
        {3, 1, "B-01", "衬衫", "0.10"},
        {1, 2, "A-01", "裤子", "0.20"},
        {2, 1, "a-02", "Shirt", nullptr},
        {4, 2, "C-01", "衬衫", "0.10"},
        {5, 1, "A-010", "帽子", "100.00"},
    };
    for (const auto &r : rows) {
        const int i = ds.appendRow();
        ds.setInt32(i, 0, r.no);
        ds.setInt32(i, 1, r.color);
        ds.setText(i, 2, QString::fromUtf8(r.code));
        ds.setText(i, 3, QString::fromUtf8(r.name));
        if (r.price)
            ds.setCurrency(i, 4, *Currency::parse(QString::fromLatin1(r.price)));
        ds.setCurrency(i, 5, *Currency::fromUnits(i + 1));
    }
    return ds;
}

// Reads column c of each listed row as an int and keeps the list's order, so a filtered or sorted
// row list can be compared as a plain sequence.
QList<int> column(const DataSet &ds, const RowList &rows, int c)
{
    QList<int> out;
    for (int r : rows)
        out.append(int(ds.integerValue(r, c)));
    return out;
}

} // namespace

TEST(FieldDefTest, DataTypeTextsMapToKinds)
{
    // In these cases, numeric types with precision up to 18 and scale up to 4 become Currency,
    // while numeric(22,16) and decimal(12,5) become Float64. Types with no size, or with max,
    // report size 0.
    const struct { const char *type; FieldKind kind; std::uint32_t size; int scale; } cases[] = {
        {"tinyint", FieldKind::Int32, 0, 0},
        {"smallint", FieldKind::Int32, 0, 0},
        {"int", FieldKind::Int32, 0, 0},
        {"bigint", FieldKind::Int64, 0, 0},
        {"date", FieldKind::DateTime, 0, 0},
        {"datetime", FieldKind::DateTime, 0, 0},
        {"bit", FieldKind::Bool, 0, 0},
        {"numeric(18,1)", FieldKind::Currency, 18, 1},
        {"numeric(18,2)", FieldKind::Currency, 18, 2},
        {"numeric(4,2)", FieldKind::Currency, 4, 2},
        {"numeric(18,3)", FieldKind::Currency, 18, 3},
        {"numeric(18,4)", FieldKind::Currency, 18, 4},
        {"numeric(22,16)", FieldKind::Float64, 22, 16},
        {"NUMERIC ( 10 , 0 )", FieldKind::Currency, 10, 0},
        {"decimal(12,5)", FieldKind::Float64, 12, 5},
        {"varchar(255)", FieldKind::Text, 255, 0},
        {"char(8)", FieldKind::Text, 8, 0},
        {"nvarchar(3072)", FieldKind::Text, 3072, 0},
        {"nchar(8)", FieldKind::Text, 8, 0},
        {"nvarchar(max)", FieldKind::Text, 0, 0},
        {"varbinary", FieldKind::Blob, 0, 0},
    };
    for (const auto &c : cases) {
        const auto f = FieldDef::fromSqlType("F", QString::fromLatin1(c.type));
        ASSERT_TRUE(f.has_value()) << c.type;
        EXPECT_EQ(f->kind, c.kind) << c.type;
        EXPECT_EQ(f->size, c.size) << c.type;
        EXPECT_EQ(f->scale, c.scale) << c.type;
        EXPECT_EQ(f->sqlType, QString::fromLatin1(c.type));
    }
    // Refused here: an empty text, a scale above the precision, arguments on int, two arguments on
    // varchar, an unknown name and an unclosed bracket.
    for (const char *bad : {"", "numeric(2,3)", "int(4,2)", "varchar(1,2)", "geometry", "numeric(18,2"})
        EXPECT_FALSE(FieldDef::fromSqlType("F", QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(DataSetTest, ValuesNullsAndConversions)
{
    DataSet ds = allKindsDataSet();
    // Field names match regardless of case, which is also why adding GOODSNO beside GoodsNo fails.
    EXPECT_EQ(ds.fieldIndex(u"goodsname"), 6);
    EXPECT_EQ(ds.fieldIndex(u"Missing"), -1);
    EXPECT_FALSE(ds.addField(FieldDef::make("GOODSNO", FieldKind::Int32)));

    // setValue converts texts and values to the field's kind.
    const int r = 2;
    EXPECT_TRUE(ds.setValue(r, 0, QStringLiteral("否")));
    EXPECT_FALSE(ds.boolValue(r, 0));
    // Spaces around the number are accepted. The value 1 << 40 is refused because it does not fit
    // an Int32.
    EXPECT_TRUE(ds.setValue(r, 1, QStringLiteral(" 17 ")));
    EXPECT_EQ(ds.int32Value(r, 1), 17);
    EXPECT_FALSE(ds.setValue(r, 1, QStringLiteral("x")));
    EXPECT_FALSE(ds.setValue(r, 1, qint64(1) << 40));
    EXPECT_TRUE(ds.setValue(r, 4, QStringLiteral("12.345")));
    // Currency is stored in ten-thousandths: the text 12.345 gives raw 123450, and the double 0.1
    // gives 1000.
    EXPECT_EQ(ds.currencyValue(r, 4).raw(), 123450);
    EXPECT_TRUE(ds.setValue(r, 4, 0.1));
    EXPECT_EQ(ds.currencyValue(r, 4).raw(), 1000);
    EXPECT_TRUE(ds.setValue(r, 5, QStringLiteral("2024-03-01 08:09:10")));
    EXPECT_EQ(ds.keyText(r, 5), QStringLiteral("2024-03-01 08:09:10"));
    EXPECT_EQ(ds.dateTimeValue(r, 5).date(), QDate(2024, 3, 1));
    EXPECT_EQ(ds.dateTimeValue(r, 5).time(), QTime(8, 9, 10));
    // February 30 is not a real date, so the text is refused.
    EXPECT_FALSE(ds.setValue(r, 5, QStringLiteral("2024-02-30")));
    EXPECT_TRUE(ds.setValue(r, 1, QString()));  // an empty text makes a number null
    EXPECT_TRUE(ds.isNull(r, 1));
    EXPECT_TRUE(ds.setValue(r, 6, QString()));  // but an empty text stays a text
    EXPECT_FALSE(ds.isNull(r, 6));
    EXPECT_TRUE(ds.setValue(r, 6, QVariant()));
    EXPECT_TRUE(ds.isNull(r, 6));
    EXPECT_EQ(ds.value(0, 4).value<Currency>(), *Currency::parse(u"1234.56"));
    EXPECT_EQ(ds.displayText(0, 4), QStringLiteral("1234.56"));
    EXPECT_EQ(ds.value(0, 6).toString(), QStringLiteral("红色连衣裙 M码"));

    // Null then set again; date-times outside years 1..9999 are refused.
    ds.setNull(0, 6);
    EXPECT_TRUE(ds.text(0, 6).isNull());
    ds.setText(0, 6, QStringLiteral("再来"));
    EXPECT_EQ(ds.text(0, 6), QStringLiteral("再来"));
    EXPECT_FALSE(ds.setDateTimeMs(0, 5, DateTimeValue::MaxMs + 1));

    // A column added later is null in every row.
    ASSERT_TRUE(ds.addField(FieldDef::make("Extra", FieldKind::Int64)));
    for (int i = 0; i < ds.rowCount(); ++i)
        EXPECT_TRUE(ds.isNull(i, 8));
    EXPECT_EQ(ds.text(0, 6), QStringLiteral("再来"));
}

TEST(DataSetTest, RowsInsertRemoveAndTextArenaCompaction)
{
    DataSet ds = goods();
    // Inserting at index 1 moves the old row 1, code A-01, down to row 2 and leaves the new row
    // null.
    ds.insertRow(1);
    EXPECT_EQ(ds.rowCount(), 6);
    EXPECT_TRUE(ds.isNull(1, 0));
    EXPECT_EQ(ds.text(2, 2), QStringLiteral("A-01"));
    // Indices refer to rows before the removal, and the repeated 4 counts once. From GoodsNo 3,
    // null, 1, 2, 4, 5, the rows at 0, 1 and 4 go, leaving 1, 2 and 5.
    ds.removeRows({0, 1, 4, 4});
    ASSERT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(column(ds, ds.allRows(), 0), QList<int>({1, 2, 5}));
    EXPECT_EQ(ds.text(2, 3), QStringLiteral("帽子"));

    // Rewriting texts many times leaves dead bytes that are given back.
    for (int i = 0; i < 20000; ++i)
        ds.setText(i % 3, 3, QStringLiteral("名称-%1").arg(i));
    ds.squeeze();
    // The last writes went to row 0 at i = 19998, to row 1 at 19999 and to row 2 at 19997: the
    // largest i below 20000 with i % 3 equal to 0, 1 and 2.
    EXPECT_EQ(ds.text(0, 3), QStringLiteral("名称-19998"));
    EXPECT_EQ(ds.text(2, 3), QStringLiteral("名称-19997"));
    EXPECT_LT(ds.allocatedBytes(), 4096u);

    // Copies are deep.
    DataSet copy = ds;
    copy.setText(0, 3, QStringLiteral("副本"));
    EXPECT_EQ(ds.text(0, 3), QStringLiteral("名称-19998"));
    // A moved-from dataset is empty, not half-there.
    DataSet moved = std::move(copy);
    EXPECT_EQ(copy.rowCount(), 0);
    EXPECT_EQ(copy.fieldCount(), 0);
    EXPECT_EQ(moved.text(0, 3), QStringLiteral("副本"));
    // Appending a row of itself copies its texts safely.
    ds.appendRowFrom(ds, 0);
    // The appended copy of row 0 lands at index 3.
    EXPECT_EQ(ds.text(3, 3), QStringLiteral("名称-19998"));
}

TEST(DataSetTest, ChangeLogKeepsOriginalsInsertsAndDeletes)
{
    DataSet ds = goods();
    ds.setLogChanges(true);
    EXPECT_FALSE(ds.hasChanges());
    // Row 0 already has ColorNo 1, so writing 1 again is not logged.
    ds.setInt32(0, 1, 1);  // same value: no change
    EXPECT_FALSE(ds.hasChanges());

    ds.setText(0, 3, QStringLiteral("改1"));
    ds.setText(0, 3, QStringLiteral("改2"));
    EXPECT_EQ(ds.rowState(0), RowState::Modified);
    // Two edits keep a single original: originalRow maps row 0 into originals, which still holds
    // the value from before the first edit.
    EXPECT_EQ(ds.originals().text(ds.originalRow(0), 3), QStringLiteral("衬衫"));

    const int inserted = ds.appendRow();
    ds.setInt32(inserted, 0, 9);
    EXPECT_EQ(ds.rowState(inserted), RowState::Inserted);
    ds.removeRow(inserted);  // an inserted row leaves nothing behind
    EXPECT_EQ(ds.deletedRows().rowCount(), 0);

    ds.setText(1, 3, QStringLiteral("改"));
    ds.removeRow(1);  // a modified row is deleted with its original values
    ds.removeRow(1);  // an unchanged one with its values
    // deletedRows keeps deletion order: GoodsNo 1 with its original name, then GoodsNo 2.
    ASSERT_EQ(ds.deletedRows().rowCount(), 2);
    EXPECT_EQ(ds.deletedRows().text(0, 3), QStringLiteral("裤子"));
    EXPECT_EQ(ds.deletedRows().text(1, 3), QStringLiteral("Shirt"));
    ds.insertRow(0);
    // Four changes: the modified row, two deletions and the row inserted at index 0.
    EXPECT_EQ(ds.changeCount(), 4);

    DataSet undone = ds;
    undone.cancelChanges();
    EXPECT_FALSE(undone.hasChanges());
    ASSERT_EQ(undone.rowCount(), 5);
    // cancelChanges drops the inserted row and restores row 0's name. It places the deleted rows
    // after the surviving ones in deletion order, giving GoodsNo 3, 4, 5, 1, 2.
    EXPECT_EQ(column(undone, undone.allRows(), 0), QList<int>({3, 4, 5, 1, 2}));
    EXPECT_EQ(undone.text(0, 3), QStringLiteral("衬衫"));

    ds.mergeChangeLog();
    EXPECT_FALSE(ds.hasChanges());
    // Merging keeps the current rows, the inserted one included, and clears the log. GoodsNo 3,
    // now at row 1, becomes Unchanged and keeps its edited name.
    EXPECT_EQ(ds.rowCount(), 4);
    EXPECT_EQ(ds.rowState(1), RowState::Unchanged);
    EXPECT_EQ(ds.text(1, 3), QStringLiteral("改2"));
}

TEST(DataSetTest, KeyIndexFindsRowsByKeyText)
{
    DataSet ds = goods();
    EXPECT_EQ(ds.findKey(u"1"), -1);  // no key columns yet
    ds.setKeyColumns({0});
    // With GoodsNo as the key, the text 1 finds row 1 and 5 finds row 4; an empty text finds
    // nothing.
    EXPECT_EQ(ds.findKey(u"1"), 1);
    EXPECT_EQ(ds.findKey(u"5"), 4);
    EXPECT_EQ(ds.findKey(u"6"), -1);
    EXPECT_EQ(ds.findKey(u""), -1);

    // Composite keys join with "," and no blanks; duplicates map to the first row.
    ds.setKeyColumns({1, 3});
    // Row 0 is colour 1 and row 3 is colour 2, with the same name, so their joined keys differ.
    EXPECT_EQ(ds.keyText(0, ds.keyColumns()), QStringLiteral("1,衬衫"));
    EXPECT_EQ(ds.findKey(u"1,衬衫"), 0);
    EXPECT_EQ(ds.findKey(u"2,衬衫"), 3);
    EXPECT_EQ(ds.findKey(u"1, 衬衫"), -1);

    // The index follows changes of key values and of rows.
    ds.setText(0, 3, QStringLiteral("外套"));
    EXPECT_EQ(ds.findKey(u"1,外套"), 0);
    EXPECT_EQ(ds.findKey(u"1,衬衫"), -1);
    // Removing row 0 moves old row 3 up to index 2, and the index reports the new position.
    ds.removeRow(0);
    EXPECT_EQ(ds.findKey(u"2,衬衫"), 2);
    DataSet empty(ds.fields());
    empty.setKeyColumns({0});
    EXPECT_EQ(empty.findKey(u"1"), -1);

    // A larger table: every key is found.
    DataSet big({FieldDef::make("No", FieldKind::Int64), FieldDef::make("Code", FieldKind::Text)});
    for (int i = 0; i < 20000; ++i) {
        big.appendRow();
        big.setInt64(i, 0, i * 7);
        big.setText(i, 1, QStringLiteral("C%1").arg(i));
    }
    // Row i has the key i times 7 followed by C and i; every 97th row is looked up by its own key
    // text.
    big.setKeyColumns({0, 1});
    for (int i = 0; i < 20000; i += 97)
        ASSERT_EQ(big.findKey(QStringLiteral("%1,C%2").arg(i * 7).arg(i)), i);
}

TEST(DataSetTest, LocateByFieldValues)
{
    DataSet ds = goods();
    // By default, locate matches whole values with case. LocatePartialKey matches a prefix, and
    // LocateCaseInsensitive ignores case.
    EXPECT_EQ(ds.locate({2}, {QStringLiteral("A-01")}), 1);
    EXPECT_EQ(ds.locate({2}, {QStringLiteral("a-01")}), -1);
    EXPECT_EQ(ds.locate({2}, {QStringLiteral("a-01")}, LocateCaseInsensitive), 1);
    EXPECT_EQ(ds.locate({2}, {QStringLiteral("A-0")}, LocatePartialKey), 1);
    // The last argument is the first row searched. From row 2, a-02 and C-01 miss with case, and
    // A-010 at row 4 matches; ignoring case, a-02 at row 2 matches.
    EXPECT_EQ(ds.locate({2}, {QStringLiteral("A-0")}, LocatePartialKey, 2), 4);
    EXPECT_EQ(ds.locate({2}, {QStringLiteral("a-0")}, LocatePartialKey | LocateCaseInsensitive, 2), 2);
    EXPECT_EQ(ds.locate({1, 3}, {2, QStringLiteral("衬衫")}), 3);
    // The search text 0.1 matches the Currency 0.10 of row 0, so texts are compared as the field's
    // kind.
    EXPECT_EQ(ds.locate({4}, {QStringLiteral("0.1")}), 0);
    EXPECT_EQ(ds.locate({4}, {QVariant()}), 2);  // null finds null
    EXPECT_EQ(ds.locate({0}, {QStringLiteral("x")}), -1);
    ds.setKeyColumns({0});
    // With GoodsNo as the key, both the int 4 and the text 4 find row 3.
    EXPECT_EQ(ds.locate({0}, {4}), 3);  // through the key index
    EXPECT_EQ(ds.locate({0}, {QStringLiteral("4")}), 3);
}

TEST(DataSetTest, FilterAndStableMultiColumnSort)
{
    const DataSet ds = goods();
    const RowList color1 = ds.filterRows([](const DataSet &d, int r) { return d.int32Value(r, 1) == 1; });
    // Colour 1 rows sit at 0, 2 and 4 and are returned in dataset order.
    EXPECT_EQ(column(ds, color1, 0), QList<int>({3, 2, 5}));

    RowList rows = ds.allRows();
    ds.sortRows(rows, {{1, false}, {4, true}});
    // Colour ascending; within a colour price descending, nulls last when descending, equal
    // prices keep dataset order.
    EXPECT_EQ(column(ds, rows, 0), QList<int>({5, 3, 2, 1, 4}));
    ds.sortRows(rows, {{4, false}});
    // Ascending order puts the null price first. GoodsNo 3 and 4 both cost 0.10 and keep the order
    // they had in the list, row 0 before row 3.
    EXPECT_EQ(column(ds, rows, 0), QList<int>({2, 3, 4, 1, 5}));
    ds.sortRows(rows, {{2, false}});  // texts by code point: upper case before lower
    EXPECT_EQ(column(ds, rows, 0), QList<int>({1, 5, 3, 4, 2}));

    const auto keys = ds.parseSortText(u"ColorNo desc, price,GOODSCODE ASC");
    ASSERT_TRUE(keys.has_value());
    // Field names match regardless of case and so do direction words. A missing direction means
    // ascending, and spaces around commas are allowed. The second SortKey member is true for
    // descending.
    EXPECT_EQ(*keys, QList<SortKey>({{1, true}, {4, false}, {2, false}}));
    QString error;
    EXPECT_FALSE(ds.parseSortText(u"Nope", &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ds.parseSortText(u"Price upward").has_value());

    DataView view(&ds);
    view.setFilter([](const DataSet &d, int r) { return !d.isNull(r, 4); });
    view.setSortKeys(*ds.parseSortText(u"Price desc,GoodsNo"));
    ASSERT_EQ(view.count(), 4);
    // Price descending puts GoodsNo 5, priced 100.00, first.
    EXPECT_EQ(ds.integerValue(view.sourceRow(0), 0), 5);
    // Dataset row 2 has no price, so the filter leaves it out and it has no view row.
    EXPECT_EQ(view.viewRow(2), -1);
    EXPECT_FALSE(view.isStale());
}

TEST(DataSetTest, AggregatesAreExact)
{
    DataSet ds = goods();
    // 0.10 + 0.20 + 0.10 + 100.00 exactly, the null skipped.
    EXPECT_EQ(ds.sumCurrency(4), *Currency::parse(u"100.40"));
    EXPECT_EQ(ds.countValues(4), 4);
    // Rows 0 and 3 share the lowest price, 0.10, and minRow reports the first of them. The GoodsNo
    // sum is 1 + 2 + 3 + 4 + 5 = 15.
    EXPECT_EQ(ds.minRow(4), 0);
    EXPECT_EQ(ds.maxRow(4), 4);
    EXPECT_EQ(ds.sumInteger(0), 15);
    const RowList some{1, 2};
    // Over rows 1 and 2, only 0.20 is a value, since row 2 has no price. By code, A-01 at row 1
    // comes before a-02.
    EXPECT_EQ(ds.sumCurrency(4, &some), *Currency::parse(u"0.2"));
    EXPECT_EQ(ds.countValues(4, &some), 1);
    EXPECT_EQ(ds.minRow(2, &some), 1);
    const RowList none;
    // An empty row list gives no row, and a sum equal to a default Currency rather than no result.
    EXPECT_EQ(ds.minRow(4, &none), -1);
    EXPECT_EQ(ds.sumCurrency(4, &none), Currency());

    ds.setCurrency(0, 4, Currency::fromRaw(std::numeric_limits<std::int64_t>::max()));
    // Adding the other prices to the largest raw value leaves the range, so no sum is returned.
    EXPECT_FALSE(ds.sumCurrency(4).has_value());
    // Overflow in between that comes back into range is still exact.
    ds.setCurrency(1, 4, Currency::fromRaw(-std::numeric_limits<std::int64_t>::max()));
    EXPECT_TRUE(ds.sumCurrency(4).has_value());
}

TEST(DataSetTest, SortAgreesWithCellComparisonOnAwkwardValues)
{
    // Texts sharing long prefixes or holding zero bytes, signed zeros, extremes and nulls:
    // the sort must order exactly as the cell comparison does, and stably.
    DataSet ds({FieldDef::make("T", FieldKind::Text), FieldDef::make("F", FieldKind::Float64),
                FieldDef::make("I", FieldKind::Int64), FieldDef::make("B", FieldKind::Bool)});
    const QByteArray texts[] = {"", QByteArray("A\0", 2), "A", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGH\x01",
                                "abcdefgh", "\xe5\x95\x86\xe5\x93\x81", "Z"};
    const double floats[] = {0.0, -0.0, -1.5, 1.5, -1e300, 1e300, 2.2250738585072014e-308};
    const std::int64_t ints[] = {0, -1, 1, std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max()};
    unsigned seed = 12345;
    // A fixed seed makes every run build the same 3000 rows.
    auto next = [&] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (int r = 0; r < 3000; ++r) {
        ds.appendRow();
        // A cell is left null when next() % 7 is 0, roughly one time in seven; Bool cells are left
        // null one time in three.
        if (next() % 7)
            ds.setTextUtf8(r, 0, texts[next() % std::size(texts)]);
        if (next() % 7)
            ds.setFloat64(r, 1, floats[next() % std::size(floats)]);
        if (next() % 7)
            ds.setInt64(r, 2, ints[next() % std::size(ints)]);
        if (next() % 3)
            ds.setBool(r, 3, next() % 2);
    }
    const QList<QList<SortKey>> orders = {
        {{0, false}}, {{0, true}, {2, false}}, {{1, false}, {0, true}}, {{1, true}},
        {{2, false}}, {{2, true}, {1, false}}, {{3, false}, {0, false}}, {{3, true}},
    };
    for (const auto &keys : orders) {
        RowList expected = ds.allRows();
        // The expected order comes from std::stable_sort using compareCells key by key, with the
        // sign reversed for descending keys; sortRows must produce exactly this list.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            for (const SortKey &k : keys) {
                const int c = ds.compareCells(a, b, k.column);
                if (c)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
        RowList rows = ds.allRows();
        ds.sortRows(rows, keys);
        EXPECT_EQ(rows, expected) << keys.first().column << (keys.first().descending ? " desc" : "");
    }
}
