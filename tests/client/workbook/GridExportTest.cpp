// Grids exported to workbooks and read back by our reader: the list window's grid as the user
// sees it, finance columns the employee may not see, and the grid's own titles and order.
#include "WorkbookTestSupport.h"

#include "client/workbook/GridWorkbook.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/grid/GridColumns.h"

#include <QHeaderView>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Adds nothing to the workbook fixture; it only groups the grid export tests.
class GridExportTest : public WorkbookTest
{
};

// The display text a cell of a grid should read back as.
QString shown(const DataSet &d, int row, int column)
{
    // A boolean compares as "1" or "0", or empty when null, because the reader gives a boolean
    // cell's value rather than its text; every other kind compares with the data set's display
    // text.
    if (d.kind(column) == FieldKind::Bool)
        return d.isNull(row, column) ? QString() : (d.boolValue(row, column) ? QStringLiteral("1") : QStringLiteral("0"));
    return d.displayText(row, column);
}

TEST_F(GridExportTest, AListExportReadsBackAsTheGridShowsIt)
{
    // With this record added, the list shows two rows, as checked below.
    addRecord("frmSupplier", {{QStringLiteral("SupplierCode"), QStringLiteral("007")},
                              {QStringLiteral("SupplierName"), QStringLiteral("零零七")},
                              {QStringLiteral("PaymentDays"), QStringLiteral("30")}});
    TfrmBaseData *list = openList("frmSupplier");
    ASSERT_TRUE(list);
    TDBGrid *grid = list->dbgDetail;
    ASSERT_EQ(grid->visibleRows().size(), 2u);

    // Given without an extension; the file read back has ".xlsx" appended.
    saveAnswer = path(QStringLiteral("suppliers"));
    list->btnExport->click();
    ASSERT_EQ(proposedNames, QStringList{TranslateText(list->module()->ModuleName) + QStringLiteral(".xlsx")});
    const office::Workbook book = read(saveAnswer + QStringLiteral(".xlsx"));
    ASSERT_EQ(book.sheets.size(), 1);
    const office::Sheet &sheet = book.sheets[0];

    // Columns in screen order, titles as shown, then every row in grid order.
    const office::Grid expected = workbook::GridOfView(*grid);
    // Titles like "a|b" take several title rows, so data starts at row levels + 1 and the lowest
    // title row holds the last "|" part.
    const int levels = office::titleLevels(expected);
    ASSERT_GT(expected.columns.size(), 3);
    int compared = 0;
    for (int c = 0; c < expected.columns.size(); ++c) {
        const QString title = expected.columns[c].title.split(u'|').last();
        EXPECT_EQ(sheet.text(levels, c + 1), title) << c;
    }
    // Walks the grid columns in screen order through the header's visual-to-logical mapping and
    // skips hidden ones, so visual counts only the columns written to the sheet.
    int visual = 0;
    for (int gc = 0; gc < grid->model()->columnCount(); ++gc) {
        const int logical = grid->horizontalHeader()->logicalIndex(gc);
        if (grid->isColumnHidden(logical))
            continue;
        const int fc = grid->fieldColumn(logical);
        int r = levels + 1;
        for (const int row : grid->visibleRows()) {
            const office::Cell *cell = sheet.cell(r, visual + 1);
            // A missing cell reads as empty; boolean cells are read by value and others by their
            // text.
            const QString got = cell ? (cell->type == office::CellType::Boolean ? cell->value : cell->text) : QString();
            EXPECT_EQ(got, shown(*grid->dataSet(), row, fc)) << grid->dataSet()->field(fc).name.toStdString() << " row " << r;
            ++compared;
            ++r;
        }
        ++visual;
    }
    // More than six compared cells, so an export with no rows or columns cannot pass on empty
    // loops.
    EXPECT_GT(compared, 6);
    // The code keeps its leading zeros: a text cell.
    bool sawCode = false;
    // "007" must arrive as a string cell, since a number cell would drop its leading zeros.
    for (const office::Cell &c : sheet.cells)
        sawCode |= c.value == QLatin1String("007") && c.type == office::CellType::String;
    EXPECT_TRUE(sawCode);
}

