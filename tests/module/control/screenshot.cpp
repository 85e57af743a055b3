// Writes the picture of the main screen with the demo data that docs/images/main-screen.png
// shows: a host window with its MDI area, the demo store behind the in-process server, the
// orders of the demo's reference week loaded, two of them marked; in the client's UI face.
//
//   QT_QPA_PLATFORM=offscreen ctrlpedcoleta-screenshot docs/images/main-screen.png
#include "control/Cli_sup03600.h"
#include "framework/adoibquery.h"
#include "framework/kavrel.h"
#include "framework/prompts.h"
#include "framework/uifont.h"
#include "rdm/inprocesstransport.h"
#include "shell/sup036.h"
#include "store/demo.h"
#include "store/store.h"

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Nothing may ask anything while the picture is taken: a prompt is written out and ends the run
// as a failure instead of waiting for a click that never comes.
class SemPerguntas : public sup::PromptHandler {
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s ARQUIVO.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!sup::applyUiFont()) // as the client starts
        std::fprintf(stderr, "fonte %s ausente: a imagem usa a fonte da plataforma\n", qPrintable(sup::uiFontFamily()));
    SemPerguntas semPerguntas;
    sup::Prompts::setHandler(&semPerguntas);
    QTemporaryDir dir;
    const QDate hoje(2026, 12, 1);
    sup::store::StoreSettings s;
    s.connection = sup::ConnectionSettings::sqlite(dir.filePath(QStringLiteral("demo.db")));
    auto store = sup::store::Store::open(s);
    sup::store::DemoOptions o;
    o.today = hoje;
    o.demoPassword = QStringLiteral("demo-3600");
    sup::store::generateDemo(*store, o);
    sup::rdm::InProcessServer servidor(*store);
    sup::dtmDBGeral()->setDatabase(&store->database());
    sup::KavrelSession k = sup::session();
    k.operador = QStringLiteral("DEMO");
    k.filiProc = QStringLiteral("0001");
    k.productPicture = QStringLiteral("99.999.9999;1;_");
    sup::setSession(k);
    auto t = servidor.transport();
    Cli_sup03600::TfrmCtrlPedColeta::setPreparaConexao([t](sup::TNetConnection &net) {
        net.setTransport(t);
        net.login(QStringLiteral("DEMO"), QStringLiteral("demo-3600"));
    });

    QMainWindow host;
    auto *area = new QMdiArea;
    host.setCentralWidget(area);
    host.setWindowTitle(QStringLiteral("ERP"));
    host.resize(1280, 800);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host))
        return 1;
    SupModuleInitialize();
    Cli_sup03600::CriaCtrlPedColeta();
    Cli_sup03600::TfrmCtrlPedColeta *tela = Cli_sup03600::frmCtrlPedColeta;
    QApplication::processEvents(); // the window opens and settles before the user acts

    // The demo's reference week, every product; then leave the panel for the list.
    const QDate segunda = hoje.addDays(1 - hoje.dayOfWeek());
    tela->depDataIni->SetDate(sup::DateTime::fromQDate(segunda));
    tela->depDataFin->SetDate(sup::DateTime::fromQDate(segunda.addDays(6)));
    QSqlQuery q(store->connection());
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
    tela->dbgPadrao->setFocus(Qt::MouseFocusReason); // as a click: leaving the panel loads the list
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
    QApplication::processEvents();

    const bool ok = host.grab().save(QString::fromLocal8Bit(argv[1]));
    const int linhas = tela->cdsPedColeta->recordCount();
    area->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Cli_sup03600::TfrmCtrlPedColeta::setPreparaConexao(nullptr);
    sup::dtmDBGeral()->setDatabase(nullptr);
    SupModuleFinalize();
    std::fprintf(stderr, "%d pedidos na lista; %s\n", linhas, ok ? "imagem gravada" : "falha ao gravar a imagem");
    sup::Prompts::setHandler(nullptr);
    return ok && linhas > 0 && semPerguntas.vistas == 0 ? 0 : 1;
}
