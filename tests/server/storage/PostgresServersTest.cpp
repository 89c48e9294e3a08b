// Real servers on PostgreSQL: the demo company moved from its SQLite file, and two server
// processes on one database serving the same sessions. Skipped when no PostgreSQL server is
// reachable, except under scripts/test (TESSARO_FULL_TEST=1).
#include "core/protocol/RpcTransport.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

bool runTool(const QString &program, const QStringList &args)
{
    // Qt's QProcess starts the program asynchronously, so start() alone cannot tell whether the
    // program was found.
    QProcess p;
    p.start(program, args);
    // True only if the program starts within 10 s, finishes within 60 s, exits normally and
    // returns 0. A missing createdb or an unreachable server gives false, which SetUp treats as no
    // PostgreSQL to test on.
    return p.waitForStarted(10000) && p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A database of the local PostgreSQL for one test, dropped after it.
class PostgresServersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // When ServerProcess already puts every server on PostgreSQL, these tests are skipped,
        // because each test here writes the storage settings of its own servers.
        if (ServerProcess::usesPostgresql())
            GTEST_SKIP() << "the servers here choose their engine themselves";
        // The database name joins the process id and a random 32-bit number, so parallel test
        // binaries and successive tests do not collide. For example, pid 4242 and random 17 give
        // tessaro_servers_4242_17.
        m_name = QStringLiteral("tessaro_servers_%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
        // Copying template0 with an explicit UTF8 encoding gives an empty database whatever
        // encoding or objects template1 has.
        if (!runTool(QStringLiteral("createdb"), {QStringLiteral("--encoding=UTF8"), QStringLiteral("--template=template0"), m_name})) {
            // Clearing the name tells TearDown there is nothing to drop. GoogleTest still runs
            // TearDown after a skip or a failure in SetUp.
            m_name.clear();
            // Under the full test run a missing server fails the test instead of skipping it.
            if (qEnvironmentVariableIsSet("TESSARO_FULL_TEST"))
                FAIL() << "no PostgreSQL server to test on";
            GTEST_SKIP() << "no PostgreSQL server reachable";
        }
    }
    void TearDown() override
    {
        if (!m_name.isEmpty())
            runTool(QStringLiteral("dropdb"), {QStringLiteral("--force"), QStringLiteral("--if-exists"), m_name});
    }

    // Writes the server's ini file in its data directory. storage/connection always names this
    // test's database; storage/engine is written only when engine is non-null, so nullptr leaves
    // any engine setting as it was.
    void setStorage(const ServerProcess &server, const char *engine) const
    {
        QSettings s(server.dataDir() + QStringLiteral("/tessaro-server.ini"), QSettings::IniFormat);
        if (engine)
            s.setValue(QStringLiteral("storage/engine"), QString::fromLatin1(engine));
        s.setValue(QStringLiteral("storage/connection"), QStringLiteral("dbname=%1").arg(m_name));
        // sync writes the file now, so a server started or a command run afterwards reads the new
        // values.
        s.sync();
    }

    // This test's database, or empty when none was created; TearDown checks this before dropping.
    QString m_name;
};

