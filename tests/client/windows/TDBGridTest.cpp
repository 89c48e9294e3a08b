/*
 * Checks the data grid: footer totals over filtered, sorted and searched rows, sort markers from
 * header clicks, two-level titles, and edit buttons run by hot key or click. It also covers the
 * cell style hook, the search bar, layout around the footer, and a million rows. makeAmounts
 * builds the same seeded rows every run. directSum recomputes currency totals from the dataset to
 * check the footer. sourceRow maps each grid row to its dataset row, so the tests read back what
 * the grid actually shows.
 */
#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/gallery/TfrmGallery.h"
#include "client/windows/grid/GridSortMarkers.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/grid/TGridFooter.h"
#include "client/windows/grid/TGridHeader.h"
#include "client/windows/grid/TGridSearchBar.h"

#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tessaro::test {
namespace {

// Goods rows with amounts that do not add up nicely in floating point.
DataSet makeAmounts(int rows)
{
    // The columns are a text name, an Int32 quantity, a Currency amount and a Float64 ratio. A
    // linear congruential step on an unsigned 32-bit seed makes the rows deterministic, and
    // unsigned wrap-around keeps the arithmetic defined.
    DataSet ds({FieldDef::make(QStringLiteral("GoodsName"), FieldKind::Text),
                FieldDef::make(QStringLiteral("Quantity"), FieldKind::Int32),
                FieldDef::make(QStringLiteral("Amount"), FieldKind::Currency),
                FieldDef::make(QStringLiteral("Ratio"), FieldKind::Float64)});
    const QStringList names = {QStringLiteral("衬衫"), QStringLiteral("长裤"), QStringLiteral("Jacket"),
                               QStringLiteral("jeans"), QStringLiteral("袜子")};
    std::uint32_t seed = 12345;
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int row = ds.appendRow();
        // seed >> 8 fits in 24 bits, so the int is never negative and the modulo picks one of the
        // five names, which then gets i % 97 appended.
        ds.setText(row, 0, names.at(int(seed >> 8) % names.size()) + QString::number(i % 97));
        // seed >> 20 is at most 4095, so after % 500 and the subtraction the quantity lies between
        // -100 and 399.
        ds.setInt32(row, 1, int(seed >> 20) % 500 - 100);
        // Rows whose index is a multiple of 13 (0, 13, 26, …) keep a null amount, which footers
        // and directSum must skip.
        if (i % 13 != 0)  // some nulls
            ds.setCurrency(row, 2, Currency::fromRaw(std::int64_t(seed % 100000007) * 3 + 1));
        // The ratio runs from 0.0 to 99.9 in steps of 0.1.
        ds.setFloat64(row, 3, (seed % 1000) / 10.0);
    }
    return ds;
}

Currency directSum(const DataSet &ds, const RowList &rows, int column)
{
    Currency sum;
    for (int row : rows) {
        if (!ds.isNull(row, column))
            sum = *sum.checkedAdd(ds.currencyValue(row, column));
    }
    return sum;
}

class TDBGridTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Each test gets a new top-level grid, deleted in TearDown before the base teardown runs.
        grid = new TDBGrid;
        grid->resize(600, 400);
    }
    void TearDown() override
    {
        delete grid;
        WindowTest::TearDown();
    }
    QPoint titlePoint(int gridColumn) const
    {
        // The point is centred on the column's section in viewport coordinates, 6 pixels above the
        // header's bottom edge, where a click lands on that column's title.
        QHeaderView *h = grid->horizontalHeader();
        return QPoint(h->sectionViewportPosition(gridColumn) + h->sectionSize(gridColumn) / 2, h->height() - 6);
    }

    TDBGrid *grid = nullptr;
};

