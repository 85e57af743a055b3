// The equalization's price chart as the buyer uses it: switched on with its button or its menu
// entry, a line per supplier of the selected cell's region through its last quotations to the
// price on screen, the target price of the orders already read, following the selected cell, and no
// server call while it is off.
#include "telaequalizacao.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFrame>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>

using namespace equalizacao;
using namespace analise;
using sup::DateTime;
using sup::Variant;
using sup::VariantList;

namespace {

const DateTime kD1 = DateTime::fromDate(2026, 11, 2), kD2 = DateTime::fromDate(2026, 10, 26),
               kD3 = DateTime::fromDate(2026, 11, 9), kD4 = DateTime::fromDate(2026, 10, 19);

qreal ms(DateTime d)
{
    return qreal(d.toQDateTime().toMSecsSinceEpoch());
}

class Grafico : public TelaEqualizacao
{
protected:
    // Loads the order with an item of ARROZ (P1) whose target price is 9,8.
    void carregaComObjetivo()
    {
        abre();
        periodo();
        carrega(tela::resultado(tela::pedidos({kPedido})),
                tela::pacote(tela::defineItens,
                             {"CDPRODUTO", "CDMARCA", "NMPRODUTO", "VRITEMPEDCOL", "VRPRECOOBJETIVO"},
                             {{"P1", "M1", "Arroz", 11.0, 9.8}}));
        const QModelIndex c = tela->dbgPadrao->model()->index(0, tela->dbgPadrao->columnOf("NMREGIAO"));
        QTest::mouseDClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {},
                           tela->dbgPadrao->visualRect(c).center());
    }

    static QMap<QString, QList<QPointF>> series(TfrmEqualizacaoForn *f)
    {
        QMap<QString, QList<QPointF>> r;
        for (QAbstractSeries *s : f->chtPreco->chart()->series())
            r.insert(s->name(), qobject_cast<QLineSeries *>(s)->points());
        return r;
    }

    QStringList chamadasHistorico(qsizetype inicio,
                                  const QString &metodo = QStringLiteral("GetHistoricoPreco")) const
    {
        QStringList r;
        for (qsizetype i = inicio; i < transporte->calls().size(); ++i) {
            const auto &c = transporte->calls().at(i);
            if (c.method != metodo)
                continue;
            QStringList a;
            for (const Variant &v : c.args)
                a << v.toString();
            r << a.join('|');
        }
        return r;
    }
};

} // namespace

// The chart of ARROZ in region 001: each supplier's quotations (20 never quoted it) to its price
// on screen, one call for the three, and the target price across; moving to FEIJAO asks for its
// quotations, moving back or to another column of the same product and region asks nothing again.
TEST_F(Grafico, SegueACelulaComUmaLinhaPorFornecedor)
{
    carregaComObjetivo();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        EXPECT_TRUE(f->panGrafico->isHidden());
        vaiPara(f, posicao(f, R1, F1, PA));
        const qsizetype inicio = transporte->calls().size();
        transporte->expect(QStringLiteral("GetHistoricoPreco"), tela::historicoPreco({{"10", kD4, 9.25},
                                                                                      {"10", kD2, 9.5},
                                                                                      {"10", kD1, 10.0},
                                                                                      {"30", kD4, 12.25},
                                                                                      {"30", kD2, 12.5}}));
        QTest::mouseClick(f->sbtGrafico, Qt::LeftButton);
        ASSERT_FALSE(f->panGrafico->isHidden());
        EXPECT_TRUE(f->mnuGrafico->isChecked());
        EXPECT_EQ(chamadasHistorico(inicio), (QStringList{"001|_10_20_30|P1|M1"}));
        EXPECT_EQ(chamadasHistorico(inicio, QStringLiteral("GetHistorico")), QStringList());

        const auto s = series(f);
        ASSERT_EQ(s.keys(), (QList<QString>{"ALFA", "BETA", "GAMA", "Preço Objetivo"}));
        // The prices on screen are dated by the start of the period the list was asked for.
        const qreal hoje = ms(DateTime::fromDate(2026, 12, 6));
        EXPECT_EQ(s["ALFA"], (QList<QPointF>{{ms(kD4), 9.25}, {ms(kD2), 9.5}, {ms(kD1), 10}, {hoje, 11}}));
        EXPECT_EQ(s["BETA"], (QList<QPointF>{{hoje, 10.5}}));
        EXPECT_EQ(s["GAMA"], (QList<QPointF>{{ms(kD4), 12.25}, {ms(kD2), 12.5}, {hoje, 12}}));
        EXPECT_EQ(s["Preço Objetivo"], (QList<QPointF>{{ms(kD4), 9.8}, {hoje, 9.8}}));
        EXPECT_EQ(f->chtPreco->chart()->title(), QStringLiteral("ARROZ – NORTE"));
        // pt-BR axes whatever the workstation's locale: dd/mm/yyyy dates, "," decimals.
        QChart *ch = f->chtPreco->chart();
        EXPECT_TRUE(ch->localizeNumbers());
        EXPECT_EQ(ch->locale().name(), QStringLiteral("pt_BR"));
        EXPECT_EQ(ch->locale().toString(9.8, 'f', 2), QStringLiteral("9,80"));
        const auto datas = ch->axes(Qt::Horizontal);
        ASSERT_EQ(datas.size(), 1);
        ASSERT_NE(qobject_cast<QDateTimeAxis *>(datas.at(0)), nullptr);
        EXPECT_EQ(qobject_cast<QDateTimeAxis *>(datas.at(0))->format(), QStringLiteral("dd/MM/yyyy"));
        EXPECT_EQ(qobject_cast<QDateTimeAxis *>(datas.at(0))->min(), kD4.toQDateTime());
        EXPECT_EQ(qobject_cast<QDateTimeAxis *>(datas.at(0))->max(),
                  DateTime::fromDate(2026, 12, 6).toQDateTime());

        // Another column of the same region and product: drawn again from what was read.
        sup::TNewDecisionGrid *g = f->degAnalise;
        QTest::keyClick(g, Qt::Key_Right);
        EXPECT_EQ(chamadasHistorico(inicio).size(), 1);
        EXPECT_EQ(series(f), s);
        // Another product: its quotations, the price of 20 being 0 leaves it out.
        transporte->expect(QStringLiteral("GetHistoricoPreco"),
                           tela::historicoPreco({{"10", kD2, 4.1}, {"10", kD1, 4.2}}));
        vaiPara(f, posicao(f, R1, F1, PF));
        // vaiPara went through the first cell (ARROZ, read) and down: FEIJAO's, once.
        EXPECT_EQ(chamadasHistorico(inicio).mid(1), (QStringList{"001|_10_20_30|P2|M2"}));
        const auto s2 = series(f);
        EXPECT_EQ(s2.keys(), (QList<QString>{"ALFA", "GAMA"}));
        EXPECT_EQ(s2["ALFA"], (QList<QPointF>{{ms(kD2), 4.1}, {ms(kD1), 4.2}, {hoje, 4}}));
        EXPECT_EQ(s2["GAMA"], (QList<QPointF>{{hoje, 5}}));
        // Back to ARROZ: what was read is drawn again.
        vaiPara(f, posicao(f, R1, F2, PA));
        EXPECT_EQ(chamadasHistorico(inicio).size(), 2);
        EXPECT_EQ(series(f), s);

        // Off through the menu: moving around asks nothing.
        f->mnuGrafico->trigger();
        EXPECT_TRUE(f->panGrafico->isHidden());
        EXPECT_FALSE(f->sbtGrafico->isChecked());
        const qsizetype desligado = transporte->calls().size();
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left})
            QTest::keyClick(g, k);
        EXPECT_EQ(chamadasHistorico(desligado), QStringList());
        EXPECT_EQ(chamadasHistorico(desligado, QStringLiteral("GetHistorico")), QStringList());
    });
}

