// What the durable commit costs: saves and audits through a real server in this process, over
// the demo account set, with SQLite's synchronous=FULL (what the server runs: every commit synced
// before the reply) against synchronous=NORMAL (commits synced only at checkpoints, so the last
// ones may be lost in a power cut). The two modes alternate in rounds on the same data folder so
// that both see the same disk; each figure is the best round.
// Settings by environment: TESSARO_BENCH_DATA (data folder kept between runs),
// TESSARO_BENCH_ROUNDS (3), TESSARO_BENCH_CALLS (calls per round and kind, 40).
// Prints "RATIO" lines at the end.
#include "DemoBenchServer.h"

#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/RpcTransport.h"
#include "server/app/Log.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace tessaro;
using protocol::Value;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int PurchaseOrderModule = 13002;

// Every call starts with the fixed integer and the session code, then the caller's arguments; any
// failed call ends the whole bench through fail, so the callers only check the method's own
// result.
protocol::CallOutcome call(protocol::RpcTransport &rpc, const char *name, std::vector<Value> args, qint64 code)
{
    const protocol::MethodInfo *m = protocol::findMethod(QString::fromLatin1(name));
    std::vector<Value> params{Value::fromInteger(653), Value::fromInt64(code)};
    for (auto &a : args)
        params.push_back(std::move(a));
    auto out = rpc.call(*m, params);
    if (!out.ok())
        bench::DemoBenchServer::fail(QString::fromLatin1(name) + QStringLiteral(": ") + out.message);
    return out;
}

// Returns the session code, read from the reply parameter named intUserDatabaseCode, after logging
// in as employee 1 on that session.
qint64 login(protocol::RpcTransport &rpc)
{
    const protocol::MethodInfo *m = protocol::findMethod(u"ServerCheckDatabase");
    auto out = rpc.call(*m, {Value::fromInteger(653), Value::fromString(QStringLiteral("demo")), Value::fromString(QStringLiteral("123")),
                             Value::fromInt64(0), Value::fromInt64(0), Value::fromString(QString()), Value::fromBoolean(false),
                             Value::fromBoolean(false), Value::fromBoolean(false)});
    if (!out.ok())
        bench::DemoBenchServer::fail(QStringLiteral("login: ") + out.message);
    const qint64 code = out.reply.params[size_t(m->indexOf(u"intUserDatabaseCode"))].toInt64();
    call(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QString())}, code);
    return code;
}

// Fields missing from the data set are skipped without error, so the same code fills whatever
// columns the server's template holds.
void set(DataSet &d, const char *field, const QVariant &v, int row = 0)
{
    const int c = d.fieldIndex(QString::fromLatin1(field));
    if (c >= 0)
        d.setValue(row, c, v);
}

// Master and detail templates as the server sends them for order number 0; saveNew copies them and
// adds rows.
struct Empty
{
    DataSet master, detail;
};

Empty emptyOrder(protocol::RpcTransport &rpc, qint64 code)
{
    // A hundred copies of the current time, joined by commas, go as the string argument.
    QStringList epochs;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
    for (int i = 0; i < 100; ++i)
        epochs << now;
    auto out = call(rpc, "InterfaceGetOrderModuleDataAndRefData",
                    {Value::fromInteger(PurchaseOrderModule), Value::fromBoolean(false), Value::fromInt64(0),
                     Value::fromString(epochs.join(u',')), Value::fromString(QString()), Value::fromString(QString()),
                     Value::fromString(QString()), Value::fromString(QString())},
                    code);
    DataSet outer;
    // Rows 0 and 1 of the outer set hold the packed master and detail in their first column; each
    // is decoded on its own.
    unpackDataSet(out.reply.result.toPacket(), outer);
    Empty e;
    decodePacket(outer.bytesView(0, 0), e.master);
    decodePacket(outer.bytesView(1, 0), e.detail);
    return e;
}

// A new purchase order of three lines; its number.
qint64 saveNew(protocol::RpcTransport &rpc, qint64 code, const Empty &empty, int goods, int i)
{
    // Copies are filled and the untouched templates go beside them as the originals in the apply
    // call.
    DataSet master = empty.master, detail = empty.detail;
    master.appendRow();
    set(master, "SupplierNo", 1);
    set(master, "WarehouseNo", 1);
    set(master, "OrderDate", QDateTime::currentDateTime());
    for (int line = 0; line < 3; ++line) {
        const int row = detail.appendRow();
        set(detail, "SerialNo", line + 1, row);
        set(detail, "GoodsNo", 1 + (i * 3 + line) % goods, row);
        set(detail, "ColorNo", 1, row);
        set(detail, "SizeNo", 1, row);
        set(detail, "Quantity", 2, row);
        set(detail, "Price", QStringLiteral("10"), row);
        set(detail, "Amount", QStringLiteral("20"), row);
    }
    set(master, "SumQuantity", 6);
    set(master, "SumAmount", QStringLiteral("60"));
    set(master, "TotalAmount", QStringLiteral("60"));
    auto packet = [](const DataSet &d) { return Value::fromPacket(PackData(encodePacket(d))); };
    auto out = call(rpc, "InterfaceApplyUpdateOrder",
                    {Value::fromInteger(PurchaseOrderModule), packet(empty.master), packet(master), packet(empty.detail),
                     packet(detail), Value::fromInt64(0)},
                    code);
    if (out.reply.result.toInteger() != 0)
        bench::DemoBenchServer::fail(QStringLiteral("save refused: %1").arg(out.reply.result.toInteger()));
    // The new order number is read from the eighth reply parameter.
    return out.reply.params[7].toInt64();
}

