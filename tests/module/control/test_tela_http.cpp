// The operations of the main screen over the real HTTP transport, against the server's methods on
// loopback and a SQLite store with the demo data: delete an order, compute the quantities to buy
// and see them in the item grid, duplicate two orders into next week with the duplication dialog
// and find them in the list, flag an item for renegotiation with an observation that is there
// when the dialog opens again; and all of it one after the other, as a buyer's morning.
#include "../telahttp.h"
#include "control/Cli_sup03600.h"
#include "core/format.h"
#include "core/listapedidos.h"
#include "core/operacoes.h"
#include "framework/adoibquery.h"
#include "framework/dateeditplus.h"
#include "framework/dbgrid.h"
#include "framework/kavrel.h"
#include "framework/mailservices.h"
#include "framework/maskedit.h"
#include "framework/numberedit.h"
#include "framework/promptscript.h"
#include "net/httptransport.h"
#include "operations/Cli_sup03603.h"
#include "operations/Cli_sup03605.h"
#include "operations/Cli_sup03612.h"
#include "operations/Cli_sup03613.h"
#include "package/sup036.h"
#include "support/lojademo.h"
#include "support/smtpsink.h"
#include "targetprice/Cli_sup03609.h"
#include "targetprice/Cli_sup03610.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <cmath>

namespace Cli_sup03600 {
// How a failing check names an order.
inline std::ostream &operator<<(std::ostream &os, const ChavePedido &k)
{
    // The parts are branch, order number, supplier, region and request number, separated by
    // slashes. It is declared in the namespace of the key so that the test library finds it by
    // argument lookup.
    return os << k.cdFilial.toStdString() << '/' << k.nrPedColeta.toStdString() << '/'
              << k.cdForneced.toStdString() << '/' << k.cdRegiao.toStdString() << '/'
              << k.nrPedidoCol.toStdString();
}
} // namespace Cli_sup03600

// Texts in failure messages as text, not bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using Cli_sup03600::ChavePedido;
using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

// The branches' SMTP password of the store, which the SMTP sink of the e-mail tests takes.
const QString kSenhaSmtp = QStringLiteral("smtp-da-filial-3600");

// An item as the grid shows it, with the keys of its row.
struct Item
{
    // Taken from the dataset, while the text of the quantity comes from the grid's model; the
    // tests can then check that what is shown matches what is held.
    QString produto, marca;
    QString quantidadeNaGrade; // the text of the "Qtde. a Comprar" cell
    // The price is VRITEMPEDCOL and the target price VRPRECOOBJETIVO. Duplicating an order keeps
    // the second and sets the first to 0, so the two are kept apart.
    double quantidade = 0, preco = 0, objetivo = 0;
};

