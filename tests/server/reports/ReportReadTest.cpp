// Reports on the demo company after its months of audited business: every report module of the
// system data reads without an error, and grouped sums agree with a direct aggregate over the
// documents.
#include "../security/DemoServer.h"

#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/util/TDateTime.h"
#include "server/storage/Database.h"
#include "support/TestCalls.h"

#include <QDateTime>
#include <QSet>

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

// Shares one demo server across every test of the suite; each test either calls it as the demo
// administrator or opens its account-set database read-only to check the answers against SQL.
class ReportReadTest : public ::testing::Test
{
protected:
    // The demo server is built once before the first test and kept for all of them, because every
    // test only reads from it; a failed build shows up through s_demo->ok() at the start of each
    // test.
    static void SetUpTestSuite() { s_demo = new DemoServer(); }
    static void TearDownTestSuite()
    {
        delete s_demo;
        s_demo = nullptr;
    }

    // The report rows of one combined read, or the refusal text in `error`.
    DataSet report(int moduleNo, const QString &where, const QString &groupBy, QString *error)
    {
        const TModuleClass *m = shippedModules().GetModuleByNo(moduleNo);
        QStringList dates;
        // One date for each cached table the read would send: the module's own table when it is
        // base data, plus one for each module in SyncRefModuleNoList. A base-data module with two
        // reference modules thus gets three dates. Every date is set one day ahead.
        for (int i = 0; i < (isBaseDataModule(*m) ? 1 : 0) + m->SyncRefModuleNoList.size(); ++i)
            dates << QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("yyyyMMdd hh:mm:ss")); // a cache up to date
        // Static, so the administrator session is opened on the first call and reused by every
        // later call of report in the process, across all tests.
        static std::int64_t session = s_demo->session(DemoAdministrator);
        // The parameters in order are the module number, a false flag, the comma-joined cache
        // dates, the filter, the grouping, and two empty strings.
        const auto out = s_demo->call("InterfaceGetModuleDataAndRefData",
                                      {Value::fromInteger(moduleNo), Value::fromBoolean(false),
                                       Value::fromString(dates.join(u',')), Value::fromString(where),
                                       Value::fromString(groupBy), Value::fromString(QString()), Value::fromString(QString())},
                                      session);
        DataSet rows;
        // A refused call leaves rows empty and puts the HTTP status and message into error, so a
        // caller tells a refusal from an empty report only by error.
        if (!out.ok()) {
            *error = QStringLiteral("%1 %2").arg(out.httpStatus).arg(out.message);
            return rows;
        }
        DataSet parts;
        *error = unpackDataSet(out.reply.result.toPacket(), parts);
        // With no parts row there is nothing to decode, and the result is an empty report with no
        // error.
        if (error->isEmpty() && parts.rowCount() > 0)
            *error = decodePacket(parts.blob(0, 0), rows);
        return rows;
    }

    // Gives the first column of the first row of a query on the demo's account-set database,
    // opened read-only; a query with no row yields an empty string.
    QString scalar(const QString &sql)
    {
        server::Database db = server::Database::open(s_demo->accountSetPath(), server::Database::Mode::ReadOnly);
        auto q = db.prepare(sql);
        return q.step() ? q.text(0) : QString();
    }

    static DemoServer *s_demo;
};

DemoServer *ReportReadTest::s_demo = nullptr;

