// Several clients audit sales against the same scarce stock at the same moment: together they
// never take more than there is.
#include "DocumentFixture.h"

#include "core/data/Currency.h"
#include "support/TestCalls.h"

#include <QProcess>
#include <QSettings>

#include <atomic>
#include <set>
#include <thread>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

// Module number of sale orders; PurchaseOrderModule comes from the fixture.
constexpr int SaleOrderModule = 14002;

// Adds a static audit helper that takes its own transport, so that each thread can audit through
// its own connection.
class AuditConcurrencyTest : public DocumentFixture
{
protected:
    // Audits as employee 1 on `session` through `t`: the result, or minus the HTTP status.
    static qint64 auditWith(protocol::RpcTransport &t, std::int64_t session, int moduleNo, qint64 orderNo)
    {
        auto out = callMethod(t, "InterfaceAuditOrder",
                              {Value::fromInteger(moduleNo), Value::fromInt64(orderNo), Value::fromInteger(1), Value::fromBoolean(true),
                               Value::fromInteger(0), Value::fromString(QString()), Value::fromString(QString()), Value()},
                              session);
        return out.ok() ? out.reply.result.toInteger() : -out.httpStatus;
    }
};

TEST_F(AuditConcurrencyTest, ConcurrentAuditsNeverOverdrawStock)
{
    // Auditing the purchase first puts 10 pieces into stock, which the eight sales then compete
    // for.
    const qint64 purchase = save(PurchaseOrderModule, fresh(PurchaseOrderModule, {10})).orderNo;
    ASSERT_EQ(auditWith(*rpc, admin, PurchaseOrderModule, purchase), 0);
    // Eight sales of 3 each ask for 24 pieces against 10 in stock.
    constexpr int Clients = 8;
    QList<qint64> sales;
    for (int i = 0; i < Clients; ++i)
        sales << save(SaleOrderModule, fresh(SaleOrderModule, {3})).orderNo;

    // One session per client, all as employee 1.
    std::vector<std::int64_t> sessions;
    for (int i = 0; i < Clients; ++i)
        sessions.push_back(login(1, adminPassword()));
    // Each thread connects, then spins until all eight are connected, so that the audits arrive at
    // the server together.
    std::atomic<int> ready{0};
    // -1 marks a result that no thread has written.
    std::vector<int> results(Clients, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < Clients; ++i)
        threads.emplace_back([&, i] {
            // Each thread has its own connection; the transport is not shared between threads.
            protocol::RpcTransport t(QStringLiteral("127.0.0.1"), server.port());
            ++ready;
            while (ready.load() < Clients)
                std::this_thread::yield();
            results[size_t(i)] = auditWith(t, sessions[size_t(i)], SaleOrderModule, sales[i]);
        });
    for (auto &t : threads)
        t.join();

    int passed = 0;
    for (int r : results) {
        // 0 means audited and 206 means refused for shortage. Three sales take 9 pieces; a fourth
        // would need 12 of the 10.
        EXPECT_TRUE(r == 0 || r == 206) << "every refusal is a shortage: " << r;
        passed += r == 0;
    }
    EXPECT_EQ(passed, 3) << "three sales of 3 fit into 10";
    EXPECT_EQ(scalar(QStringLiteral("SELECT Quantity FROM Inventory WHERE GoodsNo=1")), QStringLiteral("1"));
    // The journal keeps its changes as text: added up here, exactly.
    Currency journalled;
    // The deltas are parsed as exact currency values. With the purchase's +10 and three sales of
    // -3, they must add up to the 1 piece left in stock.
    for (const QString &delta : rows(QStringLiteral("SELECT Delta FROM AuditJournal WHERE TargetTable='Inventory' AND FieldName='Quantity'"))) {
        const auto value = Currency::parse(delta);
        ASSERT_TRUE(value) << delta.toStdString();
        journalled = *journalled.checkedAdd(*value);
    }
    EXPECT_EQ(journalled, Currency::fromUnits(1));
    // The number of audited sale orders equals the number of successful audits.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM SaleOrder WHERE AuditFlag=1")), QString::number(passed));
}


