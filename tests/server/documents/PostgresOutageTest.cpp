// PostgreSQL ends the server's connections while clerks save documents: every save either
// answers with its number and is stored whole, or fails and leaves nothing; the server goes on
// without a restart.
#include "DocumentFixture.h"

#include "support/TestCalls.h"

#include <QProcess>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <mutex>
#include <thread>

using namespace tessaro;
using namespace tessaro::test;

namespace {

class PostgresOutageTest : public DocumentFixture
{
protected:
    // Runs psql against the server's database and ends every other backend connected to it,
    // waiting up to 5000 ms for each one. The pid test keeps psql's own connection alive. Success
    // means psql finished within 60 s with exit code 0.
    bool endServerConnections()
    {
        QProcess psql;
        psql.start(QStringLiteral("psql"), {QStringLiteral("-d"), server.postgresqlDatabase(), QStringLiteral("-Atqc"),
                                            QStringLiteral("SELECT count(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity"
                                                           " WHERE datname = current_database() AND pid <> pg_backend_pid()")});
        return psql.waitForFinished(60000) && psql.exitCode() == 0;
    }
};

TEST_F(PostgresOutageTest, SavesDuringEndedConnectionsAreWholeOrAbsent)
{
    if (!ServerProcess::usesPostgresql())
        GTEST_SKIP() << "PostgreSQL's connections only";
    constexpr int Clerks = 4;
    // One order with three lines is built once and saved again and again by every clerk, so each
    // stored copy should hold exactly three detail lines.
    const Document order = fresh(PurchaseOrderModule, {1, 2, 3});
    std::vector<std::int64_t> sessions;
    // Each clerk has its own login and, below, its own transport, so the threads share only the
    // counters kept under the mutex.
    for (int i = 0; i < Clerks; ++i)
        sessions.push_back(login(1, adminPassword()));
    std::atomic<bool> stop{false};
    int failed = 0;
    std::mutex mutex;
    QList<qint64> acknowledged;
    QStringList odd;
    std::vector<std::thread> threads;
    for (int i = 0; i < Clerks; ++i)
        threads.emplace_back([&, i] {
            protocol::RpcTransport t(QStringLiteral("127.0.0.1"), server.port());
            while (!stop.load()) {
                const Reply r = save(PurchaseOrderModule, order, sessions[size_t(i)], &t);
                std::lock_guard lock(mutex);
                // Only HTTP 200 with result 0 counts as acknowledged. Every other reply counts as
                // failed.
                if (r.status == 200 && r.result == 0)
                    acknowledged << r.orderNo;
                else
                    ++failed;
                // Among the failures, HTTP 500 and status 0 are the accepted outcomes. A 200 reply
                // with a non-zero result, or any other status, is recorded in `odd` and fails the
                // test.
                if (r.status == 200 && r.result != 0)
                    odd << QStringLiteral("%1 %2 %3").arg(r.status).arg(r.result).arg(r.message);
                else if (r.status != 200 && r.status != 500 && r.status != 0)
                    odd << QStringLiteral("%1 %2 %3").arg(r.status).arg(r.result).arg(r.message);
            }
        });
    // Three rounds end the connections, 700 ms apart, while the clerks keep saving.
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_TRUE(endServerConnections());
    }
    // A last quiet interval lets saves succeed again after the final round. The threads are joined
    // before the shared lists are read, so no lock is needed afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stop = true;
    for (auto &t : threads)
        t.join();

    std::printf("outage: %d saves acknowledged, %d failed while their connections ended\n", int(acknowledged.size()), failed);
    EXPECT_TRUE(odd.isEmpty()) << "a failure is the server-failure reply: " << odd.join(u'\n').toStdString();
    EXPECT_GT(acknowledged.size(), 3);
    // Every acknowledged order is stored with its three lines; no order is stored in part.
    const QStringList stored = rows(QStringLiteral("SELECT m.OrderNo, (SELECT count(*) FROM PurchaseOrderDetail d WHERE d.OrderNo = m.OrderNo)"
                                                   " FROM PurchaseOrder m ORDER BY m.OrderNo"));
    QList<qint64> numbers;
    // Each stored line is expected to be the order number and its line count joined by ':', so
    // ":3" means the order holds all three lines.
    for (const QString &line : stored) {
        EXPECT_TRUE(line.endsWith(QLatin1String(":3"))) << "an order with a part of its lines: " << line.toStdString();
        numbers << line.section(u':', 0, 0).toLongLong();
    }
    // A number that was acknowledged but is missing from storage would mean the server answered
    // for a save that was not kept.
    for (qint64 n : std::as_const(acknowledged))
        EXPECT_TRUE(numbers.contains(n)) << "acknowledged order " << n << " lost";
    // Afterwards the server serves as before, without a restart.
    EXPECT_EQ(save(PurchaseOrderModule, order).result, 0);
}

}
