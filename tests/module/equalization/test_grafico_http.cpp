// The equalization's price chart over the real HTTP transport and the demo store: switched on at a
// cell whose supplier quoted the product before (three older quotations added), every supplier of
// the region has its line through the store's last quotations to its price in the analysis, read
// in one call, and moving to the variation column of the same cell asks the server nothing more.
#include "telahttp.h"

#include "core/equalizacao.h"
#include "framework/dateeditplus.h"
#include "shell/graficopreco.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QLineSeries>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using Cli_sup03601::TfrmEqualizacaoForn;

namespace {

qreal ms(const QDate &d)
{
    return qreal(sup::DateTime::fromQDate(d).toQDateTime().toMSecsSinceEpoch());
}

class GraficoHttp : public equalizacao::TelaHttp
{
protected:
    // The store's last 12 quotations of a supplier with a price (of the brand, when there is one),
    // oldest first: start of validity and price.
    QList<QPointF> cotacoes(const QString &forn, const QString &prod, const QString &reg,
                            const QString &marca)
    {
        QSqlQuery q(store->connection());
        q.prepare(QStringLiteral(
            "SELECT VRCOLEPRECO, DTINIVALCOLE FROM COLEPRECO WHERE CDFORNECED = ? AND CDPRODUTO = ? AND "
            "CDREGIAO = ? AND (CDMARCA = ? OR ? = '') AND VRCOLEPRECO > 0 ORDER BY DTCOLEPRECO DESC, "
            "LENGTH(NRCOLEPRECO) DESC, NRCOLEPRECO DESC, CDFILIAL LIMIT 12"));
        for (const QString &v : {forn, prod, reg, marca, marca})
            q.addBindValue(v);
        EXPECT_TRUE(q.exec());
        QList<QPointF> r;
        while (q.next())
            r.prepend({ms(q.value(1).toDate()), q.value(0).toDouble()});
        q.finish();
        return r;
    }
    // Three quotations of the supplier before its last one, a week apart, each a little dearer.
    void cotacoesAnteriores(const QString &forn, const QString &prod, const QString &reg)
    {
        QSqlQuery q(store->connection());
        for (int k = 1; k <= 3; ++k) {
            q.prepare(QStringLiteral(
                "INSERT INTO COLEPRECO (CDFILIAL, NRCOLEPRECO, NRPEDIDOCOL, NRPEDCOLETA, CDFORNECED, "
                "CDREGIAO, "
                "CDPRODUTO, CDMARCA, VRCOLEPRECO, VRECONCOLEPRECO, DTCOLEPRECO, DTINIVALCOLE, DTFINVALCOLE) "
                "SELECT CDFILIAL, ?, NRPEDIDOCOL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
                "VRCOLEPRECO + ?, VRECONCOLEPRECO, ?, ?, ? FROM COLEPRECO WHERE CDFORNECED = ? AND "
                "CDPRODUTO = ? AND CDREGIAO = ? AND VRCOLEPRECO > 0 ORDER BY DTCOLEPRECO DESC LIMIT 1"));
            const QDate d = QDate(2026, 1, 5).addDays(7 * k);
            for (const QVariant &v :
                 QVariantList{QStringLiteral("H%1").arg(k), 0.25 * k, QDateTime(d, QTime(9, 0)), d,
                              d.addDays(6), forn, prod, reg})
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        q.finish();
    }
    // The methods the server was asked for since its log had that many lines.
    QStringList metodos(qsizetype desde)
    {
        QStringList m;
        const QStringList log = servidor->log();
        for (qsizetype i = desde; i < log.size(); ++i)
            if (const qsizetype p = log[i].indexOf(QLatin1String(" call ")); p >= 0)
                m << log[i].mid(p + 6).section(QLatin1Char(' '), 0, 0);
        return m;
    }
};

} // namespace

TEST_F(GraficoHttp, LinhasDosFornecedoresDaRegiaoPelaLoja)
{
    carregaEMarca(2);
    abre(false, [&](TfrmEqualizacaoForn *f) {
        sup::cube::DecisionSource *s = f->desAnalise;
        // The first price cell of a real product whose supplier quoted it before.
        int col = -1, row = -1;
        for (int c = 0; c < s->columnCount() && col < 0; ++c) {
            if (s->columnValue(2, c) != Cli_sup03601::kTipoPreco)
                continue;
            for (int r = 0; r < s->rowCount() && col < 0; ++r) {
                QString nome, cdProd, cdMarca, nmMarca, cdReg, nmReg, cdForn, nmForn;
                if (Cli_sup03601::ehPseudoProduto(s->rowValue(0, r)))
                    continue;
                Cli_sup03601::separaProduto(s->rowValue(0, r), nome, cdProd, cdMarca, nmMarca);
                Cli_sup03601::separaCodNome(s->columnValue(0, c), cdReg, nmReg);
                Cli_sup03601::separaCodNome(s->columnValue(1, c), cdForn, nmForn);
                if (f->tabelas.precoUnitario(s->columnValue(0, c), s->columnValue(1, c), s->rowValue(0, r)) >
                        0 &&
                    !cotacoes(cdForn, cdProd, cdReg, cdMarca).isEmpty()) {
                    col = c;
                    row = r;
                }
            }
        }
        ASSERT_GE(col, 0) << "no supplier of the analysis quoted before";
        sup::TNewDecisionGrid *g = f->degAnalise;
        g->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        while (g->col() < col)
            QTest::keyClick(g, Qt::Key_Right);
        while (g->row() < row)
            QTest::keyClick(g, Qt::Key_Down);
        ASSERT_EQ(qMakePair(g->col(), g->row()), qMakePair(col, row));
        // What the chart should show, from the store and the analysis.
        const QString regiao = s->columnValue(0, col), produto = s->rowValue(0, row);
        QString nome, cdProd, cdMarca, nmMarca, cdReg, nmReg, cdFornCelula, nmFornCelula;
        Cli_sup03601::separaProduto(produto, nome, cdProd, cdMarca, nmMarca);
        Cli_sup03601::separaCodNome(regiao, cdReg, nmReg);
        Cli_sup03601::separaCodNome(s->columnValue(1, col), cdFornCelula, nmFornCelula);
        cotacoesAnteriores(cdFornCelula, cdProd, cdReg);

        const qsizetype inicio = servidor->log().size();
        QTest::mouseClick(f->sbtGrafico, Qt::LeftButton);
        ASSERT_FALSE(f->panGrafico->isHidden());

        QList<QPair<QString, QList<QPointF>>> esperado, visto;
        // The prices on screen are dated by the start of the period the list was asked for.
        const qreal hoje = ms(tela->depDataIni->GetDate().toQDateTime().date());
        for (QAbstractSeries *serie : f->chtPreco->chart()->series()) {
            if (serie->name() == Cli_sup03601::kSeriePrecoObjetivo)
                continue;
            visto.append({serie->name(), qobject_cast<QLineSeries *>(serie)->points()});
        }
        const QStringList fornecedores = f->tabelas.fornecedoresDaRegiao(regiao);
        ASSERT_GT(fornecedores.size(), 1);
        for (const QString &fv : fornecedores) {
            QString cdForn, nmForn;
            Cli_sup03601::separaCodNome(fv, cdForn, nmForn);
            QList<QPointF> pontos = cotacoes(cdForn.trimmed(), cdProd, cdReg, cdMarca);
            if (cdForn.trimmed() == cdFornCelula.trimmed()) {
                EXPECT_GE(pontos.size(), 4) << "the three older quotations and the last";
            }
            const double atual = f->tabelas.precoUnitario(regiao, fv, produto);
            if (atual > 0)
                pontos.append({hoje, atual});
            if (!pontos.isEmpty())
                esperado.append({nmForn.trimmed(), pontos});
        }
        EXPECT_EQ(visto, esperado);
        // One question for all the suppliers of the region.
        EXPECT_EQ(metodos(inicio), QStringList{QStringLiteral("GetHistoricoPreco")});

        // The variation column of the same cell: drawn from what was read, nothing asked.
        const qsizetype depoisDeLigar = servidor->log().size();
        QTest::keyClick(g, Qt::Key_Right);
        EXPECT_EQ(metodos(depoisDeLigar), QStringList());
        QTest::mouseClick(f->sbtGrafico, Qt::LeftButton);
        EXPECT_TRUE(f->panGrafico->isHidden());
    });
    EXPECT_TRUE(script.done());
}