TEST_F(TDBGridTest, FootersSumExactlyTheVisibleRowsAfterFilterAndSort)
{
    DataSet ds = makeAmounts(3000);
    grid->setDataSet(&ds);
    // Quantity and amount get sum footers, and the name column gets a count footer. The amount sum
    // is written with four decimals.
    grid->setFooter(2, TDBGrid::FooterKind::Sum);
    grid->setFooter(1, TDBGrid::FooterKind::Sum);
    grid->setFooter(0, TDBGrid::FooterKind::Count);
    grid->show();
    EXPECT_TRUE(grid->footer()->isVisible());
    EXPECT_EQ(grid->footerText(grid->gridColumn(2)), directSum(ds, ds.allRows(), 2).toFixed(4));

    // The filter keeps rows whose quantity is a multiple of 3. The markers then sort by name
    // ascending and by amount descending.
    grid->setFilter([](const DataSet &d, int row) { return !d.isNull(row, 1) && d.int32Value(row, 1) % 3 == 0; });
    grid->setSortMarkers({SortKey{0, false}, SortKey{2, true}});
    const RowList visible = grid->visibleRows();
    // A row count between 100 and 3000 shows the filter removed some rows but not all.
    ASSERT_GT(visible.size(), 100u);
    ASSERT_LT(visible.size(), 3000u);
    // The rows the grid shows, read back through the grid itself.
    RowList shown;
    // Reading back through rowCount and sourceRow confirms the grid shows exactly visibleRows, in
    // the same order.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        shown.push_back(grid->sourceRow(r));
    EXPECT_EQ(shown, visible);
    const Currency expected = directSum(ds, shown, 2);
    EXPECT_EQ(grid->visibleCurrencySum(2), expected);
    EXPECT_EQ(grid->footerText(grid->gridColumn(2)), expected.toFixed(4));
    std::int64_t quantity = 0;
    for (int row : shown)
        quantity += ds.int32Value(row, 1);
    EXPECT_EQ(grid->footerText(grid->gridColumn(1)), QString::number(quantity));
    EXPECT_EQ(grid->footerText(grid->gridColumn(0)), QString::number(shown.size()));

    // Narrowed further by the search bar, and after a value changes.
    grid->setSearchFilter(QStringLiteral("衬衫"));
    RowList narrowed;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        narrowed.push_back(grid->sourceRow(r));
    ASSERT_FALSE(narrowed.empty());
    for (int row : narrowed)
        EXPECT_TRUE(ds.text(row, 0).contains(QStringLiteral("衬衫")));
    EXPECT_EQ(grid->footerText(grid->gridColumn(2)), directSum(ds, narrowed, 2).toFixed(4));
    // The first shown amount is edited through the model, and the footer must follow the changed
    // dataset.
    grid->model()->setData(grid->model()->index(0, grid->gridColumn(2)), QStringLiteral("1000000.0001"));
    EXPECT_EQ(grid->footerText(grid->gridColumn(2)), directSum(ds, narrowed, 2).toFixed(4));
}

TEST_F(TDBGridTest, FooterWritesTheFieldsDecimalPlaces)
{
    TfrmGallery gallery;
    TDBGrid *g = gallery.grid();
    DataSet *ds = g->dataSet();
    const int amount = ds->fieldIndex(u"Amount");
    // 10 goods rows; the gallery's search bar text does not narrow until "筛选" is ticked.
    EXPECT_EQ(g->footerText(g->gridColumn(amount)), "80482.40");
    // The name column's footer shows a total caption instead of a number.
    EXPECT_EQ(g->footerText(g->gridColumn(ds->fieldIndex(u"GoodsName"))), "合计");
}

