// Saving documents through a real server: numbers, the reload, two clients on one document, and
// bad input straight to the server that must leave the database as it was.
#include "DocumentFixture.h"

#include "core/data/Currency.h"
#include "core/data/FieldDef.h"
#include "support/TestCalls.h"

#include <QDateTime>
#include <QThread>

#include <functional>

using namespace tessaro;
using namespace tessaro::test;

namespace {

class DocumentSaveTest : public DocumentFixture
{
protected:
    // Every new document must answer status 200, result 0 and a positive number.
    qint64 saveNew(const QList<int> &quantities)
    {
        const Reply r = save(PurchaseOrderModule, fresh(PurchaseOrderModule, quantities));
        EXPECT_EQ(r.status, 200) << r.message.toStdString();
        EXPECT_EQ(r.result, 0);
        EXPECT_GT(r.orderNo, 0);
        return r.orderNo;
    }
    // Gives an empty string for a missing field or a NULL cell, otherwise the cell's key text.
    QString text(const DataSet &d, const char *field, int row = 0)
    {
        const int c = d.fieldIndex(QString::fromLatin1(field));
        return c < 0 || d.isNull(row, c) ? QString() : d.keyText(row, c);
    }
};

TEST_F(DocumentSaveTest, NewDocumentsGetGrowingNumbersAndReloadAsTyped)
{
    // Lines {3, 4} at price 10 give the SumQuantity 7 and TotalAmount 70 checked after the reload.
    const qint64 first = saveNew({3, 4});
    const qint64 second = saveNew({1});
    EXPECT_EQ(second, first + 1);

    const Document doc = open(PurchaseOrderModule, first);
    ASSERT_EQ(doc.master.rowCount(), 1);
    ASSERT_EQ(doc.detail.rowCount(), 2);
    EXPECT_EQ(text(doc.master, "Remark"), QStringLiteral("新单据"));
    // fresh never sets CreatorNo, so the 1 read back is the logged-in administrator filled in on
    // save.
    EXPECT_EQ(text(doc.master, "CreatorNo"), QStringLiteral("1"));
    EXPECT_EQ(text(doc.master, "AuditFlag").toInt(), 0);
    EXPECT_EQ(Currency::parse(text(doc.master, "SumQuantity")), Currency::fromUnits(7));
    EXPECT_EQ(Currency::parse(text(doc.master, "TotalAmount")), Currency::fromUnits(70));
    EXPECT_EQ(text(doc.detail, "SerialNo", 0), QStringLiteral("1"));
    EXPECT_EQ(Currency::parse(text(doc.detail, "Quantity", 1)), Currency::fromUnits(4));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM PurchaseOrderDetail WHERE OrderNo=%1").arg(first)), QStringLiteral("2"));

    // A removed number is not given again.
    ASSERT_EQ(remove(PurchaseOrderModule, second).result, 0);
    // The next number is second + 1, not second, even though second was removed.
    EXPECT_EQ(saveNew({1}), second + 1);
}

TEST_F(DocumentSaveTest, EditWritesOnlyTheChangesAndAStaleSaveIsRefused)
{
    const qint64 no = saveNew({3, 4, 5});
    Document a = open(PurchaseOrderModule, no);
    // a and b both hold the same loaded state. Only a saves first.
    Document b = open(PurchaseOrderModule, no);

    // A changes a line, removes one and adds one.
    set(a.detail, QStringLiteral("Quantity"), 6, 0);
    set(a.detail, QStringLiteral("Amount"), QStringLiteral("60"), 0);
    a.detail.removeRow(1);
    const int added = a.detail.appendRowFrom(a.detail, 0);
    set(a.detail, QStringLiteral("SerialNo"), 4, added);
    recomputeTotals(a);
    const Reply saved = save(PurchaseOrderModule, a);
    ASSERT_EQ(saved.result, 0) << saved.message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT SerialNo, Quantity FROM PurchaseOrderDetail WHERE OrderNo=%1 ORDER BY SerialNo").arg(no)).join(u','),
              QStringLiteral("1:6,3:5,4:6"));
    EXPECT_EQ(Currency::parse(scalar(QStringLiteral("SELECT TotalAmount FROM PurchaseOrder WHERE OrderNo=%1").arg(no))),
              Currency::fromUnits(170));

    // B loaded before: its save is refused whatever it changed, and nothing is written.
    const QString master = dump(QStringLiteral("PurchaseOrder"));
    const QString lines = dump(QStringLiteral("PurchaseOrderDetail"));
    set(b.master, QStringLiteral("Remark"), QStringLiteral("B 的修改"));
    const Reply stale = save(PurchaseOrderModule, b);
    EXPECT_EQ(stale.result, HintEditByOthers);
    EXPECT_EQ(dump(QStringLiteral("PurchaseOrder")), master);
    EXPECT_EQ(dump(QStringLiteral("PurchaseOrderDetail")), lines);