TEST_F(ReportReadTest, EveryReportModuleReadsOnTheDemoCompany)
{
    ASSERT_TRUE(s_demo->ok()) << s_demo->error().toStdString();
    // With five or fewer audited sale orders the checks on filled reports below would prove
    // little, so the test stops here.
    ASSERT_GT(scalar(QStringLiteral("SELECT count(*) FROM SaleOrder WHERE AuditFlag = 1")).toInt(), 5)
        << "the demo audits months of business";
    // Reports served by a method of their own (suggestions, planning results, the balance
    // sheet), and the payment-allocation and points reports whose statements are not composed yet.
    const QSet<QString> notRead = {QStringLiteral("frmReportInventoryChangeAndPurchaseSuggestion"),
                                   QStringLiteral("frmReportInventoryChangeAndAllocationSuggestion"),
                                   QStringLiteral("frmMrpOperationResult"), QStringLiteral("frmReportStatementOfFinancialPosition"),
                                   QStringLiteral("frmReportPurchaseOrderPaymentUnfinished"),
                                   QStringLiteral("frmReportPurchaseMaterialOrderPaymentUnfinished"),
                                   QStringLiteral("frmReportSaleOrderPaymentUnfinished"), QStringLiteral("frmReportCustomerPointsOrder")};
    QStringList failures, filled;
    int reports = 0;
    for (const TModuleClass *m : shippedModules().modules()) {
        if (!isReportModule(*m))
            continue;
        if (notRead.contains(m->ModuleCode)) {
            // Refused, never an empty success.
            QString error;
            report(m->ModuleNo, QString(), QString(), &error);
            EXPECT_FALSE(error.isEmpty()) << m->ModuleCode.toStdString();
            continue;
        }
        // Only modules that are actually read are counted, so the bound below checks how many
        // reports ran, not how many exist.
        ++reports;
        QString error;
        const DataSet rows = report(m->ModuleNo, QString(), QString(), &error);
        // Failures are collected instead of asserted one by one, so one run lists every failing
        // module with its number and code.
        if (!error.isEmpty())
            failures << QStringLiteral("%1 %2: %3").arg(m->ModuleNo).arg(m->ModuleCode, error);
        else if (rows.rowCount() > 0)
            filled << m->ModuleCode;
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_GT(reports, 40);
    // The kinds of business the demo does show in their reports.
    for (const char *code : {"frmReportPurchaseOrder", "frmReportSaleOrder", "frmReportRetailOrder", "frmReportAllocateOutOrder",
                             "frmReportCheckInventoryOrder", "frmReportPaymentOrder", "frmReportAllOrder", "frmReportWarehouse"})
        EXPECT_TRUE(filled.contains(QLatin1String(code))) << code << " is empty; filled: " << filled.join(u' ').toStdString();
}

}

