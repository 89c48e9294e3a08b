// The data grid over 1,000,000 goods rows against a plain QTableView over the same dataset
// model: opening (model, headers, first paint), scrolling to the last row and sorting by a text
// column. Both views show the same dataset; the grid adds two-level titles, footers with exact
// sums, sort markers and its delegate. Prints the ratios at the end (grid / plain view).

#include "GoodsData.h"

#include "client/windows/grid/TDBGrid.h"
#include "client/windows/grid/TGridFooter.h"
#include "core/data/DataSetModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace tessaro;

namespace {

constexpr int Rows = 1000000;
const QSize ViewSize(1200, 800);

// Decodes a generated packet of Rows rows once, on the first call, and every benchmark shares that
// one dataset. A decode error is only printed, and the dataset is still returned and used.
DataSet &goods()
{
    static DataSet ds = [] {
        DataSet d;
        const QString error = decodePacket(bench::goodsPacket(Rows), d);
        if (!error.isEmpty())
            std::printf("decode failed: %s\n", qPrintable(error));
        return d;
    }();
    return ds;
}

// Maps a field name to its index in the shared dataset, so the benchmarks name columns instead of
// hard-coding positions.
int column(const char *name)
{
    return goods().fieldIndex(QString::fromLatin1(name));
}

// The open, scroll and sort benchmarks all use this setup, so the grid carries its titles, count
// footer and two sum footers in every measurement.
void setUpGrid(TDBGrid &grid)
{
    grid.resize(ViewSize);
    grid.setReadOnly(true);
    grid.setDataSet(&goods());
    grid.setColumnTitle(column("GoodsCode"), QStringLiteral("商品|编号"));
    grid.setColumnTitle(column("GoodsName"), QStringLiteral("商品|名称"));
    grid.setColumnTitle(column("SalePrice"), QStringLiteral("价格|售价"));
    grid.setColumnTitle(column("RetailPrice"), QStringLiteral("价格|零售价"));
    grid.setFooter(column("GoodsCode"), TDBGrid::FooterKind::Count);
    grid.setFooter(column("SalePrice"), TDBGrid::FooterKind::Sum);
    grid.setFooter(column("RetailPrice"), TDBGrid::FooterKind::Sum);
}

// Paints what is on screen now, as the event loop would.
void paint(QTableView &view)
{
    // The repaint() calls paint at once instead of queueing an update, so the drawing cost lands
    // inside the timed iteration. For a plain QTableView the qobject_cast yields null, and no
    // footer is painted.
    view.horizontalHeader()->viewport()->repaint();
    view.viewport()->repaint();
    if (auto *grid = qobject_cast<TDBGrid *>(&view))
        grid->footer()->repaint();
}

void BM_OpenGrid(benchmark::State &state)
{
    // Building the dataset here keeps its one-time decode out of the first timed iteration.
    goods();
    for (auto _ : state) {
        TDBGrid grid;
        setUpGrid(grid);
        grid.show();
        QCoreApplication::processEvents();
        paint(grid);
        // Reading the SalePrice footer text makes the grid's sum part of the measured work.
        // gridColumn turns the dataset field index into the grid's own column.
        benchmark::DoNotOptimize(grid.footerText(grid.gridColumn(column("SalePrice"))));
    }
}

void BM_OpenPlainView(benchmark::State &state)
{
    goods();
    for (auto _ : state) {
        DataSetModel model;
        model.setDataSet(&goods());
        QTableView view;
        view.resize(ViewSize);
        view.setModel(&model);
        view.show();
        QCoreApplication::processEvents();
        paint(view);
    }
}

void scrollToEnd(QTableView &view)
{
    // Without this jump to the top, every iteration after the first would already sit at the
    // bottom, and scrollToBottom would do nothing. The paint between the two jumps draws both
    // positions.
    view.scrollToTop();
    paint(view);
    view.scrollToBottom();
    paint(view);
}

void BM_ScrollToEndGrid(benchmark::State &state)
{
    // The grid is built and shown once, outside the loop, so only scrolling and painting are
    // timed.
    TDBGrid grid;
    setUpGrid(grid);
    grid.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        scrollToEnd(grid);
}

void BM_ScrollToEndPlainView(benchmark::State &state)
{
    DataSetModel model;
    model.setDataSet(&goods());
    QTableView view;
    view.resize(ViewSize);
    view.setModel(&model);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        scrollToEnd(view);
}

void BM_SortTextGrid(benchmark::State &state)
{
    TDBGrid grid;
    setUpGrid(grid);
    grid.show();
    QCoreApplication::processEvents();
    // The sort direction flips each iteration, so every sort reorders the rows. Repeating the same
    // order would ask for a sort that changes nothing.
    bool descending = false;
    for (auto _ : state) {
        grid.setSortMarkers({SortKey{column("GoodsName"), descending}});
        paint(grid);
        descending = !descending;
    }
}

void BM_SortTextPlainView(benchmark::State &state)
{
    DataSetModel model;
    model.setDataSet(&goods());
    QTableView view;
    view.resize(ViewSize);
    view.setModel(&model);
    view.show();
    QCoreApplication::processEvents();
    // sortByColumn takes a view section, so the dataset field index is first turned into the
    // model's column.
    const int section = model.modelColumn(column("GoodsName"));
    bool descending = false;
    for (auto _ : state) {
        view.sortByColumn(section, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        paint(view);
        descending = !descending;
    }
}

// The open and sort benchmarks run a fixed 5 or 4 iterations. The scroll benchmarks let the
// library pick the count.
BENCHMARK(BM_OpenPlainView)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenGrid)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScrollToEndPlainView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollToEndGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortTextPlainView)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_SortTextGrid)->Unit(benchmark::kMillisecond)->Iterations(4);

