// The payment panel, the payment-row prompt with the number pad and the credit refusal, in real
// document windows against a real server.
#include "client/documents/DocumentTestSupport.h"

#include "client/payments/PaymentHooks.h"
#include "client/payments/TPaymentPanel.h"
#include "client/payments/TfrmInputNumber.h"
#include "client/windows/controls/TDataSource.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace tessaro::test {

namespace {

class PaymentPanelTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        addTradeBasics();
        customer = addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("C1")},
                                             {QStringLiteral("CustomerName"), QStringLiteral("甲客户")},
                                             {QStringLiteral("CreditAmount"), QStringLiteral("1000")}});
        answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
        // Stock to sell from.
        TfrmBaseOrder *buy = openWindow("frmPurchaseOrder");
        ASSERT_TRUE(buy);
        ASSERT_GT(buy->CreateAndSaveOrder({{QStringLiteral("SupplierNo"), supplier.toInt()}, {QStringLiteral("WarehouseNo"), 1}},
                                          {line(0, 200)}),
                  0);
        ASSERT_TRUE(buy->auditOrder(true));
    }

    void TearDown() override
    {
        setPaymentAccountChooser({});
        DocumentTest::TearDown();
    }

    // A document of the customer with one line of goods 0 at 10 (the kind's own column names),
    // saved; audited when `audit`. 0 when the save was refused.
    qint64 trade(const char *code, int quantity, bool audit = true)
    {
        const TModuleClass &m = moduleOf(code);
        TfrmBaseOrder *w = openWindow(code);
        if (!w)
            return 0;
        QHash<QString, QVariant> row = line(0, quantity);
        row.remove(QStringLiteral("Quantity"));
        row.remove(QStringLiteral("Price"));
        row.remove(QStringLiteral("Amount"));
        row.insert(m.QuantityField, quantity);
        row.insert(m.PriceField, 10);
        row.insert(m.AmountField, quantity * 10);
        const qint64 no = w->CreateAndSaveOrder({{m.CustomerNoField, customer.toInt()}, {m.WarehouseNoField, 1}}, {row});
        if (no > 0 && audit) {
            EXPECT_TRUE(w->auditOrder(true)) << shownMessages.join(u'\n').toStdString();
        }
        return no;
    }

    static QString labelText(TPaymentPanel *panel, const char *name)
    {
        auto *l = panel->findChild<QLabel *>(QString::fromLatin1(TPaymentPanel::NameHead) + u'_' + QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    static bool labelShown(TPaymentPanel *panel, const char *name)
    {
        auto *l = panel->findChild<QLabel *>(QString::fromLatin1(TPaymentPanel::NameHead) + u'_' + QString::fromLatin1(name));
        return l && !l->isHidden();
    }

    // A new payment document of the customer in the window (the prompt declined).
    void startPayment(TfrmBaseOrder *w)
    {
        setPaymentAccountChooser([](int, QString &) { return false; });
        w->btnAddClick();
        QApplication::processEvents();
        OrderDocument *doc = w->document();
        doc->setMasterValue(QStringLiteral("CustomerNo"), customer.toInt());
        w->dsMain->notifyValueWritten(doc->masterColumn(QStringLiteral("CustomerNo")), nullptr);
    }

    QString customer;
};

// Limit 1000: a sale of 500 is audited; 600 more is refused by the server, 400 saves and is
// audited; a return of 100. The customer's payment document shows 800 owed; the prompt takes
// the account and the number pad's amount (reference 800); audited, the account holds 800 and
// the customer owes nothing. A second payment then shows the first as paid.
TEST_F(PaymentPanelTest, CustomerPaysWhatTheDocumentsOwe)
{
    ASSERT_GT(trade("frmSaleOrder", 50), 0);
    shownMessages.clear();
    EXPECT_EQ(trade("frmSaleOrder", 60, false), 0);
    ASSERT_FALSE(shownMessages.isEmpty());
    EXPECT_TRUE(shownMessages.last().contains(QStringLiteral("600 + 500 = 1100 > 信用额度【1000】。"))) << shownMessages.last().toStdString();
    ASSERT_GT(trade("frmSaleOrder", 40), 0);
    ASSERT_GT(trade("frmSaleReturnOrder", 10), 0);

    TfrmBaseOrder *w = openWindow("frmCustomerPayOrder");
    ASSERT_TRUE(w);
    TPaymentPanel *panel = PaymentPanelOf(w);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->height(), 200);
    startPayment(w);
    EXPECT_EQ(panel->data().goods.rowCount(), 3);
    EXPECT_EQ(panel->UnpaidAmount(), *Currency::fromUnits(800)) << "500 + 400 − 100";
    EXPECT_EQ(labelText(panel, "LabelValueGoodsAmount"), QStringLiteral("商品金额 (800)"));
    EXPECT_EQ(labelText(panel, "LabelValueUnPaidAmount"), QStringLiteral("800"));
    EXPECT_FALSE(labelShown(panel, "LabelValueOtherPaymentAmount")) << "no other payments";
    EXPECT_FALSE(labelShown(panel, "LabelCaption_OtherPayment_Plus"));
    EXPECT_EQ(labelText(panel, "LabelCaption_GoodsAmount_EqualTo"), QStringLiteral("≠"));
    EXPECT_EQ(labelText(panel, "LabelValueDiffAmount"), QStringLiteral("差额 (800)"));

    // The prompt: account 1, then the pad starts at the reference and is accepted as it is.
    int askedModule = 0;
    setPaymentAccountChooser([&](int moduleNo, QString &key) {
        askedModule = moduleNo;
        key = QStringLiteral("1");
        return true;
    });
    QString reference, input;
    QTimer::singleShot(0, [&] {
        TfrmInputNumber *pad = InputNumberPad();
        reference = pad->edtReferenceValue->text();
        input = pad->edtValue->text();
        pad->TryAccept();
    });
    PaymentRowPrompt(w);
    EXPECT_EQ(askedModule, moduleOf("frmAccount").ModuleNo);
    EXPECT_EQ(reference, QStringLiteral("800"));
    EXPECT_EQ(input, QStringLiteral("800"));
    OrderDocument *doc = w->document();
    ASSERT_EQ(doc->detail.rowCount(), 1);
    EXPECT_EQ(money(doc->detail, "Amount"), *Currency::fromUnits(800));
    EXPECT_EQ(cell(doc->detail, "PaymentHandlerNo"), QStringLiteral("1")) << "the handler is who entered the amount";
    EXPECT_EQ(labelText(panel, "LabelCaption_GoodsAmount_EqualTo"), QStringLiteral("="));
    EXPECT_FALSE(labelShown(panel, "LabelValueDiffAmount"));
    EXPECT_EQ(labelText(panel, "LabelValueThisOrderPaymentAmount"), QStringLiteral("本单据支付金额 (800)"));

    ASSERT_TRUE(w->btnSaveClick()) << shownMessages.join(u'\n').toStdString();
    ASSERT_TRUE(w->auditOrder(true)) << shownMessages.join(u'\n').toStdString();
    EXPECT_EQ(cell(serverRows("frmAccount", QStringLiteral(" and a.AccountNo=1")), "BalanceAmount"), QStringLiteral("800"));
    EXPECT_EQ(*Currency::parse(cell(serverRows("frmCustomer", QStringLiteral(" and a.CustomerNo=") + customer), "UnFinishAmount")),
              Currency());

    // The next payment: the first one is paid already.
    startPayment(w);
    EXPECT_EQ(labelText(panel, "LabelValueOtherPaymentAmount"), QStringLiteral("已支付金额 (800)"));
    EXPECT_TRUE(labelShown(panel, "LabelValueOtherPaymentAmount"));
    EXPECT_TRUE(labelShown(panel, "LabelCaption_OtherPayment_Plus"));
    EXPECT_EQ(panel->UnpaidAmount(), Currency());
    EXPECT_EQ(labelText(panel, "LabelCaption_GoodsAmount_EqualTo"), QStringLiteral("="));
}

// A supplier with no audited goods documents: nothing owed, nothing listed.
TEST_F(PaymentPanelTest, NoGoodsDocumentsOweNothing)
{
    TfrmBaseOrder *w = openWindow("frmPayToSupplierOrder");
    ASSERT_TRUE(w);
    TPaymentPanel *panel = PaymentPanelOf(w);
    ASSERT_TRUE(panel);
    setPaymentAccountChooser([](int, QString &) { return false; });
    w->btnAddClick();
    QApplication::processEvents();
    w->document()->setMasterValue(QStringLiteral("SupplierNo"), 99);
    w->dsMain->notifyValueWritten(w->document()->masterColumn(QStringLiteral("SupplierNo")), nullptr);
    EXPECT_EQ(panel->data().goods.rowCount(), 0);
    EXPECT_EQ(labelText(panel, "LabelValueGoodsAmount"), QStringLiteral("商品金额 (0)"));
    EXPECT_EQ(labelText(panel, "LabelCaption_GoodsAmount_EqualTo"), QStringLiteral("="));
    EXPECT_EQ(PaymentPanelOf(openWindow("frmSaleOrder")), nullptr) << "only the partner payment modules have the panel";
}

}

}
