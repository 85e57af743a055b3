/*
 * Builds the client's settings in layers: the values the object starts with, then the INI file,
 * then the command line, each overriding the one before. fromArguments() drives this and calls
 * readIni() before it applies any option; setScheme() and validPort() serve both, so the two
 * sources obey the same rules. Relative paths count from the INI file's folder in one and from the
 * working directory in the other. Failures come back as a text for the user, and rules that depend
 * on the merged result are checked last.
 */
#include "app/clientsettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace sup::app {

namespace {

// The context is also the one applyMailSettings() uses for its key file messages.
QString tr(const char *text)
{
    return QCoreApplication::translate("ClientSettings", text);
}

// Accepts 1 to 65535; port 0 is refused.
bool validPort(int port)
{
    return port > 0 && port < 65536;
}

} // namespace

// Each key falls back to the current value, so a file needs to name only what it changes. On false
// the object may be partly updated, and fromArguments() then drops it.
bool ClientSettings::readIni(const QString &fileName, QString *error)
{
    const QFileInfo info(fileName);
    // QSettings takes a missing file for an empty one without an error, so this has to be tested
    // beforehand.
    if (!info.isFile() || !info.isReadable()) {
        if (error)
            *error = tr("Arquivo de configuração não encontrado: %1").arg(fileName);
        return false;
    }
    QSettings ini(fileName, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        if (error)
            *error = tr("Arquivo de configuração inválido: %1").arg(fileName);
        return false;
    }
    const QString base = info.absolutePath();
    // In /etc/erp/client.ini, "data/a.db" becomes /etc/erp/data/a.db, while an absolute path stays
    // as it is. Empty stays empty, because it means "not configured" and would otherwise turn into
    // the folder itself.
    auto path = [&](const QString &p) { return p.isEmpty() ? p : QDir(base).absoluteFilePath(p); };

    serverHost = ini.value("Server/Host", serverHost).toString();
    // An absent key keeps the current port, but a key that is present must hold a valid number: an
    // empty value, "80a" and "70000" are all errors.
    if (ini.contains("Server/Port")) {
        bool ok = false;
        const int port = ini.value("Server/Port").toString().toInt(&ok);
        if (!ok || !validPort(port)) {
            if (error)
                *error = tr("Porta do servidor inválida em %1.").arg(fileName);
            return false;
        }
        serverPort = port;
    }
    if (ini.contains("Server/Scheme") && !setScheme(ini.value("Server/Scheme").toString(), error))
        return false;
    serverCaFile = path(ini.value("Server/CAFile", serverCaFile).toString());
    sqlitePath = path(ini.value("Database/SQLite", sqlitePath).toString());
    // A connection string rather than a file name, so it is taken without path resolution.
    pgConnInfo = ini.value("Database/PostgreSQL", pgConnInfo).toString();
    productPicture = ini.value("Pictures/Product", productPicture).toString();
    if (ini.contains("Equalization/MaxRows")) {
        bool ok = false;
        const int n = ini.value("Equalization/MaxRows").toString().toInt(&ok);
        // At least one row is required, so 0 and negative numbers are refused.
        if (!ok || n < 1) {
            if (error)
                *error = tr("Limite de linhas da equalização inválido em %1.").arg(fileName);
            return false;
        }
        maxLinhasEqualizacao = n;
    }
    moduleFile = path(ini.value("Module/File", moduleFile).toString());
    userSettingsFile = path(ini.value("User/Settings", userSettingsFile).toString());
    sendMailCommand = ini.value("Mail/SendMail", sendMailCommand).toString();
    sendMailFrom = ini.value("Mail/From", sendMailFrom).toString();
    portalLink = ini.value("Mail/PortalLink", portalLink).toString().trimmed();
    companyKeyFile = path(ini.value("Mail/CompanyKeyFile", companyKeyFile).toString());
    demoOperator = ini.value("Demo/Operator", demoOperator).toString();
    demoBranch = ini.value("Demo/Branch", demoBranch).toString();
    // Qt reads a text as false when it is empty, "0" or "false" in any case; other text counts as
    // true.
    demoLogin = ini.value("Demo/Login", demoLogin).toBool();
    openMain = ini.value("Demo/OpenMain", openMain).toBool();
    // Since this fails while the file is read, --sqlite or --pg on the command line cannot settle
    // a file that names both.
    if (!sqlitePath.isEmpty() && !pgConnInfo.isEmpty()) {
        if (error)
            *error = tr("Configure um único banco de dados (SQLite ou PostgreSQL) em %1.").arg(fileName);
        return false;
    }
    return true;
}

// Case and surrounding spaces do not matter: " HTTPS " selects https. serverHttps is left
// untouched when the text is refused, and the message quotes it as it was given.
bool ClientSettings::setScheme(const QString &scheme, QString *error)
{
    const QString v = scheme.trimmed().toLower();
    if (v != QLatin1String("http") && v != QLatin1String("https")) {
        if (error)
            *error = tr("Protocolo do servidor inválido: %1 (http ou https).").arg(scheme);
        return false;
    }
    serverHttps = v == QLatin1String("https");
    return true;
}

