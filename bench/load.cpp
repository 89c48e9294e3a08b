// Many clients on one server: a real tessaro-server process over the demo account set, and
// TESSARO_LOAD_CLIENTS (200) clients, each a thread with its own connection and session, that for
// TESSARO_LOAD_SECONDS (120) open the goods list, search it, open their purchase order and save it
// changed, in a loop without pauses. In the second half eight more threads send wrong passwords
// for the same account-set name as fast as the server answers; the others must not slow down.
// Prints calls, errors and p50/p99 per method, the server's RSS at the start and the end, and
// RATIO lines (second half with the flood against the first half without it).
// Settings by environment: TESSARO_BENCH_DATA (data folder kept between runs), TESSARO_BENCH_GOODS
// (300). The server allows more connections from one address than its default (every client
// here comes from 127.0.0.1).
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/RpcTransport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

using namespace tessaro;
using protocol::Value;
using Clock = std::chrono::steady_clock;

namespace {

// Module numbers passed as the first argument of the goods-list reads and of the purchase-order
// opens and saves below.
constexpr int PurchaseOrderModule = 13002;
constexpr int GoodsModule = 11006;

// Prints to stdout and ends the process with status 1, so a setup failure makes the whole run fail
// before any result line is printed.
[[noreturn]] void fail(const QString &what)
{
    std::printf("bench: %s\n", qPrintable(what));
    std::exit(1);
}

// Falls back when the variable is unset, not a number, zero or negative; for example
// TESSARO_LOAD_CLIENTS=0 still gives 200 clients.
int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Reads the Linux status file of the process: a line such as "VmRSS:   123456 kB" gives 123456
// after dropping the six-character key, trimming and taking the first word; returns -1 when the
// file cannot be opened or has no such line.
qint64 rssKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Latencies of one method in one half of the run, in microseconds.
struct Samples
{
    // One entry per call, including calls that failed, so failures also shape the percentiles.
    std::vector<double> micros;
    int errors = 0;
};

// Takes the vector by value so sorting leaves the caller's samples untouched; the index is
// floor(p·n) clamped to n−1, e.g. n=200, p=0.99 gives index 198, and n=4, p=0.5 gives index 2 (the
// upper middle); an empty vector gives 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Shared by every client thread; the mutex guards both maps, and only timed() writes to them
// during the work loop.
struct Stats
{
    std::mutex mutex;
    // Indexed by g_half, read when each call ends.
    std::map<std::string, Samples> byMethod[2];  // [0] first half, [1] second half (flood)
};

// Set once by main after both halves; loops check it only between calls, so a call in flight still
// completes and is recorded.
std::atomic<bool> g_stop{false};
// Switches from 0 to 1 at the midpoint; a call that started before the switch and ended after it
// is counted in the second half.
std::atomic<int> g_half{0};

class Client
{
public:
    // Each client has its own transport and a seed of 7+i, so a given client index repeats the
    // same sequence of choices from run to run.
    Client(int port, Stats &stats, unsigned seed) : m_rpc(QStringLiteral("127.0.0.1"), port), m_stats(stats), m_rng(seed) {}

