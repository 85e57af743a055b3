/*
 * Runs a screen from creation to release, whether it is modal, free-standing or an MDI child.
 * Every way of closing ends in closeEvent, which asks the handlers and then hides, minimizes,
 * frees or keeps the screen. A modal run waits in a local event loop that m_loop points to; while
 * it is set, closing only ends the loop and runModal schedules the release afterwards. The
 * m_created and m_destroyed flags keep FormCreate and FormDestroy to one run each.
 */
#include "framework/form.h"

#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace sup {

QWidget *screenOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<Form *>(p))
            return p;
    return w ? w->window() : nullptr;
}

QWidget *currentScreen()
{
    if (QWidget *focus = QApplication::focusWidget())
        return screenOf(focus);
    return QApplication::activeWindow();
}

// Shrinks the window to the available desktop, then centres it. Right and bottom are corrected
// before left and top, so the top left corner wins. On a desktop 1920 wide, a window of 600
// centred near 1800 is pulled back to start at 1320. Without over only the size changes.
void centreOver(QWidget *window, QWidget *over)
{
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    QRect r(QPoint(0, 0), window->size().boundedTo(desk.size()));
    window->resize(r.size());
    if (!over)
        return;
    r.moveCenter(QRect(over->mapToGlobal(QPoint(0, 0)), over->size()).center());
    r.moveRight(qMin(r.right(), desk.right()));
    r.moveBottom(qMin(r.bottom(), desk.bottom()));
    r.moveLeft(qMax(r.left(), desk.left()));
    r.moveTop(qMax(r.top(), desk.top()));
    window->move(r.topLeft());
}

Form::Form(QWidget *parent) : QWidget(parent, Qt::Window), msgPadrao(new TMessages(this))
{
    msgPadrao->setObjectName(QStringLiteral("msgPadrao"));
}

Form::~Form()
{
    // Freed while shown modally: the modal run ends with Cancel.
    if (m_loop)
        m_loop->quit();
    // Does nothing if free() or scheduleFree() already ran it. Reached from here, the derived part
    // is gone and only Form's own FormDestroy can run.
    destroyForm();
}

void Form::destroyForm()
{
    if (m_destroyed)
        return;
    // Set before the handler, so a handler that frees the screen again does not start a second
    // run.
    m_destroyed = true;
    runHandler([this] { FormDestroy(); });
}

void Form::scheduleFree()
{
    destroyForm();
    // The MDI frame owns the screen, so deleting the frame deletes both. Deferring it lets the
    // event handlers now on the stack finish.
    if (m_sub)
        m_sub->deleteLater();
    else
        deleteLater();
}

void Form::free()
{
    destroyForm();
    if (m_sub)
        delete m_sub.data();
    else
        delete this;
}

void Form::create()
{
    if (m_created)
        return;
    m_created = true;
    runHandler([this] { FormCreate(); });
}

int Form::showModal()
{
    create();
    m_modalResult = ModalResult::None;
    return Prompts::modal(
        this, [this] { return runModal(); },
        [this](int r) {
            // Ignored once the loop has ended or the screen is hidden. None would not close the
            // screen, so it becomes Cancel.
            if (m_loop && isVisible())
                setModalResult(r == ModalResult::None ? ModalResult::Cancel : r);
        });
}

int Form::runModal()
{
    QPointer<Form> self(this);
    QEventLoop loop;
    m_loop = &loop;
    setWindowModality(Qt::ApplicationModal);
    placeOverOpener();
    show();
    raise();
    activateWindow();
    // FormShow may already have closed the screen. A quit before exec has no effect, so entering
    // the loop then would wait with nothing to end it.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The screen may have been deleted inside the loop; no member may be touched after that.
    if (!self)
        return ModalResult::Cancel;
    m_loop = nullptr;
    setWindowModality(Qt::NonModal);
    const int result = m_modalResult == ModalResult::None ? ModalResult::Cancel : m_modalResult;
    if (m_freeAfterModal)
        scheduleFree();
    return result;
}

void Form::setModalResult(int result)
{
    m_modalResult = result;
    if (result != ModalResult::None && m_loop) {
        // A refused close puts the result back to None, so the screen stays open with no result
        // pending.
        if (!closeScreen())
            m_modalResult = ModalResult::None;
    }
}

