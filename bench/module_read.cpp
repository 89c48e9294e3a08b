// A module read of the goods list (default 100,000 goods of the demo account set, created once
// with the demo command and kept in a folder for later runs) through a real server in this
// process: InterfaceGetModuleSqlFieldData with a search condition and an ordering (compose the
// statement, validate the texts, query, pack, send, unpack and decode on the client) against
// the same SELECT run with the sqlite3 library directly.
//
// Where the time goes is measured step by step in this process: composing and validating,
// running the statement into a packet (the read-only connection, authorizer, typing, masking),
// packing with zlib at levels 9, 6 and 1 (the server packs at its configured level, 1 by default), and the client's unpack and
// decode; the rest of the call is transport (HTTP, CBOR, copies).
//
// Settings by environment: TESSARO_BENCH_GOODS (number of goods), TESSARO_BENCH_DATA (data
// folder kept between runs; default in the temporary folder). Prints "RATIO" lines at the end.
#include "DemoBenchServer.h"

#include "core/data/PackData.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/RpcTransport.h"
#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/demo/DemoCommand.h"
#include "server/reads/ModuleReadQuery.h"
#include "server/reads/ReadExecution.h"
#include "server/rpc/HttpServer.h"
#include "server/rpc/MethodTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

constexpr int Version = 653;
constexpr int Runs = 3;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "module_read: %s\n", qPrintable(what));
    std::exit(1);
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

// The statement with its values written in (for the baseline, which binds nothing).
QString withValues(const server::ModuleReadQuery &q)
{
    QString sql = q.sql;
    for (int i = int(q.parameters.size()); i >= 1; --i) {
        const sql::SqlParameter &p = q.parameters[i - 1];
        const QString literal = p.type == sql::SqlParameter::Type::Integer || p.type == sql::SqlParameter::Type::Decimal
                                    ? p.text
                                    : u'\'' + QString(p.text).replace(u'\'', QStringLiteral("''")) + u'\'';
        sql.replace(u'?' + QString::number(i), literal);
    }
    return sql;
}