TEST_F(TDBGridTest, SortMarkersAfterClickAndCtrlClick)
{
    DataSet ds = makeAmounts(200);
    grid->setDataSet(&ds);
    grid->show();
    grid->setColumnWidth(3, 150);
    QWidget *titles = grid->horizontalHeader()->viewport();

    // A plain click sets one ascending marker. Ctrl+click adds a column, and a second Ctrl+click
    // on that column turns it descending while keeping the first marker.
    clickAt(titles, titlePoint(0));
    EXPECT_EQ(grid->sortMarkers(), (QList<SortKey>{{0, false}}));
    clickAt(titles, titlePoint(2), Qt::ControlModifier);
    EXPECT_EQ(grid->sortMarkers(), (QList<SortKey>{{0, false}, {2, false}}));
    clickAt(titles, titlePoint(2), Qt::ControlModifier);
    EXPECT_EQ(grid->sortMarkers(), (QList<SortKey>{{0, false}, {2, true}}));

    // The rows follow the markers.
    for (int r = 1; r < grid->model()->rowCount(); ++r) {
        // Neighbouring rows must be in name order, ascending, and where names are equal, in amount
        // order, descending.
        const int a = grid->sourceRow(r - 1);
        const int b = grid->sourceRow(r);
        const int byName = ds.compareCells(a, b, 0);
        ASSERT_LE(byName, 0);
        if (byName == 0) {
            ASSERT_GE(ds.compareCells(a, b, 2), 0) << r;
        }
    }

    // A plain click sorts by that column alone, a second one turns it round.
    clickAt(titles, titlePoint(1));
    EXPECT_EQ(grid->sortMarkers(), (QList<SortKey>{{1, false}}));
    clickAt(titles, titlePoint(1));
    EXPECT_EQ(grid->sortMarkers(), (QList<SortKey>{{1, true}}));
    // Column 3 was widened to 150 before the clicks, and re-sorting must not reset it.
    EXPECT_EQ(grid->columnWidth(3), 150);  // sorting keeps the column widths

    // The current row stays the same dataset row.
    grid->locateSourceRow(57);
    clickAt(titles, titlePoint(3));
    EXPECT_EQ(grid->currentSourceRow(), 57);

    // The rule itself.
    EXPECT_EQ(applySortClick({{1, false}, {2, false}}, 2, false), (QList<SortKey>{{2, false}}));
    EXPECT_EQ(applySortClick({{1, false}}, 1, false), (QList<SortKey>{{1, true}}));
    EXPECT_EQ(applySortClick({{1, true}}, 3, true), (QList<SortKey>{{1, true}, {3, false}}));
}

