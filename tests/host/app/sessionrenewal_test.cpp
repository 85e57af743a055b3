// The session ends under a live client (the server restarts): the next call asks the login again
// for the same operator and, once logged in, goes through; a cancelled login gives the refusal.
// The main screen keeps its list and marks through the login.
#include "app/clientapp.h"
#include "app/clientlog.h"
#include "app/mainwindow.h"
#include "demoserver.h"
#include "framework/adoibquery.h"
#include "framework/dateeditplus.h"
#include "framework/dbgrid.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/promptscript.h"
#include "net/checkresult.h"
#include "net/httptransport.h"
#include "net/netconnection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <sys/stat.h>

using namespace sup;
using sup::app::ClientApp;

namespace {

const char *kRefused = "Sessão inválida: faça o login no servidor de aplicação novamente.";

class SessionRenewalTest : public WithDemoServer
{
protected:
    void SetUp() override
    {
        WithDemoServer::SetUp();
        if (HasFatalFailure())
            return;
        setSession(KavrelSession());
        client = std::make_unique<ClientApp>(server->clientSettings(true));
        client->setPasswordSource([] { return QString::fromUtf8(DemoServer::Password); });
        ASSERT_TRUE(client->start()) << client->errorText().toStdString();
    }
    void TearDown() override { client.reset(); }

    // A connection as the module's screens make theirs: the host's address and session.
    static std::unique_ptr<TNetConnection> moduleConnection()
    {
        auto net = std::make_unique<TNetConnection>(std::make_shared<HttpTransport>());
        net->beforeConnect = [](TNetConnection &c) {
            c.setHost(WebURL());
            c.setPort(WebPort());
            if (c.sessionToken().isEmpty())
                c.setSessionToken(session().sessionToken);
        };
        return net;
    }

    // The message of the call's error result; empty when the call went through.
    static QString refusal(TNetConnection &net)
    {
        QString message;
        const Variant r = net.call(QStringLiteral("GetParamGeral"));
        return isServerErrorResult(r, nullptr, &message) ? message : QString();
    }

    std::unique_ptr<ClientApp> client;
};

// Types passwords into the re-login dialog as a person would, after checking what it shows: a
// refused one keeps the dialog open for the next.
std::function<void(QWidget *)> typePassword(const QStringList &passwords)
{
    return [passwords](QWidget *dialog) {
        QApplication::setActiveWindow(dialog);
        auto *operador = dialog->findChild<QLineEdit *>("edtOperador");
        auto *filial = dialog->findChild<QLineEdit *>("edtFilial");
        auto *aviso = dialog->findChild<QLabel *>("lblAviso");
        ASSERT_NE(aviso, nullptr);
        EXPECT_TRUE(aviso->isVisible());
        EXPECT_TRUE(aviso->text().contains("sessão")) << aviso->text().toStdString();
        EXPECT_EQ(operador->text(), "DEMO");
        EXPECT_TRUE(operador->isReadOnly());
        EXPECT_EQ(filial->text(), "0001");
        auto *senha = dialog->findChild<QLineEdit *>("edtSenha");
        for (const QString &password : passwords) {
            EXPECT_EQ(QApplication::focusWidget(), senha);
            QTest::keyClicks(senha, password);
            QTest::keyClick(senha, Qt::Key_Return);
        }
    };
}

std::function<void(QWidget *)> cancel()
{
    return [](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QWidget *>("btnCancelar"), Qt::LeftButton);
    };
}

} // namespace

// A server restart keeps the sessions (they are in the store): the next call goes through with
// no login.
TEST_F(SessionRenewalTest, AfterAServerRestartTheCallGoesThroughWithoutALogin)
{
    auto screen = moduleConnection();
    ASSERT_EQ(refusal(*screen), QString());
    const QString before = session().sessionToken;
    ASSERT_TRUE(server->restart()) << server->error().toStdString();
    PromptScript script; // no prompt expected: any would fail the test
    EXPECT_EQ(refusal(*screen), QString());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(session().sessionToken, before);
}

