#pragma once
// Settings of the ERP client: where the application server is, the company database, the
// product-code picture, the module file and the demo's user. They come from an INI file and the
// command line (the command line wins). No password is ever part of the settings: the password is
// typed in the login dialog or, for the demo, read once from standard input.
//
// INI file:
//   [Server]   Host=127.0.0.1  Port=8036  Scheme=http|https  CAFile=/path/ca.pem (authorities of
//              the server's certificate under https; the system's when absent)
//   [Database] SQLite=/path/store.sqlite   or   PostgreSQL=host=... dbname=...
//   [Pictures] Product=<picture of the product code>
//   [Module]   File=/path/libsup036.so
//   [Demo]     Operator=<code>  Branch=<code>  Login=true  OpenMain=true
//   [User]     Settings=/path/usuarios.ini   (what each operator keeps, such as column widths)
//   [Mail]     SendMail=/usr/sbin/sendmail -t -i   (the workstation's sendmail-compatible program)
//              From=<sender address>   CompanyKeyFile=/path   (a file, readable by its owner only,
//              holding the company key's 64 hexadecimal digits, never the key itself)
#include <QString>
#include <QStringList>
#include <optional>

namespace sup::app {

struct ClientSettings
{
    QString serverHost = QStringLiteral("127.0.0.1");
    int serverPort = 8036;
    bool serverHttps = false; // Server/Scheme=https
    QString serverCaFile;
    QString sqlitePath;
    QString pgConnInfo;
    QString productPicture;
    int maxLinhasEqualizacao = 1000; // Equalization/MaxRows
    QString moduleFile;
    // The operators' own preferences (column widths and the like); readable by its owner only.
    QString userSettingsFile = defaultUserSettingsFile();

    // Simple mail: the sendmail-compatible command and the sender it is given.
    QString sendMailCommand = QStringLiteral("/usr/sbin/sendmail -t -i");
    QString sendMailFrom;
    QString portalLink; // [Mail] PortalLink: the supplier portal's address for the notices
    // Where the company key is kept (Uncripto); empty: no key, stored secrets stay closed.
    QString companyKeyFile;

    QString demoOperator;
    QString demoBranch;
    // Log in as the demo user at start, with the password read from standard input.
    bool demoLogin = false;
    // Call the module's IniProc right after the login.
    bool openMain = false;
    // Save a picture of the main window once the main screen is open, then quit.
    QString screenshotFile;

    // Reads an INI file over the current values; false with an error text when the file is
    // missing or unreadable.
    bool readIni(const QString &fileName, QString *error);
    // http or https; false with an error text for anything else.
    bool setScheme(const QString &scheme, QString *error);

    // Settings from the command line (arguments[0] is the program): --config FILE is read first,
    // then the options override it. Empty with an error text (or the help text, with *helpOnly)
    // on bad arguments.
    static std::optional<ClientSettings> fromArguments(const QStringList &arguments, QString *error,
                                                       bool *helpOnly = nullptr);

    // Default module file: libsup036.so beside the executable.
    static QString defaultModuleFile();
    // usuarios.ini in the client's configuration folder of the workstation user.
    static QString defaultUserSettingsFile();
};

// Hands the mail settings to the host's mail services: the simple-mail command and sender, and
// the company key read from its file. False with an error text (naming the file, never its
// contents) when the key file cannot be read, is readable by others, or holds no valid key; the
// key then stays unset.
bool applyMailSettings(const ClientSettings &settings, QString *error = nullptr);

} // namespace sup::app
