// Audit and unaudit through a real server: what each kind of document moves, the refusals, and
// that unaudit gives back exactly what audit took.
#include "DocumentFixture.h"

#include "core/data/Currency.h"
#include "core/data/PackData.h"
#include "support/TestCalls.h"

#include <QDateTime>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

// Module numbers of the document kinds these tests save and audit.
constexpr int SaleOrderModule = 14002;
constexpr int SalePlanOrderModule = 14001;
constexpr int AllocateOutOrderModule = 16106;
constexpr int AllocateInOrderModule = 16107;
constexpr int CheckInventoryOrderModule = 16101;
constexpr int TransferAccountOrderModule = 18102;
constexpr int CustomerPayOrderModule = 14005;
// The module number the server names for stock rows, both in refusals and in the changed-field
// packet.
constexpr int InventoryModule = 16006;
// Result codes of a refusal: 206 for too little stock, 205 for asking more than the parent has
// left.
constexpr int HintNotEnough = 206;
constexpr int HintMoreThanParent = 205;

class AuditTest : public DocumentFixture
{
protected:
    // One audit call's outcome. `status` is the HTTP status. `result` stays -1 unless the call
    // succeeded. `useModule`, `key` and `field` name the record behind a refusal.
    struct Audited
    {
        int status = 0;
        int result = -1;
        int useModule = 0;
        QString key, field, message;
        QStringList changes; // "<module>:<field>:<value>"
    };

    // Adds warehouse 2 and account 2, and zeroes every account balance, so `balances()` starts at
    // "0,0".
    void SetUp() override
    {
        DocumentFixture::SetUp();
        exec(QStringLiteral("INSERT INTO Warehouse(WarehouseNo, WarehouseCode, WarehouseName) VALUES (2, '02', '二号仓');"
                            "INSERT INTO Account(AccountNo, AccountCode, AccountName, BalanceAmount) VALUES (2, '02', '银行', 0);"
                            "UPDATE Account SET BalanceAmount = 0;"));
    }

    // A `session` of 0 means the admin session; `auditorNo` is passed as the auditor.
    Audited audit(int moduleNo, qint64 orderNo, bool isAudit = true, std::int64_t session = 0, int auditorNo = 1)
    {
        auto out = callMethod(*rpc, "InterfaceAuditOrder",
                              {Value::fromInteger(moduleNo), Value::fromInt64(orderNo), Value::fromInteger(auditorNo), Value::fromBoolean(isAudit),
                               Value::fromInteger(0), Value::fromString(QString()), Value::fromString(QString()), Value()},
                              session ? session : admin);
        // HTTP status and message are kept even on failure, so callers can print why.
        Audited a{out.httpStatus, -1, 0, {}, {}, out.message, {}};
        if (!out.ok())
            return a;
        a.result = out.reply.result.toInteger();
        a.useModule = replyParam("InterfaceAuditOrder", out, "intUseModuleNo").toInteger();
        a.key = replyParam("InterfaceAuditOrder", out, "strKeyFieldValue").toString();
        a.field = replyParam("InterfaceAuditOrder", out, "strField").toString();
        DataSet changes;
        const Value packet = replyParam("InterfaceAuditOrder", out, "dataChangedField");
        // `unpackDataSet` returns an empty string on success. Only then is each row's first three
        // keys read as module, field and value.
        if (!packet.isNull() && unpackDataSet(packet.toPacket(), changes).isEmpty())
            for (int row = 0; row < changes.rowCount(); ++row)
                a.changes << QStringLiteral("%1:%2:%3").arg(changes.keyText(row, 0), changes.keyText(row, 1), changes.keyText(row, 2));
        return a;
    }

    // Records a failed save but still returns the reply's order number.
    qint64 saved(int moduleNo, Document doc)
    {
        const Reply r = save(moduleNo, doc);
        EXPECT_EQ(r.result, 0) << r.message.toStdString();
        return r.orderNo;
    }