namespace {

// "key=sum" pairs of a grouped report, sorted.
QStringList sumsOf(const DataSet &rows, const QString &keyField, const QString &sumField)
{
    QStringList out;
    // fieldIndex gives a negative index for a field the report lacks; the single "missing" line
    // then makes the comparison fail with both field names in view.
    const int k = rows.fieldIndex(keyField), s = rows.fieldIndex(sumField);
    if (k < 0 || s < 0)
        return {QStringLiteral("missing %1 or %2").arg(keyField, sumField)};
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.keyText(r, k) + u'=' + Currency::parse(rows.keyText(r, s)).value_or(Currency()).toString();
    // Sorted, because neither the report nor the SQL GROUP BY is relied on for row order.
    out.sort();
    return out;
}

// The statement of financial position: only for employees who may open it; on the demo the
// opening cash and the unpaid trade show.
TEST_F(ReportReadTest, TheFinancialPositionIsForThoseWhoMayOpenIt)
{
    ASSERT_TRUE(s_demo->ok()) << s_demo->error().toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    // Asks for the statement from six months back up to tomorrow, so all of the demo's business
    // done so far falls inside the period.
    auto position = [&](std::int64_t session) {
        return s_demo->call("InterfaceGetStatementOfFinancialPosition",
                            {Value::fromDateTime(toTDateTime(now.addMonths(-6))), Value::fromDateTime(toTDateTime(now.addDays(1)))},
                            session);
    };
    // session() with no employee opens a session on which nobody is logged in.
    EXPECT_EQ(position(s_demo->session()).httpStatus, 403) << "no employee logged in";
    EXPECT_EQ(position(s_demo->session(DemoSalesperson)).httpStatus, 403) << "no right to open the report";
    const auto out = position(s_demo->session(DemoAdministrator));
    ASSERT_TRUE(out.ok()) << out.message.toStdString();
    DataSet rows;
    ASSERT_EQ(unpackDataSet(out.reply.result.toPacket(), rows), QString());
    // ending gathers the first and fourth column of each row, only to show in failure messages.
    QStringList ending;
    for (int r = 0; r < rows.rowCount(); ++r)
        ending << rows.keyText(r, 0) + u'=' + rows.keyText(r, 3);
    // Before the demo's months nothing was there; at the end the cash and the partners' balances
    // are the stored ones.
    EXPECT_EQ(rows.keyText(0, 2), QStringLiteral("0")) << ending.join(u' ').toStdString();
    // Row 0 is compared with the summed account balances and row 1 with the summed unfinished
    // customer amounts, both rounded to cents in SQL; the test depends on that row order.
    EXPECT_EQ(Currency::parse(rows.keyText(0, 3)),
              Currency::parse(scalar(QStringLiteral("SELECT round(sum(BalanceAmount), 2) FROM Account"))));
    EXPECT_EQ(Currency::parse(rows.keyText(1, 3)),
              Currency::parse(scalar(QStringLiteral("SELECT round(sum(UnFinishAmount), 2) FROM Customer"))));
}

TEST_F(ReportReadTest, GroupedSumsEqualADirectAggregateOverTheDocuments)
{
    ASSERT_TRUE(s_demo->ok()) << s_demo->error().toStdString();
    const int saleReport = shippedModules().GetModuleByCode(u"frmReportSaleOrder")->ModuleNo;
    // Sums detail amounts per key straight from the tables, joined to the order head so head
    // fields such as customer and warehouse can filter and group; an empty filter becomes 1=1 so
    // the WHERE clause stays valid.
    auto direct = [&](const QString &key, const QString &where) {
        server::Database db = server::Database::open(s_demo->accountSetPath(), server::Database::Mode::ReadOnly);
        auto q = db.prepare(QStringLiteral("SELECT %1, sum(d.Amount) FROM SaleOrderDetail d JOIN SaleOrder m ON m.OrderNo = d.OrderNo "
                                           "WHERE %2 GROUP BY 1").arg(key, where.isEmpty() ? QStringLiteral("1=1") : where));
        QStringList out;
        while (q.step())
            out << q.text(0) + u'=' + Currency::parse(QString::number(q.real(1), 'f', 2)).value_or(Currency()).toString();
        out.sort();
        return out;
    };
    // Each case pairs the report's filter and grouping with the SQL meant to give the same sums:
    // the report groups by a name or code, its rows carry the number in keyField, and sqlKey names
    // that number on the tables.
    struct Case
    {
        const char *name;
        QString where, groupBy, keyField, sqlKey, sqlWhere;
    };
    const QList<Case> cases = {
        {"by customer", {}, QStringLiteral("CustomerName"), QStringLiteral("CustomerNo"), QStringLiteral("m.CustomerNo"), {}},
        {"by customer, one warehouse", QStringLiteral("WarehouseNo = 1"), QStringLiteral("CustomerName"), QStringLiteral("CustomerNo"),
         QStringLiteral("m.CustomerNo"), QStringLiteral("m.WarehouseNo = 1")},
        {"by goods", {}, QStringLiteral("GoodsCode"), QStringLiteral("GoodsNo"), QStringLiteral("d.GoodsNo"), {}},
    };
    for (const Case &c : cases) {
        QString error;
        const DataSet rows = report(saleReport, c.where, c.groupBy, &error);
        ASSERT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
        // The field names are gathered only for the failure message, to show which columns the
        // grouped report returned.
        QStringList fields;
        for (int i = 0; i < rows.fieldCount(); ++i)
            fields << rows.field(i).name;
        EXPECT_EQ(sumsOf(rows, c.keyField, QStringLiteral("Amount")), direct(c.sqlKey, c.sqlWhere))
            << c.name << "; columns: " << fields.join(u',').toStdString();
    }
}

}
