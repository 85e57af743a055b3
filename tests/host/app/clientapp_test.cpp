// The ERP client against a real sup036-server on loopback: login, the module loaded from its
// built file, the menu entry that opens the main screen, and the end of the session.
#include "app/clientapp.h"
#include "app/mainwindow.h"
#include "demoserver.h"
#include "framework/adoibquery.h"
#include "framework/kavrel.h"
#include "framework/promptscript.h"
#include "framework/usersettings.h"
#include "net/netconnection.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace sup;
using sup::app::ClientApp;
using sup::app::ClientSettings;

namespace {

// Each test talks to the suite's one server process and its store, so rows written by one test
// would be seen by the next. What is held in this program, such as the session, is reset in
// SetUp().
class ClientAppTest : public WithDemoServer
{
protected:
    void SetUp() override
    {
        WithDemoServer::SetUp();
        // A failed ASSERT in the base SetUp() returns only from that function, so the failure has
        // to be looked up here before going on.
        if (HasFatalFailure())
            return;
        // The session is global to the test program, not a member of the client, so a login left
        // by an earlier test would still be there without this.
        setSession(KavrelSession());
    }

    static ClientSettings settings(bool demoLogin) { return server->clientSettings(demoLogin); }

    // Finds the main screens by the object name of the widget inside each MDI sub-window; hidden
    // sub-windows and those without a widget are not counted. Call it only after a start() that
    // succeeded, as mainWindow() is null after a refused login.
    static QList<QMdiSubWindow *> mainScreens(ClientApp &client)
    {
        QList<QMdiSubWindow *> r;
        const auto subs = client.mainWindow()->mdiArea()->subWindowList();
        for (QMdiSubWindow *w : subs) {
            if (w->widget() && w->widget()->objectName() == "frmCtrlPedColeta" && w->isVisible())
                r.append(w);
        }
        return r;
    }
};

// A plain function, so that its address can be given to setPasswordSource(). It returns the same
// text the server got in its environment.
QString password()
{
    return QString::fromUtf8(DemoServer::Password);
}

// Every text the client shows or keeps where a person or a file could read it.
QStringList visibleTexts()
{
    QStringList r;
    // allWidgets() returns hidden widgets as well, so a closed dialog that still exists is
    // searched too.
    const auto windows = QApplication::allWidgets();
    for (QWidget *w : windows) {
        r << w->windowTitle() << w->toolTip() << w->statusTip();
        // In password echo mode displayText() holds only mask characters while text() holds what
        // was typed, so both are taken.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            r << e->text() << e->displayText();
        if (auto *l = qobject_cast<QLabel *>(w))
            r << l->text();
    }
    return r;
}

} // namespace

