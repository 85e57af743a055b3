#pragma once
// The main screen as a buyer reaches it over the real HTTP transport: the demo store of a
// reference date in a temporary folder, the server's methods on loopback over it, the demo buyer's
// session with the screen's connection logging in over HTTP, and the main screen shown and active.
// A fixture takes all of it (SetUp) or its steps, where its server is another or its screen opens
// later.
#include "../server/rdm/liveserver.h"
#include "control/Cli_sup03600.h"
#include "framework/adoibquery.h"
#include "framework/dateeditplus.h"
#include "framework/dbgrid.h"
#include "framework/kavrel.h"
#include "framework/promptscript.h"
#include "net/httptransport.h"
#include "package/sup036.h"
#include "support/lojademo.h"
#include "support/telaprincipal.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace telahttp {

class TelaPrincipalHttp : public testing::Test
{
protected:
    explicit TelaPrincipalHttp(QDate hoje) : hoje(hoje) {}

    void SetUp() override
    {
        abreLoja();
        sobeServidor();
        entra(servidor->port());
        ASSERT_NO_FATAL_FAILURE(abreTelaPrincipal());
    }
    void TearDown() override
    {
        delete tela;
        tela = nullptr;
        Cli_sup03600::frmCtrlPedColeta = nullptr;
        sup::flushDeferredDeletes();
        Cli_sup03600::TfrmCtrlPedColeta::setPreparaConexao(nullptr);
        sup::dtmDBGeral()->setDatabase(nullptr);
        sup::setSession(anterior);
        paraServidores();
        store.reset();
        SupModuleFinalize();
    }
    // After the screen and the session are gone, before the store closes.
    virtual void paraServidores() { servidor.reset(); }

    // The module and the demo store; with an SMTP password the branches' account is sealed under a
    // fresh key, given back in chave when asked.
    void abreLoja(const QString &senhaSmtp = {}, QByteArray *chave = nullptr)
    {
        SupModuleInitialize();
        ASSERT_TRUE(dir.isValid());
        store = testes::lojaDemo(dir, hoje, senhaSmtp, chave);
    }
    void sobeServidor()
    {
        servidor = std::make_unique<sup::test::LiveServer>(*store, sup::test::LiveServer::Options{});
    }
    // The demo buyer of the processing branch 0001 against the server at porta, the session as
    // ajuste leaves it; every connection the screens prepare logs in over HTTP.
    void entra(int porta, const std::function<void(sup::KavrelSession &)> &ajuste = {})
    {
        sup::dtmDBGeral()->setDatabase(&store->database());
        anterior = sup::session();
        sup::KavrelSession k = anterior;
        k.operador = QStringLiteral("DEMO");
        k.filiProc = QStringLiteral("0001");
        k.webUrl = QStringLiteral("127.0.0.1");
        k.webPort = porta;
        if (ajuste)
            ajuste(k);
        sup::setSession(k);
        Cli_sup03600::TfrmCtrlPedColeta::setPreparaConexao([](sup::TNetConnection &net) {
            net.setTransport(std::make_shared<sup::HttpTransport>());
            net.setHost(sup::WebURL());
            net.setPort(sup::WebPort());
            net.login(QStringLiteral("DEMO"), testes::kSenhaDemo);
        });
    }
    void abreTelaPrincipal()
    {
        tela = telaprincipal::mostra();
        ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    }

    // The validity filter from inicio to fim; leaving the filters for the list (as a click) loads it.
    void carregaValidade(const QDate &inicio, const QDate &fim)
    {
        tela->depDataIni->SetDate(sup::DateTime::fromQDate(inicio));
        tela->depDataFin->SetDate(sup::DateTime::fromQDate(fim));
        tela->chbAceito->setFocus(Qt::MouseFocusReason);
        tela->dbgPadrao->setFocus(Qt::MouseFocusReason);
    }
    // The middle of the region cell of the list's row linha, where a buyer clicks an order.
    QPoint celulaDaRegiao(int linha) const
    {
        return tela->dbgPadrao
            ->visualRect(
                tela->dbgPadrao->model()->index(linha, tela->dbgPadrao->columnOf(QStringLiteral("NMREGIAO"))))
            .center();
    }
    // A click and then a double click on that cell, as a buyer marks an order with the mouse.
    void marcaComDuploClique(int linha)
    {
        QTest::mouseClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {}, celulaDaRegiao(linha));
        QTest::mouseDClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {}, celulaDaRegiao(linha));
    }

    const QDate hoje;
    const QDate segunda = hoje.addDays(1 - hoje.dayOfWeek()); // of the reference week
    QTemporaryDir dir;
    std::unique_ptr<sup::store::Store> store;
    std::unique_ptr<sup::test::LiveServer> servidor;
    sup::KavrelSession anterior;
    sup::PromptScript script;
    Cli_sup03600::TfrmCtrlPedColeta *tela = nullptr;
};

} // namespace telahttp
