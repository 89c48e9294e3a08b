// The chart builder: what a report's line and pie charts show, from field records and rows.
#include "client/reports/ReportChartData.h"

#include "core/data/DataSet.h"
#include "core/metadata/ModuleFieldClass.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaro;

namespace {

// Owns field records and keeps their raw pointers, in the order added, as the list
// BuildModuleChart takes; add returns the same object so a test can chain its fields in one
// expression.
struct Fields
{
    // Each record sits on the heap behind its unique_ptr, so the pointers in list stay valid when
    // the vector grows or when the whole Fields is moved into a case table.
    std::vector<std::unique_ptr<TModuleFieldClass>> owned;
    QList<const TModuleFieldClass *> list;

    Fields &add(const char *name, bool sum = false, bool groupBy = false)
    {
        auto f = std::make_unique<TModuleFieldClass>();
        f->FieldName = QString::fromLatin1(name);
        // The caption is the name plus a suffix, so a test can tell which of the two a series
        // title came from, as in "Quantity名".
        f->FieldCaption = f->FieldName + QStringLiteral("名");
        f->SumFlag = sum;
        f->GroupByFlag = groupBy;
        // The raw pointer is taken before f is moved into owned; after the move f is empty.
        list << f.get();
        owned.push_back(std::move(f));
        return *this;
    }
};

// Rows of text columns (values "" are empty cells) and currency columns named in `money`.
DataSet rowsOf(const QStringList &columns, const QList<QStringList> &values, const QStringList &money = {})
{
    QList<FieldDef> defs;
    // Columns named in money become numeric(18,2) fields and the rest text; the dereference treats
    // that SQL type as one fromSqlType recognises.
    for (const QString &c : columns)
        defs << (money.contains(c) ? *FieldDef::fromSqlType(c, QStringLiteral("numeric(18,2)")) : FieldDef::make(c, FieldKind::Text));
    DataSet d(defs);
    for (const QStringList &row : values) {
        const int r = d.appendRow();
        // An empty string skips setValue and leaves the cell null, and a row shorter than columns
        // leaves its last cells null.
        for (int c = 0; c < row.size(); ++c)
            if (!row[c].isEmpty())
                d.setValue(r, c, row[c]);
    }
    return d;
}

// Labels follow the first appearance of each year,month pair, and each summed field that is not a
// statistics column becomes one series.
TEST(ReportChartData, PointsFollowTheFirstOccurrenceOfEachPeriodAndAddUp)
{
    Fields f;
    // SupplierName is a group-by field, but with period columns present the periods stay the
    // category.
    f.add("SupplierName", false, true).add("Quantity", true).add("Amount", true).add("StatisticsAmount", true);
    const DataSet rows = rowsOf({"OrderYear", "OrderMonth", "SupplierName", "Quantity", "Amount", "StatisticsAmount"},
                                {{"2024", "3", "甲", "2", "10.50", "1"},
                                 {"2024", "1", "乙", "1", "", "1"},
                                 {"2024", "3", "乙", "5", "4.25", "1"}},
                                {"Quantity", "Amount", "StatisticsAmount"});
    // An empty pie field asks for every value field. Rows 3, 1, 3 give labels "2024,3" then
    // "2024,1"; Quantity adds 2+5=7 and 1, and Amount adds 10.50+4.25=14.75 and a null counted as
    // 0.
    const ChartData chart = BuildModuleChart(f.list, QString(), rows);
    ASSERT_TRUE(chart.drawn);
    EXPECT_EQ(chart.labels, (QStringList{"2024,3", "2024,1"}));
    ASSERT_EQ(chart.series.size(), 2) << "the statistics columns are no series";
    EXPECT_EQ(chart.series[0].title, QStringLiteral("Quantity名"));
    EXPECT_EQ(chart.series[0].values, (QList<double>{7, 1}));
    EXPECT_EQ(chart.series[1].values, (QList<double>{14.75, 0})) << "an empty cell counts 0";
    EXPECT_EQ(chart.series[1].colour, QColor(0, 128, 0));

    // Without period columns the first group-by field that is a column is the category; a pie
    // keeps only its field.
    const DataSet grouped = rowsOf({"SupplierName", "Amount"}, {{"甲", "3"}, {"乙", "4"}, {"甲", "5"}}, {"Amount"});
    // Naming Amount keeps that one series; 甲 adds 3+5=8 and 乙 has 4, in first-appearance order.
    const ChartData pie = BuildModuleChart(f.list, QStringLiteral("Amount"), grouped);
    ASSERT_TRUE(pie.drawn);
    EXPECT_EQ(pie.labels, (QStringList{"甲", "乙"}));
    ASSERT_EQ(pie.series.size(), 1);
    EXPECT_EQ(pie.series[0].values, (QList<double>{8, 4}));

    // Rows grouped by supplier keep the period columns, empty: the supplier is the category.
    const DataSet bySupplier = rowsOf({"OrderYear", "OrderMonth", "SupplierName", "Amount"}, {{"", "", "甲", "3"}, {"", "", "乙", "4"}},
                                      {"Amount"});
    EXPECT_EQ(BuildModuleChart(f.list, QString(), bySupplier).labels, (QStringList{"甲", "乙"}));
}

TEST(ReportChartData, NothingIsDrawnWithoutRowsValueFieldsOrCategory)
{
    const DataSet rows = rowsOf({"OrderYear", "StatisticsQuantity", "StatisticsAmount", "Amount"}, {{"2024", "1", "1", "1"}});
    // Fields holds unique_ptrs and cannot be copied, so each case moves its Fields in while its
    // rows are copied.
    struct Case
    {
        const char *name;
        Fields fields;
        DataSet rows;
    } cases[] = {
        {"only statistics sums", std::move(Fields().add("StatisticsQuantity", true).add("StatisticsAmount", true)), rows},
        {"no sums", std::move(Fields().add("Amount")), rows},
        {"no rows", std::move(Fields().add("Amount", true)), rowsOf({"OrderYear", "Amount"}, {})},
        {"no period and no group-by column", std::move(Fields().add("Amount", true).add("CustomerName", false, true)),
         rowsOf({"SupplierName", "Amount"}, {{"甲", "1"}})},
    };
    // rows has a period column and one row, so in the first three cases only the named gap stops
    // the drawing; the last case has no period column, and its one group-by field, CustomerName,
    // is no column either.
    for (const Case &c : cases)
        EXPECT_FALSE(BuildModuleChart(c.fields.list, QString(), c.rows).drawn) << c.name;
}

// Nine summed fields over one OrderDay column make nine series; index 8 wraps to the colour of
// index 0, and index 7 is black.
TEST(ReportChartData, SeriesColoursCycleThroughEight)
{
    Fields f;
    QStringList columns{"OrderDay"};
    QStringList values{"1"};
    for (int i = 0; i < 9; ++i) {
        // Names V0 to V8, each with a value of 1 in the single row.
        const QByteArray name = "V" + QByteArray::number(i);
        f.add(name.constData(), true);
        columns << QString::fromLatin1(name);
        values << QStringLiteral("1");
    }
    const ChartData chart = BuildModuleChart(f.list, QString(), rowsOf(columns, {values}));
    ASSERT_EQ(chart.series.size(), 9);
    EXPECT_EQ(chart.series[8].colour, QColor(255, 0, 0)) << "the ninth is red again";
    EXPECT_EQ(chart.series[7].colour, QColor(0, 0, 0));
}

}
