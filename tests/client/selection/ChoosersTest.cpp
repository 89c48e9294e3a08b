// The two-list chooser, the item chooser and the tree chooser: their layout rules, their keys and
// what they hand back.
#include "SelectionTestSupport.h"

#include "client/selection/TSelectMultiItemObject.h"
#include "client/selection/TfrmSelectItem.h"
#include "client/selection/TfrmTreeView.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QCheckBox>
#include <QToolButton>
#include <QTreeWidget>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// A field record with a caption, a column width and visible and required flags, as the choosers
// read them.
TModuleFieldClass fieldRecord(const char *name, const char *caption, int width, bool visible = true, bool required = false)
{
    TModuleFieldClass f;
    f.FieldName = QString::fromLatin1(name);
    f.FieldCaption = QString::fromUtf8(caption);
    f.ColumnWidth = width;
    f.VisibleFlag = visible;
    f.RequiredFlag = required;
    return f;
}

// The text of column 1 in each row, which these goods rows use for the code.
QStringList codes(const DataSet &d)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.text(r, 1);
    return out;
}

// Writes a node and then its children depth first, one line each, indented two spaces per level,
// so a whole tree can be compared as one string.
QString treeText(const QTreeWidgetItem *item, int depth = 0)
{
    QString out = QString(depth * 2, u' ') + item->text(0) + u'\n';
    for (int i = 0; i < item->childCount(); ++i)
        out += treeText(item->child(i), depth + 1);
    return out;
}

QString treeText(const QTreeWidget *tree)
{
    QString out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out += treeText(tree->topLevelItem(i));
    return out;
}

using ChoosersTest = SelectionFixture;

}

// The two-list chooser's button column: the button height shrinks until all the buttons fit, the
// gap stops at 40, and the column is centred on the list height.
TEST(MultiItemLayout, ButtonsShrinkUntilTheyFit)
{
    struct Case
    {
        int buttons, listHeight, height, gap, top;
    } cases[] = {
        {4, 408, 48, 40, 48},  // room to spare: the gap stops at 40, the column is centred
        {6, 408, 48, 20, 10},
        {6, 250, 41, 0, 2},    // shrunk until six fit
        {6, 150, 33, 0, -24},  // never below 33
    };
    // Four buttons of 48 with gaps of 40 take 312 of 408, so top is (408-312)/2 = 48. Six of 48
    // with gaps of 20 take 388, so top is 10. On 250 a height of 42 would need 252, so 41 gives
    // 246 and top 2. On 150 even 33 needs 198, so top is (150-198)/2 = -24.
    for (const Case &c : cases) {
        const MultiItemButtonLayout l = multiItemButtonLayout(c.buttons, c.listHeight);
        EXPECT_EQ(l.height, c.height) << c.buttons << "/" << c.listHeight;
        EXPECT_EQ(l.gap, c.gap) << c.buttons << "/" << c.listHeight;
        EXPECT_EQ(l.top, c.top) << c.buttons << "/" << c.listHeight;
    }
    // The client width counts visible fields only: 100 + 60 = 160 per list, with the hidden 80
    // left out, plus 192.
    const TModuleFieldClass code = fieldRecord("GoodsCode", "编码", 100);
    const TModuleFieldClass name = fieldRecord("GoodsName", "名称", 60);
    const TModuleFieldClass hidden = fieldRecord("GoodsNo", "序号", 80, false);
    EXPECT_EQ(multiItemClientWidth({&code, &name, &hidden}), 2 * 160 + 192);
}