TEST_F(SessionRenewalTest, WhenTheServerForgotTheSessionTheLoginIsAskedOnceAndTheCallGoesThrough)
{
    auto screen = moduleConnection();
    auto other = moduleConnection();
    ASSERT_EQ(refusal(*screen), QString());
    ASSERT_EQ(refusal(*other), QString());
    const QString before = session().sessionToken;

    ASSERT_TRUE(server->restartWithoutSessions()) << server->error().toStdString();
    PromptScript script;
    script.modal("frmLogin", typePassword({"errada", QString::fromUtf8(DemoServer::Password)}))
        .expectError("Operador ou senha inválidos.");
    EXPECT_EQ(refusal(*screen), QString());
    EXPECT_TRUE(script.done());
    EXPECT_NE(session().sessionToken, before);
    EXPECT_EQ(screen->sessionToken(), session().sessionToken);
    EXPECT_EQ(client->connection().sessionToken(), session().sessionToken);
    EXPECT_EQ(session().operador, "DEMO");

    // The other connection still holds the refused token: it takes the new one without a dialog.
    EXPECT_EQ(refusal(*other), QString());
    EXPECT_EQ(other->sessionToken(), session().sessionToken);
}

TEST_F(SessionRenewalTest, ACancelledLoginGivesTheRefusalAndTheNextCallAsksAgain)
{
    auto screen = moduleConnection();
    ASSERT_EQ(refusal(*screen), QString());
    ASSERT_TRUE(server->restartWithoutSessions()) << server->error().toStdString();

    PromptScript script;
    script.modal("frmLogin", cancel());
    EXPECT_EQ(refusal(*screen), QString::fromUtf8(kRefused));
    EXPECT_TRUE(script.done());

    script.modal("frmLogin", typePassword({QString::fromUtf8(DemoServer::Password)}));
    EXPECT_EQ(refusal(*screen), QString());
    EXPECT_TRUE(script.done());
}

