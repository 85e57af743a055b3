// The lists, records and arguments of the operations on the marked orders and of the item
// observation, on the screen's own dataset definitions and with no window.
#include "core/dados.h"
#include "core/operacoes.h"
#include "support/pacotes.h"

#include <gtest/gtest.h>

using namespace Cli_sup03600;
using sup::ClientDataSet;
using sup::Variant;
using testes::pacote;

namespace {

// An order of the list: NRPEDCOLETA (also NRPEDGRID), CDREGIAO, CDFORNECED, IDMARCADO, products.
struct Linha
{
    QString numero, regiao, fornecedor, marca;
    QStringList produtos;
};

struct Fixture : testing::Test
{
    ClientDataSet lista, itens;
    void SetUp() override
    {
        defineCdsPedColeta(lista, [](const QString &) { return QString(); });
        defineCdsItemPedCol(itens, QString());
    }
    void carrega(const QList<Linha> &linhas)
    {
        QList<QList<Variant>> rows;
        for (const Linha &l : linhas)
            rows.append({QStringLiteral("0001"), l.numero, l.numero, l.fornecedor, l.regiao,
                         QStringLiteral("R") + l.numero, QStringLiteral("NA"), l.marca});
        lista.setData(pacote(lista.fieldDefs(),
                             {"CDFILIAL", "NRPEDCOLETA", "NRPEDGRID", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL",
                              "IDSITUPEDCOLETA", "IDMARCADO"},
                             rows));
    }
};

// --- Quantity lists ---------------------------------------------------------------------------

struct CasoListas
{
    const char *nome;
    QList<Linha> linhas;
    const char *produtos, *regioes, *fornecedores, *pedidos;
};

class Listas : public Fixture, public testing::WithParamInterface<CasoListas>
{
};

TEST_P(Listas, DosMarcados)
{
    const CasoListas &k = GetParam();
    carrega(k.linhas);
    ListasQtdAComprar l;
    // As the screen's walk does: every move loads that order's items.
    const int n = percorreMarcados(lista, [&] {
        const Linha &atual = k.linhas.at(lista.recNo() - 1);
        QList<QList<Variant>> rows;
        for (const QString &p : atual.produtos)
            rows.append({p, p});
        itens.setData(pacote(itens.fieldDefs(), {"CDPRODUTO", "NMPRODUTO"}, rows));
        acrescentaPedido(l, lista, itens);
    });
    EXPECT_EQ(l.produtos, QString::fromLatin1(k.produtos));
    EXPECT_EQ(l.regioes, QString::fromLatin1(k.regioes));
    EXPECT_EQ(l.fornecedores, QString::fromLatin1(k.fornecedores));
    EXPECT_EQ(l.pedidos, QString::fromLatin1(k.pedidos));
    EXPECT_EQ(n, l.pedidos.count(QLatin1Char('_')));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Listas,
    testing::Values(
        CasoListas{"cincoProdutosMesmaRegiao",
                   {{"1", "001", "F1", "S", {"A", "B", "C"}}, {"2", "001", "F2", "S", {"D", "E"}}},
                   "_A_B_C_D_E",
                   "_001_001",
                   "_F1_F2",
                   "_1_2"},
        CasoListas{"produtoRepetido",
                   {{"1", "001", "F1", "S", {"A", "B"}}, {"2", "002", "F1", "S", {"B"}}},
                   "_A_B_B",
                   "_001_002",
                   "_F1_F1",
                   "_1_2"},
        CasoListas{
            "naoMarcadoFicaDeFora",
            {{"1", "001", "F1", "N", {"A"}}, {"2", "002", "F2", "s", {"B"}}, {"3", "003", "F3", "", {"C"}}},
            "_B",
            "_002",
            "_F2",
            "_2"},
        CasoListas{"nenhumMarcado", {{"1", "001", "F1", "N", {"A"}}}, "", "", "", ""}),
    [](const testing::TestParamInfo<CasoListas> &i) { return std::string(i.param.nome); });

TEST_F(Fixture, ArgumentosDeGetQtdAComprar)
{
    const ListasQtdAComprar l{"_A", "_001", "_F1", "_1"};
    const sup::ArgList a =
        argumentosGetQtdAComprar(l, sup::DateTime::fromDate(2026, 12, 7),
                                 sup::DateTime::fromDate(2026, 12, 13), QStringLiteral("0001"));
    ASSERT_EQ(a.size(), 7);
    const Variant esperado[] = {"_A",
                                sup::DateTime::fromDate(2026, 12, 7),
                                sup::DateTime::fromDate(2026, 12, 13),
                                "0001",
                                "_001",
                                "_1",
                                "_F1"};
    const bool ref[] = {true, false, false, false, true, true, true};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(a.at(i).value(), esperado[i]) << i;
        EXPECT_EQ(a.at(i).byRef(), ref[i]) << i;
    }
}

// --- Duplication list -----------------------------------------------------------------------------

struct CasoDuplicacao
{
    const char *nome;
    QList<Linha> linhas;
    const char *lista;
};

class Duplicacao : public Fixture, public testing::WithParamInterface<CasoDuplicacao>
{
};

