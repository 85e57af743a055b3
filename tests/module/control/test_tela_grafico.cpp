// The item grid's price chart as the buyer opens it: the entry beside "Exportar…" among the grid's
// actions, one line per supplier of the request's orders in the current order's region through
// its last quotations, read in one call (the orders already read give their prices), the item's target price,
// and no server call until the entry is picked.
#include "control/Cli_sup03600.h"
#include "framework/dbgrid.h"
#include "shell/graficopreco.h"
#include "support/telafixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>

namespace {

using sup::DataPacket;
using sup::DateTime;
using sup::FieldType;
using sup::Variant;

class TelaGrafico : public tela::Tela
{
protected:
    static DataPacket item(double preco, const Variant &objetivo)
    {
        return tela::pacote(tela::defineItens,
                            {"CDPRODUTO", "CDMARCA", "NMPRODUTO", "VRITEMPEDCOL", "VRPRECOOBJETIVO"},
                            {{"P1", "M1", "Arroz", preco, objetivo}});
    }
    QStringList chamadasHistorico() const
    {
        QStringList r;
        for (const auto &c : transporte->calls())
            if (c.method == QLatin1String("GetHistoricoPreco")) {
                QStringList a;
                for (const Variant &v : c.args)
                    a << v.toString();
                r << a.join('|');
            }
        return r;
    }
};

qreal ms(DateTime d)
{
    return qreal(d.toQDateTime().toMSecsSinceEpoch());
}

} // namespace

TEST_F(TelaGrafico, UmaLinhaPorFornecedorDoPedidoNaRegiao)
{
    const DateTime d1 = DateTime::fromDate(2026, 11, 23), d0 = DateTime::fromDate(2026, 11, 16);
    abre();
    periodo();
    // Three orders of request 500: suppliers 10 and 20 in region 001, 30 in region 002.
    carrega(tela::resultado(tela::pedidos({{"0001", "00000001", "10", "001", "500"},
                                           {"0001", "00000002", "20", "001", "500"},
                                           {"0001", "00000003", "30", "002", "500"}})),
            item(11, 9.8));
    // The second order read (its items cached), then back to the first.
    transporte->expect(QStringLiteral("GetItemPedCol"), item(12.5, Variant()));
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Up);
    ASSERT_EQ(tela->cdsPedColeta->fieldByName("CDFORNECED").asString().trimmed(), QStringLiteral("10"));

    sup::DBGrid *g = tela->dbgItemPedCol;
    g->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(chamadasHistorico(), QStringList());
    // Another entry of the grid's context menu, after the export.
    QStringList entradas;
    for (QAction *a : g->actions())
        entradas << a->objectName();
    EXPECT_EQ(entradas, (QStringList{"actExportar", "actGraficoPreco"}));
    EXPECT_EQ(g->contextMenuPolicy(), Qt::ActionsContextMenu);

    transporte->expect(QStringLiteral("GetHistoricoPreco"),
                       tela::historicoPreco({{"10", d0, 10.25}, {"10", d1, 10.0}}));
    bool viu = false;
    script.modal(QStringLiteral("frmGraficoPreco"), [&](QWidget *w) {
        auto *v = w->findChild<QChartView *>(QStringLiteral("chtPreco"));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->chart()->title(), QStringLiteral("Arroz – Regiao 001"));
        QMap<QString, QList<QPointF>> s;
        for (QAbstractSeries *serie : v->chart()->series())
            s.insert(serie->name(), qobject_cast<QLineSeries *>(serie)->points());
        ASSERT_EQ(s.keys(), (QList<QString>{"Fornecedor 10", "Fornecedor 20", "Preço Objetivo"}));
        // The prices of the orders are dated by the start of the period the list was asked for.
        const qreal hoje = ms(DateTime::fromDate(2026, 12, 6));
        EXPECT_EQ(s["Fornecedor 10"], (QList<QPointF>{{ms(d0), 10.25}, {ms(d1), 10}, {hoje, 11}}));
        EXPECT_EQ(s["Fornecedor 20"], (QList<QPointF>{{hoje, 12.5}}));
        EXPECT_EQ(s["Preço Objetivo"], (QList<QPointF>{{ms(d0), 9.8}, {hoje, 9.8}}));
        viu = true;
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnFechar")), Qt::LeftButton);
    });
    g->actions().at(1)->trigger();
    EXPECT_TRUE(viu);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadasHistorico(), (QStringList{"001|_10_20|P1|M1"}));

    // Opened again for the same product: drawn from what was read, nothing asked.
    viu = false;
    script.modal(QStringLiteral("frmGraficoPreco"), [&](QWidget *w) {
        auto *v = w->findChild<QChartView *>(QStringLiteral("chtPreco"));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->chart()->series().size(), 3);
        viu = true;
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnFechar")), Qt::LeftButton);
    });
    g->actions().at(1)->trigger();
    EXPECT_TRUE(viu);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadasHistorico().size(), 1);

    // The list read again: the store's quotations may have changed, so they are asked again.
    transporte->expect(QStringLiteral("GetPedColeta"),
                       tela::resultado(tela::pedidos({{"0001", "00000001", "10", "001", "500"},
                                                      {"0001", "00000002", "20", "001", "500"}})));
    transporte->expect(QStringLiteral("GetItemPedCol"), item(11, 9.8));
    QTest::mouseClick(tela->sbtVerificar, Qt::LeftButton);
    transporte->expect(QStringLiteral("GetHistoricoPreco"), tela::historicoPreco({{"20", d1, 12.0}}));
    viu = false;
    script.modal(QStringLiteral("frmGraficoPreco"), [&](QWidget *w) {
        auto *v = w->findChild<QChartView *>(QStringLiteral("chtPreco"));
        ASSERT_NE(v, nullptr);
        QMap<QString, QList<QPointF>> s;
        for (QAbstractSeries *serie : v->chart()->series())
            s.insert(serie->name(), qobject_cast<QLineSeries *>(serie)->points());
        EXPECT_EQ(s["Fornecedor 10"], (QList<QPointF>{{ms(DateTime::fromDate(2026, 12, 6)), 11}}));
        EXPECT_EQ(s["Fornecedor 20"], (QList<QPointF>{{ms(d1), 12}}));
        viu = true;
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnFechar")), Qt::LeftButton);
    });
    tela->dbgItemPedCol->setFocus(Qt::MouseFocusReason);
    tela->actGraficoPreco->trigger();
    EXPECT_TRUE(viu);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadasHistorico(), (QStringList{"001|_10_20|P1|M1", "001|_10_20|P1|M1"}));
}

