// Grid columns from field records: order, widths, titles on two levels, title colours, footers,
// finance columns, read-only cells, edit buttons, fixed columns, column hot keys.
#include "ControlsTestSupport.h"

#include "client/cache/UserColumnWidths.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/grid/GridColumns.h"
#include "client/windows/controls/grid/TFrozenColumns.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/grid/TDBGrid.h"

#include <QHeaderView>
#include <QScrollBar>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Fixture with three detail rows of the purchase orders on a 900 by 300 grid. The values are
// chosen so the footer sums can be checked exactly.
class GridColumns : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        m_moduleNo = module("frmPurchaseOrder").ModuleNo;
        // Table 2 of the module, with three rows that the loop below fills in.
        m_detail = dataSetOfModule(m_moduleNo, 2, 3);
        const char *quantities[] = {"1.5", "2.25", "3.125"};
        // The sums are 1.5 + 2.25 + 3.125 = 6.875 and 10.10 + 0.01 + 99.99 = 110.10. Three plan
        // quantities of 2 make 6, shown as "6.000".
        const char *amounts[] = {"10.10", "0.01", "99.99"};
        for (int r = 0; r < 3; ++r) {
            m_detail.setValue(r, m_detail.fieldIndex(u"Quantity"), QString::fromLatin1(quantities[r]));
            m_detail.setValue(r, m_detail.fieldIndex(u"PurchasePlanQuantity"), QStringLiteral("2"));
            m_detail.setValue(r, m_detail.fieldIndex(u"Amount"), QString::fromLatin1(amounts[r]));
            m_detail.setValue(r, m_detail.fieldIndex(u"SKU"), QStringLiteral("100001-%1").arg(r));
        }
        m_grid.resize(900, 300);
        // The dataset must be bound before SetGridColumns, which looks columns up by field name.
        m_grid.setDataSet(&m_detail);
    }

    void TearDown() override
    {
        // The editor hook is cleared, and the user widths are replaced by a store on a temporary
        // file, so a width stored by one test does not reach the next.
        setStorageLocationQuantityEditor({});
        cache::userColumnWidths() = cache::UserColumnWidths(m_temp.file(QStringLiteral("widths")));
        ControlsTest::TearDown();
    }

    int column(const char *field) const { return m_grid.gridColumn(QString::fromLatin1(field)); }
    // Title bold and colour are queried by dataset field index, while the other checks use the
    // grid column. The two numbers need not match.
    int fieldColumn(const char *field) const { return m_detail.fieldIndex(QString::fromLatin1(field)); }

    int m_moduleNo = 0;
    DataSet m_detail;
    TDBGrid m_grid;
};

}

