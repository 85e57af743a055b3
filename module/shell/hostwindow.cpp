/*
 * Finds the host's main window by its shape, a QMainWindow with a QMdiArea in its centre, rather
 * than by a stored pointer. The search is made afresh on each call, so the area and the animation
 * target follow the host as its windows come and go.
 */
#include "shell/hostwindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

namespace sup036 {

namespace {

// A null widget gives null, so MainForm can pass the active window on without checking that there
// is one.
QMdiArea *areaOf(QWidget *w)
{
    auto *main = qobject_cast<QMainWindow *>(w);
    return main ? qobject_cast<QMdiArea *>(main->centralWidget()) : nullptr;
}

} // namespace

QMainWindow *MainForm()
{
    QWidget *active = QApplication::activeWindow();
    while (active && active->parentWidget())
        active = active->parentWidget()->window();
    if (areaOf(active))
        return static_cast<QMainWindow *>(active);
    const auto windows = QApplication::topLevelWidgets();
    // A window that is not hidden wins; the second loop settles for a hidden one.
    for (QWidget *w : windows) {
        if (areaOf(w) && !w->isHidden())
            return static_cast<QMainWindow *>(w);
    }
    for (QWidget *w : windows) {
        if (areaOf(w))
            return static_cast<QMainWindow *>(w);
    }
    return nullptr;
}

QMdiArea *MainMdiArea()
{
    QMainWindow *main = MainForm();
    return main ? areaOf(main) : nullptr;
}

QWidget *JanelaAnimacao(QWidget *screen)
{
    if (QMainWindow *w = MainForm())
        return w;
    return screen->window();
}

} // namespace sup036
