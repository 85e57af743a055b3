// Writes the picture of the equalization screen with the demo data that
// docs/images/equalization.png shows: the main screen with the demo's reference week, three orders
// marked, the equalization opened and its three questions answered (no brand split, no subgroup
// search), the cursor on a price cell so that the detail panel shows it; the screen at 1280 x 800.
//
//   QT_QPA_PLATFORM=offscreen equalization-screenshot docs/images/equalization.png
//
// With --grafico the history panel and the price chart beside it are switched on first
// (docs/images/price-chart.png), the screen at 1600 x 860:
//
//   QT_QPA_PLATFORM=offscreen equalization-screenshot --grafico docs/images/price-chart.png
#include "../demotela.h"
#include "control/Cli_sup03600.h"
#include "equalization/Cli_sup03601.h"
#include "framework/adoibquery.h"
#include "framework/kavrel.h"
#include "framework/prompts.h"
#include "framework/uifont.h"
#include "package/sup036.h"
#include "rdm/inprocesstransport.h"
#include "store/demo.h"
#include "store/store.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// The three questions answered as a buyer would; the equalization screen, once shown and loaded,
// is grabbed and closed. Anything else is written out and fails the run.
class Respostas : public sup::PromptHandler
{
public:
    QString arquivo;
    bool grafico = false;
    int inesperadas = 0;
    bool gravou = false;
    int linhas = 0; // analysis rows in the screen's tables while it is open (the close clears them)
    int message(const sup::Prompt &p) override
    {
        if (p.text.contains(QStringLiteral("Deseja realizar a equalização")))
            return sup::ModalResult::Yes;
        if (p.text.contains(QStringLiteral("Considerar marca")) ||
            p.text.contains(QStringLiteral("subgrupos")))
            return sup::ModalResult::No;
        ++inesperadas;
        std::fprintf(stderr, "caixa inesperada: %s\n", qPrintable(p.text));
        return sup::ModalResult::Cancel;
    }
    int modal(const sup::Prompt &p, const std::function<int()> &run,
              const std::function<void(int)> &finish) override
    {
        auto *f = qobject_cast<Cli_sup03601::TfrmEqualizacaoForn *>(p.widget);
        if (!f) {
            ++inesperadas;
            std::fprintf(stderr, "tela inesperada: %s\n", qPrintable(p.screen));
            return sup::ModalResult::Cancel;
        }
        QTimer::singleShot(0, f, [this, f, finish] {
            // The chart beside the history panel wants a wider screen.
            f->resize(grafico ? QSize(1600, 860) : QSize(1280, 800));
            if (!QTest::qWaitForWindowExposed(f))
                ++inesperadas;
            for (int i = 0; i < 100 && !f->desAnalise->active(); ++i)
                QTest::qWait(20);
            QApplication::setActiveWindow(f);
            f->degAnalise->setFocus(Qt::MouseFocusReason);
            // The second supplier's price of the third product: a lowest price and its variation beside.
            QTest::keyClick(f->degAnalise, Qt::Key_Home, Qt::ControlModifier);
            for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right})
                QTest::keyClick(f->degAnalise, k);
            if (grafico) {
                QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
                QTest::mouseClick(f->sbtGrafico, Qt::LeftButton);
                if (f->panGrafico->isHidden())
                    ++inesperadas;
            }
            QApplication::processEvents();
            linhas = f->tabelas.linhas();
            gravou = f->desAnalise->active() && !f->edtProduto->text().isEmpty() && f->grab().save(arquivo);
            finish(sup::ModalResult::Cancel);
        });
        return run();
    }
};

} // namespace

int main(int argc, char **argv)
{
    const bool grafico = argc == 3 && QByteArray(argv[1]) == "--grafico";
    if (argc != 2 && !grafico) {
        std::fprintf(stderr, "uso: %s [--grafico] ARQUIVO.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!sup::applyUiFont()) // as the client starts
        std::fprintf(stderr, "fonte %s ausente: a imagem usa a fonte da plataforma\n",
                     qPrintable(sup::uiFontFamily()));
    Respostas respostas;
    respostas.arquivo = QString::fromLocal8Bit(argv[argc - 1]);
    respostas.grafico = grafico;
    sup::Prompts::setHandler(&respostas);
    demotela::DemoNoServidor demo;
    QMainWindow host;
    SupModuleInitialize();
    Cli_sup03600::TfrmCtrlPedColeta *tela = demotela::abreTelaPrincipal(host);
    if (!tela)
        return 1;
    demotela::carregaSemana(tela, host, demo);
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    }
    QApplication::processEvents();
    QTest::mouseClick(tela->btnEqualizacaoForn, Qt::LeftButton);

    const bool ok = respostas.gravou;
    const int linhas = respostas.linhas;
    Cli_sup03601::LiberaEqualizacaoForn();
    qobject_cast<QMdiArea *>(host.centralWidget())->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SupModuleFinalize();
    std::fprintf(stderr, "%d linhas de análise; %s\n", linhas,
                 ok ? "imagem gravada" : "falha ao gravar a imagem");
    sup::Prompts::setHandler(nullptr);
    return ok && linhas > 0 && respostas.inesperadas == 0 ? 0 : 1;
}
