// The price chart's series built without a window: the points from GetHistoricoPreco's packet and
// the price on screen, the target price, the axes' ranges; the analysis tables' suppliers of a region
// and their prices; the target price found among the items already read.
#include "core/graficopreco.h"
#include "support/analise.h"

#include <gtest/gtest.h>

using namespace Cli_sup03601;
using sup::DataPacket;
using sup::DateTime;
using sup::FieldType;
using sup::Variant;

namespace {

const DateTime kHoje = DateTime::fromDate(2026, 12, 7);

// A supplier's quotations (price, start of validity).
QList<PontoPreco> cotacoes(const QList<QPair<double, DateTime>> &linhas)
{
    QList<PontoPreco> r;
    for (const auto &[preco, ini] : linhas)
        r.append({ini, preco});
    return r;
}

struct Caso
{
    const char *nome;
    QList<CotacoesFornecedor> fornecedores;
    std::optional<double> objetivo;
    QList<QPair<QString, QList<PontoPreco>>> esperado;
    std::optional<double> objetivoEsperado;
};

} // namespace

TEST(GraficoPreco, SeriesDosFornecedores)
{
    const DateTime d1 = DateTime::fromDate(2026, 11, 2), d2 = DateTime::fromDate(2026, 10, 5);
    const Caso casos[] = {
        {"última cotação e preço atual",
         {{"ALFA", cotacoes({{10, d1}}), 11}},
         std::nullopt,
         {{"ALFA", {{d1, 10}, {kHoje, 11}}}},
         std::nullopt},
        {"sem cotação: só o preço atual; sem preço: só a cotação",
         {{"ALFA", cotacoes({}), 11}, {"BETA", cotacoes({{8, d1}}), 0}},
         12.5,
         {{"ALFA", {{kHoje, 11}}}, {"BETA", {{d1, 8}}}},
         12.5},
        {"cotação de preço 0 e fornecedor sem nada ficam de fora",
         {{"ALFA", cotacoes({{0, d1}}), 0}, {"BETA", {}, 0}, {"GAMA", cotacoes({{7, d1}}), 7.5}},
         0,
         {{"GAMA", {{d1, 7}, {kHoje, 7.5}}}},
         std::nullopt},
        {"várias cotações em ordem de data",
         {{"ALFA", cotacoes({{10, d1}, {9, d2}}), 9.5}},
         std::nullopt,
         {{"ALFA", {{d2, 9}, {d1, 10}, {kHoje, 9.5}}}},
         std::nullopt},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const GraficoPreco g = montaGraficoPreco(c.fornecedores, kHoje, c.objetivo);
        ASSERT_EQ(g.series.size(), c.esperado.size());
        for (qsizetype i = 0; i < g.series.size(); ++i) {
            EXPECT_EQ(g.series[i].nome, c.esperado[i].first);
            EXPECT_EQ(g.series[i].pontos, c.esperado[i].second);
        }
        EXPECT_EQ(g.precoObjetivo, c.objetivoEsperado);
        // Every point and the target inside the axes' ranges.
        for (const SeriePreco &s : g.series)
            for (const PontoPreco &p : s.pontos) {
                EXPECT_LE(g.dataMin, p.data);
                EXPECT_GE(g.dataMax, p.data);
                EXPECT_LT(g.precoMin, p.preco);
                EXPECT_GT(g.precoMax, p.preco);
            }
        if (g.precoObjetivo) {
            EXPECT_LT(g.precoMin, *g.precoObjetivo);
            EXPECT_GT(g.precoMax, *g.precoObjetivo);
        }
        EXPECT_LT(g.dataMin, g.dataMax);
    }
}

