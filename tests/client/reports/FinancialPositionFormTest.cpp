// The statement of financial position: the fixed form, the amounts of the server's rows, the sums
// and the undistributed profit that balances the two sides.
#include "client/reports/FinancialPositionForm.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// Builds rows shaped like the server's reply: a text code, an asset-side flag and two
// numeric(18,2) amounts set from strings.
DataSet serverRows(const QList<std::tuple<QString, bool, QString, QString>> &lines)
{
    DataSet d({FieldDef::make(QStringLiteral("Code"), FieldKind::Text), FieldDef::make(QStringLiteral("IsAsset"), FieldKind::Bool),
               *FieldDef::fromSqlType(QStringLiteral("BeginningAmount"), QStringLiteral("numeric(18,2)")),
               *FieldDef::fromSqlType(QStringLiteral("EndingAmount"), QStringLiteral("numeric(18,2)"))});
    // Each tuple is one server row, in the field order built above.
    for (const auto &[code, asset, begin, end] : lines) {
        const int r = d.appendRow();
        d.setText(r, 0, code);
        d.setBool(r, 1, asset);
        d.setValue(r, 2, begin);
        d.setValue(r, 3, end);
    }
    return d;
}

// The row of a side's line by its (untranslated, trimmed) text; -1 when none.
int rowOf(const DataSet &rows, bool asset, const QString &name, int occurrence = 0)
{
    // Picks the name column of the chosen side; the same row can carry one asset line and one debt
    // line.
    const int c = rows.fieldIndex(asset ? u"AssetName" : u"DebtName");
    // Null names are skipped and texts are trimmed, so indented lines match; occurrence counts
    // down over matching rows, so 2 returns the third match.
    for (int r = 0; r < rows.rowCount(); ++r)
        if (!rows.isNull(r, c) && rows.text(r, c).trimmed() == name && occurrence-- == 0)
            return r;
    return -1;
}

// "begin/change/end" of a line, empty cells as "".
QString amounts(const DataSet &rows, bool asset, const QString &name, int occurrence = 0)
{
    const int r = rowOf(rows, asset, name, occurrence);
    // A text naming the missing line, so a failed comparison shows which line was not found.
    if (r < 0)
        return QStringLiteral("no line ") + name;
    QStringList out;
    const QString side = asset ? QStringLiteral("Asset") : QStringLiteral("Debt");
    // Column names are the side prefix plus the suffix, for example "AssetBeginningAmount"; null
    // cells give empty parts, so "//" means all three are empty.
    for (const char *f : {"BeginningAmount", "Amount", "EndingAmount"}) {
        const int c = rows.fieldIndex(side + QLatin1String(f));
        out << (rows.isNull(r, c) ? QString() : rows.currencyValue(r, c).toString());
    }
    return out.join(u'/');
}

TEST(FinancialPositionForm, TheFormHasItsFixedLinesNumberedAcrossBothSides)
{
    FinancialPositionForm form;
    const DataSet &rows = form.rows();
    // 44 rows, with the asset and debt lines sharing rows side by side.
    ASSERT_EQ(rows.rowCount(), 44);
    EXPECT_EQ(rows.text(0, rows.fieldIndex(u"AssetName")), QStringLiteral("流动资产"));
    EXPECT_EQ(rows.text(1, rows.fieldIndex(u"AssetName")), QStringLiteral("    货币资金"));
    EXPECT_EQ(rows.int32Value(1, rows.fieldIndex(u"AssetRowNo")), 1);
    EXPECT_EQ(rows.text(43, rows.fieldIndex(u"AssetName")), QStringLiteral("资产总计"));
    EXPECT_EQ(rows.text(43, rows.fieldIndex(u"DebtCode")), QStringLiteral("TotalSum2"));
    EXPECT_EQ(rows.text(28, rows.fieldIndex(u"DebtName")), QStringLiteral("负债总计"));
    const int undistributed = rowOf(rows, false, QStringLiteral("未分配利润"));
    // Debt-side row numbers continue after the asset side's, giving 26 and 50 here.
    EXPECT_EQ(rows.int32Value(undistributed, rows.fieldIndex(u"DebtRowNo")), 50);
    EXPECT_EQ(rows.int32Value(rowOf(rows, false, QStringLiteral("短期借款")), rows.fieldIndex(u"DebtRowNo")), 26);
    // Section colours by column: the asset columns, the window colour between, the right side.
    const int cash = rowOf(rows, true, QStringLiteral("货币资金"));
    // An invalid colour means the cell keeps the grid's own colour, as columns 0 and 6 do.
    EXPECT_FALSE(form.cellColour(cash, 0).isValid()) << "the first column keeps the grid's colour";
    EXPECT_EQ(form.cellColour(cash, 1), QColor(0xFF, 0xD7, 0xE4));
    EXPECT_EQ(form.cellColour(cash, 5), QColor(0xFF, 0xD7, 0xE4));
    EXPECT_FALSE(form.cellColour(cash, 6).isValid());
    EXPECT_EQ(form.cellColour(cash, 7), QColor(0xD2, 0xFF, 0xC8));
    EXPECT_EQ(form.cellColour(undistributed, 11), QColor(0xFF, 0xCE, 0xD6));
}