    // Opens the session with the account set "demo" and password "123", takes the session code
    // from the reply's intUserDatabaseCode parameter, then logs in employee 1 with an empty
    // password; m_code must be set here before any call(), which prepends it.
    bool login()
    {
        const protocol::MethodInfo *m = protocol::findMethod(u"ServerCheckDatabase");
        auto out = timed("ServerCheckDatabase", *m,
                         {Value::fromInteger(653), Value::fromString(QStringLiteral("demo")), Value::fromString(QStringLiteral("123")),
                          Value::fromInt64(0), Value::fromInt64(0), Value::fromString(QString()), Value::fromBoolean(false),
                          Value::fromBoolean(false), Value::fromBoolean(false)});
        if (!out.ok())
            return false;
        m_code = out.reply.params[size_t(m->indexOf(u"intUserDatabaseCode"))].toInt64();
        auto emp = call("InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QString())});
        return emp.ok() && emp.reply.result.toInteger() == 0;
    }

    // A purchase order of this client's own, so that its saves never meet another client's.
    bool newOrder()
    {
        // Opening order number 0 loads the master and detail sets whose fields the new rows below
        // are filled into; they start out as the "before" state of the save.
        if (!openOrder(0))
            return false;
        // The single master row is row 0, the default row of set().
        m_master.appendRow();
        set(m_master, "SupplierNo", 1);
        set(m_master, "WarehouseNo", 1);
        set(m_master, "OrderDate", QDateTime::currentDateTime());
        // Three lines of 2 × 10 = 20 each, so the master sums below (6 and 60) agree with the
        // lines.
        for (int line = 0; line < 3; ++line) {
            const int row = m_detail.appendRow();
            set(m_detail, "SerialNo", line + 1, row);
            set(m_detail, "GoodsNo", 1 + int(m_rng() % 50), row);
            set(m_detail, "ColorNo", 1, row);
            set(m_detail, "SizeNo", 1, row);
            set(m_detail, "Quantity", 2, row);
            set(m_detail, "Price", QStringLiteral("10"), row);
            set(m_detail, "Amount", QStringLiteral("20"), row);
        }
        set(m_master, "SumQuantity", 6);
        set(m_master, "SumAmount", QStringLiteral("60"));
        set(m_master, "TotalAmount", QStringLiteral("60"));
        // Saves the empty loaded sets against the filled ones, so every row goes to the server as
        // new.
        auto out = save();
        if (!out.ok() || out.reply.result.toInteger() != 0)
            return false;
        // The new order's number is taken from reply parameter 7; only a positive number counts as
        // success.
        m_order = out.reply.params[7].toInt64();
        return m_order > 0;
    }

    // Each pass picks one of four actions with equal chance: the whole goods list, a goods search,
    // an order open, or an open followed by a save; there is no pause between calls.
    void run()
    {
        while (!g_stop) {
            switch (m_rng() % 4) {
            case 0:
                call("InterfaceGetModuleTableData", {Value::fromInteger(GoodsModule), Value::fromString(QString())});
                break;
            case 1:
                // The search text changes per call through a number from 0 to 99 and a fixed name
                // pattern.
                call("InterfaceGetModuleTableData",
                     {Value::fromInteger(GoodsModule), Value::fromString(QStringLiteral("GoodsCode like '%1%' or GoodsName like '%衫%'")
                                                                             .arg(m_rng() % 100))});
                break;
            case 2:
                openOrder(m_order);
                break;
            case 3:
                // Saves only after a reload that returned the one master row, so the "before" sets
                // match the server's current state; the Remark carries a counter, so every save
                // has a real change.
                if (openOrder(m_order) && m_master.rowCount() == 1) {
                    set(m_master, "Remark", QStringLiteral("第%1次").arg(++m_saves));
                    save();
                }
                break;
            }
        }
    }

private:
    // Only the round trip is timed; the lock is taken afterwards, so waiting for other threads on
    // the mutex never adds to a latency.
    protocol::CallOutcome timed(const char *name, const protocol::MethodInfo &m, const std::vector<Value> &params)
    {
        const auto t0 = Clock::now();
        auto out = m_rpc.call(m, params);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        // A refusal with a hint (result != 0) is an answer; only refusals and failures count as errors.
        std::lock_guard lock(m_stats.mutex);
        Samples &s = m_stats.byMethod[g_half][name];
        s.micros.push_back(us);
        if (!out.ok())
            ++s.errors;
        return out;
    }

    // For calls on an open session: prepends the version and the session code to the given
    // arguments; the name must be in the method catalogue because its entry is dereferenced
    // unchecked.
    protocol::CallOutcome call(const char *name, std::vector<Value> args)
    {
        const protocol::MethodInfo *m = protocol::findMethod(QString::fromLatin1(name));
        std::vector<Value> params{Value::fromInteger(653), Value::fromInt64(m_code)};
        for (auto &a : args)
            params.push_back(std::move(a));
        return timed(name, *m, params);
    }

    // A field the set does not have is skipped silently, so a missing name leaves the value unset
    // instead of failing.
    static void set(DataSet &d, const char *field, const QVariant &v, int row = 0)
    {
        const int c = d.fieldIndex(QString::fromLatin1(field));
        if (c >= 0)
            d.setValue(row, c, v);
    }

    // Sends one string of 100 copies of the current time joined by commas; the reply is a packet
    // of an outer set whose row 0 holds the master packet and row 1 the detail packet, and fewer
    // than two rows counts as failure.
    bool openOrder(qint64 orderNo)
    {
        QStringList epochs;
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
        for (int i = 0; i < 100; ++i)
            epochs << now;
        auto out = call("InterfaceGetOrderModuleDataAndRefData",
                        {Value::fromInteger(PurchaseOrderModule), Value::fromBoolean(false), Value::fromInt64(orderNo),
                         Value::fromString(epochs.join(u',')), Value::fromString(QString()), Value::fromString(QString()),
                         Value::fromString(QString()), Value::fromString(QString())});
        if (!out.ok())
            return false;
        DataSet outer;
        // unpackDataSet returns an error text, empty on success.
        if (!unpackDataSet(out.reply.result.toPacket(), outer).isEmpty() || outer.rowCount() < 2)
            return false;
        // Cleared before decoding so nothing from the previous order is mixed into the new one.
        m_loadedMaster = DataSet();
        m_loadedDetail = DataSet();
        decodePacket(outer.bytesView(0, 0), m_loadedMaster);
        decodePacket(outer.bytesView(1, 0), m_loadedDetail);
        // The loaded sets stay unchanged as the "before" state for save(); the copies are the ones
        // edited.
        m_master = m_loadedMaster;
        m_detail = m_loadedDetail;
        return true;
    }

    // Sends each set as an encoded, packed packet: the loaded master, the edited master, the
    // loaded detail, the edited detail, then 0.
    protocol::CallOutcome save()
    {
        auto packet = [](const DataSet &d) { return Value::fromPacket(PackData(encodePacket(d))); };
        return call("InterfaceApplyUpdateOrder", {Value::fromInteger(PurchaseOrderModule), packet(m_loadedMaster), packet(m_master),
                                                  packet(m_loadedDetail), packet(m_detail), Value::fromInt64(0)});
    }

    protocol::RpcTransport m_rpc;
    Stats &m_stats;
    // One generator per client, so no random state is shared between threads.
    std::mt19937 m_rng;
    qint64 m_code = 0;
    qint64 m_order = 0;
    int m_saves = 0;
    DataSet m_loadedMaster, m_loadedDetail, m_master, m_detail;
};

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int clients = envInt("TESSARO_LOAD_CLIENTS", 200);
    const int seconds = envInt("TESSARO_LOAD_SECONDS", 120);
    const int goods = envInt("TESSARO_BENCH_GOODS", 300);
    const QString folder = qEnvironmentVariableIsSet("TESSARO_BENCH_DATA")
        ? qEnvironmentVariable("TESSARO_BENCH_DATA")
        : QDir::tempPath() + QStringLiteral("/tessaro-bench-load-%1").arg(goods);
    QDir().mkpath(folder);
    const QString server = QStringLiteral(TESSARO_SERVER_BIN);
    // The account set is created only once per folder and reused by later runs.
    if (!QFileInfo::exists(folder + QStringLiteral("/accountsets/demo.db"))) {
        std::printf("creating the demo account set with %d goods in %s ...\n", goods, qPrintable(folder));
        std::fflush(stdout);
        if (QProcess::execute(server, {QStringLiteral("--data"), folder, QStringLiteral("demo"), QStringLiteral("--goods"),
                                       QString::number(goods)}) != 0)
            fail(QStringLiteral("demo command failed"));
    }
    {
        // Scoped so the file is written and closed before the server starts and reads it.
        QFile ini(folder + QStringLiteral("/load.ini"));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("cannot write the settings"));
        ini.write("[server]\nmax_connections=4096\nmax_connections_per_address=4096\nlisten_backlog=1024\n");
    }
    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the server pick one; stderr is forwarded while stdout is kept for reading the
    // "listening on" line.
    proc.start(server, {QStringLiteral("--data"), folder, QStringLiteral("--settings"), folder + QStringLiteral("/load.ini"),
                        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log-level"), QStringLiteral("error")});
    int port = 0;
    {
        static const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+)"));
        QByteArray text;
        const auto until = Clock::now() + std::chrono::seconds(60);
        // Stops when a port is found, after 60 s, or when no output arrives within one second; the
        // text accumulates so a line split across reads still matches.
        while (!port && Clock::now() < until && proc.waitForReadyRead(1000)) {
            text += proc.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(text));
            if (m.hasMatch())
                port = m.captured(1).toInt();
        }
        if (!port)
            fail(QStringLiteral("the server did not start: ") + QString::fromUtf8(text));
    }
    const qint64 pid = proc.processId();
    const qint64 rssStart = rssKiB(pid);

