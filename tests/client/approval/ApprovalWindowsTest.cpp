// Approval through the real windows against one server, with three employees each on their own
// session: A sets two steps in the step editor, B approves from the pending list, C rejects then
// approves, A audits; the history and the pending badge follow.
#include "client/documents/DocumentTestSupport.h"

#include "client/approval/ApprovalSteps.h"
#include "client/approval/PendingApprovals.h"
#include "client/approval/TfrmOrderAuditProcedureAudit.h"
#include "client/approval/TfrmOrderAuditProcedureEdit.h"
#include "client/approval/TfrmShowDataGrid.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/documents/OrderSave.h"
#include "client/selection/SelectionTestSupport.h"
#include "client/selection/TfrmSelectBaseData.h"
#include "client/windows/base/ClickLabel.h"
#include "support/TestCalls.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Extends the document fixture with a customer, a department, two employees who can log in and two
// approval kinds. It also sets up three client identities: A is the fixture's own session as
// employee 1, while B and C each hold a session of their own.
class ApprovalWindowsTest : public DocumentTest
{
protected:
    // One client's identity: its server session, its employee number and the name that approval
    // remarks show.
    struct Client
    {
        qint64 session = 0;
        int employee = 0;
        QString name;
    };

    void SetUp() override
    {
        DocumentTest::SetUp();
        addTradeBasics();
        customer = addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("C1")},
                                             {QStringLiteral("CustomerName"), QStringLiteral("甲客户")}});
        const QString department = addRecord("frmDepartment", {{QStringLiteral("DepartmentCode"), QStringLiteral("D9")},
                                                               {QStringLiteral("DepartmentName"), QStringLiteral("销售部")}});
        // Both employees are in the sales department and may log in, with the same text as code
        // and name. Their record keys are stored in employees in that order, so index 0 is 乙 and
        // index 1 is 丙.
        for (const char *name : {"乙", "丙"})
            employees << addRecord("frmEmployee", {{QStringLiteral("EmployeeCode"), QString::fromUtf8(name)},
                                                   {QStringLiteral("EmployeeName"), QString::fromUtf8(name)},
                                                   {QStringLiteral("DepartmentNo"), department},
                                                   {QStringLiteral("CanLoginSystem"), QStringLiteral("1")},
                                                   {QStringLiteral("SystemFlag"), QStringLiteral("1")}});
        // The kind's name becomes the approve button's caption: 审批 for the first step, 复核 for the
        // second.
        kinds << addRecord("frmAuditProcedureType", {{QStringLiteral("AuditProcedureTypeCode"), QStringLiteral("01")},
                                                     {QStringLiteral("AuditProcedureTypeName"), QStringLiteral("审批")},
                                                     {QStringLiteral("BackgroundColor"), QStringLiteral("13158655")}});
        kinds << addRecord("frmAuditProcedureType", {{QStringLiteral("AuditProcedureTypeCode"), QStringLiteral("02")},
                                                     {QStringLiteral("AuditProcedureTypeName"), QStringLiteral("复核")},
                                                     {QStringLiteral("BackgroundColor"), QStringLiteral("65280")}});
        // The base-data library is synced for these tables so the pop-ups and grids see the
        // records just added.
        for (const char *code : {"frmDepartment", "frmEmployee", "frmAuditProcedureType"})
            cache::baseDataLibrary().syncTable(GetModuleByCode(QString::fromLatin1(code))->ModuleNo);

        // A reuses the session the fixture already opened and acts as employee 1.
        a = {loginState().UserDatabaseCode, 1, QStringLiteral("管理员")};
        protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
        // B and C each open a session and log in as their employee on it. An assertion failure
        // here ends the set-up.
        for (int i = 0; i < 2; ++i) {
            Client &x = i == 0 ? b : c;
            x = {openSession(rpc, QStringLiteral("docs"), QStringLiteral("pw")), employees[i].toInt(), i == 0 ? QStringLiteral("乙") : QStringLiteral("丙")};
            ASSERT_GT(x.session, 0);
            become(x);
            ASSERT_EQ(remote::InterfaceEmployeeLogin(x.employee, QString()), 0);
        }
        // The set-up ends as A. Every pending count sent out is stored in badge, and every message
        // dialog is answered with OK.
        become(a);
        setPendingCountReceiver([this](int n) { badge = n; });
        answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    }

    void TearDown() override
    {
        // The badge receiver captures this test, so it and the editor's chooser are cleared before
        // the fixture's own tear-down.
        setPendingCountReceiver({});
        TfrmOrderAuditProcedureEdit::setChooser({});
        DocumentTest::TearDown();
    }

    // The program as that employee's client sees it.
    static void become(const Client &x)
    {
        // Switches the process-wide login state to x's session and employee, which the server
        // calls that follow then use.
        loginState().UserDatabaseCode = x.session;
        loginState().EmployeeNo = x.employee;
        loginState().EmployeeName = x.name;
        loginState().EmployeeSystemFlag = true;
    }

    // The next selection pop-up chooses the record with that key.
    static void chooseInPopup(const QString &key)
    {
        // Arms a handler for the next modal window. The window must be a selection window that can
        // locate the key; it then chooses that row, and the test fails otherwise.
        whenModalShows([key](QWidget *modal) {
            auto *selector = qobject_cast<TfrmSelectBaseData *>(modal);
            ASSERT_TRUE(selector);
            ASSERT_TRUE(selector->locateKey(key));
            selector->choose();
        });
    }

    static void clickButton(QAbstractButton *button)
    {
        // The click goes through the window at the button's centre, as a user's would. Pending
        // events are processed so the click's effects are in place before the next check.
        ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
        clickThroughWindow(button, button->rect().center());
        QApplication::processEvents();
    }

    static void clickCell(QTableWidget *grid, int row, int column)
    {
        // Clicks the centre of the cell through the grid's viewport, which is where the table
        // takes mouse input.
        clickThroughWindow(grid->viewport(), grid->visualRect(grid->model()->index(row, column)).center());
        QApplication::processEvents();
    }

    // A step added in the editor: the employee pop-up opens at once, the kind through its cell.
    void addStep(TfrmOrderAuditProcedureEdit *editor, const QString &employee, const QString &kind)
    {
        // The employee handler is armed before Add because Add opens the employee pop-up at once.
        // The kind is chosen afterwards by making the new last row's kind cell current and
        // pressing Return.
        chooseInPopup(employee);
        clickButton(editor->btnAdd);
        const int row = editor->gridData->rowCount() - 1;
        chooseInPopup(kind);
        editor->gridData->setCurrentCell(row, editor->gridColumnOf(QStringLiteral("AuditProcedureTypeName")));
        keyThroughWindow(editor, Qt::Key_Return);
    }

    // Keys of the records made in the set-up, as text. Badge stays -1 until a pending count
    // arrives.
    QString customer;
    QStringList employees, kinds;
    Client a, b, c;
    int badge = -1;
};