TEST(FinancialPositionForm, UndistributedProfitBalancesTheTwoSides)
{
    FinancialPositionForm form;
    ASSERT_TRUE(form.apply(serverRows({{"AccountAmount", true, "1000", "1500"},
                                       {"PayableAmount", false, "400", "600"},
                                       {"UndistributedProfit", false, "7", "7"}})));
    const DataSet &rows = form.rows();
    // The change is ending minus beginning: 1500 − 1000 = 500.
    EXPECT_EQ(amounts(rows, true, QStringLiteral("货币资金")), QStringLiteral("1000/500/1500"));
    // Derived from the two sides: 1000 − 400 = 600 at the beginning, 1500 − 600 = 900 at the end
    // and 300 as the change; the server's 7 is ignored.
    EXPECT_EQ(amounts(rows, false, QStringLiteral("未分配利润")), QStringLiteral("600/300/900")) << "the server's value is not taken";
    EXPECT_EQ(amounts(rows, true, QStringLiteral("资产总计")), QStringLiteral("1000/500/1500"));
    EXPECT_EQ(amounts(rows, false, QStringLiteral("负债总计")), QStringLiteral("400/200/600"));
    // The third line of that name is the equity total, equal to the undistributed profit, its only
    // filled line.
    EXPECT_EQ(amounts(rows, false, QStringLiteral("合计"), 2), QStringLiteral("600/300/900")) << "the equity total";
    // Liabilities plus equity: 400 + 600 = 1000 and 600 + 900 = 1500, matching the assets.
    EXPECT_EQ(amounts(rows, false, QStringLiteral("负债及所有者权益总计")), QStringLiteral("1000/500/1500"));
}

TEST(FinancialPositionForm, SectionSumsTotalsAndUncodedLines)
{
    FinancialPositionForm form;
    ASSERT_TRUE(form.apply(serverRows({{"FixedAssetsOriginalAmount", true, "1000", "1000"},
                                       {"FixedAssetsDepreciationAmount", true, "0", "-200"},
                                       {"NotOnTheForm", true, "5", "5"},
                                       {"Sum", true, "9", "9"},
                                       {"", true, "9", "9"}})));
    const DataSet &rows = form.rows();
    // The depreciation counts with its sign.
    EXPECT_EQ(amounts(rows, true, QStringLiteral("合计"), 2), QStringLiteral("1000/-200/800")) << "the fixed-asset section";
    // An empty section shows an empty sum; the totals show 0.
    EXPECT_EQ(amounts(rows, true, QStringLiteral("合计"), 0), QStringLiteral("//"));
    EXPECT_EQ(amounts(rows, false, QStringLiteral("负债总计")), QStringLiteral("0/0/0"));
    EXPECT_EQ(amounts(rows, true, QStringLiteral("应收票据")), QStringLiteral("//")) << "a line without a code stays empty";
    // The rows coded NotOnTheForm and Sum and the uncoded one add nothing to the asset total.
    EXPECT_EQ(amounts(rows, true, QStringLiteral("资产总计")), QStringLiteral("1000/-200/800"));

    // A second search overwrites the amounts and computes every sum again.
    ASSERT_TRUE(form.apply(serverRows({{"FixedAssetsOriginalAmount", true, "300", "300"}})));
    EXPECT_EQ(amounts(rows, true, QStringLiteral("资产总计")), QStringLiteral("300/0/300"));
    EXPECT_EQ(amounts(rows, false, QStringLiteral("负债及所有者权益总计")), QStringLiteral("300/0/300"));
    // Rows without the server's columns change nothing.
    EXPECT_FALSE(form.apply(DataSet()));
    EXPECT_EQ(amounts(rows, true, QStringLiteral("资产总计")), QStringLiteral("300/0/300"));
}

}
