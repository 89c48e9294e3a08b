// The document window over a purchase order of 1,000 lines (the demo account set of bench_documents,
// served by a real server in this process and read through the client's own connection):
//
// - opening the document in the window (the combined read, decoding, names of referenced records
//   filled in from the library, the grid with its footer sums) against reading the same lines with
//   sqlite3 directly;
// - the document alone (read and decode, no widgets) against the same baseline;
// - removing a line and recomputing the sums and the total against summing the quantity column once;
// - saving a one-line change (the client's checks, the apply call, the operation log) in the
//   1,000-line document against the same change in a one-line document;
// - the list page's search over 100,000 documents (the server's read of the list module, grouped
//   one row per document as the list page asks) against the same composed SELECT run with sqlite3.
//
// The opening is broken down into its steps, each timed on its own: the combined read's round trip
// (the server's read and pack included), unpacking the reply, the display columns filled from the
// library, and binding the grid (columns, footer sums, painting).
//
// The 100,000 list documents are inserted once with plain SQL (numbers from 1,000,001, dated in
// 2020 so that the window's own month search does not meet them) and kept in the data folder.
//
// Settings by environment: TESSARO_BENCH_DATA (data folder kept between runs). Prints "RATIO" lines.
#include "DemoBenchServer.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/documents/OrderDocument.h"
#include "client/documents/OrderSave.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/ModuleLookup.h"
#include "client/selection/LibraryLookup.h"
#include "client/windows/controls/grid/GridColumns.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "server/app/Log.h"
#include "server/reads/ModuleReadQuery.h"

#include <QApplication>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Lines = 1000;
constexpr int Runs = 5;
constexpr int ListDocuments = 100000;
constexpr qint64 ListFirstNo = 1000001;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("document_window: %s\n", error ? error : "sqlite3 failed");
        std::exit(1);
    }
}

// The documents the list page searches: one line each, 1,000 a day over 100 days of 2020, inserted
// once in one transaction (the data folder keeps them for later runs).
void ensureListDocuments(const QString &dbPath, int goods)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt *st = nullptr;
    // Documents the bench saves later take the numbers after these, so only the range counts.
    sqlite3_prepare_v2(db, "SELECT count(*) FROM PurchaseOrder WHERE OrderNo BETWEEN ? AND ?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, ListFirstNo);
    sqlite3_bind_int64(st, 2, ListFirstNo + ListDocuments - 1);
    const int have = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    if (have != ListDocuments) {
        std::printf("inserting %d list documents ...\n", ListDocuments);
        std::fflush(stdout);
        const QByteArray n = QByteArray::number(ListDocuments), first = QByteArray::number(ListFirstNo - 1),
                         last = QByteArray::number(ListFirstNo + ListDocuments - 1), g = QByteArray::number(std::max(goods, 1));
        const QByteArray numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") ";
        exec(db, "BEGIN IMMEDIATE");
        exec(db, QByteArray("DELETE FROM PurchaseOrderDetail WHERE OrderNo > " + first + " AND OrderNo <= " + last).constData());
        exec(db, QByteArray("DELETE FROM PurchaseOrder WHERE OrderNo > " + first + " AND OrderNo <= " + last).constData());
        exec(db, QByteArray(numbers
                            + "INSERT INTO PurchaseOrder (OrderNo, OrderDate, CreatorNo, CreateDate, AuditFlag, WarehouseNo, SupplierNo, "
                              "SumQuantity, SumAmount, SumAmountDiscountRate, OtherExpense, TotalAmount, PrintedCount) "
                              "SELECT " + first + " + i, date('2020-01-01', '+' || (i % 100) || ' days') || ' 00:00:00', 1, "
                              "'2020-01-01 00:00:00', 0, 1, 1, 2, 20, 0, 0, 20, 0 FROM n")
                     .constData());
        exec(db, QByteArray(numbers
                            + "INSERT INTO PurchaseOrderDetail (OrderNo, SerialNo, Quantity, Price, Amount, GoodsNo, ColorNo, SizeNo) "
                              "SELECT " + first + " + i, 1, 2, 10, 20, 1 + i % " + g + ", 1, 1 FROM n")
                     .constData());
        exec(db, "COMMIT");
    }
    sqlite3_close(db);
}

[[noreturn]] void fail(const QString &what)
{
    std::printf("document_window: %s\n", qPrintable(what));
    std::exit(1);
}