// With the history panel on as well: the panel reads the cell's last quotation, the chart every
// supplier's quotations in one call of its own.
TEST_F(Grafico, ComOHistoricoUmaChamadaDoGrafico)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        vaiPara(f, posicao(f, R2, F2, PU));
        transporte->expect(QStringLiteral("GetHistorico"), historico(UltimaCotacao{7, 6, kD1, kD3}));
        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        const qsizetype inicio = transporte->calls().size();
        transporte->expect(QStringLiteral("GetHistoricoPreco"),
                           tela::historicoPreco({{"10", kD2, 8.0}, {"20", kD2, 6.5}, {"20", kD1, 7.0}}));
        QTest::mouseClick(f->sbtGrafico, Qt::LeftButton);
        EXPECT_EQ(chamadasHistorico(inicio), (QStringList{"002|_10_20_30|P3|M3"}));
        EXPECT_EQ(chamadasHistorico(inicio, QStringLiteral("GetHistorico")), QStringList());
        const auto s = series(f);
        // 30 does not offer UVA in region 002; no order read holds a target price for it.
        EXPECT_EQ(s.keys(), (QList<QString>{"ALFA", "BETA"}));
        ASSERT_GE(s["BETA"].size(), 2);
        EXPECT_EQ(s["BETA"].mid(0, 2), (QList<QPointF>{{ms(kD2), 6.5}, {ms(kD1), 7}}));
        EXPECT_EQ(s["ALFA"].first(), QPointF(ms(kD2), 8));

        // A row of the pseudo-products (TOTAL) has no chart and asks nothing.
        QTest::mouseClick(f->sbtGrafico, Qt::LeftButton);
        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        vaiPara(f, posicao(f, R2, F2, QStringLiteral("TOTAL¤¤")));
        const qsizetype antes = transporte->calls().size();
        QTest::mouseClick(f->sbtGrafico, Qt::LeftButton);
        EXPECT_FALSE(f->panGrafico->isHidden());
        EXPECT_TRUE(series(f).isEmpty());
        EXPECT_EQ(f->chtPreco->chart()->title(), QStringLiteral("Preços: sem cotações"));
        EXPECT_EQ(chamadasHistorico(antes), QStringList());
    });
}

// A failed call leaves the chart off, with the server's error shown.
TEST_F(Grafico, ErroDoServidorDeixaOGraficoDesligado)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        transporte->expectError(QStringLiteral("GetHistoricoPreco"), QStringLiteral("Tempo esgotado."));
        script.expectError(QStringLiteral("Tempo esgotado."));
        QTest::mouseClick(f->sbtGrafico, Qt::LeftButton);
        EXPECT_TRUE(f->panGrafico->isHidden());
        EXPECT_FALSE(f->sbtGrafico->isChecked());
        EXPECT_FALSE(f->mnuGrafico->isChecked());
    });
}
