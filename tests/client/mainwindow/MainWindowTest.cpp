// The main window: the menu layout rule, the server clock, periodic procedures, the tab
// workspace and the unsaved-documents question, and what an employee without rights sees and
// may do (the server refuses that employee's writes even when sent directly).
#include "../login/LoginTestSupport.h"

#include "client/mainwindow/MenuLayout.h"
#include "client/mainwindow/PeriodicProcedures.h"
#include "client/mainwindow/ServerClock.h"
#include "client/mainwindow/UnsavedDocuments.h"
#include "client/basedata/edit/TfrmBaseDataEdit.h"
#include "client/basedata/list/TfrmBaseData.h"
#include "client/maps/TfrmBaseMap.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "client/app/Modules.h"
#include "core/protocol/RpcTransport.h"
#include "core/util/DateFormat.h"
#include "support/TestCalls.h"

#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include <stdexcept>

namespace tessaro::test {
namespace {

// Each case gives the control count, the width, the expected result, the margin and the item
// width, with five controls to a group. The numbers in the case comments are (width − margin) /
// groups rounded down: 60 controls make 12 groups, so (1000 − 8) / 12 = 82.
TEST(MenuLayout, GroupWidthAndMargin)
{
    struct Case
    {
        int controls;
        int width;
        bool ok;
        int margin;
        int itemWidth;
    };
    // The case without controls still expects a margin of 32 and an item width of 1, so the
    // out-values are set even when the call reports false.
    const QList<Case> cases{
        {60, 1000, true, 8, 82},    // 12 groups: 80 at 32, 82 at 16, 82 at 8 (ratio 10)
        {0, 1000, false, 32, 1},    // no groups
        {50, 5000, true, 32, 256},  // capped at 256
        {5, 100, true, 8, 92},      // one group: 68 at 32, 84 at 16, 92 at 8
    };
    for (const Case &c : cases) {
        int margin = 0;
        int itemWidth = 0;
        EXPECT_EQ(CalcMenuWidth(c.controls, 5, c.width, margin, itemWidth), c.ok) << c.controls;
        EXPECT_EQ(margin, c.margin) << c.controls;
        EXPECT_EQ(itemWidth, c.itemWidth) << c.controls;
    }
    // Two groups laid out: image at the margin, spacer a quarter of the margin, name up to the
    // group's end, badges 24 before it.
    QList<QRect> geometry(10, QRect(0, 0, 32, 32));
    // Ten rectangles make two groups of five, each 100 wide. Group one: image at margin 8, spacer
    // at 8 + 32 = 40 and 8 / 4 = 2 wide, name from 42 to the group's last pixel 99, badge at 100 −
    // 24 = 76. Group two repeats this 100 further on: 108 and 176.
    ResizeMenuWidth(geometry, 8, 100);
    EXPECT_EQ(geometry.at(0).left(), 8);
    EXPECT_EQ(geometry.at(1).left(), 40);
    EXPECT_EQ(geometry.at(1).width(), 2);
    EXPECT_EQ(geometry.at(2).left(), 42);
    EXPECT_EQ(geometry.at(2).right(), 99);
    EXPECT_EQ(geometry.at(3).left(), 76);
    EXPECT_EQ(geometry.at(5).left(), 108);
    EXPECT_EQ(geometry.at(9).left(), 176);
}

TEST(ServerClockTest, AdvancesBySecondsAndRefetchesOnceWhenAnHourIsCrossed)
{
    // The server time lies past the next full hour, so the test can tell a refetched value from
    // one that was merely counted on.
    const QDateTime server = makeDateTime(QDate(2024, 5, 1), QTime(11, 0, 7));
    ServerClock clock([server] { return server; });
    QDateTime t = makeDateTime(QDate(2024, 5, 1), QTime(10, 59, 58));
    // From two seconds before the hour, the first tick stays inside the hour and only adds a
    // second without fetching. The second tick reaches the hour, so the clock returns the fetched
    // server time instead of its own count.
    t = clock.tick(t);
    EXPECT_EQ(t.time(), QTime(10, 59, 59));
    EXPECT_EQ(clock.fetchCount(), 0);
    t = clock.tick(t);
    EXPECT_EQ(t, server);
    EXPECT_EQ(clock.fetchCount(), 1);
    t = clock.tick(t);
    EXPECT_EQ(t.time(), QTime(11, 0, 8));
    EXPECT_EQ(clock.fetchCount(), 1);
    // A late tick that jumps over the hour still refetches.
    t = clock.tick(makeDateTime(QDate(2024, 5, 1), QTime(11, 59, 59, 500)));
    EXPECT_EQ(clock.fetchCount(), 2);
}

TEST(PeriodicProceduresTest, RunLastFirstAndSurviveAnException)
{
    QObject a;
    QObject b;
    QObject c;
    QStringList calls;
    // Procedures run from the last registered to the first; b throws, and a still runs after it.
    RegisterPeriodicProcedure(&a, [&](QObject *) { calls << QStringLiteral("a"); });
    RegisterPeriodicProcedure(&b, [&](QObject *) {
        calls << QStringLiteral("b");
        throw std::runtime_error("broken");
    });
    // Records "c" only when the sender passed in is null, so the expected list also checks that
    // periodic runs pass no sender.
    RegisterPeriodicProcedure(&c, [&](QObject *sender) { calls << (sender ? QStringLiteral("?") : QStringLiteral("c")); });
    RunPeriodicProcedures();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    // Unregistering goes by the owner object; removing all three brings the count to zero.
    UnregisterPeriodicProcedure(&b);
    calls.clear();
    RunPeriodicProcedures();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    UnregisterPeriodicProcedure(&a);
    UnregisterPeriodicProcedure(&c);
    EXPECT_EQ(PeriodicProcedureCount(), 0);
}

// A document window stand-in: a save button that saves (disables itself) unless told to fail.
class DocumentWindow : public TfrmBase
{
public:
    // Each click counts as a save attempt; only a save that does not fail disables the button, and
    // the probe installed in SetUp then treats the window as saved.
    explicit DocumentWindow(bool saveFails)
    {
        save = new QPushButton(QStringLiteral("保存"), this);
        save->setObjectName(QStringLiteral("btnSave"));
        QObject::connect(save, &QPushButton::clicked, this, [this, saveFails] {
            ++saves;
            if (!saveFails)
                save->setEnabled(false);
        });
    }
    QPushButton *save;
    int saves = 0;
};

class MainWindowTest : public ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        // A window counts as unsaved only while it has an enabled child named btnSave; a null form
        // or a disabled button counts as saved.
        setUnsavedDocumentProbe([](TfrmBase *form) -> QAbstractButton * {
            auto *save = form ? form->findChild<QPushButton *>(QStringLiteral("btnSave")) : nullptr;
            return save && save->isEnabled() ? save : nullptr;
        });
    }
    void TearDown() override
    {
        setUnsavedDocumentProbe({});
        ClientFixture::TearDown();
    }
    // How the three-way question is answered: 1 save, 0 no, -1 dismissed.
    void answerQuestion(int answer)
    {
        setMessageDialogObserver([this, answer](TfrmMessageDialog *dialog) {
            messages.append(dialog->titleMemo()->toPlainText());
            QPointer<TfrmMessageDialog> guard(dialog);
            QTimer::singleShot(0, dialog, [guard, answer] {
                if (!guard)
                    return;
                if (answer > 0)
                    guard->okButton()->click();
                else if (answer == 0)
                    guard->cancelButton()->click();
                else
                    guard->reject();
            });
        });
    }
};

