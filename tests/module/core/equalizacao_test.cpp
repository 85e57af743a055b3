// The equalization's window-free rules: the analysis tables over the hand-made analysis (every
// data cell's text and colour, the labels, the totals), the encodings, the quotation list and its
// three searches.
#include "core/equalizacao.h"
#include "core/format.h"
#include "support/analise.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Cli_sup03601;
using namespace analise;

namespace {

struct Carregada
{
    sup::ClientDataSet ds;
    TabelasAnalise t;
    explicit Carregada(const sup::DataPacket &p)
    {
        defineCdsStringList(ds);
        ds.setData(p);
        t.carrega(ds);
    }
};

struct CasoCelula
{
    QString regiao, fornecedor, produto;
    bool variacao;
    const char *texto;
    CorCelula cor;
};

using C = CorCelula;

// Worked out by hand from analise.h: previous prices ARROZ 10, FEIJAO 5, UVA 8.
const CasoCelula kCelulas[] = {
    {R1, F1, PA, false, "11,00000", C::Normal}, // 11 > lowest 10,5
    {R1, F1, PA, true, "10,00", C::Vermelho},   // (11 - 10) / 10
    {R1, F1, PF, false, "4,00000", C::Amarelo}, // the lowest
    {R1, F1, PF, true, "20,00", C::Verde},      // -20 %, shown without the minus
    {R1, F1, PU, false, "9,00000", C::Normal},
    {R1, F1, PU, true, "12,50", C::Vermelho},
    {R1, F2, PA, false, "10,50000", C::Amarelo},
    {R1, F2, PA, true, "5,00", C::Vermelho},
    {R1, F2, PF, false, "5,00000", C::Cinza}, // quoted 0: the previous price, grey
    {R1, F2, PF, true, "", C::Cinza},
    {R1, F2, PU, false, "8,00000", C::Normal},
    {R1, F2, PU, true, "0,00", C::Normal}, // no change against the previous price
    {R1, F3, PA, false, "12,00000", C::Normal},
    {R1, F3, PA, true, "20,00", C::Vermelho},
    {R1, F3, PF, false, "5,00000", C::Normal},
    {R1, F3, PF, true, "0,00", C::Normal},
    {R1, F3, PU, false, "7,00000", C::Amarelo},
    {R1, F3, PU, true, "12,50", C::Verde},
    {R2, F1, PA, false, "9,00000", C::Vermelho}, // changed by the buyer, though also the lowest
    {R2, F1, PA, true, "10,00", C::Verde},
    {R2, F1, PF, false, "6,00000", C::Normal},
    {R2, F1, PF, true, "20,00", C::Vermelho},
    {R2, F1, PU, false, "8,50000", C::Normal},
    {R2, F1, PU, true, "6,25", C::Vermelho},
    {R2, F2, PA, false, "9,50000", C::Normal},
    {R2, F2, PA, true, "5,00", C::Verde},
    {R2, F2, PF, false, "5,50000", C::Normal},
    {R2, F2, PF, true, "10,00", C::Vermelho},
    {R2, F2, PU, false, "7,50000", C::Amarelo},
    {R2, F2, PU, true, "6,25", C::Verde},
    {R2, F3, PA, false, "10,00000", C::Normal},
    {R2, F3, PA, true, "0,00", C::Normal},
    {R2, F3, PF, false, "5,00000", C::Amarelo},
    {R2, F3, PF, true, "0,00", C::Normal},
    {R2, F3, PU, false, "8,00000", C::Cinza}, // not offered: the previous price, grey
    {R2, F3, PU, true, "", C::Cinza},
};

struct CasoTotal
{
    QString regiao, fornecedor;
    double escolhido, geral;
};

// Price x the region's quantity (ARROZ 100/200, FEIJAO 50/30, UVA 20/10); the grand total takes
// the previous price where nothing was quoted.
const CasoTotal kTotais[] = {
    {R1, F1, 11 * 100 + 4 * 50 + 9 * 20, 11 * 100 + 4 * 50 + 9 * 20},
    {R1, F2, 10.5 * 100 + 0 * 50 + 8 * 20, 10.5 * 100 + 5 * 50 + 8 * 20},
    {R1, F3, 12 * 100 + 5 * 50 + 7 * 20, 12 * 100 + 5 * 50 + 7 * 20},
    {R2, F1, 9 * 200 + 6 * 30 + 8.5 * 10, 9 * 200 + 6 * 30 + 8.5 * 10},
    {R2, F2, 9.5 * 200 + 5.5 * 30 + 7.5 * 10, 9.5 * 200 + 5.5 * 30 + 7.5 * 10},
    {R2, F3, 10 * 200 + 5 * 30, 10 * 200 + 5 * 30 + 8 * 10},
};

QString preco(double v)
{
    return sup::FormatFloat(QStringLiteral("#,##0.00000"), v);
}

} // namespace

