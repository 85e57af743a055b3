#pragma once
// What the picture programs of the screens start from: the demo store behind the in-process server,
// the demo buyer's login data and the main screen's connection through it, and the main screen in a
// 1280 × 800 host window with the demo's reference week loaded as a user loads it.
#include "control/Cli_sup03600.h"
#include "framework/adoibquery.h"
#include "framework/dateeditplus.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/prompts.h"
#include "rdm/inprocesstransport.h"
#include "store/demo.h"
#include "store/store.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QMainWindow>
#include <QMdiArea>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace demotela {

// Nothing may ask anything while a picture is taken: a prompt is written out and ends the run as a
// failure instead of waiting for a click that never comes.
class SemPerguntas : public sup::PromptHandler
{
public:
    int vistas = 0;
    int message(const sup::Prompt &p) override
    {
        ++vistas;
        std::fprintf(stderr, "caixa inesperada: %s\n", qPrintable(p.text));
        return sup::ModalResult::Cancel;
    }
    int modal(const sup::Prompt &p, const std::function<int()> &, const std::function<void(int)> &) override
    {
        ++vistas;
        std::fprintf(stderr, "tela inesperada: %s\n", qPrintable(p.screen));
        return sup::ModalResult::Cancel;
    }
};

class DemoNoServidor
{
public:
    explicit DemoNoServidor(QDate hoje = QDate(2026, 12, 1)) : hoje(hoje)
    {
        sup::store::StoreSettings s;
        s.connection = sup::ConnectionSettings::sqlite(dir.filePath(QStringLiteral("demo.db")));
        store = sup::store::Store::open(s);
        sup::store::DemoOptions o;
        o.today = hoje;
        o.demoPassword = QStringLiteral("demo-3600");
        sup::store::generateDemo(*store, o);
        servidor = std::make_unique<sup::rdm::InProcessServer>(*store);
        sup::dtmDBGeral()->setDatabase(&store->database());
        sup::KavrelSession k = sup::session();
        k.operador = QStringLiteral("DEMO");
        k.filiProc = QStringLiteral("0001");
        k.productPicture = QStringLiteral("99.999.9999;1;_");
        sup::setSession(k);
        auto t = servidor->transport();
        Cli_sup03600::TfrmCtrlPedColeta::setPreparaConexao([t](sup::TNetConnection &net) {
            net.setTransport(t);
            net.login(QStringLiteral("DEMO"), QStringLiteral("demo-3600"));
        });
    }
    ~DemoNoServidor()
    {
        Cli_sup03600::TfrmCtrlPedColeta::setPreparaConexao(nullptr);
        sup::dtmDBGeral()->setDatabase(nullptr);
    }
    DemoNoServidor(const DemoNoServidor &) = delete;
    DemoNoServidor &operator=(const DemoNoServidor &) = delete;

    const QDate hoje;
    QTemporaryDir dir;
    std::unique_ptr<sup::store::Store> store;
    std::unique_ptr<sup::rdm::InProcessServer> servidor;
};

// Shows the host window (an MDI area, 1280 × 800) and the main screen in it; null when the window
// was not exposed.
inline Cli_sup03600::TfrmCtrlPedColeta *abreTelaPrincipal(QMainWindow &host)
{
    host.setCentralWidget(new QMdiArea);
    host.setWindowTitle(QStringLiteral("ERP"));
    host.resize(1280, 800);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host))
        return nullptr;
    Cli_sup03600::CriaCtrlPedColeta();
    QApplication::processEvents(); // the window opens and settles before the user acts
    return Cli_sup03600::frmCtrlPedColeta;
}

// The demo's reference week with every product, typed as a user types them; then leaving the panel
// for the list (as a click) loads it and the list has the focus.
inline void carregaSemana(Cli_sup03600::TfrmCtrlPedColeta *tela, QMainWindow &host,
                          const DemoNoServidor &demo)
{
    const QDate segunda = demo.hoje.addDays(1 - demo.hoje.dayOfWeek());
    tela->depDataIni->SetDate(sup::DateTime::fromQDate(segunda));
    tela->depDataFin->SetDate(sup::DateTime::fromQDate(segunda.addDays(6)));
    QSqlQuery q(demo.store->connection());
    q.exec(QStringLiteral("SELECT MIN(CDARVPROD), MAX(CDARVPROD) FROM PRODUTO"));
    q.next();
    QApplication::setActiveWindow(&host);
    tela->medCdProdIni->setFocus();
    QTest::keyClick(tela->medCdProdIni, Qt::Key_Home);
    QTest::keyClicks(tela->medCdProdIni, q.value(0).toString().remove(QLatin1Char('.')));
    tela->medCdProdFin->setFocus();
    QTest::keyClick(tela->medCdProdFin, Qt::Key_Home);
    QTest::keyClicks(tela->medCdProdFin, q.value(1).toString().remove(QLatin1Char('.')));
    tela->chbAceito->setFocus(Qt::MouseFocusReason);
    tela->dbgPadrao->setFocus(Qt::MouseFocusReason);
}

} // namespace demotela