TEST_F(MainWindowTest, UnsavedDocumentsOnClose)
{
    DocumentWindow first(false);
    DocumentWindow second(false);
    answerQuestion(-1);
    // A dismissed question keeps the program open and saves nothing.
    EXPECT_EQ(CheckUnsavedData({&first, &second}), UnsavedDecision::StayOpen);
    EXPECT_EQ(first.saves + second.saves, 0);
    answerQuestion(1);
    // Answering "save" saves both documents; both buttons are then disabled, so the next check
    // finds nothing unsaved and asks nothing.
    EXPECT_EQ(CheckUnsavedData({&first, &second}), UnsavedDecision::Close);
    EXPECT_EQ(first.saves, 1);
    EXPECT_EQ(second.saves, 1);
    // Nothing left unsaved: no question.
    messages.clear();
    EXPECT_EQ(CheckUnsavedData({&first, &second}), UnsavedDecision::Close);
    EXPECT_TRUE(messages.isEmpty());
    // A save that fails keeps the program open on that document.
    DocumentWindow saved(false);
    DocumentWindow refused(true);
    TfrmBase *left = nullptr;
    // The answer is still "save" from above: the first document saves, the refused one stays
    // enabled, so the program stays open and the refused document is reported through the
    // out-pointer.
    EXPECT_EQ(CheckUnsavedData({&saved, &refused}, &left), UnsavedDecision::StayOpen);
    EXPECT_EQ(left, &refused);
    EXPECT_EQ(saved.saves, 1);
    answerQuestion(0);
    // Answering "no" closes without saving again, so the save count stays at 1.
    EXPECT_EQ(CheckUnsavedData({&refused}), UnsavedDecision::Close);
    EXPECT_EQ(refused.saves, 1);
}