TEST(TabelasAnalise, CadaCelulaComTextoECor)
{
    Carregada a(pacote());
    for (const CasoCelula &c : kCelulas) {
        const Celula cel =
            a.t.celula(c.regiao, c.fornecedor, c.produto, c.variacao ? kTipoVariacao : kTipoPreco);
        SCOPED_TRACE((c.regiao + c.fornecedor + c.produto + (c.variacao ? " var" : " preco")).toStdString());
        EXPECT_EQ(cel.texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(int(cel.cor), int(c.cor));
    }
}

TEST(TabelasAnalise, BuffersDoPainelVemDaLinha)
{
    Carregada a(pacote());
    const Celula c = a.t.celula(R1, F1, PA, kTipoPreco);
    EXPECT_TRUE(c.achou);
    EXPECT_EQ(c.precoUnit, QStringLiteral("11,00000"));
    EXPECT_EQ(c.precoEcon, QStringLiteral("9,90000"));
    EXPECT_EQ(c.precoEconPI, QStringLiteral("8,80000"));
    EXPECT_EQ(c.quantidade, QStringLiteral("100,000"));
    EXPECT_EQ(c.unidade, QStringLiteral("KG"));
    EXPECT_EQ(c.desconto, QStringLiteral("2,50 %"));
    EXPECT_EQ(c.cdArvProd, QStringLiteral("01.001.P1"));
    // A cell with no row keeps only the product's tree code.
    const Celula vazia = a.t.celula(R2, F3, PU, kTipoPreco);
    EXPECT_FALSE(vazia.achou);
    EXPECT_TRUE(vazia.precoUnit.isEmpty());
    EXPECT_EQ(vazia.cdArvProd, QStringLiteral("01.001.P3"));
}

TEST(TabelasAnalise, TotaisSaoAsSomasDosDados)
{
    Carregada a(pacote());
    for (const CasoTotal &c : kTotais) {
        SCOPED_TRACE((c.regiao + c.fornecedor).toStdString());
        EXPECT_DOUBLE_EQ(a.t.totalEscolhido(c.regiao, c.fornecedor), c.escolhido);
        EXPECT_DOUBLE_EQ(a.t.totalGeral(c.regiao, c.fornecedor), c.geral);
        EXPECT_EQ(a.t.celula(c.regiao, c.fornecedor, kEscolhido, kTipoPreco).texto, preco(c.escolhido));
        EXPECT_EQ(a.t.celula(c.regiao, c.fornecedor, kTotal, kTipoPreco).texto, preco(c.geral));
        EXPECT_EQ(int(a.t.celula(c.regiao, c.fornecedor, kTotal, kTipoPreco).cor), int(C::Cinza));
        EXPECT_EQ(a.t.celula(c.regiao, c.fornecedor, kTotal, kTipoVariacao).texto, QString());
    }
    // Each product's previous price times its quantity over both regions.
    EXPECT_DOUBLE_EQ(a.t.totalPrecoAnterior(), 10.0 * (100 + 200) + 5.0 * (50 + 30) + 8.0 * (20 + 10));
}

TEST(TabelasAnalise, TotaisNaoDependemDaOrdemDasLinhas)
{
    // Reversed, the pseudo-products come first: what was painted above them cannot matter.
    sup::DataPacket p = pacote();
    std::reverse(p.rows.begin(), p.rows.end());
    Carregada a(p);
    for (const CasoTotal &c : kTotais) {
        EXPECT_DOUBLE_EQ(a.t.totalEscolhido(c.regiao, c.fornecedor), c.escolhido);
        EXPECT_DOUBLE_EQ(a.t.totalGeral(c.regiao, c.fornecedor), c.geral);
    }
}

TEST(TabelasAnalise, QuantidadeDoProdutoContaCadaRegiaoUmaVez)
{
    // Three suppliers and two types per region: the region's quantity counts once.
    Carregada a(pacote());
    EXPECT_DOUBLE_EQ(a.t.quantidadeProduto(PA), 100 + 200);
    EXPECT_DOUBLE_EQ(a.t.quantidadeProduto(PF), 50 + 30);
    EXPECT_DOUBLE_EQ(a.t.quantidadeProduto(PU), 20 + 10);
    EXPECT_DOUBLE_EQ(a.t.quantidadeRegiao(R2, PA), 200);
    EXPECT_DOUBLE_EQ(a.t.quantidadeProduto(QStringLiteral("arroz¤¤P1¥¥M1¤¤TIO")), 300)
        << "letter case ignored";
}

TEST(TabelasAnalise, AlteracaoDePrecoMudaOsTotais)
{
    Carregada a(pacote());
    a.t.alteraConta(R1, F1, PA, 10);
    EXPECT_DOUBLE_EQ(a.t.totalEscolhido(R1, F1), 10 * 100 + 4 * 50 + 9 * 20);
    EXPECT_EQ(a.t.celula(R1, F1, PA, kTipoPreco).texto, QStringLiteral("10,00000"));
    EXPECT_EQ(a.t.celula(R1, F1, PA, kTipoVariacao).texto, QStringLiteral("0,00"));
}

TEST(TabelasAnalise, RotulosDasColunasELinhas)
{
    Carregada a(pacote());
    struct Caso
    {
        QString valor, esperado;
    };
    const Caso colunas[] = {{R1, "NORTE"}, {F2, "BETA"}, {kTipoPreco, "PREÇO"}, {kTipoVariacao, "% VAR."}};
    for (const Caso &c : colunas)
        EXPECT_EQ(TabelasAnalise::rotuloColuna(c.valor), c.esperado);

    EXPECT_EQ(a.t.rotuloProduto(PA), QStringLiteral("ARROZ").leftJustified(30) +
                                         QStringLiteral("TIO").leftJustified(12) + QStringLiteral("300,00"));
    EXPECT_EQ(a.t.rotuloProduto(kTotal), QStringLiteral("TOTAL").leftJustified(30));
    EXPECT_EQ(a.t.rotuloProduto(kEscolhido), QStringLiteral("Escolhido do Fornecedor").leftJustified(30));

    CorCelula cor{};
    EXPECT_EQ(a.t.rotuloPrecoAnterior(PF, &cor), QStringLiteral("5,00000"));
    EXPECT_EQ(int(cor), int(C::Amarelo));
    EXPECT_EQ(a.t.rotuloPrecoAnterior(kEscolhido, &cor), QStringLiteral(" - "));
    EXPECT_EQ(int(cor), int(C::Cinza));
    EXPECT_EQ(a.t.rotuloPrecoAnterior(kTotal, &cor), QStringLiteral("3.640,00000"));
    EXPECT_EQ(int(cor), int(C::Cinza));
}

TEST(TabelasAnalise, RotuloDoProdutoCortaEm30E42)
{
    struct Caso
    {
        const char *produto;
        const char *esperado;
    };
    const Caso casos[] = {
        // A name over 30 characters is cut to 30.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789¤¤P9¥¥M¤¤MB", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123MB          7,00"},
        // Name and brand over 42: no blanks before the quantity.
        {"CURTO¤¤P9¥¥M¤¤UMA MARCA DE NOME BEM COMPRIDO",
         "CURTO                         UMA MARCA DE NOME BEM COMPRIDO7,00"},
        // Brands merged: the brand name is empty.
        {"SAL¤¤P9¥¥¤¤", "SAL                                       7,00"},
    };
    for (const Caso &c : casos) {
        const QString produto = QString::fromUtf8(c.produto);
        sup::DataPacket p = pacote({{R1, F1, produto, 3}});
        p.rows.erase(std::remove_if(p.rows.begin(), p.rows.end(),
                                    [&](const sup::VariantList &r) { return r.at(2).toString() != produto; }),
                     p.rows.end());
        for (sup::VariantList &r : p.rows)
            r[p.fieldIndex(QStringLiteral("QTDMAIOR"))] = 7.0;
        Carregada a(p);
        EXPECT_EQ(a.t.rotuloProduto(produto), QString::fromUtf8(c.esperado));
    }
}

TEST(TabelasAnalise, MuitosRegistrosNoLimiteGuardaOsJaLidos)
{
    const sup::DataPacket p = pacote();
    const int n = int(p.rows.size());
    struct Caso
    {
        int limite;
        bool recusa;
        int guardadas;
    };
    const Caso casos[] = {{10, true, 10}, {n, true, n}, {n + 1, false, n}};
    for (const Caso &c : casos) {
        sup::ClientDataSet ds;
        defineCdsStringList(ds);
        ds.setData(p);
        TabelasAnalise t;
        if (c.recusa)
            EXPECT_THROW(t.carrega(ds, c.limite), MuitosRegistros) << c.limite;
        else
            EXPECT_NO_THROW(t.carrega(ds, c.limite)) << c.limite;
        EXPECT_EQ(t.linhas(), c.guardadas);
    }
}

TEST(Equalizacao, IdCotAlterPelaBaseDeComparacao)
{
    struct Caso
    {
        const char *base;
        double unit, econ, econPI, menor;
        const char *esperado;
    };
    const Caso casos[] = {
        {"", 5, 9, 9, 5, "S"},  {"", 6, 1, 1, 5, "N"},  {"1", 9, 4, 9, 5, "S"}, {"1", 1, 6, 1, 5, "N"},
        {"2", 9, 9, 5, 5, "S"}, {"2", 1, 1, 7, 5, "N"}, {"3", 1, 1, 1, 5, ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(idCotAlter(QString::fromLatin1(c.base), c.unit, c.econ, c.econPI, c.menor),
                  QString::fromLatin1(c.esperado))
            << c.base << " " << c.unit;
}

TEST(Equalizacao, RetornaVlrMontaEDobraApostrofos)
{
    ValoresCelula v;
    v.cdRegiao = "001";
    v.nmRegiao = "NORTE";
    v.cdForneced = "10";
    v.nmForneced = "D'OESTE";
    v.cdProduto = "P1";
    v.nmProduto = "arroz d'ouro";
    v.cdMarca = "M1";
    v.nmMarca = "TIO";
    struct Caso
    {
        const char *tipo;
        bool aspas;
        const char *esperado;
    };
    const Caso casos[] = {
        {"R", false, "001¤¤NORTE"},
        {"F", false, "10¤¤D'OESTE"},
        {"F", true, "10¤¤D''OESTE"},
        {"P", false, "ARROZ D'OURO¤¤P1¥¥M1¤¤TIO"},
        {"P", true, "ARROZ D''OURO¤¤P1¥¥M1¤¤TIO"},
        {"X", true, ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(RetornaVlr(v, QString::fromLatin1(c.tipo), c.aspas), QString::fromUtf8(c.esperado))
            << c.tipo;
}

TEST(Equalizacao, SeparaProduto)
{
    QString nome, cd, marca, nmMarca;
    separaProduto(PA, nome, cd, marca, nmMarca);
    EXPECT_EQ(QStringList({nome, cd, marca, nmMarca}), QStringList({"ARROZ", "P1", "M1", "TIO"}));
}

TEST(Equalizacao, RegistroUnicoDobradoNaBase)
{
    sup::DataPacket p = pacote({{R1, F1, PA, 3}});
    p.rows = {p.rows.first()};
    sup::ClientDataSet ds;
    defineCdsAltAnalise(ds);
    carregaAltAnalise(ds, p);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.changeCount(), 0) << "the copy belongs to the merged base";
    EXPECT_EQ(ds.indexName(), QStringLiteral("IndCube"));
    ds.last();
    EXPECT_EQ(ds.fieldByName("COCPRODUTO").asString(), PA);
    EXPECT_DOUBLE_EQ(ds.fieldByName("CONTA").asFloat(), 3);
}

TEST(Equalizacao, ListaDeCotacaoUmaLinhaPorRegistro)
{
    sup::ClientDataSet aux;
    defineCdsAuxiliar(aux);
    aux.setData(pacote());
    const QStringList l = montaCotacao(aux);
    ASSERT_EQ(l.size(), aux.recordCount());
    const QString esperada =
        R1 + F1 + PA + kTipoPreco + "øø11,00000øø9,90000øø8,80000øø100,000¿¿KG««2,50 %««N££01.001.P1";
    EXPECT_TRUE(l.contains(esperada)) << l.first().toStdString();
    ValoresCotacao v;
    const int i = LocateCotacao(l, R1 + F1 + PA + kTipoPreco, v);
    ASSERT_GE(i, 0);
    EXPECT_EQ(QStringList({v.precoUnit, v.precoEcon, v.precoEconPI, v.quantidade, v.unidade, v.desconto,
                           v.flag, v.cdArvProd}),
              QStringList({"11,00000", "9,90000", "8,80000", "100,000", "KG", "2,50 %", "N", "01.001.P1"}));
}

TEST(Equalizacao, BuscasNaListaDeCotacao)
{
    const QStringList l = {"aa1øøx", "bb1øøy", "bb2øøz", "bb3øøw", "cc1øøv"};
    struct Caso
    {
        const char *busca;
        int find, binaria;
    };
    const Caso casos[] = {
        {"b2øøz", 2, -1}, // FindString: a text in the middle; the halving wants a prefix
        {"BB", -1, 2},    // case ignored by the halving, which meets bb2 first (not the lowest index)
        {"bb", 1, 2},     {"CC1", -1, 4}, // FindString keeps letter case
        {"aa1", 0, 0},    {"zz", -1, -1},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(FindString(l, QString::fromUtf8(c.busca)), c.find) << c.busca;
        EXPECT_EQ(PesqBinaria(l, QString::fromUtf8(c.busca)), c.binaria) << c.busca;
    }
    EXPECT_EQ(PesqBinaria({}, "x"), -1);
    ValoresCotacao v;
    v.precoUnit = "sujo";
    EXPECT_EQ(LocateCotacao(l, "zz", v), -1);
    EXPECT_TRUE(v.precoUnit.isEmpty());
    // Every value is cut to 25 characters.
    const QStringList longa = {"Køø" + QString(30, 'x') + "øø1øø2øø3¿¿UN««4««S££" + QString(30, 'y')};
    ASSERT_EQ(LocateCotacao(longa, "K", v), 0);
    EXPECT_EQ(v.precoUnit, QString(25, 'x'));
    EXPECT_EQ(v.cdArvProd, QString(25, 'y'));
}

TEST(Equalizacao, LinhaPelaChaveEArvoreDaLinha)
{
    const QStringList l = {"K1PREÇOøø1££A", "køø2££B", "Køø3", "Lxøø4££"};
    const struct
    {
        const char *chave;
        int linha;
    } casos[] = {
        {"K", 1},       // the whole key, letter case aside; "K1PREÇO" is another key
        {"K1preço", 0}, // letter case aside in the accented letters too
        {"Lx", 3},      {"L", -1}, {"K1", -1},
    };
    for (const auto &c : casos)
        EXPECT_EQ(linhaDaChave(l, QString::fromUtf8(c.chave)), c.linha) << c.chave;
    EXPECT_EQ(QStringList({arvoreDaLinha(l[0]), arvoreDaLinha(l[2]), arvoreDaLinha(l[3])}),
              QStringList({"A", "", ""}));
}

// A price the buyer sets: the cell's price and variation follow, it turns red even where it is the
// lowest, the column's totals move by the difference times the region's quantity; a cell the
// analysis lacks changes nothing.
TEST(Equalizacao, PrecoAlteradoNasTabelas)
{
    Carregada c(pacote());
    const double escolhido = c.t.totalEscolhido(R1, F3), geral = c.t.totalGeral(R1, F3);
    ASSERT_EQ(c.t.celula(R1, F3, PU, kTipoPreco).cor, CorCelula::Amarelo);
    ASSERT_TRUE(c.t.alteraPreco(R1, F3, PU, 6));
    const Celula preco = c.t.celula(R1, F3, PU, kTipoPreco);
    EXPECT_EQ(preco.texto, QStringLiteral("6,00000"));
    EXPECT_EQ(preco.cor, CorCelula::Vermelho);
    EXPECT_EQ(preco.precoUnit, QStringLiteral("6,00000"));
    const Celula variacao = c.t.celula(R1, F3, PU, kTipoVariacao);
    EXPECT_EQ(variacao.texto, QStringLiteral("25,00")); // (6 - 8) / 8
    EXPECT_EQ(variacao.cor, CorCelula::Verde);
    EXPECT_DOUBLE_EQ(c.t.totalEscolhido(R1, F3), escolhido - 1 * 20);
    EXPECT_DOUBLE_EQ(c.t.totalGeral(R1, F3), geral - 1 * 20);
    // A supplier that quoted nothing gets a price: the grand total takes it instead of the previous one.
    const double geralF2 = c.t.totalGeral(R1, F2);
    ASSERT_TRUE(c.t.alteraPreco(R1, F2, PF, 4.5));
    EXPECT_EQ(c.t.celula(R1, F2, PF, kTipoPreco).cor, CorCelula::Vermelho);
    EXPECT_DOUBLE_EQ(c.t.totalGeral(R1, F2), geralF2 + (4.5 - 5) * 50);

    const double semOferta = c.t.totalGeral(R2, F3);
    EXPECT_FALSE(c.t.alteraPreco(R2, F3, PU, 99));
    EXPECT_DOUBLE_EQ(c.t.totalGeral(R2, F3), semOferta);
    EXPECT_EQ(c.t.celula(R2, F3, PU, kTipoPreco).cor, CorCelula::Cinza);
}

// The list is sorted and searched with one order, whatever locale the buyer's machine runs: every
// key of a load with accented names, punctuation, both types and the pseudo-products is found at
// its own line under "C" and under pt-BR, and the lines the price change adds (key without type)
// are found as well after the list is sorted again.
TEST(Equalizacao, ListaDeCotacaoOrdenadaEPesquisadaNaMesmaOrdem)
{
    const QStringList regioes = {"001¤¤NORTE", "002¤¤SÃO PAULO", "010¤¤Ñandu-Sul"};
    const QStringList fornecedores = {"10¤¤Águia Alimentos", "20¤¤alimentos campo verde", "3¤¤Zé_Distrib.",
                                      "4¤¤Ótica & Cia", "50¤¤Bar do Zeca"};
    const QStringList produtos = {"ÓLEO DE SOJA¤¤P1¥¥M1¤¤LIZA",
                                  "OVO BRANCO¤¤P2¥¥M2¤¤GRANJA",
                                  "AÇÚCAR CRISTAL¤¤P3¥¥M3¤¤UNIÃO",
                                  "ACUCAR MASCAVO¤¤P4¥¥M4¤¤X",
                                  "ÉCLAIR¤¤P5¥¥M5¤¤Y",
                                  "[KIT] CAFÉ¤¤P6¥¥M6¤¤Z",
                                  kEscolhido,
                                  kTotal};
    QStringList chaves;
    for (const QString &r : regioes)
        for (const QString &f : fornecedores)
            for (const QString &p : produtos)
                for (const QString &t : {kTipoPreco, kTipoVariacao})
                    chaves << r + f + p + t;
    for (const char *local : {"C", "pt_BR"}) {
        const QLocale antes;
        QLocale::setDefault(QLocale(QString::fromLatin1(local)));
        QStringList l;
        for (const QString &k : chaves)
            l << linhaCotacao({k, 1, 2, 3, 4, "UN", 5, "N", "01"});
        OrdenaCotacao(l);
        int achadas = 0;
        for (const QString &k : chaves) {
            const int i = PesqBinaria(l, k);
            achadas += i >= 0 && l.at(i).startsWith(k + kSepPreco);
        }
        EXPECT_EQ(achadas, chaves.size()) << local;
        // A changed cell's line (region + supplier + product, no type) sorted in: the cell's key
        // finds one of its lines, and the loaded keys are all still found.
        const QString nova = regioes[1] + fornecedores[3] + produtos[0];
        l << linhaCotacao({nova, 8.5, 2, 3, 100, "KG", 0, "S", "01"});
        OrdenaCotacao(l);
        const int i = PesqBinaria(l, nova);
        ASSERT_GE(i, 0) << local;
        EXPECT_TRUE(l.at(i).startsWith(nova)) << local;
        achadas = 0;
        for (const QString &k : chaves)
            achadas += PesqBinaria(l, k) >= 0;
        EXPECT_EQ(achadas, chaves.size()) << local;
        QLocale::setDefault(antes);
    }
}

// The grid's product rows: pt-BR order for the products under either locale, the chosen-supplier
// row and the grand total after all of them.
TEST(Equalizacao, OrdemDosProdutosDaGrade)
{
    // By name first: a name sorts before a longer one that starts with it, whatever follows.
    const QStringList esperada = {"AÇÚCAR¤¤P2¥¥M2¤¤B",
                                  "AÇÚCAR¤¤P2¥¥M3¤¤A",
                                  "ACUCAR MASCAVO¤¤P3¥¥M3¤¤C",
                                  "ÁGUA MINERAL¤¤P1¥¥M1¤¤A",
                                  "ÉCLAIR¤¤P4¥¥M4¤¤D",
                                  "ESCOVA¤¤P5¥¥M5¤¤E",
                                  "ÓLEO DE SOJA¤¤P6¥¥M6¤¤F",
                                  "OVO¤¤P7¥¥M7¤¤G",
                                  "PÃO¤¤P8¥¥M8¤¤H",
                                  "PAPEL¤¤P9¥¥M9¤¤I",
                                  "ZÍPER¤¤P10¥¥M10¤¤J",
                                  kEscolhido,
                                  kTotal};
    for (const char *local : {"C", "pt_BR"}) {
        const QLocale antes;
        QLocale::setDefault(QLocale(QString::fromLatin1(local)));
        QStringList l = esperada;
        std::reverse(l.begin(), l.end());
        std::sort(l.begin(), l.end(),
                  [](const QString &a, const QString &b) { return ordemProdutos(a, b) < 0; });
        EXPECT_EQ(l.join(" | ").toStdString(), esperada.join(" | ").toStdString()) << local;
        EXPECT_LT(ordemProdutos("ZZZ¤¤", "escolhido do fornecedor¤¤"), 0);
        EXPECT_EQ(ordemProdutos(kTotal, kTotal), 0);
        QLocale::setDefault(antes);
    }
}
