// Document saves and audits per second through real server processes with 1, 8 and 32 clients:
// SQLite with one process (the baseline), PostgreSQL with one process and with two processes on
// one database. Every client logs in on its own connection, then saves a new one-line purchase
// order and audits it, over and over, for a few seconds; an operation is a save or an audit.
// The demo company (20 goods, no documents) is made by the demo command and moved to PostgreSQL
// by the move command, as an administrator would. Needs a local PostgreSQL on which the current
// user may create databases (createdb); without one only the SQLite figures are printed.
// Settings by environment: TESSARO_BENCH_SECONDS (each measurement, default 5).
#include "DocumentCalls.h"

#include "server/app/Log.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace tessaro;
using namespace tessaro::bench::docs;
using Clock = std::chrono::steady_clock;

namespace {

// Returns the exit code, or -1 when the program does not start within 10 s, does not finish within
// 10 minutes, or crashes. Output and errors are merged, and they are read only when `output` is
// given.
int runTool(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(600000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Must run before the server process on `folder` starts, so that it reads the new settings. An
// empty `database` leaves the storage connection as it was.
void configure(const QString &folder, const QString &database)
{
    QSettings s(folder + QStringLiteral("/tessaro-server.ini"), QSettings::IniFormat);
    // Every client of the run comes from this one address.
    s.setValue(QStringLiteral("server/max_connections_per_address"), 256);
    if (!database.isEmpty())
        s.setValue(QStringLiteral("storage/connection"), QStringLiteral("dbname=%1").arg(database));
}

// One tessaro-server process on a data folder, on a free loopback port.
class Process
{
public:
    // Port 0 lets the server pick a free port, which is learned from its "listening on host:port"
    // line. Output is collected across reads because that line can arrive in pieces.
    explicit Process(const QString &folder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TESSARO_SERVER_BIN), {QStringLiteral("--data"), folder, QStringLiteral("--listen"),
                                                              QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0"),
                                                              QStringLiteral("--log-level"), QStringLiteral("error")});
        static const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+)"));
        QByteArray out;
        // Each wait lasts up to 20 s. If output stops or the process exits before the line
        // appears, the whole benchmark ends.
        while (m_process.waitForReadyRead(20000)) {
            out += m_process.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_port = m.captured(1).toInt();
                return;
            }
        }
        bench::DemoBenchServer::fail(QStringLiteral("the server did not start: ") + QString::fromUtf8(out));
    }
    ~Process()
    {
        // A polite stop first; the process is killed only if it has not exited within 15 s.
        m_process.terminate();
        if (!m_process.waitForFinished(15000))
            m_process.kill();
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// Operations per second of `clients` clients spread over the processes' ports.
double throughput(const std::vector<int> &ports, int clients, double seconds)
{
    // Each thread logs in and builds its document before counting itself ready, so login and open
    // never fall inside the measured time.
    std::atomic<int> ready{0};
    std::atomic<long> operations{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    Clock::time_point start;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            // Clients are dealt round-robin over the ports: with two processes, 8 clients give 4
            // to each.
            protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), ports[size_t(i) % ports.size()]);
            const qint64 code = login(rpc);
            const Document empty = open(rpc, code, PurchaseOrderModule, 0);
            Document d = empty;
            d.master.appendRow();
            set(d.master, "SupplierNo", 1);
            set(d.master, "WarehouseNo", 1);
            set(d.master, "OrderDate", QDateTime::currentDateTime());
            const int row = d.detail.appendRow();
            set(d.detail, "SerialNo", 1, row);
            set(d.detail, "GoodsNo", 1 + i % 20, row);
            set(d.detail, "ColorNo", 1, row);
            set(d.detail, "SizeNo", 1, row);
            set(d.detail, "Quantity", 2, row);
            set(d.detail, "Price", QStringLiteral("10"), row);
            set(d.detail, "Amount", QStringLiteral("20"), row);
            totals(d);
            ++ready;
            // `start` is written by the main thread before it sets `go`, and read here only after
            // `go` is seen, so every thread gets the same start time.
            while (!go.load())
                std::this_thread::yield();
            const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
            while (Clock::now() < deadline) {
                // Each save sends the same filled document against the empty one, so each time it
                // creates a new order, which is then audited.
                const qint64 orderNo = save(rpc, code, PurchaseOrderModule, empty, d);
                if (audit(rpc, code, PurchaseOrderModule, orderNo, true) != 0)
                    bench::DemoBenchServer::fail(QStringLiteral("an audit was refused"));
                operations += 2;
            }
        });
    while (ready.load() < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    start = Clock::now();
    go = true;
    for (auto &t : threads)
        t.join();
    // The elapsed time runs until the last thread joins and so includes the final pass past the
    // deadline: for example, 1,000 operations in 5.02 s give 199.2.
    return double(operations.load()) / std::chrono::duration<double>(Clock::now() - start).count();
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    server::setLogThreshold(server::LogLevel::Error);
    const double seconds = qEnvironmentVariableIsSet("TESSARO_BENCH_SECONDS") ? qEnvironmentVariable("TESSARO_BENCH_SECONDS").toDouble() : 5.0;
    const std::vector<int> clientCounts{1, 8, 32};
    std::map<QString, std::map<int, double>> results;

    // `first` holds the demo data for SQLite and then for the moved account set. `second` is the
    // folder of the second process on the same PostgreSQL database.
    QTemporaryDir first, second;
    QString out;
    if (runTool(QStringLiteral(TESSARO_SERVER_BIN), {QStringLiteral("--data"), first.path(), QStringLiteral("demo"), QStringLiteral("--goods"),
                                                      QStringLiteral("20"), QStringLiteral("--months"), QStringLiteral("0")},
                &out)
        != 0)
        bench::DemoBenchServer::fail(QStringLiteral("demo: ") + out);
    configure(first.path(), QString());
    {
        // Scoped so that the SQLite server stops before the account set is moved.
        Process sqlite(first.path());
        for (int n : clientCounts)
            results[QStringLiteral("sqlite, 1 process")][n] = throughput({sqlite.port()}, n, seconds);
    }

    // A random name from 0 to 999,999, so that a run does not collide with a database left by
    // another run.
    const QString database = QStringLiteral("tessaro_bench_%1").arg(QRandomGenerator::global()->generate() % 1000000);
    // Whether createdb succeeds decides if the PostgreSQL figures are measured at all.
    const bool postgres = runTool(QStringLiteral("createdb"), {QStringLiteral("--encoding=UTF8"), QStringLiteral("--template=template0"), database}) == 0;
    if (postgres) {
        configure(first.path(), database);
        if (runTool(QStringLiteral(TESSARO_SERVER_BIN), {QStringLiteral("--data"), first.path(), QStringLiteral("move-account-set"),
                                                          QStringLiteral("demo"), QStringLiteral("--to"), QStringLiteral("postgresql")},
                    &out)
            != 0)
            bench::DemoBenchServer::fail(QStringLiteral("move: ") + out);
        {
            Process one(first.path());
            for (int n : clientCounts)
                results[QStringLiteral("postgresql, 1 process")][n] = throughput({one.port()}, n, seconds);
        }
        {
            configure(second.path(), database);
            // The second folder holds no account set of its own; these settings point it at the
            // same database as the first.
            QSettings(second.path() + QStringLiteral("/tessaro-server.ini"), QSettings::IniFormat)
                .setValue(QStringLiteral("storage/engine"), QStringLiteral("postgresql"));
            Process a(first.path()), b(second.path());
            for (int n : clientCounts)
                results[QStringLiteral("postgresql, 2 processes")][n] = throughput({a.port(), b.port()}, n, seconds);
        }
        // Runs after both scoped servers have stopped, so no server still holds a connection when
        // the database is dropped.
        runTool(QStringLiteral("dropdb"), {QStringLiteral("--force"), QStringLiteral("--if-exists"), database});
    } else {
        std::printf("no PostgreSQL to create a database on: its figures are left out\n");
    }

    std::printf("\nsaves and audits per second (%g s each)\n%-26s", seconds, "");
    for (int n : clientCounts)
        std::printf("%12d clients", n);
    std::printf("\n");
    // `results` is a std::map, so rows print in name order: the two PostgreSQL rows come before
    // SQLite.
    for (const auto &[name, byClients] : results) {
        std::printf("%-26s", qPrintable(name));
        for (int n : clientCounts)
            std::printf("%20.1f", byClients.at(n));
        std::printf("\n");
    }
    std::printf("\n");
    // The baseline is SQLite with one process and one client: 400 operations per second against a
    // baseline of 200 prints 2.00.
    const auto &base = results[QStringLiteral("sqlite, 1 process")];
    for (const auto &[name, byClients] : results)
        for (int n : clientCounts)
            std::printf("RATIO %s, %d clients / sqlite, 1 process, 1 client = %.2f\n", qPrintable(name), n, byClients.at(n) / base.at(1));
    return 0;
}
