// Writes the preview page that docs/images/report-preview.png shows: the control report's
// prices by region (LIB037, position 1) over the demo store, the data of GetColeta from the
// in-process server, the first page painted as the preview paints it.
//
//   QT_QPA_PLATFORM=offscreen relatorio-preview docs/images/report-preview.png
#include "control/Cli_sup03600.h"
#include "data/clientdataset.h"
#include "framework/adoibquery.h"
#include "framework/dateeditplus.h"
#include "framework/kavrel.h"
#include "framework/prompts.h"
#include "framework/reportwindows.h"
#include "framework/uifont.h"
#include "rdm/inprocesstransport.h"
#include "report/reportrender.h"
#include "reports/Cli_sup03608.h"
#include "shell/sup036.h"
#include "store/demo.h"
#include "store/store.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Nothing may ask anything while the page is made: a prompt ends the run as a failure.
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
    sup::applyUiFont();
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
    sup::setSession(k);
    auto t = servidor.transport();
    Cli_sup03600::TfrmCtrlPedColeta::setPreparaConexao([t](sup::TNetConnection &net) {
        net.setTransport(t);
        net.login(QStringLiteral("DEMO"), QStringLiteral("demo-3600"));
    });
    auto engine = std::make_shared<sup::HostReportEngine>(
        sup::ReportStore(QStringLiteral(SUP_REPORTS_DIR), dir.filePath(QStringLiteral("user"))));
    sup::ReportDesigner::setDefaultEngine(engine);

    SupModuleInitialize();
    Cli_sup03600::CriaCtrlPedColeta();
    Cli_sup03608::CriaRelCtrlPedColeta();
    TfrmRelCtrlPedColeta *rel = Cli_sup03608::frmRelCtrlPedColeta;
    // The demo's reference week, every buyer, region, supplier, product and situation.
    const QDate segunda = hoje.addDays(1 - hoje.dayOfWeek());
    rel->depDataInicial->SetDate(sup::DateTime::fromQDate(segunda));
    rel->depDataFinal->SetDate(sup::DateTime::fromQDate(segunda.addDays(6)));
    rel->cbbReportNames->setCurrentIndex(1);
    rel->MontaRel();
    rel->rpddPadrao->onNeedData = [rel](const QString &) { return rel->cdsDadosRel; };
    const int linhas = rel->cdsDadosRel->recordCount();
    const sup::LaidOutReport pronto = engine->build(*rel->rpddPadrao, rel->cbbReportNames->currentText());

    // The page on the preview's grey, as the window shows it.
    const QImage pagina = sup::renderReportPage(pronto, 0, 110);
    QImage quadro(pagina.size() + QSize(48, 48), QImage::Format_RGB32);
    quadro.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&quadro);
    p.fillRect(QRect(QPoint(28, 28), pagina.size()), QColor(0x40, 0x40, 0x40));
    p.drawImage(QPoint(24, 24), pagina);
    p.end();
    const bool ok = !pronto.pages.isEmpty() && quadro.save(QString::fromLocal8Bit(argv[1]));

    delete rel;
    delete Cli_sup03600::frmCtrlPedColeta;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sup::ReportDesigner::setDefaultEngine(nullptr);
    Cli_sup03600::TfrmCtrlPedColeta::setPreparaConexao(nullptr);
    sup::dtmDBGeral()->setDatabase(nullptr);
    SupModuleFinalize();
    std::fprintf(stderr, "%d linhas, %lld páginas; %s\n", linhas, qlonglong(pronto.pages.size()),
                 ok ? "imagem gravada" : "falha ao gravar a imagem");
    sup::Prompts::setHandler(nullptr);
    return ok && linhas > 0 && semPerguntas.vistas == 0 ? 0 : 1;
}
