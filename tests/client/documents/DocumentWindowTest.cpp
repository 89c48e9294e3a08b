// The document window of "frmPurchaseOrder" driven through its window: new, rows, save, reload,
// two windows on one document, delete, navigation, month documents and the unattended save.
#include "DocumentTestSupport.h"

#include "client/documents/OrderSave.h"
#include "client/selection/LibraryLookup.h"
#include "client/mainwindow/UnsavedDocuments.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/TFieldControl.h"
#include "client/windows/messages/TfrmFloatMessage.h"

#include <QComboBox>
#include <QLineEdit>

using namespace tessaro;
using namespace tessaro::test;

namespace {

class DocumentWindowTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        addTradeBasics();
        // Every dialog the window raises is answered with its OK button. The delete test relies on
        // this: its question is expected in shownMessages, and the deletion still proceeds.
        answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    }

    // Saves a purchase order without a window, through OrderDocument and SaveOrder. It adds one
    // line of the first goods per quantity at price 10, so {1, 2} gives amounts 10 and 20. It
    // returns the server's order number.
    qint64 saveNew(const QList<int> &quantities, const QString &remark = QString())
    {
        OrderDocument doc(moduleOf("frmPurchaseOrder"));
        // An empty returned text means open succeeded; number 0 gives an empty document to start
        // from.
        EXPECT_EQ(doc.open(0), QString());
        doc.startNew(QDateTime::currentDateTime(), 1);
        doc.setMasterValue(QStringLiteral("SupplierNo"), supplier.toInt());
        doc.setMasterValue(QStringLiteral("WarehouseNo"), 1);
        doc.setMasterValue(QStringLiteral("Remark"), remark);
        for (int q : quantities)
            doc.appendDetailRow(line(0, q));
        const OrderSaveResult r = SaveOrder(doc, 1);
        EXPECT_TRUE(r.saved) << r.finding.message.toStdString();
        return r.orderNo;
    }

    // Types a master value as the inputs would, and shows it.
    static void setMaster(TfrmBaseOrder *w, const QString &field, const QVariant &value)
    {
        w->document()->setMasterValue(field, value);
        completeFromLibrary(w->document()->master, w->module()->ModuleNo, 1);
        w->dsMain->displayAll();
    }
};

