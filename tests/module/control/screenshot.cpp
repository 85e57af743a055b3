// Writes the picture of the main screen with the demo data that docs/images/main-screen.png
// shows: a host window with its MDI area, the demo store behind the in-process server, the
// orders of the demo's reference week loaded, two of them marked; in the client's UI face.
//
//   QT_QPA_PLATFORM=offscreen ctrlpedcoleta-screenshot docs/images/main-screen.png
#include "../demotela.h"
#include "control/Cli_sup03600.h"
#include "framework/prompts.h"
#include "framework/uifont.h"
#include "package/sup036.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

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
    if (!sup::applyUiFont()) // as the client starts
        std::fprintf(stderr, "fonte %s ausente: a imagem usa a fonte da plataforma\n",
                     qPrintable(sup::uiFontFamily()));
    demotela::SemPerguntas semPerguntas;
    sup::Prompts::setHandler(&semPerguntas);
    demotela::DemoNoServidor demo;
    QMainWindow host;
    SupModuleInitialize();
    Cli_sup03600::TfrmCtrlPedColeta *tela = demotela::abreTelaPrincipal(host);
    if (!tela)
        return 1;
    demotela::carregaSemana(tela, host, demo);
    // Two orders marked.
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
    QApplication::processEvents();

    const bool ok = host.grab().save(QString::fromLocal8Bit(argv[1]));
    const int linhas = tela->cdsPedColeta->recordCount();
    qobject_cast<QMdiArea *>(host.centralWidget())->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SupModuleFinalize();
    std::fprintf(stderr, "%d pedidos na lista; %s\n", linhas,
                 ok ? "imagem gravada" : "falha ao gravar a imagem");
    sup::Prompts::setHandler(nullptr);
    return ok && linhas > 0 && semPerguntas.vistas == 0 ? 0 : 1;
}