    // Stock of goods 1 (colour 1, size 1) in a warehouse: "quantity/amount".
    QString stock(int warehouse = 1, int goods = 1)
    {
        const QStringList found = rows(QStringLiteral("SELECT coalesce(Quantity, 0), coalesce(Amount, 0) FROM Inventory "
                                                      "WHERE WarehouseNo=%1 AND GoodsNo=%2 AND ColorNo=1 AND SizeNo=1")
                                           .arg(warehouse)
                                           .arg(goods),
                                       QStringLiteral("/"));
        return found.isEmpty() ? QStringLiteral("<none>") : found.first();
    }
    // The plan's line: "finished/unfinished/finish flag" (the flag as `flag` reads it).
    QString planLine(qint64 plan, const QString &flag)
    {
        return rows(QStringLiteral("SELECT PurchasePlanFinishQuantity, PurchasePlanUnFinishQuantity, %1 FROM PurchasePlanOrderDetail "
                                   "WHERE OrderNo=%2")
                        .arg(flag)
                        .arg(plan),
                    QStringLiteral("/"))
            .value(0, QStringLiteral("<none>"));
    }
    QString balances()
    {
        // Three groups joined by " | ". The groups are every account's balance, supplier 1's
        // unfinished amount, and customer 1's unfinished amount, consumed quantity and consumed
        // amount. An example is "0,0 | 160 | 50,5,50".
        return QStringList{rows(QStringLiteral("SELECT coalesce(BalanceAmount,0) FROM Account ORDER BY AccountNo")).join(u','),
                           rows(QStringLiteral("SELECT coalesce(UnFinishAmount,0) FROM Supplier WHERE SupplierNo=1")).join(u','),
                           rows(QStringLiteral("SELECT coalesce(UnFinishAmount,0), coalesce(ConsumptionQuantity,0), "
                                               "coalesce(ConsumptionAmount,0) FROM Customer WHERE CustomerNo=1"),
                                QStringLiteral(","))
                               .join(u',')}
            .join(QStringLiteral(" | "));
    }
    QString everything()
    {
        // Dumps of the four tables audits touch, compared whole to show a refused audit moved
        // nothing.
        return dump(QStringLiteral("Inventory")) + u'\n' + dump(QStringLiteral("Account")) + u'\n' + dump(QStringLiteral("Supplier"))
             + u'\n' + dump(QStringLiteral("Customer"));
    }
};