    Stats stats;
    std::vector<std::unique_ptr<Client>> all;
    for (int i = 0; i < clients; ++i)
        all.push_back(std::make_unique<Client>(port, stats, 7u + unsigned(i)));
    // Logins and first orders, 16 at a time (each login computes a password hash).
    const auto loginStart = Clock::now();
    {
        // Sixteen workers each claim the next free client index from a shared counter until all
        // clients are taken, e.g. 200 clients come to about 12 or 13 each; any failure aborts the
        // run.
        std::atomic<int> next{0}, failed{0};
        std::vector<std::thread> t;
        for (int w = 0; w < 16; ++w)
            t.emplace_back([&] {
                for (int i = next++; i < clients; i = next++)
                    if (!all[size_t(i)]->login() || !all[size_t(i)]->newOrder())
                        ++failed;
            });
        for (auto &x : t)
            x.join();
        if (failed)
            fail(QStringLiteral("%1 clients could not log in or save their first order").arg(failed.load()));
    }
    const double loginSeconds = std::chrono::duration<double>(Clock::now() - loginStart).count();
    const qint64 rssLoggedIn = rssKiB(pid);
    {
        std::lock_guard lock(stats.mutex);
        // Drops the samples of the logins and first orders so the tables hold only the work loop.
        stats.byMethod[0].clear();  // the work loop only
    }

