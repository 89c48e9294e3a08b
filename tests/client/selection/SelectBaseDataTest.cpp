// The selection list and SelectBaseData: type-to-filter through the keyboard, Enter and Esc, the
// key and the rows handed back, ticks, conditions and presets, the recent-selection store and a
// selection inside a selection.
#include "SelectionTestSupport.h"

#include "client/selection/RecentSelections.h"
#include "client/selection/SelectBaseData.h"
#include "client/selection/SelectionGridView.h"
#include "client/selection/TfrmSelectBaseData.h"
#include "client/windows/base/RecentLog.h"
#include "core/data/Packet.h"
#include "client/app/LocalFolders.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// The code column of the rows a list shows.
QStringList shownCodes(const TfrmSelectBaseData &form)
{
    // Each list model row is a row number into the source DataSet, so the code is read from the
    // source's column 1 rather than from the model.
    QStringList codes;
    for (int r : form.listModel()->rows())
        codes << form.source().rows->text(r, 1);
    return codes;
}

void typeText(QWidget *target, const QString &text)
{
    // Each character is sent as a key with code 0 and the character as its text, so only the typed
    // text reaches the target, not a special key.
    for (QChar c : text)
        pressKey(target, 0, Qt::NoModifier, QString(c));
}

class SelectBaseDataTest : public SelectionFixture
{
protected:
    void SetUp() override
    {
        SelectionFixture::SetUp();
        goods = smallGoods();
        // Registered under the module code, so SelectBaseData("frmGoods") and the module-number
        // look-up of the fixture both find this source.
        sources[QStringLiteral("frmGoods")] = goodsSource(goods);
    }

    // The shared selector is kept between selections and found by this form name; tests compare
    // against it to tell the shared list from a temporary one.
    TfrmSelectBaseData *selector() { return qobject_cast<TfrmSelectBaseData *>(FindFormByName(QStringLiteral("frmGoods_63"))); }

    DataSet goods;
};

}

TEST_F(SelectBaseDataTest, TypingFiltersTheList)
{
    TfrmSelectBaseData form;
    form.setSource(goodsSource(goods));
    EXPECT_EQ(form.prepareRows(), QString());
    form.show();
    // All eight goods show before any text is typed.
    EXPECT_EQ(form.listModel()->rowCount(), 8);
    EXPECT_EQ(form.searchDelayMs(), 0);  // a small list filters at every key

    typeText(form.searchEdit(), QStringLiteral("t"));
    // Matching ignores ASCII case and looks at code and name: "t" hits TX001, TX002 and tx003 by
    // code and WT001 by its "T".
    EXPECT_EQ(shownCodes(form), (QStringList{"TX001", "TX002", "WT001", "tx003"}));
    typeText(form.searchEdit(), QStringLiteral("x"));
    EXPECT_EQ(shownCodes(form), (QStringList{"TX001", "TX002", "tx003"}));
    // The space starts a second word; every word must match, and only TX002 has "白" in its name.
    typeText(form.searchEdit(), QStringLiteral(" 白"));
    EXPECT_EQ(shownCodes(form), (QStringList{"TX002"}));
    pressKey(form.searchEdit(), Qt::Key_Backspace);
    pressKey(form.searchEdit(), Qt::Key_Backspace);
    // Two Backspaces remove "白" and the space, leaving "tx", which gives the three T-shirt rows
    // again.
    EXPECT_EQ(form.listModel()->rowCount(), 3);

    // Keys typed in the grid go to the filter; Down in the filter moves in the grid.
    form.searchEdit()->clear();
    form.grid()->setFocus();
    typeText(form.grid(), QStringLiteral("衬衫"));
    EXPECT_EQ(form.searchText(), QStringLiteral("衬衫"));
    EXPECT_EQ(shownCodes(form), (QStringList{"CS001", "CS002"}));
    // The current row is reported as a source row: CS001 is source row 2 and CS002 is source row
    // 3.
    EXPECT_EQ(form.currentSourceRow(), 2);
    pressKey(form.searchEdit(), Qt::Key_Down);
    EXPECT_EQ(form.currentSourceRow(), 3);

    // Sorting by the price title, then the other way round; the filter stays.
    form.searchEdit()->clear();
    // The first sort is ascending by price, so WT001 at 499.00 comes last; the second call
    // reverses it, putting tx003 at 39.00 last.
    form.sortByColumn(2);
    EXPECT_EQ(shownCodes(form).last(), QStringLiteral("WT001"));
    form.sortByColumn(2);
    EXPECT_EQ(shownCodes(form).first(), QStringLiteral("WT001"));
    EXPECT_EQ(shownCodes(form).last(), QStringLiteral("tx003"));
}