template <typename F>
double bestMs(F f)
{
    double b = 1e12;
    for (int i = 0; i < Runs; ++i) {
        const auto t0 = Clock::now();
        f();
        b = std::min(b, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return b;
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    server::setLogThreshold(server::LogLevel::Error);
    bench::DemoBenchServer demo(300, "documents", false);
    const int goods = std::min(demo.goods(), 300);
    ensureListDocuments(demo.dbPath(), goods);

    remote::clientDataConnection().setServer(QStringLiteral("127.0.0.1"), demo.port());
    qint64 code = 0, publicKey = 0;
    QString userName;
    bool colours = true, sizes = true, shelfLife = false;
    if (const QString refusal = remote::ServerCheckDatabase(QStringLiteral("demo"), demo.settings().demoPassword, code, publicKey,
                                                            userName, colours, sizes, shelfLife);
        !refusal.isEmpty())
        fail(QStringLiteral("no session: ") + refusal);
    loginState().UserDatabaseCode = code;
    if (remote::InterfaceEmployeeLogin(1, QString()) != 0)
        fail(QStringLiteral("employee login refused"));
    loginState().EmployeeNo = 1;
    loginState().EmployeeSystemFlag = true;
    loginState().EmployeeCanViewFinance = true;
    QTemporaryDir cacheFolder;
    cache::SystemDataCache systemData(cacheFolder.path() + u'/');
    if (const QString e = systemData.LoadSystemData().error; !e.isEmpty())
        fail(QStringLiteral("system data: ") + e);
    InstallRegistryModuleLookup();
    cache::baseDataLibrary().create(*CurrentModuleRegistry(), &systemData);
    RegisterDocumentWindowClass();
    const TModuleClass *purchase = GetModuleByCode(u"frmPurchaseOrder");
    if (!purchase)
        fail(QStringLiteral("no purchase module"));

    // A document of 1,000 lines, entered through the one entry for rows and saved by the client.
    OrderDocument doc(*purchase);
    if (!doc.open(0).isEmpty())
        fail(QStringLiteral("no empty document"));
    doc.startNew(remote::ServerGetServerDateTime(), 1);
    doc.setMasterValue(QStringLiteral("SupplierNo"), 1);
    doc.setMasterValue(QStringLiteral("WarehouseNo"), 1);
    for (int i = 0; i < Lines; ++i)
        doc.appendDetailRow({{QStringLiteral("GoodsNo"), 1 + i % goods}, {QStringLiteral("ColorNo"), 1 + i / goods},
                             {QStringLiteral("SizeNo"), 1}, {QStringLiteral("Quantity"), 2}, {QStringLiteral("Price"), 10},
                             {QStringLiteral("Amount"), 20}});
    const OrderSaveResult saved = SaveOrder(doc, 1);
    if (!saved.saved)
        fail(QStringLiteral("save refused: ") + saved.finding.message);
    const qint64 big = saved.orderNo;

    TfrmBase *form = nullptr;
    if (!CreateModuleForm(form, QStringLiteral("frmPurchaseOrder")))
        fail(QStringLiteral("no document window"));
    auto *window = qobject_cast<TfrmBaseOrder *>(form);
    window->MP = FindModuleByCode(QStringLiteral("frmPurchaseOrder"));
    window->resize(1400, 900);
    window->show();
    QApplication::processEvents();
    const QString number = QString::number(big);
    const double windowMs = bestMs([&] {
        window->SwitchPageAndOpenOrderNo(number);
        QApplication::processEvents();
    });
    if (window->document()->detail.rowCount() != Lines)
        fail(QStringLiteral("the window shows %1 lines").arg(window->document()->detail.rowCount()));

    OrderDocument plain(*purchase);
    const double documentMs = bestMs([&] { plain.open(big); });

    sqlite3 *db = nullptr;
    sqlite3_open_v2(demo.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, 10000);
    const double directMs = bestMs([&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM PurchaseOrderDetail WHERE OrderNo = ? ORDER BY SerialNo", -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, big);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                (void)sqlite3_column_text(st, c);
        sqlite3_finalize(st);
    });
    sqlite3_close(db);

    // Removing a line: the sums and the total follow, against one sum of the quantity column.
    const double removeMs = bestMs([&] {
        plain.removeDetailRow(0);
        plain.appendDetailRow({{QStringLiteral("GoodsNo"), 1}, {QStringLiteral("ColorNo"), 1}, {QStringLiteral("SizeNo"), 1},
                               {QStringLiteral("Quantity"), 2}, {QStringLiteral("Price"), 10}, {QStringLiteral("Amount"), 20}});
    });
    const int qty = plain.detailColumn(QStringLiteral("Quantity"));
    const double sumMs = bestMs([&] { (void)plain.detail.sumCurrency(qty); });

    // The opening step by step, each the best of its runs: the combined read as OrderDocument::open
    // makes it, the unpacking of the reply, the display columns, the grid bound to the rows.
    QStringList dates;
    if (!purchase->SyncRefModuleNoList.isEmpty()) {
        const QDateTime cached = loginState().ServerDateTime;
        const QString now = (cached.isValid() ? cached : remote::ServerGetServerDateTime()).toString(QStringLiteral("yyyyMMdd hh:mm:ss"));
        for (int i = 0; i < purchase->SyncRefModuleNoList.size(); ++i)
            dates << now;
    }
    QByteArray reply;
    const double callMs = bestMs([&] {
        reply = remote::InterfaceGetOrderModuleDataAndRefData(purchase->ModuleNo, false, big, dates.join(u','), QString(), QString(),
                                                              QString(), QString());
    });
    DataSet unpackedMaster, unpackedDetail;
    const double unpackMs = bestMs([&] {
        DataSet outer, m, d, s;
        decodePacket(reply, outer);
        const int col = outer.fieldIndex(u"DataBlobFieldName");
        outer.nestedDataSet(0, col, m);
        outer.nestedDataSet(1, col, d);
        if (outer.rowCount() > 2 && !outer.isNull(2, col))
            outer.nestedDataSet(2, col, s);
        unpackedMaster = std::move(m);
        unpackedDetail = std::move(d);
    });
    if (unpackedDetail.rowCount() != Lines)
        fail(QStringLiteral("the reply holds %1 lines").arg(unpackedDetail.rowCount()));
    double displayMs = 1e12;
    for (int i = 0; i < Runs; ++i) {
        DataSet m = unpackedMaster, d = unpackedDetail;
        const auto t0 = Clock::now();
        completeFromLibrary(m, purchase->ModuleNo, 1);
        completeFromLibrary(d, purchase->ModuleNo, 2);
        displayMs = std::min(displayMs, msSince(t0));
    }
    TDBGrid *grid = window->dbgOrderDetail;
    const double gridMs = bestMs([&] {
        grid->setDataSet(&window->document()->detail);
        SetupModuleGrid(grid, purchase->ModuleNo, 2, true);
        AssignGridColumnHotKeys(grid, *purchase);
        grid->refresh();
        QApplication::processEvents();
    });

    // Saving a one-line change: the same edit in the 1,000-line document and in a one-line one, in
    // turns, each through the client's whole save (checks, apply, operation log).
    OrderDocument one(*purchase);
    one.open(0);
    one.startNew(remote::ServerGetServerDateTime(), 1);
    one.setMasterValue(QStringLiteral("SupplierNo"), 1);
    one.setMasterValue(QStringLiteral("WarehouseNo"), 1);
    one.appendDetailRow({{QStringLiteral("GoodsNo"), 1}, {QStringLiteral("ColorNo"), 1}, {QStringLiteral("SizeNo"), 1},
                         {QStringLiteral("Quantity"), 2}, {QStringLiteral("Price"), 10}, {QStringLiteral("Amount"), 20}});
    const OrderSaveResult oneSaved = SaveOrder(one, 1);
    if (!oneSaved.saved)
        fail(QStringLiteral("save refused: ") + oneSaved.finding.message);
    // The client's part of the big save, measured on the edited document before it is sent.
    double checksMs = 1e12, payloadMs = 1e12;
    auto saveOneLineChange = [&](qint64 orderNo) {
        OrderDocument d(*purchase);
        if (!d.open(orderNo).isEmpty())
            fail(QStringLiteral("no document %1").arg(orderNo));
        const int q = d.detailColumn(QStringLiteral("Quantity")), a = d.detailColumn(QStringLiteral("Amount"));
        const int next = OrderDocument::number(d.detail, 0, q).value_or(Currency()).integerPart() == 2 ? 3 : 2;
        d.detail.setValue(0, q, next);
        d.detailValueChanged(0, q);
        d.detail.setValue(0, a, next * 10);
        d.detailValueChanged(0, a);
        if (orderNo == big) {
            auto t = Clock::now();
            if (OrderSaveChecks::all(d, [](int, int, qint64) { return qint64(0); }))
                fail(QStringLiteral("the checks refuse the change"));
            checksMs = std::min(checksMs, msSince(t));
            t = Clock::now();
            (void)d.payload();
            payloadMs = std::min(payloadMs, msSince(t));
        }
        const auto t0 = Clock::now();
        const OrderSaveResult r = SaveOrder(d, 1);
        const double ms = msSince(t0);
        if (!r.saved)
            fail(QStringLiteral("save refused: ") + r.finding.message);
        return ms;
    };
    double saveBigMs = 1e12, saveOneMs = 1e12;
    for (int i = 0; i < Runs; ++i) {
        saveBigMs = std::min(saveBigMs, saveOneLineChange(big));
        saveOneMs = std::min(saveOneMs, saveOneLineChange(oneSaved.orderNo));
    }

    // The list page's search: one day of the list documents (1,000 of 100,000), grouped one row per
    // document as the list page asks when it does not show the lines.
    const TModuleClass *listModule = window->OrderListModule ? window->OrderListModule : purchase;
    QString groupBy;
    if (listModule != purchase) {
        QStringList fields;
        for (const TModuleFieldClass *f : CurrentModuleRegistry()->moduleFields(listModule->ModuleNo, 1))
            if (f->IsMainTableField && !f->IsTempField)
                fields << f->FieldName;
        if (!fields.contains(QStringLiteral("OrderNo")))
            fields.prepend(QStringLiteral("OrderNo"));
        groupBy = fields.join(u',');
    }
    const QString where = QStringLiteral(" and OrderDate >= '2020-02-10' and OrderDate < '2020-02-11'");
    int listRows = 0;
    const double listMs = bestMs([&] {
        const QByteArray packet = remote::InterfaceGetModuleSqlData(listModule->ModuleNo, 1, where, groupBy);
        DataSet rows;
        if (packet.isNull() || !decodePacket(packet, rows).isEmpty())
            fail(QStringLiteral("the list search failed"));
        listRows = rows.rowCount();
    });
    sql::ModuleDataRequest request;
    request.moduleNo = listModule->ModuleNo;
    request.tableNo = 1;
    request.where = where;
    request.groupBy = groupBy;
    const server::ModuleReadQuery query = server::composeModuleRead(demo.context().registry(), demo.context().dialect().composer(),
                                                                    request, demo.settings().readMaxRows);
    sqlite3 *listDb = nullptr;
    sqlite3_open_v2(demo.dbPath().toUtf8().constData(), &listDb, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(listDb, 10000);
    exec(listDb, QByteArray("ATTACH DATABASE '" + demo.context().folder().systemDbPath().toUtf8() + "' AS sys").constData());
    int directRows = 0;
    const double listDirectMs = bestMs([&] {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(listDb, query.sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            fail(QStringLiteral("the composed SELECT: ") + QString::fromUtf8(sqlite3_errmsg(listDb)));
        for (int i = 0; i < query.parameters.size(); ++i) {
            const sql::SqlParameter &p = query.parameters[i];
            if (p.type == sql::SqlParameter::Type::Integer)
                sqlite3_bind_int64(st, i + 1, p.integer);
            else if (p.type == sql::SqlParameter::Type::Decimal)
                sqlite3_bind_double(st, i + 1, p.decimal);
            else
                sqlite3_bind_text(st, i + 1, p.text.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        directRows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++directRows;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                (void)sqlite3_column_text(st, c);
        }
        sqlite3_finalize(st);
    });
    sqlite3_close(listDb);
    if (listRows != directRows || listRows == 0)
        fail(QStringLiteral("the list search found %1 rows, the SELECT %2").arg(listRows).arg(directRows));

    std::printf("open in the window     %9.2f ms\n", windowMs);
    std::printf("open the document      %9.2f ms\n", documentMs);
    std::printf("sqlite3 read of lines  %9.2f ms\n", directMs);
    std::printf("remove + add a line    %9.3f ms\n", removeMs);
    std::printf("one column sum         %9.3f ms\n", sumMs);
    std::printf("  combined read call   %9.2f ms (round trip, the server's read and pack)\n", callMs);
    std::printf("  unpack the reply     %9.2f ms\n", unpackMs);
    std::printf("  display columns      %9.2f ms (filled from the library)\n", displayMs);
    std::printf("  rest of the document %9.2f ms (originals packed again, shadow copy)\n",
                std::max(0.0, documentMs - callMs - unpackMs - displayMs));
    std::printf("  grid bound and shown %9.2f ms\n", gridMs);
    std::printf("  rest of the window   %9.2f ms (master panels, buttons)\n", std::max(0.0, windowMs - documentMs - gridMs));
    std::printf("save 1 change in %d    %9.2f ms\n", Lines, saveBigMs);
    std::printf("save 1 change in 1     %9.2f ms\n", saveOneMs);
    std::printf("  checks (1000 lines)  %9.2f ms\n", checksMs);
    std::printf("  payload (1000 lines) %9.2f ms (four packets packed)\n", payloadMs);
    std::printf("list search            %9.2f ms (%d of %d documents)\n", listMs, listRows, ListDocuments);
    std::printf("sqlite3 list SELECT    %9.2f ms\n", listDirectMs);
    std::printf("RATIO window_open/sqlite3_read %.1f\n", windowMs / std::max(directMs, 1e-6));
    std::printf("RATIO document_open/sqlite3_read %.1f\n", documentMs / std::max(directMs, 1e-6));
    std::printf("RATIO row_change_totals/column_sum %.1f\n", removeMs / std::max(sumMs, 1e-6));
    std::printf("RATIO save_one_change_1000_lines/1_line %.2f (goal <= 1.5)\n", saveBigMs / std::max(saveOneMs, 1e-6));
    std::printf("RATIO list_search_100000/sqlite3_select %.2f\n", listMs / std::max(listDirectMs, 1e-6));
    delete window;
    return 0;
}