// From the second order: its own item's price and no target (it has none), the first order's price
// from the items read before; the order of another request in the region is not drawn.
TEST_F(TelaGrafico, DoSegundoPedidoComOsItensJaLidos)
{
    abre();
    periodo();
    carrega(tela::resultado(tela::pedidos({{"0001", "00000001", "10", "001", "500"},
                                           {"0001", "00000002", "20", "001", "500"},
                                           {"0001", "00000004", "40", "001", "600"}})),
            item(11, 9.8));
    transporte->expect(QStringLiteral("GetItemPedCol"), item(12.5, Variant()));
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    ASSERT_EQ(tela->cdsPedColeta->fieldByName("CDFORNECED").asString().trimmed(), QStringLiteral("20"));

    transporte->expect(QStringLiteral("GetHistoricoPreco"), tela::historicoPreco({}));
    bool viu = false;
    script.modal(QStringLiteral("frmGraficoPreco"), [&](QWidget *w) {
        auto *v = w->findChild<QChartView *>(QStringLiteral("chtPreco"));
        ASSERT_NE(v, nullptr);
        QMap<QString, QList<QPointF>> s;
        for (QAbstractSeries *serie : v->chart()->series())
            s.insert(serie->name(), qobject_cast<QLineSeries *>(serie)->points());
        const qreal dia = ms(DateTime::fromDate(2026, 12, 6));
        EXPECT_EQ(s, (QMap<QString, QList<QPointF>>{{"Fornecedor 10", {{dia, 11}}},
                                                    {"Fornecedor 20", {{dia, 12.5}}}}));
        viu = true;
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnFechar")), Qt::LeftButton);
    });
    tela->dbgItemPedCol->setFocus(Qt::MouseFocusReason);
    tela->actGraficoPreco->trigger();
    EXPECT_TRUE(viu);
    EXPECT_TRUE(script.done());
    // Only the request's orders in the region: 40 is of another request.
    EXPECT_EQ(chamadasHistorico(), (QStringList{"001|_10_20|P1|M1"}));
}
