// The operations of the main screen over the real HTTP transport, against the server's methods on
// loopback and a SQLite store with the demo data: delete an order, flag an item for renegotiation
// with an observation that is there when the dialog opens again.
#include "../../server/rdm/liveserver.h"
#include "control/Cli_sup03600.h"
#include "core/operacoes.h"
#include "framework/adoibquery.h"
#include "framework/kavrel.h"
#include "framework/promptscript.h"
#include "lojademo.h"
#include "net/httptransport.h"
#include "operations/Cli_sup03612.h"
#include "targetprice/Cli_sup03609.h"
#include "targetprice/Cli_sup03610.h"
#include "framework/numberedit.h"
#include "shell/sup036.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>

using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

class TelaHttp : public testing::Test
{
protected:
    void SetUp() override
    {
        SupModuleInitialize();
        store = testes::lojaDemo(dir, hoje);
        servidor = std::make_unique<sup::test::LiveServer>(*store, sup::test::LiveServer::Options{});
        sup::dtmDBGeral()->setDatabase(&store->database());
        anterior = sup::session();
        sup::KavrelSession k = anterior;
        k.operador = QStringLiteral("DEMO");
        k.filiProc = QStringLiteral("0001");
        k.productPicture = QStringLiteral("99.999.9999;1;_");
        k.webUrl = QStringLiteral("127.0.0.1");
        k.webPort = servidor->port();
        sup::setSession(k);
        TfrmCtrlPedColeta::setPreparaConexao([](sup::TNetConnection &net) {
            net.setTransport(std::make_shared<sup::HttpTransport>());
            net.setHost(sup::WebURL());
            net.setPort(sup::WebPort());
            net.login(QStringLiteral("DEMO"), testes::kSenhaDemo);
        });
        tela = sup::createForm<TfrmCtrlPedColeta>();
        Cli_sup03600::frmCtrlPedColeta = tela;
        tela->show();
        QApplication::setActiveWindow(tela);
        ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    }
    void TearDown() override
    {
        delete tela;
        Cli_sup03600::frmCtrlPedColeta = nullptr;
        sup::flushDeferredDeletes();
        TfrmCtrlPedColeta::setPreparaConexao(nullptr);
        sup::dtmDBGeral()->setDatabase(nullptr);
        sup::setSession(anterior);
        servidor.reset();
        store.reset();
        SupModuleFinalize();
    }
    void carregaSemana()
    {
        const QDate segunda = hoje.addDays(1 - hoje.dayOfWeek());
        tela->depDataIni->SetDate(sup::DateTime::fromQDate(segunda));
        tela->depDataFin->SetDate(sup::DateTime::fromQDate(segunda.addDays(6)));
        tela->chbAceito->setFocus(Qt::MouseFocusReason);
        tela->dbgPadrao->setFocus(Qt::MouseFocusReason);
    }
    qint64 conta(const QString &sql, const QVariantList &v)
    {
        QSqlQuery q(store->connection());
        q.prepare(sql);
        for (const QVariant &x : v)
            q.addBindValue(x);
        EXPECT_TRUE(q.exec() && q.next()) << sql.toStdString();
        return q.value(0).toLongLong();
    }
    QString campo(sup::ClientDataSet *ds, const char *nome)
    {
        return ds->fieldByName(QString::fromLatin1(nome)).asString();
    }

    const QDate hoje{2026, 12, 1};
    QTemporaryDir dir;
    std::unique_ptr<sup::store::Store> store;
    std::unique_ptr<sup::test::LiveServer> servidor;
    sup::KavrelSession anterior;
    sup::PromptScript script;
    TfrmCtrlPedColeta *tela = nullptr;
};

TEST_F(TelaHttp, ExcluiUmPedidoMarcado)
{
    carregaSemana();
    ASSERT_FALSE(tela->cdsPedColeta->isEmpty());
    const int antes = tela->cdsPedColeta->recordCount();
    // Delete is on for an order that is not "NA".
    for (int i = 0; i < antes && !tela->sbtExcluir->isEnabled(); ++i)
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    ASSERT_TRUE(tela->sbtExcluir->isEnabled());
    const QString numero = campo(tela->cdsPedColeta, "NRPEDCOLETA");
    const QString filial = campo(tela->cdsPedColeta, "CDFILIAL");
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
    script.yes(QStringLiteral("Confirma exclusão"));
    if (antes == 1)
        script.ok(QString());
    QTest::mouseClick(tela->sbtExcluir, Qt::LeftButton);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ?"),
                    {filial, numero}),
              0);
    EXPECT_EQ(tela->cdsPedColeta->recordCount(), antes - 1);
    EXPECT_TRUE(script.done());
}

