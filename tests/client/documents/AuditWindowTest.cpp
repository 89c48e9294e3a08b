// Auditing and unauditing through the document window against a real server: the stock refusal
// with one line per short row, the values an audit moved, the refusal while a child document
// refers to the audited one, the stock given back afterwards, and the linked-document buttons.
#include "DocumentTestSupport.h"

#include "client/approval/TfrmShowDataGrid.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/documents/OrderSave.h"
#include "client/documents/audit/AuditChecks.h"
#include "client/documents/audit/DocumentAudit.h"
#include "client/documents/audit/LinkedDocuments.h"
#include "client/remote/HintTable.h"
#include "client/selection/SelectionTestSupport.h"
#include "client/windows/base/WindowList.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QRegularExpression>
#include <QTableWidget>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Fixture with the trade basics and one customer, and every message dialog answered with OK so
// modal prompts do not block.
class AuditWindowTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        addTradeBasics();
        customer = addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("C1")},
                                             {QStringLiteral("CustomerName"), QStringLiteral("甲客户")}});
        answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    }

    // Builds a new document of the given module, sets each master value (each must be accepted),
    // appends the rows and saves through SaveOrder. A failed save is recorded with the finding
    // text, and the order number is still returned.
    qint64 saveDoc(const char *code, const QHash<QString, QVariant> &master, const QList<QHash<QString, QVariant>> &rows)
    {
        OrderDocument doc(moduleOf(code));
        EXPECT_EQ(doc.open(0), QString());
        doc.startNew(QDateTime::currentDateTime(), 1);
        for (auto it = master.begin(); it != master.end(); ++it)
            EXPECT_TRUE(doc.setMasterValue(it.key(), it.value())) << it.key().toStdString();
        for (const auto &row : rows)
            doc.appendDetailRow(row);
        const OrderSaveResult r = SaveOrder(doc, 1);
        EXPECT_TRUE(r.saved) << code << ": " << r.finding.message.toStdString();
        return r.orderNo;
    }

    // A sale for the fixture customer from warehouse 1.
    qint64 sale(const QList<QHash<QString, QVariant>> &rows)
    {
        return saveDoc("frmSaleOrder", {{QStringLiteral("CustomerNo"), customer.toInt()}, {QStringLiteral("WarehouseNo"), 1}}, rows);
    }

    // Opens the window and switches it to the saved number; returns null when the window does not
    // open.
    TfrmBaseOrder *windowOn(const char *code, qint64 number)
    {
        TfrmBaseOrder *w = openWindow(code);
        if (w)
            w->SwitchPageAndOpenOrderNo(QString::number(number));
        return w;
    }

    // The stock of goods `g` in warehouse 1 as the library holds it after a synchronisation.
    QString stockOf(int g)
    {
        // Missing module or table gives readable text rather than a crash, so the equality checks
        // fail with a clear value.
        const TModuleClass *inventory = GetModuleByCode(u"frmInventory");
        if (!inventory)
            return QStringLiteral("no inventory module");
        cache::BaseDataLibrary &lib = cache::baseDataLibrary();
        // The table is synchronised first, so it reflects the stock the server holds after each
        // audit or unaudit.
        lib.syncTable(inventory->ModuleNo);
        const cache::BaseDataTable *table = lib.GetModuleTable(inventory->ModuleNo);
        if (!table)
            return QStringLiteral("no table");
        const DataSet &d = table->dataSet();
        const int goodsColumn = d.fieldIndex(u"GoodsNo");
        // Rows are matched by key text against the goods key, and a goods without a row counts as
        // "0".
        for (int r = 0; r < d.rowCount(); ++r)
            if (d.keyText(r, goodsColumn) == goods.value(g))
                return money(d, inventory->InventoryQuantityField.toLatin1().constData(), r).toString();
        return QStringLiteral("0");
    }

    // The first child kind of the sale that names its parent by number.
    const TModuleClass *linkedChild()
    {
        // SubModuleNoList is comma-separated. The first visible child that has a parent-number
        // field is the kind that can refer to the sale.
        for (const QString &no : moduleOf("frmSaleOrder").SubModuleNoList.split(u','))
            if (const TModuleClass *m = GetModuleByNo(no.toInt()); m && !m->ParentOrderNoField.isEmpty() && m->VisibleFlag)
                return m;
        return nullptr;
    }

    // Links the child to the sale through its parent-number field. Customer and warehouse are
    // filled only when the child has those fields, and the child gets one line of goods 0,
    // quantity 1.
    qint64 saveChild(const TModuleClass &child, qint64 saleNo)
    {
        QHash<QString, QVariant> master{{child.ParentOrderNoField, saleNo}};
        if (!child.CustomerNoField.isEmpty())
            master.insert(child.CustomerNoField, customer.toInt());
        if (!child.WarehouseNoField.isEmpty())
            master.insert(child.WarehouseNoField, 1);
        return saveDoc(child.ModuleCode.toLatin1().constData(), master, {line(0, 1)});
    }

    QString customer;
};