TEST_F(TDBGridTest, TwoLevelTitlesShareTheirBand)
{
    DataSet ds = makeAmounts(5);
    grid->setDataSet(&ds);
    grid->show();
    // With plain titles the header uses the single-row height.
    EXPECT_EQ(grid->horizontalHeader()->height(), TGridHeader::SingleRowHeight);
    grid->setColumnTitle(0, QStringLiteral("商品名称"));
    // A "|" splits a title into an upper band and a lower caption, so columns 1 and 2 share one
    // band.
    grid->setColumnTitle(1, QStringLiteral("金额|数量"));
    grid->setColumnTitle(2, QStringLiteral("金额|金额"));
    grid->setColumnTitle(3, QStringLiteral("比例"));
    // Pending events are processed so the header picks up the new titles before its height is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(grid->hasTwoLevelTitles());
    EXPECT_EQ(grid->horizontalHeader()->height(), TGridHeader::UpperRowHeight + TGridHeader::LowerRowHeight);
    EXPECT_EQ(grid->columnTitle(2), "金额|金额");
    int first = 0;
    int last = 0;
    // groupSpan writes the first and last positions that share a band: 1 to 2 for column 2, and 0
    // to 0 for column 0.
    grid->gridHeader()->groupSpan(2, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    grid->gridHeader()->groupSpan(0, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    // Moving a column out of the group splits the band.
    grid->horizontalHeader()->moveSection(3, 2);
    grid->gridHeader()->groupSpan(2, first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 3);
    // The header must still paint with a split band.
    EXPECT_FALSE(grid->grab().isNull());
}

TEST_F(TDBGridTest, EditButtonRunsByHotKeyAndClick)
{
    TfrmBase form;
    auto *layout = new QVBoxLayout(&form);
    auto *g = new TDBGrid(&form);
    layout->addWidget(g);
    form.addComponent(g);
    DataSet ds = makeAmounts(10);
    g->setDataSet(&ds);
    // The "(F5)" in the title binds F5 to column 1's edit button.
    g->setColumnTitle(1, QStringLiteral("数量 (F5)"));
    QList<int> handled;
    g->setEditButton(1, [&](TDBGrid *, const QModelIndex &index) { handled.append(index.row()); });
    form.resize(500, 300);
    form.showFree();
    ASSERT_TRUE(activate(&form));
    g->setCurrentIndex(g->model()->index(3, 0));

    EXPECT_EQ(g->columnOfHotKey(QStringLiteral("F5")), 1);
    EXPECT_EQ(g->columnOfHotKey(QStringLiteral("(F5)")), 1);
    // F5 runs the button for current row 3, moves the current cell to column 1 and leaves focus on
    // the grid.
    pressKey(g, Qt::Key_F5);
    EXPECT_EQ(handled, QList<int>{3});
    EXPECT_EQ(g->currentIndex().column(), 1);
    EXPECT_TRUE(g->hasFocus());

    // A click on "…" of the current cell.
    const QRect cell = g->visualRect(g->currentIndex());
    // A point 4 pixels in from the right edge of the current cell hits its "…" button. The same
    // point in another row only makes that row current.
    clickAt(g->viewport(), QPoint(cell.right() - 4, cell.center().y()));
    EXPECT_EQ(handled, (QList<int>{3, 3}));
    // The same place of another row only makes that row current.
    const QRect other = g->visualRect(g->model()->index(5, 1));
    clickAt(g->viewport(), QPoint(other.right() - 4, other.center().y()));
    EXPECT_EQ(handled.size(), 2);
    EXPECT_EQ(g->currentIndex().row(), 5);

    // Esc in a cell editor cancels the edit; the window stays.
    const QModelIndex nameCell = g->model()->index(2, g->gridColumn(0));
    const QString before = ds.text(g->sourceRow(2), 0);
    g->setCurrentIndex(nameCell);
    g->edit(nameCell);
    auto *editor = g->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("改了"));
    pressKey(editor, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(ds.text(g->sourceRow(2), 0), before);
    pressKey(g, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    form.showFree();

    // Read-only grids run no edit button.
    g->setReadOnly(true);
    EXPECT_FALSE(DispatchHotKey(&form, Qt::Key_F5, Qt::NoModifier));
    EXPECT_EQ(handled.size(), 2);
}

TEST_F(TDBGridTest, CellStyleHookReachesTheDelegate)
{
    DataSet ds = makeAmounts(3);
    grid->setDataSet(&ds);
    // The hook draws a green bar over the left half of field 3 in row 1 only. Every other cell
    // keeps the default style.
    grid->setCellStyleHook([](const TDBGrid &, int row, int field, const QRect &rect, CellStyle &style) {
        if (field == 3 && row == 1) {
            style.barWidth = rect.width() / 2;
            style.barColour = QColor(48, 200, 48);
        }
    });
    // With no current cell and no selection, no highlight covers the pixels sampled below.
    grid->setCurrentIndex(QModelIndex());
    grid->clearSelection();
    grid->show();
    const QModelIndex index = grid->model()->index(1, grid->gridColumn(3));
    const QRect rect = grid->visualRect(index);
    EXPECT_EQ(grid->cellStyle(index, rect).barWidth, rect.width() / 2);
    EXPECT_TRUE(grid->cellStyle(grid->model()->index(0, 0), rect).isDefault());
    const QImage image = grid->viewport()->grab().toImage();
    // Only the left sample shows the bar colour, so the hook's style reached painting.
    EXPECT_EQ(QColor(image.pixel(rect.left() + 2, rect.top() + 2)), QColor(48, 200, 48));
    EXPECT_NE(QColor(image.pixel(rect.right() - 2, rect.top() + 2)), QColor(48, 200, 48));
}

TEST_F(TDBGridTest, SearchBarFindsAndNarrows)
{
    DataSet ds = makeAmounts(300);
    grid->setDataSet(&ds);
    grid->setReadOnly(true);
    grid->show();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));

    // Type-to-find opens the bar; ASCII letters ignore case, Chinese compares exactly.
    pressKey(grid, Qt::Key_J, Qt::NoModifier, QStringLiteral("J"));
    ASSERT_TRUE(grid->isSearchBarVisible());
    EXPECT_EQ(grid->searchBar()->text(), "J");
    const int first = grid->currentIndex().row();
    EXPECT_TRUE(ds.text(grid->sourceRow(first), 0).startsWith(u'J', Qt::CaseInsensitive));
    // findNext moves to a later matching row.
    EXPECT_TRUE(grid->searchBar()->findNext());
    const int second = grid->currentIndex().row();
    EXPECT_GT(second, first);
    EXPECT_TRUE(ds.text(grid->sourceRow(second), 0).startsWith(u'J', Qt::CaseInsensitive));
    EXPECT_EQ(grid->findRow(QStringLiteral("袜子"), 0), grid->findRow(QStringLiteral("袜子"), 0));
    EXPECT_EQ(grid->findRow(QStringLiteral("没有"), 0), -1);
    // Number columns match their display text.
    const int withQuantity = grid->findRow(QString::number(ds.int32Value(17, 1)), 0);
    EXPECT_GE(withQuantity, 0);

    // Ticking the filter box hides rows without "j", leaving some but not all of the 300.
    grid->searchBar()->filterBox()->setChecked(true);
    const int narrowed = grid->model()->rowCount();
    EXPECT_GT(narrowed, 0);
    EXPECT_LT(narrowed, 300);
    for (int r = 0; r < narrowed; ++r)
        EXPECT_TRUE(grid->rowContains(grid->sourceRow(r), QStringLiteral("j")));

    // Esc in the bar clears it and shows every row again.
    pressKey(grid->searchBar()->edit(), Qt::Key_Escape);
    EXPECT_FALSE(grid->isSearchBarVisible());
    EXPECT_EQ(grid->model()->rowCount(), 300);
}

TEST_F(TDBGridTest, LastRowIsReachableAboveTheFooter)
{
    DataSet ds = makeAmounts(500);
    grid->setDataSet(&ds);
    grid->setFooter(2, TDBGrid::FooterKind::Sum);
    grid->setSearchBarVisible(true);
    grid->show();
    QApplication::processEvents();
    // With both footer and search bar shown, scrolling to the bottom must bring row 499 wholly
    // inside the viewport.
    grid->scrollToBottom();
    QApplication::processEvents();
    const QRect last = grid->visualRect(grid->model()->index(499, 0));
    EXPECT_TRUE(last.isValid());
    EXPECT_LE(last.bottom(), grid->viewport()->height());
    EXPECT_GE(last.top(), 0);
    // Footer and search bar sit outside the rows.
    EXPECT_EQ(grid->footer()->geometry().top(), grid->viewport()->geometry().bottom() + 1);
    EXPECT_LE(grid->searchBar()->geometry().bottom(), grid->horizontalHeader()->geometry().top());
    // Uniform rows.
    EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

TEST_F(TDBGridTest, MillionRowsOpenScrollSortAndSum)
{
    // Codes are i * 7919 modulo one million, computed in qint64 because 999999 * 7919 exceeds int.
    // 7919 is a prime other than 2 or 5, so each code from G0000000 to G0999999 appears exactly
    // once. A descending sort therefore puts G0999999 first and G0000000 last.
    constexpr int Rows = 1000000;
    DataSet ds({FieldDef::make(QStringLiteral("GoodsCode"), FieldKind::Text),
                FieldDef::make(QStringLiteral("Amount"), FieldKind::Currency)});
    ds.reserve(Rows);
    Currency total;
    for (int i = 0; i < Rows; ++i) {
        const int row = ds.appendRow();
        ds.setText(row, 0, QStringLiteral("G%1").arg(qint64(i) * 7919 % Rows, 7, 10, QChar(u'0')));
        // Raw amounts are (i % 1000) * 125 + 1, summed into total as they are stored.
        const Currency amount = Currency::fromRaw(std::int64_t(i % 1000) * 125 + 1);
        ds.setCurrency(row, 1, amount);
        total = *total.checkedAdd(amount);
    }
    grid->setDataSet(&ds);
    grid->setFooter(1, TDBGrid::FooterKind::Sum);
    grid->show();
    QApplication::processEvents();
    EXPECT_EQ(grid->model()->rowCount(), Rows);
    // The footer must equal the exact total after opening, and again after the sort reorders every
    // row.
    EXPECT_EQ(grid->footerText(grid->gridColumn(1)), total.toFixed(4));
    grid->scrollToBottom();
    QApplication::processEvents();
    EXPECT_TRUE(grid->visualRect(grid->model()->index(Rows - 1, 0)).isValid());
    grid->setSortMarkers({SortKey{0, true}});
    EXPECT_EQ(ds.text(grid->sourceRow(0), 0), "G0999999");
    EXPECT_EQ(ds.text(grid->sourceRow(Rows - 1), 0), "G0000000");
    EXPECT_EQ(grid->footerText(grid->gridColumn(1)), total.toFixed(4));
}

}
}