// The same SELECT with sqlite3 directly: every row stepped, every value fetched by its class.
double sqliteSelect(const QString &dbPath, const QString &systemDb, const QString &sql, int *rowsOut)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot open ") + dbPath);
    sqlite3_exec(db, ("ATTACH DATABASE '" + systemDb.toStdString() + "' AS sys").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    const auto t0 = Clock::now();
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        fail(QStringLiteral("baseline: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    const int columns = sqlite3_column_count(st);
    std::uint64_t check = 0;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: check += std::uint64_t(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: check += std::uint64_t(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: check += std::uint64_t(sqlite3_column_bytes(st, c)) + sqlite3_column_text(st, c)[0]; break;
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

template<typename F>
double best(F &&f)
{
    double b = 1e9;
    for (int i = 0; i < Runs; ++i) {
        const auto t0 = Clock::now();
        f();
        b = std::min(b, secondsSince(t0));
    }
    return b;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    server::setLogThreshold(server::LogLevel::Error);
    bench::DemoBenchServer demo(100000, "module-read", false);
    const QString folder = demo.folder();
    const server::ServerSettings &settings = demo.settings();
    server::ServerContext &context = demo.context();
    const QString dbPath = demo.dbPath();

    protocol::TransportOptions options;
    options.maxReplyBytes = 2ll << 30;
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), demo.port(), options);
    auto session = call(rpc, "ServerCheckDatabase",
                        {Value::fromString(QStringLiteral("demo")), Value::fromString(settings.demoPassword),
                         Value::fromInt64(0), Value::fromInt64(0), Value::fromString(QString()),
                         Value::fromBoolean(false), Value::fromBoolean(false), Value::fromBoolean(false)},
                        0);
    const protocol::MethodInfo *check = protocol::findMethod(QStringLiteral("ServerCheckDatabase"));
    const int codeIndex = check->indexOf(QStringLiteral("intUserDatabaseCode"));
    const qint64 code = codeIndex >= 0 && std::size_t(codeIndex) < session.reply.params.size()
                            ? session.reply.params[std::size_t(codeIndex)].toInt64()
                            : 0;
    if (!session.ok() || code == 0)
        fail(QStringLiteral("no session: ") + session.message + session.reply.result.toString());
    // Reads need an employee on the session: the administrator, as the client logs in.
    {
        auto login = call(rpc, "InterfaceEmployeeLogin",
                          {Value::fromInteger(1), Value::fromString(settings.demoAdministratorPassword)}, code);
        if (!login.ok() || login.reply.result.toInteger() != 0)
            fail(QStringLiteral("employee login refused: ") + login.message);
    }

    // The read: goods whose code contains a digit pair most of them have, newest first.
    server::ModuleReadRequest request;
    request.moduleNo = context.registry().ModuleNoOfCode(u"frmGoods");
    request.tableNo = 1;
    request.where = QStringLiteral("a.GoodsCode like '%0%' and a.GoodsNo > 0");
    request.orderBy = QStringLiteral("a.GoodsNo desc");
    request.fieldList = QString();
    const server::ReadLimits limits{settings.readMaxRows, settings.readTimeLimitSeconds * 1000};

    // A first read through the server makes the placeholder tables of the account set.
    {
        auto out = call(rpc, "InterfaceGetModuleSqlData", {Value::fromInteger(request.moduleNo), Value::fromInteger(1),
                                                          Value::fromString(QStringLiteral("1=0")), Value::fromString(QString())},
                        code);
        if (!out.ok())
            fail(QStringLiteral("first read: ") + out.message);
    }

    // ---- baseline: the same SELECT with sqlite3
    const server::ModuleReadQuery query = server::composeModuleRead(context.registry(), sql::SqlDialect::sqlite(), request, limits.maxRows);
    const QString plainSql = withValues(query);
    int rows = 0;
    sqliteSelect(dbPath, context.folder().systemDbPath(), plainSql, &rows);
    const double baseline = best([&] { sqliteSelect(dbPath, context.folder().systemDbPath(), plainSql, &rows); });
    std::printf("sqlite3 select: %d rows in %.3f s\n", rows, baseline);

    // ---- through the server
    QByteArray packed;
    auto callOnce = [&] {
        auto out = call(rpc, "InterfaceGetModuleSqlFieldData",
                        {Value::fromInteger(request.moduleNo), Value::fromInteger(1), Value::fromString(request.where),
                         Value::fromString(QString()), Value::fromString(QString()), Value::fromString(request.orderBy)},
                        code);
        if (!out.ok())
            fail(QStringLiteral("InterfaceGetModuleSqlFieldData: ") + out.message);
        packed = out.reply.result.toPacket();
    };
    callOnce();
    const double callSeconds = best(callOnce);
    DataSet received;
    const double clientSeconds = best([&] {
        received = DataSet();
        if (const QString e = unpackDataSet(packed, received); !e.isEmpty())
            fail(e);
    });
    if (received.rowCount() != rows)
        std::printf("WARNING: the server sent %d rows, sqlite3 read %d\n", received.rowCount(), rows);
    const double total = callSeconds + clientSeconds;
    std::printf("through the server: call %.3f s + client unpack and decode %.3f s = %.3f s (%d rows, %.1f MB packed)\n",
                callSeconds, clientSeconds, total, received.rowCount(), packed.size() / 1e6);

    // ---- where the time goes, step by step in this process
    const double composeSeconds = best([&] {
        for (int i = 0; i < 100; ++i)
            server::composeModuleRead(context.registry(), sql::SqlDialect::sqlite(), request, limits.maxRows);
    }) / 100;
    QByteArray packet;
    const double querySeconds = best([&] {
        packet = server::runModuleRead(dbPath, context.folder().systemDbPath(), query, limits).packet;
    });
    std::printf("compose and validate: %.3f ms; statement to packet: %.3f s (%.1f MB unpacked)\n", composeSeconds * 1e3,
                querySeconds, packet.size() / 1e6);
    struct Level
    {
        int level;
        double pack;
        double unpack;
        double megabytes;
    };
    QList<Level> levels;
    for (int level : {9, 6, 1}) {
        QByteArray p;
        const double pack = best([&] { p = PackData(packet, level); });
        const double unpack = best([&] {
            DataSet d;
            unpackDataSet(p, d);
        });
        levels.append({level, pack, unpack, p.size() / 1e6});
        std::printf("zlib level %d: pack %.3f s (%.1f MB/s) to %.1f MB; unpack and decode %.3f s\n", level, pack,
                    packet.size() / 1e6 / pack, p.size() / 1e6, unpack);
    }
    // The server packs at its configured level: that level's packing is part of the call.
    const Level *served = &levels.front();
    for (const Level &l : levels) {
        if (l.level == settings.packetCompressionLevel)
            served = &l;
    }
    const double transport = callSeconds - composeSeconds - querySeconds - served->pack;

    std::printf("\n");
    std::printf("RATIO module read through the server / sqlite3 select = %.2f [compose %.1f%%, query+packet %.1f%%, "
                "zlib level %d %.1f%%, transport %.1f%%, client %.1f%%]\n",
                total / baseline, 100 * composeSeconds / total, 100 * querySeconds / total, served->level,
                100 * served->pack / total, 100 * std::max(0.0, transport) / total, 100 * clientSeconds / total);
    std::printf("RATIO statement to packet / sqlite3 select = %.2f\n", querySeconds / baseline);
    for (const Level &l : levels)
        std::printf("RATIO zlib level %d packing / sqlite3 select = %.2f (%.1f MB)\n", l.level, l.pack / baseline, l.megabytes);

    return 0;
}
