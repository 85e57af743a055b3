// Writes the preview page that docs/images/report-preview.png shows: the control report's
// prices by region (LIB037, position 1) over the demo store, the data of GetColeta from the
// in-process server, the first page painted as the preview paints it.
//
//   QT_QPA_PLATFORM=offscreen relatorio-preview docs/images/report-preview.png
#include "../demotela.h"
#include "control/Cli_sup03600.h"
#include "data/clientdataset.h"
#include "framework/adoibquery.h"
#include "framework/dateeditplus.h"
#include "framework/kavrel.h"
#include "framework/prompts.h"
#include "framework/reportwindows.h"
#include "framework/uifont.h"
#include "package/sup036.h"
#include "rdm/inprocesstransport.h"
#include "report/reportrender.h"
#include "reports/Cli_sup03608.h"
#include "store/demo.h"
#include "store/store.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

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
    demotela::SemPerguntas semPerguntas;
    sup::Prompts::setHandler(&semPerguntas);
    demotela::DemoNoServidor demo;
    const QDate hoje = demo.hoje;
    auto engine = std::make_shared<sup::HostReportEngine>(
        sup::ReportStore(QStringLiteral(SUP_REPORTS_DIR), demo.dir.filePath(QStringLiteral("user"))));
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
    SupModuleFinalize();
    std::fprintf(stderr, "%d linhas, %lld páginas; %s\n", linhas, qlonglong(pronto.pages.size()),
                 ok ? "imagem gravada" : "falha ao gravar a imagem");
    sup::Prompts::setHandler(nullptr);
    return ok && linhas > 0 && semPerguntas.vistas == 0 ? 0 : 1;
}
