// The goods selection list over a library of 1,000,000 goods rows: the time from a keystroke in
// the filter to the filtered and painted list (the short wait of large lists included), opening
// the list, and the memory the open list holds beside the library. The baseline is the plain
// filter a list without the search index would run: every row's code, name and barcode tested
// with QString::contains. Prints the ratios and the goals at the end.

#include "GoodsData.h"

#include "client/selection/SelectionGridView.h"
#include "client/selection/TfrmSelectBaseData.h"
#include "core/data/DataSetModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace tessaro;

namespace {

constexpr int Rows = 1000000;
const QSize WindowSize(1200, 800);

DataSet &goods()
{
    static DataSet ds = [] {
        DataSet d;
        const QString error = decodePacket(bench::goodsPacket(Rows), d);
        if (!error.isEmpty())
            std::printf("decode failed: %s\n", qPrintable(error));
        d.setKeyColumns({0});  // as the library indexes its tables
        return d;
    }();
    return ds;
}

int column(const char *name)
{
    return goods().fieldIndex(QString::fromLatin1(name));
}

SelectionSource goodsSource()
{
    SelectionSource s;
    s.moduleCode = QStringLiteral("frmGoods");
    s.moduleName = QStringLiteral("商品");
    s.keyFields = QStringLiteral("GoodsNo");
    s.codeField = QStringLiteral("GoodsCode");
    s.nameField = QStringLiteral("GoodsName");
    s.rows = &goods();
    s.version = 1;
    s.columns = {{column("GoodsCode"), QStringLiteral("商品编码"), 96}, {column("GoodsName"), QStringLiteral("商品名称"), 200},
                 {column("Barcode"), QStringLiteral("条码"), 120},     {column("Specification"), QStringLiteral("规格"), 80},
                 {column("Unit"), QStringLiteral("单位"), 48},          {column("RetailPrice"), QStringLiteral("零售价"), 72}};
    s.searchColumns = {column("GoodsCode"), column("GoodsName"), column("Barcode")};
    return s;
}

// The open goods list, shared by the keystroke benchmarks (freed at the end of main).
std::unique_ptr<TfrmSelectBaseData> sharedList;

TfrmSelectBaseData &openList()
{
    if (!sharedList) {
        sharedList = std::make_unique<TfrmSelectBaseData>();
        sharedList->setSource(goodsSource());
        sharedList->prepareRows();
        sharedList->resize(WindowSize);
        sharedList->show();
        QCoreApplication::processEvents();
    }
    return *sharedList;
}

void paint(TfrmSelectBaseData &form)
{
    form.grid()->viewport()->repaint();
}

// Puts a text in the filter and lets the list follow it (not timed).
void setFilter(TfrmSelectBaseData &form, const QString &text)
{
    form.setSearchText(text);
    form.applySearchNow();
    paint(form);
}

// One keystroke as the keyboard delivers it, then the event loop until the list shows it.
void keystroke(TfrmSelectBaseData &form, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(form.searchEdit(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(form.searchEdit(), &release);
    while (form.searchPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    paint(form);
}

// From `before` in the filter, one more key (or Backspace when `typed` is empty).
void runKeystroke(benchmark::State &state, const QString &before, const QString &typed)
{
    TfrmSelectBaseData &form = openList();
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setFilter(form, before);
        state.ResumeTiming();
        if (typed.isEmpty())
            keystroke(form, Qt::Key_Backspace, QString());
        else
            keystroke(form, 0, typed);
        shown = form.listModel()->rowCount();
    }
    state.counters["rows_shown"] = shown;
}

// First key in an empty filter: the whole index is searched.
void BM_KeyFirstName(benchmark::State &state) { runKeystroke(state, QString(), QStringLiteral("杯")); }
// A name word typed on: only the rows shown are looked at again.
void BM_KeyNameNarrowing(benchmark::State &state) { runKeystroke(state, QStringLiteral("保温"), QStringLiteral("杯")); }
// The last digit of a code.
void BM_KeyCode(benchmark::State &state) { runKeystroke(state, QStringLiteral("G00012"), QStringLiteral("3")); }
// A second word after a blank: "T恤 款00".
void BM_KeySecondWord(benchmark::State &state) { runKeystroke(state, QStringLiteral("T恤 款00"), QStringLiteral("7")); }
// Backspace widens the filter: a whole search again.
void BM_KeyBackspace(benchmark::State &state) { runKeystroke(state, QStringLiteral("保温杯 款1"), QString()); }
// A key that matches nearly everything (the longest list to show).
void BM_KeyCommon(benchmark::State &state) { runKeystroke(state, QString(), QStringLiteral("款")); }

// Baseline: a plain filter of the rows by QString::contains on the same three columns.
void BM_PlainScanFilter(benchmark::State &state)
{
    const DataSet &d = goods();
    const int code = column("GoodsCode");
    const int name = column("GoodsName");
    const int barcode = column("Barcode");
    const QString text = QStringLiteral("杯");
    std::size_t found = 0;
    for (auto _ : state) {
        const RowList rows = d.filterRows([&](const DataSet &ds, int r) {
            return ds.text(r, code).contains(text, Qt::CaseInsensitive) || ds.text(r, name).contains(text, Qt::CaseInsensitive)
                || ds.text(r, barcode).contains(text, Qt::CaseInsensitive);
        });
        found = rows.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows_shown"] = double(found);
}

// Opening the list: window, rows, search index, first paint.
void BM_OpenList(benchmark::State &state)
{
    goods();
    for (auto _ : state) {
        TfrmSelectBaseData form;
        form.setSource(goodsSource());
        form.prepareRows();
        form.resize(WindowSize);
        form.show();
        QCoreApplication::processEvents();
        paint(form);
    }
}

// Baseline of opening: a plain table view over a dataset model of the same rows.
void BM_OpenPlainView(benchmark::State &state)
{
    goods();
    for (auto _ : state) {
        DataSetModel model;
        model.setDataSet(&goods());
        QTableView view;
        view.resize(WindowSize);
        view.setModel(&model);
        view.show();
        QCoreApplication::processEvents();
        view.viewport()->repaint();
    }
}

BENCHMARK(BM_PlainScanFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_KeyFirstName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_KeyNameNarrowing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_KeyCode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_KeySecondWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_KeyBackspace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_KeyCommon)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_OpenPlainView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps the mean wall-clock and CPU time per iteration of every benchmark.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter()
        : benchmark::ConsoleReporter(OO_Tabular)
    {
    }
    std::map<std::string, double> real;
    std::map<std::string, double> cpu;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                std::string name = r.benchmark_name();
                name = name.substr(0, name.find('/'));
                real[name] = r.GetAdjustedRealTime();
                cpu[name] = r.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);

    const std::size_t before = bench::residentBytes();
    std::printf("library: %d goods rows x %d columns, %.1f MB of rows\n", goods().rowCount(), goods().fieldCount(),
                double(goods().allocatedBytes()) / 1e6);
    const std::size_t withLibrary = bench::residentBytes();
    TfrmSelectBaseData &form = openList();
    setFilter(form, QStringLiteral("杯"));
    setFilter(form, QString());
    const std::size_t withList = bench::residentBytes();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto &t = reporter.real;
    // Wall clock is the measure here: the wait after a key is part of what the user sees.
    auto ratio = [&](const char *name, const char *ours, const char *base, double goal) {
        if (!t.count(ours) || !t.count(base) || t[base] <= 0)
            return;
        const double r = t[ours] / t[base];
        std::printf("RATIO %s = %.3f (goal <= %.2f) %s\n", name, r, goal, r <= goal ? "OK" : "OVER");
    };
    auto goal = [&](const char *name, const char *ours, double ms) {
        if (!t.count(ours))
            return;
        std::printf("GOAL %s = %.1f ms (goal < %.0f ms) %s\n", name, t[ours], ms, t[ours] < ms ? "OK" : "OVER");
    };
    const char *keys[] = {"BM_KeyFirstName", "BM_KeyNameNarrowing", "BM_KeyCode", "BM_KeySecondWord", "BM_KeyBackspace",
                          "BM_KeyCommon"};
    for (const char *k : keys) {
        ratio((std::string("keystroke ") + (k + 6) + " / plain scan filter").c_str(), k, "BM_PlainScanFilter", 1.0);
        goal((std::string("keystroke to filtered list ") + (k + 6)).c_str(), k, 100.0);
    }
    // Opening builds the search index, which a plain view does not have: reported, no goal. CPU
    // time, as nothing waits there.
    if (reporter.cpu.count("BM_OpenList") && reporter.cpu.count("BM_OpenPlainView") && reporter.cpu["BM_OpenPlainView"] > 0)
        std::printf("RATIO list open (rows, search index, first paint) / plain table view open = %.2f CPU time "
                    "(%.1f ms against %.1f ms; reported)\n",
                    reporter.cpu["BM_OpenList"] / reporter.cpu["BM_OpenPlainView"], reporter.cpu["BM_OpenList"],
                    reporter.cpu["BM_OpenPlainView"]);
    const double listMb = double(form.listBytes()) / 1e6;
    const double libraryMb = double(goods().allocatedBytes()) / 1e6;
    std::printf("MEMORY open list: %.1f MB held by the list (index and row views), %.1f MB resident growth; "
                "library %.1f MB (%.1f MB resident growth)\n",
                listMb, double(withList - withLibrary) / 1e6, libraryMb, double(withLibrary - before) / 1e6);
    std::printf("RATIO open list memory / library rows = %.2f (reported)\n", listMb / libraryMb);
    sharedList.reset();
    benchmark::Shutdown();
    return 0;
}
