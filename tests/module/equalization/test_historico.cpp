// The equalization's history panel as the buyer uses it: the toggle button and the menu entry with
// their captions, the supplier's last quotation, the variation, the supplier totals with all
// subgroups and with a subgroup list, and no server call while the panel is off.
#include "telaequalizacao.h"

#include "core/dados.h"
#include "core/format.h"
#include "core/weeks.h"
#include "framework/numberedit.h"

#include <QAction>
#include <QFrame>
#include <QLineEdit>

using namespace equalizacao;
using namespace analise;
using sup::DataPacket;
using sup::FieldType;
using sup::Variant;
using sup::VariantList;

namespace {

const sup::DateTime kIni = sup::DateTime::fromDate(2026, 11, 2), kFin = sup::DateTime::fromDate(2026, 11, 8);

QString semana(sup::DateTime d)
{
    return QString::number(sup::NumeroSemana(d));
}

class Historico : public TelaEqualizacao
{
protected:
    // Switches the panel on with the button; the server answers with the packets.
    void liga(TfrmEqualizacaoForn *f, const VariantList &resposta)
    {
        transporte->expect(QStringLiteral("GetHistorico"), resposta);
        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        EXPECT_TRUE(f->sbtHistorico->isChecked());
        EXPECT_FALSE(f->panVisual->isHidden());
    }
    static QStringList argumentos(const sup::ScriptedTransport::RecordedCall &c)
    {
        QStringList v;
        for (const Variant &a : c.args)
            v << a.toString();
        return v;
    }
};

} // namespace

// The panel for the selected cell, by what the server knows of its supplier and product.
TEST_F(Historico, PainelDaCelulaPelaUltimaCotacaoEUltimaCompra)
{
    const struct
    {
        const char *nome;
        QString fornecedor;
        std::optional<UltimaCotacao> cotacao;
        QList<VariantList> compra;
        const char *prUn, *prEco, *variacao;
        bool validade; // the validity and week edits filled
        const char *marca, *fornCompra, *prCompra;
    } casos[] = {
        // ALFA quotes ARROZ at 11 in NORTE: 10 % above its last quotation of 10.
        {"cotou antes",
         F1,
         UltimaCotacao{10, 9.5, kIni, kFin},
         {{"M1", "20", 10.8, "BETA", "TIO"}},
         "10,00000",
         "9,50000",
         "10,00",
         true,
         "TIO",
         "BETA",
         "10,80000"},
        // A last unit price of 0 leaves the validity edits and the variation empty.
        {"última cotação zerada",
         F1,
         UltimaCotacao{0, 7, kIni, kFin},
         {},
         "0,00000",
         "7,00000",
         "",
         false,
         "",
         "",
         "0,00000"},
        {"nunca cotou", F1, std::nullopt, {}, "0,00000", "0,00000", "", false, "", "", "0,00000"},
        // BETA quoted nothing for FEIJAO in NORTE: no current price, no variation.
        {"sem preço atual",
         F2,
         UltimaCotacao{5, 5, kIni, kFin},
         {},
         "5,00000",
         "5,00000",
         "",
         true,
         "",
         "",
         "0,00000"},
    };
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nome);
            const QString produto = c.fornecedor == F1 ? PA : PF;
            vaiPara(f, posicao(f, R1, c.fornecedor, produto));
            liga(f, historico(c.cotacao, c.compra));
            EXPECT_EQ(argumentos(ultima(QStringLiteral("GetHistorico"))),
                      (QStringList{"001", codigo(c.fornecedor), produto == PA ? "P1" : "P2"}));
            EXPECT_EQ(f->nedPrUn_UltCot->text(), QString::fromUtf8(c.prUn));
            EXPECT_EQ(f->nedPrEco_UltCot->text(), QString::fromUtf8(c.prEco));
            EXPECT_EQ(f->nedVariacao->text(), QString::fromUtf8(c.variacao));
            EXPECT_EQ(f->edtValIni_UltCot->text(), c.validade ? QStringLiteral("02/11/2026") : QString());
            EXPECT_EQ(f->edtValFin_UltCot->text(), c.validade ? QStringLiteral("08/11/2026") : QString());
            EXPECT_EQ(f->edtSemIni_UltCot->text(), c.validade ? semana(kIni) : QString());
            EXPECT_EQ(f->edtSemFin_UltCot->text(), c.validade ? semana(kFin) : QString());
            EXPECT_EQ(f->edtMarcaUltCompra->text(), QString::fromUtf8(c.marca));
            EXPECT_EQ(f->edtFornUltCompra->text(), QString::fromUtf8(c.fornCompra));
            EXPECT_EQ(f->nedPrUnitCompra->text(), QString::fromUtf8(c.prCompra));
            for (QLineEdit *e : f->panVisual->findChildren<QLineEdit *>())
                EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
            QTest::mouseClick(f->sbtHistorico, Qt::LeftButton); // off again
            EXPECT_TRUE(f->panVisual->isHidden());
        }
    });
}