TEST_F(DocumentWindowTest, PurchaseOrderIsTypedSavedAndReloaded)
{
    // openWindow waits until FormIsInitialized, so the list page and its buttons are in their
    // first state here.
    TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(w);
    // No document yet: the list page first, an empty master behind it, nothing to edit.
    EXPECT_TRUE(w->isShowingOrderList());
    EXPECT_FALSE(w->document()->hasRecord());
    EXPECT_FALSE(w->btnEdit->isVisibleTo(w));
    EXPECT_FALSE(w->btnDelete->isVisibleTo(w));
    EXPECT_FALSE(w->btnAudit->isVisibleTo(w));
    EXPECT_EQ(w->dtsOrderList.rowCount(), 0);

    // The Add button is reached through its caption's hot key, so the key routing of the window is
    // exercised too.
    pressButtonKey(w, w->btnAdd);
    ASSERT_EQ(w->mode(), OrderMode::New);
    EXPECT_FALSE(w->isShowingOrderList());
    EXPECT_TRUE(w->btnSave->isVisibleTo(w));
    // The new master carries the logged-in administrator as creator 1.
    EXPECT_EQ(cell(w->document()->master, "CreatorNo"), QStringLiteral("1"));
    setMaster(w, QStringLiteral("SupplierNo"), supplier.toInt());
    setMaster(w, QStringLiteral("WarehouseNo"), 1);
    // Two lines of 3 × 10 = 30 and 2 × 7.5 = 15 give a quantity sum of 5 and an amount sum of 45.
    // Both the grid sums and the master TotalAmount are checked against these.
    w->AddDetailRow(line(0, 3));
    w->AddDetailRow(line(1, 2, QStringLiteral("7.5")));
    const int qty = w->document()->detailColumn(QStringLiteral("Quantity"));
    const int amount = w->document()->detailColumn(QStringLiteral("Amount"));
    EXPECT_EQ(w->dbgOrderDetail->visibleCurrencySum(qty), *Currency::fromUnits(5));
    EXPECT_EQ(w->dbgOrderDetail->visibleCurrencySum(amount), *Currency::fromUnits(45));
    // The footer shows the sums and the titles are the captions, in the new document too.
    EXPECT_EQ(Currency::parse(w->dbgOrderDetail->footerText(w->dbgOrderDetail->gridColumn(qty))), *Currency::fromUnits(5));
    // The column title is expected to be the caption text, not the field name Quantity.
    EXPECT_EQ(w->dbgOrderDetail->columnTitle(w->dbgOrderDetail->gridColumn(qty)), QStringLiteral("数量 (F2)"));
    EXPECT_EQ(money(w->document()->master, "TotalAmount"), *Currency::fromUnits(45));

    pressButtonKey(w, w->btnSave);
    // No message means no save check refused the document.
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
    ASSERT_EQ(w->mode(), OrderMode::Browse);
    const qint64 no = w->document()->orderNo();
    ASSERT_GT(no, 0);
    // After the save the window's key field holds the new number as text.
    EXPECT_EQ(w->KeyFieldValue(), QString::number(no));
    EXPECT_TRUE(w->btnEdit->isVisibleTo(w));

    // A separate document read back from the server proves the second line's price and the
    // supplier's looked-up name were stored, not only shown.
    OrderDocument back(moduleOf("frmPurchaseOrder"));
    ASSERT_EQ(back.open(no), QString());
    ASSERT_EQ(back.detail.rowCount(), 2);
    EXPECT_EQ(money(back.detail, "Price", 1), *Currency::parse(u"7.5"));
    EXPECT_EQ(cell(back.master, "SupplierName"), QStringLiteral("甲供应商"));
    EXPECT_EQ(money(back.master, "TotalAmount"), *Currency::fromUnits(45));

    // The list finds it, one row per document.
    w->btnSearchOrderListClick();
    // The search fills dtsOrderList with one row for the saved document, although it has two
    // detail lines.
    EXPECT_EQ(w->dtsOrderList.rowCount(), 1);

    // The next new document copies the supplier of this one, with its floating note.
    pressButtonKey(w, w->btnAdd);
    ASSERT_EQ(w->mode(), OrderMode::New);
    // The supplier is copied from the last saved document, and the first floating note names that
    // document's number.
    EXPECT_EQ(cell(w->document()->master, "SupplierNo"), supplier);
    ASSERT_FALSE(w->lastDefaultNotes.isEmpty());
    EXPECT_TRUE(w->lastDefaultNotes.first().contains(QString::number(no)));
    // Cancelling a new document returns to browsing the document saved before it.
    pressButtonKey(w, w->btnCancel);
    EXPECT_EQ(w->mode(), OrderMode::Browse);
    EXPECT_EQ(w->document()->orderNo(), no);
}