TEST_F(PostgresServersTest, TheDemoCompanyMovesFromSqliteAndIsServedFromPostgresql)
{
    ServerProcess server;
    QString out, err;
    // Builds the demo account set with 20 goods over 1 month on SQLite, the file
    // accountsets/demo.db checked further down.
    ASSERT_EQ(server.runCommand({QStringLiteral("demo"), QStringLiteral("--goods"), QStringLiteral("20"), QStringLiteral("--months"),
                                 QStringLiteral("1")},
                                {}, &out, &err),
              0)
        << err.toStdString();
    // What verify finds on SQLite (the demo's opening stock is no document's doing).
    QString verified;
    // Only the exit code and the report are recorded, not required to be 0. The run on PostgreSQL
    // later must return the same code and the same lines.
    const int verifyCode = server.runCommand({QStringLiteral("verify"), QStringLiteral("demo")}, {}, &verified);

    // Without a connection setting nothing moves.
    EXPECT_NE(server.runCommand({QStringLiteral("move-account-set"), QStringLiteral("demo"), QStringLiteral("--to"),
                                 QStringLiteral("postgresql")},
                                {}, &out, &err),
              0);
    // The refusal names the missing setting in the error output.
    EXPECT_TRUE(err.contains(QLatin1String("storage/connection"))) << err.toStdString();

    // Only the connection is written; the engine stays as it was for move-account-set to switch.
    setStorage(server, nullptr);
    ASSERT_EQ(server.runCommand({QStringLiteral("move-account-set"), QStringLiteral("demo"), QStringLiteral("--to"),
                                 QStringLiteral("postgresql")},
                                {}, &out, &err),
              0)
        << err.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("Moved the account set \"demo\""))) << out.toStdString();
    // The only account set moved: the folder is switched; its SQLite file is kept.
    EXPECT_EQ(QSettings(server.dataDir() + QStringLiteral("/tessaro-server.ini"), QSettings::IniFormat)
                  .value(QStringLiteral("storage/engine"))
                  .toString(),
              QStringLiteral("postgresql"));
    EXPECT_TRUE(QFile::exists(server.dataDir() + QStringLiteral("/accountsets/demo.db")));

    // verify finds on PostgreSQL what it found on SQLite, and clients log in as before.
    QString verifiedThere;
    EXPECT_EQ(server.runCommand({QStringLiteral("verify"), QStringLiteral("demo")}, {}, &verifiedThere, &err), verifyCode)
        << err.toStdString();
    // Sorting each report's lines compares them as multisets, so only the order in which verify
    // prints its lines may differ between engines.
    auto lines = [](const QString &text) {
        QStringList l = text.split(u'\n');
        l.sort();
        return l;
    };
    EXPECT_EQ(lines(verifiedThere), lines(verified));
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    // A positive code means a session was opened on the demo set with its password.
    const std::int64_t code = openSession(rpc, QStringLiteral("demo"), QStringLiteral("123"));
    ASSERT_GT(code, 0);
    // Logs in employee 2 with the same password; a result of 0 is the success the test expects.
    auto login = callMethod(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(2), Value::fromString(QStringLiteral("123"))}, code);
    ASSERT_TRUE(login.ok()) << login.message.toStdString();
    EXPECT_EQ(login.reply.result.toInteger(), 0);
    // A read through the session proves the moved data is served by the server now running on
    // PostgreSQL.
    auto rows = callMethod(rpc, "InterfaceSyncModuleTable",
                           {Value::fromInteger(10003), Value::fromString(QStringLiteral("19700101 00:00:00")), Value::fromInteger(1)}, code);
    EXPECT_TRUE(rows.ok()) << rows.message.toStdString();
    rpc.close();

    // Moving again is refused: the folder is on PostgreSQL now.
    server.stop();
    // The engine setting now reads postgresql, so a second move to PostgreSQL must return a
    // non-zero code.
    EXPECT_NE(server.runCommand({QStringLiteral("move-account-set"), QStringLiteral("demo"), QStringLiteral("--to"),
                                 QStringLiteral("postgresql")},
                                {}, &out, &err),
              0);
}

