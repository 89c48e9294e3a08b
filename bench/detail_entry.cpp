// Scanning 1,000 SKUs into one purchase order in the document window (the demo account set of
// TESSARO_BENCH_GOODS goods, default 100,000, served by a real server in this process), against the
// plain look-up of the same 1,000 SKUs in the library's key index in the same run.
//
// A scan is the whole entry of the strip: the SKU found without regard to case (the code index),
// the server's price (InterfaceOrderDetailSetPrice, one round trip), discount, tax and amounts, the
// row appended through the window's one entry for rows (display columns, sums and total). The scan
// is broken down into its steps, each timed on its own over the same 1,000 SKUs: the code index,
// the price calls, the rows appended with their values.
//
// Settings by environment: TESSARO_BENCH_GOODS, TESSARO_BENCH_DATA, TESSARO_BENCH_RUNS. Prints "RATIO" lines.
#include "DemoBenchServer.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/documents/OrderDocument.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/documents/entry/CodeIndex.h"
#include "client/documents/entry/DetailEntry.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/ModuleLookup.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "server/app/Log.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Scans = 1000;
// Runs of each figure (TESSARO_BENCH_RUNS, default 3); the best counts.
const int Runs = qEnvironmentVariableIsSet("TESSARO_BENCH_RUNS") ? std::max(1, qEnvironmentVariableIntValue("TESSARO_BENCH_RUNS")) : 3;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

[[noreturn]] void fail(const QString &what)
{
    std::printf("detail_entry: %s\n", qPrintable(what));
    std::exit(1);
}

