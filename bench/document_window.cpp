// The document window over a purchase order of 1,000 lines (the demo account set of bench_documents,
// served by a real server in this process and read through the client's own connection):
//
// - opening the document in the window (the combined read, decoding, names of referenced records
//   filled in from the library, the grid with its footer sums) against reading the same lines with
//   sqlite3 directly;
// - the document alone (read and decode, no widgets) against the same baseline;
// - removing a line and recomputing the sums and the total against summing the quantity column once.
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
#include "core/metadata/ModuleClass.h"
#include "server/app/Log.h"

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

    std::printf("open in the window     %9.2f ms\n", windowMs);
    std::printf("open the document      %9.2f ms\n", documentMs);
    std::printf("sqlite3 read of lines  %9.2f ms\n", directMs);
    std::printf("remove + add a line    %9.3f ms\n", removeMs);
    std::printf("one column sum         %9.3f ms\n", sumMs);
    std::printf("RATIO window_open/sqlite3_read %.1f\n", windowMs / std::max(directMs, 1e-6));
    std::printf("RATIO document_open/sqlite3_read %.1f\n", documentMs / std::max(directMs, 1e-6));
    std::printf("RATIO row_change_totals/column_sum %.1f\n", removeMs / std::max(sumMs, 1e-6));
    delete window;
    return 0;
}
