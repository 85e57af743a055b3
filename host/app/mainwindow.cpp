/*
 * Builds the MDI frame of the client and controls when it may close. The constructor makes the
 * menus and the session label, with the module's menu entry disabled until setModuleEntry supplies
 * something to run. Choosing that entry goes through openModule to the stored function. Quitting
 * by menu or by the window's close button ends in closeEvent, which first asks the child windows
 * to close and stays open if one refuses.
 */
#include "app/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <algorithm>

namespace sup::app {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setObjectName("frmPrincipal");
    setWindowTitle(tr("ERP"));
    m_mdi->setObjectName("mdiPrincipal");
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    QMenu *compras = menuBar()->addMenu(tr("&Compras"));
    compras->setObjectName("mnuCompras");
    m_ctrlPedColeta = compras->addAction(tr("Controle de Pedido de Coleta Via Internet"));
    m_ctrlPedColeta->setObjectName("mnuCtrlPedColeta");
    m_ctrlPedColeta->setEnabled(false);
    connect(m_ctrlPedColeta, &QAction::triggered, this, &MainWindow::openModule);
    compras->addSeparator();
    QAction *sair = compras->addAction(tr("&Sair"));
    sair->setObjectName("mnuSair");
    sair->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(sair); // the shortcut works wherever the focus is in the window
    connect(sair, &QAction::triggered, this, &QWidget::close);

    QMenu *janela = menuBar()->addMenu(tr("&Janela"));
    janela->setObjectName("mnuJanela");
    connect(janela->addAction(tr("&Cascata")), &QAction::triggered, m_mdi, &QMdiArea::cascadeSubWindows);
    connect(janela->addAction(tr("&Lado a lado")), &QAction::triggered, m_mdi, &QMdiArea::tileSubWindows);
    connect(janela->addAction(tr("&Fechar todas")), &QAction::triggered, this, &MainWindow::closeAllScreens);

    m_session = new QLabel(this);
    // A permanent widget sits at the right of the status bar and is not covered by temporary
    // messages.
    statusBar()->addPermanentWidget(m_session);
    resize(1280, 800);
}

void MainWindow::setModuleEntry(std::function<void()> entry)
{
    m_moduleEntry = std::move(entry);
    // Tests the member, since the argument has been moved from by now. Passing an empty function
    // disables the menu entry again.
    m_ctrlPedColeta->setEnabled(bool(m_moduleEntry));
}

void MainWindow::setSession(const QString &operador, const QString &filial, const QString &server)
{
    setWindowTitle(tr("ERP - Operador %1 - Filial %2").arg(operador, filial));
    m_session->setText(tr("Operador: %1   Filial: %2   Servidor: %3").arg(operador, filial, server));
}

bool MainWindow::closeAllScreens()
{
    // Each child gets its own close event here and may refuse it. With no children the check below
    // finds nothing visible and the result is true.
    m_mdi->closeAllSubWindows();
    // A closed child may wait for its deferred delete; only a visible one refused.
    const auto children = m_mdi->subWindowList();
    return std::none_of(children.cbegin(), children.cend(),
                        [](const QMdiSubWindow *w) { return w->isVisible(); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!closeAllScreens()) {
        // Ignoring the event keeps the main window open. Children that had already agreed to close
        // stay closed.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::openModule()
{
    if (m_moduleEntry)
        m_moduleEntry();
}

} // namespace sup::app