// Drives the two-list chooser from the keyboard. F4 adds a row, F5 gives one back, F8 and F9 move
// a chosen row up and down, F2 adds everything, F12 empties the chosen list, Ctrl+Return confirms
// and Esc cancels.
TEST_F(ChoosersTest, TwoListsMoveOrderAndCheck)
{
    DataSet source = smallGoods();
    DataSet selected = goodsStructure();
    appendGoods(selected, 3, QStringLiteral("CS001"), QStringLiteral("蓝色牛津衬衫"), 2, "129.00");
    const TModuleFieldClass code = fieldRecord("GoodsCode", "编码", 100);
    const TModuleFieldClass name = fieldRecord("GoodsName", "名称", 120, true, true);
    const QList<const TModuleFieldClass *> fields{&code, &name};

    // The required-field message dialog is closed at once so the chooser can carry on.
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->close(); });
    whenModalShows([&](QWidget *w) {
        auto *chooser = qobject_cast<TSelectMultiItemObject *>(w);
        ASSERT_TRUE(chooser);
        // The row already chosen left the source.
        EXPECT_EQ(source.rowCount(), 7);
        EXPECT_FALSE(codes(source).contains(QStringLiteral("CS001")));
        // Two lists of 100 + 120 = 220 each, plus 192.
        EXPECT_EQ(chooser->width(), 2 * 220 + 192);
        EXPECT_FALSE(chooser->button(QStringLiteral("添加全部")));
        EXPECT_FALSE(chooser->checkRequiredBox()->isVisible());

        // Moving the only chosen row does nothing.
        pressKey(chooser, Qt::Key_F8);
        EXPECT_EQ(codes(selected), (QStringList{"CS001"}));
        // F4 adds the current source row (the first), a double-click another.
        pressKey(chooser, Qt::Key_F4);
        chooser->sourceGrid()->locateSourceRow(3);  // KZ002 after the first went
        emit chooser->sourceGrid()->doubleClicked(chooser->sourceGrid()->currentIndex());
        EXPECT_EQ(codes(selected), (QStringList{"CS001", "TX001", "KZ002"}));
        EXPECT_EQ(source.rowCount(), 5);
        // Up on the first row does nothing; up on the last swaps it with its neighbour.
        chooser->selectedGrid()->locateSourceRow(0);
        pressKey(chooser, Qt::Key_F8);
        EXPECT_EQ(codes(selected), (QStringList{"CS001", "TX001", "KZ002"}));
        // Moving the last row up swaps it with row 1, and the current row follows it.
        chooser->selectedGrid()->locateSourceRow(2);
        pressKey(chooser, Qt::Key_F8);
        EXPECT_EQ(codes(selected), (QStringList{"CS001", "KZ002", "TX001"}));
        EXPECT_EQ(chooser->selectedGrid()->currentSourceRow(), 1);
        // The first F9 moves KZ002 back to the end; the second changes nothing.
        pressKey(chooser, Qt::Key_F9);
        pressKey(chooser, Qt::Key_F9);  // already last
        EXPECT_EQ(codes(selected), (QStringList{"CS001", "TX001", "KZ002"}));
        // F5 gives the current chosen row back to the source.
        pressKey(chooser, Qt::Key_F5);
        EXPECT_EQ(codes(selected), (QStringList{"CS001", "TX001"}));
        EXPECT_EQ(source.rowCount(), 6);

        // A required field left empty keeps the window open and points at the cell.
        selected.setNull(1, 2);
        // Confirming stops at the empty required cell: the window stays and the cursor moves to
        // row 1, column 2. Once the cell is filled, the second Ctrl+Return closes the window.
        pressKey(chooser, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(chooser->isVisible());
        EXPECT_EQ(chooser->selectedGrid()->currentSourceRow(), 1);
        EXPECT_EQ(chooser->selectedGrid()->fieldColumn(chooser->selectedGrid()->currentIndex().column()), 2);
        selected.setText(1, 2, QStringLiteral("红色棉质T恤"));
        pressKey(chooser, Qt::Key_Return, Qt::ControlModifier);
    });
    // Exactly one required-field message was shown, naming the field's caption.
    EXPECT_TRUE(SelectMultiItems(QStringLiteral("选择商品"), source, selected, nullptr, {}, true, fields));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(shownMessages.first(), QStringLiteral("【名称】: 此项是必填项。"));

    // With all buttons; an extra button acts on the lists; Esc gives false.
    int extraClicks = 0;
    whenModalShows([&](QWidget *w) {
        auto *chooser = qobject_cast<TSelectMultiItemObject *>(w);
        ASSERT_TRUE(chooser->button(QStringLiteral("添加全部")));
        // F2 moves all eight goods to the chosen list, and F12 then empties it.
        pressKey(chooser, Qt::Key_F2);
        EXPECT_EQ(source.rowCount(), 0);
        EXPECT_EQ(selected.rowCount(), 8);
        pressKey(chooser, Qt::Key_F12);
        EXPECT_EQ(selected.rowCount(), 0);
        chooser->button(QStringLiteral("粘贴"))->click();
        pressKey(chooser, Qt::Key_Escape);
    });
    // An extra button with its caption, a number and an action on the open chooser; refreshGrids
    // runs after the action changes the lists.
    const TSelectMultiItemObject::ExtraButton paste{QStringLiteral("粘贴"), 68, [&extraClicks](TSelectMultiItemObject &c) {
                                                        ++extraClicks;
                                                        c.refreshGrids();
                                                    }};
    // Esc makes SelectMultiItems return false, after the extra button ran once.
    EXPECT_FALSE(SelectMultiItems(QStringLiteral("选择商品"), source, selected, nullptr, {paste}, false, fields, true));
    EXPECT_EQ(extraClicks, 1);
}

