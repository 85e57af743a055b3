// The host's grid search screen (SUP01717) over analysis grids of 999 and 50 000 rows: finding
// every label that holds a text (as each typed key does) and walking to the next match.
#include "analysis.h"
#include "cube/decisioncube.h"
#include "cube/decisionsource.h"
#include "data/clientdataset.h"
#include "framework/newdecisiongrid.h"
#include "framework/pesquisagrade.h"
#include "support/cubefixture.h"

#include "../offscreen.h"
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace sup;

namespace {

struct Grade
{
    ClientDataSet ds;
    cube::DecisionCube cube;
    cube::DecisionSource source;
    TNewDecisionGrid grid;
    explicit Grade(int rows)
    {
        ds.setData(bench::analysis(rows, bench::shapeFor(rows)));
        testing::defineAnalysisCube(ds, cube, source);
        cube.open();
        grid.setSource(&source);
        grid.resize(1200, 600);
    }
};

// A supplier that every region holds (several matches), and a text that no label holds.
void BM_SearchAll(benchmark::State &state, const char *text)
{
    Grade g(int(state.range(0)));
    TfrmPesquisaGrade f(&g.grid, -1);
    f.edtTexto->setText(QString::fromLatin1(text));
    for (auto _ : state) {
        f.search();
        benchmark::DoNotOptimize(f.matches().size());
    }
    state.counters["labels"] =
        double(g.source.columnCount() * g.source.columnLevels() + g.source.rowCount() * g.source.rowLevels());
    state.counters["matches"] = double(f.matches().size());
}

void BM_Next(benchmark::State &state)
{
    Grade g(int(state.range(0)));
    TfrmPesquisaGrade f(&g.grid, -1);
    f.edtTexto->setText(QStringLiteral("FORNECEDOR 000002"));
    f.search();
    for (auto _ : state)
        f.next();
    state.counters["matches"] = double(f.matches().size());
}

} // namespace

BENCHMARK_CAPTURE(BM_SearchAll, supplier, "FORNECEDOR 000002")
    ->Arg(999)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchAll, nothing, "XYZ")->Arg(999)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Next)->Arg(999)->Arg(50000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QTemporaryDir runtime;
    sup::bench::useOffscreen(runtime);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