TEST_F(SessionRenewalTest, TheClientLogKeepsQtsTextOwnerOnlyAndNoSecret)
{
    const QString file = app::ClientLog::defaultFile();
    TNetConnection net(std::make_shared<HttpTransport>());
    net.setHost("127.0.0.1");
    net.setPort(server->port());
    net.setSessionToken(session().sessionToken);
    ASSERT_EQ(refusal(net), QString());
    server->stop();
    try {
        net.call(QStringLiteral("GetParamGeral"));
        FAIL() << "the call reached a stopped server";
    } catch (const TransportError &e) {
        EXPECT_TRUE(e.message().endsWith(
            ": conexão recusada (o servidor não está em execução nesse endereço e porta)."))
            << e.message().toStdString();
    }
    ASSERT_TRUE(server->restart()) << server->error().toStdString();

    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Connection refused")) << text.constData();
    EXPECT_FALSE(text.contains(session().sessionToken.toUtf8()));
    EXPECT_FALSE(text.contains(DemoServer::Password));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The main screen under a live client: its list and marks stay through a re-login after the
// server restarts, and the action that met the refusal goes on.
TEST_F(SessionRenewalTest, TheMainScreenKeepsItsListAndMarksThroughTheLogin)
{
    client.reset();
    setSession(KavrelSession());
    app::ClientSettings s = server->clientSettings(true);
    s.openMain = true;
    client = std::make_unique<ClientApp>(s);
    client->setPasswordSource([] { return QString::fromUtf8(DemoServer::Password); });
    ASSERT_TRUE(client->start()) << client->errorText().toStdString();
    QWidget *screen = nullptr;
    for (QMdiSubWindow *w : client->mainWindow()->mdiArea()->subWindowList())
        if (w->widget() && w->widget()->objectName() == "frmCtrlPedColeta")
            screen = w->widget();
    ASSERT_NE(screen, nullptr);
    auto *ini = screen->findChild<TDateEditPlus *>("depDataIni");
    auto *fin = screen->findChild<TDateEditPlus *>("depDataFin");
    auto *grid = screen->findChild<DBGrid *>("dbgPadrao");
    auto *items = screen->findChild<DBGrid *>("dbgItemPedCol");
    ASSERT_TRUE(ini && fin && grid && items);
    QApplication::setActiveWindow(client->mainWindow());
    ASSERT_TRUE(QTest::qWaitForWindowActive(client->mainWindow()));
    QApplication::processEvents(); // the window opens and settles before the user acts

    // The demo's current week and every product, typed in the panel; a click on the list loads it.
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    ini->SetDate(DateTime::fromQDate(monday));
    fin->SetDate(DateTime::fromQDate(monday.addDays(6)));
    TADOIBQuery range;
    range.SQL = "SELECT MIN(CDARVPROD) AS INI, MAX(CDARVPROD) AS FIN FROM PRODUTO";
    range.Open();
    const QStringList codes{range.FieldByName("INI").asString(), range.FieldByName("FIN").asString()};
    range.Close();
    const char *edits[] = {"medCdProdIni", "medCdProdFin"};
    for (int i = 0; i < 2; ++i) {
        auto *m = screen->findChild<MaskEdit *>(edits[i]);
        ASSERT_NE(m, nullptr);
        QTest::mouseClick(m, Qt::LeftButton);
        QTest::keyClick(m, Qt::Key_Home);
        QTest::keyClicks(m, QString(codes.at(i)).remove('.'));
    }
    PromptScript script;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(8, 10));
    ClientDataSet *list = grid->dataSet();
    ASSERT_TRUE(list && list->active());
    ASSERT_GE(list->recordCount(), 3);
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Space);
    const int marked = list->fieldByName("IDMARCADO").index();
    const auto marks = [&] {
        QString r;
        for (int row = 0; row < list->recordCount(); ++row)
            r += list->valueAt(row, marked).toString();
        return r;
    };
    const QString before = marks();
    const int rows = list->recordCount();
    ASSERT_TRUE(before.startsWith("SS")) << before.toStdString();
    const QString token = session().sessionToken;

    ASSERT_TRUE(server->restartWithoutSessions()) << server->error().toStdString();
    // The next order's items need the server: the login comes once, then the items.
    script.modal("frmLogin", typePassword({QString::fromUtf8(DemoServer::Password)}));
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(session().sessionToken != token); // not printed: a token stays out of logs
    EXPECT_EQ(list->recordCount(), rows);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(list->recNo(), 3);
    // The window manager gives the activation back to the client's window (the offscreen
    // platform leaves that to the test): the focus is on the list again, which stays as it was.
    QApplication::setActiveWindow(client->mainWindow());
    ASSERT_TRUE(QTest::qWaitForWindowActive(client->mainWindow()));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(list->recordCount(), rows);
    EXPECT_EQ(marks(), before);

    // The items shown are the third order's, as many as the store holds for it.
    TADOIBQuery count;
    count.SQL = "SELECT COUNT(*) AS N FROM ITPEDCOLETA WHERE CDFILIAL = :F AND NRPEDCOLETA = :P AND "
                "CDFORNECED = :O AND CDREGIAO = :R AND NRPEDIDOCOL = :C";
    const struct
    {
        const char *param, *field;
    } keys[] = {{"F", "CDFILIAL"},
                {"P", "NRPEDCOLETA"},
                {"O", "CDFORNECED"},
                {"R", "CDREGIAO"},
                {"C", "NRPEDIDOCOL"}};
    for (const auto &k : keys)
        count.ParamByName(k.param).setAsString(list->fieldByName(k.field).asString());
    count.Open();
    const int stored = count.FieldByName("N").asInteger();
    count.Close();
    ASSERT_GT(stored, 0);
    ASSERT_NE(items->dataSet(), nullptr);
    EXPECT_EQ(items->dataSet()->recordCount(), stored);

    // Later calls go through on the new session without asking again (the strict script fails
    // on any dialog or box).
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(list->recNo(), 2);
    EXPECT_GT(items->dataSet()->recordCount(), 0);
    EXPECT_EQ(marks(), before);
}
