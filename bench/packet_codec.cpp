// Packet codec against bare zlib on the same bytes: decode of 100,000 goods rows x 20 columns
// from the packed form against a bare inflate of that packed form, and encode + pack against
// a bare deflate at the best level. Prints the ratios at the end.

#include "GoodsData.h"

#include "core/data/PackData.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>

using namespace tessaro;

namespace {

// Every benchmark reports throughput against the unpacked size of this many rows, so the byte
// rates line up across benchmarks.
constexpr int Rows = 100000;

// Holds the three inputs the benchmarks share: the raw packet, its packed form and the data set
// decoded from it. They are built once, so no benchmark times the setup.
struct Fixture
{
    QByteArray packet;
    QByteArray packed;
    DataSet dataSet;
    Fixture()
    {
        packet = bench::goodsPacket(Rows);
        packed = PackData(packet);
        // A decode error is only printed here. The decode benchmarks then flag it themselves
        // through SkipWithError, and the encode benchmarks run on whatever dataSet holds.
        const QString error = decodePacket(packet, dataSet);
        if (!error.isEmpty())
            std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
    }
};

Fixture &fixture()
{
    // Built on the first call. main calls fixture() before RunSpecifiedBenchmarks, so the
    // construction falls outside every timed loop.
    static Fixture f;
    return f;
}

void BM_BareInflate(benchmark::State &state)
{
    const QByteArray &packed = fixture().packed;
    // The output buffer is exactly the unpacked packet size, so uncompress2 fails if the packed
    // bytes inflate to more than that.
    const uLongf size = uLongf(fixture().packet.size());
    for (auto _ : state) {
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        uLongf outSize = size;
        // Only the bytes after the first four of the packed form go to zlib, both as the start
        // pointer and as the length.
        uLong inSize = uLong(packed.size() - 4);
        if (uncompress2(reinterpret_cast<Bytef *>(out.data()), &outSize,
                        reinterpret_cast<const Bytef *>(packed.constData() + 4), &inSize)
            != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Bytes are counted as unpacked packet bytes, here and in every other benchmark, even though
    // this one reads the packed input.
    state.SetBytesProcessed(state.iterations() * fixture().packet.size());
}

void BM_UnpackAndDecode(benchmark::State &state)
{
    for (auto _ : state) {
        DataSet ds;
        // A decode that returns no error but yields a wrong row count, e.g. fewer than 100,000
        // rows, also counts as a failure.
        if (!unpackDataSet(fixture().packed, ds).isEmpty() || ds.rowCount() != Rows)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(ds.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * fixture().packet.size());
}

void BM_DecodeOnly(benchmark::State &state)
{
    for (auto _ : state) {
        DataSet ds;
        if (!decodePacket(fixture().packet, ds).isEmpty())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(ds.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * fixture().packet.size());
}

void BM_BareDeflateBest(benchmark::State &state)
{
    const QByteArray &packet = fixture().packet;
    for (auto _ : state) {
        // compressBound gives the worst-case deflate size, so compress2 never runs out of room.
        // size is reset every iteration because compress2 overwrites it with the real output
        // length.
        uLongf size = compressBound(uLong(packet.size()));
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                      reinterpret_cast<const Bytef *>(packet.constData()), uLong(packet.size()),
                      Z_BEST_COMPRESSION)
            != Z_OK)
            state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * packet.size());
}

void BM_EncodeAndPack(benchmark::State &state)
{
    for (auto _ : state) {
        // Encodes from the fixture's decoded data set, so the result depends on the fixture decode
        // having succeeded.
        QByteArray packed = packDataSet(fixture().dataSet);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(state.iterations() * fixture().packet.size());
}

void BM_EncodeOnly(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray packet = encodePacket(fixture().dataSet);
        benchmark::DoNotOptimize(packet.data());
    }
    state.SetBytesProcessed(state.iterations() * fixture().packet.size());
}

BENCHMARK(BM_BareInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackAndDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDeflateBest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeAndPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);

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
    // Only per-iteration runs without an error are kept. Aggregate rows do not land in the maps,
    // and a failed benchmark simply has no entry.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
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
    const Fixture &f = fixture();
    std::printf("packet: %d rows x 20 columns, %lld bytes unpacked, %lld bytes packed\n", Rows,
                qint64(f.packet.size()), qint64(f.packed.size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // CPU time is the measure: on a shared machine the wall clock also counts waiting.
    auto ratio = [&](const char *name, const char *ours, const char *base, double goal) {
        // Prints nothing when either benchmark has no entry or the base time is not positive,
        // which avoids a division by zero. For example, 12 ms against 10 ms gives 1.20, within the
        // 1.5 goal, so OK.
        if (!reporter.cpu.count(ours) || !reporter.cpu.count(base) || reporter.cpu[base] <= 0)
            return;
        const double r = reporter.cpu[ours] / reporter.cpu[base];
        // The wall-clock ratio is printed beside it but never decides OK or OVER.
        const double wall = reporter.real[ours] / reporter.real[base];
        std::printf("RATIO %s = %.2f CPU time, %.2f wall clock (goal <= %.2f) %s\n", name, r, wall, goal,
                    r <= goal ? "OK" : "OVER");
    };
    ratio("packet decode incl. inflate / bare inflate", "BM_UnpackAndDecode", "BM_BareInflate", 1.5);
    ratio("packet encode incl. deflate / bare deflate", "BM_EncodeAndPack", "BM_BareDeflateBest", 1.5);
    benchmark::Shutdown();
    return 0;
}