TEST_F(DocumentWindowTest, AStaleSaveIsRefusedAndTheWindowKeepsEditing)
{
    // The stored document has two rows, of quantities 3 and 4.
    const qint64 no = saveNew({3, 4});
    TfrmBaseOrder *a = openWindow("frmPurchaseOrder");
    TfrmBaseOrder *b = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(a && b);
    // Both windows load the same stored version before either edits.
    a->SwitchPageAndOpenOrderNo(QString::number(no));
    b->SwitchPageAndOpenOrderNo(QString::number(no));
    b->btnEditClick();
    ASSERT_EQ(b->mode(), OrderMode::Edit);
    setMaster(b, QStringLiteral("Remark"), QStringLiteral("乙的修改"));
    // Window b changes the remark and drops a row but does not save yet.
    b->document()->removeDetailRow(0);

    a->btnEditClick();
    ASSERT_EQ(a->mode(), OrderMode::Edit);
    setMaster(a, QStringLiteral("Remark"), QStringLiteral("甲的修改"));
    // Window a saves first, so the version b loaded is no longer the stored one.
    EXPECT_TRUE(a->btnSaveClick());
    EXPECT_EQ(a->mode(), OrderMode::Browse);

    // Cleared so that the only message counted is b's refusal.
    shownMessages.clear();
    EXPECT_FALSE(b->btnSaveClick());
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(shownMessages.first(), remote::HintTextOfName(QStringLiteral("SaveHint_EditByOthers")));
    // The refused window stays in Edit mode with its own remark and single row, so nothing typed
    // is lost.
    EXPECT_EQ(b->mode(), OrderMode::Edit);
    EXPECT_EQ(cell(b->document()->master, "Remark"), QStringLiteral("乙的修改"));
    EXPECT_EQ(b->document()->detail.rowCount(), 1);

    // Cancel reloads what is stored.
    b->btnCancelClick();
    // Cancel shows a's stored remark and both stored rows again.
    EXPECT_EQ(cell(b->document()->master, "Remark"), QStringLiteral("甲的修改"));
    EXPECT_EQ(b->document()->detail.rowCount(), 2);
}

TEST_F(DocumentWindowTest, NavigationAndDeleteFollowTheAuditFilter)
{
    TfrmBaseOrder *empty = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(empty);
    // With no documents stored, navigating with each of 1 to 4 leaves no record loaded.
    for (int d = 1; d <= 4; ++d) {
        empty->NavigateOrderNo(d);
        EXPECT_FALSE(empty->document()->hasRecord()) << d;
    }
    empty->close();

    // The three documents are saved in this order, and navigation below is expected to follow it.
    const qint64 first = saveNew({1}, QStringLiteral("一"));
    const qint64 second = saveNew({2}, QStringLiteral("二"));
    const qint64 third = saveNew({3}, QStringLiteral("三"));
    TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(w);
    // The window opens on the list, with the first unaudited document loaded behind it.
    EXPECT_EQ(w->document()->orderNo(), first) << "the first unaudited document is loaded behind the list";
    EXPECT_EQ(w->dtsOrderList.rowCount(), 3);
    w->SwitchContainer_OneOrderBetweenOrderList();
    EXPECT_FALSE(w->isShowingOrderList());

    // First and last clamp: previous at the first document and next at the last leave the document
    // unchanged.
    w->btnPreviousOrder->click();
    EXPECT_EQ(w->document()->orderNo(), first) << "previous stays at the first";
    w->btnNextOrder->click();
    EXPECT_EQ(w->document()->orderNo(), second);
    w->btnLastOrder->click();
    EXPECT_EQ(w->document()->orderNo(), third);
    w->btnNextOrder->click();
    EXPECT_EQ(w->document()->orderNo(), third) << "next stays at the last";
    w->btnFirstOrder->click();
    EXPECT_EQ(w->document()->orderNo(), first);

    // Audit the first: the unaudited filter skips it, the audited one finds only it.
    ASSERT_TRUE(w->auditOrder(true));
    EXPECT_TRUE(w->document()->isAudited());
    EXPECT_FALSE(w->btnEdit->isVisibleTo(w));
    EXPECT_FALSE(w->btnDelete->isVisibleTo(w));
    EXPECT_TRUE(w->btnUnaudit->isVisibleTo(w));
    // The handler is called directly after setting the index, so the test does not depend on the
    // combo box signal. Index 2 is expected to load only the audited first document, and index 1
    // the first remaining unaudited one, the second.
    w->ComboBoxAuditFlag->setCurrentIndex(2);
    w->ComboBoxAuditFlagChanged(2);
    EXPECT_EQ(w->document()->orderNo(), first);
    w->ComboBoxAuditFlag->setCurrentIndex(1);
    w->ComboBoxAuditFlagChanged(1);
    EXPECT_EQ(w->document()->orderNo(), second);

    // Delete asks, then lands on the first remaining unaudited document.
    shownMessages.clear();
    // The confirmation question is answered by the SetUp's OK. Because the first document is
    // audited and the second is gone, the window lands on the third.
    pressButtonKey(w, w->btnDelete);
    ASSERT_FALSE(shownMessages.isEmpty());
    EXPECT_TRUE(shownMessages.first().contains(QStringLiteral("确定要删除该资料吗？")));
    EXPECT_EQ(w->document()->orderNo(), third);
    OrderDocument gone(moduleOf("frmPurchaseOrder"));
    // Opening a deleted number is not an error; it gives a document without a record.
    ASSERT_EQ(gone.open(second), QString());
    EXPECT_FALSE(gone.hasRecord());
}