void audit(protocol::RpcTransport &rpc, qint64 code, qint64 orderNo, bool isAudit)
{
    auto out = call(rpc, "InterfaceAuditOrder",
                    {Value::fromInteger(PurchaseOrderModule), Value::fromInt64(orderNo), Value::fromInteger(1),
                     Value::fromBoolean(isAudit), Value::fromInteger(0), Value::fromString(QString()),
                     Value::fromString(QString()), Value()},
                    code);
    if (out.reply.result.toInteger() != 0)
        bench::DemoBenchServer::fail(QStringLiteral("audit refused: %1").arg(out.reply.result.toInteger()));
}

struct Round
{
    double saveMs = 1e9;
    // Both fields start at 1e9 so that the first round's figures always become the best in main.
    double auditMs = 1e9;  // one audit or one unaudit
};

Round measure(bool full, int calls)
{
    // Leaving the variable unset keeps the server's own synchronous setting, FULL in these
    // figures; NORMAL is forced only through the variable.
    if (full)
        qunsetenv("TESSARO_BENCH_SYNCHRONOUS");
    else
        qputenv("TESSARO_BENCH_SYNCHRONOUS", "NORMAL");
    // A new server: new worker threads, so every connection is opened in this round's mode.
    bench::DemoBenchServer srv(300, "durability", false);
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), srv.port());
    const qint64 code = login(rpc);
    const Empty empty = emptyOrder(rpc, code);
    const int goods = std::min(srv.goods(), 300);
    // This warm-up save is outside the timing, and its order is not audited later.
    saveNew(rpc, code, empty, goods, 0);  // warm: statements prepared, pages cached

    std::vector<qint64> orders;
    auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i)
        orders.push_back(saveNew(rpc, code, empty, goods, i));
    Round r;
    // An average per save over the round, not a best: with 40 calls the elapsed time is divided by
    // 40.
    r.saveMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / calls;

    t0 = Clock::now();
    for (qint64 no : orders)
        audit(rpc, code, no, true);
    // Unaudits run newest first, the reverse of the audits, and leave every order unaudited at the
    // end of the round.
    for (auto it = orders.rbegin(); it != orders.rend(); ++it)
        audit(rpc, code, *it, false);
    // Each order is audited once and unaudited once, so the time is divided by twice the calls, 80
    // for the default 40.
    r.auditMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / (2 * calls);
    return r;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    server::setLogThreshold(server::LogLevel::Error);
    const int rounds = qEnvironmentVariableIsSet("TESSARO_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("TESSARO_BENCH_ROUNDS") : 3;
    const int calls = qEnvironmentVariableIsSet("TESSARO_BENCH_CALLS") ? qEnvironmentVariableIntValue("TESSARO_BENCH_CALLS") : 40;
    Round normal, full;
    for (int i = 0; i < rounds; ++i) {
        // NORMAL runs first in each round, then FULL, so both modes alternate on the same data
        // folder and disk.
        for (bool isFull : {false, true}) {
            const Round r = measure(isFull, calls);
            std::printf("round %d %-6s save %.2f ms, audit or unaudit %.2f ms\n", i + 1, isFull ? "FULL" : "NORMAL", r.saveMs,
                        r.auditMs);
            std::fflush(stdout);
            // Save and audit keep their minima separately, so the two best figures may come from
            // different rounds.
            Round &best = isFull ? full : normal;
            best.saveMs = std::min(best.saveMs, r.saveMs);
            best.auditMs = std::min(best.auditMs, r.auditMs);
        }
    }
    // Cleared so that nothing started later in this process inherits the NORMAL setting from the
    // last measure call.
    qunsetenv("TESSARO_BENCH_SYNCHRONOUS");
    std::printf("save of a 3-line purchase order: %.2f ms FULL, %.2f ms NORMAL\n", full.saveMs, normal.saveMs);
    std::printf("audit or unaudit of it: %.2f ms FULL, %.2f ms NORMAL\n", full.auditMs, normal.auditMs);
    // Values above 1 mean the synced commit costs more per call than NORMAL.
    std::printf("RATIO save_full_vs_normal %.2f\n", full.saveMs / normal.saveMs);
    std::printf("RATIO audit_full_vs_normal %.2f\n", full.auditMs / normal.auditMs);
    return 0;
}