TEST_F(ClientAppTest, DemoLoginLoadsTheModuleAndTheMenuOpensTheMainScreen)
{
    PromptScript script; // no box expected: the screen's calls go with the login's session
    ClientApp client(settings(true));
    // The source has to be in place before start(), since the demo login happens in there and asks
    // no person for the password.
    client.setPasswordSource(&password);
    ASSERT_TRUE(client.start()) << client.errorText().toStdString();
    EXPECT_TRUE(client.module().isLoaded());
    EXPECT_EQ(Operador(), "DEMO");
    EXPECT_EQ(FiliProc(), "0001");
    EXPECT_EQ(WebPort(), server->port());
    EXPECT_EQ(DBPict(PictProduto), "99.999.9999;1;_");
    // The token is held in two places, the client's connection and the global session. Both must
    // agree after the login and both must be empty after shutdown().
    EXPECT_FALSE(client.connection().sessionToken().isEmpty());
    EXPECT_EQ(session().sessionToken, client.connection().sessionToken());

    // The company database is the one the look-ups of the screens run on.
    ASSERT_TRUE(dtmDBGeral()->connected());
    // clientSettings() names the same SQLite file the server serves from, so this row comes from
    // the store that DemoServer::start() set up.
    TADOIBQuery qry;
    qry.SQL = "SELECT NMOPERADOR FROM OPERADOR WHERE CDOPERADOR = :CDOPERADOR";
    qry.ParamByName("CDOPERADOR").setAsString(Operador());
    qry.Open();
    ASSERT_FALSE(qry.IsEmpty());
    EXPECT_EQ(qry.FieldByName("NMOPERADOR").asString(), "Comprador de Demonstração");
    qry.Close();

    app::MainWindow *main = client.mainWindow();
    ASSERT_NE(main, nullptr);
    // mainScreens() counts only visible sub-windows, and a Qt child is visible only while its
    // ancestors are shown, so the main window is waited for first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    EXPECT_TRUE(main->windowTitle().contains("DEMO"));
    QAction *entry = main->ctrlPedColetaAction();
    EXPECT_EQ(entry->text(), "Controle de Pedido de Coleta Via Internet");
    ASSERT_TRUE(entry->isEnabled());
    // Without openMain in the settings, start() leaves the main screen closed; it has to come from
    // the menu entry below.
    EXPECT_TRUE(mainScreens(client).isEmpty());

    entry->trigger();
    ASSERT_EQ(mainScreens(client).size(), 1);
    QWidget *screen = mainScreens(client).first()->widget();
    auto *code = screen->findChild<QLabel *>("lblCodTela");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), "SUP03600");
    EXPECT_EQ(mainScreens(client).first()->windowTitle(), "Controle de Pedido de Coleta Via Internet");

    // With the screen already open, the entry must bring up the same one: still one sub-window,
    // and the very widget found after the first trigger.
    entry->trigger();
    EXPECT_EQ(mainScreens(client).size(), 1);
    EXPECT_EQ(mainScreens(client).first()->widget(), screen);

    // Called by hand rather than left to the destructor, so that the module, the connection and
    // the global database can be looked at while the client still exists.
    client.shutdown();
    EXPECT_FALSE(client.module().isLoaded());
    EXPECT_TRUE(client.connection().sessionToken().isEmpty());
    EXPECT_TRUE(session().sessionToken.isEmpty());
    EXPECT_FALSE(dtmDBGeral()->connected());
}

TEST_F(ClientAppTest, OpenMainAtStartAndTakeAScreenshot)
{
    PromptScript script; // no box expected: the screen's calls go with the login's session
    ClientSettings s = settings(true);
    // With openMain, start() opens the screen itself, so one is found although the menu entry was
    // never triggered.
    s.openMain = true;
    ClientApp client(s);
    client.setPasswordSource(&password);
    ASSERT_TRUE(client.start()) << client.errorText().toStdString();
    ASSERT_EQ(mainScreens(client).size(), 1);

    QTemporaryDir dir;
    const QString file = dir.filePath("client.png");
    ASSERT_TRUE(client.saveScreenshot(file));
    QImage image(file);
    ASSERT_FALSE(image.isNull());
    // A widget's size is in device-independent pixels and the image's in device pixels: at a ratio
    // of 2, a window of 800 by 600 gives an image of 1600 by 1200.
    EXPECT_EQ(image.size(), client.mainWindow()->size() * client.mainWindow()->devicePixelRatio());
}

// A refused demo login does not end start() at once: the message is followed by the login dialog.
// It is the cancel there that makes start() return false, with no token, no operator and no main
// window.
TEST_F(ClientAppTest, WrongDemoPasswordShowsTheMessageThenTheLoginDialog)
{
    PromptScript script;
    script.expectError("Operador ou senha inválidos.");
    script.modal("frmLogin", [](QWidget *dialog) {
        // The dialog comes with the demo's operator and branch; the person gives up.
        EXPECT_EQ(dialog->findChild<QLineEdit *>("edtOperador")->text(), "DEMO");
        EXPECT_EQ(dialog->findChild<QLineEdit *>("edtFilial")->text(), "0001");
        QTest::mouseClick(dialog->findChild<QWidget *>("btnCancelar"), Qt::LeftButton);
    });
    ClientApp client(settings(true));
    client.setPasswordSource([] { return QStringLiteral("senha-errada"); });
    EXPECT_FALSE(client.start());
    EXPECT_TRUE(client.connection().sessionToken().isEmpty());
    EXPECT_TRUE(session().sessionToken.isEmpty());
    EXPECT_TRUE(Operador().isEmpty());
    EXPECT_EQ(client.mainWindow(), nullptr);
}

