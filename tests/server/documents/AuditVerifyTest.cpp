// `tessaro-server verify` proves stock and balances from the audited documents, and names every
// value they do not account for.
#include "DocumentFixture.h"

#include "support/TestCalls.h"

#include <QProcess>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

// Module number of sale orders; plan and purchase modules come from the fixture.
constexpr int SaleOrderModule = 14002;

class AuditVerifyTest : public DocumentFixture
{
protected:
    // Audits as auditor 1 under the admin session. It returns the result code, or -1 without
    // recording a failure when the call fails.
    int auditDoc(int moduleNo, qint64 orderNo)
    {
        auto out = callMethod(*rpc, "InterfaceAuditOrder",
                              {Value::fromInteger(moduleNo), Value::fromInt64(orderNo), Value::fromInteger(1), Value::fromBoolean(true),
                               Value::fromInteger(0), Value::fromString(QString()), Value::fromString(QString()), Value()},
                              admin);
        return out.ok() ? out.reply.result.toInteger() : -1;
    }
    // Runs the command; its exit code, its output in `text`.
    int verify(QString *text)
    {
        QProcess p;
        p.start(QStringLiteral(TESSARO_SERVER_BIN), {QStringLiteral("--data"), server.dataDir(), QStringLiteral("--log-level"),
                                                      QStringLiteral("error"), QStringLiteral("verify"), QStringLiteral("doc")});
        EXPECT_TRUE(p.waitForFinished(60000));
        *text = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }
};

TEST_F(AuditVerifyTest, StoredValuesAreProvedFromTheDocumentsAndChangesByHandAreNamed)
{
    // The plan of 5 and 4 is audited first, so its purchase child can be audited against it.
    Document plan = fresh(PurchasePlanOrderModule, {5, 4});
    const Reply planSaved = save(PurchasePlanOrderModule, plan);
    ASSERT_EQ(auditDoc(PurchasePlanOrderModule, planSaved.orderNo), 0);
    Document p = fresh(PurchaseOrderModule, {5, 3});
    set(p.master, QStringLiteral("ParentOrderNo"), planSaved.orderNo);
    const qint64 purchase = save(PurchaseOrderModule, p).orderNo;
    ASSERT_EQ(auditDoc(PurchaseOrderModule, purchase), 0);
    const qint64 sale = save(SaleOrderModule, fresh(SaleOrderModule, {2})).orderNo;
    ASSERT_EQ(auditDoc(SaleOrderModule, sale), 0);

    QString text;
    EXPECT_EQ(verify(&text), 0) << text.toStdString();
    // Three documents are audited: plan, purchase and sale.
    EXPECT_TRUE(text.contains(QStringLiteral("3 audited documents, 0 differences"))) << text.toStdString();

    // Stock changed by hand, and a line of an audited document changed behind the engine's back.
    exec(QStringLiteral("UPDATE Inventory SET Quantity = Quantity + 1 WHERE GoodsNo = 2"));
    // Shrinks the audited sale's line. The documents now prove 5 − 1 = 4 for goods 1, while 3
    // stays stored.
    exec(QStringLiteral("UPDATE SaleOrderDetail SET Quantity = 1 WHERE OrderNo = %1").arg(sale));
    EXPECT_EQ(verify(&text), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Inventory [WarehouseNo=1,GoodsNo=2,ColorNo=1,SizeNo=1] Quantity: stored 1, from the documents 0")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Inventory [WarehouseNo=1,GoodsNo=1,ColorNo=1,SizeNo=1] Quantity: stored 3, from the documents 4")))
        << text.toStdString();
    // The check changes nothing.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Quantity FROM Inventory WHERE GoodsNo = 2")), QStringLiteral("4"));
}

}
