// The order item cache: one look-up of a cached order and filling the cache, at 20, 1 000 and
// 20 000 cached orders (moving through the list with every order already seen).
#include "core/cacheitens.h"

#include "core/packet.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Cli_sup03600;

namespace {

// Keys of the demo's shape: branch, 8-digit order, supplier, region, 8-digit request.
std::vector<ChavePedido> chaves(int n)
{
    std::vector<ChavePedido> v;
    v.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v.push_back({QStringLiteral("%1").arg(1 + i % 4, 4, 10, QLatin1Char('0')),
                     QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')),
                     QString::number(1000 + i % 700),
                     QStringLiteral("%1").arg(1 + i % 12, 3, 10, QLatin1Char('0')),
                     QStringLiteral("%1").arg(1 + i / 12, 8, 10, QLatin1Char('0'))});
    return v;
}

sup::Variant itens()
{
    sup::DataPacket p;
    p.fields = {{QStringLiteral("CDPRODUTO"), sup::FieldType::String, 10}};
    p.rows = {{sup::Variant(QStringLiteral("P1"))}};
    return sup::Variant(p);
}

void BM_CacheItensLookup(benchmark::State &state)
{
    const std::vector<ChavePedido> k = chaves(int(state.range(0)));
    const sup::Variant pacote = itens();
    const CacheItens::Busca busca = [&](const ChavePedido &) { return pacote; };
    CacheItens cache;
    for (const ChavePedido &c : k)
        cache.itens(c, busca);
    size_t i = 0;
    for (auto _ : state) {
        // every other order, back to front: the keys found are spread over the whole cache
        benchmark::DoNotOptimize(cache.itens(k[k.size() - 1 - i], busca));
        i = (i + 2) % k.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheItensLookup)->Arg(20)->Arg(1000)->Arg(20000)->Unit(benchmark::kNanosecond);

void BM_CacheItensFill(benchmark::State &state)
{
    const std::vector<ChavePedido> k = chaves(int(state.range(0)));
    const sup::Variant pacote = itens();
    const CacheItens::Busca busca = [&](const ChavePedido &) { return pacote; };
    for (auto _ : state) {
        CacheItens cache;
        for (const ChavePedido &c : k)
            cache.itens(c, busca);
        benchmark::DoNotOptimize(cache.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CacheItensFill)->Arg(20)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