TEST_F(AuditTest, PurchaseAndSaleMoveStockCostAndPartnersAndUnauditGivesItBack)
{
    const QString start = everything();
    // Two purchases of goods 1 at different prices, then a sale of part of it.
    Document p1 = fresh(PurchaseOrderModule, {4});
    const qint64 purchase1 = saved(PurchaseOrderModule, p1);
    Document p2 = fresh(PurchaseOrderModule, {6});
    set(p2.detail, QStringLiteral("Price"), QStringLiteral("20"));
    set(p2.detail, QStringLiteral("Amount"), QStringLiteral("120"));
    recomputeTotals(p2);
    const qint64 purchase2 = saved(PurchaseOrderModule, p2);
    // The sale of 5 is saved before any purchase is audited.
    const qint64 sale = saved(SaleOrderModule, fresh(SaleOrderModule, {5}));

    // Nothing to sell yet: refused, naming the stock row, and nothing moves.
    const Audited short1 = audit(SaleOrderModule, sale);
    EXPECT_EQ(short1.result, HintNotEnough);
    EXPECT_EQ(short1.useModule, InventoryModule);
    EXPECT_EQ(short1.key, QStringLiteral("1,1,1,1"));
    EXPECT_EQ(short1.field, QStringLiteral("Quantity"));
    EXPECT_EQ(everything(), start);
    EXPECT_EQ(scalar(QStringLiteral("SELECT coalesce(AuditFlag,0) FROM SaleOrder WHERE OrderNo=%1").arg(sale)), QStringLiteral("0"));

    const Audited in1 = audit(PurchaseOrderModule, purchase1);
    ASSERT_EQ(in1.result, 0) << in1.message.toStdString();
    EXPECT_TRUE(in1.changes.contains(QStringLiteral("%1:Quantity:4").arg(InventoryModule))) << in1.changes.join(u' ').toStdString();
    EXPECT_EQ(audit(PurchaseOrderModule, purchase2).result, 0);
    // 4 + 6 = 10 units, 40 + 120 = 160 in cost.
    EXPECT_EQ(stock(), QStringLiteral("10/160"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT AuditFlag || '/' || AuditorNo FROM PurchaseOrder WHERE OrderNo=%1").arg(purchase1)),
              QStringLiteral("1/1"));
    // An audited document is audited once.
    EXPECT_EQ(audit(PurchaseOrderModule, purchase1).result, HintAlreadyAudited);

    const Audited out = audit(SaleOrderModule, sale);
    ASSERT_EQ(out.result, 0) << out.message.toStdString();
    EXPECT_TRUE(out.changes.contains(QStringLiteral("%1:Quantity:-5").arg(InventoryModule))) << out.changes.join(u' ').toStdString();
    // Average cost is 160 / 10 = 16, so 5 units take 80 and leave 5 at 80.
    EXPECT_EQ(stock(), QStringLiteral("5/80")) << "five leave at the average cost of 16";
    // Accounts untouched; supplier 1 is owed 160. Customer 1 owes 50 for 5 units and has consumed
    // 5 units worth 50.
    EXPECT_EQ(balances(), QStringLiteral("0,0 | 160 | 50,5,50"));

    // The purchases cannot be undone while a later sale drew on their stock.
    const Audited kept = audit(PurchaseOrderModule, purchase2, false);
    EXPECT_EQ(kept.result, HintUsedByAnotherOrder);
    EXPECT_EQ(kept.useModule, SaleOrderModule);
    EXPECT_EQ(kept.key, QString::number(sale));
    EXPECT_EQ(stock(), QStringLiteral("5/80"));

    // Unaudit in reverse: every value comes back exactly.
    EXPECT_EQ(audit(SaleOrderModule, sale, false).result, 0);
    EXPECT_EQ(stock(), QStringLiteral("10/160"));
    EXPECT_EQ(audit(PurchaseOrderModule, purchase2, false).result, 0);
    EXPECT_EQ(audit(PurchaseOrderModule, purchase1, false).result, 0);
    EXPECT_EQ(stock(), QStringLiteral("0/0"));
    EXPECT_EQ(balances(), QStringLiteral("0,0 | 0 | 0,0,0"));
    // 203 is also what the next test gets when the parent is not audited.
    EXPECT_EQ(audit(PurchaseOrderModule, purchase1, false).result, 203) << "not audited";
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM AuditJournal")), QStringLiteral("0"));
}

TEST_F(AuditTest, AChildCompletesItsParentAndKeepsItWhileItRefersToIt)
{
    // A plan of 10 with children of 4, 6 and 1, so the third would exceed the plan.
    Document planDoc = fresh(PurchasePlanOrderModule, {10});
    const qint64 plan = saved(PurchasePlanOrderModule, planDoc);

    auto child = [&](int quantity) {
        Document d = fresh(PurchaseOrderModule, {quantity});
        set(d.master, QStringLiteral("ParentOrderNo"), plan);
        return saved(PurchaseOrderModule, d);
    };
    const qint64 first = child(4), second = child(6), third = child(1);
    // Nothing is finished on a parent that is not audited yet.
    const Audited early = audit(PurchaseOrderModule, first);
    EXPECT_EQ(early.result, 203);
    EXPECT_EQ(early.useModule, PurchasePlanOrderModule);
    EXPECT_EQ(early.key, QString::number(plan));
    ASSERT_EQ(audit(PurchasePlanOrderModule, plan).result, 0);
    ASSERT_EQ(audit(PurchaseOrderModule, first).result, 0);
    // After the first child: 4 finished, 6 open. The flag is coalesced, since it may be NULL
    // before anything finishes.
    EXPECT_EQ(planLine(plan, QStringLiteral("coalesce(PurchasePlanDetailQuantityFinishFlag,0)")),
              QStringLiteral("4/6/0"));
    ASSERT_EQ(audit(PurchaseOrderModule, second).result, 0);
    // 4 + 6 fills the line, and the plan's master flag also becomes 1.
    EXPECT_EQ(planLine(plan, QStringLiteral("PurchasePlanDetailQuantityFinishFlag")),
              QStringLiteral("10/0/1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PurchasePlanQuantityFinishFlag FROM PurchasePlanOrder WHERE OrderNo=%1").arg(plan)), QStringLiteral("1"));
    // More than the parent has left is refused, and changes nothing.
    const QString before = dump(QStringLiteral("PurchasePlanOrderDetail")) + dump(QStringLiteral("Inventory"));
    // Nothing is left open on the plan, so the third child's 1 is refused with 205.
    EXPECT_EQ(audit(PurchaseOrderModule, third).result, HintMoreThanParent);
    EXPECT_EQ(dump(QStringLiteral("PurchasePlanOrderDetail")) + dump(QStringLiteral("Inventory")), before);

    // The parent stays audited while children refer to it.
    const Audited kept = audit(PurchasePlanOrderModule, plan, false);
    EXPECT_EQ(kept.result, HintUsedByAnotherOrder);
    EXPECT_EQ(kept.useModule, PurchaseOrderModule);

    // Undoing a child gives the parent its open quantity back.
    ASSERT_EQ(audit(PurchaseOrderModule, second, false).result, 0);
    EXPECT_EQ(planLine(plan, QStringLiteral("PurchasePlanDetailQuantityFinishFlag")),
              QStringLiteral("4/6/0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PurchasePlanQuantityFinishFlag FROM PurchasePlanOrder WHERE OrderNo=%1").arg(plan)), QStringLiteral("0"));
}