TEST_F(GridColumns, DocumentDetailColumns)
{
    // The stored width is read while the columns are set up, so it must be in place before that
    // call.
    cache::userColumnWidths().setWidth(m_moduleNo, 2, QStringLiteral("Price"), 150);
    // The last argument makes the grid editable. The later call with false shows the difference.
    SetGridColumns(&m_grid, m_moduleNo, 2, true);

    // Order of the field records; hidden fields hidden.
    QHeaderView *header = m_grid.horizontalHeader();
    // OrderNo keeps visual index 0 even though it is hidden.
    EXPECT_EQ(header->visualIndex(column("OrderNo")), 0);   // hidden, as SerialNo
    EXPECT_EQ(header->visualIndex(column("SKU")), 2);
    EXPECT_TRUE(m_grid.isColumnHidden(column("OrderNo")));
    EXPECT_TRUE(m_grid.isColumnHidden(column("SerialNo")));
    EXPECT_LT(header->visualIndex(column("SKU")), header->visualIndex(column("UniqueCode")));
    EXPECT_LT(header->visualIndex(column("Quantity")), header->visualIndex(column("Price")));

    // Widths: ColumnWidth, or the user's stored width.
    EXPECT_EQ(m_grid.columnWidth(column("Quantity")), 64);
    // 150 comes from the user's stored width and replaces the field's ColumnWidth.
    EXPECT_EQ(m_grid.columnWidth(column("Price")), 150);

    // Titles: two levels for "upper|lower" captions, bold, grey when read-only, red when required.
    EXPECT_TRUE(m_grid.hasTwoLevelTitles());
    // A caption of the form "upper|lower" gives the grid two title levels.
    EXPECT_EQ(m_grid.columnTitle(column("PurchasePlanQuantity")), QStringLiteral("采购计划单|数量"));
    EXPECT_EQ(m_grid.columnTitle(column("Quantity")), QStringLiteral("数量"));
    EXPECT_TRUE(m_grid.columnTitleBold(fieldColumn("Quantity")));
    EXPECT_EQ(m_grid.columnTitleColour(fieldColumn("Quantity")), QColor(Qt::red));
    EXPECT_EQ(m_grid.columnTitleColour(fieldColumn("ScanQuantity")), QColor(Qt::gray));
    // An invalid colour means the title has no colour of its own.
    EXPECT_FALSE(m_grid.columnTitleColour(fieldColumn("UniqueCode")).isValid());

    // Footers: exact sums of the SumFlag columns.
    EXPECT_TRUE(m_grid.isFooterVisible());
    EXPECT_EQ(m_grid.footerText(column("Quantity")), QStringLiteral("6.875"));
    EXPECT_EQ(m_grid.footerText(column("PurchasePlanQuantity")), QStringLiteral("6.000"));
    EXPECT_EQ(m_grid.footerText(column("Amount")), QStringLiteral("110.10"));
    // Price has no SumFlag, so its footer is empty.
    EXPECT_EQ(m_grid.footerText(column("Price")), QString());

    // Read-only columns take no input; editable ones do.
    EXPECT_TRUE(IsGridFieldReadOnly(&m_grid, column("ScanQuantity")));
    EXPECT_FALSE(IsGridFieldReadOnly(&m_grid, column("Quantity")));
    QStyleOptionViewItem option;
    // A read-only column gets no editor at all.
    EXPECT_EQ(m_grid.itemDelegate()->createEditor(&m_grid, option, m_grid.model()->index(0, column("ScanQuantity"))), nullptr);
    QWidget *editor = m_grid.itemDelegate()->createEditor(&m_grid, option, m_grid.model()->index(0, column("Quantity")));
    EXPECT_TRUE(editor);
    // The test owns the editor it asked for and deletes it.
    delete editor;
    EXPECT_EQ(FieldOfGridColumn(&m_grid, column("Quantity"))->FieldCaption, QStringLiteral("数量"));

    // Edit buttons: the storage-location editor; pop-ups only with a handler.
    EXPECT_TRUE(m_grid.hasEditButton(column("StorageLocationCodeQuantity")));
    // SKU has no edit button until a pop-up handler is passed.
    EXPECT_FALSE(m_grid.hasEditButton(column("SKU")));
    int opened = 0;
    setStorageLocationQuantityEditor([&opened](TDBGrid *, const QModelIndex &) { ++opened; });
    EXPECT_TRUE(m_grid.clickEditButton(m_grid.model()->index(0, column("StorageLocationCodeQuantity"))));
    EXPECT_EQ(opened, 1);
    int popUps = 0;
    // Passing a pop-up callback adds buttons to the pop-up columns. The click on row 1 reaches the
    // callback once.
    SetGridColumns(&m_grid, m_moduleNo, 2, true, [&popUps](TDBGrid *, const QModelIndex &) { ++popUps; });
    ASSERT_TRUE(m_grid.hasEditButton(column("SKU")));
    m_grid.clickEditButton(m_grid.model()->index(1, column("SKU")));
    EXPECT_EQ(popUps, 1);

    // A grid that is not editable: every title grey but the storage-location column's, no buttons.
    SetGridColumns(&m_grid, m_moduleNo, 2, false);
    // In a grid that is not editable, every field reads as read-only and its title turns grey. The
    // storage-location column is the exception and keeps no colour.
    EXPECT_EQ(m_grid.columnTitleColour(fieldColumn("Quantity")), QColor(Qt::gray));
    EXPECT_FALSE(m_grid.columnTitleColour(fieldColumn("StorageLocationCodeQuantity")).isValid());
    EXPECT_TRUE(IsGridFieldReadOnly(&m_grid, column("Quantity")));
}