void Form::placeOverOpener()
{
    if (isVisible() || !isWindow() || (testAttribute(Qt::WA_Moved) && !m_selfPlaced))
        return;
    QWidget *opener = currentScreen();
    if (!opener || opener == this || !opener->isVisible())
        return;
    // The size the show would give it, so that the centre is the centre of what opens.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    centreOver(this, opener);
    m_selfPlaced = true;
}

void Form::showNonModal()
{
    create();
    placeOverOpener();
    show();
    raise();
    activateWindow();
}

void Form::showMdiChild(QMdiArea *area)
{
    create();
    if (!m_sub) {
        // Drops the top-level window flag so that the MDI frame can hold the screen.
        setWindowFlags(Qt::Widget);
        m_sub = area->addSubWindow(this);
        // Closing the frame must not delete it, because the close action decides between hiding
        // and freeing.
        m_sub->setAttribute(Qt::WA_DeleteOnClose, false);
        m_sub->setWindowTitle(windowTitle());
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
            if (w && w == m_sub)
                activated();
        });
    }
    m_sub->show();
    show();
    area->setActiveSubWindow(m_sub);
}

void Form::setWindowStateNormal()
{
    QWidget *w = m_sub ? static_cast<QWidget *>(m_sub.data()) : this;
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    if (m_sub && m_sub->mdiArea())
        m_sub->mdiArea()->setActiveSubWindow(m_sub);
    else
        activateWindow();
}

bool Form::isScreenMinimized() const
{
    return (m_sub ? m_sub->windowState() : windowState()).testFlag(Qt::WindowMinimized);
}

bool Form::closeScreen()
{
    // Closing the frame closes the screen inside it, so closeEvent still decides and its refusal
    // comes back as false.
    if (m_sub && m_sub->isVisible())
        return m_sub->close();
    if (!isVisible()) {
        // A screen that was never shown still runs its close handlers.
        QCloseEvent ev;
        closeEvent(&ev);
        return ev.isAccepted();
    }
    return close();
}

void Form::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    // A handler that fails counts as a refusal, here and for FormClose below, so an error keeps
    // the screen open.
    if (!runHandler([&] { FormCloseQuery(canClose); }))
        canClose = false;
    if (!canClose) {
        event->ignore();
        return;
    }
    CloseAction action = CloseAction::Free;
    if (!runHandler([&] { FormClose(action); }))
        action = CloseAction::None;
    switch (action) {
    case CloseAction::None:
        event->ignore();
        return;
    case CloseAction::Minimize:
        event->ignore();
        if (m_sub)
            m_sub->showMinimized();
        else
            showMinimized();
        return;
    case CloseAction::Hide:
        event->accept();
        break;
    case CloseAction::Free:
        event->accept();
        // Freeing waits for runModal when a loop is running, so the caller can still read the
        // screen.
        if (m_loop)
            m_freeAfterModal = true;
        else
            scheduleFree();
        break;
    }
    if (m_loop)
        m_loop->quit();
    // The object still exists here even after Free, since the deletion is deferred.
    emit closed();
}

void Form::showEvent(QShowEvent *event)
{
    // Covers a plain show(): FormCreate runs before the first FormShow in any case.
    create();
    QWidget::showEvent(event);
    runHandler([this] { FormShow(); });
}

void Form::activated()
{
    runHandler([this] { FormActivate(); });
}

bool Form::event(QEvent *event)
{
    // A hook that returns true consumes the event; neither FormActivate nor the widget sees it.
    if (const MsgEventHook &hook = MsgEventForm(); hook && hook(this, event))
        return true;
    // An MDI child is activated through subWindowActivated instead.
    if (event->type() == QEvent::WindowActivate && !m_sub)
        activated();
    return QWidget::event(event);
}

void Form::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange && m_sub)
        m_sub->setWindowTitle(windowTitle());
    QWidget::changeEvent(event);
}

Hourglass::Hourglass()
{
    // Override cursors stack, so nested scopes keep the hourglass until the outermost one ends.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

Hourglass::~Hourglass()
{
    QApplication::restoreOverrideCursor();
}

} // namespace sup