// Two items get 80-high, 320-wide buttons with 16 around and between them, so the client is
// 16+320+16 wide and 16+80+16+80+16 high. Ten items shrink to 36 high, with no gap and font size
// 10.
TEST(SelectItemLayout, SizesFollowTheItemCount)
{
    SelectItemLayout two = selectItemLayout(2, 1000);
    EXPECT_EQ(two.height, 80);
    EXPECT_EQ(two.width, 320);
    EXPECT_EQ(two.margin, 16);
    EXPECT_EQ(two.fontSize, 21);
    EXPECT_EQ(two.buttons[1], QRect(16, 16 + 80 + 16, 320, 80));
    EXPECT_EQ(two.client, QSize(16 + 320 + 16, 16 + 80 + 16 + 80 + 16));
    SelectItemLayout ten = selectItemLayout(10, 1000);
    EXPECT_EQ(ten.height, 36);
    EXPECT_EQ(ten.margin, 0);
    EXPECT_EQ(ten.fontSize, 10);
    // A low work area starts a second column when the next button would pass height - 96.
    SelectItemLayout wrapped = selectItemLayout(10, 96 + 16 + 4 * 36);
    // A work-area height of 256 sets the limit at 160. Button 3 ends at 16+4*36 = 160, but button
    // 4 would end at 196, so it starts a second 144-wide column at y 16. Ten buttons need three
    // columns.
    EXPECT_EQ(wrapped.buttons[3].x(), 16);
    EXPECT_EQ(wrapped.buttons[4], QRect(16 + 144, 16, 144, 36));
    EXPECT_EQ(wrapped.client.width(), 16 + 3 * 144 + 16);
}

