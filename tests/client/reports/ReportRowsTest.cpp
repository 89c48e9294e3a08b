// The report window's work on its rows: percentages, plan-finish marks and where "详细" goes.
#include "client/reports/ReportRows.h"

#include "core/data/DataSet.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// Name and ParentOrderNo are text and every other column is numeric(18,2) currency; an empty
// string leaves its cell null.
DataSet moneyRows(const QStringList &columns, const QList<QStringList> &values)
{
    QList<FieldDef> defs;
    for (const QString &c : columns)
        defs << (c == QLatin1String("Name") || c == QLatin1String("ParentOrderNo") ? FieldDef::make(c, FieldKind::Text)
                                            : *FieldDef::fromSqlType(c, QStringLiteral("numeric(18,2)")));
    DataSet d(defs);
    for (const QStringList &row : values) {
        const int r = d.appendRow();
        for (int c = 0; c < row.size(); ++c)
            if (!row[c].isEmpty())
                d.setValue(r, c, row[c]);
    }
    return d;
}

// Reads the named column as currency text row by row, with a null cell as an empty string, so
// assertions can tell 0 from null.
QStringList column(const DataSet &d, const char *name)
{
    QStringList out;
    const int c = d.fieldIndex(QString::fromLatin1(name));
    for (int r = 0; r < d.rowCount(); ++r)
        out << (d.isNull(r, c) ? QString() : d.currencyValue(r, c).toString());
    return out;
}

// Amount sums 30 + null + 90 = 120, giving 25, 0 and 75, with the null row written as 0. Quantity
// sums 5 - 5 = 0, so its percentages stay null. Price has no PricePercentage column and Missing is
// no column, so neither is filled.
TEST(ReportRows, PercentagesOfEachSummedColumnAndNoneOfAZeroSum)
{
    DataSet rows = moneyRows({"Name", "Amount", "AmountPercentage", "Quantity", "QuantityPercentage", "Price"},
                             {{"a", "30", "", "5", "", "1"}, {"b", "", "", "-5", "", "1"}, {"c", "90", "", "", "", "1"}});
    const QStringList filled = CalculatePercentage(rows, {"Amount", "Quantity", "Price", "Missing"});
    EXPECT_EQ(filled, QStringList{"Amount"}) << "quantities sum to 0; a column without a percentage column is skipped";
    EXPECT_EQ(column(rows, "AmountPercentage"), (QStringList{"25", "0", "75"}));
    EXPECT_EQ(column(rows, "QuantityPercentage"), (QStringList{"", "", ""}));
}

TEST(ReportRows, PaymentsSpreadOverTheLinesOfTheirParent)
{
    // Parent 1 paid 120 for lines of 100 and 50; parent 2 paid 200 for the same lines; parent 3
    // paid nothing and its second line was paid on the line itself.
    const QStringList columns{"ParentOrderNo", "Amount", "Payment", "Finish", "UnFinish"};
    // Each parent's paid total sits in the Finish cell of its first row in row order (200 on 2a,
    // 120 on 1a) and is rewritten by the spread.
    DataSet rows = moneyRows(columns, {{"2", "100", "", "200", ""},
                                       {"1", "100", "", "120", ""},
                                       {"3", "80", "", "", ""},
                                       {"1", "50", "", "", ""},
                                       {"2", "50", "", "", ""},
                                       {"3", "30", "30", "", ""}});
    // Lines take their parent's payment in row order. Parent 1 gives 100 to 1a and the remaining
    // 20 to 1b, leaving 30. Parent 2 gives 100 to 2a and the remaining 100 to 2b, so 2b's UnFinish
    // is 50 - 100 = -50. Parent 3 gives 0 to each line. Lines that are covered keep UnFinish
    // empty: 2a, 1a, and 3b with its own Payment of 30.
    ASSERT_TRUE(AllocatePayments(rows, {"ParentOrderNo", "Amount", "Payment", "Finish", "UnFinish"}));
    // Rows in their own order: 2a, 1a, 3a, 1b, 2b, 3b.
    EXPECT_EQ(column(rows, "Finish"), (QStringList{"100", "100", "0", "20", "100", "0"}));
    EXPECT_EQ(column(rows, "UnFinish"), (QStringList{"", "", "80", "30", "-50", ""}));
    // A name in the list that is no column makes it return false.
    EXPECT_FALSE(AllocatePayments(rows, {"ParentOrderNo", "Amount", "Missing", "Finish", "UnFinish"}));
}

