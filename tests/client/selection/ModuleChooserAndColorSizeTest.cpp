// The module chooser (groups, box layout, clicks) and the colour-size table of goods.
#include "SelectionTestSupport.h"

#include "client/selection/ColorSizeTable.h"
#include "client/selection/TfrmSelectModule.h"

#include <QListWidget>
#include <QTableWidget>

using namespace tessaro;
using namespace tessaro::test;

namespace {

using ModuleChooserTest = SelectionFixture;

// Checks the module chooser and the colour-size table against fixed data. selectModuleGroups,
// selectModuleBoxPositions and moduleNoOfEntry are tested by value. TfrmSelectModule is driven by
// clicks queued with whenVisible before execute, which blocks and returns the chosen module number
// or 0. saleLines supplies sale lines to buildColorSizeTable. Its result feeds the
// TfrmColorSizeTable window, and the same lines with a goods table feed colorSizeTableAvailable.
DataSet saleLines()
{
    DataSet d({FieldDef::make(QStringLiteral("GoodsNo"), FieldKind::Int32),
               FieldDef::make(QStringLiteral("GoodsName"), FieldKind::Text),
               FieldDef::make(QStringLiteral("ColorNo"), FieldKind::Int32),
               FieldDef::make(QStringLiteral("ColorName"), FieldKind::Text),
               FieldDef::make(QStringLiteral("SizeNo"), FieldKind::Int32),
               FieldDef::make(QStringLiteral("SizeName"), FieldKind::Text),
               FieldDef::make(QStringLiteral("Quantity"), FieldKind::Currency)});
    // Goods 1 has two red S lines that must add up. A goods 2 line in red S must be left out, and
    // the black L line has a colour and size missing from the lists passed in.
    struct Line
    {
        int goods, colour;
        const char *colourName;
        int size;
        const char *sizeName;
        const char *quantity;
    } lines[] = {
        {1, 1, "红色", 11, "S", "2"},  {1, 1, "红色", 12, "M", "3"},   {1, 2, "白色", 11, "S", "1.5"},
        {1, 1, "红色", 11, "S", "4"},  {2, 1, "红色", 11, "S", "100"}, {1, 3, "黑色", 13, "L", "7"},
    };
    for (const Line &l : lines) {
        const int r = d.appendRow();
        d.setInt32(r, 0, l.goods);
        d.setText(r, 1, QStringLiteral("衬衫"));
        d.setInt32(r, 2, l.colour);
        d.setText(r, 3, QString::fromUtf8(l.colourName));
        d.setInt32(r, 4, l.size);
        d.setText(r, 5, QString::fromLatin1(l.sizeName));
        d.setCurrency(r, 6, *Currency::parse(QString::fromLatin1(l.quantity)));
    }
    return d;
}

}

TEST(ModuleChooser, GroupsAndBoxes)
{
    const QList<QStringList> groups = selectModuleGroups({{10150, "frmB", "乙"},
                                                         {1001, "frmMapSystemNavigation", "导航"},
                                                         {101, "frmModule", "模块"},
                                                         {10001, "frmEmployee", "员工"},
                                                         {10100, "frmA", "甲"},
                                                         {11000, "frmC", "丙"},
                                                         {11006, "frmGoods", "商品"}});
    // The navigation module 1001 is absent from every group. Within a group, entries are in number
    // order and written as name, number.
    EXPECT_EQ(groups, (QList<QStringList>{{"模块, 101", "员工, 10001"}, {"甲, 10100", "乙, 10150"}, {"丙, 11000", "商品, 11006"}}));
    // Width 500 fits two boxes per row: x steps by 208, from 16 to 224, and the third box wraps to
    // y 16 + 256 = 272.
    EXPECT_EQ(selectModuleBoxPositions(3, 500), (QList<QPoint>{{16, 16}, {224, 16}, {16, 272}}));
    // The module number is the trailing number of the entry; an entry without one gives 0.
    EXPECT_EQ(moduleNoOfEntry(QStringLiteral("客户, 供应商, 12001")), 12001);
    EXPECT_EQ(moduleNoOfEntry(QStringLiteral("客户")), 0);
}