TEST_P(Duplicacao, Lista)
{
    carrega(GetParam().linhas);
    EXPECT_EQ(listaDuplicacao(lista), QString::fromLatin1(GetParam().lista));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Duplicacao,
    testing::Values(CasoDuplicacao{"quinzeEDezesseis",
                                   {{"15", "001", "F1", "S", {}}, {"16", "001", "F1", "S", {}}},
                                   "_15_16"},
                    CasoDuplicacao{"pulaNaoMarcado",
                                   {{"15", "001", "F1", "S", {}},
                                    {"16", "001", "F1", "N", {}},
                                    {"17", "001", "F1", "S", {}}},
                                   "_15_17"},
                    CasoDuplicacao{"nenhum", {{"15", "001", "F1", "N", {}}}, ""}),
    [](const testing::TestParamInfo<CasoDuplicacao> &i) { return std::string(i.param.nome); });

// --- Delete -----------------------------------------------------------------------------------------

TEST_F(Fixture, PedidosAExcluirSubstituemOsAnteriores)
{
    ClientDataSet aux;
    defineCdsPedColetaAux(aux);
    carrega({{"1", "001", "F1", "S", {}}, {"2", "002", "F2", "N", {}}, {"3", "003", "F3", "S", {}}});
    ASSERT_EQ(copiaPedidosAExcluir(lista, aux), 2);
    carrega({{"4", "004", "F4", "S", {}}});
    ASSERT_EQ(copiaPedidosAExcluir(lista, aux), 1);
    ASSERT_EQ(aux.recordCount(), 1);
    aux.first();
    EXPECT_EQ(aux.fieldByName(QStringLiteral("NRPEDCOLETA")).asString(), QStringLiteral("4"));
    EXPECT_EQ(aux.fieldByName(QStringLiteral("CDREGIAO")).asString(), QStringLiteral("004"));
    EXPECT_EQ(aux.fieldByName(QStringLiteral("CDFORNECED")).asString(), QStringLiteral("F4"));
    EXPECT_EQ(aux.fieldByName(QStringLiteral("NRPEDIDOCOL")).asString(), QStringLiteral("R4"));
    EXPECT_EQ(aux.fieldByName(QStringLiteral("CDFILIAL")).asString(), QStringLiteral("0001"));
    const sup::ArgList a = argumentosSetDelPedColeta(aux);
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a.at(0).value().toPacket().rowCount(), 1);
}

// --- Observation --------------------------------------------------------------------------------

TEST(Negociacao, SituacoesQuePodemSerAlteradas)
{
    const struct
    {
        const char *situacao;
        bool pode;
    } casos[] = {{"NN", false}, {"SN", true}, {"NA", true}, {"NR", true},
                 {"SA", true},  {"SR", true}, {"", false}};
    for (const auto &c : casos)
        EXPECT_EQ(podeAlternarNegociacao(QString::fromLatin1(c.situacao)), c.pode) << c.situacao;
}

TEST_F(Fixture, RegistroDaObservacao)
{
    carrega({{"7", "003", "F9", "N", {}}});
    itens.setData(pacote(itens.fieldDefs(), {"CDPRODUTO", "CDMARCA", "VRITEMPEDCOL", "IDITPEDPRIONEG"},
                         {{"P5", "M5", 12.5, "S"}}));
    ClientDataSet obs;
    defineCdsObsItmPedCol(obs);
    obs.createDataSet();
    obs.append();
    obs.fieldByName(QStringLiteral("DSOBSRENEGOCIA")).setAsString(QStringLiteral("antes"));
    obs.post();
    preencheObsItmPedCol(obs, lista, itens);
    ASSERT_EQ(obs.recordCount(), 1);
    const QList<std::pair<const char *, Variant>> esperado = {
        {"CDFILIAL", "0001"}, {"NRPEDIDOCOL", "R7"},  {"NRPEDCOLETA", "7"},
        {"CDFORNECED", "F9"}, {"CDREGIAO", "003"},    {"CDPRODUTO", "P5"},
        {"CDMARCA", "M5"},    {"VRITEMPEDCOL", 12.5}, {"VRPRECOOBJETIVO", 0.0}};
    for (const auto &[nome, valor] : esperado)
        EXPECT_EQ(obs.fieldByName(QString::fromLatin1(nome)).value(), valor) << nome;
    EXPECT_TRUE(obs.fieldByName(QStringLiteral("DSOBSRENEGOCIA")).asString().isEmpty());
    EXPECT_TRUE(obs.fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString().isEmpty());
    marcaObsItmPedCol(obs, QStringLiteral("N"));
    const sup::ArgList a = argumentosSetObsItmPedCol(obs, QStringLiteral("ANA"));
    ASSERT_EQ(a.size(), 2);
    const sup::DataPacket p = a.at(0).value().toPacket();
    EXPECT_EQ(p.rows.at(0).at(p.fieldIndex(QStringLiteral("IDITPEDPRIONEG"))).toString(),
              QStringLiteral("N"));
    EXPECT_EQ(a.at(1).value().toString(), QStringLiteral("ANA"));

    const sup::ArgList g = argumentosGetObsItmPedCol({"0001", "7", "F9", "003", "R7"}, QStringLiteral("P5"),
                                                     QStringLiteral("M5"));
    ASSERT_EQ(g.size(), 6);
    const char *const args[] = {"0001", "7", "F9", "003", "P5", "M5"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.at(i).value().toString(), QString::fromLatin1(args[i])) << i;
        EXPECT_EQ(g.at(i).byRef(), i == 5) << i;
    }
}

} // namespace