// Items are key=text pairs, and the item with key -1 gets no icon. Tab moves forward round the
// buttons, Shift+Tab moves back, and releasing Control picks the focused button.
TEST_F(ChoosersTest, SelectItemKeys)
{
    const QStringList items{QStringLiteral("10=商品"), QStringLiteral("20=客户"), QStringLiteral("-1=供应商")};
    whenModalShows([](QWidget *w) {
        auto &chooser = TfrmSelectItem::instance();
        EXPECT_EQ(w, &chooser);
        const QList<QToolButton *> buttons = chooser.visibleButtons();
        ASSERT_EQ(buttons.size(), 3);
        EXPECT_EQ(buttons[1]->text(), QStringLiteral("客户"));
        EXPECT_TRUE(buttons[2]->icon().isNull());
        EXPECT_FALSE(buttons[0]->icon().isNull());
        EXPECT_EQ(w->focusWidget(), buttons[1]);  // the second is preselected
        pressKey(w->focusWidget(), Qt::Key_Tab);
        pressKey(w->focusWidget(), Qt::Key_Tab);  // round to the first
        EXPECT_EQ(w->focusWidget(), buttons[0]);
        // Shift+Tab from the first button wraps back to the third.
        pressKey(w->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(w->focusWidget(), buttons[2]);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(w->focusWidget(), &release);
    });
    int index = -1;
    EXPECT_TRUE(SelectItem(QStringLiteral("最近使用的模块"), items, false, index));
    // index is the position among the items, 2, not the key -1.
    EXPECT_EQ(index, 2);

    whenModalShows([](QWidget *w) { pressKey(w->focusWidget(), Qt::Key_Escape); });
    index = -1;
    EXPECT_FALSE(SelectItem(QStringLiteral("最近使用的模块"), items.mid(0, 1), true, index));
    // Esc returns false and leaves index as it was.
    EXPECT_EQ(index, -1);
}

// Builds the goods-type tree from rows linked by ParentNo, then chooses a type through the tree
// window.
TEST_F(ChoosersTest, TypeTreeWithParents)
{
    DataSet types({FieldDef::make(QStringLiteral("GoodsTypeNo"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("GoodsTypeCode"), FieldKind::Text),
                   FieldDef::make(QStringLiteral("GoodsTypeName"), FieldKind::Text),
                   FieldDef::make(QStringLiteral("ParentNo"), FieldKind::Int32)});
    // A parent of -1 leaves ParentNo null.
    const auto add = [&types](int no, const char *code, const char *name, int parent) {
        const int r = types.appendRow();
        types.setInt32(r, 0, no);
        types.setText(r, 1, QString::fromLatin1(code));
        types.setText(r, 2, QString::fromUtf8(name));
        if (parent >= 0)
            types.setInt32(r, 3, parent);
    };
    add(3, "0101", "衬衫", 1);  // before its parent
    add(1, "01", "上装", 0);
    add(2, "02", "下装", -1);
    add(4, "0102", "T恤", 1);
    add(5, "0201", "长裤", 2);
    add(6, "99", "孤儿", 42);  // unknown parent
    add(7, "97", "甲", 8);     // a loop of two
    add(8, "98", "乙", 7);
    add(9, "9801", "丙", 8);   // under the loop, not in it

    TfrmTreeView &view = TfrmTreeView::instance();
    // All nine rows become nodes, and a child listed before its parent still goes under it. Parent
    // 0, a null parent, an unknown parent and both members of the 7-8 loop become top-level, in
    // row order, while 9 hangs under 8.
    EXPECT_EQ(fillTypeTree(view.TreeViewBase(), types, QStringLiteral("GoodsTypeNo"), QStringLiteral("GoodsTypeCode"),
                           QStringLiteral("GoodsTypeName")),
              9);
    EXPECT_EQ(treeText(view.TreeViewBase()), QStringLiteral("01  上装\n"
                                                            "  0101  衬衫\n"
                                                            "  0102  T恤\n"
                                                            "02  下装\n"
                                                            "  0201  长裤\n"
                                                            "99  孤儿\n"
                                                            "97  甲\n"
                                                            "98  乙\n"
                                                            "  9801  丙\n"));

    // Choosing in the tree window: Enter on the current node; Esc gives nothing.
    SelectionSource s;
    s.moduleNo = 11001;
    s.moduleCode = QStringLiteral("frmGoodsType");
    s.moduleName = QStringLiteral("商品类别");
    s.keyFields = QStringLiteral("GoodsTypeNo");
    s.codeField = QStringLiteral("GoodsTypeCode");
    s.nameField = QStringLiteral("GoodsTypeName");
    s.rows = &types;
    // Registered under its module code, so SelectTypeFromTree finds the rows and field names.
    sources[s.moduleCode] = s;
    whenModalShows([](QWidget *w) {
        auto &tree = TfrmTreeView::instance();
        EXPECT_EQ(w, &tree);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("选择【商品类别】"));
        EXPECT_TRUE(tree.okButton()->isVisible());
        // The first node opens expanded, so Down twice goes from 01 to 0101 to 0102, whose key is
        // 4.
        EXPECT_TRUE(tree.TreeViewBase()->isExpanded(tree.TreeViewBase()->model()->index(0, 0)));
        pressKey(tree.TreeViewBase(), Qt::Key_Down);
        pressKey(tree.TreeViewBase(), Qt::Key_Down);  // 0102 T恤
        pressKey(tree.TreeViewBase(), Qt::Key_Return);
    });
    QString key;
    EXPECT_TRUE(SelectTypeFromTree(QStringLiteral("frmGoodsType"), key));
    EXPECT_EQ(key, QStringLiteral("4"));
    whenModalShows([](QWidget *w) { pressKey(w, Qt::Key_Escape); });
    EXPECT_FALSE(SelectTypeFromTree(QStringLiteral("frmGoodsType"), key));
    // Esc returns false and leaves key at its last value.
    EXPECT_EQ(key, QStringLiteral("4"));
}

// Builds a structure tree from a callback that gives each number's components, then shows it in a
// window without an OK button.
TEST_F(ChoosersTest, StructureViewStopsAtALoop)
{
    // 1 is made of 2 and 3; 3 of 1 again (saved before the check existed).
    const auto components = [](int no) -> QList<StructureComponent> {
        switch (no) {
        case 1:
            return {{2, QStringLiteral("M02"), QStringLiteral("面料"), QStringLiteral("1.5"), QStringLiteral("外购")},
                    {3, QStringLiteral("M03"), QStringLiteral("半成品"), QStringLiteral("2"), QStringLiteral("自制")}};
        case 3:
            return {{1, QStringLiteral("P01"), QStringLiteral("成衣"), QStringLiteral("1"), QStringLiteral("自制")},
                    {2, QStringLiteral("M02"), QStringLiteral("面料"), QStringLiteral("0.5"), QStringLiteral("外购")}};
        default:
            return {};
        }
    };
    TfrmTreeView &view = TfrmTreeView::instance();
    // Five nodes: root 1, its parts 2 and 3, and under 3 the parts 1 and 2. Number 1 is already an
    // ancestor, so it is marked as a loop and not expanded; 2 appears once under each parent.
    EXPECT_EQ(buildStructureTree(view.TreeViewBase(), 1, QStringLiteral("成衣"), components), 5);
    // Each line reads code | name * quantity, followed by the kind in brackets.
    EXPECT_EQ(treeText(view.TreeViewBase()), QStringLiteral("成衣\n"
                                                            "  M02 | 面料 * 1.5   (外购)\n"
                                                            "  M03 | 半成品 * 2   (自制)\n"
                                                            "    P01 | 成衣 * 1   (自制)  (循环)\n"
                                                            "    M02 | 面料 * 0.5   (外购)\n"));
    // Shown with false: there is no OK button, focus is on Close, and Esc makes ShowTree return
    // false.
    whenModalShows([](QWidget *w) {
        auto &tree = TfrmTreeView::instance();
        EXPECT_FALSE(tree.okButton()->isVisible());
        EXPECT_EQ(w->focusWidget(), tree.closeButton());
        pressKey(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(view.ShowTree(QStringLiteral("结构"), false));
}
