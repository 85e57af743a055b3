/*
 * Turns the application-wide focusChanged signal into enter and exit calls for one widget and its
 * children. Each change is judged by whether the old and the new focus widget lie inside, so moves
 * between two children run nothing.
 */
#include "framework/focuswatch.h"

#include "framework/handlers.h"

#include <QApplication>
#include <QFocusEvent>

namespace sup {

FocusWatch::FocusWatch(QWidget *widget, std::function<void()> onEnter, std::function<void()> onExit)
    : QObject(widget), m_widget(widget), m_enter(std::move(onEnter)), m_exit(std::move(onExit))
{
    connect(qApp, &QApplication::focusChanged, this, &FocusWatch::focusChanged);
}

bool FocusWatch::contains(const QWidget *w) const
{
    return w && m_widget && (w == m_widget || m_widget->isAncestorOf(w));
}

void FocusWatch::focusChanged(QWidget *old, QWidget *now)
{
    if (!m_widget)
        return;
    const bool wasIn = contains(old);
    const bool isIn = contains(now);
    if (wasIn == isIn)
        return;
    QWidget *window = m_widget->window();
    if (isIn) {
        const bool fromSameWindow = old && old->window() == window;
        const bool first = !m_seenFocus;
        // Set on every entry, even with no handler to run. A later return from another window is
        // then neither a first entry nor a move within the window, and stays quiet.
        m_seenFocus = true;
        if ((fromSameWindow || first) && m_enter)
            runHandler(m_enter);
    } else if (now && now->window() == window) {
        if (m_exit)
            runHandler(m_exit);
    }
}

bool leavesForAnotherControl(const QEvent *event, const QWidget *screen)
{
    if (event->type() != QEvent::FocusOut || !screen->isVisible())
        return false;
    // The reason tells a window, popup or menu taking the focus from a real move to another
    // control.
    switch (static_cast<const QFocusEvent *>(event)->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        return true;
    }
}

FocusWatch *watchFocus(QWidget *widget, std::function<void()> onEnter, std::function<void()> onExit)
{
    return new FocusWatch(widget, std::move(onEnter), std::move(onExit));
}

} // namespace sup