TEST_F(AuditWindowTest, SaleRefusedForStockThenAuditedAndUnauditedOnceItsChildIsGone)
{
    const qint64 saleNo = sale({line(0, 3), line(1, 1)});
    ASSERT_GT(saleNo, 0);
    TfrmBaseOrder *w = windowOn("frmSaleOrder", saleNo);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->btnAudit->isVisibleTo(w));

    // No stock: refused, the server's text and one line per short row, the first row selected.
    pressButtonKey(w, w->btnAudit);
    EXPECT_FALSE(w->document()->isAudited());
    ASSERT_FALSE(shownMessages.isEmpty());
    const QString refusal = shownMessages.last();
    EXPECT_TRUE(refusal.startsWith(remote::HintTextOfName(QStringLiteral("FieldIsNotEnough")))) << refusal.toStdString();
    const QStringList lines = refusal.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << refusal.toStdString();
    // The stock caption is read from the field metadata rather than written into the expected
    // text.
    const QString stock = GetModuleField(moduleOf("frmSaleOrder").ModuleNo, 2, u"CurrentInventoryQuantity")->FieldCaption;
    EXPECT_EQ(lines[1], QStringLiteral("商品编号【G1】/颜色名称【红色】/尺码名称【S码】：【数量】(3) > 【%1】(0).").arg(stock));
    EXPECT_EQ(lines[2], QStringLiteral("商品编号【G2】/颜色名称【红色】/尺码名称【S码】：【数量】(1) > 【%1】(0).").arg(stock));
    EXPECT_EQ(w->dbgOrderDetail->currentSourceRow(), 0);

    // A purchase brings the goods in; its audit shows the stock it added (both rows).
    const qint64 purchase = saveDoc("frmPurchaseOrder", {{QStringLiteral("SupplierNo"), supplier.toInt()}, {QStringLiteral("WarehouseNo"), 1}},
                                    {line(0, 5), line(1, 2)});
    TfrmBaseOrder *p = windowOn("frmPurchaseOrder", purchase);
    ASSERT_TRUE(p);
    pressButtonKey(p, p->btnAudit);
    ASSERT_TRUE(p->document()->isAudited());
    const TModuleClass *inventory = GetModuleByCode(u"frmInventory");
    ASSERT_TRUE(inventory);
    const QString stockLine = QStringLiteral("%1【%2】").arg(inventory->ModuleName,
                                                            GetModuleField(inventory->ModuleNo, 1, inventory->InventoryQuantityField)->FieldCaption);
    EXPECT_TRUE(DocumentAudit::lastOutcome().sideEffects.contains(stockLine + QStringLiteral("+7")))
        << DocumentAudit::lastOutcome().sideEffects.join(u'|').toStdString();
    EXPECT_EQ(stockOf(0), QStringLiteral("5"));

    // The sale now goes through; the information names the stock it took.
    pressButtonKey(w, w->btnAudit);
    ASSERT_TRUE(w->document()->isAudited());
    // One line per module and field, the rows summed.
    EXPECT_TRUE(shownMessages.last().contains(stockLine + QStringLiteral("-4"))) << shownMessages.last().toStdString();
    EXPECT_EQ(stockOf(0), QStringLiteral("2"));
    EXPECT_TRUE(w->btnUnaudit->isVisibleTo(w));

    // A child document refers to the sale: unaudit is refused naming it, and nothing moves.
    const TModuleClass *child = linkedChild();
    ASSERT_TRUE(child);
    const qint64 returned = saveChild(*child, saleNo);
    ASSERT_GT(returned, 0);
    pressButtonKey(w, w->btnUnaudit);
    EXPECT_TRUE(w->document()->isAudited());
    EXPECT_TRUE(shownMessages.last().contains(child->ModuleName)) << shownMessages.last().toStdString();
    EXPECT_TRUE(shownMessages.last().contains(QString::number(returned)));
    EXPECT_EQ(stockOf(0), QStringLiteral("2"));

    // Without the child the unaudit goes through and the stock is back.
    int useModule = 0;
    QString key;
    ASSERT_EQ(remote::ServerDeleteOrder(child->ModuleNo, 1, QString::number(returned), useModule, key), 0);
    pressButtonKey(w, w->btnUnaudit);
    EXPECT_FALSE(w->document()->isAudited());
    EXPECT_TRUE(w->btnAudit->isVisibleTo(w));
    EXPECT_EQ(stockOf(0), QStringLiteral("5"));
}