TEST_F(MainWindowTest, TabsOneTabPerModuleOtherTabsClosedAndTheLastRunsTabsReopened)
{
    // A stored list with a word, an unknown number and a map: only the modules reopen.
    WriteIniText(LocalFolders::instance().recentLogModuleValueIni(), QStringLiteral("RecentModule"),
                 QStringLiteral("LastVisibleModuleNoList"), QStringLiteral("abc,99999,9000,10003"));
    // Of the four stored entries, only one reopens, and it reopens as the employee module's tab.
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1"))) << messages.join(u'\n').toStdString();
    EXPECT_EQ(main->tabNames(), QStringList{QStringLiteral("frmEmployee")});
    for (const char *code : {"frmDepartment", "frmCompany", "frmEmployee"}) {
        TfrmBase *form = nullptr;
        // Loading frmEmployee again adds no second tab, so the three loads leave three tabs in
        // first-opened order.
        ASSERT_TRUE(main->LoadTabForm(QString::fromLatin1(code), QString(), form)) << code;
    }
    EXPECT_EQ(main->tabNames(), (QStringList{QStringLiteral("frmEmployee"), QStringLiteral("frmDepartment"),
                                             QStringLiteral("frmCompany")}));
    // The navigation map can't be closed as a tab and stays visible through CloseOtherTabs.
    EXPECT_FALSE(TfrmMain::IsAllowClose(QStringLiteral("frmMapSystemNavigation")));
    EXPECT_TRUE(FindFormByName(QStringLiteral("frmMapSystemNavigation"))->isVisible());
    main->RzPageControlNavigator->setCurrentIndex(main->tabIndexOf(QStringLiteral("frmCompany")));
    // Keeps only the current tab, which was just set to frmCompany.
    main->CloseOtherTabs();
    EXPECT_EQ(main->tabNames(), QStringList{QStringLiteral("frmCompany")});
    EXPECT_TRUE(FindFormByName(QStringLiteral("frmMapSystemNavigation"))->isVisible());
    // A window closed with Esc (its close) takes its tab along.
    FindFormByName(QStringLiteral("frmCompany"))->close();
    EXPECT_TRUE(main->tabNames().isEmpty());
}

// The hint shown after the login sits beside the navigation map, not over it, and a click puts
// it away.
TEST_F(MainWindowTest, TheStartHintLeavesTheMapFreeAndGoesOnAClick)
{
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1"))) << messages.join(u'\n').toStdString();
    QWidget *map = FindFormByName(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_TRUE(map && map->isVisible());
    TfrmFloatMessage *hint = nullptr;
    // If more than one visible message matches, the last one found is used.
    for (TfrmFloatMessage *m : floatMessagePool()) {
        if (m->isVisible() && m->text().contains(QStringLiteral("Ctrl + Tab")))
            hint = m;
    }
    ASSERT_TRUE(hint);
    // Frame geometries include the window frames, so even touching frames count as overlapping.
    EXPECT_FALSE(hint->frameGeometry().intersects(map->frameGeometry()))
        << "hint " << hint->x() << "," << hint->y() << " " << hint->width() << "x" << hint->height() << "; map " << map->x()
        << "," << map->y() << " " << map->width() << "x" << map->height();
    clickThroughWindow(hint, hint->rect().center());
    EXPECT_TRUE(waitFor([hint] { return !hint->isVisible(); }));
}

// The menu captions of the title show whole, at a narrow and a wide window.
TEST_F(MainWindowTest, MenuCaptionsAreNotClipped)
{
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1"))) << messages.join(u'\n').toStdString();
    // Checks at a narrow and a wide width; processEvents lets the layout react to the resize
    // before the labels are measured.
    for (const int width : {1024, 1440}) {
        main->resize(width, 768);
        QApplication::processEvents();
        QStringList clipped;
        int captions = 0;
        for (QLabel *label : main->findChildren<QLabel *>()) {
            if (!label->objectName().startsWith(QLatin1String("dynamicMenuLabel_")) || !label->isVisible())
                continue;
            ++captions;
            const QFontMetrics metrics(label->font());
            // A word-wrapped label is measured inside its own width with room for 1000 pixels of
            // height; any other label needs one line of its text's advance by the font height.
            // Either dimension too big counts as clipped.
            const QRect needed = label->wordWrap() ? metrics.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text())
                                                   : QRect(0, 0, metrics.horizontalAdvance(label->text()), metrics.height());
            if (needed.width() > label->width() || needed.height() > label->height())
                clipped << label->text() + QStringLiteral(" at ") + QString::number(width);
        }
        // At least five captions must be checked, so an empty menu can't pass unnoticed.
        EXPECT_GE(captions, 5);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u',').toStdString();
    }
}

