// Base screens, their life and modal runs, the progress animation and the host's screen loader.
#include "framework/basescreens.h"
#include "framework/kavrel.h"
#include "framework/progressanimation.h"
#include "framework/promptscript.h"
#include "framework/uifont.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace sup;

namespace {

// Runs the base screens in real windows and checks when they are created, placed, activated,
// hidden and deleted, then covers the progress animation, the screen loader, the session data and
// the interface font. Small subclasses count or note the calls they receive. A QPointer to a
// screen turns null once it is deleted; closing just queues that deletion, so tests flush the
// queue before looking. The counters here are shared between tests, so a test sets a counter to
// zero before relying on it, and tests that change the session, the hook or the font put them
// back.
int g_createRuns = 0;
int g_destroyRuns = 0;

// A dialog with one edit field whose overrides call the base and leave a trace. With hideOnClose
// it survives its own close, which lets a test open the same object twice.
class TfrmTeste : public TfrmRotiGeral
{
public:
    explicit TfrmTeste(bool hideOnClose = false) : m_hide(hideOnClose)
    {
        // PromptScript steps are matched by this object name, and the handlers cast to TfrmTeste
        // on the strength of it.
        setObjectName("frmTeste");
        setWindowTitle("Teste");
        setScreenCode("SUP99901");
        edtNome = new QLineEdit(panClient);
        edtNome->setObjectName("edtNome");
        panClient->layout()->addWidget(edtNome);
    }
    QLineEdit *edtNome;
    QStringList steps;

protected:
    // Runs once per createForm, after construction. Showing the screen does not run it again.
    void FormCreate() override
    {
        TfrmRotiGeral::FormCreate();
        ++g_createRuns;
    }
    void FormClose(CloseAction &action) override
    {
        TfrmRotiGeral::FormClose(action);
        // Set after the base has made its own choice, so Hide is what counts.
        if (m_hide)
            action = CloseAction::Hide;
    }
    void FormDestroy() override
    {
        TfrmRotiGeral::FormDestroy();
        ++g_destroyRuns;
    }
    // The entries around the base call show that confirming returns here with the screen still
    // alive: base first, then own.
    void sbtConfirmaClick() override
    {
        steps << "base";
        TfrmRotiGeral::sbtConfirmaClick();
        steps << "own";
    }

private:
    bool m_hide;
};

} // namespace

TEST(Screens, ModalDialogIsFilledConfirmedAndFreed)
{
    g_createRuns = g_destroyRuns = 0;
    QPointer<TfrmTeste> frm = createForm<TfrmTeste>();
    EXPECT_EQ(g_createRuns, 1);
    PromptScript script;
    script.modal("frmTeste", [](QWidget *w) {
        auto *f = static_cast<TfrmTeste *>(w);
        EXPECT_EQ(f->panCabecalho->lblCodTela->text(), "SUP99901");
        f->edtNome->setFocus();
        QTest::keyClicks(f->edtNome, "Fornecedor A");
        QTest::mouseClick(f->sbtConfirma, Qt::LeftButton);
    });
    // Returns once the handler has confirmed the dialog. The screen still exists then, because its
    // deletion is queued and not yet done.
    EXPECT_EQ(frm->showModal(), ModalResult::Ok);
    // The caller reads the results before the screen goes away.
    ASSERT_TRUE(frm);
    EXPECT_EQ(frm->edtNome->text(), "Fornecedor A");
    EXPECT_EQ(frm->steps, QStringList({"base", "own"}));
    EXPECT_EQ(g_createRuns, 1);
    // Carries out the queued deletion; the null pointer and the destroy count below depend on it.
    flushDeferredDeletes();
    EXPECT_FALSE(frm);
    EXPECT_EQ(g_destroyRuns, 1);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].result, ModalResult::Ok);
}

TEST(Screens, EscapeCancelsAndHideKeepsTheScreen)
{
    g_destroyRuns = 0;
    QPointer<TfrmTeste> frm = createForm<TfrmTeste>(true);
    PromptScript script;
    // The first run ends by Escape and the second by the script itself. Both must give Cancel.
    script.modal("frmTeste", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); })
        .modal("frmTeste", [](QWidget *) {}); // left open: the script cancels it
    EXPECT_EQ(frm->showModal(), ModalResult::Cancel);
    // If the close had queued a deletion, it would happen here. The pointer staying set shows that
    // the screen was merely hidden.
    flushDeferredDeletes();
    ASSERT_TRUE(frm);
    EXPECT_FALSE(frm->isVisible());
    EXPECT_EQ(frm->showModal(), ModalResult::Cancel);
    flushDeferredDeletes();
    ASSERT_TRUE(frm);
    // free() deletes at once, so no flush is needed before the next check.
    frm->free();
    EXPECT_FALSE(frm);
    EXPECT_EQ(g_destroyRuns, 1);
}

