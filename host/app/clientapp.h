#pragma once
// The ERP client's life: settings into the session, the module loaded as a package, the login
// (the dialog, or the demo's user with the password from standard input), the MDI main window
// with the module's menu entry, and at the end the module's screens closed and freed before the
// module is unloaded.
#include "app/clientsettings.h"
#include "app/modulepackage.h"

#include <QString>
#include <functional>
#include <memory>

namespace sup {
class Database;
class PromptHandler;
class TNetConnection;
} // namespace sup

namespace sup::app {

class ClientLog;
class MainWindow;

class ClientApp
{
public:
    explicit ClientApp(ClientSettings settings);
    ~ClientApp(); // shutdown()
    ClientApp(const ClientApp &) = delete;
    ClientApp &operator=(const ClientApp &) = delete;

    // Where the demo login reads its password; standard input unless replaced (tests).
    using PasswordSource = std::function<QString()>;
    void setPasswordSource(PasswordSource source) { m_passwordSource = std::move(source); }

    // Loads the module, logs in and shows the main window (and the module's main screen when
    // asked). False when the client cannot go on (login cancelled, module missing for the demo);
    // the reason is in errorText() when the user has not seen it already.
    bool start();
    QString errorText() const { return m_error; }

    // Opens the module's main screen (IniProc) as the menu entry does.
    void openModule();
    // For --screenshot: saves a picture of the main window; false when it could not be written.
    bool saveScreenshot(const QString &fileName);

    // Closes and frees the module's screens, unloads the module and ends the session.
    void shutdown();

    const ClientSettings &settings() const { return m_settings; }
    MainWindow *mainWindow() const { return m_main.get(); }
    TNetConnection &connection() const { return *m_net; }
    ModulePackage &module() { return m_module; }

private:
    bool openDatabase();
    bool login();
    bool demoLogin();
    // The session renewer of every connection: the login dialog again, for the same operator.
    QString renewSession(const QString &refusedToken);
    QString checkBranch(const QString &filial) const;

    std::unique_ptr<ClientLog> m_log;
    ClientSettings m_settings;
    ModulePackage m_module;
    std::unique_ptr<TNetConnection> m_net;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<PromptHandler> m_unattended;
    std::unique_ptr<MainWindow> m_main;
    PasswordSource m_passwordSource;
    QString m_error;
    bool m_shutDown = false;
};

// Reads one line from standard input (the demo's password); empty at end of input.
QString readPasswordLine();

} // namespace sup::app