// Price x quantity over the supplier's items, each item once: all of them, and those where the
// supplier has the lowest price. Worked out from analise.h.
TEST_F(Historico, TotaisDoFornecedorComTodosOsSubgrupos)
{
    const struct
    {
        QString fornecedor, produto;
        const char *escolhido, *total;
    } casos[] = {
        // ALFA: lowest for FEIJAO in NORTE (4 x 50) and ARROZ in SUL (9 x 200).
        {F1, PA, "2.000,00000", "3.545,00000"},
        // BETA: lowest for ARROZ in NORTE (10,5 x 100), its 0 for FEIJAO and UVA in SUL (7,5 x 10).
        {F2, PU, "1.125,00000", "3.350,00000"},
        // GAMA: UVA in NORTE (7 x 20) and FEIJAO in SUL (5 x 30).
        {F3, PF, "290,00000", "3.740,00000"},
    };
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        EXPECT_EQ(tela->sListaSubGrupo, QStringLiteral("T"));
        for (const auto &c : casos) {
            SCOPED_TRACE(codigo(c.fornecedor).toStdString());
            vaiPara(f, posicao(f, R1, c.fornecedor, c.produto));
            liga(f, historico(std::nullopt));
            EXPECT_EQ(f->nedEscolhidoForn->text(), QString::fromUtf8(c.escolhido));
            EXPECT_EQ(f->nedTotEscolForn->text(), QString::fromUtf8(c.total));
            EXPECT_EQ(f->cdsDadosHistForn->recordCount(), 1);
            EXPECT_EQ(f->cdsDadosHistTotForn->recordCount(), 1);
            QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        }
        // The supplier filter is gone again.
        EXPECT_FALSE(f->cdsAuxiliar->filtered());
        EXPECT_EQ(f->cdsAuxiliar->recordCount(), f->cdsStringList->recordCount());
    });
}

// Subgroups chosen at opening: only the products of the chosen subgroups count; none found leaves
// both totals empty.
TEST_F(Historico, TotaisDoFornecedorComListaDeSubgrupos)
{
    const struct
    {
        const char *nome;
        QStringList produtos;
        const char *escolhido, *total;
    } casos[] = {
        {"ARROZ e UVA", {"P1", "P3"}, "1.800,00000", "3.165,00000"},
        {"nenhum produto", {}, "", ""},
    };
    sql(QStringLiteral("INSERT INTO SUBGRUPPROD (CDGRUPPROD, CDSUBGRPROD, NMSUBGRPROD) VALUES ('01', '001', "
                       "'GRAOS'), ('01', '002', 'FRUTAS')"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        if (!tela)
            carregaEMarca();
        DataPacket paraSupri;
        paraSupri.fields = {{"CDGRUPPROD", FieldType::String, 10}};
        paraSupri.rows = {{"01"}};
        QList<VariantList> linhas;
        for (const QString &p : c.produtos)
            linhas.append({p});
        abreEUsa(
            [&](TfrmEqualizacaoForn *f) {
                EXPECT_EQ(tela->sListaSubGrupo, QStringLiteral("_001_002_"));
                vaiPara(f, posicao(f, R1, F1, PA));
                liga(f, historico(std::nullopt));
                EXPECT_EQ(f->nedEscolhidoForn->text(), QString::fromUtf8(c.escolhido));
                EXPECT_EQ(f->nedTotEscolForn->text(), QString::fromUtf8(c.total));
                // Off again, for the next opening.
                QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
            },
            [&] {
                script.yes(QStringLiteral("subgrupos de produtos")).pickKeys({"001", "002"});
                transporte->expect(QStringLiteral("GetParaSupri"), paraSupri);
                transporte->expect(QStringLiteral("GetPrSubGrProd"),
                                   tela::pacote(Cli_sup03600::defineCdsPrSubGrProd, {"CDPRODUTO"}, linhas));
            });
    }
}

// While the panel is off, moving over the grid asks nothing of the server; while it is on, every
// move to another cell reloads it.
TEST_F(Historico, SemChamadaAoServidorComOPainelDesligado)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        const qsizetype inicio = transporte->calls().size();
        sup::TNewDecisionGrid *g = f->degAnalise;
        vaiPara(f, {2, 1});
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up, Qt::Key_End, Qt::Key_Home})
            QTest::keyClick(g, k);
        EXPECT_EQ(chamadasDesde(inicio, QStringLiteral("GetHistorico")), 0);

        ASSERT_EQ(qMakePair(g->col(), g->row()), qMakePair(0, 1));
        liga(f, historico(UltimaCotacao{10, 9, kIni, kFin}));
        EXPECT_EQ(f->nedPrUn_UltCot->text(), QStringLiteral("10,00000"));
        transporte->expect(QStringLiteral("GetHistorico"), historico(std::nullopt));
        g->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(g, Qt::Key_Right);
        EXPECT_EQ(chamadasDesde(inicio, QStringLiteral("GetHistorico")), 2);
        EXPECT_EQ(f->nedPrUn_UltCot->text(), QStringLiteral("0,00000"));
        transporte->expect(QStringLiteral("GetHistorico"), historico(std::nullopt));
        QTest::keyClick(g, Qt::Key_Home);
        EXPECT_EQ(chamadasDesde(inicio, QStringLiteral("GetHistorico")), 3);
        // Home again stays on the same cell: nothing to reload.
        QTest::keyClick(g, Qt::Key_Home);
        EXPECT_EQ(chamadasDesde(inicio, QStringLiteral("GetHistorico")), 3);

        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        EXPECT_TRUE(f->panVisual->isHidden());
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left})
            QTest::keyClick(g, k);
        EXPECT_EQ(chamadasDesde(inicio, QStringLiteral("GetHistorico")), 3);
    });
}