class TelaHttp : public telahttp::TelaPrincipalHttp
{
protected:
    TelaHttp() : TelaPrincipalHttp(QDate(2026, 12, 1)) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(abreLoja(kSenhaSmtp));
        sobeServidor();
        // The main screen's connection and the duplication dialog's own both log in over HTTP.
        entra(servidor->port(),
              [](sup::KavrelSession &k) { k.productPicture = QStringLiteral("99.999.9999;1;_"); });
        ASSERT_NO_FATAL_FAILURE(abreTelaPrincipal());
    }
    void TearDown() override
    {
        if (Cli_sup03613::frmDuplica)
            Cli_sup03613::frmDuplica->free();
        sup::flushDeferredDeletes();
        TelaPrincipalHttp::TearDown();
    }

    // The validity filter on the week of the Monday; leaving the filters loads the list.
    void carregaSemana(const QDate &inicio) { carregaValidade(inicio, inicio.addDays(6)); }
    void carregaSemana() { carregaSemana(segunda); }

    // The first column of the first row of a query on the store.
    QVariant valor(const QString &sql, const QVariantList &v)
    {
        QSqlQuery q(store->connection());
        q.prepare(sql);
        for (const QVariant &x : v)
            q.addBindValue(x);
        EXPECT_TRUE(q.exec() && q.next()) << sql.toStdString();
        return q.value(0);
    }
    qint64 conta(const QString &sql, const QVariantList &v) { return valor(sql, v).toLongLong(); }
    // The list's highlight is on its current row and the item grid shows that order's items.
    void itensSeguemALinhaAtual(const char *onde)
    {
        SCOPED_TRACE(onde);
        sup::ClientDataSet &p = *tela->cdsPedColeta;
        EXPECT_EQ(tela->dbgPadrao->currentIndex().row(), p.currentRow());
        QSqlQuery q(store->connection());
        q.prepare(QStringLiteral(
            "SELECT DISTINCT CDPRODUTO FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ? "
            "AND CDFORNECED = ? AND CDREGIAO = ? ORDER BY CDPRODUTO"));
        for (const char *c : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"})
            q.addBindValue(p.fieldByName(QString::fromLatin1(c)).asString());
        ASSERT_TRUE(q.exec());
        QStringList naLoja, naTela;
        while (q.next())
            naLoja << q.value(0).toString();
        const int f = tela->cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).index();
        for (int r = 0; r < tela->cdsItemPedCol->recordCount(); ++r)
            naTela << tela->cdsItemPedCol->valueAt(r, f).toString();
        naTela.removeDuplicates();
        naTela.sort();
        EXPECT_EQ(naTela, naLoja) << "items of another order under row " << p.currentRow();
    }
    double soma(const QString &sql, const QVariantList &v) { return valor(sql, v).toDouble(); }
    QSet<QString> numerosDePedido()
    {
        QSet<QString> s;
        QSqlQuery q(store->connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT DISTINCT NRPEDIDOCOL FROM PEDCOLETA")));
        while (q.next())
            s.insert(q.value(0).toString());
        return s;
    }
    // Quantity of every item of every order but the listed ones, in key order.
    QStringList quantidadesFora(const QList<ChavePedido> &listados)
    {
        QStringList out;
        QSqlQuery q(store->connection());
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, QTPRODPEDCOL "
            "FROM ITPEDCOLETA ORDER BY 1, 2, 3, 4, 5, 6")));
        while (q.next()) {
            bool listado = false;
            for (const ChavePedido &k : listados)
                listado = listado ||
                          (k.cdFilial == q.value(0).toString() && k.nrPedColeta == q.value(1).toString() &&
                           k.cdForneced == q.value(2).toString() && k.cdRegiao == q.value(3).toString());
            if (!listado)
                out << QStringList{q.value(4).toString(), q.value(5).toString(), q.value(6).toString()}.join(
                    QLatin1Char('|'));
        }
        return out;
    }
    // Product and brand of every item of the order in the store, sorted.
    QStringList produtosDoPedido(const ChavePedido &k)
    {
        QStringList out;
        QSqlQuery q(store->connection());
        q.prepare(QStringLiteral(
            "SELECT CDPRODUTO, CDMARCA FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ? "
            "AND CDFORNECED = ? AND CDREGIAO = ? ORDER BY 1, 2"));
        for (const QString &v : {k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao})
            q.addBindValue(v);
        EXPECT_TRUE(q.exec());
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        return out;
    }
    static QString campo(sup::ClientDataSet *ds, const char *nome)
    {
        return ds->fieldByName(QString::fromLatin1(nome)).asString();
    }
    // The week's list, down by keys to the first order whose items may be flagged.
    void paraUmPedidoNegociavel()
    {
        carregaSemana();
        ASSERT_FALSE(tela->cdsPedColeta->isEmpty());
        for (int i = 0; i < tela->cdsPedColeta->recordCount() &&
                        !Cli_sup03600::podeAlternarNegociacao(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA"));
             ++i)
            QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
        ASSERT_TRUE(Cli_sup03600::podeAlternarNegociacao(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA")));
    }
    ChavePedido atual() const { return Cli_sup03600::chaveAtual(*tela->cdsPedColeta); }
    int linhaDe(const ChavePedido &k) const
    {
        return tela->cdsPedColeta->findRow(QStringLiteral("CDFILIAL;NRPEDCOLETA;CDFORNECED;CDREGIAO"),
                                           {k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao});
    }
    // A click on the order's number in the list, as a person picks a row.
    void vaiPara(const ChavePedido &k)
    {
        const int linha = linhaDe(k);
        ASSERT_GE(linha, 0) << "not in the list: " << k;
        sup::DBGrid *g = tela->dbgPadrao;
        const QModelIndex i = g->model()->index(linha, g->columnOf(QStringLiteral("NRPEDGRID")));
        g->scrollTo(i);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
        ASSERT_EQ(atual(), k);
    }
    void marca(const ChavePedido &k)
    {
        ASSERT_NO_FATAL_FAILURE(vaiPara(k));
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
        ASSERT_EQ(campo(tela->cdsPedColeta, "IDMARCADO"), QStringLiteral("S"));
    }
    // Every row of the list, in the list's order.
    QList<ChavePedido> pedidosDaLista() const
    {
        QList<ChavePedido> out;
        sup::ClientDataSet &ds = *tela->cdsPedColeta;
        const sup::DataPacket p = ds.data();
        const auto col = [&p](const char *n) { return p.fieldIndex(QString::fromLatin1(n)); };
        for (const sup::VariantList &r : p.rows)
            out << ChavePedido{r.at(col("CDFILIAL")).toString(), r.at(col("NRPEDCOLETA")).toString(),
                               r.at(col("CDFORNECED")).toString(), r.at(col("CDREGIAO")).toString(),
                               r.at(col("NRPEDIDOCOL")).toString()};
        return out;
    }
    // The current order's items, row by row of the item grid.
    QList<Item> itensNaGrade()
    {
        QList<Item> out;
        sup::DBGrid *g = tela->dbgItemPedCol;
        sup::ClientDataSet &ds = *tela->cdsItemPedCol;
        EXPECT_EQ(g->model()->rowCount(), ds.recordCount());
        const int qtd = g->columnOf(QStringLiteral("QTPRODPEDCOL"));
        for (int r = 0; r < g->model()->rowCount(); ++r) {
            ds.goToRow(r);
            out << Item{campo(&ds, "CDPRODUTO"),
                        campo(&ds, "CDMARCA"),
                        g->model()->data(g->model()->index(r, qtd)).toString(),
                        ds.fieldByName(QStringLiteral("QTPRODPEDCOL")).asFloat(),
                        ds.fieldByName(QStringLiteral("VRITEMPEDCOL")).asFloat(),
                        ds.fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat()};
        }
        return out;
    }
    // The documented rule on the store's history: the region's purchases of the product in the
    // eight weeks before the period, a weekly average, times the period's weeks, rounded up.
    double quantidadeDaRegra(const ChavePedido &k, const QString &produto, const QDate &ini, int semanas)
    {
        const double comprado =
            soma(QStringLiteral("SELECT COALESCE(SUM(QTCOMPRADA), 0) FROM HISTCOMPRA WHERE CDFILIAL = ? AND "
                                "CDREGIAO = ? AND CDPRODUTO = ? AND DTHISTCOMPRA >= ? AND DTHISTCOMPRA <= ?"),
                 {k.cdFilial, k.cdRegiao, produto, ini.addDays(-56).toString(Qt::ISODate),
                  ini.addDays(-1).toString(Qt::ISODate)});
        return comprado <= 0 ? 0 : std::ceil(comprado / 8.0 * semanas);
    }
    // Two orders of the list of different requests (in the demo week, of different central
    // branches), the first with an item of a product that has history in its region (so that
    // the rule gives more than 0).
    std::pair<ChavePedido, ChavePedido> doisPedidosDeRequisicoesDiferentes()
    {
        const QList<ChavePedido> lista = pedidosDaLista();

        for (const ChavePedido &a : lista) {
            if (conta(QStringLiteral(
                          "SELECT COUNT(*) FROM ITPEDCOLETA I WHERE I.CDFILIAL = ? AND I.NRPEDCOLETA = ? "
                          "AND EXISTS (SELECT 1 FROM HISTCOMPRA H WHERE H.CDFILIAL = I.CDFILIAL AND "
                          "H.CDREGIAO = I.CDREGIAO AND H.CDPRODUTO = I.CDPRODUTO)"),
                      {a.cdFilial, a.nrPedColeta}) == 0)
                continue;
            for (const ChavePedido &b : lista)
                if (b.nrPedidoCol != a.nrPedidoCol)
                    return {a, b};
        }
        ADD_FAILURE() << "the demo list has no two requests";
        return {};
    }

    // --- The steps of a buyer, each checked ------------------------------------------------

    void excluiUmPedido()
    {
        // Deletes one order through the button and checks that the order and its items are gone
        // from the store and that the list is one row shorter.
        ASSERT_FALSE(tela->cdsPedColeta->isEmpty());
        // Serves as the limit of the search, tells whether the last order is about to go, and is
        // the number the new count is compared with.
        const int antes = tela->cdsPedColeta->recordCount();
        // Delete is on for an order that is not "NA".
        for (int i = 0; i < antes && !tela->sbtExcluir->isEnabled(); ++i)
            QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
        ASSERT_TRUE(tela->sbtExcluir->isEnabled());
        // The keys are read before the deletion, because afterwards the current row is another
        // order or there is none.
        const QString numero = campo(tela->cdsPedColeta, "NRPEDCOLETA");
        const QString filial = campo(tela->cdsPedColeta, "CDFILIAL");
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
        script.yes(QStringLiteral("Confirma exclusão"));
        // Deleting the only order leaves the list empty, which brings up one more box to confirm.
        if (antes == 1)
            script.ok(QString());
        QTest::mouseClick(tela->sbtExcluir, Qt::LeftButton);
        EXPECT_EQ(
            conta(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ?"),
                  {filial, numero}),
            0);
        // The items must go with the order; rows left behind would belong to nothing.
        EXPECT_EQ(
            conta(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ?"),
                  {filial, numero}),
            0);
        EXPECT_EQ(tela->cdsPedColeta->recordCount(), antes - 1);
        EXPECT_TRUE(script.done());
    }

    // Marks the two orders, computes, and checks every item of both in the grid and the store
    // against the rule; the other orders' items keep their quantities.
    void calculaQuantidades(const ChavePedido &a, const ChavePedido &b)
    {
        const QStringList foraAntes = quantidadesFora({a, b});
        // What each item of the two holds now: a quoted order's items and a product without
        // history keep it.
        const auto quantidadeGuardada = [this](const ChavePedido &k, const QString &produto,
                                               const QString &marca) {
            return soma(QStringLiteral("SELECT QTPRODPEDCOL FROM ITPEDCOLETA WHERE CDFILIAL = ? AND "
                                       "NRPEDCOLETA = ? AND CDPRODUTO = ? AND CDMARCA = ?"),
                        {k.cdFilial, k.nrPedColeta, produto, marca});
        };
        QHash<QString, double> antes;
        for (const ChavePedido &k : {a, b}) {
            QSqlQuery q(store->connection());
            q.prepare(
                QStringLiteral("SELECT CDPRODUTO, CDMARCA, QTPRODPEDCOL FROM ITPEDCOLETA WHERE CDFILIAL = ? "
                               "AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?"));
            for (const QString &v : {k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao})
                q.addBindValue(v);
            ASSERT_TRUE(q.exec());
            while (q.next())
                antes[k.nrPedColeta + QLatin1Char('|') + q.value(0).toString() + QLatin1Char('|') +
                      q.value(1).toString()] = q.value(2).toDouble();
        }
        ASSERT_NO_FATAL_FAILURE(marca(a));
        ASSERT_NO_FATAL_FAILURE(marca(b));
        script.expectMessage(
            sup::DialogType::Confirmation,
            QStringLiteral(
                "Deseja calcular a Quantidade a Comprar para os produtos dos pedidos selecionados?"),
            sup::ModalResult::Yes);
        script.expectInformation(QStringLiteral("Cálculo de quantidade a comprar concluído."));
        QTest::mouseClick(tela->sbtQtComprar, Qt::LeftButton);
        ASSERT_TRUE(script.done());
        EXPECT_FALSE(tela->cdsQtdAComp->isEmpty());

        const QDate ini = tela->depDataIni->GetDate().date();
        const int semanas = static_cast<int>((ini.daysTo(tela->depDataFin->GetDate().date()) + 7) / 7);
        int comHistorico = 0;
        for (const ChavePedido &k : {a, b}) {
            ASSERT_NO_FATAL_FAILURE(vaiPara(k));
            const QList<Item> itens = itensNaGrade();
            ASSERT_FALSE(itens.isEmpty()) << k;
            const bool cotado =
                conta(QStringLiteral(
                          "SELECT COUNT(*) FROM COLEPRECO WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                          "CDFORNECED = ? AND CDREGIAO = ?"),
                      {k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao}) > 0;
            for (const Item &it : itens) {
                const bool semHistorico =
                    conta(QStringLiteral(
                              "SELECT COUNT(*) FROM HISTCOMPRA WHERE CDFILIAL = ? AND CDREGIAO = ? AND "
                              "CDPRODUTO = ? AND DTHISTCOMPRA >= ? AND DTHISTCOMPRA <= ?"),
                          {k.cdFilial, k.cdRegiao, it.produto, ini.addDays(-56).toString(Qt::ISODate),
                           ini.addDays(-1).toString(Qt::ISODate)}) == 0;
                const double q = cotado || semHistorico
                                     ? antes.value(k.nrPedColeta + QLatin1Char('|') + it.produto +
                                                   QLatin1Char('|') + it.marca)
                                     : quantidadeDaRegra(k, it.produto, ini, semanas);
                comHistorico += !cotado && q > 0 && !semHistorico;
                EXPECT_EQ(quantidadeGuardada(k, it.produto, it.marca), q)
                    << k << " " << it.produto.toStdString();
                EXPECT_EQ(it.quantidade, q) << k << " " << it.produto.toStdString();
                EXPECT_EQ(it.quantidadeNaGrade, sup::FormatFloat(QStringLiteral("#0.000"), q))
                    << k << " " << it.produto.toStdString();
                EXPECT_EQ(soma(QStringLiteral("SELECT QTPRODPEDCOL FROM ITPEDCOLETA WHERE CDFILIAL = ? AND "
                                              "NRPEDCOLETA = ? AND CDPRODUTO = ? AND CDMARCA = ?"),
                               {k.cdFilial, k.nrPedColeta, it.produto, it.marca}),
                          q);
            }
        }
        EXPECT_GT(comHistorico, 0) << "no item with history: the rule was not exercised";
        EXPECT_EQ(quantidadesFora({a, b}), foraAntes);
    }

    // Marks the two orders and opens the duplication dialog from the main screen.
    TfrmDuplica *abreDuplicacao(const ChavePedido &a, const ChavePedido &b)
    {
        // The marks can fail fatally inside their helper. Callers wrap this method, so such a
        // failure still ends the test.
        marca(a);
        marca(b);
        script.expectMessage(sup::DialogType::Confirmation,
                             QStringLiteral("Deseja duplicar os pedidos selecionados?"),
                             sup::ModalResult::Yes);
        QTest::mouseClick(tela->sbtDuplicar, Qt::LeftButton);
        TfrmDuplica *d = Cli_sup03613::frmDuplica;
        // A non-fatal check, since a method that returns a pointer cannot use the fatal ones. The
        // null is handed on and caught by the caller.
        EXPECT_NE(d, nullptr);
        if (d) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            // The dialog has a connection of its own, apart from the screen's; it must be logged
            // in before the confirmation can reach the server.
            EXPECT_TRUE(d->netDuplicaPed.connected());
        }
        return d;
    }
    // Types the three dates and confirms the question the dialog asks.
    void preencheEConfirma(TfrmDuplica *d, const QDate &expira, const QDate &ini, const QDate &fin)
    {
        ASSERT_NE(d, nullptr);
        // Home puts the cursor at the start, so the eight digits fill day, month and year in turn.
        // 7 December 2026 is typed as 07122026.
        const auto digita = [](sup::TDateEditPlus *e, const QDate &data) {
            e->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(e, Qt::Key_Home);
            QTest::keyClicks(e, data.toString(QStringLiteral("ddMMyyyy")));
        };
        digita(d->depDataExp, expira);
        digita(d->depDataIni, ini);
        digita(d->depDataFin, fin);
        // Takes the focus out of the last date field, so that its text is complete before the
        // button is pressed.
        d->sbtConfirma->setFocus(Qt::MouseFocusReason);
        // Just the question is queued. The click and the message that follows are left to the
        // caller, because a duplication may succeed or be refused.
        script.expectMessage(sup::DialogType::Confirmation,
                             QStringLiteral("Deseja duplicar o pedido para as datas selecionadas?"),
                             sup::ModalResult::Yes);
    }

    // Marks the two orders, duplicates them into the week of proximaSegunda through the dialog,
    // loads that week and finds the copies in the list with the originals' items.
    void duplicaParaASemana(const ChavePedido &a, const ChavePedido &b, const QDate &proximaSegunda)
    {
        // The items are read before the dialog opens, as the screen will show another week when
        // they are needed for the comparison.
        QList<QList<Item>> itensOriginais;
        for (const ChavePedido &k : {a, b}) {
            ASSERT_NO_FATAL_FAILURE(vaiPara(k));
            itensOriginais << itensNaGrade();
        }
        // Request numbers from the whole store and not just from the list, so an old request of
        // next week is not taken for a new one.
        const QSet<QString> antes = numerosDePedido();
        // The expiry is the Sunday before the new week: for Monday 7 December it is 6 December,
        // ahead of the end of validity.
        const QDate expira = proximaSegunda.addDays(-1);
        TfrmDuplica *d = nullptr;
        ASSERT_NO_FATAL_FAILURE(d = abreDuplicacao(a, b));
        ASSERT_NO_FATAL_FAILURE(preencheEConfirma(d, expira, proximaSegunda, proximaSegunda.addDays(6)));
        script.expectInformation(QStringLiteral("Pedido(s) duplicado(s) com sucesso."));
        QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
        ASSERT_TRUE(script.done());
        // The dialog's release is deferred. The flush carries it out, and the global pointer can
        // then be checked for null.
        sup::flushDeferredDeletes();
        EXPECT_EQ(Cli_sup03613::frmDuplica, nullptr);

        // Next week's list holds a copy of each: same branch, supplier and region, a new request.
        QApplication::setActiveWindow(tela);
        // The filter moves to the new week, so the copies are read through the server as a buyer
        // would see them.
        carregaSemana(proximaSegunda);
        const QList<ChavePedido> lista = pedidosDaLista();
        QSet<QString> novos;
        for (const ChavePedido &k : lista)
            if (!antes.contains(k.nrPedidoCol))
                novos.insert(k.nrPedidoCol);
        // The two originals come from different requests, and the copies must not be merged into
        // one.
        EXPECT_EQ(novos.size(), 2) << "one new request per request duplicated";
        int i = 0;
        for (const ChavePedido &original : {a, b}) {
            // A copy is matched by a new request number, the same branch, supplier and region, and
            // the same products and brands. Exactly one match is required, as the rest of the loop
            // works on it.
            QList<ChavePedido> copias;
            for (const ChavePedido &k : lista)
                if (novos.contains(k.nrPedidoCol) && k.cdFilial == original.cdFilial &&
                    k.cdForneced == original.cdForneced && k.cdRegiao == original.cdRegiao &&
                    produtosDoPedido(k) == produtosDoPedido(original))
                    copias << k;
            ASSERT_EQ(copias.size(), 1) << "copy of " << original;
            ASSERT_NO_FATAL_FAILURE(vaiPara(copias.first()));
            // The copy starts again in situation "NN", whatever the situation of the original was.
            EXPECT_EQ(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA"), QStringLiteral("NN"));
            EXPECT_EQ(campo(tela->cdsPedColeta, "NRPEDGRID"), copias.first().nrPedidoCol);
            EXPECT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("DTEXPIRAPEDCOL")).asDateTime().date(),
                      expira);
            const QList<Item> copiados = itensNaGrade();
            // Follows the same order as the loop over the two originals, so each copy is compared
            // with the items of its own source.
            const QList<Item> &originais = itensOriginais.at(i++);
            ASSERT_EQ(copiados.size(), originais.size()) << copias.first();
            for (qsizetype j = 0; j < copiados.size(); ++j) {
                // The items are compared by position, which needs both grids to list them in the
                // same order.
                const Item &c = copiados.at(j), &o = originais.at(j);
                EXPECT_EQ(c.produto, o.produto);
                EXPECT_EQ(c.marca, o.marca);
                EXPECT_EQ(c.quantidade, o.quantidade) << c.produto.toStdString();
                EXPECT_EQ(c.quantidadeNaGrade, o.quantidadeNaGrade);
                EXPECT_EQ(c.objetivo, o.objetivo) << c.produto.toStdString();
                // Quantity and target price are carried over, but the supplier's price is not: the
                // copy has not been answered yet.
                EXPECT_EQ(c.preco, 0.0) << c.produto.toStdString();
            }
        }
    }

    // Flags an item of an order that may be flagged with an observation, switches it off and on
    // again: the dialog shows the stored observation.
    void observaUmItem()
    {
        // Goes through three states of one item: flagged with a text, not flagged, flagged again.
        // The second dialog has to offer the text of the first.
        ASSERT_FALSE(tela->cdsPedColeta->isEmpty());
        // An order that may be flagged, and an item of it not in negotiation.
        for (int i = 0; i < tela->cdsPedColeta->recordCount() &&
                        !Cli_sup03600::podeAlternarNegociacao(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA"));
             ++i)
            QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
        ASSERT_TRUE(Cli_sup03600::podeAlternarNegociacao(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA")));
        // Flagging must not move the list, so the order is remembered and compared after each
        // switch that opens a dialog.
        const ChavePedido pedido = atual();
        sup::DBGrid *g = tela->dbgItemPedCol;
        g->setFocus(Qt::MouseFocusReason);
        ASSERT_FALSE(tela->cdsItemPedCol->isEmpty());
        // The test needs an item that is not flagged. Switching off opens no dialog, so nothing is
        // scripted for it.
        if (campo(tela->cdsItemPedCol, "IDITPEDPRIONEG") == QLatin1String("S"))
            QTest::keyClick(g, Qt::Key_Space); // off first, no dialog
        const QString produto = campo(tela->cdsItemPedCol, "CDPRODUTO");
        const QString marca = campo(tela->cdsItemPedCol, "CDMARCA");

        // The dialog is modal and the key press does not return until it closes. The handler is
        // therefore registered first and does its typing from inside the dialog.
        script.modal(QStringLiteral("frmObservProd"), [](QWidget *w) {
            auto *f = qobject_cast<TfrmObservProd *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            // Waits until the form has finished its first activation, so that the typing does not
            // run into the form's own start-up work.
            QTRY_VERIFY(!f->boPrimeiraAtivacao);
            f->memObserv->setFocus(Qt::MouseFocusReason);
            // Selecting the text makes the typing replace an observation that may already be
            // there.
            f->memObserv->selectAll();
            QTest::keyClicks(f->memObserv, QStringLiteral("Renegociar o preco da semana"));
            // Ctrl+Enter confirms from inside the memo, where a plain Enter would be part of the
            // text.
            QTest::keyClick(f->memObserv, Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::keyClick(g, Qt::Key_Space);
        EXPECT_EQ(atual(), pedido);
        EXPECT_EQ(campo(tela->cdsItemPedCol, "CDPRODUTO"), produto);
        EXPECT_EQ(campo(tela->cdsItemPedCol, "IDITPEDPRIONEG"), QStringLiteral("S"));
        // Flagging an item also changes the order: its situation code now starts with "S".
        EXPECT_TRUE(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA").startsWith(QLatin1Char('S')));

        // Off (no dialog), then on again: the dialog shows the stored observation.
        QTest::keyClick(g, Qt::Key_Space);
        EXPECT_EQ(campo(tela->cdsItemPedCol, "IDITPEDPRIONEG"), QStringLiteral("N"));
        // Filled inside the dialog and checked after it has closed, so a wrong text does not keep
        // the dialog from being confirmed.
        QString visto;
        script.modal(QStringLiteral("frmObservProd"), [&visto](QWidget *w) {
            auto *f = qobject_cast<TfrmObservProd *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            QTRY_VERIFY(!f->boPrimeiraAtivacao);
            visto = f->memObserv->toPlainText();
            QTest::mouseClick(f->sbtConfirma, Qt::LeftButton);
        });
        QTest::keyClick(g, Qt::Key_Space);
        EXPECT_EQ(visto, QStringLiteral("Renegociar o preco da semana"));
        EXPECT_EQ(atual(), pedido);
        EXPECT_EQ(campo(tela->cdsItemPedCol, "CDPRODUTO"), produto);
        EXPECT_EQ(campo(tela->cdsItemPedCol, "CDMARCA"), marca);
        EXPECT_EQ(campo(tela->cdsItemPedCol, "IDITPEDPRIONEG"), QStringLiteral("S"));
        // Looks for exactly one flagged item with this product and brand, so the flag has reached
        // the store and not just the grid.
        EXPECT_EQ(conta(QStringLiteral(
                            "SELECT COUNT(*) FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                            "CDPRODUTO = ? AND CDMARCA = ? AND IDITPEDPRIONEG = 'S'"),
                        {pedido.cdFilial, pedido.nrPedColeta, produto, marca}),
                  1);
        EXPECT_TRUE(script.done());
    }
};

TEST_F(TelaHttp, ExcluiUmPedidoMarcado)
{
    carregaSemana();
    excluiUmPedido();
}

TEST_F(TelaHttp, QuantidadeAComprarDaRegraApareceNaGradeDeItens)
{
    carregaSemana();
    // Two orders of different requests, the first with purchase history, so at least one expected
    // quantity is above 0.
    const auto [a, b] = doisPedidosDeRequisicoesDiferentes();
    ASSERT_FALSE(a.nrPedColeta.isEmpty());
    calculaQuantidades(a, b);
}

TEST_F(TelaHttp, DuplicaDoisPedidosParaASemanaSeguinteEOsEncontraNaLista)
{
    carregaSemana();
    const auto [a, b] = doisPedidosDeRequisicoesDiferentes();
    ASSERT_FALSE(a.nrPedColeta.isEmpty());
    duplicaParaASemana(a, b, segunda.addDays(7));
}

TEST_F(TelaHttp, ObservacaoGuardadaVoltaAoAbrirODialogo)
{
    carregaSemana();
    observaUmItem();
}

TEST_F(TelaHttp, DuplicacaoComExpiracaoDepoisDaValidadeRecusadaPeloServidor)
{
    carregaSemana();
    const auto [a, b] = doisPedidosDeRequisicoesDiferentes();
    ASSERT_FALSE(a.nrPedColeta.isEmpty());
    const qint64 antes = conta(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA"), {});
    const QDate ini = segunda.addDays(7);
    TfrmDuplica *d = nullptr;
    ASSERT_NO_FATAL_FAILURE(d = abreDuplicacao(a, b));
    ASSERT_NO_FATAL_FAILURE(preencheEConfirma(d, ini.addDays(7), ini, ini.addDays(6)));
    script.expectError(
        QStringLiteral("A data de expiração é posterior ao fim da validade; nenhum pedido foi duplicado."));
    QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    sup::flushDeferredDeletes();
    // Nothing written; the dialog stays open for another try.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA"), {}), antes);
    EXPECT_EQ(Cli_sup03613::frmDuplica, d);
    EXPECT_TRUE(d->isVisible());
}

// The buyer's walk on the demo store, one step after the other on the same screen and store.
TEST_F(TelaHttp, DaDemoExcluiCalculaDuplicaEObserva)
{
    carregaSemana();
    ASSERT_NO_FATAL_FAILURE(excluiUmPedido());
    const auto [a, b] = doisPedidosDeRequisicoesDiferentes();
    ASSERT_FALSE(a.nrPedColeta.isEmpty());
    ASSERT_NO_FATAL_FAILURE(calculaQuantidades(a, b));
    // The computed quantities are the ones the copies carry.
    ASSERT_NO_FATAL_FAILURE(duplicaParaASemana(a, b, segunda.addDays(7)));
    observaUmItem();
}

} // namespace

namespace {

// The target prices of a marked order over HTTP: open, change a price and confirm, raise every
// product by 5 %, and find it stored.
TEST_F(TelaHttp, PrecoObjetivoAlteraNegociaEReajusta)
{
    ASSERT_NO_FATAL_FAILURE(paraUmPedidoNegociavel());
    const QString filial = campo(tela->cdsPedColeta, "CDFILIAL"),
                  numero = campo(tela->cdsPedColeta, "NRPEDCOLETA");
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Space); // marks the order
    script.yes(QStringLiteral("Caso um ou mais itens estejam sem o preço objetivo"));
    script.yes(QStringLiteral("Considerar marca dos produtos?"));
    QString produto, marca;
    double reajustado = 0;
    script.modal(QStringLiteral("frmPrecoObjetivo"), [&](QWidget *w) {
        auto *f = qobject_cast<TfrmPrecoObjetivo *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        QTRY_VERIFY(!f->boPrimeiraAtivacao);
        sup::ClientDataSet *ds = f->cdsPrecoObjetivo;
        ASSERT_FALSE(ds->isEmpty());
        EXPECT_TRUE(f->sbtAutomatico->isEnabled());
        produto = ds->fieldByName(QStringLiteral("CDPRODUTO")).asString();
        marca = ds->fieldByName(QStringLiteral("CDMARCA")).asString();
        // A new price typed into the price cell of the first row and left pending.
        sup::DBGrid *g = f->dbgPadrao;
        const auto celula = [g](const char *coluna) {
            return g->visualRect(g->model()->index(0, g->columnOf(QString::fromLatin1(coluna)))).center();
        };
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula("VRPRECOOBJETIVO"));
        QTest::keyClick(g, Qt::Key_1);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2,5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The view commits from its event loop.
        EXPECT_TRUE(QTest::qWaitFor([ds] { return ds->changeCount() > 0; }));
        ASSERT_DOUBLE_EQ(ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat(), 12.5);
        EXPECT_EQ(ds->changeCount(), 1);
        EXPECT_FALSE(f->sbtAutomatico->isEnabled());
        const double guardado =
            soma(QStringLiteral("SELECT VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE CDFILIAL = ? AND "
                                "NRPEDCOLETA = ? AND CDPRODUTO = ? AND CDMARCA = ?"),
                 {filial, numero, produto, marca});

        // Space on the row's "Negociação" cell flags it with an observation; the pending price
        // stays pending and unsent.
        if (ds->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString() == QLatin1String("S"))
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celula("IDITPEDPRIONEG")); // off first
        script.modal(QStringLiteral("frmObservProd"), [](QWidget *o) {
            auto *d = qobject_cast<TfrmObservProd *>(o);
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            QTRY_VERIFY(!d->boPrimeiraAtivacao);
            d->memObserv->setFocus(Qt::MouseFocusReason);
            d->memObserv->selectAll();
            QTest::keyClicks(d->memObserv, QStringLiteral("Negociar o objetivo"));
            QTest::keyClick(d->memObserv, Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula("IDITPEDPRIONEG"));
        QTest::keyClick(g, Qt::Key_Space);
        EXPECT_EQ(ds->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(), QStringLiteral("S"));
        EXPECT_DOUBLE_EQ(ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat(), 12.5);
        EXPECT_EQ(ds->changeCount(), 1);
        const QVariantList item{filial, numero, produto, marca};
        EXPECT_EQ(conta(QStringLiteral(
                            "SELECT COUNT(*) FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                            "CDPRODUTO = ? AND CDMARCA = ? AND IDITPEDPRIONEG = 'S'"),
                        item),
                  1);
        EXPECT_EQ(conta(QStringLiteral(
                            "SELECT COUNT(*) FROM OBSITPEDCOL WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                            "CDPRODUTO = ? AND CDMARCA = ? AND DSOBSRENEGOCIA = 'Negociar o objetivo'"),
                        item),
                  1);
        EXPECT_DOUBLE_EQ(soma(QStringLiteral("SELECT VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE CDFILIAL = ? AND "
                                             "NRPEDCOLETA = ? AND CDPRODUTO = ? AND CDMARCA = ?"),
                              item),
                         guardado);
        // Double click on the flagged cell takes the flag off without a dialog.
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celula("IDITPEDPRIONEG"));
        EXPECT_EQ(ds->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(), QStringLiteral("N"));
        EXPECT_EQ(conta(QStringLiteral(
                            "SELECT COUNT(*) FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                            "CDPRODUTO = ? AND CDMARCA = ? AND IDITPEDPRIONEG = 'N'"),
                        item),
                  1);
        EXPECT_EQ(ds->changeCount(), 1);

        QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
        EXPECT_EQ(ds->changeCount(), 0);
        EXPECT_TRUE(f->sbtAutomatico->isEnabled());
        // The range of that one product up by 5 %: a priced row of another product keeps its price.
        ASSERT_TRUE(ds->locate(QStringLiteral("CDPRODUTO;CDMARCA"), sup::VariantList{produto, marca}));
        const QString arvore = ds->fieldByName(QStringLiteral("CDARVPROD")).asString();
        QString outro;
        double precoDoOutro = 0;
        for (ds->first(); !ds->eof() && outro.isEmpty(); ds->next())
            if (ds->fieldByName(QStringLiteral("CDPRODUTO")).asString() != produto &&
                !ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).isNull()) {
                outro = ds->fieldByName(QStringLiteral("CDPRODUTO")).asString();
                precoDoOutro = ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat();
            }
        ASSERT_FALSE(outro.isEmpty()) << "the marked order has another product with a target price";
        script.modal(QStringLiteral("frmAutomaticoPrecoObj"), [&arvore](QWidget *o) {
            auto *d = qobject_cast<TfrmAutomaticoPrecoObj *>(o);
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            d->nedReajuste->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(d->nedReajuste, QStringLiteral("5"));
            for (sup::MaskEdit *m : {d->medCdProdIni, d->medCdProdFin}) {
                m->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(m, Qt::Key_Home);
                QTest::keyClicks(m, QString(arvore).remove(QLatin1Char('.')));
            }
            d->nedReajuste->setFocus(Qt::MouseFocusReason);
            QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
        });
        QTest::mouseClick(f->sbtAutomatico, Qt::LeftButton);
        ASSERT_TRUE(ds->locate(QStringLiteral("CDPRODUTO"), sup::Variant(outro)));
        EXPECT_DOUBLE_EQ(ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat(), precoDoOutro);
        ASSERT_TRUE(ds->locate(QStringLiteral("CDPRODUTO;CDMARCA"), sup::VariantList{produto, marca}));
        reajustado = ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat();
        EXPECT_EQ(ds->changeCount(), 0);
        // The close reloads the main screen's list.
        QTest::mouseClick(f->sbtFechar, Qt::LeftButton);
    });
    QTest::mouseClick(tela->sbtPrecoObjetivo, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(reajustado, 13.125);
    EXPECT_EQ(
        conta(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                             "CDPRODUTO = ? AND CDMARCA = ? AND ABS(VRPRECOOBJETIVO - 13.125) < 0.000001"),
              {filial, numero, produto, marca}),
        1);
    EXPECT_EQ(Cli_sup03609::frmPrecoObjetivo, nullptr);
    EXPECT_TRUE(script.done());
}

} // namespace

namespace {

// Brands not considered: a product with two brands in the marked order is one row without a
// brand, and flagging it flags (and observes) both of its items.
TEST_F(TelaHttp, PrecoObjetivoSemMarcaNegociaTodasAsMarcasDoProduto)
{
    ASSERT_NO_FATAL_FAILURE(paraUmPedidoNegociavel());
    const ChavePedido pedido = atual();
    // The four keys of the order, in the order of the placeholders in the condition below. The two
    // are used together in the queries of this test.
    const QVariantList chave{pedido.cdFilial, pedido.nrPedColeta, pedido.cdForneced, pedido.cdRegiao};
    const QString onde =
        QStringLiteral("CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?");
    // The lowest code, so the choice does not depend on the order in which the rows are stored.
    const QString produto =
        valor(QStringLiteral("SELECT MIN(CDPRODUTO) FROM ITPEDCOLETA WHERE ") + onde, chave).toString();
    // The order's keys plus the product, for the conditions that end in the product.
    QVariantList doProduto = chave;
    doProduto << produto;
    const QString marca = valor(QStringLiteral("SELECT MIN(CDMARCA) FROM ITPEDCOLETA WHERE ") + onde +
                                    QStringLiteral(" AND CDPRODUTO = ?"),
                                doProduto)
                              .toString();
    // A different brand taken from the brand table, so the second item has a brand the store
    // knows.
    const QString outra =
        valor(QStringLiteral("SELECT MIN(CDMARCA) FROM MARCA WHERE CDMARCA <> ?"), {marca}).toString();
    ASSERT_FALSE(outra.isEmpty());
    // A second brand of the product in the order, neither flagged.
    QSqlQuery q(store->connection());
    // Copies the item into a temporary table, changes the brand there and inserts it back, so all
    // other columns stay equal to the original. The last statement clears the flag on both, so
    // that the test starts from a known state.
    for (const QString &sql :
         {QStringLiteral(
              "CREATE TEMP TABLE SEGUNDA AS SELECT * FROM ITPEDCOLETA WHERE %1 AND CDPRODUTO = ? AND "
              "CDMARCA = ?"),
          QStringLiteral("UPDATE SEGUNDA SET CDMARCA = ?"),
          QStringLiteral("INSERT INTO ITPEDCOLETA SELECT * FROM SEGUNDA"),
          QStringLiteral("UPDATE ITPEDCOLETA SET IDITPEDPRIONEG = 'N' WHERE %1 AND CDPRODUTO = ?")}) {
        ASSERT_TRUE(q.prepare(sql.arg(onde)));
        // The values depend on how the statement begins. "UPDATE SEGUNDA" has to be tested before
        // the plain "UPDATE", which it would also match. The insert has no placeholders and gets
        // an empty list.
        const QVariantList v = sql.startsWith(QLatin1String("CREATE")) ? doProduto + QVariantList{marca}
                               : sql.startsWith(QLatin1String("UPDATE SEGUNDA")) ? QVariantList{outra}
                               : sql.startsWith(QLatin1String("UPDATE"))         ? doProduto
                                                                                 : QVariantList{};
        for (const QVariant &x : v)
            q.addBindValue(x);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }

    QTest::keyClick(tela->dbgPadrao, Qt::Key_Space); // marks the order
    script.yes(QStringLiteral("Caso um ou mais itens estejam sem o preço objetivo"));
    // This No is what joins the two brands into one row of the dialog.
    script.no(QStringLiteral("Considerar marca dos produtos?"));
    script.modal(QStringLiteral("frmPrecoObjetivo"), [&](QWidget *w) {
        auto *f = qobject_cast<TfrmPrecoObjetivo *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        QTRY_VERIFY(!f->boPrimeiraAtivacao);
        sup::ClientDataSet *ds = f->cdsPrecoObjetivo;
        // Found by product alone, since the joined row has no brand.
        ASSERT_TRUE(ds->locate(QStringLiteral("CDPRODUTO"), sup::Variant(produto)));
        EXPECT_EQ(ds->fieldByName(QStringLiteral("CDMARCA")).asString(), QString());
        EXPECT_EQ(ds->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(), QStringLiteral("N"));
        sup::DBGrid *g = f->dbgPadrao;
        // Record numbers start at 1 and the rows of the model at 0.
        const QPoint celula =
            g->visualRect(g->model()->index(ds->recNo() - 1, g->columnOf(QStringLiteral("IDITPEDPRIONEG"))))
                .center();
        script.modal(QStringLiteral("frmObservProd"), [](QWidget *o) {
            auto *d = qobject_cast<TfrmObservProd *>(o);
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            QTRY_VERIFY(!d->boPrimeiraAtivacao);
            d->memObserv->setFocus(Qt::MouseFocusReason);
            d->memObserv->selectAll();
            QTest::keyClicks(d->memObserv, QStringLiteral("Todas as marcas"));
            QTest::keyClick(d->memObserv, Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celula);
        EXPECT_EQ(ds->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(), QStringLiteral("S"));
        // The flag was sent straight away, so nothing is pending and the dialog can be closed
        // without confirming.
        EXPECT_EQ(ds->changeCount(), 0);
        QTest::mouseClick(f->sbtFechar, Qt::LeftButton);
    });
    QTest::mouseClick(tela->sbtPrecoObjetivo, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    // One row was flagged in the dialog, and both items of the product must be flagged in the
    // store.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE ") + onde +
                        QStringLiteral(" AND CDPRODUTO = ? AND IDITPEDPRIONEG = 'S'"),
                    doProduto),
              2);
    // Counts brands and not rows, so two observations for the same brand would not pass for one of
    // each.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(DISTINCT CDMARCA) FROM OBSITPEDCOL WHERE ") + onde +
                        QStringLiteral(" AND CDPRODUTO = ? AND DSOBSRENEGOCIA = 'Todas as marcas'"),
                    doProduto),
              2);
}

} // namespace

namespace {

// The return to "Não Recebido" from the main screen over HTTP, with the suppliers told through a
// real SMTP sink on loopback: by the server (EnviaEmailviaSMTP, the branch's account) or by
// simple mail (msmtp as the workstation's sendmail-compatible program, the same account).
class RetornoHttp : public TelaHttp
{
protected:
    // An order with what is expected of its e-mail: the key says which rows to check, the name
    // appears in the error dialog, and the addresses appear in the message.
    struct Pedido
    {
        ChavePedido chave;
        QString nome;            // NMFANTFORN
        QStringList para, copia; // the supplier's addresses
    };

    // Splits at semicolons and commas and drops blanks: "um; dois, " gives two entries. A field
    // without an address gives an empty list, which is how a supplier without e-mail is
    // recognised.
    static QStringList enderecos(const QString &lista)
    {
        QStringList out;
        for (const QString &a : lista.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
            if (!a.trimmed().isEmpty())
                out << a.trimmed();
        return out;
    }

    // Orders of the list not yet "NN", without a price quotation and without addresses of their
    // own (so both channels use the supplier's), of different suppliers: comEndereco of them
    // whose supplier has an address and then one whose supplier has none.
    QList<Pedido> escolhe(int comEndereco)
    {
        // Collected apart, because the result needs a fixed number with an address and one
        // without, in whatever order the list brings them.
        QList<Pedido> com, sem;
        QSet<QString> fornecedores;
        for (const ChavePedido &k : pedidosDaLista()) {
            // Stops as soon as both groups are full; the rest of the list needs no more queries.
            if (com.size() == comEndereco && !sem.isEmpty())
                break;
            // One order per supplier keeps the count of messages simple. Quoted orders would be
            // refused, orders already "NN" would show no change, and addresses on the order itself
            // would replace the supplier's.
            if (fornecedores.contains(k.cdForneced) ||
                conta(QStringLiteral(
                          "SELECT COUNT(*) FROM COLEPRECO WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                          "CDFORNECED = ? AND CDREGIAO = ?"),
                      {k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao}) > 0 ||
                conta(QStringLiteral(
                          "SELECT COUNT(*) FROM PEDCOLETA WHERE CDFILIAL = ? AND NRPEDIDOCOL = ? AND "
                          "CDFORNECED = ? AND (IDSITUPEDCOLETA = 'NN' OR "
                          "COALESCE(DSEMAILPEDCOLFO, '') <> '' OR COALESCE(DSMAILPEDCOLCOP, '') <> '')"),
                      {k.cdFilial, k.nrPedidoCol, k.cdForneced}) > 0)
                continue;
            // Addresses missing in the supplier's row come back as empty texts and are split into
            // empty lists.
            QSqlQuery q(store->connection());
            q.prepare(QStringLiteral(
                "SELECT NMFANTFORN, COALESCE(DSEMAILCOT, ''), COALESCE(DSMAILCOTCOP, '') FROM FORNECEDOR "
                "WHERE CDFORNECED = ?"));
            q.addBindValue(k.cdForneced);
            EXPECT_TRUE(q.exec() && q.next());
            const Pedido p{k, q.value(0).toString().trimmed(), enderecos(q.value(1).toString()),
                           enderecos(q.value(2).toString())};
            QList<Pedido> &lista = p.para.isEmpty() ? sem : com;
            // The group without an address takes one order and the other as many as asked for. The
            // supplier is noted just when the order is taken, so one that did not fit is not
            // blocked by name.
            if (lista.size() < (p.para.isEmpty() ? 1 : comEndereco)) {
                lista << p;
                fornecedores.insert(k.cdForneced);
            }
        }
        if (com.size() < comEndereco || sem.isEmpty())
            ADD_FAILURE() << "the demo week has no " << comEndereco
                          << " orders to return and one of a supplier without address";
        // The order without an address comes last, and the caller relies on that.
        return com + sem;
    }

    // Marks the orders, presses the return button, types the expiry into the dialog and answers
    // the error dialog with Enter; checks the store, the reloaded list, the messages at the sink
    // and the failed e-mail kept on the server.
    void retornaEAvisa(bool smtp, const sup::test::SmtpSink &sink)
    {
        carregaSemana();
        const QList<Pedido> pedidos = escolhe(2);
        ASSERT_EQ(pedidos.size(), 3);
        for (const Pedido &p : pedidos)
            ASSERT_NO_FATAL_FAILURE(marca(p.chave));
        const Pedido &semEndereco = pedidos.last();

        const QDate data = QDate::currentDate().addDays(3);
        const QDateTime expira(data, QTime(10, 30));
        script.modal(QStringLiteral("frmDtExpiracao"), [&](QWidget *w) {
            auto *f = qobject_cast<TfrmDtExpiracao *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            const auto digita = [](QWidget *e, const QString &texto) {
                e->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(e, Qt::Key_Delete);
                QTest::keyClick(e, Qt::Key_Home);
                QTest::keyClicks(e, texto);
            };
            itensSeguemALinhaAtual("atrás do diálogo de expiração");
            digita(f->depExpiracao, data.toString(QStringLiteral("ddMMyyyy")));
            digita(f->medHora, QStringLiteral("1030"));
            if (smtp)
                QTest::mouseClick(f->chbSMTP, Qt::LeftButton);
            EXPECT_EQ(f->chbSMTP->isChecked(), smtp);
            QTest::mouseClick(f->sbtConfirma, Qt::LeftButton);
        });
        QStringList linhasDoDialogo;
        QString rotulo;
        script.modal(QStringLiteral("frmErroEmailForn"), [&](QWidget *w) {
            auto *f = qobject_cast<TfrmErroEmailForn *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            rotulo = f->lblErro->text();
            itensSeguemALinhaAtual("atrás do diálogo de erro");
            QAbstractItemModel *m = f->dbgPadrao->model();
            const int nome = f->dbgPadrao->columnOf(QStringLiteral("COCFORNECED"));
            const int erro = f->dbgPadrao->columnOf(QStringLiteral("ERRO"));
            for (int r = 0; r < m->rowCount(); ++r)
                linhasDoDialogo << m->data(m->index(r, nome)).toString() + QLatin1Char('|') +
                                       m->data(m->index(r, erro)).toString();
            QWidget *foco = QApplication::focusWidget();
            ASSERT_NE(foco, nullptr);
            QTest::keyClick(foco, Qt::Key_Return);
            EXPECT_FALSE(f->isVisible()) << "Enter did not close the error dialog";
        });
        QTest::mouseClick(tela->sbtRetPedNaoRec, Qt::LeftButton);
        ASSERT_TRUE(script.done());
        sup::flushDeferredDeletes();

        EXPECT_EQ(rotulo, QStringLiteral("Erro ao enviar e-mail(s) para o(s) fornecedor(es)."));
        EXPECT_EQ(linhasDoDialogo, QStringList{semEndereco.nome +
                                               QStringLiteral("|E-mail não cadastrado para o fornecedor.")});

        // Every marked order is back to not received ("NN", or "SN" while an item is in
        // negotiation) with the new expiry, in the store and in the list reloaded from it.
        for (const Pedido &p : pedidos) {
            const ChavePedido &k = p.chave;
            const QString situacao =
                conta(QStringLiteral(
                          "SELECT COUNT(*) FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                          "CDFORNECED = ? AND CDREGIAO = ? AND IDITPEDPRIONEG = 'S'"),
                      {k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao}) > 0
                    ? QStringLiteral("SN")
                    : QStringLiteral("NN");
            QSqlQuery q(store->connection());
            q.prepare(
                QStringLiteral("SELECT IDSITUPEDCOLETA, DTEXPIRAPEDCOL FROM PEDCOLETA WHERE CDFILIAL = ? AND "
                               "NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?"));
            for (const QString &v : {k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao})
                q.addBindValue(v);
            ASSERT_TRUE(q.exec() && q.next()) << k;
            EXPECT_EQ(q.value(0).toString(), situacao) << k;
            EXPECT_EQ(q.value(1).toDateTime(), expira) << k;
            ASSERT_NO_FATAL_FAILURE(vaiPara(k));
            EXPECT_EQ(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA"), situacao) << k;
            EXPECT_EQ(
                tela->cdsPedColeta->fieldByName(QStringLiteral("DTEXPIRAPEDCOL")).asDateTime().toQDateTime(),
                expira)
                << k;
            EXPECT_NE(campo(tela->cdsPedColeta, "IDMARCADO"), QStringLiteral("S")) << k;
        }

        // One message per supplier with an address, as a mail reader shows it.
        const sup::DateTime dt = sup::DateTime::fromQDateTime(expira);
        const QString ultima = QStringLiteral("Número:  %1 Data de Expiração:  ") +
                               sup::FormatDateTime(QStringLiteral("dddddd"), dt) + QLatin1Char(' ') +
                               sup::FormatDateTime(QStringLiteral("t"), dt);
        QStringList esperadas;
        for (const Pedido &p : pedidos.mid(0, 2))
            esperadas << QStringList{p.para.join(QLatin1Char(',')), p.copia.join(QLatin1Char(',')),
                                     ultima.arg(p.chave.nrPedidoCol)}
                             .join(QLatin1Char('|'));
        QStringList recebidas;
        const QList<QJsonObject> msgs = sink.messages();
        for (const QJsonObject &m : msgs) {
            EXPECT_EQ(m.value(QStringLiteral("subject")).toString(),
                      QStringLiteral("Pedido de Coleta - Nova Data de Expiração"));
            EXPECT_EQ(m.value(QStringLiteral("login")).toString(), QStringLiteral("filial0001@exemplo.test"));
            if (smtp) {
                EXPECT_TRUE(
                    m.value(QStringLiteral("from")).toString().contains(QStringLiteral("demo@exemplo.test")))
                    << m.value(QStringLiteral("from")).toString().toStdString();
            }
            QStringList linhas = m.value(QStringLiteral("body")).toString().split(QLatin1Char('\n'));
            while (!linhas.isEmpty() && linhas.last().isEmpty())
                linhas.removeLast();
            ASSERT_EQ(linhas.size(), 4) << m.value(QStringLiteral("body")).toString().toStdString();
            EXPECT_EQ(
                linhas.mid(0, 3),
                (QStringList{QStringLiteral("Sr. Fornecedor,"),
                             QStringLiteral(" favor alterar os preços dos pedidos de coleta abaixo (através "
                                            "do site) conforme as negociações realizadas:"),
                             QStringLiteral(" ")}));
            QStringList para, copia;
            for (const QJsonValue &v : m.value(QStringLiteral("to")).toArray())
                para << v.toString();
            for (const QJsonValue &v : m.value(QStringLiteral("cc")).toArray())
                copia << v.toString();
            recebidas << QStringList{para.join(QLatin1Char(',')), copia.join(QLatin1Char(',')), linhas.last()}
                             .join(QLatin1Char('|'));
        }
        esperadas.sort();
        recebidas.sort();
        EXPECT_EQ(recebidas, esperadas);

        // The supplier without an address is kept in the server's outbox.
        EXPECT_EQ(
            conta(
                QStringLiteral("SELECT COUNT(*) FROM ERROEMAILPEDCOL WHERE CDFILIAL = ? AND NRPEDIDOCOL = ? "
                               "AND CDFORNECED = ? AND IDTIPOEMAILPCOL = 'R' AND "
                               "COALESCE(DSEMAILPEDCOL, '') = '' AND DSRETORNOEMAIL = ?"),
                {semEndereco.chave.cdFilial, semEndereco.chave.nrPedidoCol, semEndereco.chave.cdForneced,
                 QStringLiteral("E-mail não cadastrado para o fornecedor.")}),
            1);
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM ERROEMAILPEDCOL"), {}), 1);
    }

    // A quotation row for the order's first item, as a generated quotation leaves it.
    void cota(const ChavePedido &k)
    {
        QSqlQuery q(store->connection());
        q.prepare(QStringLiteral(
            "INSERT INTO COLEPRECO (CDFILIAL, NRCOLEPRECO, NRPEDIDOCOL, NRPEDCOLETA, CDFORNECED, CDREGIAO, "
            "CDPRODUTO, CDMARCA, VRCOLEPRECO, VRECONCOLEPRECO, DTCOLEPRECO) SELECT CDFILIAL, '9999999999', "
            "NRPEDIDOCOL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, 10, 10, ? FROM ITPEDCOLETA "
            "WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ? LIMIT 1"));
        for (const QVariant &v :
             QVariantList{QDateTime::currentDateTime(), k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
        ASSERT_EQ(q.numRowsAffected(), 1);
    }
    // The expiry dialog, when it opens, filled as a buyer types it (two days ahead at 08:00, SMTP
    // ticked) and confirmed.
    void expiraEmDoisDiasPeloSmtp()
    {
        script.modal(QStringLiteral("frmDtExpiracao"), [](QWidget *w) {
            auto *f = qobject_cast<TfrmDtExpiracao *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            f->depExpiracao->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(f->depExpiracao, Qt::Key_Home);
            QTest::keyClicks(f->depExpiracao,
                             QDate::currentDate().addDays(2).toString(QStringLiteral("ddMMyyyy")));
            f->medHora->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(f->medHora, Qt::Key_Home);
            QTest::keyClicks(f->medHora, QStringLiteral("0800"));
            QTest::mouseClick(f->chbSMTP, Qt::LeftButton);
            QTest::mouseClick(f->sbtConfirma, Qt::LeftButton);
        });
    }

    // The account the sink accepts: the branch's address with the password that the demo store was
    // created with.
    sup::test::SmtpSink sink{{QStringLiteral("filial0001@exemplo.test"), kSenhaSmtp, {}, {}}};
};

TEST_F(RetornoHttp, ServidorAvisaOsFornecedoresPeloSmtpDaFilial)
{
    // If the sink could not start, the reason is shown here and not as a missing message much
    // later.
    ASSERT_TRUE(sink.ok()) << sink.why().toStdString();
    QSqlQuery q(store->connection());
    q.prepare(QStringLiteral(
        "UPDATE ENDEFILI SET DSSMTPEMAILF = ? WHERE CDFILIAL = '0001' AND IDTPENDEFILI = 'P'"));
    // Points the branch's mail server at the sink, whose address is known just while it is
    // running.
    q.addBindValue(sink.server());
    ASSERT_TRUE(q.exec());
    // Exactly one address row must have been changed; with none, the server would go on using the
    // address from the demo data.
    ASSERT_EQ(q.numRowsAffected(), 1);
    retornaEAvisa(true, sink);
}

TEST_F(RetornoHttp, CorreioSimplesPeloMsmtpDaEstacao)
{
    ASSERT_TRUE(sink.ok()) << sink.why().toStdString();
    // msmtp with the branch's account, the password read from a file only its owner reads.
    sup::SendMailSettings s;
    s.command = sink.msmtpCommand(dir.path(), QStringLiteral("filial0001@exemplo.test"), kSenhaSmtp);
    ASSERT_FALSE(s.command.isEmpty());
    sup::setSendMailSettings(s);
    retornaEAvisa(false, sink);
    sup::setSendMailSettings({});
}

TEST_F(RetornoHttp, NadaMarcadoSoAvisa)
{
    carregaSemana();
    ASSERT_FALSE(tela->cdsPedColeta->isEmpty());
    // Counts the orders in this situation beforehand, since the demo store may hold some already.
    const qint64 nn =
        conta(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA WHERE IDSITUPEDCOLETA = 'NN'"), {});
    script.expectMessage(sup::DialogType::Warning,
                         QStringLiteral("Nenhum pedido de coleta aceito foi selecionado."));
    // No expiry dialog is scripted: without a marked order the action ends at the warning.
    QTest::mouseClick(tela->sbtRetPedNaoRec, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA WHERE IDSITUPEDCOLETA = 'NN'"), {}), nn);
    EXPECT_TRUE(sink.messages().isEmpty());
}

// A general failure the server words as a text of its own (the branch's password that cannot be
// opened, a server setting it cannot read) ends the return notice as one of its keys does: its
// box, no error dialog, no already-quoted warning and no reload (the marks stay).
class FalhaGeralHttp : public RetornoHttp
{
protected:
    // The branch's mail setting and stored password (null: as it is), then a return of one order to
    // tell and one already quoted, whose warning would follow a notice that went on.
    void retornaComFalhaGeral(const char *servidor, const char *senha, const char *texto)
    {
        QSqlQuery q(store->connection());
        q.prepare(
            QStringLiteral("UPDATE ENDEFILI SET DSSMTPEMAILF = ?, CDSENHEMAILF = COALESCE(?, CDSENHEMAILF) "
                           "WHERE CDFILIAL = '0001' AND IDTPENDEFILI = 'P'"));
        q.addBindValue(QString::fromLatin1(servidor));
        q.addBindValue(senha ? QVariant(QString::fromLatin1(senha))
                             : QVariant(QMetaType(QMetaType::QString)));
        ASSERT_TRUE(q.exec());
        ASSERT_EQ(q.numRowsAffected(), 1);
        carregaSemana();
        // One order to tell and one already quoted, whose warning would follow a notice that went on.
        const QList<Pedido> pedidos = escolhe(1);
        ASSERT_GE(pedidos.size(), 1);
        const ChavePedido &avisado = pedidos.first().chave;
        // Another order of the list gets a quotation row.
        ChavePedido cotado;
        for (const ChavePedido &k : pedidosDaLista())
            if (!(k == avisado)) {
                cotado = k;
                break;
            }
        ASSERT_FALSE(cotado.nrPedColeta.isEmpty());
        ASSERT_NO_FATAL_FAILURE(cota(cotado));
        ASSERT_NO_FATAL_FAILURE(marca(avisado));
        ASSERT_NO_FATAL_FAILURE(marca(cotado));
        expiraEmDoisDiasPeloSmtp();
        script.expectError(QString::fromUtf8(texto));
        QTest::mouseClick(tela->sbtRetPedNaoRec, Qt::LeftButton);
        ASSERT_TRUE(script.done());
        EXPECT_TRUE(sink.messages().isEmpty());
        // The orders were returned on the server; the list on the screen was not read again.
        EXPECT_GE(tela->cdsPedColeta->findRow(QStringLiteral("NRPEDCOLETA;IDMARCADO"),
                                              {avisado.nrPedColeta, QStringLiteral("S")}),
                  0);
        EXPECT_EQ(
            valor(QStringLiteral("SELECT SUBSTR(IDSITUPEDCOLETA, 2, 1) FROM PEDCOLETA WHERE CDFILIAL = ? "
                                 "AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?"),
                  {avisado.cdFilial, avisado.nrPedColeta, avisado.cdForneced, avisado.cdRegiao})
                .toString(),
            QStringLiteral("N"));
    }
};

TEST_F(FalhaGeralHttp, SenhaQueNaoSeAbreEncerraOAviso)
{
    retornaComFalhaGeral(
        "127.0.0.1:25", "nao-cifrada",
        "A senha do servidor de mensagens enviadas(SMTP) da filial de processamento não pôde ser "
        "decifrada; cadastre-a novamente.");
}

TEST_F(FalhaGeralHttp, ServidorInvalidoEncerraOAviso)
{
    retornaComFalhaGeral(
        "smtp:porta", nullptr,
        "Servidor de mensagens enviadas(SMTP) da filial de processamento inválido: smtp:porta.");
}

// An order that already has a price quotation: reported by RetornaErroCot, left as it was, no
// message sent; the list is reloaded (the mark is gone).
TEST_F(RetornoHttp, PedidoJaCotadoAvisadoEMantido)
{
    carregaSemana();
    // A supplier has answered one item of the first order with a price.
    const QList<ChavePedido> lista = pedidosDaLista();
    ASSERT_FALSE(lista.isEmpty());
    const ChavePedido cotado = lista.first();
    ASSERT_NO_FATAL_FAILURE(cota(cotado));
    const auto situacao = [&] {
        return valor(QStringLiteral(
                         "SELECT IDSITUPEDCOLETA || '|' || COALESCE(DTEXPIRAPEDCOL, '') FROM PEDCOLETA "
                         "WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?"),
                     {cotado.cdFilial, cotado.nrPedColeta, cotado.cdForneced, cotado.cdRegiao})
            .toString();
    };
    const QString antes = situacao();
    ASSERT_NO_FATAL_FAILURE(marca(cotado));
    expiraEmDoisDiasPeloSmtp();
    script.expectMessage(
        sup::DialogType::Warning,
        QStringLiteral("Ocorreram erros durante a operação, pois um ou mais pedidos já possuem uma "
                       "cotação de preços. São eles:\r\n") +
            cotado.nrPedidoCol);
    QTest::mouseClick(tela->sbtRetPedNaoRec, Qt::LeftButton);
    ASSERT_TRUE(script.done());
    EXPECT_EQ(situacao(), antes);
    EXPECT_TRUE(sink.messages().isEmpty());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM ERROEMAILPEDCOL"), {}), 0);
    EXPECT_FALSE(tela->cdsPedColeta->isEmpty());
    EXPECT_LT(tela->cdsPedColeta->findRow(QStringLiteral("IDMARCADO"), {QStringLiteral("S")},
                                          sup::LocateOption::CaseInsensitive),
              0);
}

} // namespace

namespace {

// Quotation generation through the real HTTP transport and the real store: an accepted order
// with one item at price 0 is marked by a double click and quoted; the store holds its quotation
// and the item left out, the list is read again and the report is offered.
TEST_F(TelaHttp, GeraCotacaoDeUmPedidoAceitoComItemSemPreco)
{
    carregaSemana();
    sup::ClientDataSet *ds = tela->cdsPedColeta;
    int linha = -1;
    for (ds->first(); !ds->eof(); ds->next()) {
        if (ds->fieldByName(QStringLiteral("IDSITUPEDCOLETA")).asString() == QLatin1String("NA")) {
            linha = ds->recNo() - 1;
            break;
        }
    }
    ASSERT_GE(linha, 0) << "the demo week has an accepted order";
    const auto f = [ds](const char *n) { return ds->fieldByName(QString::fromLatin1(n)).asString(); };
    const QString filial = f("CDFILIAL"), numero = f("NRPEDCOLETA"), forn = f("CDFORNECED"),
                  regiao = f("CDREGIAO");
    // The order as the test wants it: not quoted, no price list of the central branch, the
    // first item without a price.
    QSqlQuery q(store->connection());
    for (const char *t : {"COLEPRECO", "COTPEDCOLETA", "INCONSCOTPED"}) {
        q.prepare(
            QStringLiteral("DELETE FROM %1 WHERE CDFILIAL = ? AND NRPEDCOLETA = ?").arg(QLatin1String(t)));
        q.addBindValue(filial);
        q.addBindValue(numero);
        ASSERT_TRUE(q.exec());
    }
    for (const char *t : {"ITLISTAPRECO", "LISTAPRECO", "HISTLISTAPRECO"})
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
    const QString produto =
        valor(QStringLiteral("SELECT MIN(CDPRODUTO) FROM ITPEDCOLETA WHERE CDFILIAL = ? AND "
                             "NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?"),
              {filial, numero, forn, regiao})
            .toString();
    q.prepare(
        QStringLiteral("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 0 WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                       "CDFORNECED = ? AND CDREGIAO = ? AND CDPRODUTO = ?"));
    for (const QString &v : {filial, numero, forn, regiao, produto})
        q.addBindValue(v);
    ASSERT_TRUE(q.exec());

    tela->dbgPadrao->setFocus(Qt::MouseFocusReason);
    marcaComDuploClique(linha);
    ASSERT_EQ(f("IDMARCADO"), QStringLiteral("S"));

    sup::PromptScript script;
    script.no(QStringLiteral("Deseja atualizar os pedidos de coleta no Mercadum?"))
        .yes(QStringLiteral("Deseja gerar as cotações de preços conforme os pedidos marcados?"))
        .no(QStringLiteral("Cotação entra na lista de preços?"))
        .no(QStringLiteral("Deseja visualizar relatório contendo as inconsistências?"));
    QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
    EXPECT_TRUE(script.done());

    const QVariantList chave{filial, numero, forn, regiao};
    const QString onde =
        QStringLiteral(" WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?");
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM COTPEDCOLETA") + onde, chave), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT CDPRODUTO FROM INCONSCOTPED") + onde, chave).toString(), produto);
    EXPECT_GT(conta(QStringLiteral("SELECT COUNT(*) FROM COLEPRECO") + onde, chave), 0);
    EXPECT_EQ(tela->sPedInconsistentes,
              QStringLiteral("_") + filial + numero + regiao + forn + QStringLiteral("_"));
    // The list was read again: the quoted order is gone under "not generated", unmarked otherwise.
    const bool naLista = ds->locate(QStringLiteral("NRPEDCOLETA;CDFORNECED"), sup::VariantList{numero, forn});
    EXPECT_EQ(naLista, !tela->rbtNaoGerados->isChecked());
    if (naLista) {
        EXPECT_NE(f("IDMARCADO"), QStringLiteral("S"));
    }
    EXPECT_TRUE(Cli_sup03600::boCtrlAftScroll);
}

// A second run over an order that the first run quoted: the server passes it over, the other
// marked order is quoted, the report is offered, the list is read again and the buyer is told
// which order already had its quotation (the run used to stop at it with the server's error).
TEST_F(TelaHttp, GeracaoSaltaPedidoJaCotadoEGeraOsOutros)
{
    // "Todos" in the quotation filter, clicked on its round mark.
    QTest::mouseClick(tela->rbtTodos, Qt::LeftButton, {}, QPoint(8, tela->rbtTodos->height() / 2));
    ASSERT_TRUE(tela->rbtTodos->isChecked());
    carregaSemana();
    sup::ClientDataSet *ds = tela->cdsPedColeta;
    const auto f = [ds](const char *n) { return ds->fieldByName(QString::fromLatin1(n)).asString(); };
    QList<ChavePedido> aceitos;
    for (ds->first(); !ds->eof() && aceitos.size() < 2; ds->next())
        if (f("IDSITUPEDCOLETA") == QLatin1String("NA"))
            aceitos << atual();
    ASSERT_EQ(aceitos.size(), 2) << "the demo week has two accepted orders";
    const ChavePedido a = aceitos.at(0), b = aceitos.at(1);
    // Both unquoted and without price lists; every item of A can be quoted, B's first one has
    // no price.
    QSqlQuery q(store->connection());
    for (const ChavePedido &k : aceitos)
        for (const char *t : {"COLEPRECO", "COTPEDCOLETA", "INCONSCOTPED"}) {
            q.prepare(QStringLiteral("DELETE FROM %1 WHERE CDFILIAL = ? AND NRPEDCOLETA = ?")
                          .arg(QLatin1String(t)));
            q.addBindValue(k.cdFilial);
            q.addBindValue(k.nrPedColeta);
            ASSERT_TRUE(q.exec());
        }
    for (const char *t : {"ITLISTAPRECO", "LISTAPRECO", "HISTLISTAPRECO"})
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE PRODUTO SET IDATIVO = 'S'")));
    q.prepare(QStringLiteral("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 1 + VRITEMPEDCOL, QTDISPPRODMARC = 1 + "
                             "QTDISPPRODMARC WHERE CDFILIAL = ? AND NRPEDCOLETA IN (?, ?)"));
    for (const QString &v : {a.cdFilial, a.nrPedColeta, b.nrPedColeta})
        q.addBindValue(v);
    ASSERT_TRUE(q.exec());
    q.prepare(
        QStringLiteral("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 0 WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                       "CDPRODUTO = (SELECT MIN(CDPRODUTO) FROM ITPEDCOLETA WHERE CDFILIAL = ? AND "
                       "NRPEDCOLETA = ?)"));
    for (const QString &v : {b.cdFilial, b.nrPedColeta, b.cdFilial, b.nrPedColeta})
        q.addBindValue(v);
    ASSERT_TRUE(q.exec());
    ASSERT_EQ(a.cdFilial, b.cdFilial);

    const auto gera = [&](bool pergunta) {
        script.no(QStringLiteral("Deseja atualizar os pedidos de coleta no Mercadum?"))
            .yes(QStringLiteral("Deseja gerar as cotações de preços conforme os pedidos marcados?"))
            .no(QStringLiteral("Cotação entra na lista de preços?"));
        if (pergunta)
            script.no(QStringLiteral("Deseja visualizar relatório contendo as inconsistências?"));
    };
    const QString onde = QStringLiteral("SELECT COUNT(*) FROM COLEPRECO WHERE CDFILIAL = ? AND NRPEDCOLETA = "
                                        "? AND CDFORNECED = ? AND CDREGIAO = ?");
    const auto cotacoes = [&](const ChavePedido &k) {
        return conta(onde, {k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao});
    };

    // First run: A alone.
    ASSERT_NO_FATAL_FAILURE(vaiPara(a));
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
    gera(false);
    QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
    ASSERT_TRUE(script.done());
    const qint64 deA = cotacoes(a);
    ASSERT_GT(deA, 0);
    ASSERT_EQ(cotacoes(b), 0);

    // Second run: A again and B.
    ASSERT_NO_FATAL_FAILURE(marca(a));
    ASSERT_NO_FATAL_FAILURE(marca(b));
    gera(true);
    ASSERT_TRUE(ds->locate(QStringLiteral("CDFILIAL;NRPEDCOLETA;CDFORNECED;CDREGIAO"),
                           sup::VariantList{a.cdFilial, a.nrPedColeta, a.cdForneced, a.cdRegiao}));
    const QString linhaA =
        f("NRPEDGRID") + QStringLiteral(" - ") + f("NMFANTFORN") + QStringLiteral(" / ") + f("NMREGIAO");
    script.expectMessage(
        sup::DialogType::Warning,
        QStringLiteral("Os pedidos de coleta abaixo já possuíam cotação de preços e não foram "
                       "cotados novamente:\r\n") +
            linhaA);
    QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(cotacoes(a), deA);
    EXPECT_GT(cotacoes(b), 0);
    // The list was read again: nothing is marked any more.
    for (ds->first(); !ds->eof(); ds->next())
        EXPECT_NE(f("IDMARCADO"), QStringLiteral("S"));
    EXPECT_TRUE(Cli_sup03600::boCtrlAftScroll);
}

} // namespace
