// Documents through a real server in this process, over the demo account set:
//  - opening a purchase order of 1,000 lines (the combined read, unpacked and decoded as the
//    document window loads it) against reading the same lines with sqlite3 directly;
//  - saving a one-line change in that document against saving a change of a one-line document;
//  - auditing and unauditing a 1,000-line document against applying the same stock updates with
//    sqlite3 directly; audits per second of one-line documents from 1 and 8 clients.
// Settings by environment: TESSARO_BENCH_DATA (data folder kept between runs). Prints "RATIO"
// lines at the end.
#include "DemoBenchServer.h"
#include "DocumentCalls.h"

#include "core/data/Currency.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/RpcTransport.h"
#include "server/app/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace tessaro;
using protocol::Value;
using Clock = std::chrono::steady_clock;

namespace {

using namespace bench::docs;

// Both the size of the big document and the number of Inventory updates each direct pass makes, so
// the two sides of the audit ratio cover the same count of lines.
constexpr int Lines = 1000;
constexpr int Runs = 5;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Returns the fastest of Runs calls in seconds; the start value of 1e9 lies above any real run, so
// the first run always replaces it.
template <typename F>
double best(F f)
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

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    server::setLogThreshold(server::LogLevel::Error);
    // The server runs inside this process and the transport reaches it over the loopback address,
    // so each figure includes a real round trip.
    bench::DemoBenchServer srv(300, "documents", false);
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), srv.port());
    const qint64 code = login(rpc);
    const int goods = std::min(srv.goods(), 300);

    // Opening.
    const qint64 big = newDocument(rpc, code, PurchaseOrderModule, Lines, goods);
    const double openServer = best([&] { open(rpc, code, PurchaseOrderModule, big); });
    sqlite3 *db = nullptr;
    // Opened read-write rather than read-only because the same handle later runs the direct
    // Inventory updates in auditDirect.
    sqlite3_open_v2(srv.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    // The baseline asks sqlite3 for the text of every column of every row, so values are converted
    // and not only located.
    const double openDirect = best([&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM PurchaseOrderDetail WHERE OrderNo = ? ORDER BY SerialNo", -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, big);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                (void)sqlite3_column_text(st, c);
        sqlite3_finalize(st);
    });

    // Saving one changed line.
    const qint64 small = newDocument(rpc, code, PurchaseOrderModule, 1, goods);
    auto changeOneLine = [&](qint64 orderNo) {
        const Document loaded = open(rpc, code, PurchaseOrderModule, orderNo);
        Document edited = loaded;
        const int c = edited.detail.fieldIndex(u"Quantity");
        const int q = Currency::parse(edited.detail.keyText(0, c)).value_or(Currency()).integerPart();
        set(edited.detail, "Quantity", q == 2 ? 3 : 2, 0);
        set(edited.detail, "Amount", QString::number((q == 2 ? 3 : 2) * 10), 0);
        totals(edited);
        const auto t0 = Clock::now();
        save(rpc, code, PurchaseOrderModule, loaded, edited);
        return secondsSince(t0);
    };
    double saveBig = 1e9, saveSmall = 1e9;
    // Big and small saves alternate inside each run, so both see the server in the same state;
    // each keeps its own best.
    for (int i = 0; i < Runs; ++i) {
        saveBig = std::min(saveBig, changeOneLine(big));
        saveSmall = std::min(saveSmall, changeOneLine(small));
    }

    // Auditing 1,000 lines, and the same stock updates directly.
    const double auditBig = best([&] {
        // Auditing and then unauditing leaves the document unaudited again, so the next of the
        // five runs can audit it once more.
        if (audit(rpc, code, PurchaseOrderModule, big, true) != 0 || audit(rpc, code, PurchaseOrderModule, big, false) != 0)
            bench::DemoBenchServer::fail(QStringLiteral("audit refused"));
    });
    // Two passes, each in its own transaction: the first adds 2 to the quantity and 20 to the
    // amount of each line's stock row, the second takes them off again, so the Inventory table
    // ends as it started.
    const double auditDirect = best([&] {
        for (int pass = 0; pass < 2; ++pass) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "UPDATE Inventory SET Quantity = Quantity + ?, Amount = Amount + ? WHERE WarehouseNo = 1 AND GoodsNo = ? "
                                   "AND ColorNo = ? AND SizeNo = 1", -1, &st, nullptr);
            for (int i = 0; i < Lines; ++i) {
                sqlite3_bind_int(st, 1, pass == 0 ? 2 : -2);
                sqlite3_bind_int(st, 2, pass == 0 ? 20 : -20);
                sqlite3_bind_int(st, 3, 1 + i % goods);
                sqlite3_bind_int(st, 4, 1 + i / goods);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    });

    // Audits per second of one-line documents, from 1 and from 8 clients.
    auto auditsPerSecond = [&](int clients) {
        // All documents are created before the clock starts, each client through its own login, so
        // the timing holds only the audits.
        constexpr int PerClient = 40;
        std::vector<std::vector<qint64>> docs{size_t(clients)};
        std::vector<qint64> codes;
        for (int c = 0; c < clients; ++c) {
            protocol::RpcTransport t(QStringLiteral("127.0.0.1"), srv.port());
            codes.push_back(login(t));
            for (int i = 0; i < PerClient; ++i)
                docs[size_t(c)].push_back(newDocument(t, codes.back(), PurchaseOrderModule, 1, goods));
        }
        std::atomic<int> ready{0};
        // The clock starts before the threads are made, so thread start and each thread's new
        // connection fall inside the measured time.
        const auto t0 = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                protocol::RpcTransport t(QStringLiteral("127.0.0.1"), srv.port());
                for (qint64 no : docs[size_t(c)])
                    audit(t, codes[size_t(c)], PurchaseOrderModule, no, true);
            });
        for (auto &t : threads)
            t.join();
        // For example, 8 clients of 40 audits each give 320 audits divided by the elapsed seconds.
        return clients * PerClient / secondsSince(t0);
    };
    // The audits here are never undone, so every documents run leaves these one-line orders
    // audited.
    const double one = auditsPerSecond(1);
    const double eight = auditsPerSecond(8);
    sqlite3_close(db);

    std::printf("open a document of %d lines: %.2f ms (sqlite3 directly %.2f ms)\n", Lines, openServer * 1e3, openDirect * 1e3);
    std::printf("save one changed line: %.2f ms in %d lines, %.2f ms in 1 line\n", saveBig * 1e3, Lines, saveSmall * 1e3);
    std::printf("audit and unaudit %d lines: %.2f ms (the same stock updates directly %.2f ms)\n", Lines, auditBig * 1e3, auditDirect * 1e3);
    std::printf("audits of one-line documents: %.0f/s from 1 client, %.0f/s from 8 clients\n", one, eight);
    // Each ratio divides the measured time by its baseline, so a value above 1 means slower than
    // the baseline.
    std::printf("RATIO open_1000_lines_vs_sqlite3 %.2f (goal <= 3)\n", openServer / openDirect);
    std::printf("RATIO save_one_line_in_1000_vs_in_1 %.2f (goal <= 1.5)\n", saveBig / saveSmall);
    std::printf("RATIO audit_1000_lines_vs_sqlite3_updates %.2f\n", auditBig / auditDirect);
    std::printf("RATIO audits_per_second_8_clients_vs_1 %.2f\n", eight / one);
    return 0;
}
