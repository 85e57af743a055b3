// A confirmed price change applied without a window over the hand-made analysis, loaded as the
// screen loads it: every place that keeps the price (the cube's source, the analysis rows, the
// tables behind the cells, the quotation list) written once, and the quotation line of a change
// and of a post.
#include "core/alteracaopreco.h"
#include "core/format.h"
#include "support/analise.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Cli_sup03601;
using namespace analise;

namespace {

const QString kCampos = QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO");

struct Carregada
{
    sup::ClientDataSet alt, lista, aux;
    TabelasAnalise tabelas;
    QStringList cotacao;
    int aposPost = 0;           // calls of cdsAltAnalise's after-post handler
    QStringList arvoresPedidas; // product codes the tree-code look-up was asked for

    explicit Carregada(const sup::DataPacket &p = pacote())
    {
        defineCdsAltAnalise(alt);
        defineCdsStringList(lista);
        defineCdsAuxiliar(aux);
        carregaAltAnalise(alt, p);
        lista.setData(p);
        lista.setIndexFieldNames(QStringLiteral("COCPRODUTO;COCFORNECED;COCREGIAO;TIPO"));
        aux.setData(p);
        cotacao = montaCotacao(aux);
        OrdenaCotacao(cotacao);
        tabelas.carrega(lista);
        alt.afterPost = [this](sup::ClientDataSet &) { ++aposPost; };
    }
    PrecosAnalise precos() { return {alt, lista, tabelas, cotacao}; }
    BuscaArvore arvore()
    {
        return [this](const QString &cd) {
            arvoresPedidas << cd;
            return QStringLiteral("ARV.") + cd;
        };
    }
    // The change of a cell as the screen hands it over: the detail panel of analise.h's rows
    // (economic prices 90 % and 80 % of the quoted one, the region's quantity, KG, 2,5 %).
    bool altera(const QString &r, const QString &f, const QString &p, double preco, const QString &porque)
    {
        AlteracaoPreco a;
        a.regiao = r;
        a.fornecedor = f;
        a.produto = p;
        a.confirmado = {preco, porque};
        a.precoEcon = valor(r, f, p, "PRECOECON").toDouble();
        a.precoEconPI = valor(r, f, p, "PRECOECONPI").toDouble();
        a.quantidade = qtdMaior(r, p);
        a.unidade = QStringLiteral("KG");
        a.desconto = 2.5;
        return aplicaAlteracaoPreco(precos(), a, arvore());
    }
    sup::Variant valor(const QString &r, const QString &f, const QString &p, const char *campo,
                       const QString &tipo = kTipoPreco) const
    {
        const int i = lista.findRow(kCampos, sup::VariantList{r, f, p, tipo});
        EXPECT_GE(i, 0);
        return i < 0 ? sup::Variant()
                     : lista.valueAt(i, lista.fieldByName(QString::fromLatin1(campo)).index());
    }
    double conta(const QString &r, const QString &f, const QString &p, const QString &tipo = kTipoPreco) const
    {
        const int i = alt.findRow(kCampos, sup::VariantList{r, f, p, tipo});
        EXPECT_GE(i, 0);
        return i < 0 ? 0 : alt.valueAt(i, alt.fieldByName(QStringLiteral("CONTA")).index()).toDouble();
    }
    // The lines under a key (the text before their first "øø").
    QStringList linhasSob(const QString &chave) const
    {
        QStringList r;
        for (const QString &l : cotacao)
            if (l.startsWith(chave + kSepPreco))
                r << l;
        return r;
    }
    bool ordenada() const
    {
        return std::is_sorted(cotacao.cbegin(), cotacao.cend(),
                              [](const QString &a, const QString &b) { return comparaCotacao(a, b) < 0; });
    }
};

// A different price: each dataset takes one change, the tables paint it red with the totals moved,
// the cell's price line as loaded gives way to one line under the cell's key with the panel's
// figures and the old line's tree code, the variation line stays; the after-post handler is held
// for the change's own post and back for the next post.
TEST(AlteracaoPreco, PrecoDiferenteVaiACadaLugarUmaVez)
{
    Carregada c;
    const QString chave = R1 + F1 + PA;
    const double escolhido = c.tabelas.totalEscolhido(R1, F1);
    const qsizetype linhas = c.cotacao.size();
    ASSERT_GE(linhaDaChave(c.cotacao, chave + kTipoPreco), 0);

    EXPECT_TRUE(c.altera(R1, F1, PA, 8.5, QStringLiteral("Negociado")));

    EXPECT_EQ(c.alt.changeCount(), 1);
    EXPECT_EQ(c.conta(R1, F1, PA), 8.5);
    EXPECT_EQ(c.conta(R1, F1, PA, kTipoVariacao), 11.0);
    EXPECT_EQ(c.lista.changeCount(), 1);
    EXPECT_EQ(c.valor(R1, F1, PA, "CONTA").toDouble(), 8.5);
    EXPECT_EQ(c.valor(R1, F1, PA, "PRECOUNIT").toDouble(), 8.5);
    EXPECT_EQ(c.valor(R1, F1, PA, "IDITEMPEDCOLALT").toString().trimmed(), QStringLiteral("S"));
    EXPECT_EQ(c.valor(R1, F1, PA, "DSJUSTITPEDCOL").toString().trimmed(), QStringLiteral("Negociado"));
    EXPECT_EQ(c.valor(R1, F1, PA, "PRECOUNIT", kTipoVariacao).toDouble(), 11.0);

    const Celula cel = c.tabelas.celula(R1, F1, PA, kTipoPreco);
    EXPECT_EQ(cel.texto, QStringLiteral("8,50000"));
    EXPECT_EQ(cel.cor, CorCelula::Vermelho);
    EXPECT_DOUBLE_EQ(c.tabelas.totalEscolhido(R1, F1), escolhido - 2.5 * 100);

    EXPECT_EQ(c.linhasSob(chave),
              QStringList{chave +
                          QStringLiteral("øø8,50000øø9,90000øø8,80000øø100,000¿¿KG««2,50 %««S££01.001.P1")});
    EXPECT_LT(linhaDaChave(c.cotacao, chave + kTipoPreco), 0);
    EXPECT_GE(linhaDaChave(c.cotacao, chave + kTipoVariacao), 0);
    EXPECT_EQ(c.cotacao.size(), linhas);
    EXPECT_TRUE(c.ordenada());
    EXPECT_TRUE(c.arvoresPedidas.isEmpty());

    EXPECT_EQ(c.aposPost, 0);
    c.alt.edit();
    c.alt.post();
    EXPECT_EQ(c.aposPost, 1);
}

// The same price again (to the 5 decimals shown) is written with its reason but reported as no
// change, and its line is the one a post of the row writes.
TEST(AlteracaoPreco, MesmoPrecoGravaComoUmPost)
{
    const struct
    {
        const char *nome;
        double preco;
    } casos[] = {{"igual", 5.5}, {"igual nas 5 casas", 5.500004}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        Carregada c;
        const QString chave = R2 + F2 + PF;
        EXPECT_FALSE(c.altera(R2, F2, PF, k.preco, QStringLiteral("Mantido")));
        EXPECT_EQ(c.valor(R2, F2, PF, "IDITEMPEDCOLALT").toString().trimmed(), QStringLiteral("S"));
        EXPECT_EQ(c.valor(R2, F2, PF, "DSJUSTITPEDCOL").toString().trimmed(), QStringLiteral("Mantido"));
        EXPECT_EQ(c.tabelas.celula(R2, F2, PF, kTipoPreco).cor, CorCelula::Vermelho);
        EXPECT_EQ(c.linhasSob(chave),
                  QStringList{chave +
                              QStringLiteral("øø5,50000øø5,50000øø5,50000øø0,000¿¿««0,00 %««S££01.001.P2")});
        EXPECT_EQ(c.aposPost, 0);
    }
}

// A cell changed again keeps one line under its key, the latest, and its variation line.
TEST(AlteracaoPreco, SegundaAlteracaoDaMesmaCelulaTrocaSuaLinha)
{
    Carregada c;
    const QString chave = R1 + F3 + PU;
    ASSERT_TRUE(c.altera(R1, F3, PU, 6, QStringLiteral("Primeira")));
    ASSERT_TRUE(c.altera(R1, F3, PU, 6.25, QStringLiteral("Segunda")));
    EXPECT_EQ(
        c.linhasSob(chave),
        QStringList{chave + QStringLiteral("øø6,25000øø6,30000øø5,60000øø20,000¿¿KG««2,50 %««S££01.001.P3")});
    EXPECT_GE(linhaDaChave(c.cotacao, chave + kTipoVariacao), 0);
    EXPECT_EQ(c.valor(R1, F3, PU, "DSJUSTITPEDCOL").toString().trimmed(), QStringLiteral("Segunda"));
    EXPECT_EQ(c.tabelas.celula(R1, F3, PU, kTipoPreco).texto, QStringLiteral("6,25000"));
    EXPECT_TRUE(c.ordenada());
}

// A cell whose lines are gone from the list gets one added, with no quantity and the tree code
// looked up for its product.
TEST(AlteracaoPreco, CelulaSemLinhaGanhaUmaComAArvoreBuscada)
{
    Carregada c;
    const QString chave = R2 + F1 + PU;
    c.cotacao.removeIf([&](const QString &l) { return l.startsWith(chave); });
    ASSERT_EQ(FindString(c.cotacao, chave), -1);
    ASSERT_TRUE(c.altera(R2, F1, PU, 8, QStringLiteral("Nova")));
    EXPECT_EQ(c.arvoresPedidas, QStringList{QStringLiteral("P3")});
    EXPECT_EQ(
        c.linhasSob(chave),
        QStringList{chave + QStringLiteral("øø8,00000øø7,65000øø6,80000øø0,000¿¿KG««2,50 %««S££ARV.P3")});
    EXPECT_TRUE(c.ordenada());
}

// A post to cdsAltAnalise that no price change makes: the row's line under its own key, its CONTA
// as the three prices, found or added as a change's line is.
TEST(AlteracaoPreco, LinhaDoPost)
{
    Carregada c;
    ASSERT_TRUE(c.alt.locate(kCampos, sup::VariantList{R1, F2, PA, kTipoPreco}));
    c.alt.edit();
    c.alt.fieldByName(QStringLiteral("CONTA")).setAsFloat(9.75);
    c.alt.post();
    const QString chave = R1 + F2 + PA;
    const int i = gravaLinhaDoPost(c.cotacao, c.alt, c.arvore());
    ASSERT_GE(i, 0);
    EXPECT_EQ(c.cotacao.at(i),
              chave + QStringLiteral("øø9,75000øø9,75000øø9,75000øø0,000¿¿««0,00 %««S££01.001.P1"));
    EXPECT_EQ(c.linhasSob(chave).size(), 1);
    EXPECT_TRUE(c.arvoresPedidas.isEmpty());
    EXPECT_TRUE(c.ordenada());
}

TEST(AlteracaoPreco, PrecoDaCelulaEMesmoPreco)
{
    Carregada c;
    EXPECT_EQ(precoDaCelula(c.alt, R1, F1, PA), 11.0);
    // Letter case aside, as the dialog's starting price was found.
    EXPECT_EQ(precoDaCelula(c.alt, R2.toLower(), F2.toLower(), PF.toLower()), 5.5);
    EXPECT_EQ(precoDaCelula(c.alt, R2, F3, PU), 0.0);
    c.alt.close();
    EXPECT_EQ(precoDaCelula(c.alt, R1, F1, PA), 0.0);

    const struct
    {
        double a, b;
        bool mesmo;
    } casos[] = {
        {1, 1, true}, {1.000004, 1, true}, {1.00001, 1, false}, {0, 0.000004, true}, {8.5, 11, false}};
    for (const auto &k : casos)
        EXPECT_EQ(mesmoPreco(k.a, k.b), k.mesmo) << k.a << " " << k.b;
}

} // namespace