// 王磊 (4) sells and may only look at the goods: the real list offers no changes, its hot keys do
// nothing, and Enter on a row shows the goods read-only.
TEST_F(MainWindowTest, ASalesClerkLooksAtTheGoodsListWithoutChangingIt)
{
    // This employee logs in with a password and has read rights only on the goods list.
    ASSERT_TRUE(unattendedLogin(QStringLiteral("4"), QStringLiteral("123"))) << messages.join(u'\n').toStdString();
    messages.clear();
    TfrmBase *form = nullptr;
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmGoods"), QString(), form)) << messages.join(u'\n').toStdString();
    auto *list = qobject_cast<TfrmBaseData *>(form);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->dbgDetail->visibleRows().size(), 0u);
    for (QWidget *button : {static_cast<QWidget *>(list->btnAdd), static_cast<QWidget *>(list->btnEdit),
                            static_cast<QWidget *>(list->btnDelete)})
        EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
    QStringList opened;
    // Starts true, so the check at the end fails if the edit window never reports back.
    bool saveOffered = true;
    auto watch = [&] {
        // The watcher is installed before any key is pressed, so even an edit window opened by a
        // hot key would be recorded.
        whenShown(QStringLiteral("frmGoodsEdit"), [&](QWidget *w) {
            opened << w->windowTitle();
            auto *edit = qobject_cast<TfrmBaseDataEdit *>(w);
            saveOffered = edit && edit->btnSave->isVisible() && edit->btnSave->isEnabled();
            w->close();
        });
    };
    watch();
    ASSERT_TRUE(activateWindow(main));
    list->dbgDetail->setFocus();
    // None of the three function keys may open the edit window or raise any message.
    for (const int key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3})
        keyThroughWindow(list, key);
    QApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u',').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    keyThroughWindow(list, Qt::Key_Return);
    // Return on the focused grid opens the current row; the title's prefix and a save button that
    // is hidden or disabled show read-only viewing.
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_TRUE(opened.first().startsWith(QStringLiteral("查看"))) << opened.first().toStdString();
    EXPECT_FALSE(saveOffered);
}