template <typename F>
double bestMs(F f)
{
    double b = 1e12;
    for (int i = 0; i < Runs; ++i) {
        const auto t0 = Clock::now();
        f();
        b = std::min(b, msSince(t0));
    }
    return b;
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    server::setLogThreshold(server::LogLevel::Error);
    // A message would wait for a click: it is printed and confirmed.
    setMessageDialogObserver([](TfrmMessageDialog *dialog) {
        std::printf("message: %s\n", qPrintable(dialog->titleMemo()->toPlainText()));
        dialog->okButton()->click();
    });
    bench::DemoBenchServer demo(100000, "detail-entry", true);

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
    cache::BaseDataLibrary &library = cache::baseDataLibrary();
    library.create(*CurrentModuleRegistry(), &systemData);
    RegisterDocumentWindowClass();
    const TModuleClass *purchase = GetModuleByCode(u"frmPurchaseOrder");
    const TModuleClass *skuModule = GetModuleByCode(u"frmGoodsSKU");
    if (!purchase || !skuModule)
        fail(QStringLiteral("no purchase or SKU module"));

    // The library's SKU table, loaded once (not part of any figure).
    auto t0 = Clock::now();
    const cache::BaseDataTable *skus = library.GetModuleTable(skuModule->ModuleNo);
    if (!skus || skus->rowCount() < Scans)
        fail(QStringLiteral("too few SKUs"));
    const double loadMs = msSince(t0);
    // Also the tables a row's display columns read, so that no first load falls into a figure.
    for (const char *m : {"frmGoods", "frmColor", "frmSize", "frmSupplier", "frmWarehouse"})
        if (const TModuleClass *x = GetModuleByCode(QString::fromLatin1(m)))
            library.GetModuleTable(x->ModuleNo);

    // 1,000 SKUs spread over the table, typed in lower case; their keys for the plain look-up.
    const DataSet &d = skus->dataSet();
    const int skuColumn = d.fieldIndex(u"SKU"), g = d.fieldIndex(u"GoodsNo"), c = d.fieldIndex(u"ColorNo"), s = d.fieldIndex(u"SizeNo");
    QStringList codes, keys;
    const int step = d.rowCount() / Scans;
    for (int i = 0; i < Scans; ++i) {
        const int row = i * step;
        codes << d.keyText(row, skuColumn).toLower();
        keys << skus->keyTextOf(row);
    }

    // Baseline: the plain look-up of the same SKUs by their keys in the library's key index.
    int found = 0;
    const double plainMs = bestMs([&] {
        found = 0;
        for (const QString &k : keys)
            found += library.findRecord(skuModule->ModuleNo, k) >= 0;
    });
    if (found != Scans)
        fail(QStringLiteral("plain look-up found %1").arg(found));

    // The case-insensitive code index (built once, on the first look-up).
    t0 = Clock::now();
    entry::CodeIndex::find(skuModule->ModuleNo, QStringLiteral("SKU"), codes[0]);
    const double indexBuildMs = msSince(t0);
    const double codeIndexMs = bestMs([&] {
        found = 0;
        for (const QString &code : codes)
            found += entry::CodeIndex::find(skuModule->ModuleNo, QStringLiteral("SKU"), code) >= 0;
    });
    if (found != Scans)
        fail(QStringLiteral("code index found %1").arg(found));

    // The price calls alone.
    QStringList keyTexts;
    for (int i = 0; i < Scans; ++i)
        keyTexts << d.keyText(i * step, g) + u',' + d.keyText(i * step, c) + u',' + d.keyText(i * step, s);
    const double priceMs = bestMs([&] {
        for (const QString &k : keyTexts)
            (void)remote::InterfaceOrderDetailSetPrice(purchase->ModuleNo, 0, 1, k);
    });

    TfrmBase *form = nullptr;
    if (!CreateModuleForm(form, QStringLiteral("frmPurchaseOrder")))
        fail(QStringLiteral("no document window"));
    auto *window = qobject_cast<TfrmBaseOrder *>(form);
    window->MP = FindModuleByCode(QStringLiteral("frmPurchaseOrder"));
    window->resize(1400, 900);
    window->show();
    QApplication::processEvents();
    auto startNew = [&] {
        if (window->OrderIsInEditing())
            window->btnCancelClick();
        window->btnAddClick();
        if (window->mode() != OrderMode::New)
            fail(QStringLiteral("no new document"));
        window->document()->setMasterValue(QStringLiteral("SupplierNo"), 1);
        window->document()->setMasterValue(QStringLiteral("WarehouseNo"), 1);
    };
    entry::DetailEntry *e = window->detailEntry();
    if (!e)
        fail(QStringLiteral("no detail entry"));

    // The whole scan of 1,000 SKUs into one new document.
    double scanMs = 1e12;
    for (int r = 0; r < Runs; ++r) {
        startNew();
        t0 = Clock::now();
        for (const QString &code : codes)
            e->enterSku(code, QStringLiteral("1"), false);
        QApplication::processEvents();
        scanMs = std::min(scanMs, msSince(t0));
        if (window->document()->detail.rowCount() != Scans)
            fail(QStringLiteral("%1 rows entered").arg(window->document()->detail.rowCount()));
    }

    // Rows appended with their values complete, without look-up and price call.
    QList<QHash<QString, QVariant>> rows;
    for (int i = 0; i < Scans; ++i)
        rows.append({{QStringLiteral("GoodsNo"), d.value(i * step, g)}, {QStringLiteral("ColorNo"), d.value(i * step, c)},
                     {QStringLiteral("SizeNo"), d.value(i * step, s)}, {QStringLiteral("Quantity"), 1},
                     {QStringLiteral("Price"), 10}, {QStringLiteral("Amount"), 10}});
    double appendMs = 1e12;
    for (int r = 0; r < Runs; ++r) {
        startNew();
        t0 = Clock::now();
        for (const auto &row : rows)
            window->AddDetailRow(row);
        QApplication::processEvents();
        appendMs = std::min(appendMs, msSince(t0));
    }
    window->btnCancelClick();

    std::printf("library: %d goods, %d SKUs (loaded in %.0f ms); code index built in %.1f ms\n", demo.goods(), skus->rowCount(),
                loadMs, indexBuildMs);
    std::printf("scan of %d SKUs: %.1f ms (%.3f ms a scan)\n", Scans, scanMs, scanMs / Scans);
    std::printf("  code index look-ups %.2f ms, price calls %.1f ms, rows appended %.1f ms\n", codeIndexMs, priceMs, appendMs);
    std::printf("plain look-up of %d SKUs by key: %.2f ms\n", Scans, plainMs);
    std::printf("RATIO scan/plain_lookup %.1f\n", scanMs / plainMs);
    std::printf("RATIO code_index/plain_lookup %.2f\n", codeIndexMs / plainMs);
    std::printf("RATIO scan/(price_calls+rows_appended) %.2f\n", scanMs / (priceMs + appendMs));
    window->close();
    delete window;
    return 0;
}