TEST_F(SelectBaseDataTest, FastTypingOverALargeLibraryRunsOneSearch)
{
    const DataSet big = generatedGoods(100000);
    TfrmSelectBaseData form;
    form.setSource(goodsSource(big));
    form.prepareRows();
    form.show();
    // With 100000 rows the search waits 20 ms after a key, unlike the 0 ms of the small list.
    ASSERT_EQ(form.searchDelayMs(), 20);
    int searches = 0;
    QObject::connect(&form, &TfrmSelectBaseData::searchApplied, [&searches] { ++searches; });

    // Each step (typing on, a second word, deleting) must show exactly what a fresh list shows.
    const QStringList steps = {QStringLiteral("g000"), QStringLiteral("g0001"), QStringLiteral("g0001 红"),
                               QStringLiteral("g0001 红色羊"), QStringLiteral("g0001 红"), QStringLiteral("羊毛外套")};
    for (const QString &text : steps) {
        // The counter is reset per step, so the check below shows all keys of one step were folded
        // into a single search.
        searches = 0;
        // Selecting all first makes the typed text replace the previous step's text instead of
        // adding to it.
        form.searchEdit()->selectAll();
        typeText(form.searchEdit(), text);
        EXPECT_TRUE(form.searchPending());
        ASSERT_TRUE(waitFor([&] { return !form.searchPending(); }));
        EXPECT_EQ(searches, 1) << text.toStdString();

        // A fresh form searched at once is the reference: a search that reused the previous
        // result, as when narrowing, must give the same rows.
        TfrmSelectBaseData fresh;
        fresh.setSource(goodsSource(big));
        fresh.prepareRows();
        fresh.setSearchText(text);
        fresh.applySearchNow();
        EXPECT_EQ(form.listModel()->rows(), fresh.listModel()->rows()) << text.toStdString();
        EXPECT_GT(form.listModel()->rowCount(), 0) << text.toStdString();
    }
    // The list holds row numbers and the index, not copies of the rows.
    EXPECT_LT(form.listBytes(), big.allocatedBytes());
}