TEST_F(DocumentWindowTest, AMonthDocumentIsRefusedForAnExistingYearAndMonth)
{
    TfrmBaseOrder *w = openWindow("frmFixedExpenseOrder");
    ASSERT_TRUE(w);
    // The business year and month are compared with the server's date, not the client clock.
    const QDate today = remote::ServerGetServerDateTime().date();
    const TModuleClass &m = moduleOf("frmFixedExpenseOrder");
    // One detail row: fixed expense 1, account 1 and payment amount 10, keyed by the module's own
    // field names.
    const QHash<QString, QVariant> row{{QStringLiteral("FixedExpenseNo"), 1}, {m.AccountNoField, 1}, {m.AccountPaymentAmountField, 10}};
    // CreateAndSaveOrder takes master values and detail rows and returns the new number, or 0 when
    // the save is refused.
    const qint64 first = w->CreateAndSaveOrder({{QStringLiteral("AccountNo"), 1}}, {row});
    ASSERT_GT(first, 0) << w->OrderDataToEdit.Error.toStdString() << shownMessages.join(u'\n').toStdString();
    EXPECT_EQ(cell(w->document()->master, "BusinessYear"), QString::number(today.year()));
    EXPECT_EQ(cell(w->document()->master, "BusinessMonth"), QString::number(today.month()));

    shownMessages.clear();
    // The request count is taken before the second attempt so that any request it sends would show
    // up.
    const int saves = requestsOf("InterfaceApplyUpdateOrder");
    // A second document for the same year and month is refused before any save request is sent.
    // The window stays in New mode and the refusal text is in both shownMessages and
    // OrderDataToEdit.Error.
    EXPECT_EQ(w->CreateAndSaveOrder({{QStringLiteral("AccountNo"), 1}}, {row}), 0);
    EXPECT_EQ(shownMessages, QStringList{OrderSaveChecks::yearMonthExistsText()});
    EXPECT_EQ(w->OrderDataToEdit.Error, OrderSaveChecks::yearMonthExistsText());
    EXPECT_FALSE(w->OrderDataToEdit.Saved);
    EXPECT_EQ(requestsOf("InterfaceApplyUpdateOrder"), saves) << "a refused check sends nothing";
    EXPECT_EQ(w->mode(), OrderMode::New);
}