// GetHistoricoPreco's rows split by supplier, several quotations each, as the chart draws them.
TEST(GraficoPreco, CotacoesDoPacotePorFornecedor)
{
    DataPacket p;
    p.fields = {{"CDFORNECED", FieldType::String, 21},
                {"DTINIVALCOLE", FieldType::DateTime},
                {"VRCOLEPRECO", FieldType::Float}};
    const DateTime d1 = DateTime::fromDate(2026, 10, 5), d2 = DateTime::fromDate(2026, 10, 12),
                   d3 = DateTime::fromDate(2026, 10, 19);
    p.rows = {{"F1 ", d1, 9.0},       {"F1", d2, 9.5}, {"F1", d3, 8.75}, {"F2", d2, 0.0},
              {"F2", Variant(), 3.0}, {"F2", d3, 7.0}, {"F3", d1, 4.0}};
    const CotacoesPorFornecedor c = cotacoesPorFornecedor(p);
    EXPECT_EQ(c.size(), 3);
    EXPECT_EQ(c.value("F1"), (QList<PontoPreco>{{d1, 9}, {d2, 9.5}, {d3, 8.75}}));
    EXPECT_EQ(c.value("F2"), (QList<PontoPreco>{{d3, 7}})); // no price, no date: no point
    EXPECT_EQ(c.value("F3"), (QList<PontoPreco>{{d1, 4}}));
    EXPECT_TRUE(cotacoesPorFornecedor(Variant()).isEmpty());

    // Every quotation is a point of its supplier's line, then the price on screen.
    const GraficoPreco g =
        montaGraficoPreco({{"ALFA", c.value("F1"), 9.25}, {"BETA", c.value("F2"), 0}}, kHoje, std::nullopt);
    ASSERT_EQ(g.series.size(), 2);
    EXPECT_EQ(g.series[0].pontos, (QList<PontoPreco>{{d1, 9}, {d2, 9.5}, {d3, 8.75}, {kHoje, 9.25}}));
    EXPECT_EQ(g.series[1].pontos, (QList<PontoPreco>{{d3, 7}}));
}

TEST(GraficoPreco, VazioSemPrecoNemObjetivo)
{
    EXPECT_TRUE(montaGraficoPreco({}, kHoje, std::nullopt).vazio());
    EXPECT_TRUE(montaGraficoPreco({{"ALFA", cotacoes({}), 0}}, kHoje, -1).vazio());
    // A target alone still draws its line over a day around today.
    const GraficoPreco g = montaGraficoPreco({}, kHoje, 4);
    EXPECT_FALSE(g.vazio());
    EXPECT_LT(g.dataMin, kHoje);
    EXPECT_GT(g.dataMax, kHoje);
    EXPECT_LT(g.precoMin, 4);
    EXPECT_GT(g.precoMax, 4);
}

// The suppliers of a region's columns with their prices on screen, as the chart reads them.
TEST(GraficoPreco, FornecedoresEPrecosDaRegiao)
{
    sup::ClientDataSet ds;
    defineCdsStringList(ds);
    ds.setData(analise::pacote());
    TabelasAnalise t;
    t.carrega(ds);
    using namespace analise;
    EXPECT_EQ(t.fornecedoresDaRegiao(R1), (QStringList{F1, F2, F3}));
    EXPECT_EQ(t.fornecedoresDaRegiao(R2.toLower()), (QStringList{F1, F2, F3}));
    EXPECT_EQ(t.fornecedoresDaRegiao(QStringLiteral("003¤¤LESTE")), QStringList());
    for (const Oferta &o : ofertas())
        EXPECT_DOUBLE_EQ(t.precoUnitario(o.regiao, o.fornecedor, o.produto), o.preco)
            << o.produto.toStdString();
    EXPECT_EQ(t.precoUnitario(R2, F3, PU), 0); // not offered
    ASSERT_TRUE(t.alteraPreco(R1, F2, PA, 9.25));
    EXPECT_DOUBLE_EQ(t.precoUnitario(R1, F2, PA), 9.25);
}

TEST(GraficoPreco, PrecoObjetivoDosItensLidos)
{
    const auto itens = [](const QList<QPair<QString, Variant>> &linhas) {
        DataPacket p;
        p.fields = {{"CDPRODUTO", FieldType::String, 10}, {"VRPRECOOBJETIVO", FieldType::Float}};
        for (const auto &[prod, obj] : linhas)
            p.rows.append({prod, obj});
        return Variant(p);
    };
    Cli_sup03600::CacheItens cache;
    EXPECT_EQ(precoObjetivoDosItens(cache, "001", "P1"), std::nullopt);
    cache.itens({"0001", "1", "10", "001", "500"}, [&](const auto &) {
        return itens({{"P1", Variant()}, {"P2", 3.5}});
    });
    cache.itens({"0001", "2", "20", "002", "500"}, [&](const auto &) { return itens({{"P1", 7.25}}); });
    cache.itens({"0001", "3", "30", "001", "500"}, [&](const auto &) {
        return itens({{"P1", 0.0}, {"P1 ", 8.0}});
    });
    EXPECT_EQ(precoObjetivoDosItens(cache, "001", "P2"), 3.5);
    EXPECT_EQ(precoObjetivoDosItens(cache, "002", "P1"), 7.25);
    // Null and 0 are no target; blanks around the codes do not count.
    EXPECT_EQ(precoObjetivoDosItens(cache, "001 ", "P1"), 8.0);
    EXPECT_EQ(precoObjetivoDosItens(cache, "001", "P9"), std::nullopt);
}
