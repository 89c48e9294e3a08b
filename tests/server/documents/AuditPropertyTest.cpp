// Random sequences of saves, audits, unaudits and removals (fixed seed): stock never falls below
// zero, `verify` finds no difference after every step, and once everything is unaudited every
// stock and balance is back where it started.
#include "DocumentFixture.h"

#include "support/TestCalls.h"

#include <QProcess>
#include <QRandomGenerator>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

// Module numbers for the kinds the random sequence draws. Purchases use the fixture's
// `PurchaseOrderModule`.
constexpr int SaleOrderModule = 14002;
constexpr int SaleReturnOrderModule = 14003;
constexpr int CheckInventoryOrderModule = 16101;

// What the test remembers of each saved document. `audited` flips only after the server answers 0,
// so it follows the server's flag. The final unaudit loop relies on it to know what to undo.
struct Doc
{
    int moduleNo = 0;
    qint64 orderNo = 0;
    bool audited = false;
};

class AuditPropertyTest : public DocumentFixture
{
protected:
    // Audits (`isAudit` true) or unaudits as auditor 1 under the admin session. Returns the
    // reply's result code: 0 when done, a refusal code otherwise. A failed call records a failure
    // and returns -1.
    int auditDoc(const Doc &d, bool isAudit)
    {
        auto out = callMethod(*rpc, "InterfaceAuditOrder",
                              {Value::fromInteger(d.moduleNo), Value::fromInt64(d.orderNo), Value::fromInteger(1), Value::fromBoolean(isAudit),
                               Value::fromInteger(0), Value::fromString(QString()), Value::fromString(QString()), Value()},
                              admin);
        EXPECT_TRUE(out.ok()) << out.message.toStdString();
        return out.ok() ? out.reply.result.toInteger() : -1;
    }
    // The partners' balances.
    QString state()
    {
        // One string for the whole partner state. Each customer's four values are joined by ",",
        // customers by ";", then a newline and each supplier's unfinished amount. Sorting by
        // number and coalescing NULL to 0 make equal books compare equal as strings.
        return rows(QStringLiteral("SELECT coalesce(UnFinishAmount,0), coalesce(ConsumptionQuantity,0), coalesce(ConsumptionAmount,0), "
                                   "coalesce(ConsumptionPoints,0) FROM Customer ORDER BY CustomerNo"),
                    QStringLiteral(","))
                   .join(u';')
             + u'\n' + rows(QStringLiteral("SELECT coalesce(UnFinishAmount,0) FROM Supplier ORDER BY SupplierNo")).join(u';');
    }
};