// Where screens open: centred over the screen the user works on (an MDI child away from the
// middle, or a dialog itself opened over it); a screen hidden and opened again goes over whichever
// screen opens it then; a non-modal screen shown again stays where the user put it.
TEST(Screens, OpenCentredOverTheScreenThatOpensThem)
{
    // Works in global coordinates, so an MDI child and a top-level window can be compared.
    const auto centre = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).center(); };
    const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 4; };
    QMdiArea area;
    area.setGeometry(0, 0, 780, 580);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QPointer<TfrmTeste> tela = createForm<TfrmTeste>();
    tela->showMdiChild(&area);
    // The screen's centre lies near (540, 370) and the area's middle near (390, 290), far enough
    // apart to tell which of them a dialog was centred on.
    tela->mdiSubWindow()->setGeometry(330, 190, 420, 360);
    QApplication::setActiveWindow(&area);
    tela->edtNome->setFocus();

    QPointer<TfrmTeste> dialogo = createForm<TfrmTeste>(true); // hidden by its close, opened again
    QPointer<TfrmTeste> interno = createForm<TfrmTeste>();
    // Gets its own name because the other screens are all frmTeste, and the script has to tell the
    // nested dialog apart.
    interno->setObjectName("frmInterno");
    PromptScript script;
    QPoint sobreTela, sobreDialogo, deNovo;
    // The first step serves the first run of dialogo, the second the dialog opened from inside it,
    // and the third the later run of dialogo. The handlers can capture locals by reference because
    // the modal runs end within this test.
    script
        .modal("frmTeste",
               [&](QWidget *w) {
                   ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
                   sobreTela = w->geometry().center();
                   // The user drags it aside and opens a dialog from it.
                   w->move(20, 30);
                   // Focus must really be in the dragged dialog before the next one opens, since
                   // that one should be placed over the screen in use.
                   dialogo->edtNome->setFocus();
                   QTRY_VERIFY(dialogo->edtNome->hasFocus());
                   // A modal run inside a handler: the frmInterno step is played while this
                   // handler waits, and control then comes back here.
                   interno->showModal();
                   sobreDialogo = interno->geometry().center();
                   // Ends the outer run. As dialogo was made with hideOnClose, it is hidden and
                   // stays usable.
                   QTest::keyClick(w, Qt::Key_Escape);
               })
        .modal("frmInterno",
               [&](QWidget *w) {
                   ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
                   EXPECT_TRUE(near(w->geometry().center(), centre(dialogo)))
                       << w->geometry().center().x() << "," << w->geometry().center().y();
               })
        .modal("frmTeste", [&](QWidget *w) { deNovo = w->geometry().center(); });
    // Measured before the dialog opens, while the screen stands where the user left it.
    const QPoint centroTela = centre(tela);
    dialogo->showModal();
    EXPECT_TRUE(near(sobreTela, centroTela))
        << sobreTela.x() << "," << sobreTela.y() << " over " << centroTela.x() << "," << centroTela.y();
    // Rules out a dialog that was simply centred on the host window.
    EXPECT_FALSE(near(sobreTela, QRect(QPoint(0, 0), area.size()).center()));
    ASSERT_TRUE(dialogo);
    EXPECT_FALSE(dialogo->isVisible());

    // The screen moved; the hidden dialog opens over it where it is now.
    tela->mdiSubWindow()->setGeometry(30, 40, 420, 360);
    QApplication::setActiveWindow(&area);
    tela->edtNome->setFocus();
    dialogo->showModal();
    // The screen's centre is now near (240, 220), so a dialog reopened at its old or dragged
    // position would fail.
    EXPECT_TRUE(near(deNovo, centre(tela))) << deNovo.x() << "," << deNovo.y();
    EXPECT_TRUE(script.done());

    // Non-modal: over the screen at the first show, left where the user put it afterwards.
    QPointer<TfrmTeste> janela = createForm<TfrmTeste>();
    QApplication::setActiveWindow(&area);
    tela->edtNome->setFocus();
    janela->showNonModal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    EXPECT_TRUE(near(janela->geometry().center(), centre(tela)))
        << janela->geometry().center().x() << "," << janela->geometry().center().y();
    // Stands for the user moving the window; the second showNonModal must leave it there.
    janela->move(15, 25);
    tela->edtNome->setFocus();
    janela->showNonModal();
    EXPECT_EQ(janela->pos(), QPoint(15, 25));
    // The screens go before the local area does, as tela lives inside it.
    janela->free();
    dialogo->free();
    tela->free();
    flushDeferredDeletes();
}