TEST_F(ApprovalWindowsTest, TwoStepsApprovedRejectedApprovedThenAudited)
{
    // Stock for the sale, then the sale itself.
    OrderDocument purchase(moduleOf("frmPurchaseOrder"));
    // A purchase of 5 is saved and audited first so the warehouse has stock for the sale of 2.
    ASSERT_EQ(purchase.open(0), QString());
    purchase.startNew(QDateTime::currentDateTime(), 1);
    purchase.setMasterValue(QStringLiteral("SupplierNo"), supplier.toInt());
    purchase.setMasterValue(QStringLiteral("WarehouseNo"), 1);
    purchase.appendDetailRow(line(0, 5));
    const OrderSaveResult bought = SaveOrder(purchase, 1);
    ASSERT_TRUE(bought.saved);
    int useModule = 0;
    QString key, field;
    QByteArray changed;
    // The outputs of the audit call are not checked here.
    ASSERT_EQ(remote::InterfaceAuditOrder(purchase.module().ModuleNo, bought.orderNo, 1, true, useModule, key, field, changed), 0);
    OrderDocument sale(moduleOf("frmSaleOrder"));
    ASSERT_EQ(sale.open(0), QString());
    sale.startNew(QDateTime::currentDateTime(), 1);
    sale.setMasterValue(QStringLiteral("CustomerNo"), customer.toInt());
    sale.setMasterValue(QStringLiteral("WarehouseNo"), 1);
    sale.appendDetailRow(line(0, 2));
    const OrderSaveResult sold = SaveOrder(sale, 1);
    ASSERT_TRUE(sold.saved) << sold.finding.message.toStdString();

    // A: the approval button of a document without steps opens the step editor.
    TfrmBaseOrder *w = openWindow("frmSaleOrder");
    ASSERT_TRUE(w && w->btnAuditProcedure);
    w->SwitchPageAndOpenOrderNo(QString::number(sold.orderNo));
    // With no steps, the approval button shows only its caption and opens the step editor.
    EXPECT_EQ(w->btnAuditProcedure->text(), QStringLiteral("审核流程"));
    clickButton(w->btnAuditProcedure);
    TfrmOrderAuditProcedureEdit *editor = TfrmOrderAuditProcedureEdit::instance();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("【销售单】 %1 - 【审核流程】 设置").arg(sold.orderNo));
    // Copy-last is offered because the document has no steps yet.
    EXPECT_TRUE(editor->btnCopyLastOne->isVisible());
    addStep(editor, employees[0], kinds[0]);
    addStep(editor, employees[1], kinds[1]);
    ASSERT_EQ(editor->gridData->rowCount(), 2);
    const int department = editor->gridColumnOf(QStringLiteral("AuditorDepartmentName"));
    // The department column is filled from the chosen employee's record.
    EXPECT_EQ(editor->gridData->item(0, department)->text(), QStringLiteral("销售部"));
    EXPECT_EQ(editor->gridData->item(1, editor->gridColumnOf(QStringLiteral("AuditorName")))->text(), QStringLiteral("丙"));
    // Saving closes the editor and puts both steps on the document. The button then names the
    // first pending approver, and audit stays hidden until the last step is approved.
    clickButton(editor->btnSave);
    EXPECT_FALSE(editor->isVisible()) << editor->lastMessage.toStdString();
    EXPECT_EQ(editor->lastMessage, QStringLiteral("【保存】：\r\n成功。"));
    ASSERT_EQ(w->document()->steps.rowCount(), 2);
    EXPECT_EQ(w->btnAuditProcedure->text(), QStringLiteral("审核流程\r\n乙【待审批】"));
    EXPECT_FALSE(w->btnAudit->isVisibleTo(w)) << "audit waits for the last step";

    // B: one document waits; its kind opens the document and the approval window.
    become(b);
    // B's pending list holds this one sale and the badge shows 1. Clicking its kind cell removes
    // the row, drops the badge to 0 and opens the approval window for the document.
    ShowMyPendingApprovals(false);
    TfrmMyPendingAuditProcedureOrder *pending = TfrmMyPendingAuditProcedureOrder::instance();
    ASSERT_TRUE(pending->isVisible());
    ASSERT_EQ(pending->gridData->rowCount(), 1);
    EXPECT_EQ(badge, 1);
    EXPECT_EQ(pending->gridData->item(0, pending->kindColumn())->text(), QStringLiteral("审批"));
    clickCell(pending->gridData, 0, pending->kindColumn());
    EXPECT_EQ(pending->gridData->rowCount(), 0);
    EXPECT_EQ(badge, 0);
    TfrmOrderAuditProcedureAudit *approval = TfrmOrderAuditProcedureAudit::instance();
    ASSERT_TRUE(approval->isVisible());
    EXPECT_EQ(approval->windowTitle(), QStringLiteral("【销售单】 %1 - 审核流程").arg(sold.orderNo));
    EXPECT_EQ(approval->btnApprove->text(), QStringLiteral("审批"));
    EXPECT_TRUE(approval->btnReject->isVisible());
    EXPECT_FALSE(approval->btnCancelApprove->isVisible());
    // The remark is set with a space at each end; the card later shows it without the trailing
    // space.
    approval->MemoRemark->setPlainText(QStringLiteral(" 同意 "));  // typed through an input method
    clickButton(approval->btnApprove);
    EXPECT_EQ(approval->lastMessage, QStringLiteral("审批：成功。"));
    EXPECT_FALSE(approval->isVisible());

    // B sees the green card and may take the approval back; C is now the one asked.
    clickButton(w->btnAuditProcedure);
    ASSERT_TRUE(approval->isVisible());
    EXPECT_TRUE(approval->RecordPanelList[0]->isApproved());
    EXPECT_TRUE(approval->AuditFlagControlList[0]->isVisible());
    EXPECT_TRUE(approval->RemarkControlList[0]->toPlainText().contains(QStringLiteral("【批准】")));
    EXPECT_TRUE(approval->RemarkControlList[0]->toPlainText().endsWith(QStringLiteral(" 同意")));
    EXPECT_FALSE(approval->btnApprove->isVisible());
    EXPECT_TRUE(approval->btnCancelApprove->isVisible());
    approval->close();

    // C rejects with a reason, then approves.
    become(c);
    // C's refreshed pending count is 1 and reaches the badge. The document window is refreshed
    // before its button is used as C.
    EXPECT_EQ(RefreshMyPendingApprovals(), 1);
    EXPECT_EQ(badge, 1);
    w->btnRefreshClick();
    clickButton(w->btnAuditProcedure);
    ASSERT_TRUE(approval->isVisible());
    EXPECT_EQ(approval->btnApprove->text(), QStringLiteral("复核"));
    // The pending marker sits on the second card, offset from that card's position by (160, -8).
    EXPECT_EQ(approval->ApprovalPendingControl->pos(), ApprovalSteps::cardPosition(1) + QPoint(224 - 64, -8));
    approval->MemoRemark->setPlainText(QStringLiteral("数量不对"));
    // The rejection succeeds and the step stays unapproved. Its card remark now holds the
    // rejection by 丙 followed by the reason.
    clickButton(approval->btnReject);
    EXPECT_EQ(approval->lastMessage, QStringLiteral("驳回：成功。"));
    clickButton(w->btnAuditProcedure);
    EXPECT_TRUE(approval->RemarkControlList[1]->toPlainText().contains(QStringLiteral("【驳回】丙 "))) << approval->RemarkControlList[1]->toPlainText().toStdString();
    EXPECT_TRUE(approval->RemarkControlList[1]->toPlainText().endsWith(QStringLiteral(" 数量不对")));
    EXPECT_FALSE(approval->RecordPanelList[1]->isApproved());
    // C then approves the same step, which clears the badge and leaves nothing on the document
    // waiting for approval.
    clickButton(approval->btnApprove);
    EXPECT_EQ(badge, 0);
    EXPECT_FALSE(w->document()->approvalPending());

    // A audits; the steps can no longer change.
    become(a);
    // Back as A after a refresh, no step is pending, so the button shows only its caption and
    // audit is offered.
    w->btnRefreshClick();
    EXPECT_EQ(w->btnAuditProcedure->text(), QStringLiteral("审核流程"));
    ASSERT_TRUE(w->btnAudit->isVisibleTo(w));
    pressButtonKey(w, w->btnAudit);
    ASSERT_TRUE(w->document()->isAudited());
    // Once the document is audited, the approval window offers no edit, cancel or approve, and
    // shows no pending marker.
    clickButton(w->btnAuditProcedure);
    ASSERT_TRUE(approval->isVisible());
    EXPECT_FALSE(approval->btnEditOrderAuditProcedure->isVisible());
    EXPECT_FALSE(approval->btnCancelApprove->isVisible());
    EXPECT_FALSE(approval->btnApprove->isVisible());
    EXPECT_FALSE(approval->ApprovalPendingControl->isVisible());

    // The history: every approval action, oldest first.
    approval->lblAuditRecord->click();
    TfrmShowDataGrid *history = TfrmShowDataGrid::instance();
    ASSERT_TRUE(history->isVisible());
    EXPECT_EQ(history->windowTitle(), QStringLiteral("【审核】记录"));
    // Three records: B's approval, C's rejection with its remark, then C's approval.
    ASSERT_EQ(history->DataGrid->rowCount(), 3);
    const DataSet &records = history->DatasetBase;
    EXPECT_EQ(records.keyText(0, records.fieldIndex(u"AuditorName")), QStringLiteral("乙"));
    EXPECT_EQ(records.keyText(1, records.fieldIndex(u"Remark")), QStringLiteral("数量不对"));
    EXPECT_EQ(records.keyText(2, records.fieldIndex(u"AuditorName")), QStringLiteral("丙"));
}