// One dialog sees both tries: the wrong password leaves it open and the right one closes it with
// start() true. Operator and branch are not typed, so they must come filled in from the settings.
TEST_F(ClientAppTest, LoginDialogAgainstTheServerAndNoPasswordKeptInClear)
{
    PromptScript script;
    script.modal("frmLogin", [](QWidget *dialog) {
        // setFocus() takes effect only in the active window, so the dialog is made active before
        // any typing.
        QApplication::setActiveWindow(dialog);
        auto *senha = dialog->findChild<QLineEdit *>("edtSenha");
        senha->setFocus();
        QTest::keyClicks(senha, "errada");
        QTest::keyClick(senha, Qt::Key_Return);
        // Nothing is selected or cleared here before typing. The right password is accepted only
        // if the dialog emptied the edit after the refusal; a leftover "errada" would be joined to
        // it.
        senha->setFocus();
        QTest::keyClicks(senha, password());
        QTest::keyClick(senha, Qt::Key_Return);
    });
    script.expectError("Operador ou senha inválidos."); // the first try, inside the dialog
    ClientApp client(settings(false));
    ASSERT_TRUE(client.start());
    EXPECT_EQ(Operador(), "DEMO");
    EXPECT_EQ(FiliProc(), "0001");

    // The session keeps the token, not the password; nothing on screen or in the login data
    // holds it, and the client has written no settings.
    const QString token = client.connection().sessionToken();
    EXPECT_FALSE(token.isEmpty());
    EXPECT_FALSE(token.contains(password()));
    const KavrelSession &s = session();
    for (const QString &field : {s.operador, s.filiProc, s.webUrl, s.productPicture})
        EXPECT_FALSE(field.contains(password()));
    for (const QString &text : visibleTexts())
        EXPECT_FALSE(text.contains(password())) << text.toStdString();
    // The walk covers the whole configuration folder of the user who runs the tests, subfolders
    // included. With no files there the loop does not run; a file that cannot be opened ends the
    // test.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDirIterator files(config, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(DemoServer::Password)) << f.fileName().toStdString();
    }
}

// The server runs and the password is right, so the module's path is what stops start(). The
// script expects no box: the reason has to be read from errorText().
TEST_F(ClientAppTest, MissingModuleStopsTheDemoWithAClearText)
{
    PromptScript script;
    ClientSettings s = settings(true);
    s.openMain = true;
    s.moduleFile = "/nonexistent/libsup036.so";
    ClientApp client(s);
    client.setPasswordSource(&password);
    EXPECT_FALSE(client.start());
    EXPECT_TRUE(client.errorText().contains("Não foi possível carregar o módulo"))
        << client.errorText().toStdString();
}

namespace {

// One database setting to be refused. The errorPart is a fragment in UTF-8, so the wording around
// it can change without breaking the case.
struct DatabaseCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores only, as GoogleTest requires.
    const char *name;
    const char *sqlite;
    const char *pg;
    const char *errorPart;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would print the case as raw bytes.
void PrintTo(const DatabaseCase &c, std::ostream *os)
{
    *os << c.name;
}

// Not derived from WithDemoServer: the refusal comes before any login, so no server is started for
// these cases.
class ClientAppDatabaseRefused : public ::testing::TestWithParam<DatabaseCase>
{
};

} // namespace

// Refused before anything else happens: no box, no login.
TEST_P(ClientAppDatabaseRefused, WithAClearText)
{
    PromptScript script;
    ClientSettings s;
    s.sqlitePath = QString::fromUtf8(GetParam().sqlite);
    s.pgConnInfo = QString::fromUtf8(GetParam().pg);
    // The module is the built one, so that the refusal can only be about the database.
    s.moduleFile = QStringLiteral(SUP036_MODULE_FILE);
    ClientApp client(s);
    EXPECT_FALSE(client.start());
    EXPECT_TRUE(client.errorText().contains(QString::fromUtf8(GetParam().errorPart)))
        << client.errorText().toStdString();
    EXPECT_FALSE(dtmDBGeral()->connected());
}