TEST_F(DocumentWindowTest, TheUnattendedSaveHandsBackTheNumberAndCloses)
{
    TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(w);
    // The direct call returns the number, marks OrderDataToEdit as Saved and leaves the saved
    // two-row document loaded.
    const qint64 no = w->CreateAndSaveOrder({{QStringLiteral("SupplierNo"), supplier.toInt()}, {QStringLiteral("WarehouseNo"), 1}},
                                            {line(0, 2), line(1, 1)});
    ASSERT_GT(no, 0) << w->OrderDataToEdit.Error.toStdString();
    EXPECT_TRUE(w->OrderDataToEdit.Saved);
    EXPECT_EQ(w->document()->orderNo(), no);
    EXPECT_EQ(w->document()->detail.rowCount(), 2);

    // Handed in before the window shows: created and saved after the show, then closed.
    RegisterDocumentWindowClass();
    TfrmBase *form = nullptr;
    ASSERT_TRUE(CreateModuleForm(form, QStringLiteral("frmPurchaseOrder")));
    auto *other = qobject_cast<TfrmBaseOrder *>(form);
    other->MP = FindModuleByCode(QStringLiteral("frmPurchaseOrder"));
    // The values are handed in before the window shows; EditAfterFormShow makes the window create
    // and save the document itself after showing. The 8000 ms wait covers the server round trip.
    other->OrderDataToEdit.MasterValues = {{QStringLiteral("SupplierNo"), supplier.toInt()}, {QStringLiteral("WarehouseNo"), 1}};
    other->OrderDataToEdit.DetailRows = {line(0, 1)};
    other->OrderDataToEdit.EditAfterFormShow = true;
    other->showFree();
    ASSERT_TRUE(waitFor([other] { return other->OrderDataToEdit.Saved; }, 8000));
    // Numbers run on from the previous save, so this one is no + 1.
    EXPECT_EQ(other->OrderDataToEdit.SavedOrderNo, no + 1);
    // A successful unattended save hides the window.
    EXPECT_TRUE(waitFor([other] { return !other->isVisible(); }));

    // A refused one stays open and says why.
    TfrmBase *third = nullptr;
    ASSERT_TRUE(CreateModuleForm(third, QStringLiteral("frmPurchaseOrder")));
    auto *refused = qobject_cast<TfrmBaseOrder *>(third);
    // Reuses the module of the previous window.
    refused->MP = other->MP;
    // A line of quantity −1 at price −10, giving amount 10. The save is refused: the window stays
    // visible with an Error starting with "错误：(2)" and Saved false.
    refused->OrderDataToEdit.DetailRows = {line(0, -1, QStringLiteral("-10"))};
    refused->OrderDataToEdit.EditAfterFormShow = true;
    refused->showFree();
    ASSERT_TRUE(waitFor([refused] { return !refused->OrderDataToEdit.Error.isEmpty(); }, 8000));
    EXPECT_FALSE(refused->OrderDataToEdit.Saved);
    EXPECT_TRUE(refused->isVisible());
    EXPECT_TRUE(refused->OrderDataToEdit.Error.startsWith(QStringLiteral("错误：(2)")));
}

TEST_F(DocumentWindowTest, SaveOnCloseKeepsAWindowWhoseSaveFailed)
{
    const qint64 no = saveNew({1});
    TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(w);
    w->SwitchPageAndOpenOrderNo(QString::number(no));
    w->btnEditClick();
    ASSERT_EQ(w->mode(), OrderMode::Edit);
    // A window in Edit mode counts as holding unsaved data.
    EXPECT_EQ(FormsWithUnsavedData({w}), QList<TfrmBase *>{w});
    // Clearing the supplier makes the save on close fail.
    setMaster(w, QStringLiteral("SupplierNo"), QVariant());

    TfrmBase *left = nullptr;
    // The failed save keeps the window open: it is returned through left and stays in Edit mode.
    EXPECT_EQ(CheckUnsavedData({w}, &left), UnsavedDecision::StayOpen);
    EXPECT_EQ(left, w);
    EXPECT_EQ(w->mode(), OrderMode::Edit);

    setMaster(w, QStringLiteral("SupplierNo"), supplier.toInt());
    // With the supplier restored the save succeeds, the decision is Close and the window is back
    // in Browse mode.
    EXPECT_EQ(CheckUnsavedData({w}, &left), UnsavedDecision::Close);
    EXPECT_EQ(w->mode(), OrderMode::Browse);
}

TEST_F(DocumentWindowTest, PrintCountsAfterAPrintAndShowsIt)
{
    const qint64 no = saveNew({1});
    TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(w);
    w->SwitchPageAndOpenOrderNo(QString::number(no));
    int printed = 0;
    // The hook stands in for real printing; the increment makes it return true on every call.
    // TearDown clears it. After two prints both the document's count and the button caption show
    // 2.
    TfrmBaseOrder::setPrintHook([&printed](TfrmBaseOrder *) { return ++printed > 0; });
    w->btnPrintClick();
    w->btnPrintClick();
    EXPECT_EQ(printed, 2);
    EXPECT_EQ(w->document()->printedCount(), 2);
    EXPECT_TRUE(w->btnPrint->text().startsWith(QStringLiteral("已打印(2)")));
}

}