TEST_F(SelectBaseDataTest, EnterChoosesAndEscCancels)
{
    QString key = QStringLiteral("unchanged");
    // Esc must return false, leave the caller's key untouched and write no recent-selection file.
    whenModalShows([](QWidget *w) { pressKey(w, Qt::Key_Escape); });
    EXPECT_FALSE(SelectBaseData(QStringLiteral("frmGoods"), key));
    EXPECT_EQ(key, QStringLiteral("unchanged"));
    EXPECT_FALSE(QFile::exists(LocalFolders::instance().recentSelectedTimeFolder() + QStringLiteral("frmGoods.dataset")));

    // This fixed server time is what the recent store must record, so the stored time can be
    // compared exactly.
    loginState().ServerDateTime = QDateTime(QDate(2024, 6, 1), QTime(9, 30), Qt::UTC);
    TfrmSelectBaseData *shown = nullptr;
    whenModalShows([&shown](QWidget *w) {
        shown = qobject_cast<TfrmSelectBaseData *>(w);
        typeText(shown->searchEdit(), QStringLiteral("亚麻"));
        pressKey(shown->searchEdit(), Qt::Key_Return);
    });
    // "亚麻" leaves only CS002, so Enter chooses GoodsNo 4.
    EXPECT_TRUE(SelectBaseDataKey(GoodsModuleNo, key));
    EXPECT_EQ(key, QStringLiteral("4"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown, selector());
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("选择【商品】"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The list opens at nine tenths of the available screen area in each direction, using integer
    // division.
    EXPECT_EQ(shown->size(), QSize(area.width() * 9 / 10, area.height() * 9 / 10));
    // The chosen list is hidden, not destroyed, so the same form is reused by the next selection.
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(ReadFieldValueLog(GoodsModuleNo, 1, QStringLiteral("LastSelected_KeyFieldValue")), QStringLiteral("4"));

    // The choice is remembered with the server's time in the module's store.
    QFile file(LocalFolders::instance().recentSelectedTimeFolder() + QStringLiteral("frmGoods.dataset"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    DataSet stored;
    ASSERT_EQ(decodePacket(file.readAll(), stored), QString());
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.keyText(0, stored.fieldIndex(u"GoodsNo")), QStringLiteral("4"));
    EXPECT_EQ(stored.keyText(0, stored.fieldIndex(u"SelectDatetime")), QStringLiteral("2024-06-01 09:30:00"));

    // The next selection keeps the filter, locates the last choice and shows when it was made;
    // a double-click on another row chooses that one.
    whenModalShows([](QWidget *w) {
        auto *form = qobject_cast<TfrmSelectBaseData *>(w);
        EXPECT_EQ(form->searchText(), QStringLiteral("亚麻"));
        form->searchEdit()->clear();
        // After the filter is cleared, the last choice, CS002 at source row 3, is the current row.
        EXPECT_EQ(form->currentSourceRow(), 3);
        // The time of the last choice is shown in the last column; rows never chosen show an empty
        // cell there.
        const int time = form->listModel()->columnCount() - 1;
        EXPECT_EQ(form->listModel()->index(3, time).data().toString(), QStringLiteral("2024-06-01 09:30:00"));
        EXPECT_EQ(form->listModel()->index(0, time).data().toString(), QString());
        SelectionGridView *grid = form->grid();
        // With the filter cleared and no sort, grid row 6 is WT001, so the double-click chooses
        // GoodsNo 7.
        const QRect cell = grid->visualRect(grid->model()->index(6, 1));
        const QPoint at = cell.center();
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &dbl);
    });
    EXPECT_TRUE(SelectBaseDataKey(GoodsModuleNo, key));
    EXPECT_EQ(key, QStringLiteral("7"));
}

TEST_F(SelectBaseDataTest, TickedRowsGoToTheTarget)
{
    loginState().ServerDateTime = QDateTime(QDate(2024, 6, 2), QTime(10, 0), Qt::UTC);
    DataSet target;
    whenModalShows([](QWidget *w) {
        auto *form = qobject_cast<TfrmSelectBaseData *>(w);
        // The condition leaves the T-shirts; the tick column comes first.
        EXPECT_EQ(shownCodes(*form), (QStringList{"TX001", "TX002", "tx003"}));
        EXPECT_TRUE(form->listModel()->isTickColumn(0));
        form->grid()->setFocus();
        pressKey(form->grid(), Qt::Key_Space);           // TX001
        pressKey(form->grid(), Qt::Key_Down);
        pressKey(form->grid(), Qt::Key_Down);
        // Down twice moves from TX001 to tx003, and Space ticks it; Up then leaves the current row
        // on the unticked TX002.
        pressKey(form->grid(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));  // tx003
        pressKey(form->grid(), Qt::Key_Up);
        // Enter returns the two ticked rows, not the current row TX002.
        pressKey(form->grid(), Qt::Key_Return);
    });
    ASSERT_TRUE(SelectBaseDataRowsMulti(GoodsModuleNo, target, QStringLiteral(" and a.GoodsTypeNo=1")));
    ASSERT_EQ(target.rowCount(), 2);
    // The returned rows carry every goods field plus one, the SelectDatetime checked below.
    EXPECT_EQ(target.fieldCount(), goods.fieldCount() + 1);
    EXPECT_EQ(target.text(0, target.fieldIndex(u"GoodsCode")), QStringLiteral("TX001"));
    EXPECT_EQ(target.text(1, target.fieldIndex(u"GoodsCode")), QStringLiteral("tx003"));
    EXPECT_EQ(target.keyText(1, target.fieldIndex(u"SelectDatetime")), QStringLiteral("2024-06-02 10:00:00"));
    // Ticks are gone afterwards and the next list has no tick column.
    EXPECT_EQ(selector()->listModel()->tickedCount(), 0);
    EXPECT_FALSE(selector()->listModel()->tickingEnabled());

    // Without ticks the current row is taken; presets narrow the rows.
    whenModalShows([](QWidget *w) {
        auto *form = qobject_cast<TfrmSelectBaseData *>(w);
        EXPECT_EQ(shownCodes(*form), (QStringList{"CS001", "CS002"}));
        pressKey(form->searchEdit(), Qt::Key_Down);
        pressKey(form->searchEdit(), Qt::Key_Return);
    });
    // The preset keeps the two shirts; Down moves to CS002, and without ticks Enter returns that
    // current row alone.
    ASSERT_TRUE(SelectBaseDataRowsMulti(GoodsModuleNo, target, QString(), {QStringLiteral("a.GoodsName=衬衫")}));
    ASSERT_EQ(target.rowCount(), 1);
    EXPECT_EQ(target.text(0, 1), QStringLiteral("CS002"));
    RecentSelections store(QStringLiteral("frmGoods"), goods, QStringLiteral("GoodsNo"));
    ASSERT_TRUE(store.load());
    // The recent store now holds three keys: TX001, tx003 and CS002 from the two selections of
    // this test.
    EXPECT_EQ(store.times().keys().size(), 3);
}

TEST_F(SelectBaseDataTest, ARefusedConditionOffersNothing)
{
    // The error dialog is closed as it appears, so the refused condition does not block the test.
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->close(); });
    QString key;
    whenModalShows([](QWidget *w) {
        auto *form = qobject_cast<TfrmSelectBaseData *>(w);
        EXPECT_EQ(form->listModel()->rowCount(), 0);
        // With no rows, Enter chooses nothing and the list stays open; only Esc ends it, and the
        // call returns false.
        pressKey(form->searchEdit(), Qt::Key_Return);  // nothing to choose
        EXPECT_TRUE(form->isVisible());
        pressKey(form->searchEdit(), Qt::Key_Escape);
    });
    EXPECT_FALSE(SelectBaseDataKeyWhere(GoodsModuleNo, key, QStringLiteral("NoSuchField=1")));
    ASSERT_EQ(shownMessages.size(), 1);
    // One message is shown, and it names the field the condition refers to.
    EXPECT_TRUE(shownMessages.first().contains(QStringLiteral("NoSuchField"))) << shownMessages.first().toStdString();
}

