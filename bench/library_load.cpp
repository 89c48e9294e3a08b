// The base-data library with a large goods table (default 1,000,000 goods of the demo account
// set, created once with the demo command and kept in a folder for later runs):
//
// - cold load through a real server in this process (InterfaceGetModuleTableData: the server's
//   read and packing at its level, the transfer, the client's unpacking, decoding, sort check and
//   key index) against reading the same rows with the sqlite3 library directly;
// - the same pipeline in this process with packing at zlib levels 9, 6 and 1, and the packing
//   time of each level on its own;
// - an incremental synchronisation of 100 changed goods (both sync calls, decoding, applying)
//   against the cold load;
// - key look-ups in the library against a plain QHash of the same key texts, and a "contains"
//   filter over the goods names.
//
// Settings by environment: TESSARO_BENCH_GOODS (number of goods), TESSARO_BENCH_DATA (data
// folder kept between runs; default in the temporary folder). Prints "RATIO" lines at the end.
//
// The library table code is QtCore-only; the benchmark programs link the core and server
// libraries, so the two sources are compiled in here.
#include "DemoBenchServer.h"

#include "client/cache/BaseDataTable.cpp"
#include "client/cache/DataSetUtilities.cpp"

#include "core/data/PackData.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/RpcTransport.h"
#include "core/sql/ConditionFilter.h"
#include "core/util/DateFormat.h"
#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/demo/DemoCommand.h"
#include "server/rpc/HttpServer.h"
#include "server/rpc/MethodTable.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace tessaro;
using protocol::Value;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int GoodsModuleNo = 11006;
constexpr int Version = 653;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

protocol::CallOutcome call(protocol::RpcTransport &rpc, const char *name, std::vector<Value> args, qint64 code)
{
    const protocol::MethodInfo *m = protocol::findMethod(QString::fromLatin1(name));
    std::vector<Value> params;
    if (m->hasVersion())
        params.push_back(Value::fromInteger(Version));
    if (m->hasCode())
        params.push_back(Value::fromInt64(code));
    for (auto &a : args)
        params.push_back(std::move(a));
    return rpc.call(*m, params);
}

Value param(const char *method, const protocol::CallOutcome &out, const char *name)
{
    const protocol::MethodInfo *m = protocol::findMethod(QString::fromLatin1(method));
    const int i = m->indexOf(QString::fromLatin1(name));
    return i >= 0 && std::size_t(i) < out.reply.params.size() ? out.reply.params[std::size_t(i)] : Value();
}

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "library_load: %s\n", qPrintable(what));
    std::exit(1);
}

// Every row of the goods table read with sqlite3, every column value fetched by its storage class.
double sqliteRead(const QString &dbPath, int *rowsOut)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot open ") + dbPath);
    sqlite3_stmt *st = nullptr;
    const auto t0 = Clock::now();
    sqlite3_prepare_v2(db, "select a.* from Goods a", -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    std::uint64_t check = 0;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: check += std::uint64_t(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: check += std::uint64_t(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: {
                const unsigned char *t = sqlite3_column_text(st, c);
                check += std::uint64_t(sqlite3_column_bytes(st, c)) + (t ? t[0] : 0);
                break;
            }
            case SQLITE_BLOB: check += std::uint64_t(sqlite3_column_bytes(st, c)); break;
            default: break;
            }
        }
        ++rows;
    }
    const double s = secondsSince(t0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (check == 42)
        std::printf(" ");
    *rowsOut = rows;
    return s;
}

struct ClientLoad
{
    double unpackDecode = 0;
    double index = 0;
    cache::BaseDataTable table;
};

