// The equalization walked as a buyer walks it in one sitting, over the real HTTP transport with
// the demo store and a real SMTP server on loopback: from the main screen the marked orders'
// equalization is opened; a price is changed with a digit typed on its cell, seen red with the
// supplier's total following, its history read; the change is confirmed and the supplier told
// through the branch's SMTP; a second change is confirmed and told by simple mail (msmtp); a third
// is cancelled; the marked orders are printed; the screen is closed and opened again.
#include "grade.h"
#include "telahttp.h"

#include "core/avisoalteracao.h"
#include "core/format.h"
#include "core/weeks.h"
#include "equalization/Cli_sup03602.h"
#include "equalization/Cli_sup03604.h"
#include "framework/numberedit.h"
#include "reports/Cli_sup03606.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cmath>

using namespace equalizacao;

namespace {

const QString kAssunto = QStringLiteral("Pedido de Coleta - Confirmação de Alteração de Preços");

// A price cell of the analysis with what its row of cdsStringList says of it.
struct Celula
{
    QString cocRegiao, cocForneced, cocProduto;
    QString cdFilial, nrPedColeta, cdRegiao, cdForneced, cdProduto, cdMarca;
    double preco = 0, qtd = 0;
};

class PercursoHttp : public TelaHttpComCorreio
{
protected:
    // Every priced cell of a real product, in the grid's order (by column, then row).
    static QList<Celula> celulas(TfrmEqualizacaoForn *f)
    {
        QList<Celula> out;
        sup::cube::DecisionSource *s = f->desAnalise;
        sup::ClientDataSet &ds = *f->cdsStringList;
        const auto v = [&ds](int r, const char *c) {
            return ds.valueAt(r, ds.fieldByName(QString::fromLatin1(c)).index());
        };
        for (int c = 0; c < s->columnCount(); ++c) {
            if (s->columnValue(2, c) != Cli_sup03601::kTipoPreco)
                continue;
            for (int r = 0; r < s->rowCount(); ++r) {
                if (Cli_sup03601::ehPseudoProduto(s->rowValue(0, r)))
                    continue;
                const int i = ds.findRow(QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO"),
                                         {s->columnValue(0, c), s->columnValue(1, c), s->rowValue(0, r),
                                          Cli_sup03601::kTipoPreco});
                if (i < 0 || v(i, "PRECOUNIT").toDouble() <= 0)
                    continue;
                Celula e;
                e.cocRegiao = s->columnValue(0, c);
                e.cocForneced = s->columnValue(1, c);
                e.cocProduto = s->rowValue(0, r);
                e.cdFilial = v(i, "CDFILIAL").toString();
                e.nrPedColeta = v(i, "NRPEDCOLETA").toString();
                e.cdRegiao = v(i, "CDREGITMAP").toString();
                e.cdForneced = v(i, "CDFORNITMAP").toString();
                e.cdProduto = v(i, "CDPRODITMAP").toString();
                e.cdMarca = v(i, "CDMARCITMAP").toString();
                e.preco = v(i, "PRECOUNIT").toDouble();
                e.qtd = v(i, "QTDMAIOR").toDouble();
                out << e;
            }
        }
        return out;
    }
    // Where a cell is now: the grid is rebuilt by every load.
    static QPair<int, int> posicao(TfrmEqualizacaoForn *f, const Celula &c)
    {
        return {f->desAnalise->columnAt({c.cocRegiao, c.cocForneced, Cli_sup03601::kTipoPreco}),
                f->desAnalise->rowAt({c.cocProduto, QStringLiteral("A")})};
    }
    static int linhaEscolhido(TfrmEqualizacaoForn *f)
    {
        for (int r = 0; r < f->desAnalise->rowCount(); ++r)
            if (f->desAnalise->rowValue(0, r) == Cli_sup03601::kEscolhido)
                return r;
        return -1;
    }
    // The supplier's last earlier quotation of the product in the region: price and validity.
    struct Cotacao
    {
        double preco = 0;
        QDate ini, fin;
    };
    Cotacao ultimaCotacao(const Celula &c)
    {
        QSqlQuery q(store->connection());
        q.prepare(QStringLiteral(
            "SELECT VRCOLEPRECO, DTINIVALCOLE, DTFINVALCOLE FROM COLEPRECO WHERE CDFORNECED = ? "
            "AND CDPRODUTO = ? AND CDREGIAO = ? ORDER BY DTCOLEPRECO DESC, "
            "LENGTH(NRCOLEPRECO) DESC, NRCOLEPRECO DESC, CDFILIAL LIMIT 1"));
        q.addBindValue(c.cdForneced.trimmed());
        q.addBindValue(c.cdProduto.trimmed());
        q.addBindValue(c.cdRegiao.trimmed());
        EXPECT_TRUE(q.exec());
        Cotacao r;
        if (q.next())
            r = {q.value(0).toDouble(), q.value(1).toDate(), q.value(2).toDate()};
        return r;
    }
    // The item in the store: price | changed mark | justification.
    QString itemNaLoja(const Celula &c)
    {
        const QVariant v =
            valor(QStringLiteral(
                      "SELECT VRITEMPEDCOL || '|' || COALESCE(IDITEMPEDCOLALT, '') || '|' || "
                      "COALESCE(DSJUSTITPEDCOL, '') FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = "
                      "? AND CDFORNECED = ? AND CDREGIAO = ? AND CDPRODUTO = ? AND CDMARCA = ?"),
                  {c.cdFilial, c.nrPedColeta, c.cdForneced, c.cdRegiao, c.cdProduto, c.cdMarca});
        const QStringList p = v.toString().split(QLatin1Char('|'));
        return p.size() == 3 ? QStringLiteral("%1|%2|%3")
                                   .arg(sup::FloatToStr(p[0].toDouble()), p[1].trimmed(), p[2].trimmed())
                             : v.toString();
    }
    QString doPedido(const Celula &c, const char *campo)
    {
        const int r = tela->cdsPedColeta->findRow(QStringLiteral("CDFILIAL;NRPEDCOLETA;CDREGIAO;CDFORNECED"),
                                                  {c.cdFilial, c.nrPedColeta, c.cdRegiao, c.cdForneced});
        EXPECT_GE(r, 0);
        return r < 0 ? QString()
                     : tela->cdsPedColeta
                           ->valueAt(r, tela->cdsPedColeta->fieldByName(QString::fromLatin1(campo)).index())
                           .toString();
    }
    // A received message as to|cc|subject|last body line.
    static QString recebida(const QJsonObject &m)
    {
        QStringList para, copias;
        for (const QJsonValue &v : m.value(QStringLiteral("to")).toArray())
            para << v.toString();
        for (const QJsonValue &v : m.value(QStringLiteral("cc")).toArray())
            copias << v.toString();
        QStringList linhas = m.value(QStringLiteral("body")).toString().split(QLatin1Char('\n'));
        while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty())
            linhas.removeLast();
        return QStringList{para.join(QLatin1Char(',')), copias.join(QLatin1Char(',')),
                           m.value(QStringLiteral("subject")).toString(),
                           linhas.size() >= 3 ? linhas.at(linhas.size() - 3).trimmed() : QString(),
                           linhas.isEmpty() ? QString() : linhas.last().trimmed()}
            .join(QLatin1Char('|'));
    }
    // The message the notice writes for a changed cell.
    QString esperada(const Celula &c, const QString &para, const QString &copias, double depois)
    {
        const Cli_sup03601::ItemAviso a =
            Cli_sup03601::separaItemAviso(c.cocRegiao, c.cocForneced, c.cocProduto);
        return QStringList{para, copias, kAssunto, QStringLiteral("Número:  ") + doPedido(c, "NRPEDGRID"),
                           QStringLiteral("Produto: teste ") + a.nmProduto + QLatin1Char('-') + a.nmMarca +
                               QStringLiteral(" Preço Antes/Preço Depois: ") + sup::FloatToStr(c.preco) +
                               QLatin1Char('/') + sup::FloatToStr(depois)}
            .join(QLatin1Char('|'));
    }