TEST_F(GridExportTest, FinanceColumnsTheEmployeeMayNotSeeKeepTheirTitleOnly)
{
    addRecord("frmSupplier", {{QStringLiteral("SupplierCode"), QStringLiteral("S0")},
                              {QStringLiteral("SupplierName"), QStringLiteral("欠款供应商")},
                              {QStringLiteral("UnFinishAmount"), QStringLiteral("12.5")}});
    TfrmBaseData *list = openList("frmSupplier");
    ASSERT_TRUE(list);
    const QString finance = TranslateText(captionOf("frmSupplier", "UnFinishAmount"));
    ASSERT_FALSE(finance.isEmpty());

    // Re-applies the mask from the current login each time, checks that the export button is still
    // shown, then exports to the name in saveAnswer and returns the file written.
    auto exported = [&](const QString &name) {
        MaskFinanceColumns(list->dbgDetail, QStringLiteral("UnFinishAmount"), loginState().EmployeeCanViewFinance);
        saveAnswer = path(name);
        EXPECT_FALSE(list->btnExport->isHidden());
        return workbook::ExportGrid(list, list->dbgDetail, QStringLiteral("x"));
    };
    // Allowed: the amount is there.
    const office::Workbook open = read(exported(QStringLiteral("open.xlsx")));
    // Not allowed: the column stays with its title, its cells are empty.
    loginState().EmployeeSystemFlag = false;
    // Clearing both the system flag and the finance right is what masks the column.
    loginState().EmployeeCanViewFinance = false;
    const office::Workbook masked = read(exported(QStringLiteral("masked.xlsx")));
    // The title may be on row 1 or row 2 depending on the title levels; 0 means it was not found.
    auto columnOf = [&](const office::Sheet &s) {
        for (int c = 1; c <= s.columnCount; ++c)
            if (s.text(1, c) == finance || s.text(2, c) == finance)
                return c;
        return 0;
    };
    const int openColumn = columnOf(open.sheets[0]);
    const int maskedColumn = columnOf(masked.sheets[0]);
    ASSERT_GT(openColumn, 0);
    ASSERT_EQ(maskedColumn, openColumn);
    // The two data rows start just below the title rows.
    const int firstRow = office::titleLevels(workbook::GridOfView(*list->dbgDetail)) + 1;
    QStringList openValues, maskedValues;
    for (int r = firstRow; r < firstRow + 2; ++r) {
        openValues << open.sheets[0].text(r, openColumn);
        maskedValues << masked.sheets[0].text(r, maskedColumn);
    }
    // Currency reads back with two decimals: "12.5" becomes "12.50".
    EXPECT_TRUE(openValues.contains(QStringLiteral("12.50"))) << openValues.join(u',').toStdString();
    EXPECT_EQ(maskedValues, (QStringList{QString(), QString()}));
}

TEST_F(GridExportTest, TheGridsTitlesOrderColoursAndValuesAreTaken)
{
    // A hand-built data set of five fields and one row, independent of any module.
    DataSet data({FieldDef::make(QStringLiteral("Code"), FieldKind::Text), FieldDef::make(QStringLiteral("Qty"), FieldKind::Currency),
                  FieldDef::make(QStringLiteral("Amount"), FieldKind::Currency), FieldDef::make(QStringLiteral("Day"), FieldKind::DateTime),
                  FieldDef::make(QStringLiteral("Secret"), FieldKind::Text)});
    data.appendRow();
    data.setText(0, 0, u"00012");
    data.setCurrency(0, 1, *Currency::parse(u"3.5"));
    data.setCurrency(0, 2, *Currency::parse(u"123456789012.3456"));
    data.setDateTime(0, 3, QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
    data.setText(0, 4, u"x");
    TDBGrid grid;
    grid.setDataSet(&data);
    // "|" splits a title into levels, so both columns share the same top title.
    grid.setColumnTitle(1, QStringLiteral("入库|数量"));
    grid.setColumnTitle(2, QStringLiteral("入库|金额"));
    grid.setColumnTitleStyle(0, QColor(255, 0, 0), false);
    grid.setColumnHidden(grid.gridColumn(4), true);  // hidden and not a finance field: left out
    grid.setColumnWidth(grid.gridColumn(0), 124);
    // After the move, screen order is Day, Code, Qty, Amount with Secret hidden: four columns,
    // Code at index 1.
    grid.horizontalHeader()->moveSection(grid.gridColumn(3), 0);  // the date shown first

    const office::Grid g = workbook::GridOfView(grid);
    ASSERT_EQ(g.columns.size(), 4);
    // A column with no title of its own takes its field name.
    EXPECT_EQ(g.columns[1].title, QStringLiteral("Code"));
    EXPECT_EQ(g.columns[1].titleColor, QColor(255, 0, 0));
    EXPECT_EQ(g.columns[1].widthPixels, 124);
    EXPECT_EQ(g.columns[2].title, QStringLiteral("入库|数量"));

    const QString file = path(QStringLiteral("grid.xlsx"));
    QString error;
    ASSERT_TRUE(office::writeGrid(file, g, &error)) << error.toStdString();
    const office::Sheet s = read(file).sheets.value(0);
    // Two title levels put data on row 3; the shared top title is in column 3 and merged over
    // columns 3 and 4 because Day and Code take columns 1 and 2.
    EXPECT_EQ(s.text(1, 3), QStringLiteral("入库"));
    EXPECT_TRUE(s.merges.contains(office::CellRange{1, 3, 1, 4}));
    EXPECT_EQ(s.text(3, 1), QStringLiteral("2026-02-28"));
    EXPECT_EQ(s.text(3, 2), QStringLiteral("00012"));
    // Compared as Currency, so the large amount must keep all four decimals of 123456789012.3456.
    EXPECT_EQ(*Currency::parse(s.cell(3, 3)->value), *Currency::parse(u"3.5"));
    EXPECT_EQ(*Currency::parse(s.cell(3, 4)->value), *Currency::parse(u"123456789012.3456"));
}

}
