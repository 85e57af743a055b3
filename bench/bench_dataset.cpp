// Client dataset: load, walk, locate, index build and key search over order lists.
#include "data/clientdataset.h"
#include "orderlist.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

using namespace sup;

// Adds two glibc counters because neither covers the heap alone: uordblks counts bytes handed out
// from the arenas, while hblkhd counts blocks that malloc mapped directly, which is where large
// arrays usually end up.
size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// The packet is built once before timing, but the dataset is created and destroyed inside the
// loop, so both costs are part of the figure.
void BM_DataSetLoad(benchmark::State &state)
{
    const DataPacket p = benchdata::orderList(int(state.range(0)));
    for (auto _ : state) {
        ClientDataSet ds;
        ds.setData(p);
        benchmark::DoNotOptimize(ds.recordCount());
    }
    // Heap the dataset adds on top of the packet it loaded (strings are shared with it).
    const size_t before = heapInUse();
    // Allocated after the first heap reading, so the dataset object itself is counted too. It must
    // stay alive until the second reading, or its memory would already have been given back.
    auto ds = std::make_unique<ClientDataSet>();
    ds->setData(p);
    state.counters["heap_bytes_per_row"] = double(heapInUse() - before) / double(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DataSetLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DataSetData(benchmark::State &state)
{
    ClientDataSet ds;
    ds.setData(benchdata::orderList(int(state.range(0))));
    for (auto _ : state) {
        const DataPacket p = ds.data();
        benchmark::DoNotOptimize(p.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DataSetData)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Walk(benchmark::State &state)
{
    ClientDataSet ds;
    ds.setData(benchdata::orderList(int(state.range(0))));
    // The fields are fetched by name once, outside the loop. The references follow the cursor, so
    // the walk times moving and reading without a name search per row.
    Field &mark = ds.fieldByName("IDMARCADO");
    Field &name = ds.fieldByName("NMFANTFORN");
    for (auto _ : state) {
        qint64 n = 0;
        for (ds.first(); !ds.eof(); ds.next())
            n += mark.asString().size() + name.asString().size();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Walk)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Locate(benchmark::State &state)
{
    ClientDataSet ds;
    const int rows = int(state.range(0));
    ds.setData(benchdata::orderList(rows));
    // The last row: the whole view is compared.
    const QString nr = QString::number(100000 + rows - 1).rightJustified(10, QLatin1Char('0'));
    // Values stand in the order of the field list passed to locate. With 100000 rows the order
    // number is 100000 + 99999 = 199999, padded to "0000199999".
    const VariantList key{nr, QStringLiteral("0001")};
    for (auto _ : state) {
        ds.first();
        const bool found =
            ds.locate(QStringLiteral("NRPEDCOLETA;CDFILIAL"), key, LocateOption::CaseInsensitive);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_Locate)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LocateMiss(benchmark::State &state)
{
    ClientDataSet ds;
    ds.setData(benchdata::orderList(int(state.range(0))));
    // Lower-case text with accents makes the CaseInsensitive comparison fold letters. Number 9999
    // lies outside the 0 to 4999 range used by the indexed search below.
    const VariantList key{QStringLiteral("fornecedor ação 9999 ltda"), QStringLiteral("sul")};
    for (auto _ : state) {
        const bool found =
            ds.locate(QStringLiteral("NMFANTFORN;CDREGIAO"), key, LocateOption::CaseInsensitive);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LocateMiss)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LocateOnIndex(benchmark::State &state)
{
    // Fields that lead the active index: found by halving instead of a scan.
    ClientDataSet ds;
    ds.setData(benchdata::orderList(int(state.range(0))));
    ds.addIndex(QStringLiteral("Forn"), QStringLiteral("NMFANTFORN;CDREGIAO"), IndexOption::CaseInsensitive);
    ds.setIndexName(QStringLiteral("Forn"));
    int i = 0;
    for (auto _ : state) {
        // Steps of 37 give suppliers 0, 37, 74 and so on, wrapping from 4995 to 32. As 37 and 5000
        // share no factor, 5000 searches pass before a number repeats.
        const VariantList key{QStringLiteral("fornecedor ação %1 ltda").arg((i++ * 37) % 5000),
                              QStringLiteral("sul")};
        const bool found =
            ds.locate(QStringLiteral("NMFANTFORN;CDREGIAO"), key, LocateOption::CaseInsensitive);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LocateOnIndex)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_IndexBuild(benchmark::State &state)
{
    ClientDataSet ds;
    ds.setData(benchdata::orderList(int(state.range(0))));
    ds.addIndex(QStringLiteral("Forn"), QStringLiteral("NMFANTFORN;CDREGIAO;NRPEDCOLETA"),
                IndexOption::CaseInsensitive);
    for (auto _ : state) {
        // Selecting the index and leaving it again are timed as a pair, so that the next pass has
        // to activate it anew. Its definition was added once, before timing.
        ds.setIndexName(QStringLiteral("Forn"));
        ds.setIndexName(QString());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FindKey(benchmark::State &state)
{
    ClientDataSet ds;
    ds.setData(benchdata::orderList(int(state.range(0))));
    ds.setIndexFieldNames(QStringLiteral("NMFANTFORN;NRPEDCOLETA"));
    int i = 0;
    for (auto _ : state) {
        // One value is given for an index of two fields, so this searches by the leading field
        // alone.
        const bool found = ds.findKey({QStringLiteral("Fornecedor Ação %1 Ltda").arg((i++ * 37) % 5000)});
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindKey)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_EditPostMerge(benchmark::State &state)
{
    ClientDataSet ds;
    ds.setData(benchdata::orderList(int(state.range(0))));
    Field &mark = ds.fieldByName("IDMARCADO");
    for (auto _ : state) {
        ds.disableControls();
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            mark.setValue(QStringLiteral("S"));
            ds.post();
        }
        ds.enableControls();
        benchmark::DoNotOptimize(ds.changeCount());
        // Merging clears the pending changes, so the next pass starts with an empty log. The count
        // has to be read before this.
        ds.mergeChangeLog();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EditPostMerge)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