    // The unit-price dialog as the buyer fills it: what it shows first, the keys typed after (the
    // whole text replaced unless the dialog opened with a typed digit), Enter; then the
    // justification typed and confirmed with Ctrl+Enter, or the justification cancelled.
    void precoPelosDialogos(const QString &mostra, const QString &teclas, const QString &justificativa)
    {
        script.modal(QStringLiteral("frmPrecoUnit"), [=](QWidget *w) {
            auto *d = qobject_cast<TfrmPrecoUnit *>(w);
            ASSERT_NE(d, nullptr);
            QTRY_VERIFY(d->nedPrecoUnit->hasFocus());
            EXPECT_EQ(d->nedPrecoUnit->text(), mostra);
            if (d->nedPrecoUnit->hasSelectedText())
                QTest::keyClick(d->nedPrecoUnit, Qt::Key_Backspace);
            QTest::keyClicks(d->nedPrecoUnit, teclas);
            QTest::keyClick(d->nedPrecoUnit, Qt::Key_Return);
        });
        script.modal(QStringLiteral("frmObservJust"), [=](QWidget *w) {
            auto *j = qobject_cast<TfrmObservJust *>(w);
            ASSERT_NE(j, nullptr);
            QTRY_VERIFY(j->memObserv->hasFocus());
            QTest::keyClicks(j->memObserv, justificativa);
            QTest::keyClick(j->memObserv, Qt::Key_Return, Qt::ControlModifier);
        });
    }
    // The buyer goes to the cell with the keys, which scroll it into view, and double-clicks it.
    static void duploClique(TfrmEqualizacaoForn *f, QPair<int, int> p)
    {
        ASSERT_NO_FATAL_FAILURE(vaiPara(f, p));
        sup::TNewDecisionGrid *g = f->degAnalise;
        const QRect r = g->cellRect(p.first, p.second);
        ASSERT_TRUE(g->viewport()->rect().contains(r.center()));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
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
    // Answers to the notice's questions; simple mail goes through msmtp to the sink.
    void avisa(bool smtp)
    {
        script.yes(QStringLiteral(
            "Deseja enviar e-mail aos fornecedores informando-os sobre alterações de preços?"));
        if (smtp)
            script.yes(QStringLiteral("Deseja utilizar SMTP da filial para enviar e-mail?"));
        else
            script.no(QStringLiteral("Deseja utilizar SMTP da filial para enviar e-mail?"));
    }
};

TEST_F(PercursoHttp, AlteraConfirmaAvisaCancelaImprimeFechaEReabre)
{
    if (!correioSimplesPeloMsmtp())
        GTEST_SKIP() << "msmtp is not installed (scripts/bootstrap installs it)";

    ASSERT_NO_FATAL_FAILURE(carregaEMarca(1));
    const int nMarcados = marcados();
    ASSERT_GT(nMarcados, 1);
    // Marking walked the whole list: the main screen holds the items of every order it showed.
    ASSERT_GT(tela->vCacheItens.count(), 1);

    Celula a, b, c;
    double novoA = 0, novoB = 0, novoC = 0;
    QString justA = QStringLiteral("Frete incluso no valor"),
            justB = QStringLiteral("Negociado por telefone");
    QString lista;
    Pintura depoisDaConfirmacao;
    abre(true, [&](TfrmEqualizacaoForn *f) {
        const QList<Celula> todas = celulas(f);
        ASSERT_GE(todas.size(), 3);
        // a: a cell whose supplier quoted the product before (its history has a last quotation);
        // b: another supplier's order; c: a third cell of yet another row.
        Cotacao cotA;
        for (const Celula &e : todas) {
            cotA = ultimaCotacao(e);
            if (cotA.preco > 0 && posicao(f, e).second + 1 < f->desAnalise->rowCount()) {
                a = e;
                break;
            }
        }
        ASSERT_GT(cotA.preco, 0) << "no supplier of the analysis quoted before";
        for (const Celula &e : todas)
            if (e.cdForneced != a.cdForneced) {
                b = e;
                break;
            }
        ASSERT_FALSE(b.cdForneced.isEmpty());
        for (const Celula &e : todas)
            if (e.cocProduto != a.cocProduto && e.cocProduto != b.cocProduto) {
                c = e;
                break;
            }
        ASSERT_FALSE(c.cdForneced.isEmpty());
        // a's order has addresses of its own; b's order none, so its supplier's are used.
        executa(QStringLiteral("UPDATE PEDCOLETA SET DSEMAILPEDCOLFO = 'pedido@a.test', DSMAILPEDCOLCOP = "
                               "'c1@a.test;c2@a.test' WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED "
                               "= ? AND CDREGIAO = ?"),
                {a.cdFilial, a.nrPedColeta, a.cdForneced, a.cdRegiao});
        executa(QStringLiteral("UPDATE PEDCOLETA SET DSEMAILPEDCOLFO = NULL, DSMAILPEDCOLCOP = NULL WHERE "
                               "CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?"),
                {b.cdFilial, b.nrPedColeta, b.cdForneced, b.cdRegiao});
        executa(QStringLiteral("UPDATE FORNECEDOR SET DSEMAILCOT = 'cotacao@b.test', DSMAILCOTCOP = "
                               "'v@b.test,g@b.test' WHERE CDFORNECED = ?"),
                {b.cdForneced});
        const Pintura carregada = pinta(f);
        // Loaded: the buyer works with the normal cursor.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(f->sbtConfirmar->isEnabled());
        EXPECT_TRUE(f->sbtImprimir->isEnabled());

        // 1. A digit typed on a's cell starts the new price; "." types the decimal comma.
        novoA = std::fabs(a.preco - 12.75) < 1e-9 ? 13.75 : 12.75;
        const QPair<int, int> pa = posicao(f, a);
        ASSERT_NO_FATAL_FAILURE(vaiPara(f, pa));
        const int escolhido = linhaEscolhido(f);
        ASSERT_GE(escolhido, 0);
        const double totalAntes = sup::FormattedToFloat(f->degAnalise->drawnCell(pa.first, escolhido).text);
        precoPelosDialogos(QStringLiteral("1"),
                           novoA == 12.75 ? QStringLiteral("2.75") : QStringLiteral("3.75"), justA);
        QTest::keyClick(f->degAnalise, Qt::Key_1);
        ASSERT_TRUE(script.done());
        const sup::DecisionDrawCell celA = f->degAnalise->drawnCell(pa.first, pa.second);
        EXPECT_EQ(celA.text, sup::FormatFloat("#,##0.00000", novoA));
        EXPECT_EQ(celA.color, QColor(255, 0, 0));
        EXPECT_NEAR(sup::FormattedToFloat(f->degAnalise->drawnCell(pa.first, escolhido).text),
                    totalAntes + (novoA - a.preco) * a.qtd, 1e-5);
        EXPECT_EQ(qMakePair(f->degAnalise->col(), f->degAnalise->row()), qMakePair(pa.first, pa.second + 1));
        EXPECT_TRUE(f->sbtConfirmar->isEnabled());
        EXPECT_TRUE(f->sbtCancelar->isEnabled());
        EXPECT_FALSE(f->sbtImprimir->isEnabled());

        // 2. Back on the cell, the history: the last quotation and the new price's variation.
        QTest::keyClick(f->degAnalise, Qt::Key_Up);
        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        ASSERT_FALSE(f->panVisual->isHidden());
        EXPECT_EQ(qMakePair(f->degAnalise->col(), f->degAnalise->row()), pa);
        const QString produtoA = f->edtProduto->text();
        EXPECT_TRUE(produtoA.endsWith(
            Cli_sup03601::separaItemAviso(a.cocRegiao, a.cocForneced, a.cocProduto).nmProduto))
            << produtoA.toStdString();
        EXPECT_EQ(f->mnuHistorico->text(), QStringLiteral("Desabilitar Histórico"));
        EXPECT_EQ(f->nedPrUn_UltCot->text(), sup::FormatFloat("#,##0.00000", cotA.preco));
        EXPECT_EQ(f->edtValIni_UltCot->text(), cotA.ini.toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(f->edtValFin_UltCot->text(), cotA.fin.toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(f->edtSemIni_UltCot->text(),
                  QString::number(sup::NumeroSemana(sup::DateTime::fromQDate(cotA.ini))));
        EXPECT_EQ(f->nedVariacao->text(),
                  sup::FormatFloat("#,##0.00", (novoA - cotA.preco) / cotA.preco * 100));

        // 3. Confirmed, the supplier told through the branch's SMTP server.
        avisa(true);
        const qsizetype chamadas = servidor->log().size();
        QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
        ASSERT_TRUE(script.done());
        EXPECT_EQ(metodos(chamadas), (QStringList{"SetAltAnalise", "GetStringList", "GetHistorico"}));
        EXPECT_EQ(itemNaLoja(a), QStringLiteral("%1|S|%2").arg(sup::FloatToStr(novoA), justA));
        ASSERT_EQ(sink.messages().size(), 1);
        EXPECT_EQ(recebida(sink.messages().at(0)),
                  esperada(a, QStringLiteral("pedido@a.test"), QStringLiteral("c1@a.test,c2@a.test"), novoA));
        EXPECT_EQ(sink.messages().at(0).value(QStringLiteral("mail_from")).toString(),
                  QStringLiteral("demo@exemplo.test"));
        // Read again from the server: the confirmed price is the supplier's, still marked changed.
        EXPECT_EQ(f->cdsAltAnalise->changeCount(), 0);
        EXPECT_FALSE(f->sbtConfirmar->isEnabled());
        EXPECT_TRUE(f->sbtImprimir->isEnabled());
        const QPair<int, int> pa2 = posicao(f, a);
        EXPECT_EQ(f->degAnalise->drawnCell(pa2.first, pa2.second).text,
                  sup::FormatFloat("#,##0.00000", novoA));
        EXPECT_EQ(f->degAnalise->drawnCell(pa2.first, pa2.second).color, QColor(255, 0, 0));
        // The cursor stays on the buyer's cell, with its panel and history.
        EXPECT_EQ(qMakePair(f->degAnalise->col(), f->degAnalise->row()), pa2);
        EXPECT_EQ(f->edtProduto->text(), produtoA);
        EXPECT_EQ(f->nedPrUn_UltCot->text(), sup::FormatFloat("#,##0.00000", cotA.preco));
        EXPECT_EQ(f->nedVariacao->text(),
                  sup::FormatFloat("#,##0.00", (novoA - cotA.preco) / cotA.preco * 100));
        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        EXPECT_TRUE(f->panVisual->isHidden());

        // 4. A second change, double-clicked, confirmed and told by simple mail.
        novoB = std::round(b.preco * 90) / 100;
        if (std::fabs(novoB - b.preco) < 1e-9)
            novoB = b.preco + 1;
        precoPelosDialogos(sup::FormatFloat("0.00000", b.preco), sup::FloatToStr(novoB), justB);
        duploClique(f, posicao(f, b));
        ASSERT_TRUE(script.done());
        avisa(false);
        QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
        ASSERT_TRUE(script.done());
        EXPECT_EQ(itemNaLoja(b), QStringLiteral("%1|S|%2").arg(sup::FloatToStr(novoB), justB));
        ASSERT_EQ(sink.messages().size(), 2);
        EXPECT_EQ(recebida(sink.messages().at(1)),
                  esperada(b, QStringLiteral("cotacao@b.test"), QStringLiteral("v@b.test,g@b.test"), novoB));
        depoisDaConfirmacao = pinta(f);
        EXPECT_NE(depoisDaConfirmacao, carregada);

        // 5. A third change, cancelled: every cell as the last confirmation left it.
        const QString lojaC = itemNaLoja(c);
        novoC = c.preco + 2.5;
        precoPelosDialogos(sup::FormatFloat("0.00000", c.preco), sup::FloatToStr(novoC),
                           QStringLiteral("Proposta por e-mail"));
        const QPair<int, int> pc = posicao(f, c);
        duploClique(f, pc);
        ASSERT_TRUE(script.done());
        EXPECT_EQ(f->degAnalise->drawnCell(pc.first, pc.second).color, QColor(255, 0, 0));
        EXPECT_NE(pinta(f), depoisDaConfirmacao);
        script.yes(QStringLiteral("Confirma cancelamento das alterações?"));
        QTest::mouseClick(f->sbtCancelar, Qt::LeftButton);
        ASSERT_TRUE(script.done());
        EXPECT_EQ(pinta(f), depoisDaConfirmacao);
        EXPECT_EQ(f->cdsAltAnalise->changeCount(), 0);
        EXPECT_FALSE(f->sbtConfirmar->isEnabled());
        EXPECT_FALSE(f->sbtCancelar->isEnabled());
        EXPECT_EQ(itemNaLoja(c), lojaC);

        // 6. Print: the report opens over the server's list of the marked orders, dropped after.
        script.modal(QStringLiteral("frmPedColInt"), [&](QWidget *w) {
            auto *r = qobject_cast<TfrmPedColInt *>(w);
            ASSERT_NE(r, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(r));
            lista = Cli_sup03606::stNrListaPed;
            EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM LISTAPEDIMP WHERE NRLISTAPED = ?"), {lista})
                          .toInt(),
                      nMarcados);
            QTest::mouseClick(r->sbtFechar, Qt::LeftButton);
        });
        QTest::mouseClick(f->sbtImprimir, Qt::LeftButton);
        ASSERT_TRUE(script.done());
        ASSERT_FALSE(lista.isEmpty());
        EXPECT_EQ(
            valor(QStringLiteral("SELECT COUNT(*) FROM LISTAPEDIMP WHERE NRLISTAPED = ?"), {lista}).toInt(),
            0);

        // 7. Closed with its button: hidden, its tables and dialogs gone, the main screen's items
        // read again for the current order only.
        QTest::mouseClick(f->sbtFechar, Qt::LeftButton);
        EXPECT_FALSE(f->isVisible());
    });
    ASSERT_TRUE(script.done());
    auto *f = Cli_sup03601::frmEqualizacaoForn;
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->cdsStringList->active());
    EXPECT_FALSE(f->cdsAltAnalise->active());
    EXPECT_TRUE(f->stlCotacao.isEmpty());
    EXPECT_EQ(f->tabelas.linhas(), 0);
    EXPECT_EQ(Cli_sup03602::frmPrecoUnit, nullptr);
    EXPECT_EQ(tela->vCacheItens.count(), 1);
    // Both changes and the history lines in the store; the cancelled one left nothing.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE IDITEMPEDCOLALT = 'S'")).toInt(),
              2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBSITPEDCOL WHERE DSOBSRENEGOCIA LIKE "
                                   "'Alteração de preço: de %'"))
                  .toInt(),
              2);
    EXPECT_EQ(sink.messages().size(), 2);
    // On the main screen the buyer goes down the list to a's order: its items come from the
    // server again, with the confirmed price.
    tela->dbgPadrao->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0;
         i < tela->cdsPedColeta->recordCount() &&
         tela->cdsPedColeta->fieldByName(QStringLiteral("NRPEDCOLETA")).asString() != a.nrPedColeta;
         ++i)
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    ASSERT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("NRPEDCOLETA")).asString(), a.nrPedColeta);
    ASSERT_TRUE(tela->cdsItemPedCol->locate(QStringLiteral("CDPRODUTO;CDMARCA"), {a.cdProduto, a.cdMarca}));
    EXPECT_DOUBLE_EQ(tela->cdsItemPedCol->fieldByName(QStringLiteral("VRITEMPEDCOL")).asFloat(), novoA);

    // 8. Opened again: the same screen, fresh tables from the server with both prices confirmed.
    abre(true, [&](TfrmEqualizacaoForn *g) {
        EXPECT_EQ(g, f);
        EXPECT_GT(g->tabelas.linhas(), 0);
        EXPECT_EQ(g->stlCotacao, g->stlOldCotacao);
        EXPECT_EQ(g->cdsAltAnalise->changeCount(), 0);
        EXPECT_FALSE(g->sbtConfirmar->isEnabled());
        EXPECT_TRUE(g->sbtImprimir->isEnabled());
        EXPECT_TRUE(g->panVisual->isHidden());
        EXPECT_EQ(pinta(g), depoisDaConfirmacao);
        const struct
        {
            const Celula &celula;
            double preco;
            bool alterada;
        } vistas[] = {{a, novoA, true}, {b, novoB, true}, {c, c.preco, false}};
        for (const auto &v : vistas) {
            const QPair<int, int> p = posicao(g, v.celula);
            const sup::DecisionDrawCell d = g->degAnalise->drawnCell(p.first, p.second);
            EXPECT_EQ(d.text, sup::FormatFloat("#,##0.00000", v.preco));
            EXPECT_EQ(d.color == QColor(255, 0, 0), v.alterada) << d.text.toStdString();
        }
    });
    EXPECT_TRUE(script.done());
}

} // namespace
