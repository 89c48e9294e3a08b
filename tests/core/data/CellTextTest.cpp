// Typed text into cells: an edit box (WriteCellText) and a grid cell (DataSetModel::setData)
// give the same value, money rounded to the field's scale.
#include "core/data/CellText.h"
#include "core/data/DataSetModel.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

DataSet priceRow()
{
    DataSet ds({*FieldDef::fromSqlType("RetailPrice", "numeric(18,2)"),
                *FieldDef::fromSqlType("Quantity", "numeric(18,3)"),
                *FieldDef::fromSqlType("Rate", "money"),
                *FieldDef::fromSqlType("Amount", "numeric(18,2)")});
    ds.appendRow();
    return ds;
}

} // namespace

TEST(CellTextTest, GridCellAndEditBoxRoundMoneyAlike)
{
    struct Case
    {
        int column;
        QVariant typed;
        const char16_t *expected;  // exact value stored, or nullptr when refused
    };
    const Case cases[] = {
        {0, QStringLiteral("12.345"), u"12.34"},  // half to even
        {0, QStringLiteral("12.355"), u"12.36"},
        {0, QStringLiteral("-0.005"), u"0"},
        {0, QStringLiteral(" 7.1299 "), u"7.13"},
        {1, QStringLiteral("1.23456"), u"1.235"},
        {2, QStringLiteral("3.14159"), u"3.1416"},  // money keeps four places
        {3, QStringLiteral("abc"), nullptr},
        {0, QVariant::fromValue(*Currency::parse(u"9.999")), u"10"},
        {0, QVariant(2.675), u"2.68"},  // a double reads as its nearest four-place amount first
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toString().toStdString());
        DataSet viaBox = priceRow();
        DataSet viaGrid = priceRow();
        DataSetModel model;
        model.setDataSet(&viaGrid);
        const bool gridOk = model.setData(model.index(0, c.column), c.typed);
        ASSERT_EQ(gridOk, c.expected != nullptr);
        if (!c.expected) {
            EXPECT_TRUE(viaGrid.isNull(0, c.column));
            continue;
        }
        EXPECT_EQ(viaGrid.currencyValue(0, c.column), *Currency::parse(c.expected));
        if (c.typed.typeId() == QMetaType::QString) {
            ASSERT_TRUE(WriteCellText(viaBox, 0, c.column, c.typed.toString()));
            EXPECT_EQ(viaBox.currencyValue(0, c.column), viaGrid.currencyValue(0, c.column));
        }
    }
}

TEST(CellTextTest, BlankTextClearsTheCellAndReadsBackAsTheInputShowsIt)
{
    DataSet ds = priceRow();
    DataSetModel model;
    model.setDataSet(&ds);
    ASSERT_TRUE(model.setData(model.index(0, 0), QStringLiteral("5")));
    EXPECT_EQ(CellInputText(ds, 0, 0), QStringLiteral("5.00"));
    ASSERT_TRUE(model.setData(model.index(0, 0), QStringLiteral("  ")));
    EXPECT_TRUE(ds.isNull(0, 0));
    EXPECT_EQ(CellInputText(ds, 0, 0), QString());
}
