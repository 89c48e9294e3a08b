// Resident memory of 1,000,000 goods rows (20 columns) against the sum of their raw field
// bytes (fixed widths of the non-null numbers, UTF-8 bytes of the texts), plus the speed of the
// common operations on a table that size. Each memory figure is taken in a child process of
// its own so that earlier allocations do not blur it.

#include "GoodsData.h"

#include "core/data/DataView.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

using namespace tessaro;

namespace {

constexpr int Rows = 1000000;

// The ratio compares resident growth with the raw field bytes: 150 MiB for 100 MiB of fields gives
// 1.50, which is within the goal of 2.00.
void report(const char *how, std::size_t rssDelta, const DataSet &ds)
{
    const double raw = double(ds.rawValueBytes());
    std::printf("%s: %d rows, raw field bytes %.1f MiB, resident +%.1f MiB, allocated %.1f MiB\n", how,
                ds.rowCount(), raw / 1048576.0, double(rssDelta) / 1048576.0,
                double(ds.allocatedBytes()) / 1048576.0);
    const double r = double(rssDelta) / raw;
    std::printf("RATIO resident memory / raw field bytes (%s) = %.2f (goal <= 2.00) %s\n", how, r,
                r <= 2.0 ? "OK" : "OVER");
    std::fflush(stdout);
}

// Decoded from a packet, as the client receives a table.
void measureDecoded()
{
    // The packet is built before the first reading, so only the decoded set counts toward the
    // growth.
    QByteArray packet = bench::goodsPacket(Rows);
    const std::size_t before = bench::residentBytes();
    DataSet ds;
    const QString error = decodePacket(packet, ds);
    const std::size_t after = bench::residentBytes();
    // On a failed decode nothing is reported, so that figure is simply missing from the output.
    if (!error.isEmpty()) {
        std::printf("decode failed: %s\n", qPrintable(error));
        return;
    }
    report("decoded from a packet", after - before, ds);
}

// Built row by row through the setters, then squeezed.
void measureAppended()
{
    DataSet source;
    // The source rows are decoded before the baseline reading, so only the copy and its squeeze
    // are measured.
    decodePacket(bench::goodsPacket(Rows), source);
    const std::size_t before = bench::residentBytes();
    DataSet ds(source.fields());
    for (int r = 0; r < source.rowCount(); ++r)
        ds.appendRowFrom(source, r);
    ds.squeeze();
    const std::size_t after = bench::residentBytes();
    report("appended row by row", after - before, ds);
}

void inChild(void (*f)())
{
    // Flushing before the fork keeps buffered output from being printed by both processes.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        f();
        std::fflush(stdout);
        // _exit ends the child without running exit handlers or static destructors inherited from
        // the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// Built on first use and shared by all the benchmarks below, so the first of them to run also pays
// for the decode.
DataSet &table()
{
    static DataSet ds = [] {
        DataSet d;
        decodePacket(bench::goodsPacket(Rows), d);
        return d;
    }();
    return ds;
}

void BM_Decode1M(benchmark::State &state)
{
    const QByteArray packet = bench::goodsPacket(Rows);
    for (auto _ : state) {
        DataSet ds;
        decodePacket(packet, ds);
        benchmark::DoNotOptimize(ds.rowCount());
    }
}

void BM_SortByNameThenPrice1M(benchmark::State &state)
{
    const DataSet &ds = table();
    for (auto _ : state) {
        RowList rows = ds.allRows();
        // Columns are indexes into `goodsFields`: 2 is GoodsName and 11 is SalePrice.
        ds.sortRows(rows, {{2, false}, {11, true}});
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_SortByPriceThenCode1M(benchmark::State &state)
{
    const DataSet &ds = table();
    for (auto _ : state) {
        RowList rows = ds.allRows();
        ds.sortRows(rows, {{11, true}, {1, false}});
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_FilterAndSum1M(benchmark::State &state)
{
    const DataSet &ds = table();
    for (auto _ : state) {
        // Column 7 is GoodsTypeNo, which `goodsPacket` sets to h % 200, so about half of the rows
        // pass. Their SalePrice values are then summed.
        const RowList rows = ds.filterRows([](const DataSet &d, int r) { return d.int32Value(r, 7) < 100; });
        benchmark::DoNotOptimize(ds.sumCurrency(11, &rows));
    }
}

void BM_KeyIndexBuildAndFind1M(benchmark::State &state)
{
    DataSet &ds = table();
    for (auto _ : state) {
        // Setting the key columns on every iteration puts the index build inside the timed loop,
        // together with one look-up of GoodsNo 500000.
        ds.setKeyColumns({0});
        benchmark::DoNotOptimize(ds.findKey(u"500000"));
    }
}

void BM_KeyFind(benchmark::State &state)
{
    DataSet &ds = table();
    // The index is set up and used once before the loop, so only look-ups are timed; the keys
    // cycle 1 to 1,000,000 and then start again at 1.
    ds.setKeyColumns({0});
    ds.findKey(u"1");
    int i = 0;
    for (auto _ : state) {
        const QString key = QString::number(i++ % Rows + 1);
        benchmark::DoNotOptimize(ds.findKey(key));
    }
}

BENCHMARK(BM_Decode1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByNameThenPrice1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByPriceThenCode1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAndSum1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyIndexBuildAndFind1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyFind);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The memory figures run in children before any benchmark, so the parent has not yet built the
    // shared table and the children do not inherit it.
    inChild(measureDecoded);
    inChild(measureAppended);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