TEST_F(AuditPropertyTest, RandomSequencesKeepTheBooksProvable)
{
    // A second warehouse and a third goods, so random lines spread over warehouses 1–2 and goods
    // 1–3.
    exec(QStringLiteral("INSERT INTO Warehouse(WarehouseNo, WarehouseCode, WarehouseName) VALUES (2, '02', '二号仓');"
                        "INSERT INTO Goods(GoodsNo, GoodsCode, GoodsName, GoodsTypeNo) VALUES (3, 'G3', '外套', 1);"));
    // `tessaro-server verify` proves the books from the documents on the database the server uses.
    auto verified = [&](const char *when, int step) {
        QProcess p;
        p.start(QStringLiteral(TESSARO_SERVER_BIN), {QStringLiteral("--data"), server.dataDir(), QStringLiteral("--log-level"),
                                                      QStringLiteral("error"), QStringLiteral("verify"), QStringLiteral("doc")});
        EXPECT_TRUE(p.waitForFinished(60000)) << when << " step " << step;
        const QString text = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        const bool proven = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        EXPECT_TRUE(proven) << when << " step " << step << ": " << text.toStdString();
        return proven;
    };

    // Taken before any document exists, so the end can show that every audit was undone exactly.
    const QString start = state();
    // A fixed seed gives the same 160 steps on every run, so a failure replays.
    QRandomGenerator random(20261213);
    QList<Doc> docs;
    // Purchases and sales are listed twice. A draw gives purchase 2/6, sale 2/6, return 1/6 and
    // count 1/6.
    const int kinds[] = {PurchaseOrderModule, PurchaseOrderModule, SaleOrderModule, SaleOrderModule, SaleReturnOrderModule,
                         CheckInventoryOrderModule};
    int audits = 0, refusals = 0;
    for (int step = 0; step < 160; ++step) {
        // The branches split `op` as follows: 0–3 saves a new document, 4–6 flips an audit, 7
        // removes, 8–9 checks stock. While fewer than 3 documents exist, every step saves, so the
        // other branches never index an empty list.
        const int op = random.bounded(10);
        if (op < 4 || docs.size() < 3) {
            const int moduleNo = kinds[random.bounded(int(std::size(kinds)))];
            QList<int> quantities;
            // Between 1 and 3 lines, each with a quantity of 1 to 6.
            for (int i = 0, n = 1 + random.bounded(3); i < n; ++i)
                quantities << 1 + random.bounded(6);
            Document doc = fresh(moduleNo, quantities);
            // Each line gets goods 1–3 and a price of 5–24, and its amount is price times
            // quantity. For example, price 7 with quantity 3 gives 21.
            for (int row = 0; row < doc.detail.rowCount(); ++row) {
                set(doc.detail, QStringLiteral("GoodsNo"), 1 + random.bounded(3), row);
                const int price = 5 + random.bounded(20);
                set(doc.detail, QStringLiteral("Price"), QString::number(price), row);
                set(doc.detail, QStringLiteral("Amount"), QString::number(price * quantities[row]), row);
            }
            set(doc.master, QStringLiteral("WarehouseNo"), 1 + random.bounded(2));
            // Totals are rebuilt after the lines change, so the master agrees with its lines
            // before saving.
            recomputeTotals(doc);
            const Reply r = save(moduleNo, doc);
            // A failed save stops the test; otherwise `docs` would lose step with the database.
            ASSERT_EQ(r.result, 0) << "step " << step << ": " << r.message.toStdString();
            docs.append({moduleNo, r.orderNo, false});
        } else if (op < 7) {
            // A reference, so flipping `audited` below changes the list's own entry.
            Doc &d = docs[random.bounded(int(docs.size()))];
            // Unaudits an audited document, audits any other.
            const int code = auditDoc(d, !d.audited);
            if (code == 0) {
                d.audited = !d.audited;
                ++audits;
            } else {
                // Code 206 is a shortage and 200 a later document using the same stock. On a
                // refusal the remembered flag stays as it was.
                EXPECT_TRUE(code == 206 || code == 200) << "a shortage or a later document on the same stock: " << code;
                ++refusals;
            }
        } else if (op < 8) {
            const int i = random.bounded(int(docs.size()));
            // Only unaudited documents are removed. An audited pick is skipped, so the step does
            // nothing.
            if (!docs[i].audited) {
                ASSERT_EQ(remove(docs[i].moduleNo, docs[i].orderNo).result, 0);
                docs.removeAt(i);
            }
        } else {
            // Stock below zero is never stored.
            EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Inventory WHERE Quantity < 0")), QStringLiteral("0")) << step;
        }
        // Runs at steps 0, 8, …, 152, twenty times in all. The first unproven state ends the test
        // instead of piling up later failures.
        if (step % 8 == 0 && !verified("during", step))
            return;
    }
    // The sequence must have made real audits and met at least one refusal, or it proved little.
    EXPECT_GT(audits, 20);
    EXPECT_GT(refusals, 0) << "the sequence should meet a shortage";
    ASSERT_TRUE(verified("after the sequence", 160));

    // Unaudit everything, newest audit first; what a later document took must come back first.
    for (int round = 0; round < 20; ++round) {
        bool any = false;
        // `docs` is in save order, so walking it backwards goes from the newest document.
        for (int i = int(docs.size()) - 1; i >= 0; --i)
            if (docs[i].audited && auditDoc(docs[i], false) == 0) {
                docs[i].audited = false;
                any = true;
            }
        if (!any)
            break;
    }
    // Any document still audited here means the rounds did not settle.
    for (const Doc &d : docs)
        EXPECT_FALSE(d.audited) << d.moduleNo << "/" << d.orderNo;
    const QString end = state();
    // Rows created by audits stay with zero values.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Inventory WHERE coalesce(Quantity,0) <> 0 OR coalesce(Amount,0) <> 0")),
              QStringLiteral("0"));
    EXPECT_EQ(end, start);
    // The journal of audits is empty once every document is unaudited.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM AuditJournal")), QStringLiteral("0"));
}

}