TEST_F(AuditTest, CountsAllocationsTransfersAndPayments)
{
    // Stock of 5 in warehouse 1.
    ASSERT_EQ(audit(PurchaseOrderModule, saved(PurchaseOrderModule, fresh(PurchaseOrderModule, {5}))).result, 0);

    // A count of 3 takes 2 away; its unaudit puts them back.
    const qint64 count = saved(CheckInventoryOrderModule, fresh(CheckInventoryOrderModule, {3}));
    const Audited counted = audit(CheckInventoryOrderModule, count);
    ASSERT_EQ(counted.result, 0) << counted.message.toStdString();
    EXPECT_EQ(stock(), QStringLiteral("3/30"));
    ASSERT_EQ(audit(CheckInventoryOrderModule, count, false).result, 0);
    EXPECT_EQ(stock(), QStringLiteral("5/50"));

    // Allocation: out of warehouse 1 now, into warehouse 2 when received.
    Document outDoc = fresh(AllocateOutOrderModule, {2});
    set(outDoc.master, QStringLiteral("FinishWarehouseNo"), 2);
    const qint64 out = saved(AllocateOutOrderModule, outDoc);
    ASSERT_EQ(audit(AllocateOutOrderModule, out).result, 0);
    EXPECT_EQ(stock(1), QStringLiteral("3/30"));
    // The in document names the out document as its parent and receives 2 units costing 20 into
    // warehouse 2.
    Document inDoc = fresh(AllocateInOrderModule, {2});
    set(inDoc.master, QStringLiteral("ParentOrderNo"), out);
    set(inDoc.master, QStringLiteral("FinishWarehouseNo"), 2);
    set(inDoc.detail, QStringLiteral("FinishQuantity"), 2);
    set(inDoc.detail, QStringLiteral("FinishAmount"), QStringLiteral("20"));
    recomputeTotals(inDoc);
    const qint64 in = saved(AllocateInOrderModule, inDoc);
    const Audited received = audit(AllocateInOrderModule, in);
    ASSERT_EQ(received.result, 0) << received.message.toStdString();
    EXPECT_EQ(stock(2).section(u'/', 0, 0), QStringLiteral("2"));

    // A transfer from the cash account to the bank.
    Document transfer = open(TransferAccountOrderModule, 0);
    transfer.masterLoaded.clearRows();
    transfer.master.appendRow();
    set(transfer.master, QStringLiteral("OrderDate"), QDateTime::currentDateTime());
    transfer.detail.appendRow();
    set(transfer.detail, QStringLiteral("SerialNo"), 1);
    set(transfer.detail, QStringLiteral("AccountNo"), 1);
    set(transfer.detail, QStringLiteral("ToAccountNo"), 2);
    set(transfer.detail, QStringLiteral("Amount"), QStringLiteral("30"));
    recomputeTotals(transfer);
    ASSERT_EQ(audit(TransferAccountOrderModule, saved(TransferAccountOrderModule, transfer)).result, 0);
    // SetUp zeroed both accounts, so moving 30 from 1 to 2 gives -30 and 30.
    EXPECT_EQ(rows(QStringLiteral("SELECT BalanceAmount FROM Account ORDER BY AccountNo")).join(u','), QStringLiteral("-30,30"));

    // A customer pays 50 into the bank: the amount owed falls, the account rises.
    Document pay = open(CustomerPayOrderModule, 0);
    pay.masterLoaded.clearRows();
    pay.master.appendRow();
    set(pay.master, QStringLiteral("OrderDate"), QDateTime::currentDateTime());
    set(pay.master, QStringLiteral("CustomerNo"), 1);
    pay.detail.appendRow();
    set(pay.detail, QStringLiteral("SerialNo"), 1);
    set(pay.detail, QStringLiteral("AccountNo"), 2);
    set(pay.detail, QStringLiteral("Amount"), QStringLiteral("50"));
    recomputeTotals(pay);
    const Audited paid = audit(CustomerPayOrderModule, saved(CustomerPayOrderModule, pay));
    ASSERT_EQ(paid.result, 0) << paid.message.toStdString();
    // Account 2 goes from 30 to 80. Customer 1 has no audited sale here, so paying 50 leaves -50
    // owed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT BalanceAmount FROM Account WHERE AccountNo=2")), QStringLiteral("80"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT UnFinishAmount FROM Customer WHERE CustomerNo=1")), QStringLiteral("-50"));
}

}