    // A line removed by the other client alone is a conflict too.
    Document c = open(PurchaseOrderModule, no);
    Document d = open(PurchaseOrderModule, no);
    // c only removes a line and d only edits the master, yet d's save is still refused because it
    // was loaded before c saved.
    c.detail.removeRow(2);
    recomputeTotals(c);
    ASSERT_EQ(save(PurchaseOrderModule, c).result, 0);
    set(d.master, QStringLiteral("Remark"), QStringLiteral("D 的修改"));
    EXPECT_EQ(save(PurchaseOrderModule, d).result, HintEditByOthers);

    // Reloaded, the same edit saves; a print meanwhile is no conflict.
    Document e = open(PurchaseOrderModule, no);
    // The print lands in a later second, so it moves the row's change stamp.
    const qint64 loadedSecond = QDateTime::currentSecsSinceEpoch();
    // Polls every 20 ms until the clock second turns. Without this, a print in the loading second
    // might leave the stamp unchanged, and the test would pass even if prints counted as edits.
    while (QDateTime::currentSecsSinceEpoch() == loadedSecond)
        QThread::msleep(20);
    ASSERT_EQ(call("ServerIncPrintedCount", {protocol::Value::fromInteger(PurchaseOrderModule), protocol::Value::fromInt64(no)}).status, 200);
    set(e.master, QStringLiteral("Remark"), QStringLiteral("E 的修改"));
    EXPECT_EQ(save(PurchaseOrderModule, e).result, 0);
    // The joined text shows both the saved remark and the print count survived.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Remark || '/' || PrintedCount FROM PurchaseOrder WHERE OrderNo=%1").arg(no)),
              QStringLiteral("E 的修改/1"));

    // A document removed meanwhile.
    Document f = open(PurchaseOrderModule, no);
    ASSERT_EQ(remove(PurchaseOrderModule, no).result, 0);
    set(f.master, QStringLiteral("Remark"), QStringLiteral("F"));
    // f was loaded before the removal, so its save is refused as deleted by others.
    EXPECT_EQ(save(PurchaseOrderModule, f).result, HintDeletedByOthers);
}