// The last two cases show that neither upper case nor a quoted value with a blank in it gets a
// password accepted: PASSWORD='a b' is refused with the same text as password=x.
INSTANTIATE_TEST_SUITE_P(
    Table, ClientAppDatabaseRefused,
    ::testing::Values(DatabaseCase{"MissingSqliteFile", "/nonexistent/store.sqlite", "", "não encontrado"},
                      DatabaseCase{"PasswordInConnInfo", "", "host=127.0.0.1 dbname=erp password=x",
                                   "não pode conter a senha"},
                      DatabaseCase{"QuotedPasswordInConnInfo", "", "host=127.0.0.1 PASSWORD='a b'",
                                   "não pode conter a senha"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClientAppTest, UnknownBranchIsRefusedBeforeTheServerIsAsked)
{
    PromptScript script;
    QString focused;
    script.modal("frmLogin", [&](QWidget *dialog) {
        QApplication::setActiveWindow(dialog);
        auto *filial = dialog->findChild<QLineEdit *>("edtFilial");
        filial->setFocus();
        // The branch edit comes filled in from the settings; without the selection, 9999 would be
        // added to that text instead of replacing it.
        filial->selectAll();
        QTest::keyClicks(filial, "9999");
        auto *senha = dialog->findChild<QLineEdit *>("edtSenha");
        senha->setFocus();
        QTest::keyClicks(senha, password());
        QTest::keyClick(senha, Qt::Key_Return);
        // Noted while the dialog is still open, since the cancel below closes it. focusWidget() is
        // null when nothing has the focus, hence the check.
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        EXPECT_EQ(senha->text(), password()) << "the password waits for the corrected branch";
        QTest::mouseClick(dialog->findChild<QWidget *>("btnCancelar"), Qt::LeftButton);
    });
    script.expectError("Filial de processamento 9999 não cadastrada ou inativa.");
    ClientApp client(settings(false));
    EXPECT_FALSE(client.start());
    EXPECT_EQ(focused, "edtFilial");
    EXPECT_TRUE(client.connection().sessionToken().isEmpty());
}

// The unattended login meets the same branch check as the dialog, with the same message, although
// the password is right. The dialog that follows is cancelled, which ends start() with false.
TEST_F(ClientAppTest, DemoWithAnUnknownBranchFallsBackToTheDialog)
{
    PromptScript script;
    script.expectError("Filial de processamento 9999 não cadastrada ou inativa.");
    script.modal("frmLogin", [](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QWidget *>("btnCancelar"), Qt::LeftButton);
    });
    ClientSettings s = settings(true);
    s.demoBranch = "9999";
    ClientApp client(s);
    client.setPasswordSource(&password);
    EXPECT_FALSE(client.start());
    EXPECT_TRUE(client.connection().sessionToken().isEmpty());
}

// The operators' preferences go to the file the client's settings name, owner-only.
TEST(ClientAppUserSettings, TheClientNamesTheFileAndOnlyItsOwnerReadsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The first case names a folder that does not exist yet, so it has to be made along with the
    // file; the second finds a file whose permissions have to be narrowed.
    const struct
    {
        const char *name;
        bool existsWide; // a file left by an older client, readable by everyone
    } cases[] = {{"new/usuarios.ini", false}, {"old.ini", true}};
    for (const auto &c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        if (c.existsWide) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            // These four flags make mode 0644.
            ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        ClientSettings s;
        s.userSettingsFile = file;
        {
            // Constructing the client is enough to set the global file name; start() is not
            // needed. The inner scope ends the client before the file is looked at on disk.
            ClientApp client(s);
            EXPECT_EQ(userSettingsFile(), file) << c.name;
            setUserSetting("SUP03600/dbgPadrao/NMREGIAO", 137);
            EXPECT_EQ(userSetting("SUP03600/dbgPadrao/NMREGIAO").toInt(), 137) << c.name;
        }
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << c.name;
        // The mask drops the file type bits and leaves the permissions: the old file has to go
        // from 0644 to 0600, and the new one must have 0600 too.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
        QFile read(file);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_TRUE(read.readAll().contains("137")) << c.name;
    }
    // The file name is global, outlives the client and points into the temporary folder, which is
    // removed with dir; it is reset so that later tests do not use it.
    setUserSettingsFile(QString());
}
