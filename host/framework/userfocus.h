#pragma once
// Enter and exit of a panel of a screen as the user moves the focus: a click, Tab or Backtab
// typed by the user, or a shortcut that takes the focus into the panel from another control
// of the screen runs enter; one that takes it out of the panel to another control of the
// screen runs exit. Focus moves that the user did not make run neither: a window-state change
// of the screen or of its MDI frame (Qt hands the focus around while it lays the window out),
// a menu bar or a popup menu taking the focus and giving it back, a box or a dialog closing.
// Moves made by the program itself (setFocus with Qt::OtherFocusReason, such as a check that
// puts the focus back on a control) only tell where the focus now is, without the handlers.
// After a window-state change the focus goes back to the control that had it before.
// The handlers run through runHandler.
#include "framework/framework_export.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace sup {

class SUP_FRAMEWORK_EXPORT UserFocusWatch : public QObject
{
    Q_OBJECT
public:
    // screen: the window the moves must stay in; panel: a container inside it. The watch lives
    // as long as the panel.
    UserFocusWatch(QWidget *screen, QWidget *panel, std::function<void()> onEnter,
                   std::function<void()> onExit);
    ~UserFocusWatch() override;

    // Where the user's focus is as far as enter and exit are concerned.
    bool inside() const { return m_inside; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusChanged(QWidget *old, QWidget *now);
    void restoreFocus();
    bool inScreen(const QWidget *w) const;
    bool inPanel(const QWidget *w) const;

    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_panel;
    std::function<void()> m_enter;
    std::function<void()> m_exit;
    bool m_seenFocus = false;
    bool m_inside = false;
    bool m_tabKey = false; // a Tab or Backtab press is being delivered
    Qt::FocusReason m_reason = Qt::OtherFocusReason;
    QPointer<QWidget> m_reasonFor; // the widget the last FocusIn went to
    QPointer<QWidget> m_last;      // the last control of the screen that had the focus
    QPointer<QWidget> m_beforeState;
    bool m_stateChanging = false;
};

} // namespace sup