TEST_F(SelectBaseDataTest, ASelectionInsideASelectionUsesATemporaryList)
{
    QString outerKey;
    QString innerKey;
    TfrmSelectBaseData *inner = nullptr;
    whenModalShows([&](QWidget *outer) {
        auto *shared = qobject_cast<TfrmSelectBaseData *>(outer);
        typeText(shared->searchEdit(), QStringLiteral("裤"));
        // The second waiter skips the outer list, which is still the active modal window, and
        // waits for the inner one.
        whenModalShows(
            [&](QWidget *w) {
                inner = qobject_cast<TfrmSelectBaseData *>(w);
                EXPECT_NE(inner, shared);
                // The inner list is another form with CanAddEdit false, while the shared selector
                // keeps CanAddEdit true, as checked after both selections.
                EXPECT_FALSE(inner->CanAddEdit);
                // "外套" leaves only WT001, so the inner selection returns key 7.
                typeText(inner->searchEdit(), QStringLiteral("外套"));
                pressKey(inner->searchEdit(), Qt::Key_Return);
            },
            outer);
        EXPECT_TRUE(SelectBaseData(QStringLiteral("frmGoods"), innerKey));
        // The shared list kept its own filter and is still choosing.
        EXPECT_EQ(shared->searchText(), QStringLiteral("裤"));
        EXPECT_TRUE(shared->isVisible());
        // The outer filter "裤" shows KZ001 and KZ002; Down moves to KZ002, which gives key 6.
        pressKey(shared->searchEdit(), Qt::Key_Down);
        pressKey(shared->searchEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(SelectBaseData(QStringLiteral("frmGoods"), outerKey));
    EXPECT_EQ(innerKey, QStringLiteral("7"));
    EXPECT_EQ(outerKey, QStringLiteral("6"));
    EXPECT_TRUE(selector()->CanAddEdit);
    // The temporary list is gone.
    int lists = 0;
    // Only the shared selector remains among the module windows once the inner selection has
    // ended.
    for (TfrmBase *form : ModuleWindows())
        lists += qobject_cast<TfrmSelectBaseData *>(form) ? 1 : 0;
    EXPECT_EQ(lists, 1);
}

TEST_F(SelectBaseDataTest, UnknownModulesAndUnsafeCodes)
{
    QString key;
    EXPECT_FALSE(SelectBaseData(QStringLiteral("frmNothing"), key));
    EXPECT_FALSE(SelectBaseDataKey(99999, key));
    // A module code that is no plain name never becomes a file name.
    RecentSelections store(QStringLiteral("../frmGoods"), goods, QStringLiteral("GoodsNo"));
    EXPECT_EQ(store.fileName(), QString());
    EXPECT_FALSE(store.save().isEmpty());
    EXPECT_FALSE(isSafeModuleFileStem(QStringLiteral("a/b")));
    EXPECT_TRUE(isSafeModuleFileStem(QStringLiteral("frmGoods_2")));
}
