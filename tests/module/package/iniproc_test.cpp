/*
 * Exercises IniProc, the entry that opens the module's main screen, against an in-memory server
 * script and a temporary SQLite database. ModuleWorld installs the process-wide state the screen
 * depends on (database, session, connection hook, module load) and removes it again in its
 * destructor. IniProcTest adds a main window with an MDI area, while the last test runs with no
 * host window at all. A test that expects a screen to be created scripts one GetParamGeral answer
 * before calling IniProc, so the number of those calls tells how many screens were really built.
 */
#include "control/Cli_sup03600.h"
#include "framework/adoibquery.h"
#include "framework/kavrel.h"
#include "framework/promptscript.h"
#include "package/sup036.h"
#include "store/store.h"
#include "support/scriptedtransport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

// The general parameters the screen loads at its creation.
sup::DataPacket paramGeral()
{
    sup::DataPacket p;
    p.fields = {{QStringLiteral("IDUTINTMERCADUM"), sup::FieldType::String, 1}};
    p.rows = {{sup::Variant(QStringLiteral("N"))}};
    return p;
}

// The scripted server, noting the screen cursor at every call: the creation's call runs under
// the creator's hourglass.
class CursorProbe : public sup::Transport
{
public:
    explicit CursorProbe(std::shared_ptr<sup::ScriptedTransport> inner) : m_inner(std::move(inner)) {}
    void open(const QString &host, int port) override { m_inner->open(host, port); }
    void close() override { m_inner->close(); }
    sup::LoginReply login(const QString &o, const QString &p) override { return m_inner->login(o, p); }
    void logout(const QString &token) override { m_inner->logout(token); }
    sup::CallReply call(const QString &token, const sup::CallRequest &request) override
    {
        // Qt returns null when no override cursor is set, and that case is recorded as the plain
        // arrow. The shape is read before the call is forwarded, so it is the one in force when
        // the request was made.
        const QCursor *c = QApplication::overrideCursor();
        cursors.append(c ? c->shape() : Qt::ArrowCursor);
        return m_inner->call(token, request);
    }
    QList<Qt::CursorShape> cursors;

private:
    std::shared_ptr<sup::ScriptedTransport> m_inner;
};

// What the main screen needs to be created: a company database for its look-ups and a server
// connection (scripted) that answers the general parameters of each creation.
class ModuleWorld
{
public:
    // The database, session and connection hook are process-wide and must be in place before
    // IniProc builds a screen. Unexpected traffic reported by the transport becomes a test failure
    // through the handler.
    ModuleWorld()
    {
        sup::store::StoreSettings s;
        s.connection = sup::ConnectionSettings::sqlite(dir.filePath(QStringLiteral("empresa.sqlite")));
        store = sup::store::Store::open(s);
        sup::dtmDBGeral()->setDatabase(&store->database());
        sup::KavrelSession k;
        k.operador = QStringLiteral("COMPRADOR");
        k.filiProc = QStringLiteral("0001");
        sup::setSession(k);
        transport->setFailureHandler([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
        // The lambda holds its own share of the probe, so the probe stays alive for as long as the
        // hook is installed. Every connection gets the same probe, which gathers the cursors of
        // all screens in one list.
        auto t = probe;
        TfrmCtrlPedColeta::setPreparaConexao([t](sup::TNetConnection &net) { net.setTransport(t); });
        SupModuleInitialize();
    }
    // Undoes the constructor's global settings so that the next test starts clean of them. The
    // last check catches a scripted answer nobody asked for, such as an expected creation that
    // never reached the server.
    ~ModuleWorld()
    {
        SupModuleFinalize();
        TfrmCtrlPedColeta::setPreparaConexao(nullptr);
        sup::dtmDBGeral()->setDatabase(nullptr);
        EXPECT_EQ(transport->pendingAnswers(), 0) << transport->pendingMethods().join(' ').toStdString();
    }
    // The next creation of the main screen.
    void expectCreation() { transport->expect(QStringLiteral("GetParamGeral"), paramGeral()); }
    int creations() const
    {
        int n = 0;
        // The comparison adds 1 or 0, so other methods called on the transport do not count.
        for (const auto &c : transport->calls())
            n += c.method == QLatin1String("GetParamGeral");
        return n;
    }

    // Members are destroyed in reverse order: the store goes before the directory that holds its
    // database file. The probe wraps the transport, so the transport has to be declared first.
    QTemporaryDir dir;
    std::unique_ptr<sup::store::Store> store;
    std::shared_ptr<sup::ScriptedTransport> transport = std::make_shared<sup::ScriptedTransport>();
    std::shared_ptr<CursorProbe> probe = std::make_shared<CursorProbe>(transport);
};

// A host window as the ERP client has it: a main window with an MDI area, and the module loaded.
class IniProcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.setCentralWidget(area);
        host.resize(1024, 768);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        // Closing only schedules the screens for deletion; the flush destroys them now, while the
        // database and the transport of the world still exist.
        area->closeAllSubWindows();
        sup::flushDeferredDeletes();
    }

    // Lists main screens only. The cast gives null for other children, such as the plain QWidget
    // one test adds, and those are skipped.
    QList<TfrmCtrlPedColeta *> screens() const
    {
        QList<TfrmCtrlPedColeta *> r;
        const auto subs = area->subWindowList();
        for (QMdiSubWindow *w : subs) {
            if (auto *s = qobject_cast<TfrmCtrlPedColeta *>(w->widget()))
                r.append(s);
        }
        return r;
    }