TEST_F(TelaHttp, ObservacaoGuardadaVoltaAoAbrirODialogo)
{
    carregaSemana();
    ASSERT_FALSE(tela->cdsPedColeta->isEmpty());
    // An order that may be flagged, and an item of it not in negotiation.
    for (int i = 0; i < tela->cdsPedColeta->recordCount() &&
                    !Cli_sup03600::podeAlternarNegociacao(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA"));
         ++i)
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    ASSERT_TRUE(Cli_sup03600::podeAlternarNegociacao(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA")));
    sup::DBGrid *g = tela->dbgItemPedCol;
    g->setFocus(Qt::MouseFocusReason);
    ASSERT_FALSE(tela->cdsItemPedCol->isEmpty());
    if (campo(tela->cdsItemPedCol, "IDITPEDPRIONEG") == QLatin1String("S"))
        QTest::keyClick(g, Qt::Key_Space); // off first, no dialog
    const QString produto = campo(tela->cdsItemPedCol, "CDPRODUTO");
    const QString marca = campo(tela->cdsItemPedCol, "CDMARCA");

    script.modal(QStringLiteral("frmObservProd"), [](QWidget *w) {
        auto *f = qobject_cast<TfrmObservProd *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        QTRY_VERIFY(!f->boPrimeiraAtivacao);
        f->memObserv->setFocus(Qt::MouseFocusReason);
        f->memObserv->selectAll();
        QTest::keyClicks(f->memObserv, QStringLiteral("Renegociar o preco da semana"));
        QTest::keyClick(f->memObserv, Qt::Key_Return, Qt::ControlModifier);
    });
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(campo(tela->cdsItemPedCol, "CDPRODUTO"), produto);
    EXPECT_EQ(campo(tela->cdsItemPedCol, "IDITPEDPRIONEG"), QStringLiteral("S"));
    EXPECT_TRUE(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA").startsWith(QLatin1Char('S')));

    // Off (no dialog), then on again: the dialog shows the stored observation.
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(campo(tela->cdsItemPedCol, "IDITPEDPRIONEG"), QStringLiteral("N"));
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
    EXPECT_EQ(campo(tela->cdsItemPedCol, "CDMARCA"), marca);
    EXPECT_EQ(campo(tela->cdsItemPedCol, "IDITPEDPRIONEG"), QStringLiteral("S"));
    EXPECT_TRUE(script.done());
}

} // namespace

namespace {

// The target prices of a marked order over HTTP: open, change a price and confirm, raise every
// product by 5 %, and find it stored.
TEST_F(TelaHttp, PrecoObjetivoAlteraNegociaEReajusta)
{
    carregaSemana();
    ASSERT_FALSE(tela->cdsPedColeta->isEmpty());
    for (int i = 0; i < tela->cdsPedColeta->recordCount() &&
                    !Cli_sup03600::podeAlternarNegociacao(campo(tela->cdsPedColeta, "IDSITUPEDCOLETA"));
         ++i)
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    const QString filial = campo(tela->cdsPedColeta, "CDFILIAL"), numero = campo(tela->cdsPedColeta, "NRPEDCOLETA");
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
        // A new price typed in the price cell, then confirmed.
        sup::DBGrid *g = f->dbgPadrao;
        g->setFocus(Qt::MouseFocusReason);
        g->setSelectedIndex(g->columnOf(QStringLiteral("VRPRECOOBJETIVO")));
        QTest::mouseClick(f->sbtAlterar, Qt::LeftButton);
        ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).setAsFloat(12.5);
        EXPECT_FALSE(f->sbtAutomatico->isEnabled());
        QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
        EXPECT_EQ(ds->changeCount(), 0);
        EXPECT_TRUE(f->sbtAutomatico->isEnabled());
        // Every product up by 5 %.
        script.modal(QStringLiteral("frmAutomaticoPrecoObj"), [](QWidget *o) {
            auto *d = qobject_cast<TfrmAutomaticoPrecoObj *>(o);
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            d->nedReajuste->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(d->nedReajuste, QStringLiteral("5"));
            QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
        });
        QTest::mouseClick(f->sbtAutomatico, Qt::LeftButton);
        ASSERT_TRUE(ds->locate(QStringLiteral("CDPRODUTO;CDMARCA"), sup::VariantList{produto, marca}));
        reajustado = ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat();
        EXPECT_EQ(ds->changeCount(), 0);
        // The close reloads the main screen's list.
        QTest::mouseClick(f->sbtFechar, Qt::LeftButton);
    });
    QTest::mouseClick(tela->sbtPrecoObjetivo, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(reajustado, 13.125);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                                   "CDPRODUTO = ? AND CDMARCA = ? AND ABS(VRPRECOOBJETIVO - 13.125) < 0.000001"),
                    {filial, numero, produto, marca}),
              1);
    EXPECT_EQ(Cli_sup03609::frmPrecoObjetivo, nullptr);
    EXPECT_TRUE(script.done());
}

} // namespace