namespace {

TEST_F(DocumentWindowTest, ARetailDocumentStartsWithTheFirstCustomer)
{
    // The library may hold other customers, so the expected value is read from the library's first
    // row, not from C9.
    addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("C9")}, {QStringLiteral("CustomerName"), QStringLiteral("乙客户")}});
    TfrmBaseOrder *w = openWindow("frmRetailOrder");
    ASSERT_TRUE(w);
    // The retail window is expected to have no export button at all.
    EXPECT_FALSE(w->btnExport) << "retail documents export nothing";
    w->btnAddClick();
    ASSERT_EQ(w->mode(), OrderMode::New);
    LibraryLookup library;
    const DataSet *customers = library.libraryTable(moduleOf("frmCustomer").ModuleNo);
    ASSERT_TRUE(customers && customers->rowCount() > 0);
    const QString field = moduleOf("frmRetailOrder").CustomerNoField;
    // cell takes a C string, so the module's customer field name is converted to Latin-1.
    EXPECT_EQ(cell(w->document()->master, field.toLatin1().constData()), customers->keyText(0, customers->fieldIndex(field)));
}

TEST_F(DocumentWindowTest, FinanceColumnsAreHiddenFromEmployeesWithoutTheRight)
{
    // The login is changed before the window opens so that the grid is built for an employee
    // without the finance right.
    loginState().EmployeeSystemFlag = false;
    loginState().EmployeeCanViewFinance = false;
    loginState().EmployeeName = QStringLiteral("张三");
    TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(w);
    const int amount = w->dbgOrderDetail->gridColumn(QStringLiteral("Amount"));
    ASSERT_GE(amount, 0);
    // Amount is hidden while Quantity stays visible.
    EXPECT_TRUE(w->dbgOrderDetail->isColumnHidden(amount));
    EXPECT_FALSE(w->dbgOrderDetail->isColumnHidden(w->dbgOrderDetail->gridColumn(QStringLiteral("Quantity"))));
    // The wait succeeds once any visible floating message names the missing right.
    ASSERT_TRUE(waitFor([] {
        for (TfrmFloatMessage *m : floatMessagePool())
            if (m->isVisible() && m->text().contains(QStringLiteral("权限名称:【允许查看财务字段】")))
                return true;
        return false;
    }));
    // Without rights nothing can be added.
    EXPECT_FALSE(w->btnAdd->isEnabled());
}

}