    // Declared before the host so that it is destroyed after it: no window outlives the module's
    // finalization. The area needs no delete, as setCentralWidget hands it to the host.
    ModuleWorld world;
    QMainWindow host;
    QMdiArea *area = new QMdiArea;
    sup::PromptScript script; // no prompt is expected anywhere
};

} // namespace

TEST_F(IniProcTest, OpensTheMainScreenAsAnMdiChild)
{
    world.expectCreation();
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
    // The list must hold exactly one entry, so this also proves that the creation made a single
    // server call.
    EXPECT_EQ(world.probe->cursors, QList<Qt::CursorShape>{Qt::WaitCursor}) << "created under the hourglass";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "hourglass left on";
}

TEST_F(IniProcTest, TwiceGivesOneMainScreen)
{
    world.expectCreation();
    IniProc();
    // A QPointer turns null if the screen is destroyed, so the comparison below cannot match a
    // stale address by chance.
    QPointer<TfrmCtrlPedColeta> first = Cli_sup03600::frmCtrlPedColeta;
    // No second answer is scripted: the call has to find the existing screen and leave the server
    // alone.
    IniProc();
    EXPECT_EQ(screens().size(), 1);
    EXPECT_EQ(Cli_sup03600::frmCtrlPedColeta, first.data());
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(world.creations(), 1);
}

TEST_F(IniProcTest, AMinimizedScreenComesBackInNormalState)
{
    world.expectCreation();
    IniProc();
    QPointer<TfrmCtrlPedColeta> first = Cli_sup03600::frmCtrlPedColeta;
    QMdiSubWindow *sub = first->mdiSubWindow();
    // Another child in front, then the main screen minimized.
    auto *other = area->addSubWindow(new QWidget);
    other->show();
    sub->showMinimized();
    // Activating the other child after minimizing makes sure the main screen is neither active nor
    // in normal state. The two assertions confirm this, since otherwise the second IniProc would
    // have nothing to restore.
    area->setActiveSubWindow(other);
    ASSERT_TRUE(sub->isMinimized());
    ASSERT_NE(area->activeSubWindow(), sub);

    IniProc();
    EXPECT_EQ(Cli_sup03600::frmCtrlPedColeta, first.data());
    EXPECT_EQ(screens().size(), 1);
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_FALSE(first->isScreenMinimized());
    EXPECT_EQ(area->activeSubWindow(), sub);
    EXPECT_EQ(world.creations(), 1);
}

TEST_F(IniProcTest, AfterClosingTheNextCallCreatesANewScreen)
{
    world.expectCreation();
    IniProc();
    QPointer<TfrmCtrlPedColeta> first = Cli_sup03600::frmCtrlPedColeta;
    ASSERT_TRUE(first->closeScreen());
    // The flag drops as soon as the screen closes, but the object lives until the deferred deletes
    // run; hence the checks on both sides of the flush.
    EXPECT_FALSE(Cli_sup03600::boStCriado);
    sup::flushDeferredDeletes();
    EXPECT_TRUE(first.isNull()) << "the base close frees the screen";
    EXPECT_TRUE(screens().isEmpty());
    EXPECT_EQ(Cli_sup03600::frmCtrlPedColeta, nullptr);

    // A new screen loads its parameters again, so a second answer is needed and the count ends at
    // 2.
    world.expectCreation();
    IniProc();
    ASSERT_EQ(screens().size(), 1);
    EXPECT_TRUE(Cli_sup03600::boStCriado);
    EXPECT_NE(Cli_sup03600::frmCtrlPedColeta, nullptr);
    EXPECT_TRUE(Cli_sup03600::frmCtrlPedColeta->isVisible());
    EXPECT_EQ(world.creations(), 2);
}

TEST_F(IniProcTest, ClosingWithTheFrameButtonClearsTheFlag)
{
    world.expectCreation();
    IniProc();
    QPointer<TfrmCtrlPedColeta> first = Cli_sup03600::frmCtrlPedColeta;
    // Takes the route of the window frame instead of closeScreen; both must clear the flag, or the
    // next IniProc would look for a screen that is gone.
    first->mdiSubWindow()->close();
    EXPECT_FALSE(Cli_sup03600::boStCriado);
    sup::flushDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    world.expectCreation();
    IniProc();
    EXPECT_EQ(screens().size(), 1);
}

// With no MDI area around, the screen must become a top-level window, and a second call must still
// reuse it.
TEST(IniProcWithoutHost, OpensAsAWindowOfItsOwn)
{
    ModuleWorld world;
    sup::PromptScript script;
    world.expectCreation();
    IniProc();
    ASSERT_NE(Cli_sup03600::frmCtrlPedColeta, nullptr);
    QPointer<TfrmCtrlPedColeta> s = Cli_sup03600::frmCtrlPedColeta;
    EXPECT_TRUE(s->isWindow());
    EXPECT_TRUE(s->isVisible());
    IniProc();
    EXPECT_EQ(Cli_sup03600::frmCtrlPedColeta, s.data());
    // The screen has to be gone before the local world is destroyed, because that destructor
    // finalizes the module and withdraws the database.
    s->closeScreen();
    sup::flushDeferredDeletes();
    EXPECT_TRUE(s.isNull());
}