// The button and the menu entry switch the panel and name what the next use does.
TEST_F(Historico, BotaoEMenuComSuasLegendas)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        EXPECT_TRUE(f->sbtHistorico->isEnabled());
        EXPECT_TRUE(f->mnuHistorico->isEnabled());
        EXPECT_FALSE(f->sbtHistorico->isChecked());
        EXPECT_TRUE(f->panVisual->isHidden());
        EXPECT_EQ(f->sbtHistorico->hint(), QStringLiteral("Habilitar Histórico"));
        EXPECT_EQ(f->mnuHistorico->text(), QStringLiteral("&Histórico"));
        const struct
        {
            bool menu;
            bool ligado;
            const char *legenda;
        } passos[] = {
            {true, true, "Desabilitar Histórico"},  {true, false, "Habilitar Histórico"},
            {false, true, "Desabilitar Histórico"}, {true, false, "Habilitar Histórico"},
            {true, true, "Desabilitar Histórico"},  {false, false, "Habilitar Histórico"},
        };
        for (const auto &p : passos) {
            SCOPED_TRACE(p.legenda);
            if (p.ligado)
                transporte->expect(QStringLiteral("GetHistorico"), historico(std::nullopt));
            if (p.menu)
                f->mnuHistorico->trigger();
            else
                QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
            EXPECT_EQ(f->sbtHistorico->isChecked(), p.ligado);
            EXPECT_EQ(f->panVisual->isHidden(), !p.ligado);
            EXPECT_EQ(f->sbtHistorico->hint(), QString::fromUtf8(p.legenda));
            EXPECT_EQ(f->mnuHistorico->text(), QString::fromUtf8(p.legenda));
        }
    });
}

// A server error leaves the panel off with its toggle; the next opening with the panel on loads
// the history once, after the analysis.
TEST_F(Historico, ErroDoServidorEReaberturaComOPainelLigado)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        transporte->expectError(QStringLiteral("GetHistorico"),
                                QStringLiteral("Banco de dados indisponível."));
        script.expectError(QStringLiteral("Banco de dados indisponível."));
        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        EXPECT_FALSE(f->sbtHistorico->isChecked());
        EXPECT_TRUE(f->panVisual->isHidden());
        vaiPara(f, {1, 1}); // the next opening starts on another cell
        liga(f, historico(UltimaCotacao{10, 9, kIni, kFin}));
        // A failure while moving is shown; the panel keeps the values it had.
        transporte->expectError(QStringLiteral("GetHistorico"), QStringLiteral("Tempo esgotado."));
        script.expectError(QStringLiteral("Tempo esgotado."));
        QTest::keyClick(f->degAnalise, Qt::Key_Down);
        EXPECT_EQ(f->nedPrUn_UltCot->text(), QStringLiteral("10,00000"));
        EXPECT_EQ(f->edtValIni_UltCot->text(), QStringLiteral("02/11/2026"));
        EXPECT_FALSE(f->panVisual->isHidden());
    });
    const qsizetype inicio = transporte->calls().size();
    abreEUsa(
        [&](TfrmEqualizacaoForn *f) {
            EXPECT_TRUE(f->sbtHistorico->isChecked());
            EXPECT_FALSE(f->panVisual->isHidden());
            EXPECT_EQ(chamadasDesde(inicio, QStringLiteral("GetHistorico")), 1);
            EXPECT_EQ(f->nedPrUn_UltCot->text(), QStringLiteral("0,00000"));
            EXPECT_EQ(f->edtValIni_UltCot->text(), QString());
        },
        {}, [&] { transporte->expect(QStringLiteral("GetHistorico"), historico(std::nullopt)); });
}