// Keeps the mean time per iteration of every benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter()
        : benchmark::ConsoleReporter(OO_Tabular)
    {
    }
    std::map<std::string, double> cpu;
    std::map<std::string, double> real;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            // Only plain iteration runs without errors are kept, so any aggregate rows are
            // skipped. A later run with the same name overwrites an earlier value.
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
                real[r.benchmark_name()] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Cuts the name at its first slash. For example, "BM_OpenGrid/iterations:5" becomes "BM_OpenGrid",
// which matches the names that ratio looks up.
std::string baseName(const std::string &name)
{
    const std::size_t slash = name.find('/');
    return slash == std::string::npos ? name : name.substr(0, slash);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set only when none is given, so the program runs without a display
    // but still honours an explicit choice.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    std::printf("dataset: %d goods rows x %d columns\n", goods().rowCount(), goods().fieldCount());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::map<std::string, double> cpu;
    std::map<std::string, double> real;
    for (const auto &[name, value] : reporter.cpu)
        cpu[baseName(name)] = value;
    for (const auto &[name, value] : reporter.real)
        real[baseName(name)] = value;
    // CPU time is the measure: on a shared machine the wall clock also counts waiting.
    auto ratio = [&](const char *name, const char *ours, const char *base, double goal) {
        // A ratio is skipped when either benchmark did not run, for example because a filter left
        // it out, or when the base time is not positive, which would mean dividing by zero.
        if (!cpu.count(ours) || !cpu.count(base) || cpu[base] <= 0)
            return;
        // For example, 30 ms for the grid against 24 ms for the plain view gives 1.25, which is
        // within the 1.5 goal and prints OK.
        const double r = cpu[ours] / cpu[base];
        const double wall = real[ours] / real[base];
        std::printf("RATIO %s = %.2f CPU time, %.2f wall clock (goal <= %.2f) %s\n", name, r, wall, goal,
                    r <= goal ? "OK" : "OVER");
    };
    ratio("grid open / plain table view open", "BM_OpenGrid", "BM_OpenPlainView", 1.5);
    ratio("grid scroll to end / plain table view", "BM_ScrollToEndGrid", "BM_ScrollToEndPlainView", 1.5);
    ratio("grid text sort / plain table view", "BM_SortTextGrid", "BM_SortTextPlainView", 1.5);
    // Releases the benchmark library's state after all ratios are printed.
    benchmark::Shutdown();
    return 0;
}
