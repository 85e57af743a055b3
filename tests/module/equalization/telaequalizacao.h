#pragma once
// The equalization screen over the hand-made analysis (analise.h) against the scripted server:
// the main screen loads one order, the buyer marks it with a double click, opens the
// equalization answering its questions, and a test works on the screen while it is open. The
// screen is closed at the end as the buyer closes it, so the main screen reads its items again.
#include "equalization/Cli_sup03601.h"
#include "grade.h"
#include "support/analise.h"
#include "support/telafixture.h"

#include <functional>
#include <optional>

namespace equalizacao {

using Cli_sup03601::TfrmEqualizacaoForn;
using sup::DecisionDrawCell;

// The two packets of GetHistorico: the last quotation (none: a packet without a row) and the
// last purchase.
struct UltimaCotacao
{
    double prUn, prEco;
    sup::DateTime ini, fin;
};

inline sup::VariantList historico(const std::optional<UltimaCotacao> &cot,
                                  const QList<sup::VariantList> &compra = {{"M1", "20", 10.8, "BETA", "TIO"}})
{
    sup::DataPacket p0;
    p0.fields = {{"P_VRULTCOT_PRUN", sup::FieldType::Float},
                 {"P_VRULTCOT_ECO", sup::FieldType::Float},
                 {"P_DTINIVAL_ULTCOT", sup::FieldType::DateTime},
                 {"P_DTFINVAL_ULTCOT", sup::FieldType::DateTime}};
    if (cot)
        p0.rows = {{cot->prUn, cot->prEco, cot->ini, cot->fin}};
    sup::DataPacket p1;
    p1.fields = {{"CDMARCA", sup::FieldType::String, 5},
                 {"CDFORNECED", sup::FieldType::String, 21},
                 {"VRPREUNIAF", sup::FieldType::Float},
                 {"NMFANTFORN", sup::FieldType::String, 40},
                 {"NMMARCA", sup::FieldType::String, 20}};
    p1.rows = compra;
    return {sup::Variant(p0), sup::Variant(p1)};
}

inline const tela::Pedido kPedido{"0001", "00000077", "10", "001", "500", "NA"};

class TelaEqualizacao : public tela::Tela
{
protected:
    void TearDown() override
    {
        Cli_sup03601::LiberaEqualizacaoForn();
        Tela::TearDown();
    }

    void carregaEMarca()
    {
        abre();
        periodo();
        carrega(tela::resultado(tela::pedidos({kPedido})));
        const QModelIndex c = tela->dbgPadrao->model()->index(0, tela->dbgPadrao->columnOf("NMREGIAO"));
        QTest::mouseDClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {},
                           tela->dbgPadrao->visualRect(c).center());
        ASSERT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("IDMARCADO")).asString(),
                  QStringLiteral("S"));
    }

    // Opens the screen (yes, no brand split, no subgroups unless perguntas says otherwise), runs
    // usa on it once loaded, and closes it with its close button unless usa did. depois scripts
    // the server's answers that follow the analysis.
    void abreEUsa(const std::function<void(TfrmEqualizacaoForn *)> &usa,
                  const std::function<void()> &perguntas = {}, const std::function<void()> &depois = {})
    {
        bool usou = false;
        script.yes(QStringLiteral("Deseja realizar a equalização")).no(QStringLiteral("Considerar marca"));
        if (perguntas)
            perguntas();
        else
            script.no(QStringLiteral("subgrupos de produtos"));
        script.modal(QStringLiteral("frmEqualizacaoForn"), [&](QWidget *w) {
            auto *f = qobject_cast<TfrmEqualizacaoForn *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
            QTRY_VERIFY(!f->primeiraAtivacao);
            QTRY_VERIFY(f->desAnalise->active());
            usa(f);
            usou = true;
            if (f->isVisible()) {
                // The main screen reads the current order's items again: its cache was emptied.
                transporte->expect(QStringLiteral("GetItemPedCol"), tela::umItem());
                QTest::mouseClick(f->sbtFechar, Qt::LeftButton);
            }
        });
        transporte->expect(QStringLiteral("GetStringList"), analise::pacote());
        if (depois)
            depois();
        QTest::mouseClick(tela->btnEqualizacaoForn, Qt::LeftButton);
        EXPECT_TRUE(usou);
        EXPECT_TRUE(script.done());
    }

    // The grid position of a cell by its values.
    static QPair<int, int> posicao(TfrmEqualizacaoForn *f, const QString &regiao, const QString &fornecedor,
                                   const QString &produto, const QString &tipo = Cli_sup03601::kTipoPreco)
    {
        return {f->desAnalise->columnAt({regiao, fornecedor, tipo}), f->desAnalise->rowAt({produto, "A"})};
    }
    // Moves to a cell with the keys, from the first cell, as the buyer does.
    static void vaiPara(TfrmEqualizacaoForn *f, QPair<int, int> p) { equalizacao::vaiPara(f, p); }

    int chamadasDesde(qsizetype inicio, const QString &metodo) const
    {
        int n = 0;
        for (qsizetype i = inicio; i < transporte->calls().size(); ++i)
            n += transporte->calls().at(i).method == metodo;
        return n;
    }
};

} // namespace equalizacao