TEST(Screens, FreedWhileModalEndsTheModalRun)
{
    QPointer<TfrmTeste> frm = createForm<TfrmTeste>();
    PromptScript script;
    // Deletes the screen from inside its own modal run. The run must still end, with Cancel, and
    // the pointer is already null without a flush.
    script.modal("frmTeste", [](QWidget *w) { static_cast<TfrmTeste *>(w)->free(); });
    EXPECT_EQ(frm->showModal(), ModalResult::Cancel);
    EXPECT_FALSE(frm);
}

TEST(Screens, MdiChildIsRestoredAndFreedByItsClose)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    QPointer<TfrmTeste> frm = createForm<TfrmTeste>();
    frm->showMdiChild(&area);
    ASSERT_TRUE(frm->mdiSubWindow());
    EXPECT_EQ(area.subWindowList().size(), 1);
    // Minimizes through the sub-window, while the state is read and restored through the screen,
    // so both have to agree.
    frm->mdiSubWindow()->showMinimized();
    EXPECT_TRUE(frm->isScreenMinimized());
    frm->setWindowStateNormal();
    EXPECT_FALSE(frm->isScreenMinimized());
    EXPECT_TRUE(frm->closeScreen());
    flushDeferredDeletes();
    EXPECT_FALSE(frm);
    // The sub-window goes together with its screen and leaves no empty frame in the area.
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

namespace {
// Counts activations after the base has handled them.
class TfrmAtiva : public TfrmPadraoSimples
{
public:
    int activations = 0;

protected:
    void FormActivate() override
    {
        TfrmPadraoSimples::FormActivate();
        ++activations;
    }
};
} // namespace

TEST(Screens, ActivationRunsFormActivateEachTime)
{
    // A second window is needed to take the activation away, so that coming back counts as a new
    // one.
    QWidget other;
    other.show();
    QPointer<TfrmAtiva> frm = createForm<TfrmAtiva>();
    frm->setScreenCode("SUP99903");
    frm->showNonModal();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.data()));
    EXPECT_EQ(frm->activations, 1);
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.data()));
    EXPECT_EQ(frm->activations, 2);
    EXPECT_EQ(frm->lblCodTela->text(), "SUP99903");
    // The close button frees the screen, though the deletion waits for the flush.
    QTest::mouseClick(frm->sbtFechar, Qt::LeftButton);
    flushDeferredDeletes();
    EXPECT_FALSE(frm);
}

TEST(Screens, MdiChildActivationRunsFormActivate)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // The area's own window has to be active first, so that switching children is the one change
    // being counted.
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    QPointer<TfrmAtiva> a = createForm<TfrmAtiva>();
    QPointer<TfrmAtiva> b = createForm<TfrmAtiva>();
    a->showMdiChild(&area);
    b->showMdiChild(&area);
    // Each child was activated once when shown. Showing b took the activation from a but did not
    // add to a's count.
    EXPECT_EQ(a->activations, 1);
    EXPECT_EQ(b->activations, 1);
    area.setActiveSubWindow(a->mdiSubWindow());
    EXPECT_EQ(a->activations, 2);
    a->setWindowStateNormal(); // already active: no second activation
    EXPECT_EQ(a->activations, 2);
    EXPECT_TRUE(a->closeScreen());
    EXPECT_TRUE(b->closeScreen());
    flushDeferredDeletes();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST(Screens, FlatButtonsKeepTheirHintAndDownState)
{
    // The second argument serves as the tooltip.
    TButtonFlat b("sbtNegrito", "Negrito");
    EXPECT_EQ(b.toolTip(), "Negrito");
    EXPECT_TRUE(b.autoRaise());
    EXPECT_FALSE(b.down());
    b.SetDown(true);
    EXPECT_TRUE(b.down());
    b.SetDown(false);
    EXPECT_FALSE(b.down());
}

TEST(Screens, MessageHookSeesEventsFirst)
{
    QPointer<TfrmTeste> frm = createForm<TfrmTeste>();
    frm->show();
    int seen = 0;
    // The hook is global and sees events before the screen does. Returning true stops an event
    // there, while false lets it continue, so just key presses are held back.
    MsgEventForm() = [&](QWidget *, QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        ++seen;
        return true;
    };
    QTest::keyClick(frm.data(), Qt::Key_Escape); // swallowed: the dialog stays
    // keyClick sends a press and a release; the hook counts the press alone, hence one.
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(frm->isVisible());
    // The hook refers to the local counter, so it must be cleared before this test returns.
    MsgEventForm() = {};
    frm->free();
}