// Today is 10 May. A plan day of today or earlier is overdue. Otherwise the fraction is the time
// left over the whole span: ordered 6 May for 14 May leaves 4 of 8 days, 0.5. A span of zero or
// less gives 1.0.
TEST(ReportRows, PlanFinishMarks)
{
    const QDate today(2024, 5, 10);
    struct Case
    {
        const char *name;
        QDate order, plan;
        bool overdue;
        double fraction;
    } cases[] = {
        {"plan reached today", QDate(2024, 5, 1), QDate(2024, 5, 10), true, 0},
        {"plan passed", QDate(2024, 5, 1), QDate(2024, 5, 2), true, 0},
        {"half the time left", QDate(2024, 5, 6), QDate(2024, 5, 14), false, 0.5},
        {"ordered today", QDate(2024, 5, 10), QDate(2024, 5, 20), false, 1.0},
        {"dated on its plan day, still ahead", QDate(2024, 5, 12), QDate(2024, 5, 12), false, 1.0},
        {"dated after its plan day", QDate(2024, 5, 15), QDate(2024, 5, 12), false, 1.0},
    };
    for (const Case &c : cases) {
        const PlanFinishMark mark = PlanFinishProgress(today, c.order, c.plan);
        EXPECT_EQ(mark.overdue, c.overdue) << c.name;
        EXPECT_DOUBLE_EQ(mark.fraction, c.fraction) << c.name;
    }
}

// Row 0 carries ModuleNo 14001 and opens that document. Row 1 has a null ModuleNo, so the third
// argument, 13001, is used, and when that is 0 the fourth, 13002. The order number comes back as
// text.
TEST(ReportRows, DetailGoesToTheRowsDocumentOrTheFilteredSource)
{
    DataSet withModule({FieldDef::make(QStringLiteral("OrderNo"), FieldKind::Int64), FieldDef::make(QStringLiteral("ModuleNo"), FieldKind::Int32)});
    withModule.appendRow();
    withModule.setInt64(0, 0, 17);
    withModule.setInt32(0, 1, 14001);
    withModule.appendRow();
    withModule.setInt64(1, 0, 18);
    ReportDetailTarget t = DetailTargetOfRow(withModule, 0, 13001, 13002);
    EXPECT_EQ(t.kind, ReportDetailTarget::Document);
    EXPECT_EQ(t.moduleNo, 14001) << "the row's module wins";
    EXPECT_EQ(t.orderNo, QStringLiteral("17"));
    EXPECT_EQ(DetailTargetOfRow(withModule, 1, 13001, 13002).moduleNo, 13001) << "then the column's source";
    EXPECT_EQ(DetailTargetOfRow(withModule, 1, 0, 13002).moduleNo, 13002) << "then the report's document";

    DataSet stock({FieldDef::make(QStringLiteral("SKU"), FieldKind::Text), FieldDef::make(QStringLiteral("WarehouseName"), FieldKind::Text)});
    stock.appendRow();
    stock.setText(0, 0, QStringLiteral("JX000001R01"));
    stock.setText(0, 1, QStringLiteral("临平总仓"));
    // A row without OrderNo opens the source module, here 16001, filtered by one name=value
    // condition per column of the row; with both module numbers 0 there is nothing to open.
    t = DetailTargetOfRow(stock, 0, 16001, 0);
    EXPECT_EQ(t.kind, ReportDetailTarget::FilteredModule);
    EXPECT_EQ(t.conditions, (QStringList{"SKU=JX000001R01", "WarehouseName=临平总仓"}));
    EXPECT_EQ(DetailTargetOfRow(stock, 0, 0, 0).kind, ReportDetailTarget::None) << "no source to open";
}

}
