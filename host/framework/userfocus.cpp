#include "framework/userfocus.h"

#include "framework/handlers.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace sup {

UserFocusWatch::UserFocusWatch(QWidget *screen, QWidget *panel, std::function<void()> onEnter,
                               std::function<void()> onExit)
    : QObject(panel), m_screen(screen), m_panel(panel), m_enter(std::move(onEnter)), m_exit(std::move(onExit))
{
    // The reason of a focus move reaches the widgets only, in their FocusIn event; the
    // application-wide filter reads it before focusChanged is emitted.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &UserFocusWatch::focusChanged);
}

UserFocusWatch::~UserFocusWatch()
{
    qApp->removeEventFilter(this);
}

bool UserFocusWatch::inScreen(const QWidget *w) const
{
    return w && m_screen && (w == m_screen || m_screen->isAncestorOf(w));
}

bool UserFocusWatch::inPanel(const QWidget *w) const
{
    return w && m_panel && (w == m_panel || m_panel->isAncestorOf(w));
}

bool UserFocusWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched->isWidgetType()) {
            m_reason = static_cast<QFocusEvent *>(event)->reason();
            m_reasonFor = static_cast<QWidget *>(watched);
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // The move that the press makes happens while it is delivered; the mark lasts until
            // that move or the next pass of the event loop.
            if (!m_tabKey)
                QTimer::singleShot(0, this, [this] { m_tabKey = false; });
            m_tabKey = true;
        }
        break;
    }
    case QEvent::WindowStateChange:
        // The screen itself or its MDI frame (or the window around it).
        if (watched->isWidgetType() && m_screen &&
            (watched == m_screen || static_cast<QWidget *>(watched)->isAncestorOf(m_screen))) {
            if (!m_stateChanging) {
                m_stateChanging = true;
                QWidget *f = QApplication::focusWidget();
                m_beforeState = inScreen(f) ? f : m_last.data();
                QTimer::singleShot(0, this, &UserFocusWatch::restoreFocus);
            }
        }
        break;
    default:
        break;
    }
    return false;
}

void UserFocusWatch::restoreFocus()
{
    QWidget *f = QApplication::focusWidget();
    QWidget *back = m_beforeState;
    if (back && f != back && inScreen(f) && back->isVisible() && back->isEnabled() &&
        back->focusPolicy() != Qt::NoFocus)
        back->setFocus(Qt::OtherFocusReason);
    m_stateChanging = false;
    m_beforeState = nullptr;
}

void UserFocusWatch::focusChanged(QWidget *, QWidget *now)
{
    if (!inScreen(now) || now != QApplication::focusWidget() || m_stateChanging)
        return;
    const Qt::FocusReason reason = now == m_reasonFor ? m_reason : Qt::OtherFocusReason;
    const bool in = inPanel(now);
    if (!m_seenFocus) {
        // The first focus the screen gives tells where the user starts.
        m_seenFocus = true;
        m_inside = in;
        m_last = now;
        return;
    }
    m_last = now;
    switch (reason) {
    case Qt::MenuBarFocusReason:
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
        // The focus went away for a while and came back, or goes where it was.
        return;
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        break;
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        if (m_tabKey) {
            m_tabKey = false;
            break;
        }
        // Qt moves the focus on with these reasons when the focused control is hidden.
        [[fallthrough]];
    default:
        m_inside = in;
        return;
    }
    if (in == m_inside)
        return;
    m_inside = in;
    if (in && m_enter)
        runHandler(m_enter);
    else if (!in && m_exit)
        runHandler(m_exit);
}

} // namespace sup