TEST(ProgressAnimation, MovesWhileALoopWithoutUserInputRuns)
{
    QWidget main;
    main.resize(640, 480);
    main.show();
    ActiveShowAvi(&main, 6, "Recebendo dados do servidor...");
    ProgressAnimation *a = ProgressAnimation::current();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parentWidget(), &main);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->kind(), 6);
    EXPECT_EQ(a->text(), "Recebendo dados do servidor...");
    // A server call waits like this; the animation still advances.
    QEventLoop loop;
    const int start = a->frame();
    // User input stays queued while other events, among them those that move the animation, are
    // handled. WaitForMoreEvents sleeps between events instead of spinning.
    while (a->frame() < start + 3)
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    EXPECT_GE(a->frame(), start + 3);

    ActiveShowAvi(&main, 1); // nested: same animation, new kind
    EXPECT_EQ(ProgressAnimation::current(), a);
    EXPECT_EQ(a->kind(), 1);
    // Calls are counted: after two activations the first deactivation leaves the animation showing
    // and the second removes it.
    DeactiveShowAvi();
    EXPECT_TRUE(ShowAviActive());
    DeactiveShowAvi();
    EXPECT_FALSE(ShowAviActive());
    EXPECT_EQ(ProgressAnimation::current(), nullptr);
    DeactiveShowAvi(); // one too many is harmless
    {
        // The guard switches the animation on for the block and off at its end, so no explicit
        // call is needed.
        ShowAviGuard guard(&main, 6);
        EXPECT_TRUE(ShowAviActive());
    }
    EXPECT_FALSE(ShowAviActive());
}

TEST(Kavrel, LoadBPLOpensRegisteredScreensAndRefusesUnknownOnes)
{
    VariantList got;
    // The callback writes to a local variable, so the registration must be removed before the test
    // ends.
    registerScreen("SUP09901", [&](const VariantList &params) { got = params; });
    // The code is given in lower case although it was registered in upper case; the lookup ignores
    // the difference. The four values arrive in the order given.
    EXPECT_TRUE(LoadBPL("sup09901", {"P", qint64(42), -1, true}));
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0].toString(), "P");
    EXPECT_EQ(got[1].toInt(), 42);
    // Also sets up the next check: the same code is now unknown, so loading it shows the error and
    // returns false.
    unregisterScreen("SUP09901");
    PromptScript script;
    script.expectError("Tela SUP09901 não disponível: o módulo que a contém não está carregado.");
    EXPECT_FALSE(LoadBPL("SUP09901"));
}

TEST(Kavrel, SessionData)
{
    // The session is shared by the whole process, so it is kept here and put back at the end.
    const KavrelSession saved = session();
    KavrelSession s;
    s.operador = "COMPRADOR1";
    s.filiProc = "0001";
    s.webUrl = "127.0.0.1";
    s.webPort = 18036;
    setSession(s);
    EXPECT_EQ(Operador(), "COMPRADOR1");
    EXPECT_EQ(FiliProc(), "0001");
    EXPECT_EQ(WebURL(), "127.0.0.1");
    EXPECT_EQ(WebPort(), 18036);
    setSession(saved);
}

// The client's UI face: applied where installed (fonts-liberation), to the windows made after;
// a missing face leaves the platform's default untouched.
TEST(UiFont, AppliedWhereInstalledElseThePlatformDefault)
{
    const QFont anterior = QApplication::font();
    const struct
    {
        QString family;
        bool installed;
    } casos[] = {
        {sup::uiFontFamily(), true},
        {QStringLiteral("Face Que Nao Existe"), false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.family.toStdString());
        // Starts each case from the original font; otherwise the face applied in the first case
        // would still be set in the second.
        QApplication::setFont(anterior);
        EXPECT_EQ(sup::applyUiFont(c.family), c.installed);
        // Created after the font is applied, since it is new windows that must pick it up.
        QLabel rotulo(QStringLiteral("Fornecedor"));
        // QFont holds what was requested, while QFontInfo tells which face is really used, so a
        // silent substitution would be noticed.
        const QFontInfo usada(rotulo.font());
        if (c.installed) {
            EXPECT_EQ(usada.family(), c.family);
            EXPECT_EQ(usada.pointSize(), sup::kUiFontPointSize);
        } else {
            EXPECT_EQ(QApplication::font(), anterior);
            // Both sides are resolved through QFontInfo, because the default's requested name may
            // differ from the face in use.
            EXPECT_EQ(usada.family(), QFontInfo(anterior).family());
        }
    }
    // The application font is global, so the tests that follow get the original one back.
    QApplication::setFont(anterior);
}
