// The save checks in their order: each refusal shows its message and sends nothing.
#include "DocumentTestSupport.h"

#include "client/documents/OrderSave.h"

#include <functional>

using namespace tessaro;
using namespace tessaro::test;

namespace {

class SaveChecksTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Trade base data is added on top of the fixture's own setup before any test body runs.
        addTradeBasics();
    }
};

// One save-check case has four parts: the module code, an edit applied after a new document is
// started, and the text the refusal is expected to start or end with.
struct CheckCase
{
    const char *name;
    const char *module;
    std::function<void(OrderDocument &)> edit;
    QString expected;  // the start of the message; empty: the check lets it pass
};

TEST_F(SaveChecksTest, EachCheckNamesTheFirstFailureAndSendsNothing)
{
    // Messages join their lines with CR LF, so multi-line expectations are built with it.
    const QString br = QStringLiteral("\r\n");
    const QList<CheckCase> cases{
        {"negative quantity and amounts, counted over the rows", "frmPurchaseOrder",
         [this](OrderDocument &d) {
             // Quantity and price below 0 in the first row, the amount in the second; the total stays
             // above 0, so the row check is the one that speaks.
             d.appendDetailRow(this->line(0, -1, QStringLiteral("-10")));
             d.appendDetailRow(this->line(1, 2));
             // Row index 1 is the second row; its Amount is set after appending, so it is negative
             // while its quantity stays positive.
             d.detail.setValue(1, d.detailColumn(QStringLiteral("Amount")), QStringLiteral("-5"));
         },
         QStringLiteral("错误：(3)") + br + QStringLiteral("(行号#1) ")},
        {"a required master field", "frmPurchaseOrder",
         [this](OrderDocument &d) {
             // SupplierNo is cleared after the loop filled it, so the required-field check fails
             // before any later check runs.
             d.setMasterValue(QStringLiteral("SupplierNo"), QVariant());
             d.appendDetailRow(this->line(0, 1));
         },
         QStringLiteral("【供应商】: 此项是必填项。")},
        {"a negative order total", "frmPurchaseOrder",
         [this](OrderDocument &d) {
             d.appendDetailRow(this->line(0, 1));
             // The expected -20 implies the single line is worth 10, because 10 + (-30) = -20.
             d.setMasterValue(d.module().OrderOtherExpenseField, QStringLiteral("-30"));
         },
         QStringLiteral("【总金额】：-20 < 0.") + br + QStringLiteral("这是不允许的。")},
        {"the same warehouse on both sides of a transfer out", "frmAllocateOutOrder",
         [this](OrderDocument &d) {
             // The incoming side of a transfer out stores its warehouse under the primary
             // sub-module's field, so both sides are set to warehouse 1.
             const TModuleClass *in = GetModuleByNo(d.module().PrimarySubModuleNo);
             // ASSERT_TRUE returns only from this lambda, so a missing sub-module records a
             // failure while the loop still calls SaveOrder.
             ASSERT_TRUE(in);
             d.setMasterValue(d.module().WarehouseNoField, 1);
             d.setMasterValue(in->WarehouseNoField, 1);
             d.appendDetailRow(this->line(0, 1));
         },
         QStringLiteral("不允许两者相同。")},
        {"the same account on both sides of a transfer", "frmTransferAccountOrder",
         [](OrderDocument &d) {
             // A single row carries both accounts set to 1, so the pair check refuses it.
             d.appendDetailRow({{d.module().AccountNoField, 1}, {d.module().ToAccountNoField, 1},
                                {d.module().AccountPaymentAmountField, QStringLiteral("10")}});
         },
         QStringLiteral("不允许两者相同。")},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        OrderDocument doc(moduleOf(c.module));
        // An empty string from open means the document opened.
        ASSERT_EQ(doc.open(0), QString());
        doc.startNew(QDateTime::currentDateTime(), 1);
        // These defaults are set before c.edit so that a case can overwrite or clear them.
        doc.setMasterValue(QStringLiteral("SupplierNo"), supplier.toInt());
        doc.setMasterValue(QStringLiteral("WarehouseNo"), 1);
        c.edit(doc);
        // Save requests are counted before and after the save. An unchanged count shows the
        // refusal happened in the client and nothing was sent.
        const int saves = requestsOf("InterfaceApplyUpdateOrder");
        const OrderSaveResult r = SaveOrder(doc, 1);
        EXPECT_FALSE(r.saved);
        const QString message = r.finding.message;
        // The check accepts either end of the message because some expectations are its first line
        // and others its last.
        EXPECT_TRUE(message.startsWith(c.expected) || message.endsWith(c.expected)) << message.toStdString();
        EXPECT_EQ(requestsOf("InterfaceApplyUpdateOrder"), saves);
    }
}