TEST_F(DocumentSaveTest, BadInputIsRefusedAndWritesNothing)
{
    // Employee 9 gets no EmployeeModuleRight row here, unlike the retail clerk, so it has no right
    // to add.
    const qint64 audited = saveNew({1});
    exec(QStringLiteral("UPDATE PurchaseOrder SET AuditFlag=1 WHERE OrderNo=%1").arg(audited));
    exec(insertOrIgnore(QStringLiteral("Employee"), QStringLiteral("EmployeeNo, EmployeeCode, EmployeeName, CanLoginSystem, StopFlag"),
                        QStringLiteral("9, '0009', '无权限', 1, 0")));
    const std::int64_t noRights = login(9);
    ASSERT_GT(noRights, 0);

    // spoil damages a fresh document. session 0 means admin. status and result are the expected
    // reply, where -1 means refused before the method answered.
    struct Case
    {
        const char *what;
        std::function<void(Document &)> spoil;
        std::int64_t session;
        int status;
        int result;
    };
    // Cases expecting 400 or 403 are refused at the call with result -1. Those expecting 200 reach
    // the method, which answers with a hint code.
    const QList<Case> cases{
        {"another employee as editor", [](Document &d) { set(d.master, QStringLiteral("EditorNo"), 2); }, 0, 403, -1},
        {"another employee as creator", [](Document &d) { set(d.master, QStringLiteral("CreatorNo"), 2); }, 0, 403, -1},
        {"no right to add", [](Document &) {}, noRights, 403, -1},
        {"audit flag set by the client", [](Document &d) { set(d.master, QStringLiteral("AuditFlag"), 1); }, 0, 400, -1},
        {"printed count set by the client", [](Document &d) { set(d.master, QStringLiteral("PrintedCount"), 5); }, 0, 400, -1},
        {"a serial number given twice", [](Document &d) { set(d.detail, QStringLiteral("SerialNo"), 1, 1); }, 0, 400, -1},
        {"a line without serial number", [](Document &d) { set(d.detail, QStringLiteral("SerialNo"), QVariant(), 1); }, 0, 400, -1},
        {"a total that does not match the lines", [](Document &d) { set(d.master, QStringLiteral("TotalAmount"), QStringLiteral("999")); }, 0, 200, HintInvalidValue},
        {"a sum that does not match the lines", [](Document &d) { set(d.master, QStringLiteral("SumQuantity"), 99); }, 0, 200, HintInvalidValue},
        {"a negative quantity",
         [](Document &d) {
             set(d.detail, QStringLiteral("Quantity"), -2, 0);
             set(d.detail, QStringLiteral("Amount"), QStringLiteral("-20"), 0);
             // From lines {2, 3} this makes SumQuantity 1 and SumAmount 10, so the sums agree with
             // the lines. TotalAmount is then cleared.
             recomputeTotals(d);
             set(d.master, QStringLiteral("TotalAmount"), QVariant());
         },
         0, 200, HintInvalidValue},
        {"no supplier", [](Document &d) { set(d.master, QStringLiteral("SupplierNo"), QVariant()); }, 0, 200, HintRequiredFieldEmpty},
        {"a field the document does not have", [](Document &d) {
             // This adds a column absent from the table, which must be refused with 400.
             d.master.addField(FieldDef::make(QStringLiteral("NoSuchField"), FieldKind::Int32));
         }, 0, 400, -1},
    };
    // Taken once before all cases. Each case is compared with the same dumps, so a write by any
    // case fails it.
    const QString master = dump(QStringLiteral("PurchaseOrder"));
    const QString lines = dump(QStringLiteral("PurchaseOrderDetail"));
    for (const Case &c : cases) {
        // A new document per case keeps one case's spoiling from reaching the next. Lines {2, 3}
        // give two rows, so row 1 exists for the serial-number cases.
        Document doc = fresh(PurchaseOrderModule, {2, 3});
        c.spoil(doc);
        const Reply r = save(PurchaseOrderModule, doc, c.session);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.message.toStdString();
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(dump(QStringLiteral("PurchaseOrder")), master) << c.what;
        EXPECT_EQ(dump(QStringLiteral("PurchaseOrderDetail")), lines) << c.what;
    }

    // An audited document cannot be changed or removed, even by a client that skips its buttons.
    Document doc = open(PurchaseOrderModule, audited);
    set(doc.master, QStringLiteral("Remark"), QStringLiteral("改"));
    EXPECT_EQ(save(PurchaseOrderModule, doc).result, HintAlreadyAudited);
    // The rights check comes first: operator 2 differs from the logged-in employee 1, so the
    // answer is 403 whatever the document.
    EXPECT_EQ(remove(PurchaseOrderModule, audited).result, HintAuditedCanNotDelete);
    // Removing as another employee than the logged-in one.
    EXPECT_EQ(remove(PurchaseOrderModule, audited, 0, 2).status, 403);
    // The audited row is unchanged after both refused attempts.
    EXPECT_EQ(dump(QStringLiteral("PurchaseOrder")), master);
}

TEST_F(DocumentSaveTest, AMonthDocumentIsRefusedForATakenYearAndMonth)
{
    // Order 0 gives the columns with no master row, and the document is built by hand without
    // lines.
    Document first = open(FixedExpenseOrderModule, 0);
    ASSERT_TRUE(has(first.master, QStringLiteral("BusinessYear")));
    first.master.appendRow();
    set(first.master, QStringLiteral("BusinessYear"), 2026);
    set(first.master, QStringLiteral("BusinessMonth"), 11);
    set(first.master, QStringLiteral("OrderDate"), QDateTime::currentDateTime());
    // Copied before saving, so second is also a new document for the same year and month.
    Document second = first;
    const Reply saved = save(FixedExpenseOrderModule, first);
    ASSERT_EQ(saved.result, 0) << saved.message.toStdString();

    const QString before = dump(QStringLiteral("FixedExpenseOrder"));
    // The taken year and month are refused with the hint, and the table stays as it was.
    EXPECT_EQ(save(FixedExpenseOrderModule, second).result, HintYearMonthExists);
    EXPECT_EQ(dump(QStringLiteral("FixedExpenseOrder")), before);

    // The window's own question finds the other document.
    const auto asked = callMethod(*rpc, "ServerGetAnotherOrderOfThisYearMonth",
                                  {protocol::Value::fromInteger(FixedExpenseOrderModule), protocol::Value::fromInteger(2026),
                                   protocol::Value::fromInteger(11), protocol::Value::fromInt64(0), protocol::Value::fromInt64(0)},
                                  admin);
    ASSERT_TRUE(asked.ok()) << asked.message.toStdString();
    // The other document found is the one saved above.
    EXPECT_EQ(replyParam("ServerGetAnotherOrderOfThisYearMonth", asked, "intAnotherOrderNo").toInt64(), saved.orderNo);

    set(second.master, QStringLiteral("BusinessMonth"), 12);
    // With month 12 free, the same document saves.
    EXPECT_EQ(save(FixedExpenseOrderModule, second).result, 0);
}

}
