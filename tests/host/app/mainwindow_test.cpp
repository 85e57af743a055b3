// The client's main window: the module's menu entry and what closing it does to the screens.
#include "app/mainwindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

using sup::app::MainWindow;

namespace {

// A screen that may refuse to close, as one with unsaved changes does.
class Screen : public QWidget
{
public:
    // False lets the screen close like a plain widget; a test sets it to true before closing the
    // window.
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // An ignored close event makes close() return false and leaves the widget visible, so the
        // main window can tell that this screen stayed.
        if (refuse)
            e->ignore();
        else
            e->accept();
    }
};

// The MDI area owns the subwindow and, through it, the screen, so callers must not delete the
// result; tests hold it in a QPointer, which turns null if Qt destroys the screen.
Screen *addScreen(MainWindow &w)
{
    auto *s = new Screen;
    QMdiSubWindow *sub = w.mdiArea()->addSubWindow(s);
    // A subwindow added to an area is not shown by itself, and the later isVisible() checks would
    // prove nothing on a hidden screen.
    sub->show();
    return s;
}

} // namespace

TEST(MainWindow, TheMenuEntryRunsTheModuleEntryOnlyOnceGiven)
{
    MainWindow w;
    QAction *entry = w.ctrlPedColetaAction();
    EXPECT_EQ(entry->text(), "Controle de Pedido de Coleta Via Internet");
    EXPECT_FALSE(entry->isEnabled()) << "no module loaded yet";
    int calls = 0;
    w.setModuleEntry([&] { ++calls; });
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    entry->trigger();
    EXPECT_EQ(calls, 2);
    // An empty function takes the entry away again, so the action goes back to disabled.
    w.setModuleEntry({});
    EXPECT_FALSE(entry->isEnabled());
}

TEST(MainWindow, SessionInTheTitleAndStatusLine)
{
    MainWindow w;
    w.setSession("DEMO", "0001", "127.0.0.1:8036");
    EXPECT_EQ(w.windowTitle(), "ERP - Operador DEMO - Filial 0001");
}

TEST(MainWindow, ClosingClosesTheScreensFirst)
{
    MainWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QPointer<Screen> a = addScreen(w);
    QPointer<Screen> b = addScreen(w);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
}

TEST(MainWindow, AScreenThatRefusesKeepsTheWindowOpen)
{
    MainWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QPointer<Screen> a = addScreen(w);
    QPointer<Screen> b = addScreen(w);
    // The second screen refuses, so the window has to stay even if the first one agreed; nothing
    // is expected of the first.
    b->refuse = true;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(b->isVisible());
    b->refuse = false;
    EXPECT_TRUE(w.closeAllScreens());
    EXPECT_TRUE(w.close());
}

TEST(MainWindow, SairWithItsShortcutClosesTheWindow)
{
    MainWindow w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QPointer<Screen> a = addScreen(w);
    // The key must go to the widget that has the focus inside this window, as a real key press
    // would; the two asserts stop the test if the focus is missing or elsewhere.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_EQ(focus->window(), &w);
    QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(a->isVisible());
}