TEST_F(SaveChecksTest, ThreeFailingCellsAreListedOneLineEach)
{
    OrderDocument doc(moduleOf("frmPurchaseOrder"));
    ASSERT_EQ(doc.open(0), QString());
    doc.startNew(QDateTime::currentDateTime(), 1);
    doc.setMasterValue(QStringLiteral("SupplierNo"), supplier.toInt());
    doc.setMasterValue(QStringLiteral("WarehouseNo"), 1);
    doc.appendDetailRow(line(0, -1));
    doc.appendDetailRow(line(1, 2));
    doc.detail.setValue(1, doc.detailColumn(QStringLiteral("Amount")), QStringLiteral("-5"));
    // Only the row check is called here, so other checks cannot answer first.
    const auto finding = OrderSaveChecks::rows(doc);
    ASSERT_TRUE(finding);
    const QStringList lines = finding->message.split(QStringLiteral("\r\n"));
    // The message has one header line plus one line per failing cell.
    ASSERT_EQ(lines.size(), 4) << finding->message.toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("(行号#1) ")) && lines[1].endsWith(QStringLiteral("【数量】：不能小于0.")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("(行号#1) ")) && lines[2].endsWith(QStringLiteral("【金额】：不能小于0.")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("(行号#2) ")) && lines[3].endsWith(QStringLiteral("【金额】：不能小于0.")));
    // The finding points at the first failing cell, row index 0 and Quantity, so the window can
    // focus it.
    EXPECT_EQ(finding->row, 0);
    EXPECT_EQ(finding->field, QStringLiteral("Quantity"));
}

TEST_F(SaveChecksTest, OnlyOneItemAndTheWarehousePairAreCheckedWhereTheModuleSaysSo)
{
    TModuleClass *purchase = GetModuleByCode(u"frmPurchaseOrder");
    OrderDocument doc(*purchase);
    ASSERT_EQ(doc.open(0), QString());
    doc.startNew(QDateTime::currentDateTime(), 1);
    doc.setMasterValue(QStringLiteral("SupplierNo"), supplier.toInt());
    doc.setMasterValue(QStringLiteral("WarehouseNo"), 1);
    doc.appendDetailRow(line(0, 1));
    doc.appendDetailRow(line(1, 1));
    // A purchase compares no warehouse pair and allows several items.
    EXPECT_FALSE(OrderSaveChecks::all(doc, {}));

    // The shared module entry is changed only around the single call and restored before the
    // ASSERT that might return early, so later tests see it unchanged.
    purchase->OnlyOneRecordInDetail = true;
    const auto finding = OrderSaveChecks::rows(doc);
    purchase->OnlyOneRecordInDetail = false;
    ASSERT_TRUE(finding);
    EXPECT_EQ(finding->message, QStringLiteral("本单据只允许有一个明细。"));

    // The same goods twice is one item.
    doc.removeDetailRow(1);
    // Two rows of the same goods, index 0 both times, count as one item, so the only-one check
    // passes.
    doc.appendDetailRow(line(0, 2));
    purchase->OnlyOneRecordInDetail = true;
    EXPECT_FALSE(OrderSaveChecks::rows(doc));
    purchase->OnlyOneRecordInDetail = false;
}

TEST_F(SaveChecksTest, AnInvoiceCodeNeedsEightCharacters)
{
    // Every kind of document whose lines carry an invoice code.
    int checked = 0;
    for (const TModuleClass *m : CurrentModuleRegistry()->modules()) {
        // The loop skips modules that are not of type Order and modules whose registry has no
        // InvoiceCode field.
        if (m->ModuleTypeCode != QLatin1String("Order") || !GetModuleField(m->ModuleNo, 2, QStringLiteral("InvoiceCode")))
            continue;
        SCOPED_TRACE(m->ModuleCode.toStdString());
        OrderDocument doc(*m);
        ASSERT_EQ(doc.open(0), QString());
        // A field can be registered and still not be a column of the opened detail, so that case
        // is skipped too.
        if (doc.detailColumn(QStringLiteral("InvoiceCode")) < 0)
            continue;
        doc.startNew(QDateTime::currentDateTime(), 1);
        // Seven characters are refused and eight are accepted further down, so eight is the exact
        // boundary.
        const int row = doc.appendDetailRow({{QStringLiteral("InvoiceCode"), QStringLiteral("1234567")}});
        const auto finding = OrderSaveChecks::pairsAndCodes(doc);
        ASSERT_TRUE(finding);
        EXPECT_EQ(finding->message, QStringLiteral("【发票代码】不正确。"));
        doc.detail.setValue(row, doc.detailColumn(QStringLiteral("InvoiceCode")), QStringLiteral("12345678"));
        EXPECT_FALSE(OrderSaveChecks::pairsAndCodes(doc));
        ++checked;
    }
    // At least one module must have been checked, so the loop cannot pass by checking nothing.
    EXPECT_GT(checked, 0);
}

}