TEST_F(MainWindowTest, ClosingWithAnUnsavedDocumentAsksAndADismissedQuestionKeepsTheProgramOpen)
{
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1")));
    // The window is created and named before LoadTabForm; the load returns this same object, so a
    // module window that already exists is reused rather than built again.
    auto *document = new DocumentWindow(true);
    document->setObjectName(QStringLiteral("frmDepartment"));
    TfrmBase *form = nullptr;
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmDepartment"), QString(), form));
    ASSERT_EQ(form, document);
    TfrmBase *other = nullptr;
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmCompany"), QString(), other));
    answerQuestion(-1);
    // Closing asks about the unsaved document; a dismissed question keeps the main window visible.
    main->close();
    EXPECT_TRUE(main->isVisible());
    answerQuestion(1);
    // Answering "save" fails because this document's save fails, so the window stays open with the
    // document's tab made current.
    main->close();
    // The save was refused: still open, on the document's tab.
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(document->saves, 1);
    EXPECT_EQ(main->RzPageControlNavigator->currentWidget(), document);
    answerQuestion(0);
    // Answering "no" lets the close go ahead without another save attempt.
    main->close();
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MainWindowTest, AnEmployeeWithoutTheRightNeitherSeesNorOpensTheModuleAndTheServerRefusesTheWrite)
{
    // 王磊 (4) sells: no right on the purchase map and its documents.
    ASSERT_TRUE(unattendedLogin(QStringLiteral("4"), QStringLiteral("123"))) << messages.join(u'\n').toStdString();
    // Without the right, the purchase map gets no menu caption at all, while the sale map, which
    // the employee may use, keeps its own.
    EXPECT_EQ(main->findChild<QLabel *>(QStringLiteral("dynamicMenuLabel_frmMapPurchase")), nullptr);
    EXPECT_NE(main->findChild<QLabel *>(QStringLiteral("dynamicMenuLabel_frmMapSale")), nullptr);
    auto *map = qobject_cast<TfrmBaseMap *>(FindFormByName(QStringLiteral("frmMapSystemNavigation")));
    ASSERT_NE(map, nullptr);
    QWidget *purchase = nullptr;
    QWidget *sale = nullptr;
    for (QWidget *w : map->findChildren<QWidget *>()) {
        if (w->objectName().startsWith(QLatin1String("dynamic_Label_frmMapPurchase_")))
            purchase = w;
        if (w->objectName().startsWith(QLatin1String("dynamic_Label_frmMapSale_")))
            sale = w;
    }
    ASSERT_NE(purchase, nullptr);
    ASSERT_NE(sale, nullptr);
    // On the navigation map the purchase item is present but disabled.
    EXPECT_FALSE(purchase->isEnabled());
    EXPECT_TRUE(sale->isEnabled());
    messages.clear();
    TfrmBase *form = nullptr;
    // Opening the module directly is refused with exactly one message and leaves no tab behind.
    EXPECT_FALSE(main->LoadTabForm(QStringLiteral("frmPurchaseOrder"), QString(), form));
    EXPECT_EQ(messages, QStringList{QStringLiteral("模块【采购订单】:\r\n对不起，您没有该模块的访问权限。")});
    EXPECT_TRUE(main->tabNames().isEmpty());

    // The same employee on the wire: granting itself the purchase map is refused.
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), port);
    const qint64 session = openSession(rpc, QStringLiteral("demo"), QStringLiteral("123"));
    ASSERT_GT(session, 0);
    // The test expects 0 as the employee login result.
    ASSERT_EQ(callMethod(rpc, "InterfaceEmployeeLogin", {protocol::Value::fromInteger(4), protocol::Value::fromString(QStringLiteral("123"))}, session)
                  .reply.result.toInteger(),
              0);
    const int rightModule = GetModuleByCode(u"frmEmployeeModuleRight")->ModuleNo;
    const int purchaseMap = GetModuleByCode(u"frmMapPurchase")->ModuleNo;
    const protocol::CallOutcome read = callMethod(
        rpc, "InterfaceGetModuleTableData",
        {protocol::Value::fromInteger(rightModule), protocol::Value::fromString(QStringLiteral("EmployeeNo=4 and ModuleNo=%1").arg(purchaseMap))},
        session);
    ASSERT_TRUE(read.ok()) << read.message.toStdString();
    DataSet rows;
    // An empty error text from unpackDataSet means the packet unpacked; exactly one right row must
    // exist for this employee and map.
    ASSERT_TRUE(unpackDataSet(read.reply.result.toPacket(), rows).isEmpty());
    ASSERT_EQ(rows.rowCount(), 1);
    // Change logging is turned on before the edit, so encodeChangeLog has the change to the
    // enabled flag to send.
    rows.setLogChanges(true);
    rows.setValue(0, rows.fieldIndex(u"EnabledFlag"), true);
    const protocol::CallOutcome write = callMethod(
        rpc, "InterfaceApplyUpdates",
        {protocol::Value::fromInteger(rightModule), protocol::Value::fromInteger(1),
         protocol::Value::fromPacket(PackData(encodeChangeLog(rows)))},
        session);
    // The server answers with a refusal of kind Refused and HTTP status 403 rather than applying
    // the change.
    EXPECT_EQ(write.kind, protocol::CallOutcome::Kind::Refused);
    EXPECT_EQ(write.httpStatus, 403);
}

}
}