// The client's side of a cold load from the packed packet.
ClientLoad clientLoad(const QByteArray &packed)
{
    ClientLoad r;
    auto t0 = Clock::now();
    DataSet rows;
    const QString error = unpackDataSet(packed, rows);
    if (!error.isEmpty())
        fail(error);
    r.unpackDecode = secondsSince(t0);
    t0 = Clock::now();
    r.table = cache::BaseDataTable(GoodsModuleNo, QStringLiteral("GoodsNo"), QStringLiteral("EditDate"));
    const QString e = r.table.open(std::move(rows));
    if (!e.isEmpty())
        fail(e);
    r.index = secondsSince(t0);
    return r;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    server::setLogThreshold(server::LogLevel::Error);
    bench::DemoBenchServer demo(1000000, "library", true);
    const QString folder = demo.folder();
    const server::ServerSettings &settings = demo.settings();
    const QString dbPath = demo.dbPath();

    protocol::TransportOptions options;
    options.maxReplyBytes = 4ll << 30;
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), demo.port(), options);
    auto session = call(rpc, "ServerCheckDatabase",
                        {Value::fromString(QStringLiteral("demo")), Value::fromString(settings.demoPassword),
                         Value::fromInt64(0), Value::fromInt64(0), Value::fromString(QString()),
                         Value::fromBoolean(false), Value::fromBoolean(false), Value::fromBoolean(false)},
                        0);
    const qint64 code = param("ServerCheckDatabase", session, "intUserDatabaseCode").toInt64();
    if (!session.ok() || code == 0)
        fail(QStringLiteral("no session: ") + session.message + session.reply.result.toString());
    // Reads need an employee on the session: the administrator, as the client logs in.
    {
        auto login = call(rpc, "InterfaceEmployeeLogin",
                          {Value::fromInteger(1), Value::fromString(settings.demoAdministratorPassword)}, code);
        if (!login.ok() || login.reply.result.toInteger() != 0)
            fail(QStringLiteral("employee login refused: ") + login.message);
    }

    // ---- baseline: the rows read with sqlite3 (best of three, after one warm-up)
    int sqliteRows = 0;
    sqliteRead(dbPath, &sqliteRows);
    double sqliteBest = 1e9;
    for (int i = 0; i < 3; ++i)
        sqliteBest = std::min(sqliteBest, sqliteRead(dbPath, &sqliteRows));
    std::printf("sqlite3 read: %d rows in %.3f s\n", sqliteRows, sqliteBest);

    // ---- cold load through the server (its own packing level)
    auto t0 = Clock::now();
    auto read = call(rpc, "InterfaceGetModuleTableData", {Value::fromInteger(GoodsModuleNo), Value::fromString(QString())}, code);
    const double callSeconds = secondsSince(t0);
    if (!read.ok())
        fail(QStringLiteral("InterfaceGetModuleTableData: ") + read.message);
    const QByteArray packed = read.reply.result.toPacket();
    ClientLoad cold = clientLoad(packed);
    const double coldTotal = callSeconds + cold.unpackDecode + cold.index;
    const UnpackResult unpacked = UnpackData(packed, qsizetype(4) << 30);
    const QByteArray packet = unpacked.data;
    std::printf("cold load: %d rows, packet %.1f MB unpacked, %.1f MB packed; call %.3f s, unpack+decode %.3f s, "
                "sort check+index %.3f s, total %.3f s\n",
                cold.table.rowCount(), packet.size() / 1e6, packed.size() / 1e6, callSeconds, cold.unpackDecode,
                cold.index, coldTotal);
    if (cold.table.rowCount() != sqliteRows)
        std::printf("WARNING: the server sent %d rows, the table holds %d\n", cold.table.rowCount(), sqliteRows);

    // ---- the pipeline in this process at three packing levels
    double queryToPacketSeconds = 0;
    {
        server::Database db = server::Database::open(dbPath, server::Database::Mode::ReadOnly);
        auto st = db.prepare("select a.* from Goods a");
        t0 = Clock::now();
        const QByteArray p = server::queryToPacket(st).packet;
        queryToPacketSeconds = secondsSince(t0);
        std::printf("server query to packet (in process): %.3f s, %.1f MB\n", queryToPacketSeconds, p.size() / 1e6);
    }
    struct Level
    {
        int level;
        double pack;
        double client;
        double packedMB;
    };
    QList<Level> levels;
    for (int level : {9, 6, 1}) {
        t0 = Clock::now();
        const QByteArray p = PackData(packet, level);
        const double pack = secondsSince(t0);
        ClientLoad c = clientLoad(p);
        levels.append({level, pack, c.unpackDecode + c.index, p.size() / 1e6});
        std::printf("level %d: pack %.3f s (%.1f MB/s), %.1f MB packed; client unpack+decode+index %.3f s\n", level,
                    pack, packet.size() / 1e6 / pack, p.size() / 1e6, c.unpackDecode + c.index);
    }

    // ---- incremental synchronisation of 100 changed goods
    auto changeGoods = [&](int round) {
        server::Database db = server::Database::open(dbPath);
        QStringList keys;
        for (int i = 0; i < 100; ++i)
            keys << QString::number(1 + (i * 9973 + round * 7919) % sqliteRows);
        db.exec(QStringLiteral("UPDATE Goods SET Remark = 'bench %1' WHERE GoodsNo IN (%2)").arg(round).arg(keys.join(u',')).toUtf8().constData());
    };
    int receivedRows = 0;
    auto sync = [&]() {
        const QString since = cold.table.maxEditDateText();
        DataSet tables[2];
        for (int pass = 0; pass < 2; ++pass) {
            auto out = call(rpc, "InterfaceSyncModuleTable",
                            {Value::fromInteger(GoodsModuleNo), Value::fromString(since), Value::fromInteger(pass)}, code);
            if (!out.ok())
                fail(QStringLiteral("InterfaceSyncModuleTable: ") + out.message);
            if (const QString e = unpackDataSet(out.reply.result.toPacket(), tables[pass]); !e.isEmpty())
                fail(e);
        }
        receivedRows = tables[0].rowCount() + tables[1].rowCount();
        return cold.table.applyChanges(&tables[0], &tables[1]);
    };
    // Rows newer than the overlap (a minute) come with every synchronisation; data made just now
    // by the demo command would all come again, which no real client meets twice.
    {
        const std::int64_t now = *DateTimeValue::fromDateTime(toWallClock(QDateTime::currentDateTime()));
        const std::int64_t wait = cold.table.maxEditDateMs() + 61000 - now;
        if (wait > 0) {
            std::printf("waiting %.0f s until the demo's rows are older than the overlap ...\n", wait / 1000.0);
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
    }
    changeGoods(1);
    sync();
    changeGoods(2);
    t0 = Clock::now();
    const cache::BaseDataTable::ApplyResult applied = sync();
    const double syncSeconds = secondsSince(t0);
    std::printf("sync of 100 changed goods: %.4f s, %d rows received (the overlap re-sends the last round), "
                "%d rows changed\n", syncSeconds, receivedRows, applied.updated);

    // ---- key look-ups and a "contains" filter
    constexpr int Lookups = 200000;
    QList<QString> keys;
    keys.reserve(Lookups);
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < Lookups; ++i)
        keys.append(QString::number(1 + rng->bounded(sqliteRows)));
    QHash<QString, int> plain;
    plain.reserve(cold.table.rowCount());
    for (int r = 0; r < cold.table.rowCount(); ++r)
        plain.insert(cold.table.keyTextOf(r), r);
    t0 = Clock::now();
    long long found = 0;
    for (const QString &k : keys)
        found += cold.table.findRecord(k) >= 0;
    const double lookupSeconds = secondsSince(t0);
    t0 = Clock::now();
    long long foundPlain = 0;
    for (const QString &k : keys)
        foundPlain += plain.value(k, -1) >= 0;
    const double plainSeconds = secondsSince(t0);
    std::printf("key look-up: %.0f ns each (%lld found), plain QHash<QString,int> %.0f ns each (%lld found)\n",
                lookupSeconds / Lookups * 1e9, found, plainSeconds / Lookups * 1e9, foundPlain);

    const DataSet &rows = cold.table.dataSet();
    const int nameColumn = rows.fieldIndex(u"GoodsName");
    QString needle = rows.text(rows.rowCount() / 2, nameColumn);
    needle = needle.mid(std::max<qsizetype>(0, needle.size() / 2 - 1), 2);
    sql::ConditionError conditionError;
    const auto filter = sql::ConditionFilter::compile(QStringLiteral("GoodsName like '%") + needle + QStringLiteral("%'"),
                                                      rows, &conditionError);
    if (!filter)
        fail(QStringLiteral("filter: ") + conditionError.message());
    double filterBest = 1e9, rawBest = 1e9;
    std::size_t matched = 0, rawMatched = 0;
    const QByteArray needleUtf8 = needle.toUtf8();
    for (int i = 0; i < 3; ++i) {
        t0 = Clock::now();
        matched = rows.filterRows(filter->predicate()).size();
        filterBest = std::min(filterBest, secondsSince(t0));
        t0 = Clock::now();
        rawMatched = rows.filterRows([&](const DataSet &d, int r) {
                             return !d.isNull(r, nameColumn) && d.bytesView(r, nameColumn).contains(needleUtf8);
                         }).size();
        rawBest = std::min(rawBest, secondsSince(t0));
    }
    std::printf("contains filter \"%s\" over %d names: condition filter %.1f ms (%zu rows), plain byte search "
                "%.1f ms (%zu rows)\n",
                qPrintable(needle), rows.rowCount(), filterBest * 1e3, matched, rawBest * 1e3, rawMatched);

    std::printf("\n");
    std::printf("RATIO cold load through the server (level 9) / sqlite3 read = %.2f (goal <= 3.00) %s\n",
                coldTotal / sqliteBest, coldTotal / sqliteBest <= 3.0 ? "ok" : "MISSED");
    for (const Level &l : levels) {
        const double pipeline = queryToPacketSeconds + l.pack + l.client;
        std::printf("RATIO in-process pipeline at level %d / sqlite3 read = %.2f (goal <= 3.00) %s "
                    "[query %.3f + pack %.3f + client %.3f s, %.1f MB packed]\n",
                    l.level, pipeline / sqliteBest, pipeline / sqliteBest <= 3.0 ? "ok" : "MISSED",
                    queryToPacketSeconds, l.pack, l.client, l.packedMB);
    }
    std::printf("RATIO sync of 100 changed goods / cold load = %.4f (goal < 0.01) %s\n", syncSeconds / coldTotal,
                syncSeconds / coldTotal < 0.01 ? "ok" : "MISSED");
    std::printf("RATIO key look-up / plain QHash look-up = %.2f\n", lookupSeconds / plainSeconds);
    std::printf("RATIO contains filter / 100 ms = %.2f (goal < 1.00) %s\n", filterBest / 0.1,
                filterBest < 0.1 ? "ok" : "MISSED");

    return 0;
}
