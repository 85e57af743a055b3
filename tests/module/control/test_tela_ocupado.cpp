// The main screen when the server is busy: every worker taken and the queue of waiting calls
// full, the list's load is refused at once; the buyer sees the server's text, the screen keeps
// what was typed, and the same load works once the server has room again.
#include "../telahttp.h"
#include "support/gate.h"
#include "support/lojademo.h"
#include "support/rawhttp.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <array>
#include <atomic>
#include <future>
#include <thread>

namespace {

using sup::test::Gate;
using sup::test::RawHttp;

class TelaOcupado : public telahttp::TelaPrincipalHttp
{
protected:
    TelaOcupado() : TelaPrincipalHttp(QDate(2026, 12, 1)) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(abreLoja());
        sup::test::LiveServer::Options o;
        o.threads = 1;
        o.tune = [](sup::server::ServerSettings &s) { s.callQueue = 1; };
        o.extraMethods = [g = gate](sup::rdm::MethodRegistry &r) {
            r.add({QStringLiteral("TestEspera"), {}, sup::rdm::Access::Read, [g](sup::rdm::CallContext &) {
                       g->pass();
                       return sup::Variant(QStringLiteral("ok"));
                   }});
        };
        servidor = std::make_unique<sup::test::LiveServer>(*store, o);
        entra(servidor->port());
        ASSERT_NO_FATAL_FAILURE(abreTelaPrincipal());
    }
    void paraServidores() override
    {
        gate->release();
        for (auto &t : leitores)
            t.join();
        servidor.reset();
    }

    // The one worker held and the queue full: one call waits, a second one was refused.
    void ocupa()
    {
        RawHttp l(servidor->port());
        const auto r = l.exchange(RawHttp::post("/login", R"({"operador":"DEMO","senha":")" +
                                                              testes::kSenhaDemo.toStdString() + R"("})"));
        ASSERT_EQ(r.status, 200);
        const std::string auth = "Bearer " + QJsonDocument::fromJson(QByteArray::fromStdString(r.body))
                                                 .object()
                                                 .value(QStringLiteral("token"))
                                                 .toString()
                                                 .toStdString();
        const std::string espera =
            R"({"server":"Sup03600.rdmCtrlPedColeta","method":"TestEspera","args":[]})";
        for (auto &c : conexoes)
            c = std::make_unique<RawHttp>(servidor->port());
        ASSERT_TRUE(conexoes[0]->send(RawHttp::post("/call", espera, auth)));
        gate->waitEntered(1);
        auto recusada = std::make_shared<std::promise<void>>();
        auto recusas = std::make_shared<std::atomic<int>>(0);
        for (int i = 1; i < 3; ++i) {
            ASSERT_TRUE(conexoes[size_t(i)]->send(RawHttp::post("/call", espera, auth)));
            leitores.emplace_back([c = conexoes[size_t(i)].get(), recusada, recusas] {
                if (c->read(60000).status == 503 && (*recusas)++ == 0)
                    recusada->set_value();
            });
        }
        ASSERT_EQ(recusada->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::array<std::unique_ptr<RawHttp>, 3> conexoes;
    std::vector<std::thread> leitores;
};

// Entering the filters empties the list (the screen's own rule); leaving them loads it. With the
// server full the load is refused: the buyer is told, the screen stays with the filters as typed,
// and leaving the filters again once the server has room loads the week.
TEST_F(TelaOcupado, RecargaRecusadaPeloServidorOcupadoMantemOsFiltros)
{
    const QDate segunda = hoje.addDays(1 - hoje.dayOfWeek());
    carregaValidade(segunda, segunda.addDays(6));
    const int pedidos = tela->cdsPedColeta->recordCount();
    ASSERT_GT(pedidos, 0);

    ASSERT_NO_FATAL_FAILURE(ocupa());
    script.expectError(QStringLiteral(
        "Não foi possível atender a chamada agora: servidor ocupado, tente novamente em alguns segundos."));
    carregaValidade(segunda, segunda.addDays(6));
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(tela->depDataIni->GetDate(), sup::DateTime::fromQDate(segunda));
    EXPECT_EQ(tela->depDataFin->GetDate(), sup::DateTime::fromQDate(segunda.addDays(6)));
    EXPECT_EQ(tela->cdsPedColeta->recordCount(), 0);

    gate->release();
    for (auto &t : leitores)
        t.join();
    leitores.clear();
    // The same session tries again: the week is listed.
    tela->chbAceito->setFocus(Qt::MouseFocusReason);
    tela->dbgPadrao->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(tela->cdsPedColeta->recordCount(), pedidos);
}

} // namespace