TEST_F(PostgresServersTest, TwoServerProcessesServeTheSameSessions)
{
    ServerProcess a, b;
    // Both servers have separate data directories but the same connection string, so they share
    // one database.
    setStorage(a, "postgresql");
    setStorage(b, "postgresql");
    ASSERT_TRUE(a.start()) << a.output().toStdString();
    ASSERT_TRUE(b.start()) << b.output().toStdString();
    protocol::RpcTransport ra(QStringLiteral("127.0.0.1"), a.port());
    protocol::RpcTransport rb(QStringLiteral("127.0.0.1"), b.port());
    // createAccountSet returns an empty string on success; the set is created through process a
    // only.
    ASSERT_EQ(createAccountSet(ra, QStringLiteral("shared"), QStringLiteral("pw")), QString());

    // A session opened through one process is used through the other: no stickiness.
    const std::int64_t code = openSession(ra, QStringLiteral("shared"), QStringLiteral("pw"));
    ASSERT_GT(code, 0);
    // The code opened through a is used through b; login result 0 means b knows the session.
    auto login = callMethod(rb, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QStringLiteral("pw"))}, code);
    ASSERT_TRUE(login.ok()) << login.message.toStdString();
    EXPECT_EQ(login.reply.result.toInteger(), 0);
    auto read = callMethod(ra, "InterfaceSyncModuleTable",
                           {Value::fromInteger(10003), Value::fromString(QStringLiteral("19700101 00:00:00")), Value::fromInteger(1)}, code);
    EXPECT_TRUE(read.ok()) << read.message.toStdString();

    // Logins through both at once: every session code is new and valid on both processes.
    std::atomic<int> failures{0};
    // Each thread writes only its own slot, and the slots are read only after every join, so no
    // lock is needed.
    std::vector<std::int64_t> codes(8, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            // Odd i opens the session on a and even i on b, so each process creates four sessions.
            // Each thread then logs in through the other process.
            protocol::RpcTransport own(QStringLiteral("127.0.0.1"), (i % 2 ? a : b).port());
            codes[std::size_t(i)] = openSession(own, QStringLiteral("shared"), QStringLiteral("pw"));
            protocol::RpcTransport other(QStringLiteral("127.0.0.1"), (i % 2 ? b : a).port());
            auto r = callMethod(other, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QStringLiteral("pw"))},
                                codes[std::size_t(i)]);
            // A transport failure and a login result other than 0 both count as failures.
            if (!r.ok() || r.reply.result.toInteger() != 0)
                ++failures;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    std::sort(codes.begin(), codes.end());
    // After sorting, unique returns end only when no two neighbours are equal, that is, when all
    // eight codes differ.
    EXPECT_EQ(std::unique(codes.begin(), codes.end()), codes.end());
    // The smallest code being positive means every thread got a session, since a failed open
    // leaves a code of 0 or below.
    EXPECT_GT(codes.front(), 0);
    ra.close();
    rb.close();
}


TEST_F(PostgresServersTest, ConnectionsEndedByPostgresqlAreOpenedAgain)
{
    ServerProcess server;
    setStorage(server, "postgresql");
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_EQ(createAccountSet(rpc, QStringLiteral("restart"), QStringLiteral("pw")), QString());
    const std::int64_t code = openSession(rpc, QStringLiteral("restart"), QStringLiteral("pw"));
    ASSERT_GT(code, 0);
    // Counts only saves that returned 0. Two rounds of 8 calls before and 8 after the termination
    // give 32.
    int written = 0;
    // A read and a write into the account set; a login (the system database) now and then.
    auto work = [&](const char *when, bool login) {
        auto read = callMethod(rpc, "InterfaceSyncModuleTable",
                               {Value::fromInteger(10003), Value::fromString(QStringLiteral("19700101 00:00:00")), Value::fromInteger(1)}, code);
        EXPECT_TRUE(read.ok()) << when << ": " << read.message.toStdString();
        if (login) {
            auto r = callMethod(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QStringLiteral("pw"))}, code);
            EXPECT_TRUE(r.ok() && r.reply.result.toInteger() == 0) << when << ": " << r.message.toStdString();
        }
        // The log text carries the next count, written + 1, so each saved entry differs from the
        // others.
        auto log = callMethod(rpc, "ServerSaveOperationLog",
                              {Value::fromInteger(10003), Value::fromInteger(1), Value::fromString(QStringLiteral("第 %1 次").arg(written + 1))}, code);
        EXPECT_TRUE(log.ok() && log.reply.result.toInteger() == 0) << when << ": " << log.message.toStdString();
        if (log.ok() && log.reply.result.toInteger() == 0)
            ++written;
    };
    // Two rounds, so the connections reopened after the first termination are themselves ended and
    // reopened again.
    for (int round = 0; round < 2; ++round) {
        // Several calls, so that several worker threads hold connections of their own.
        for (int i = 0; i < 8; ++i)
            work("before", i == 0);
        // Every connection of the server ended, as a restart of PostgreSQL ends them.
        ASSERT_TRUE(runTool(QStringLiteral("psql"),
                            {QStringLiteral("-d"), m_name, QStringLiteral("-Atqc"),
                             QStringLiteral("SELECT count(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity"
                                            " WHERE datname = current_database() AND pid <> pg_backend_pid()")}));
        // pg_terminate_backend waits up to 5000 ms for each backend of this database other than
        // psql's own. The first two calls after it include a login, so connections to the system
        // database must also reopen.
        for (int i = 0; i < 8; ++i)
            work("after", i < 2);
    }
    // 2 rounds × (8 + 8) calls = 32 successful saves, including those right after each
    // termination.
    EXPECT_EQ(written, 32);
    rpc.close();
}


