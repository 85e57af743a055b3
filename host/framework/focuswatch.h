#pragma once
// Enter and exit of a control or of a container of controls, as the screens' OnEnter and OnExit
// handlers expect them: enter runs when the focus moves into the widget (or into one of its
// children) from another control of the same window, or when the window gives it its first
// focus; exit runs when the focus moves from inside it to another control of the same window.
// Focus going to another window (a message box, another screen) and coming back runs neither.
// The handlers run through runHandler.
#include "framework/framework_export.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace sup {

class SUP_FRAMEWORK_EXPORT FocusWatch : public QObject
{
    Q_OBJECT
public:
    FocusWatch(QWidget *widget, std::function<void()> onEnter, std::function<void()> onExit);

    bool contains(const QWidget *w) const;

private:
    void focusChanged(QWidget *old, QWidget *now);

    QPointer<QWidget> m_widget;
    std::function<void()> m_enter;
    std::function<void()> m_exit;
    bool m_seenFocus = false;
};

// Watches widget (the watch lives as long as the widget).
SUP_FRAMEWORK_EXPORT FocusWatch *watchFocus(QWidget *widget, std::function<void()> onEnter,
                                            std::function<void()> onExit);

// Whether event (seen by a control) is the focus leaving it for another control of its screen,
// by Tab, Backtab, a click or the program: the moves on which a control's own exit check runs.
// The window losing the focus (another window or application activated, a box shown), a popup
// or the menu bar taking it, and the screen closing or being hidden (screen no longer visible)
// are not; an exit check there would hold a screen the user is closing.
SUP_FRAMEWORK_EXPORT bool leavesForAnotherControl(const QEvent *event, const QWidget *screen);

} // namespace sup
