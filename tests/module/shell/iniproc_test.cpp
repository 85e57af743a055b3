/*
 * Calls IniProc under a shown main window with an MDI area, and in one test with no main window,
 * then checks how many screens exist and where they live. State passes through the globals
 * frmCtrlPedColeta and boStCriado, which the MDI tests compare with the area's own list of
 * children. Destruction is deferred: a closed screen is freed at sup::flushDeferredDeletes(), so
 * the checks for a freed screen come after that call.
 */
#include "control/Cli_sup03600.h"
#include "framework/promptscript.h"
#include "shell/sup036.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

// A host window as the ERP client has it: a main window with an MDI area, and the module loaded.
class IniProcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SupModuleInitialize();
        host.setCentralWidget(area);
        host.resize(1024, 768);
        host.show();
        // A fatal failure here makes gtest skip the test body, so no test runs against a host that
        // is not on screen; TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        area->closeAllSubWindows();
        // Frees the closed screens while the module is still initialized.
        sup::flushDeferredDeletes();
        SupModuleFinalize();
    }

    QList<TfrmCtrlPedColeta *> screens() const
    {
        QList<TfrmCtrlPedColeta *> r;
        const auto subs = area->subWindowList();
        for (QMdiSubWindow *w : subs) {
            // The cast gives null for children of other types, such as the plain QWidget of the
            // minimized test.
            if (auto *s = qobject_cast<TfrmCtrlPedColeta *>(w->widget()))
                r.append(s);
        }
        return r;
    }

    QMainWindow host;
    QMdiArea *area = new QMdiArea;
    sup::PromptScript script; // no prompt is expected anywhere
};

} // namespace

TEST_F(IniProcTest, OpensTheMainScreenAsAnMdiChild)
{
    IniProc();
    ASSERT_EQ(screens().size(), 1);
    TfrmCtrlPedColeta *s = screens().first();
    EXPECT_EQ(s, Cli_sup03600::frmCtrlPedColeta);
    EXPECT_TRUE(Cli_sup03600::boStCriado);
    EXPECT_EQ(s->windowTitle(), "Controle de Pedido de Coleta Via Internet");
    EXPECT_EQ(s->mdiSubWindow()->windowTitle(), "Controle de Pedido de Coleta Via Internet");
    auto *code = s->findChild<QLabel *>("lblCodTela");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), "SUP03600");
    EXPECT_EQ(area->activeSubWindow(), s->mdiSubWindow());
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "hourglass left on";
}

TEST_F(IniProcTest, TwiceGivesOneMainScreen)
{
    IniProc();
    // Goes null if the screen is destroyed, so a new screen at the same address cannot pass for
    // the first.
    QPointer<TfrmCtrlPedColeta> first = Cli_sup03600::frmCtrlPedColeta;
    IniProc();
    EXPECT_EQ(screens().size(), 1);
    EXPECT_EQ(Cli_sup03600::frmCtrlPedColeta, first.data());
    // Counts frames whatever they hold, so an extra child that screens() would skip shows up here.
    EXPECT_EQ(area->subWindowList().size(), 1);
}

TEST_F(IniProcTest, AMinimizedScreenComesBackInNormalState)
{
    IniProc();
    QPointer<TfrmCtrlPedColeta> first = Cli_sup03600::frmCtrlPedColeta;
    QMdiSubWindow *sub = first->mdiSubWindow();
    // Another child in front, then the main screen minimized.
    auto *other = area->addSubWindow(new QWidget);
    other->show();
    sub->showMinimized();
    area->setActiveSubWindow(other);
    // If the screen were not minimized and behind, the checks after IniProc() could hold even if
    // that call did nothing.
    ASSERT_TRUE(sub->isMinimized());
    ASSERT_NE(area->activeSubWindow(), sub);

    IniProc();
    EXPECT_EQ(Cli_sup03600::frmCtrlPedColeta, first.data());
    EXPECT_EQ(screens().size(), 1);
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_FALSE(first->isScreenMinimized());
    EXPECT_EQ(area->activeSubWindow(), sub);
}

TEST_F(IniProcTest, AfterClosingTheNextCallCreatesANewScreen)
{
    IniProc();
    QPointer<TfrmCtrlPedColeta> first = Cli_sup03600::frmCtrlPedColeta;
    ASSERT_TRUE(first->closeScreen());
    // The flag drops during the close itself, before the object is freed.
    EXPECT_FALSE(Cli_sup03600::boStCriado);
    sup::flushDeferredDeletes();
    EXPECT_TRUE(first.isNull()) << "the base close frees the screen";
    EXPECT_TRUE(screens().isEmpty());
    EXPECT_EQ(Cli_sup03600::frmCtrlPedColeta, nullptr);

    IniProc();
    ASSERT_EQ(screens().size(), 1);
    EXPECT_TRUE(Cli_sup03600::boStCriado);
    EXPECT_NE(Cli_sup03600::frmCtrlPedColeta, nullptr);
    EXPECT_TRUE(Cli_sup03600::frmCtrlPedColeta->isVisible());
}

TEST_F(IniProcTest, ClosingWithTheFrameButtonClearsTheFlag)
{
    IniProc();
    QPointer<TfrmCtrlPedColeta> first = Cli_sup03600::frmCtrlPedColeta;
    first->mdiSubWindow()->close();
    EXPECT_FALSE(Cli_sup03600::boStCriado);
    sup::flushDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    IniProc();
    EXPECT_EQ(screens().size(), 1);
}

// Without the fixture no main window is created, and the test has to initialize and finalize the
// module itself.
TEST(IniProcWithoutHost, OpensAsAWindowOfItsOwn)
{
    SupModuleInitialize();
    sup::PromptScript script;
    IniProc();
    ASSERT_NE(Cli_sup03600::frmCtrlPedColeta, nullptr);
    QPointer<TfrmCtrlPedColeta> s = Cli_sup03600::frmCtrlPedColeta;
    EXPECT_TRUE(s->isWindow());
    EXPECT_TRUE(s->isVisible());
    IniProc();
    EXPECT_EQ(Cli_sup03600::frmCtrlPedColeta, s.data());
    s->closeScreen();
    sup::flushDeferredDeletes();
    EXPECT_TRUE(s.isNull());
    SupModuleFinalize();
}