TEST_F(AuditWindowTest, ChildButtonOpensNoneOneOrAChosenChild)
{
    const qint64 saleNo = sale({line(0, 1)});
    TfrmBaseOrder *w = windowOn("frmSaleOrder", saleNo);
    ASSERT_TRUE(w);
    const TModuleClass *child = linkedChild();
    ASSERT_TRUE(child);
    const TModuleClass &returns = *child;
    QPushButton *button = nullptr;
    // The child button is found by the object name "btnGotoSubOrder_" followed by the child's
    // module code.
    for (QPushButton *b : LinkedDocuments::childButtons(w))
        if (b->objectName() == QStringLiteral("btnGotoSubOrder_") + returns.ModuleCode)
            button = b;
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->toolTip().startsWith(QStringLiteral("下级单据 ")));
    auto openedReturn = [&] { return qobject_cast<TfrmBaseOrder *>(FindFormByName(returns.ModuleCode)); };

    // None: the child window opens without a document of this sale.
    clickAt(button, button->rect().center());
    TfrmBaseOrder *r = openedReturn();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->document()->hasNumber());

    auto addReturn = [&] { return saveChild(returns, saleNo); };
    // One: it opens directly.
    const qint64 first = addReturn();
    clickAt(button, button->rect().center());
    EXPECT_EQ(openedReturn()->document()->orderNo(), first);

    // Several: the chooser offers them and the chosen one opens.
    const qint64 second = addReturn();
    QString title;
    int offered = 0;
    // With two children a modal chooser appears. The handler records its title and row count, then
    // picks row 1 with Return.
    whenModalShows([&](QWidget *modal) {
        auto *chooser = qobject_cast<TfrmShowDataGrid *>(modal);
        ASSERT_TRUE(chooser);
        title = chooser->windowTitle();
        offered = chooser->DataGrid->rowCount();
        chooser->DataGrid->selectRow(1);
        chooser->DataGrid->setCurrentCell(1, 0);
        keyThroughWindow(chooser, Qt::Key_Return);
    });
    clickAt(button, button->rect().center());
    EXPECT_EQ(title, QStringLiteral("选择【%1】").arg(returns.ModuleName));
    EXPECT_EQ(offered, 2);
    const qint64 opened = openedReturn()->document()->orderNo();
    // The chooser's row order is not fixed here, so the opened number is matched against row 1 of
    // the chooser's own dataset.
    EXPECT_TRUE(opened == first || opened == second);
    EXPECT_EQ(opened, TfrmShowDataGrid::instance()->DatasetBase.integerValue(1, TfrmShowDataGrid::instance()->DatasetBase.fieldIndex(u"OrderNo")));
}

TEST_F(AuditWindowTest, RowsOverTheParentPlanStopTheAuditBeforeTheCall)
{
    const TModuleClass &plan = moduleOf("frmSalePlanOrder");
    const TModuleClass &saleModule = moduleOf("frmSaleOrder");
    ASSERT_FALSE(saleModule.ParentOrderNoField.isEmpty());
    ASSERT_FALSE(saleModule.AllowQuantityMoreThanParentQuantity);
    QHash<QString, QVariant> planMaster{{plan.CustomerNoField, customer.toInt()}};
    if (!plan.WarehouseNoField.isEmpty())
        planMaster.insert(plan.WarehouseNoField, 1);
    // The plan's quantity, price and amount fields carry its prefix.
    auto planLine = [&](int g, int quantity) {
        QHash<QString, QVariant> row = line(g, quantity);
        const QPair<QString, QString> renames[] = {{QStringLiteral("Quantity"), plan.QuantityField},
                                                   {QStringLiteral("Price"), plan.PriceField},
                                                   {QStringLiteral("Amount"), plan.AmountField}};
        for (const auto &[from, to] : renames)
            if (!to.isEmpty() && to != from)
                row.insert(to, row.take(from));
        return row;
    };
    const qint64 planNo = saveDoc("frmSalePlanOrder", planMaster, {planLine(0, 2), planLine(1, 5)});
    ASSERT_GT(planNo, 0);
    // The plan has G1 2 and G2 5, and the sale has G2 5 and G1 3. Only G1 is over, giving one
    // line. Detail row 1 holds G1, so it is selected, and the shown message equals the outcome's
    // message.
    const qint64 saleNo = saveDoc("frmSaleOrder",
                                  {{QStringLiteral("CustomerNo"), customer.toInt()}, {QStringLiteral("WarehouseNo"), 1},
                                   {saleModule.ParentOrderNoField, planNo}},
                                  {line(1, 5), line(0, 3)});
    TfrmBaseOrder *w = windowOn("frmSaleOrder", saleNo);
    ASSERT_TRUE(w);
    pressButtonKey(w, w->btnAudit);
    EXPECT_FALSE(w->document()->isAudited());
    const QString message = DocumentAudit::lastOutcome().message;
    EXPECT_EQ(message, QStringLiteral("商品编号【G1】，颜色名称【红色】，尺码名称【S码】：【数量】( 3 ) > %1【数量】( 2 )").arg(plan.ModuleName));
    EXPECT_EQ(shownMessages.last(), message);
    EXPECT_EQ(w->dbgOrderDetail->currentSourceRow(), 1) << "the row of goods G1";
}

}