namespace {

TEST_F(AuditTest, LinesAboveTheParentAreListed)
{
    // Plan lines of 5 and 4 against purchase lines of 7 and 2. Only the first exceeds its plan
    // line.
    const qint64 plan = saved(PurchasePlanOrderModule, fresh(PurchasePlanOrderModule, {5, 4}));
    Document d = fresh(PurchaseOrderModule, {7, 2});
    set(d.master, QStringLiteral("ParentOrderNo"), plan);
    const qint64 purchase = saved(PurchaseOrderModule, d);
    // Arguments are the child module, the parent module, the child order and the parent order; the
    // result is a packet of lines where the child has more.
    auto out = callMethod(*rpc, "GetDifferenceQuantityBetweenTwoOrderDetail",
                          {Value::fromInteger(PurchaseOrderModule), Value::fromInteger(PurchasePlanOrderModule), Value::fromInt64(purchase),
                           Value::fromInt64(plan), Value::fromInteger(0)},
                          admin);
    ASSERT_TRUE(out.ok()) << out.message.toStdString();
    DataSet rows;
    // An empty error string means the packet unpacked.
    ASSERT_EQ(unpackDataSet(out.reply.result.toPacket(), rows), QString());
    ASSERT_EQ(rows.rowCount(), 1) << "only goods 1 is above its plan";
    EXPECT_EQ(rows.keyText(0, rows.fieldIndex(u"GoodsNo")), QStringLiteral("1"));
    // `Quantity1` carries the child's 7 and `Quantity2` the plan's 5.
    EXPECT_EQ(Currency::parse(rows.keyText(0, rows.fieldIndex(u"Quantity1"))), Currency::fromUnits(7));
    EXPECT_EQ(Currency::parse(rows.keyText(0, rows.fieldIndex(u"Quantity2"))), Currency::fromUnits(5));
}

}

namespace {

TEST_F(AuditTest, TheOldestUnpaidSaleDatesTheCustomer)
{
    // Twenty units in stock, so neither sale is refused.
    ASSERT_EQ(audit(PurchaseOrderModule, saved(PurchaseOrderModule, fresh(PurchaseOrderModule, {20}))).result, 0);
    auto sale = [&](const char *date, int quantity) {
        Document d = fresh(SaleOrderModule, {quantity});
        set(d.master, QStringLiteral("OrderDate"), QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate));
        const qint64 no = saved(SaleOrderModule, d);
        EXPECT_EQ(audit(SaleOrderModule, no).result, 0);
        return no;
    };
    // The day of the oldest unpaid sale, empty when none is.
    auto unpaid = [&] {
        // Reads one column with empty separators. A missing row gives an empty string, and
        // `left(10)` keeps the "yyyy-MM-dd" part.
        return rows(QStringLiteral("SELECT UnPaidOrderDate FROM Customer WHERE CustomerNo=1"), QString(), QString()).value(0).left(10);
    };
    // 3 units at 10 is 30, as the trailing comments note.
    sale("2026-03-01T00:00:00", 3); // 30
    const qint64 later = sale("2026-04-01T00:00:00", 2); // 20
    EXPECT_EQ(unpaid(), QStringLiteral("2026-03-01"));

