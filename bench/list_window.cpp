// The goods list window over a library of 1,000,000 goods (the demo account set, created once with
// the demo command and kept in a folder for later runs, shared with bench_library_load), served by
// a real server in this process and read through the client's own connection:
//
// - opening the list (the library's cold load, the names of referenced records filled into the
//   rows, the grid, the type tree) against the library's cold load alone;
// - a search after the list is open (the synchronisation round trips, names of new rows, the grid
//   filtered and sorted again) against the same cold load;
// - a keystroke in the name search input (the rows filtered again in memory) against a plain scan
//   of the names with QString::contains;
// - the memory the open list holds beside the library's rows.
//
// Settings by environment: TESSARO_BENCH_GOODS (number of goods), TESSARO_BENCH_DATA (data folder
// kept between runs). Prints "RATIO" lines at the end.
#include "DemoBenchServer.h"

#include "client/basedata/list/TfrmBaseData.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/ModuleLookup.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TFieldControl.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"
#include "client/app/LoginState.h"
#include "server/app/Log.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void fail(const QString &what)
{
    std::printf("list_window: %s\n", qPrintable(what));
    std::exit(1);
}

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Resident memory of the process in bytes.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    server::setLogThreshold(server::LogLevel::Error);
    bench::DemoBenchServer demo(1000000, "library", true);
    const server::ServerSettings &settings = demo.settings();

    // The client: session, employee, system data, library.
    remote::clientDataConnection().setServer(QStringLiteral("127.0.0.1"), demo.port());
    qint64 code = 0, publicKey = 0;
    QString userName;
    bool colours = true, sizes = true, shelfLife = false;
    if (const QString refusal = remote::ServerCheckDatabase(QStringLiteral("demo"), settings.demoPassword, code, publicKey,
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
    RegisterBaseDataListClass();
    const TModuleClass *goodsModule = GetModuleByCode(u"frmGoods");
    if (!goodsModule)
        fail(QStringLiteral("no goods module"));

    // Baseline: the library's cold load of the goods alone.
    cache::baseDataLibrary().create(*CurrentModuleRegistry(), &systemData);
    auto t0 = Clock::now();
    if (!cache::baseDataLibrary().loadTable(goodsModule->ModuleNo))
        fail(QStringLiteral("cold load failed"));
    const double coldLoadMs = msSince(t0);
    const int rows = cache::baseDataLibrary().entryOf(goodsModule->ModuleNo)->rowCount();
    const std::size_t libraryBytes = cache::baseDataLibrary().entryOf(goodsModule->ModuleNo)->dataSet().allocatedBytes();
    cache::baseDataLibrary().create(*CurrentModuleRegistry(), &systemData);

    // Opening the list: cold load, names, grid, type tree.
    const qint64 before = residentBytes();
    t0 = Clock::now();
    TfrmBase *form = nullptr;
    if (!CreateModuleForm(form, QStringLiteral("frmGoods")))
        fail(QStringLiteral("no list window"));
    auto *list = qobject_cast<TfrmBaseData *>(form);
    list->resize(1400, 900);
    list->show();
    QApplication::processEvents();
    const double openMs = msSince(t0);
    const qint64 openBytes = residentBytes() - before;

    // Searching again once the list is open (median of five).
    std::vector<double> searches;
    for (int i = 0; i < 5; ++i) {
        t0 = Clock::now();
        list->procSearch();
        QApplication::processEvents();
        searches.push_back(msSince(t0));
    }
    std::sort(searches.begin(), searches.end());
    const double searchMs = searches[2];

    // A keystroke in the name input, and the plain scan of the names.
    TFieldControl *nameControl = FindControlOfField(list->pnlSearch, QStringLiteral("GoodsName"));
    auto *nameEdit = nameControl ? qobject_cast<QLineEdit *>(nameControl->input()) : nullptr;
    if (!nameEdit)
        fail(QStringLiteral("no name input"));
    const QString typed = QStringLiteral("衬衫");
    std::vector<double> keys;
    for (int i = 0; i < 5; ++i) {
        nameEdit->clear();
        t0 = Clock::now();
        nameEdit->setText(typed);  // filters at once
        QApplication::processEvents();
        keys.push_back(msSince(t0));
    }
    std::sort(keys.begin(), keys.end());
    const double keyMs = keys[2];
    const int shown = int(list->dbgDetail->visibleRows().size());
    const DataSet *data = list->rows();
    const int nameColumn = data->fieldIndex(u"GoodsName");
    t0 = Clock::now();
    int plain = 0;
    for (int r = 0; r < data->rowCount(); ++r)
        plain += data->text(r, nameColumn).contains(typed) ? 1 : 0;
    const double plainMs = msSince(t0);

    std::printf("goods %d; library rows %.0f MB\n", rows, double(libraryBytes) / 1e6);
    std::printf("cold load of the library alone: %.0f ms\n", coldLoadMs);
    std::printf("opening the list: %.0f ms (resident memory +%.0f MB)\n", openMs, double(openBytes) / 1e6);
    std::printf("search in the open list (median of 5): %.1f ms\n", searchMs);
    std::printf("keystroke in the name input (median of 5): %.1f ms, %d rows shown (plain scan: %.1f ms, %d rows)\n",
                keyMs, shown, plainMs, plain);
    std::printf("RATIO list_open/cold_load %.2f (opening = load + names + grid)\n", openMs / coldLoadMs);
    std::printf("RATIO list_search/cold_load %.4f (goal < 0.05)\n", searchMs / coldLoadMs);
    std::printf("RATIO keystroke/plain_scan %.2f (goal: under 100 ms a keystroke)\n", keyMs / plainMs);
    std::printf("RATIO open_list_memory/library_allocated %.2f (the library loaded by the opening included)\n",
                double(openBytes) / double(libraryBytes));

    delete list;
    cache::baseDataLibrary().clear();
    return 0;
}