TEST_F(ApprovalWindowsTest, StepsAreChangedAgainFromTheApprovalWindowAndCheckedBeforeTheSave)
{
    OrderDocument sale(moduleOf("frmSaleOrder"));
    ASSERT_EQ(sale.open(0), QString());
    sale.startNew(QDateTime::currentDateTime(), 1);
    sale.setMasterValue(QStringLiteral("CustomerNo"), customer.toInt());
    sale.setMasterValue(QStringLiteral("WarehouseNo"), 1);
    sale.appendDetailRow(line(0, 1));
    const OrderSaveResult sold = SaveOrder(sale, 1);
    ASSERT_TRUE(sold.saved);
    TfrmBaseOrder *w = openWindow("frmSaleOrder");
    ASSERT_TRUE(w);
    w->SwitchPageAndOpenOrderNo(QString::number(sold.orderNo));
    clickButton(w->btnAuditProcedure);
    TfrmOrderAuditProcedureEdit *editor = TfrmOrderAuditProcedureEdit::instance();
    addStep(editor, employees[0], kinds[0]);
    // A second step without a kind: nothing is sent, the row and the field are named.
    chooseInPopup(employees[1]);
    clickButton(editor->btnAdd);
    clickButton(editor->btnSave);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->lastMessage, QStringLiteral("行号(2)：【审批类型】：此项是必填项。"));
    EXPECT_EQ(w->document()->steps.rowCount(), 0);
    // Deleting that row through its delete icon leaves one complete step, which then saves.
    clickCell(editor->gridData, 1, editor->iconColumn(StepEditModel::IconDelete));
    clickButton(editor->btnSave);
    ASSERT_EQ(w->document()->steps.rowCount(), 1);

    // B approves; A changes the steps again from the approval window: the approved step stays
    // locked, a new step goes after it, and the server takes the steps as they were loaded.
    become(b);
    // After B approves, A is offered audit because the only step is approved.
    w->btnRefreshClick();
    clickButton(w->btnAuditProcedure);
    TfrmOrderAuditProcedureAudit *approval = TfrmOrderAuditProcedureAudit::instance();
    clickButton(approval->btnApprove);
    become(a);
    w->btnRefreshClick();
    EXPECT_TRUE(w->btnAudit->isVisibleTo(w)) << "the only step is approved";
    clickButton(w->btnAuditProcedure);
    ASSERT_TRUE(approval->isVisible());
    EXPECT_FALSE(approval->btnApprove->isVisible());
    // Edit in the approval window closes that window and opens the editor. There, copy-last is
    // hidden and the approved row cannot be deleted.
    clickButton(approval->btnEditOrderAuditProcedure);
    EXPECT_FALSE(approval->isVisible());
    ASSERT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->btnCopyLastOne->isVisible()) << "the document has steps";
    clickCell(editor->gridData, 0, editor->iconColumn(StepEditModel::IconDelete));
    EXPECT_EQ(editor->gridData->rowCount(), 1) << "an approved step is not deleted";
    // The new step goes after the approved one. After the save, audit is hidden again and the
    // button names 丙 as pending.
    addStep(editor, employees[1], kinds[1]);
    clickButton(editor->btnSave);
    EXPECT_FALSE(editor->isVisible()) << editor->lastMessage.toStdString();
    ASSERT_EQ(w->document()->steps.rowCount(), 2);
    EXPECT_FALSE(w->btnAudit->isVisibleTo(w));
    EXPECT_EQ(w->btnAuditProcedure->text(), QStringLiteral("审核流程\r\n丙【待审批】"));
}

}
