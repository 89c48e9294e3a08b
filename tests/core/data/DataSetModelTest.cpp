/*
 * Tests DataSetModel, the Qt item model over a DataSet. Model columns skip hidden fields. Model
 * rows follow the view's filter and sort, and map back to dataset rows. Edits, appends and
 * removals made through the model reach the dataset and its change log. Each test builds ten rows
 * with priced and calls setDataSet before anything else.
 */
#include "DataFixtures.h"

#include "core/data/DataSetModel.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// Row i has GoodsNo i and Price 10 − i units, and StopFlag is set when i divides by 3, so rows 0,
// 3, 6 and 9 are flagged. Field 1 is hidden and field 5 is read-only.
DataSet priced()
{
    DataSet ds({*FieldDef::fromSqlType("GoodsNo", "int"),
                *FieldDef::fromSqlType("Secret", "varchar(20)", FieldHidden),
                *FieldDef::fromSqlType("GoodsName", "nvarchar(50)"),
                *FieldDef::fromSqlType("Price", "numeric(18,2)"),
                *FieldDef::fromSqlType("StopFlag", "bit"),
                *FieldDef::fromSqlType("Code", "varchar(20)", FieldReadOnly)});
    for (int i = 0; i < 10; ++i) {
        ds.appendRow();
        ds.setInt32(i, 0, i);
        ds.setText(i, 1, QStringLiteral("s%1").arg(i));
        ds.setText(i, 2, QStringLiteral("商品%1").arg(i));
        ds.setCurrency(i, 3, *Currency::fromUnits(10 - i));
        ds.setBool(i, 4, i % 3 == 0);
        ds.setText(i, 5, QStringLiteral("C%1").arg(i));
    }
    return ds;
}

} // namespace

TEST(DataSetModelTest, RowsFollowTheViewAndHiddenFieldsAreLeftOut)
{
    DataSet ds = priced();
    DataSetModel model;
    model.setDataSet(&ds);
    EXPECT_EQ(model.rowCount(), 10);
    // Five of the six fields show, so the model columns are GoodsNo, GoodsName, Price, StopFlag
    // and Code.
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("GoodsName"));
    // setCaption takes dataset field index 2, while the header is read at model column 1.
    model.setCaption(2, QStringLiteral("名称"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
    // Model column 2 is Price; row 3 costs 10 − 3 = 7 units and shows the field's two decimal
    // places.
    EXPECT_EQ(model.data(model.index(3, 2)).toString(), QStringLiteral("7.00"));
    EXPECT_EQ(model.data(model.index(3, 3), Qt::CheckStateRole).toInt(), int(Qt::Checked));

    model.setFilter([](const DataSet &d, int r) { return d.boolValue(r, 4); });
    ASSERT_EQ(model.rowCount(), 4);  // 0, 3, 6, 9
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("商品6"));
    EXPECT_EQ(model.data(model.index(2, 0), DataSetModel::SourceRowRole).toInt(), 6);

    // The flagged prices are 10, 7, 4 and 1, so ascending order puts row 9 first, and only four
    // model rows exist.
    model.sort(2, Qt::AscendingOrder);  // by price: 9 first
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("9"));
    EXPECT_FALSE(model.data(model.index(4, 0)).isValid());
}

TEST(DataSetModelTest, EditsGoToTheDataSetAndItsChangeLog)
{
    DataSet ds = priced();
    ds.setLogChanges(true);
    DataSetModel model;
    model.setDataSet(&ds);
    // Only dataset rows 5 to 9 pass, so model row 0 is dataset row 5 and model row 1 is dataset
    // row 6.
    model.setFilter([](const DataSet &d, int r) { return d.int32Value(r, 0) >= 5; });
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });

    EXPECT_TRUE(model.setData(model.index(0, 2), QStringLiteral("12.345")));
    EXPECT_EQ(ds.currencyValue(5, 3), *Currency::parse(u"12.34"));  // rounded to the field's two places, half to even
    EXPECT_EQ(ds.rowState(5), RowState::Modified);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(model.setData(model.index(0, 2), QStringLiteral("abc")));
    // Model column 4 is Code, the field that priced made read-only.
    EXPECT_FALSE(model.flags(model.index(0, 4)) & Qt::ItemIsEditable);  // read-only field
    EXPECT_FALSE(model.setData(model.index(0, 4), QStringLiteral("X")));
    EXPECT_TRUE(model.setData(model.index(1, 3), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_TRUE(ds.boolValue(6, 4));

    model.setReadOnly(true);
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("x")));

    // Rows added to the dataset appear after a refresh.
    ds.appendRow();
    ds.setInt32(10, 0, 99);
    EXPECT_TRUE(model.view().isStale());
    // The new row 10 has GoodsNo 99 and passes the filter, so after refresh the model shows rows 5
    // to 10.
    model.refresh();
    EXPECT_EQ(model.rowCount(), 6);
}

TEST(DataSetModelTest, RowsAddedAndRemovedThroughTheModel)
{
    DataSet ds = priced();
    ds.setLogChanges(true);
    DataSetModel model;
    model.setDataSet(&ds);
    int inserted = 0;
    int removed = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });

    EXPECT_EQ(model.appendRow(), 10);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(model.rowCount(), 11);
    EXPECT_EQ(ds.rowState(10), RowState::Inserted);

    // Sorted by price descending: model rows 1..2 are goods 1 and 2.
    model.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("1"));
    // Two adjacent model rows go with a single rowsRemoved signal. Both were unchanged dataset
    // rows, so both land in deletedRows.
    ASSERT_TRUE(model.removeRows(1, 2));
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(model.rowCount(), 9);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("3"));
    EXPECT_EQ(ds.deletedRows().rowCount(), 2);
    // Nine rows remain, so a removal of rows 8 and 9 runs past the end and fails.
    EXPECT_FALSE(model.removeRows(8, 2));

    // With a filter, a new all-null row is hidden.
    model.setFilter([](const DataSet &d, int r) { return !d.isNull(r, 0); });
    // The row is still added to the dataset, giving 11 − 2 + 1 = 10 rows. Its null GoodsNo fails
    // the filter, so no model row is returned.
    EXPECT_EQ(model.appendRow(), -1);
    EXPECT_EQ(ds.rowCount(), 10);
}