// An empty result means either an error or a request for help. helpOnly tells them apart, and for
// help the error text carries the help to print. Both pointers may be null.
std::optional<ClientSettings> ClientSettings::fromArguments(const QStringList &arguments, QString *error,
                                                            bool *helpOnly)
{
    if (helpOnly)
        *helpOnly = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(tr("Cliente do ERP"));
    const QCommandLineOption help({"h", "help"}, tr("Mostra esta ajuda."));
    const QCommandLineOption config("config", tr("Arquivo de configuração (INI)."), "arquivo");
    const QCommandLineOption server("server", tr("Endereço do servidor de aplicação."), "endereço");
    const QCommandLineOption port("port", tr("Porta do servidor de aplicação."), "porta");
    const QCommandLineOption scheme("scheme", tr("Protocolo do servidor de aplicação: http ou https."),
                                    "protocolo");
    const QCommandLineOption caFile("ca-file", tr("Autoridades certificadoras do servidor (PEM), em https."),
                                    "arquivo");
    const QCommandLineOption sqlite("sqlite", tr("Banco de dados da empresa (arquivo SQLite)."), "arquivo");
    const QCommandLineOption pg("pg", tr("Banco de dados da empresa (conexão PostgreSQL)."), "conexão");
    const QCommandLineOption picture("product-picture", tr("Máscara do código de produto."), "máscara");
    const QCommandLineOption module("module", tr("Arquivo do módulo."), "arquivo");
    const QCommandLineOption userSettings("user-settings", tr("Arquivo das preferências dos operadores."),
                                          "arquivo");
    const QCommandLineOption demoOperator("demo-operator", tr("Operador da demonstração."), "operador");
    const QCommandLineOption demoBranch("demo-branch", tr("Filial de processamento da demonstração."),
                                        "filial");
    const QCommandLineOption demo("demo",
                                  tr("Entra como o operador da demonstração (senha pela entrada padrão)."));
    const QCommandLineOption openMain("open-main", tr("Abre a tela principal do módulo ao iniciar."));
    const QCommandLineOption screenshot(
        "screenshot", tr("Grava a imagem da janela principal com a tela aberta e termina."), "arquivo");
    parser.addOptions({help, config, server, port, scheme, caFile, sqlite, pg, picture, module, userSettings,
                       demoOperator, demoBranch, demo, openMain, screenshot});
    auto fail = [&](const QString &text) -> std::optional<ClientSettings> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    // parse() merely reports, whereas process() would print and end the program itself; here the
    // caller decides.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Looked at before any setting, so help is available even with a broken configuration. An
    // unknown option is still reported first.
    if (parser.isSet(help)) {
        if (helpOnly)
            *helpOnly = true;
        return fail(parser.helpText());
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(tr("Argumento desconhecido: %1").arg(parser.positionalArguments().constFirst()));

    ClientSettings s;
    // Read before the other options wherever it stands on the command line: with "--port 9000
    // --config x.ini" the port is 9000 even if the file names another.
    if (parser.isSet(config)) {
        QString text;
        if (!s.readIni(parser.value(config), &text))
            return fail(text);
    }
    if (parser.isSet(server))
        s.serverHost = parser.value(server);
    if (parser.isSet(port)) {
        bool ok = false;
        const int p = parser.value(port).toInt(&ok);
        if (!ok || !validPort(p))
            return fail(tr("Porta do servidor inválida: %1").arg(parser.value(port)));
        s.serverPort = p;
    }
    if (parser.isSet(scheme)) {
        QString text;
        if (!s.setScheme(parser.value(scheme), &text))
            return fail(text);
    }
    // Made absolute at once, so that a later change of working directory does not alter which file
    // is meant.
    if (parser.isSet(caFile))
        s.serverCaFile = QDir::current().absoluteFilePath(parser.value(caFile));
    // Choosing one kind of database clears the other one, which may have come from the file.
    // Otherwise both would be set, and openDatabase() would take PostgreSQL.
    if (parser.isSet(sqlite)) {
        s.sqlitePath = QDir::current().absoluteFilePath(parser.value(sqlite));
        s.pgConnInfo.clear();
    }
    if (parser.isSet(pg)) {
        // Without this, --pg would silently win over --sqlite.
        if (parser.isSet(sqlite))
            return fail(tr("Use --sqlite ou --pg, não ambos."));
        s.pgConnInfo = parser.value(pg);
        s.sqlitePath.clear();
    }
    if (parser.isSet(picture))
        s.productPicture = parser.value(picture);
    if (parser.isSet(module))
        s.moduleFile = QDir::current().absoluteFilePath(parser.value(module));
    if (parser.isSet(userSettings))
        s.userSettingsFile = QDir::current().absoluteFilePath(parser.value(userSettings));
    if (parser.isSet(demoOperator))
        s.demoOperator = parser.value(demoOperator);
    if (parser.isSet(demoBranch))
        s.demoBranch = parser.value(demoBranch);
    // The switches can only turn a setting on; a true value from the file cannot be turned off
    // here.
    if (parser.isSet(demo))
        s.demoLogin = true;
    if (parser.isSet(openMain))
        s.openMain = true;
    // A picture needs the module's screen, so this implies --open-main, and start() then fails if
    // the module is missing.
    if (parser.isSet(screenshot)) {
        s.screenshotFile = QDir::current().absoluteFilePath(parser.value(screenshot));
        s.openMain = true;
    }
    // Tested after both sources have been merged, because either may supply the value. A host made
    // of spaces counts as missing.
    if (s.serverHost.trimmed().isEmpty())
        return fail(tr("Endereço do servidor não configurado."));
    // The demo login never asks for the operator, so the name has to be known here.
    if (s.demoLogin && s.demoOperator.isEmpty())
        return fail(tr("Operador da demonstração não configurado."));
    // Filled in last, so the default applies when neither file nor option has named a module.
    if (s.moduleFile.isEmpty())
        s.moduleFile = defaultModuleFile();
    return s;
}

// Looks beside the executable, not in the working directory. Qt needs the application object to
// exist for this path.
QString ClientSettings::defaultModuleFile()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("libsup036.so"));
}

// Qt derives this folder from the application's names, so they must be set before the call.
// Nothing is created here.
QString ClientSettings::defaultUserSettingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .absoluteFilePath(QStringLiteral("usuarios.ini"));
}

} // namespace sup::app
