/*
 * Carries the client from its settings to its end. The constructor spreads the settings over
 * process-wide state (session, prompts, mail, reports) and prepares the connection; start() then
 * opens the database, loads the module, logs in and builds the main window, stopping at the first
 * step that fails. The session is the shared ground: both logins and the renewal copy it, change
 * the copy and set it back. shutdown() takes down screens, module, login and database in that
 * order, and also copes with a start that ended halfway.
 */
#include "app/clientapp.h"

#include "app/clientlog.h"
#include "app/logindialog.h"
#include "app/mainwindow.h"
#include "app/serverlogin.h"
#include "db/database.h"
#include "framework/adoibquery.h"
#include "framework/form.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/mailservices.h"
#include "framework/prompts.h"
#include "framework/reportwindows.h"
#include "framework/usersettings.h"
#include "net/httptransport.h"
#include "net/netconnection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <array>
#include <cstdio>
#include <sodium.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace sup::app {

namespace {

// ClientApp is no QObject and has no tr() of its own, so its texts are looked up here under a
// fixed context.
QString tr(const char *text)
{
    return QCoreApplication::translate("ClientApp", text);
}

// Lets the event loop lay out and paint what was just opened, and deletes what was freed.
void settle()
{
    // Handling one event can post others, hence several passes. Deferred deletions are sent
    // explicitly because processEvents() alone may leave them queued.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// For a screenshot nobody sits in front of the client: every box is written to the error output
// and answered OK, and no modal screen opens, so that the run ends by itself.
class UnattendedPrompts : public PromptHandler
{
public:
    // A box that names no buttons counts as an OK box. One offering Yes and No without OK is
    // answered Cancel.
    int message(const Prompt &p) override
    {
        std::fprintf(stderr, "erp-client: %s: %s\n", p.title.toLocal8Bit().constData(),
                     p.text.toLocal8Bit().constData());
        return p.buttons.testFlag(DialogButton::Ok) || !p.buttons ? ModalResult::Ok : ModalResult::Cancel;
    }
    // Both callbacks are ignored, so the screen never runs and the caller sees the same result as
    // when a user cancels.
    int modal(const Prompt &p, const std::function<int()> &, const std::function<void(int)> &) override
    {
        std::fprintf(stderr, "erp-client: tela %s não aberta\n", p.screen.toLocal8Bit().constData());
        return ModalResult::Cancel;
    }
};

} // namespace

// Works from a terminal and from a pipe; only a terminal gets the prompt and the echo change. The
// returned string still holds the password, and wiping it is up to the caller, as demoLogin()
// does.
QString readPasswordLine()
{
    // From a terminal the password is typed without echo, as at any login prompt.
    const bool tty = ::isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        std::fputs("Senha: ", stderr);
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        // Only echo is switched off. The terminal's line editing stays as it was, so a typing
        // mistake can still be corrected before Enter.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // Read byte by byte with read(2): no stream buffer keeps a copy of the line.
    std::array<char, 1024> buffer{};
    size_t n = 0;
    char c = 0;
    // Ends at a newline, at end of input, at a failed read or after 1024 bytes; the size is tested
    // first so that no byte is taken from the input without room for it.
    while (n < buffer.size() && ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        buffer[n++] = c;
    if (tty) {
        // The saved settings go back before anything else is printed. The newline is written by
        // hand because the user's Enter was not echoed.
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fputs("\n", stderr);
    }
    // A line piped with CRLF ending leaves the CR behind: "abc\r" has n = 4 and becomes 3, so the
    // password is "abc".
    if (n > 0 && buffer[n - 1] == '\r')
        --n;
    QString password = QString::fromUtf8(buffer.data(), static_cast<qsizetype>(n));
    // A plain memset() on a buffer that is not read again may be optimised away; sodium_memzero()
    // is not.
    sodium_memzero(buffer.data(), buffer.size());
    return password;
}

// False concerns the key file alone: command, sender and link are already in force by then. Having
// no key file configured is a success.
bool applyMailSettings(const ClientSettings &settings, QString *error)
{
    // Starts from the current settings so that fields not assigned here keep their values.
    SendMailSettings mail = sendMailSettings();
    mail.command = settings.sendMailCommand;
    mail.from = settings.sendMailFrom;
    mail.portalLink = settings.portalLink;
    setSendMailSettings(mail);
    // Comes before the early return, so that a configuration without a key file does not go on
    // with the key of an earlier call.
    clearCompanyKey();
    if (settings.companyKeyFile.isEmpty())
        return true;
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QFile f(settings.companyKeyFile);
    // Any read or write bit for group or others refuses the file: mode 0600 passes, 0640 does not.
    if (f.permissions() &
        (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther))
        return fail(QCoreApplication::translate("ClientSettings",
                                                "Arquivo da chave da empresa acessível a outros usuários: %1")
                        .arg(settings.companyKeyFile));
    if (!f.open(QIODevice::ReadOnly))
        return fail(QCoreApplication::translate("ClientSettings", "Arquivo da chave da empresa ilegível: %1")
                        .arg(settings.companyKeyFile));
    // At most 256 bytes are read, and trimming drops the newline an editor leaves at the end of
    // the file.
    QByteArray key = f.read(256).trimmed();
    try {
        setCompanyKey(QString::fromLatin1(key));
    } catch (const CriptoError &) {
        key.fill('\0');
        return fail(QCoreApplication::translate("ClientSettings", "Chave da empresa inválida em %1.")
                        .arg(settings.companyKeyFile));
    }
    key.fill('\0');
    return true;
}

// Members are initialised in the order the class declares them. The log comes first, so that it
// can take warnings from the later ones, and m_module must read m_settings.moduleFile because the
// argument has been moved from by then.
ClientApp::ClientApp(ClientSettings settings)
    : m_log(std::make_unique<ClientLog>()), m_settings(std::move(settings)), m_module(m_settings.moduleFile),
      m_net(std::make_unique<TNetConnection>()), m_passwordSource(&readPasswordLine)
{
    // The handler is registered as a plain pointer while m_unattended owns it, so shutdown() must
    // take it out before the object goes.
    if (!m_settings.screenshotFile.isEmpty()) {
        m_unattended = std::make_unique<UnattendedPrompts>();
        Prompts::setHandler(m_unattended.get());
    }
    // A new session replaces the whole previous one; operator, branch and token are filled in by
    // the login.
    KavrelSession s;
    s.webUrl = m_settings.serverHost;
    s.webPort = m_settings.serverPort;
    s.productPicture = m_settings.productPicture;
    s.maxLinhasEqualizacao = m_settings.maxLinhasEqualizacao;
    setSession(s);
    setUserSettingsFile(m_settings.userSettingsFile);
    QString mailError;
    // A mail setting that fails does not stop the client; the reason goes to Qt's message log.
    if (!applyMailSettings(m_settings, &mailError))
        qWarning("%s", qPrintable(mailError));

    // Report screens find the definitions beside the client and in the user's folder.
    ReportDesigner::setDefaultEngine(std::make_shared<HostReportEngine>(HostReportEngine::defaultStore()));

    auto transport = std::make_shared<HttpTransport>();
    transport->setTls(m_settings.serverHttps, m_settings.serverCaFile);
    m_net->setTransport(transport);
    // The hook asks for host and port when it runs, so the connection follows the session instead
    // of keeping a copy made here.
    m_net->beforeConnect = [](TNetConnection &c) {
        c.setHost(WebURL());
        c.setPort(WebPort());
    };
}

ClientApp::~ClientApp()
{
    shutdown();
}

// True also when no database is configured; m_db is then null, which the other methods allow for.
// On false the reason is in m_error.
bool ClientApp::openDatabase()
{
    if (m_settings.sqlitePath.isEmpty() && m_settings.pgConnInfo.isEmpty())
        return true; // look-ups fail with their own message when a screen needs them
    ConnectionSettings c;
    if (!m_settings.pgConnInfo.isEmpty()) {
        try {
            // The string is parsed just to look at its keys. Their case does not matter, so
            // PASSWORD=x is refused like password=x, and a string that cannot be parsed ends in
            // the handler below.
            for (const auto &[key, value] : parseConnInfo(m_settings.pgConnInfo)) {
                if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
                    m_error = tr("A conexão PostgreSQL não pode conter a senha; use o arquivo de senhas do "
                                 "PostgreSQL (PGPASSFILE).");
                    return false;
                }
            }
        } catch (const DbError &e) {
            m_error = QString::fromUtf8(e.what());
            return false;
        }
        c = ConnectionSettings::postgres(m_settings.pgConnInfo);
    } else {
        // SQLite by default creates a missing file, so without this test a mistyped path could end
        // as an empty database.
        if (!QFileInfo(m_settings.sqlitePath).isFile()) {
            m_error = tr("Banco de dados da empresa não encontrado: %1").arg(m_settings.sqlitePath);
            return false;
        }
        c = ConnectionSettings::sqlite(m_settings.sqlitePath);
    }
    m_db = std::make_unique<Database>(c);
    // The data module gets a plain pointer and m_db keeps the ownership, hence the reset to
    // nullptr in shutdown() before m_db is freed.
    dtmDBGeral()->setDatabase(m_db.get());
    return true;
}

// The module is loaded before the login, so a run that needs its main screen fails before anyone
// is asked for a password. Nothing is undone on false; shutdown() does that.
bool ClientApp::start()
{
    if (!openDatabase())
        return false;
    if (!m_module.load()) {
        // When the module's screen was asked for, a missing module ends the start. Otherwise the
        // user is told and goes on with a main window that has no module entry.
        if (m_settings.openMain) {
            m_error = m_module.errorString();
            return false;
        }
        Prompts::error(m_module.errorString());
    }
    if (!login())
        return false;
    // Set after the first login, so a refusal during that login opens no renewal dialog. The
    // callback holds this, so shutdown() must clear it.
    TNetConnection::setSessionRenewer([this](const QString &refused) { return renewSession(refused); });

    m_main = std::make_unique<MainWindow>();
    m_main->setSession(Operador(), FiliProc(), QStringLiteral("%1:%2").arg(WebURL()).arg(WebPort()));
    if (m_module.isLoaded())
        m_main->setModuleEntry([this] { openModule(); });
    m_main->show();
    if (m_settings.openMain) {
        settle();
        openModule();
    }
    return true;
}

bool ClientApp::login()
{
    // A demo login that fails has already shown its reason and falls through to the dialog.
    if (m_settings.demoLogin && demoLogin())
        return true;
    // serverLogin() gives an empty text for success and the reason otherwise. The dialog's third
    // argument is not used.
    LoginDialog dialog([this](const QString &operador, const QString &senha, const QString &) {
        return serverLogin(*m_net, operador, senha);
    });
    dialog.setBranchCheck([this](const QString &filial) { return checkBranch(filial); });
    dialog.setOperador(m_settings.demoOperator);
    dialog.setFilial(m_settings.demoBranch);
    if (!dialog.run())
        return false;
    KavrelSession s = session();
    // The name given by the connection wins; the typed one serves when it gives none.
    s.operador = m_net->operador().isEmpty() ? dialog.operador() : m_net->operador();
    s.filiProc = dialog.filial();
    s.sessionToken = m_net->sessionToken(); // for the module's own connections
    setSession(s);
    return true;
}

bool ClientApp::demoLogin()
{
    QString senha = m_passwordSource ? m_passwordSource() : QString();
    if (senha.isEmpty()) {
        Prompts::error(tr("A senha do operador da demonstração não foi informada."));
        return false;
    }
    QString failure = checkBranch(m_settings.demoBranch);
    // The server is asked only when the branch has passed, so a wrong branch opens no server
    // session.
    if (failure.isEmpty())
        failure = serverLogin(*m_net, m_settings.demoOperator, senha);
    // Wiped before the result is examined, so that success and failure both pass through here.
    wipe(senha);
    if (!failure.isEmpty()) {
        Prompts::error(failure);
        return false;
    }
    KavrelSession s = session();
    s.operador = m_net->operador().isEmpty() ? m_settings.demoOperator : m_net->operador();
    s.filiProc = m_settings.demoBranch;
    s.sessionToken = m_net->sessionToken(); // for the module's own connections
    setSession(s);
    return true;
}

// Returns the token to go on with, or an empty string when the dialog is cancelled. If two
// connections are refused with token A and the first renews it to B, the second arrives with A,
// finds B in the session and gets it without another dialog.
QString ClientApp::renewSession(const QString &refusedToken)
{
    // Another connection has already logged in again since this one's token was refused.
    const QString current = session().sessionToken;
    if (!current.isEmpty() && current != refusedToken)
        return current;
    LoginDialog dialog([this](const QString &operador, const QString &senha, const QString &) {
        return serverLogin(*m_net, operador, senha);
    });
    dialog.setRenewal(Operador(), FiliProc());
    if (!dialog.run())
        return QString();
    // Only the token changes; operator and branch stay those of the first login.
    KavrelSession s = session();
    s.sessionToken = m_net->sessionToken(); // every connection of the module takes it from here
    setSession(s);
    return s.sessionToken;
}

// An empty result means the branch is accepted; anything else is the text to show the user.
QString ClientApp::checkBranch(const QString &filial) const
{
    // Without the company database the branch cannot be looked up; the screens say so later.
    if (!dtmDBGeral()->connected())
        return QString();
    TADOIBQuery qry;
    // The code typed by the user is bound as a parameter and never becomes part of the SQL. The
    // filter on IDATIVO makes an inactive branch look the same as an unknown one.
    qry.SQL = QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :CDFILIAL AND IDATIVO = 'S'");
    qry.ParamByName(QStringLiteral("CDFILIAL")).setAsString(filial);
    try {
        qry.Open();
    } catch (const DbError &e) {
        return tr("Não foi possível consultar a filial de processamento no banco de dados da empresa.\n%1")
            .arg(QString::fromUtf8(e.what()));
    }
    if (qry.IsEmpty())
        return tr("Filial de processamento %1 não cadastrada ou inativa.").arg(filial);
    return QString();
}

void ClientApp::openModule()
{
    if (!m_module.isLoaded())
        return;
    runHandler([this] { m_module.iniProc(); });
}

// False before start() has built the window and after shutdown(). The pending events are run first
// so that the picture shows painted screens, and Qt picks the image format from the file's suffix.
bool ClientApp::saveScreenshot(const QString &fileName)
{
    if (!m_main)
        return false;
    settle();
    return m_main->grab().save(fileName);
}

void ClientApp::shutdown()
{
    // The destructor calls this again after an explicit shutdown(). The flag is set before the
    // work, so a call arriving while events are processed below returns too.
    if (m_shutDown)
        return;
    m_shutDown = true;
    // The module's screens are objects of the module: they must be gone before it is unmapped.
    if (m_main) {
        m_main->mdiArea()->closeAllSubWindows();
        settle();
        // A screen that refused to close is freed all the same: the client is ending.
        const auto left = m_main->mdiArea()->subWindowList();
        // The list is a copy, so freeing windows in the loop does not disturb it. A Form goes
        // through its own free(); any other content is deleted with its sub-window.
        for (QMdiSubWindow *w : left) {
            if (auto *form = qobject_cast<Form *>(w->widget()))
                form->free();
            else
                delete w;
        }
        // Runs the deletions that were only posted, while the module's code is still mapped.
        settle();
    }
    m_main.reset();
    m_module.unload();
    TNetConnection::setSessionRenewer({});
    // Logging out comes before the disconnect and before the token is cleared from the session.
    m_net->logout();
    m_net->disconnect();
    KavrelSession s = session();
    s.sessionToken.clear();
    setSession(s);
    if (m_db) {
        dtmDBGeral()->setDatabase(nullptr);
        m_db.reset();
    }
    // A handler that someone else has installed in the meantime is left in place.
    if (m_unattended && Prompts::handler() == m_unattended.get())
        Prompts::setHandler(nullptr);
    ReportDesigner::setDefaultEngine(nullptr);
}

} // namespace sup::app
