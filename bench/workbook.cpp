// Workbook export of 100,000 goods rows x 6 columns: our grid writer (titles, exact decimals,
// text codes, atomic rename) against the workbook library writing the same cells directly, and
// reading the file back through our reader. Prints the ratio at the end.

#include "office/GridExport.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <map>

using namespace tessaro;
using namespace tessaro::office;

namespace {

// BM_ReadBack expects the sheet to count Rows + 2 rows. The direct writer matches that layout:
// titles go on zero-based row 0, row 1 stays empty, and data starts at row 2.
constexpr int Rows = 100000;

// Built once and shared by every benchmark. The temporary directory lives as long as the fixture,
// so both output files sit in it and are removed with it at exit.
struct Fixture
{
    QTemporaryDir dir;
    Grid grid;
    Fixture()
    {
        grid.columns = {{QStringLiteral("商品编号"), 90, {}, -1, false},
                        {QStringLiteral("商品名称"), 160, {}, -1, false},
                        {QStringLiteral("库存|数量"), 60, {}, 2, false},
                        {QStringLiteral("库存|金额"), 80, QColor(Qt::red), 2, false},
                        {QStringLiteral("成本价"), 60, {}, 4, false},
                        {QStringLiteral("日期"), 80, {}, -1, false}};
        grid.rows.reserve(Rows);
        // Row i = 1234 gives code "00001234", quantity raw 234 * 10000, amount raw 1234 * 12345 =
        // 15233730, cost raw (1234 % 977 = 257) * 37 = 9509, and the date 2026-01-01 plus 1234 %
        // 365 = 139 days.
        for (int i = 0; i < Rows; ++i)
            grid.rows << QList<GridValue>{QStringLiteral("%1").arg(i, 8, 10, QChar(u'0')),
                                          QStringLiteral("商品 %1").arg(i),
                                          Currency::fromRaw(qint64(i % 1000) * 10000),
                                          Currency::fromRaw(qint64(i) * 12345),
                                          Currency::fromRaw(qint64(i % 977) * 37),
                                          QDate(2026, 1, 1).addDays(i % 365)};
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

Fixture &fixture()
{
    // A function-local static, so main can build the 100,000 rows before any timing starts.
    static Fixture f;
    return f;
}

void BM_LibraryDirect(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QByteArray path = QFile::encodeName(f.path("direct.xlsx"));
    // Each iteration creates, fills and closes a whole workbook at the same path, overwriting the
    // previous file.
    for (auto _ : state) {
        lxw_workbook *book = workbook_new(path.constData());
        lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
        lxw_format *text = workbook_add_format(book);
        // The "@" text format keeps codes such as "00001234" as text, so their leading zeros stay.
        format_set_num_format(text, "@");
        lxw_format *money = workbook_add_format(book);
        format_set_num_format(money, "0.00");
        lxw_format *date = workbook_add_format(book);
        format_set_num_format(date, "yyyy-mm-dd");
        for (int c = 0; c < 6; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), f.grid.columns[c].title.toUtf8().constData(), nullptr);
        // Spreadsheet dates are day counts from this epoch, so each date is written as its daysTo
        // count with a date format.
        const QDate epoch(1899, 12, 30);
        for (int i = 0; i < Rows; ++i) {
            const auto &row = f.grid.rows[i];
            const auto r = lxw_row_t(i + 2);
            worksheet_write_string(ws, r, 0, std::get<QString>(row[0]).toUtf8().constData(), text);
            worksheet_write_string(ws, r, 1, std::get<QString>(row[1]).toUtf8().constData(), text);
            for (int c = 2; c < 5; ++c)
                worksheet_write_number(ws, r, lxw_col_t(c), double(std::get<Currency>(row[c]).raw()) / 10000.0, money);
            worksheet_write_number(ws, r, 5, double(epoch.daysTo(std::get<QDate>(row[5]))), date);
        }
        // The file is written on close, so a failure only shows up here and marks the benchmark as
        // errored.
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("write failed");
    }
}

void BM_GridExport(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QString path = f.path("grid.xlsx");
    for (auto _ : state) {
        QString error;
        // Writes the same file every iteration; a refusal passes writeGrid's error text to the
        // benchmark.
        if (!writeGrid(path, f.grid, &error))
            state.SkipWithError(qPrintable(error));
    }
}

void BM_ReadBack(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QString path = f.path("grid.xlsx");
    QString error;
    // Reuses the file BM_GridExport left behind, or writes it once outside the timed loop. The
    // write's result is ignored here; a failed write then shows up as "read failed".
    if (!QFile::exists(path))
        writeGrid(path, f.grid, &error);
    for (auto _ : state) {
        const ReadResult r = readWorkbook(path);
        if (!r || r.workbook->sheets[0].rowCount != Rows + 2)
            state.SkipWithError("read failed");
        // Keeps the read result alive so the read is not optimised away.
        benchmark::DoNotOptimize(r.workbook->sheets[0].cells.size());
    }
}

BENCHMARK(BM_LibraryDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond);

// Records each benchmark's adjusted times by name for the ratios in main, then prints the normal
// console table.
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
            // Only plain iteration runs without an error are kept, and a later run with the same
            // name overwrites an earlier one.
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
                real[r.benchmark_name()] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    fixture();
    std::printf("workbook: %d rows x 6 columns\n", Rows);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char *name, const char *ours, const char *base, double goal) {
        // Prints nothing when either benchmark did not run, for example when a filter left it out,
        // or when the base time is zero.
        if (!reporter.cpu.count(ours) || !reporter.cpu.count(base) || reporter.cpu[base] <= 0)
            return;
        // A CPU time of 300 ms against 200 ms gives 1.50, which still counts as OK against a goal
        // of 1.5. The wall-clock ratio is printed but never decides OK or OVER.
        const double r = reporter.cpu[ours] / reporter.cpu[base];
        const double wall = reporter.real[ours] / reporter.real[base];
        std::printf("RATIO %s = %.2f CPU time, %.2f wall clock (goal <= %.2f) %s\n", name, r, wall, goal,
                    r <= goal ? "OK" : "OVER");
    };
    ratio("grid export / direct library writes", "BM_GridExport", "BM_LibraryDirect", 1.5);
    ratio("read back / direct library writes", "BM_ReadBack", "BM_LibraryDirect", 2.0);
    benchmark::Shutdown();
    return 0;
}
