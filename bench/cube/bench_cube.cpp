// The decision cube over an analysis-shaped source: regions x suppliers x products x the two
// types, one supplier in four leaving each product out, so that the layout is sparse as real
// analyses are. Build: open the cube (the source lays itself out). Read: every data cell's sum
// and every label, as the grid paints them, and every position found back from its values.
#include "analysis.h"
#include "cube/decisioncube.h"
#include "cube/decisionsource.h"
#include "data/clientdataset.h"
#include "support/cubefixture.h"

#include <benchmark/benchmark.h>

using namespace sup;
using sup::bench::analysis;
using sup::bench::Shape;
using sup::bench::shapeFor;

namespace {

struct Analysis
{
    ClientDataSet ds;
    cube::DecisionCube cube;
    cube::DecisionSource source;
    explicit Analysis(int rows, Shape s)
    {
        ds.setData(analysis(rows, s));
        testing::defineAnalysisCube(ds, cube, source);
    }
};

void BM_CubeBuild(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Analysis a(rows, shapeFor(rows));
    for (auto _ : state) {
        a.cube.open();
        benchmark::DoNotOptimize(a.source.filledCellCount());
    }
    state.counters["records"] = a.ds.recordCount();
    state.counters["columns"] = a.source.columnCount();
    state.counters["rows"] = a.source.rowCount();
    state.counters["filled"] = a.source.filledCellCount();
    state.counters["cube_KB"] = double(a.cube.bytesUsed() + a.source.bytesUsed()) / 1024.0;
}

// Every cell of the table, filled or not, with its labels, as one full paint of the grid reads them.
void BM_CubeReadEveryCell(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Analysis a(rows, shapeFor(rows));
    a.cube.open();
    const cube::DecisionSource &s = a.source;
    for (auto _ : state) {
        double total = 0;
        qsizetype labels = 0;
        for (int r = 0; r < s.rowCount(); ++r) {
            for (int l = 0; l < s.rowLevels(); ++l)
                labels += s.rowLabel(l, r).size();
            for (int c = 0; c < s.columnCount(); ++c)
                total += s.sum(c, r);
        }
        for (int c = 0; c < s.columnCount(); ++c)
            for (int l = 0; l < s.columnLevels(); ++l)
                labels += s.columnLabel(l, c).size();
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(labels);
    }
    state.counters["cells"] = double(s.rowCount()) * s.columnCount();
    state.counters["ns_per_cell"] =
        benchmark::Counter(double(s.rowCount()) * s.columnCount(),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every column and row found back from its dimension values (the keyed look-up of a cell).
void BM_CubeFindPositions(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Analysis a(rows, shapeFor(rows));
    a.cube.open();
    const cube::DecisionSource &s = a.source;
    std::vector<QStringList> colKeys, rowKeys;
    for (int c = 0; c < s.columnCount(); ++c)
        colKeys.push_back({s.columnValue(0, c), s.columnValue(1, c), s.columnValue(2, c)});
    for (int r = 0; r < s.rowCount(); ++r)
        rowKeys.push_back({s.rowValue(0, r), s.rowValue(1, r)});
    for (auto _ : state) {
        qint64 sum = 0;
        for (const QStringList &k : colKeys)
            sum += s.columnAt(k);
        for (const QStringList &k : rowKeys)
            sum += s.rowAt(k);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lookups"] = double(colKeys.size() + rowKeys.size());
}

} // namespace

BENCHMARK(BM_CubeBuild)->Arg(999)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeReadEveryCell)->Arg(999)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeFindPositions)->Arg(999)->Arg(50000)->Unit(benchmark::kMicrosecond);