// Two server processes on one PostgreSQL database: sales saved and audited through both at once
// get distinct numbers, never overdraw the stock, and `verify` proves what is stored afterwards.
TEST_F(AuditConcurrencyTest, TwoProcessesSaveAndAuditTogetherOnPostgresql)
{
    // SQLite runs skip this test.
    if (!ServerProcess::usesPostgresql())
        GTEST_SKIP() << "two processes share one database on PostgreSQL only";
    ServerProcess other;
    {
        // The second server points at the first server's PostgreSQL database. The QSettings object
        // is closed at the end of the block, which writes the file before the second server
        // starts.
        QSettings s(other.dataDir() + QStringLiteral("/tessaro-server.ini"), QSettings::IniFormat);
        s.setValue(QStringLiteral("storage/connection"), QStringLiteral("dbname=%1").arg(server.postgresqlDatabase()));
        s.setValue(QStringLiteral("accounts/allow_client_create"), true);
    }
    ASSERT_TRUE(other.start()) << other.output().toStdString();

    const qint64 purchase = save(PurchaseOrderModule, fresh(PurchaseOrderModule, {10})).orderNo;
    ASSERT_EQ(auditWith(*rpc, admin, PurchaseOrderModule, purchase), 0);

    constexpr int Clients = 8;
    // One unsaved sale document, saved by all eight clients; each save must get its own number.
    const Document sale = fresh(SaleOrderModule, {3});
    std::vector<std::int64_t> sessions;
    for (int i = 0; i < Clients; ++i)
        sessions.push_back(login(1, adminPassword()));
    std::atomic<int> ready{0};
    std::vector<qint64> numbers(Clients, 0);
    std::vector<int> results(Clients, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < Clients; ++i)
        threads.emplace_back([&, i] {
            // Odd-numbered threads use the second server and even-numbered threads the first, four
            // each. The sessions were opened through the first server.
            protocol::RpcTransport t(QStringLiteral("127.0.0.1"), (i % 2 ? other : server).port());
            ++ready;
            while (ready.load() < Clients)
                std::this_thread::yield();
            const Reply saved = save(SaleOrderModule, sale, sessions[size_t(i)], &t);
            // 0 marks a failed save, and in that case no audit is attempted.
            numbers[size_t(i)] = saved.result == 0 ? saved.orderNo : 0;
            if (numbers[size_t(i)] > 0)
                results[size_t(i)] = auditWith(t, sessions[size_t(i)], SaleOrderModule, numbers[size_t(i)]);
        });
    for (auto &t : threads)
        t.join();

    // Eight distinct numbers with no 0 means every save succeeded and no two saves shared a
    // number.
    const std::set<qint64> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(int(distinct.size()), Clients) << "every save got a number of its own";
    EXPECT_EQ(distinct.count(0), 0u);
    int passed = 0;
    for (int r : results) {
        EXPECT_TRUE(r == 0 || r == 206) << "every refusal is a shortage: " << r;
        passed += r == 0;
    }
    EXPECT_EQ(passed, 3) << "three sales of 3 fit into 10";
    EXPECT_EQ(scalar(QStringLiteral("SELECT Quantity FROM Inventory WHERE GoodsNo=1")), QStringLiteral("1"));

    QProcess verify;
    // Runs the server binary's verify command for documents on the first server's data directory,
    // logging errors only. Its output is printed if it fails.
    verify.start(QStringLiteral(TESSARO_SERVER_BIN), {QStringLiteral("--data"), server.dataDir(), QStringLiteral("--log-level"),
                                                       QStringLiteral("error"), QStringLiteral("verify"), QStringLiteral("doc")});
    // The check is allowed up to 60 seconds to finish.
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0) << (verify.readAllStandardOutput() + verify.readAllStandardError()).toStdString();
    other.stop();
}

}