TEST_F(ModuleChooserTest, ClicksChooseOrCancel)
{
    const QList<ChooserModule> modules{{10001, "frmEmployee", "员工"}, {10100, "frmA", "甲"}, {10150, "frmB", "乙"}};
    {
        TfrmSelectModule chooser(modules);
        // Three modules form two boxes, the second holding the 10100 and 10150 entries.
        ASSERT_EQ(chooser.boxes().size(), 2);
        // The click is queued before execute, because execute blocks until the chooser closes.
        whenVisible(&chooser, [&chooser] {
            QListWidget *box = chooser.boxes()[1];
            clickThroughWindow(box->viewport(), box->visualItemRect(box->item(1)).center());
        });
        EXPECT_EQ(chooser.execute(), 10150);
    }
    {
        TfrmSelectModule chooser(modules);
        // A click at (5,5) lies outside any box, since boxes start at (16,16); it cancels, and
        // execute returns 0.
        whenVisible(&chooser, [&chooser] { clickThroughWindow(&chooser, QPoint(5, 5)); });
        EXPECT_EQ(chooser.execute(), 0);
    }
}

TEST(ColorSizeTable, QuantitiesByColourAndSize)
{
    const DataSet lines = saleLines();
    // Colours and sizes are passed in display order, white before red, so row 0 is white and row 1
    // red. XL has no sales and stays an empty column.
    const ColorSizeTable t = buildColorSizeTable(lines, QStringLiteral("1"), QStringLiteral("Quantity"),
                                                 {{QStringLiteral("2"), QStringLiteral("白色"), QColor(Qt::white)},
                                                  {QStringLiteral("1"), QStringLiteral("红色"), QColor(Qt::red)}},
                                                 {{QStringLiteral("11"), QStringLiteral("S")},
                                                  {QStringLiteral("12"), QStringLiteral("M")},
                                                  {QStringLiteral("14"), QStringLiteral("XL")}});
    // Black and L are not among the goods' colours and sizes: they come last, so nothing is lost.
    ASSERT_EQ(t.colours.size(), 3);
    EXPECT_EQ(t.colours[2].name, QStringLiteral("黑色"));
    ASSERT_EQ(t.sizes.size(), 4);
    EXPECT_EQ(t.sizes[3].name, QStringLiteral("L"));
    EXPECT_EQ(t.cells[1][0], *Currency::parse(u"6"));  // red S: 2 + 4, the other goods left out
    EXPECT_EQ(t.cells[1][1], *Currency::parse(u"3"));
    EXPECT_EQ(t.cells[0][0], *Currency::parse(u"1.5"));
    EXPECT_EQ(t.cells[0][2], Currency());
    // Totals are per colour row: red is 6 + 3 = 9 and black is 7.
    EXPECT_EQ(t.totals[1], *Currency::parse(u"9"));
    EXPECT_EQ(t.totals[2], *Currency::parse(u"7"));
    EXPECT_FALSE(t.overflow);

    TfrmColorSizeTable window(QStringLiteral("颜色尺码"), t, 2);
    QTableWidget *grid = window.grid();
    // Four size columns plus a total column.
    EXPECT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(grid->horizontalHeaderItem(4)->text(), QStringLiteral("汇总"));
    // Cells are shown with two decimals.
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("6.00"));
    EXPECT_EQ(grid->item(1, 4)->text(), QStringLiteral("9.00"));
    // An empty cell shows no text rather than a zero.
    EXPECT_EQ(grid->item(0, 2)->text(), QString());
    // The red row's colour shows even in its empty XL cell.
    EXPECT_EQ(grid->item(1, 2)->background().color(), QColor(Qt::red));

    // Offered only with the columns it needs and more than one colour-size combination.
    DataSet goods({FieldDef::make(QStringLiteral("GoodsNo"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("ColorCount"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("SizeCount"), FieldKind::Int32)});
    goods.appendRow();
    goods.setInt32(0, 0, 1);
    goods.setInt32(0, 1, 2);
    goods.setInt32(0, 2, 3);
    goods.appendRow();
    goods.setInt32(1, 0, 2);
    goods.setInt32(1, 1, 1);
    goods.setInt32(1, 2, 1);
    // Row 0 is goods 1, with 2 colours and 3 sizes, which gives 6 combinations.
    EXPECT_TRUE(colorSizeTableAvailable(lines, 0, &goods));
    EXPECT_FALSE(colorSizeTableAvailable(lines, 4, &goods));  // one combination only
    EXPECT_FALSE(colorSizeTableAvailable(lines, 0, nullptr));
    // Only the first five columns are kept, so SizeName and Quantity are missing.
    DataSet withoutSizeName(lines.fields().mid(0, 5));
    withoutSizeName.appendRow();
    EXPECT_FALSE(colorSizeTableAvailable(withoutSizeName, 0, &goods));
}