TEST_F(GridColumns, FinanceColumnsAreHiddenWithoutTheRight)
{
    loginState().EmployeeCanViewFinance = false;
    SetGridColumns(&m_grid, m_moduleNo, 2, true);
    EXPECT_TRUE(m_grid.isColumnHidden(column("Price")));
    EXPECT_TRUE(m_grid.isColumnHidden(column("Amount")));
    // A hidden finance column also drops its footer sum.
    EXPECT_EQ(m_grid.footerText(column("Amount")), QString());
    EXPECT_FALSE(m_grid.isColumnHidden(column("Quantity")));

    // MaskFinanceColumns hides and shows the listed columns with their sums.
    loginState().EmployeeCanViewFinance = true;
    // With the right restored, the columns are rebuilt so Amount is visible before it is masked.
    SetGridColumns(&m_grid, m_moduleNo, 2, true);
    const TModuleClass &m = module("frmPurchaseOrder");
    ASSERT_TRUE(m.DetailFinanceFieldList.contains(QStringLiteral("Amount")));
    // false hides the listed columns and clears their sums. true shows them again with the sum
    // recomputed to 110.10.
    MaskFinanceColumns(&m_grid, m.DetailFinanceFieldList, false);
    EXPECT_TRUE(m_grid.isColumnHidden(column("Amount")));
    EXPECT_EQ(m_grid.footerText(column("Amount")), QString());
    MaskFinanceColumns(&m_grid, m.DetailFinanceFieldList, true);
    EXPECT_FALSE(m_grid.isColumnHidden(column("Amount")));
    EXPECT_EQ(m_grid.footerText(column("Amount")), QStringLiteral("110.10"));
}

// A translated title longer than the column's width widens the column so it shows whole; a width
// the user chose stays.
TEST_F(GridColumns, TitlesShowWholeInEnglish)
{
    // Only "数量" is replaced, with a title wider than the column's default width.
    setTranslateTextHook([](const QString &text) {
        return text == QStringLiteral("数量") ? QStringLiteral("Quantity received in stock units") : text;
    });
    cache::userColumnWidths().setWidth(m_moduleNo, 2, QStringLiteral("Price"), 50);
    SetGridColumns(&m_grid, m_moduleNo, 2, true);
    setTranslateTextHook({});
    const int quantity = column("Quantity");
    // section(u'|', -1) takes the lower title level, which carries the translated text.
    const QString title = m_grid.columnTitle(quantity).section(u'|', -1);
    ASSERT_EQ(title, QStringLiteral("Quantity received in stock units"));
    QFont bold = m_grid.horizontalHeader()->font();
    // Titles are drawn bold, so the width is measured with a bold header font.
    bold.setBold(true);
    EXPECT_GE(m_grid.columnWidth(quantity), QFontMetrics(bold).horizontalAdvance(title));
    // The stored width of 50 is kept as it is.
    EXPECT_EQ(m_grid.columnWidth(column("Price")), 50);
}