TEST_F(PostgresServersTest, ConnectionsFollowTheRequestsNotTheClients)
{
    ServerProcess server;
    setStorage(server, "postgresql");
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_EQ(createAccountSet(rpc, QStringLiteral("many"), QStringLiteral("pw")), QString());
    // All 24 sessions are opened over the single connection rpc before any thread starts.
    constexpr int Clients = 24;
    std::vector<std::int64_t> codes;
    for (int i = 0; i < Clients; ++i)
        codes.push_back(openSession(rpc, QStringLiteral("many"), QStringLiteral("pw")));
    // The smallest code being positive means every one of the 24 sessions opened.
    ASSERT_GT(*std::min_element(codes.begin(), codes.end()), 0);

    // Every client keeps its own connection to the server open while the database is counted.
    std::atomic<int> done{0}, failures{0};
    // Holds every thread, and with it its open RPC connection, until psql has counted. That way
    // the count sees all 24 clients connected at once.
    std::atomic<bool> counted{false};
    std::mutex mutex;
    QStringList messages;
    std::vector<std::thread> threads;
    for (int i = 0; i < Clients; ++i)
        threads.emplace_back([&, i] {
            protocol::RpcTransport own(QStringLiteral("127.0.0.1"), server.port());
            for (int k = 0; k < 3; ++k) {
                auto r = callMethod(own, "InterfaceSyncModuleTable",
                                    {Value::fromInteger(10003), Value::fromString(QStringLiteral("19700101 00:00:00")), Value::fromInteger(1)},
                                    codes[size_t(i)]);
                if (!r.ok()) {
                    ++failures;
                    // messages is a QStringList shared by all threads, so appends are serialised
                    // by the mutex.
                    std::lock_guard lock(mutex);
                    messages << QStringLiteral("%1 %2").arg(r.httpStatus).arg(r.message);
                }
            }
            ++done;
            while (!counted.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    // The main thread polls until all 24 threads have made their 3 reads.
    while (done.load() < Clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QProcess psql;
    // Counts the backends of this database whose application_name is tessaro-server. That excludes
    // psql's own connection.
    psql.start(QStringLiteral("psql"), {QStringLiteral("-d"), m_name, QStringLiteral("-Atqc"),
                                        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                                                       " AND application_name = 'tessaro-server'")});
    ASSERT_TRUE(psql.waitForFinished(60000));
    // -Atq prints only the bare number. Empty or non-numeric output converts to 0, which then
    // fails the EXPECT_GT below.
    const int held = QString::fromUtf8(psql.readAllStandardOutput()).trimmed().toInt();
    // Releases the waiting threads so the joins below can finish.
    counted = true;
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0) << messages.join(u'\n').toStdString();
    // The idle connections kept between requests and a few of the server's own, not three for
    // each of the clients.
    EXPECT_GT(held, 0);
    // 24 clients × 3 reads = 72 requests. At most 20 connections shows they are not kept one per
    // client or per request.
    EXPECT_LE(held, 20) << "connections held for " << Clients << " clients";
    rpc.close();
}


TEST_F(PostgresServersTest, AWrongConnectionSettingStopsTheStartWithAClearMessage)
{
    ServerProcess server;
    QTemporaryFile password;
    ASSERT_TRUE(password.open());
    // The known content lets the output be searched for the password below.
    password.write("never-shown-4711\n");
    password.flush();
    {
        // The scope ends before start, so the QSettings destructor writes the file first.
        QSettings s(server.dataDir() + QStringLiteral("/tessaro-server.ini"), QSettings::IniFormat);
        s.setValue(QStringLiteral("storage/engine"), QStringLiteral("postgresql"));
        // Only m_name was created, so the database named with the _missing suffix does not exist.
        s.setValue(QStringLiteral("storage/connection"), QStringLiteral("dbname=%1_missing").arg(m_name));
        s.setValue(QStringLiteral("storage/password_file"), password.fileName());
    }
    EXPECT_FALSE(server.start());
    const QString out = server.output();
    // The start message must name PostgreSQL and the missing database.
    EXPECT_TRUE(out.contains(QLatin1String("PostgreSQL")) && out.contains(m_name + QStringLiteral("_missing"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("never-shown-4711"))) << "the password stays out of the output";
}


TEST_F(PostgresServersTest, GuessesSpreadOverTwoProcessesCountAsOne)
{
    ServerProcess a, b;
    // Both servers share the database and the same limits: a delay after 4 failures, lasting 60 s.
    for (ServerProcess *p : {&a, &b}) {
        setStorage(*p, "postgresql");
        QSettings s(p->dataDir() + QStringLiteral("/tessaro-server.ini"), QSettings::IniFormat);
        s.setValue(QStringLiteral("sessions/login_failures_before_delay"), 4);
        s.setValue(QStringLiteral("sessions/login_delay_seconds"), 60);
    }
    ASSERT_TRUE(a.start()) << a.output().toStdString();
    ASSERT_TRUE(b.start()) << b.output().toStdString();
    protocol::RpcTransport ra(QStringLiteral("127.0.0.1"), a.port());
    protocol::RpcTransport rb(QStringLiteral("127.0.0.1"), b.port());
    ASSERT_EQ(createAccountSet(ra, QStringLiteral("guess"), QStringLiteral("right")), QString());

    // Four wrong passwords, two through each process: the fourth failure blocks the name from
    // this address on both, even for the right password.
    for (int i = 0; i < 4; ++i) {
        QString refusal;
        // Even i goes through ra and odd i through rb, two wrong passwords each. openSession
        // returns 0 on refusal and fills refusal with the server's text.
        EXPECT_EQ(openSession(i % 2 ? rb : ra, QStringLiteral("guess"), QStringLiteral("wrong"), &refusal), 0);
        // Each of the four refusals must contain the given fixed phrase.
        EXPECT_TRUE(refusal.contains(QStringLiteral("错误"))) << i << ": " << refusal.toStdString();
    }
    for (protocol::RpcTransport *t : {&ra, &rb}) {
        QString refusal;
        // Each process saw only two failures itself, below the limit of 4. Refusing the right
        // password on both shows the failures are counted together. The 60 s delay outlasts the
        // test.
        EXPECT_EQ(openSession(*t, QStringLiteral("guess"), QStringLiteral("right"), &refusal), 0);
        EXPECT_TRUE(refusal.contains(QStringLiteral("登录失败次数过多"))) << refusal.toStdString();
    }
    ra.close();
    rb.close();
}

}
