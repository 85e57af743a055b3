// Packet codec: encode and decode of order lists of 1k, 10k and 100k rows.
#include "data/packetcodec.h"
#include "orderlist.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>

namespace {

void BM_EncodeJson(benchmark::State &state)
{
    const sup::DataPacket p = benchdata::orderList(int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        // The same packet is encoded on each pass, so the size kept from the last one holds for
        // the whole run and can be reported as a counter.
        const QByteArray b = sup::encodePacket(p);
        bytes = size_t(b.size());
        benchmark::DoNotOptimize(b.constData());
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeJson)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DecodeJson(benchmark::State &state)
{
    // The input comes from the project's own encoder, outside the timing, so the decoder is
    // measured on exactly the text that the encoder writes.
    const QByteArray b = sup::encodePacket(benchdata::orderList(int(state.range(0))));
    for (auto _ : state) {
        const sup::DataPacket p = sup::decodePacket(b);
        benchmark::DoNotOptimize(p.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeJson)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Qt's own JSON tree on the same text, for comparison with the one-pass reader and writer.
void BM_QtParseOnly(benchmark::State &state)
{
    const QByteArray b = sup::encodePacket(benchdata::orderList(int(state.range(0))));
    for (auto _ : state) {
        // Stops at Qt's document tree and builds no packet rows from it, so this is the cost of
        // parsing alone.
        const QJsonDocument d = QJsonDocument::fromJson(b);
        benchmark::DoNotOptimize(&d);
    }
}
BENCHMARK(BM_QtParseOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QtWriteOnly(benchmark::State &state)
{
    // Parsing happens once before the loop, which leaves the writer alone in the timing.
    const QJsonDocument d =
        QJsonDocument::fromJson(sup::encodePacket(benchdata::orderList(int(state.range(0)))));
    for (auto _ : state) {
        // Compact leaves out indentation and line breaks, so the time is not spent on white space
        // that a packet does not need.
        const QByteArray b = d.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(b.constData());
    }
}
BENCHMARK(BM_QtWriteOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