    // A payment of 30 covers the first sale: the second is now the oldest unpaid.
    Document pay = open(CustomerPayOrderModule, 0);
    pay.masterLoaded.clearRows();
    pay.master.appendRow();
    set(pay.master, QStringLiteral("OrderDate"), QDateTime::currentDateTime());
    set(pay.master, QStringLiteral("CustomerNo"), 1);
    pay.detail.appendRow();
    set(pay.detail, QStringLiteral("SerialNo"), 1);
    set(pay.detail, QStringLiteral("AccountNo"), 1);
    set(pay.detail, QStringLiteral("Amount"), QStringLiteral("30"));
    recomputeTotals(pay);
    // Paying 30 exactly covers the first sale's 30.
    const qint64 payment = saved(CustomerPayOrderModule, pay);
    ASSERT_EQ(audit(CustomerPayOrderModule, payment).result, 0);
    EXPECT_EQ(unpaid(), QStringLiteral("2026-04-01"));
    // Unaudited again, the first sale is unpaid again; without sales nothing is.
    ASSERT_EQ(audit(CustomerPayOrderModule, payment, false).result, 0);
    EXPECT_EQ(unpaid(), QStringLiteral("2026-03-01"));
    ASSERT_EQ(audit(SaleOrderModule, later, false).result, 0);
    // The earlier sale is still audited and unpaid, so it remains the oldest after the later one
    // is undone.
    EXPECT_EQ(unpaid(), QStringLiteral("2026-03-01"));
}


TEST_F(AuditTest, MovedAmountsAreToldOnlyToWhoMaySeeFinance)
{
    // Employee 9 may log in and gets rights on purchase orders only. The operation rights the
    // server inserts are then enabled for that module alone.
    exec(insertOrIgnore(QStringLiteral("Employee"), QStringLiteral("EmployeeNo, EmployeeCode, EmployeeName, CanLoginSystem, StopFlag"),
                        QStringLiteral("9, '0009', '仓管', 1, 0")));
    exec(QStringLiteral("INSERT INTO EmployeeModuleRight(EmployeeNo, ModuleNo, EnabledFlag) VALUES (9, %1, 1)").arg(PurchaseOrderModule));
    ASSERT_EQ(call("ServerInsertEmployeeModuleOperationRight", {Value::fromInteger(9)}).status, 200);
    exec(QStringLiteral("UPDATE EmployeeModuleOperationRight SET EnabledFlag=1 WHERE EmployeeNo=9 AND ModuleNo=%1").arg(PurchaseOrderModule));
    const std::int64_t keeper = login(9);
    ASSERT_GT(keeper, 0);
    const qint64 first = saved(PurchaseOrderModule, fresh(PurchaseOrderModule, {4}));
    const qint64 second = saved(PurchaseOrderModule, fresh(PurchaseOrderModule, {4}));

    const Audited byAdministrator = audit(PurchaseOrderModule, first);
    ASSERT_EQ(byAdministrator.result, 0) << byAdministrator.message.toStdString();
    // The admin sees the stock's cost change: 4 units at 10 is 40.
    EXPECT_TRUE(byAdministrator.changes.contains(QStringLiteral("%1:Amount:40").arg(InventoryModule)))
        << byAdministrator.changes.join(u' ').toStdString();
    // Without the finance right the stock's quantity is told, its cost is not.
    const Audited byKeeper = audit(PurchaseOrderModule, second, true, keeper, 9);
    ASSERT_EQ(byKeeper.result, 0) << byKeeper.status << " " << byKeeper.message.toStdString();
    EXPECT_TRUE(byKeeper.changes.contains(QStringLiteral("%1:Quantity:4").arg(InventoryModule))) << byKeeper.changes.join(u' ').toStdString();
    EXPECT_FALSE(byKeeper.changes.contains(QStringLiteral("%1:Amount:40").arg(InventoryModule))) << byKeeper.changes.join(u' ').toStdString();
}

}