    std::vector<std::thread> threads;
    // Captures the client's unique_ptr by reference; this is valid because the vector is not
    // resized while the threads run.
    for (auto &c : all)
        threads.emplace_back([&c] { c->run(); });
    // The halves last seconds/2 and seconds − seconds/2, e.g. 121 s gives 60 s without and 61 s
    // with the flood.
    std::this_thread::sleep_for(std::chrono::seconds(seconds / 2));

    // Second half: wrong passwords for "demo" as fast as the server answers.
    g_half = 1;
    constexpr int FloodThreads = 8;
    std::atomic<int> floodCalls{0}, floodAccepted{0};
    std::vector<std::thread> flood;
    for (int f = 0; f < FloodThreads; ++f)
        flood.emplace_back([&] {
        protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), port);
        const protocol::MethodInfo *m = protocol::findMethod(u"ServerCheckDatabase");
        while (!g_stop) {
            auto out = rpc.call(*m, {Value::fromInteger(653), Value::fromString(QStringLiteral("demo")),
                                     Value::fromString(QStringLiteral("wrong%1").arg(floodCalls.load())), Value::fromInt64(0),
                                     Value::fromInt64(0), Value::fromString(QString()), Value::fromBoolean(false),
                                     Value::fromBoolean(false), Value::fromBoolean(false)});
            ++floodCalls;
            // A nonzero session code means a wrong password opened a session.
            if (out.ok() && out.reply.params[size_t(m->indexOf(u"intUserDatabaseCode"))].toInt64() != 0)
                ++floodAccepted;
        }
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds - seconds / 2));
    g_stop = true;
    for (auto &t : threads)
        t.join();
    for (auto &t : flood)
        t.join();
    // Measured before terminating the server, while all sessions still exist.
    const qint64 rssEnd = rssKiB(pid);
    proc.terminate();
    proc.waitForFinished(30000);

    std::printf("%d clients, %d s (flood of wrong passwords in the second half), logins and first orders in %.1f s\n", clients,
                seconds, loginSeconds);
    std::printf("%-40s %9s %7s %9s %9s %9s %9s\n", "method", "calls", "errors", "p50 ms", "p99 ms", "p50 ms*", "p99 ms*");
    qint64 calls = 0, errors = 0;
    std::vector<double> before, during;
    std::set<std::string> names;
    // Union of method names over both halves; the operator[] calls below add empty Samples for a
    // name missing from one half, which then shows as 0 ms.
    for (auto &half : stats.byMethod)
        for (auto &[name, s] : half)
            names.insert(name);
    for (const std::string &name : names) {
        const Samples &a = stats.byMethod[0][name];
        const Samples &b = stats.byMethod[1][name];
        std::vector<double> both = a.micros;
        both.insert(both.end(), b.micros.begin(), b.micros.end());
        calls += qint64(both.size());
        errors += a.errors + b.errors;
        before.insert(before.end(), a.micros.begin(), a.micros.end());
        during.insert(during.end(), b.micros.begin(), b.micros.end());
        std::printf("%-40s %9zu %7d %9.2f %9.2f %9.2f %9.2f\n", name.c_str(), both.size(), a.errors + b.errors,
                    percentile(a.micros, 0.5) / 1e3, percentile(a.micros, 0.99) / 1e3, percentile(b.micros, 0.5) / 1e3,
                    percentile(b.micros, 0.99) / 1e3);
    }
    std::printf("(* second half, during the flood)\n");
    std::printf("total %lld calls (%.0f/s), %lld errors; flood: %d wrong passwords sent, %d accepted\n", qlonglong(calls),
                double(calls) / seconds, qlonglong(errors), floodCalls.load(), floodAccepted.load());
    std::printf("server RSS: %lld KiB at start, %lld KiB with %d sessions, %lld KiB at the end\n", qlonglong(rssStart),
                qlonglong(rssLoggedIn), clients, qlonglong(rssEnd));
    std::printf("RATIO p50_during_flood_vs_before %.2f\n", percentile(during, 0.5) / percentile(before, 0.5));
    std::printf("RATIO p99_during_flood_vs_before %.2f\n", percentile(during, 0.99) / percentile(before, 0.99));
    // Calls per second during the flood divided by calls per second before it, e.g. 6,100 calls in
    // 61 s against 6,000 in 60 s gives 1.00.
    std::printf("RATIO calls_per_second_during_flood_vs_before %.2f\n",
                double(during.size()) / double(seconds - seconds / 2) / (double(before.size()) / double(seconds / 2)));
    // Exit status 0 only when no client call failed and no wrong password was accepted.
    return errors == 0 && floodAccepted == 0 ? 0 : 1;
}