TEST_F(GridColumns, DefaultWidthDateButtonsAndFixedColumns)
{
    // A field with ColumnWidth 0 and no user width is 80 wide; a date column picks a date.
    const int fixtureNo = module("frmControlsFixture").ModuleNo;
    // One row of the fixture module. Amount has ColumnWidth 0 there and no stored width.
    DataSet rows = dataSetOfModule(fixtureNo, 1, 1);
    TDBGrid grid;
    grid.setDataSet(&rows);
    SetGridColumns(&grid, fixtureNo, 1, true);
    EXPECT_EQ(grid.columnWidth(grid.gridColumn(QStringLiteral("Amount"))), 80);
    const int date = grid.gridColumn(QStringLiteral("BusinessDate"));
    ASSERT_TRUE(grid.hasEditButton(date));
    // The picker stands in for the calendar and reports a fixed date at once. It is cleared after
    // the click.
    setCalendarPicker([](QWidget *, const QPoint &, QDate, std::function<void(QDate)> chosen) { chosen(QDate(2024, 7, 8)); });
    grid.clickEditButton(grid.model()->index(0, date));
    setCalendarPicker({});
    // The chosen date is written into the row and shown in YYYY-MM-DD form.
    EXPECT_EQ(rows.displayText(0, rows.fieldIndex(u"BusinessDate")), QStringLiteral("2024-07-08"));

    // The master grid of the purchase orders keeps its order number at the left.
    DataSet master = dataSetOfModule(m_moduleNo, 1, 2);
    TDBGrid masterGrid;
    masterGrid.resize(600, 200);
    masterGrid.setDataSet(&master);
    // SetupModuleGrid, unlike SetGridColumns, also adds the frozen-column overlay and the search
    // bar checked below.
    SetupModuleGrid(&masterGrid, m_moduleNo, 1, false);
    // The grid is shown so the overlay gets its real geometry.
    masterGrid.show();
    const int orderNo = masterGrid.gridColumn(QStringLiteral("OrderNo"));
    EXPECT_EQ(masterGrid.horizontalHeader()->visualIndex(orderNo), 0);
    TFrozenColumns *frozen = FrozenColumnsOf(&masterGrid);
    ASSERT_TRUE(frozen);
    EXPECT_EQ(frozen->columns(), QList<int>{orderNo});
    EXPECT_EQ(frozen->width(), masterGrid.columnWidth(orderNo));
    EXPECT_FALSE(frozen->isColumnHidden(orderNo));
    // The overlay shows only the frozen column and hides the others, for example OrderDate.
    EXPECT_TRUE(frozen->isColumnHidden(masterGrid.gridColumn(QStringLiteral("OrderDate"))));
    EXPECT_TRUE(masterGrid.isSearchBarVisible());
    // Scrolling sideways leaves the fixed column where it is.
    masterGrid.horizontalScrollBar()->setValue(masterGrid.horizontalScrollBar()->maximum());
    // After scrolling fully to the right, the overlay still starts at the viewport's left edge.
    EXPECT_EQ(frozen->x(), masterGrid.viewport()->x());
}

TEST_F(GridColumns, ColumnHotKeysOfADocumentDetail)
{
    SetGridColumns(&m_grid, m_moduleNo, 2, true);
    const TModuleClass &m = module("frmPurchaseOrder");
    AssignGridColumnHotKeys(&m_grid, m);
    // Keys are handed out from F2 in column order and appended to the title as " (F2)".
    EXPECT_EQ(m_grid.columnTitle(column("Quantity")), QStringLiteral("数量 (F2)"));
    EXPECT_EQ(m_grid.columnTitle(column("Price")), QStringLiteral("单价 (F3)"));
    // Both titles already end with their key, so a second call leaves them unchanged.
    AssignGridColumnHotKeys(&m_grid, m);   // a title that ends with its key gets nothing more
    EXPECT_EQ(m_grid.columnTitle(column("Quantity")), QStringLiteral("数量 (F2)"));
    // columnOfHotKey maps the key text back to its grid column.
    EXPECT_EQ(m_grid.columnOfHotKey(QStringLiteral("F3")), column("Price"));
}

TEST_F(GridColumns, FontSizeIsRememberedPerModule)
{
    SetupModuleGrid(&m_grid, m_moduleNo, 2, true);
    const int before = m_grid.font().pointSize();
    // The size is stored for the module. A second grid set up for the same module starts one point
    // larger.
    ControlAddFontSize(&m_grid, m_moduleNo);
    EXPECT_EQ(m_grid.font().pointSize(), before + 1);
    TDBGrid again;
    again.setDataSet(&m_detail);
    SetupModuleGrid(&again, m_moduleNo, 2, true);
    EXPECT_EQ(again.font().pointSize(), before + 1);
    // Decreasing brings the stored size back to the starting value.
    ControlDecreaseFontSize(&again, m_moduleNo);
    EXPECT_EQ(again.font().pointSize(), before);
}