namespace {

TEST_F(DocumentWindowTest, ADocumentInUseIsNotDeletedAndTheMessageNamesItsUser)
{
    // A purchase plan and a purchase order made from it.
    const TModuleClass &plan = moduleOf("frmPurchasePlanOrder");
    const TModuleClass &purchase = moduleOf("frmPurchaseOrder");
    OrderDocument planDoc(plan);
    ASSERT_EQ(planDoc.open(0), QString());
    planDoc.startNew(QDateTime::currentDateTime(), 1);
    planDoc.setMasterValue(plan.SupplierNoField, supplier.toInt());
    planDoc.setMasterValue(plan.WarehouseNoField, 1);
    // The plan line uses the plan module's own field names: 2 × 10 = 20.
    planDoc.appendDetailRow({{QStringLiteral("GoodsNo"), goods[0].toInt()}, {QStringLiteral("ColorNo"), basics.red.toInt()},
                             {QStringLiteral("SizeNo"), basics.sizes[0].toInt()}, {plan.QuantityField, 2}, {plan.PriceField, 10},
                             {plan.AmountField, 20}});
    const OrderSaveResult planSaved = SaveOrder(planDoc, 1);
    ASSERT_TRUE(planSaved.saved) << planSaved.finding.message.toStdString();

    TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(w);
    // The purchase order is linked to the plan through the module's parent number field.
    const qint64 child = w->CreateAndSaveOrder({{QStringLiteral("SupplierNo"), supplier.toInt()}, {QStringLiteral("WarehouseNo"), 1},
                                                {purchase.ParentOrderNoField, planSaved.orderNo}},
                                               {line(0, 2)});
    ASSERT_GT(child, 0) << w->OrderDataToEdit.Error.toStdString();

    // Edit always reads the stored document first: a change saved elsewhere is there.
    OrderDocument elsewhere(purchase);
    ASSERT_EQ(elsewhere.open(child), QString());
    elsewhere.setMasterValue(QStringLiteral("Remark"), QStringLiteral("别处改的"));
    // The document is changed and saved outside the window after the window loaded it. Edit must
    // show that remark, so it reads the stored document again.
    ASSERT_TRUE(SaveOrder(elsewhere, 1).saved);
    w->btnEditClick();
    EXPECT_EQ(cell(w->document()->master, "Remark"), QStringLiteral("别处改的"));
    w->btnCancelClick();

    TfrmBaseOrder *p = openWindow("frmPurchasePlanOrder");
    ASSERT_TRUE(p);
    p->SwitchPageAndOpenOrderNo(QString::number(planSaved.orderNo));
    shownMessages.clear();
    // Deleting the plan is refused because the purchase order uses it. Two messages are expected,
    // and the second names the purchase module's translated name and the child's number.
    p->btnDeleteClick();
    ASSERT_EQ(shownMessages.size(), 2) << shownMessages.join(u'\n').toStdString();
    EXPECT_TRUE(shownMessages[1].contains(TranslateText(purchase.ModuleName))) << shownMessages[1].toStdString();
    EXPECT_TRUE(shownMessages[1].contains(QString::number(child))) << shownMessages[1].toStdString();
    EXPECT_EQ(p->document()->orderNo(), planSaved.orderNo) << "the plan stays open";
    OrderDocument still(plan);
    ASSERT_EQ(still.open(planSaved.orderNo), QString());
    EXPECT_TRUE(still.hasRecord());
}

}

namespace {

TEST_F(DocumentWindowTest, TheListFiltersAsTypedAndADoubleClickOpensTheDocument)
{
    // The first document has two detail lines, yet the list shows one row per document.
    saveNew({1, 2}, QStringLiteral("春季补货"));
    const qint64 wanted = saveNew({3}, QStringLiteral("秋季补货"));
    TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isShowingOrderList());
    ASSERT_EQ(w->dbgOrderList->visibleRows().size(), 2) << "one row per document";

    // The list module's remark input ("备注").
    TFieldControl *remark = nullptr;
    // Takes the first control captioned 备注 on the list's search panel; the !remark check keeps
    // later matches from replacing it.
    for (TFieldControl *c : TFieldPanel::find(w->pnlOrderListSearchControl)->controls())
        if (c->field().FieldCaption == QStringLiteral("备注") && !remark)
            remark = c;
    ASSERT_TRUE(remark);
    auto *input = qobject_cast<QLineEdit *>(remark->input());
    ASSERT_TRUE(input);
    // Typing filters the list at once, with no search button pressed.
    input->setText(QStringLiteral("秋季"));
    ASSERT_EQ(w->dbgOrderList->visibleRows().size(), 1);
    // visibleRows holds row indexes into dtsOrderList, so the order number is read through it.
    const int row = w->dbgOrderList->visibleRows()[0];
    EXPECT_EQ(cell(w->dtsOrderList, "OrderNo", row), QString::number(wanted));

    // A double-click on the row's first cell.
    emit w->dbgOrderList->doubleClicked(w->dbgOrderList->model()->index(0, 0));
    EXPECT_FALSE(w->isShowingOrderList());
    EXPECT_EQ(w->document()->orderNo(), wanted);
    // Clearing the input shows both documents again.
    input->clear();
    EXPECT_EQ(w->dbgOrderList->visibleRows().size(), 2);
}

}
