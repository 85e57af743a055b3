/*
 * Turns the command line and an optional INI file into one ServerSettings value, or raises
 * SettingsError with a text that says what was refused. parse() first walks the arguments and only
 * collects the valued ones; then it passes the INI keys, and after them the collected arguments,
 * to apply(). A later assignment overwrites an earlier one, which is how the command line wins.
 * apply() maps keys to fields and leans on toInt() and proxyList() for range and address checks.
 * Rules that span several fields are tested last, on the merged result.
 */
#include "server/settings.h"

#include "db/database.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <arpa/inet.h>

namespace sup::server {

// Parses the text to binary and prints it again, so that different spellings of one address become
// equal strings: "2001:DB8:0:0::1" turns into "2001:db8::1". IPv4 is tried first, then IPv6; a
// host name fits neither and gives the null string.
QString canonicalAddress(const QString &text)
{
    const QByteArray a = text.trimmed().toLatin1();
    // Sized for IPv6, the longer form, so one pair of buffers serves both attempts; an IPv4
    // address fills just the first four bytes.
    unsigned char bin[sizeof(in6_addr)];
    char out[INET6_ADDRSTRLEN] = {0};
    if (inet_pton(AF_INET, a.constData(), bin) == 1)
        return QString::fromLatin1(inet_ntop(AF_INET, bin, out, sizeof out));
    if (inet_pton(AF_INET6, a.constData(), bin) == 1)
        return QString::fromLatin1(inet_ntop(AF_INET6, bin, out, sizeof out));
    return {};
}

namespace {

// Reads the number as 64 bits first, so that a value beyond the range of int still reaches the
// range check instead of wrapping. Both bounds are allowed: for port, "65535" passes, while
// "65536" and "80x" raise. The final cast loses nothing because v lies between two ints.
int toInt(const QString &key, const QString &value, int min, int max)
{
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!ok || v < min || v > max)
        throw SettingsError(QStringLiteral("invalid value for %1: \"%2\" (%3 to %4)")
                                .arg(key, value)
                                .arg(min)
                                .arg(max)
                                .toStdString());
    return static_cast<int>(v);
}

// Numeric addresses separated by commas or blanks, each written the one way inet_ntop writes it.
QStringList proxyList(const QString &value)
{
    QStringList out;
    for (const QString &a : value.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) {
        const QString n = canonicalAddress(a);
        if (n.isEmpty())
            throw SettingsError(
                QStringLiteral("invalid value for trusted-proxies: \"%1\" is not a numeric address")
                    .arg(a)
                    .toStdString());
        out << n;
    }
    return out;
}

// Both sources go through here, so a key has the same name, range and error text in the INI file
// and on the command line. The key comes without its dashes, and an unknown one raises, so a
// misspelt INI key is not passed over. A new setting needs a branch here and, to be accepted as an
// option, an entry in kValued. A repeated trusted-proxies replaces the earlier list; it does not
// add to it.
void apply(ServerSettings &s, const QString &key, const QString &value)
{
    if (key == QLatin1String("address"))
        s.address = value;
    else if (key == QLatin1String("port"))
        s.port = toInt(key, value, 0, 65535);
    else if (key == QLatin1String("sqlite"))
        s.sqlitePath = value;
    else if (key == QLatin1String("pg"))
        s.pgConnInfo = value;
    else if (key == QLatin1String("session-lifetime"))
        s.sessionLifetimeSeconds = toInt(key, value, 1, 30 * 24 * 3600);
    else if (key == QLatin1String("max-request"))
        s.maxRequestBytes = toInt(key, value, 1024, 1024 * 1024 * 1024);
    else if (key == QLatin1String("threads"))
        s.threads = toInt(key, value, 1, 1024);
    else if (key == QLatin1String("call-queue"))
        s.callQueue = toInt(key, value, 1, 1000000);
    else if (key == QLatin1String("keepalive-requests"))
        s.maxRequestsPerConnection = toInt(key, value, 1, 100000000);
    else if (key == QLatin1String("header-timeout"))
        s.headerSeconds = toInt(key, value, 1, 600);
    else if (key == QLatin1String("idle-timeout"))
        s.idleSeconds = toInt(key, value, 1, 3600);
    else if (key == QLatin1String("min-body-rate"))
        s.minBodyRate = toInt(key, value, 1, 1024 * 1024 * 1024);
    else if (key == QLatin1String("max-connections"))
        s.maxConnections = toInt(key, value, 1, 100000);
    else if (key == QLatin1String("max-buffered"))
        s.maxBufferedBytes = toInt(key, value, 64 * 1024, 1024 * 1024 * 1024);
    else if (key == QLatin1String("max-per-address"))
        s.maxPerAddress = toInt(key, value, 1, 100000);
    else if (key == QLatin1String("login-threads"))
        s.loginThreads = toInt(key, value, 1, 64);
    else if (key == QLatin1String("login-queue"))
        s.loginQueue = toInt(key, value, 1, 100000);
    else if (key == QLatin1String("login-failures-per-address"))
        s.loginFailuresPerAddress = toInt(key, value, 1, 1000000);
    else if (key == QLatin1String("trusted-proxies"))
        s.trustedProxies = proxyList(value);
    else if (key == QLatin1String("log"))
        s.logFile = value;
    else if (key == QLatin1String("marketplace-url"))
        s.marketplaceUrl = value;
    else if (key == QLatin1String("marketplace-timeout"))
        s.marketplaceTimeoutSeconds = toInt(key, value, 1, 600);
    else if (key == QLatin1String("demo-size"))
        s.demoSize = value;
    else if (key == QLatin1String("demo-password-env"))
        s.demoPasswordEnv = value;
    else
        throw SettingsError(QStringLiteral("unknown setting \"%1\"").arg(key).toStdString());
}

// Options that take a value; help, init-store and demo are absent because parse() handles them as
// plain flags. The entries config, set-password and size never reach apply() under these names:
// parse() keeps the first two itself and passes the third on as demo-size.
const QStringList kValued = {QStringLiteral("address"),
                             QStringLiteral("port"),
                             QStringLiteral("sqlite"),
                             QStringLiteral("pg"),
                             QStringLiteral("session-lifetime"),
                             QStringLiteral("max-request"),
                             QStringLiteral("threads"),
                             QStringLiteral("call-queue"),
                             QStringLiteral("keepalive-requests"),
                             QStringLiteral("demo-size"),
                             QStringLiteral("demo-password-env"),
                             QStringLiteral("config"),
                             QStringLiteral("set-password"),
                             QStringLiteral("size"),
                             QStringLiteral("header-timeout"),
                             QStringLiteral("idle-timeout"),
                             QStringLiteral("min-body-rate"),
                             QStringLiteral("max-connections"),
                             QStringLiteral("max-per-address"),
                             QStringLiteral("max-buffered"),
                             QStringLiteral("login-threads"),
                             QStringLiteral("login-queue"),
                             QStringLiteral("login-failures-per-address"),
                             QStringLiteral("log"),
                             QStringLiteral("trusted-proxies"),
                             QStringLiteral("marketplace-url"),
                             QStringLiteral("marketplace-timeout")};

} // namespace

// The text is written by hand and has to be kept in step with kValued and apply(). It is returned,
// not printed, so the caller picks the stream.
QString ServerSettings::usage()
{
    return QStringLiteral(
        "usage: sup036-server [--config FILE] [--address A] [--port N] (--sqlite FILE | --pg CONNINFO)\n"
        "                     [--session-lifetime SECONDS] [--max-request BYTES] [--threads N]\n"
        "                     [--call-queue N] [--keepalive-requests N]\n"
        "                     [--header-timeout S] [--idle-timeout S] [--min-body-rate BYTES/S]\n"
        "                     [--max-connections N] [--max-per-address N] [--max-buffered BYTES]\n"
        "                     [--login-threads N] [--login-queue N] [--login-failures-per-address N]\n"
        "                     [--trusted-proxies A,B,...]\n"
        "                     [--log FILE] [--marketplace-url http://HOST:PORT] [--marketplace-timeout S]\n"
        "       sup036-server --init-store [--demo [--size small|large]] (--sqlite FILE | --pg CONNINFO)\n"
        "       sup036-server --set-password OPERATOR (--sqlite FILE | --pg CONNINFO)   (password on stdin)\n"
        "The INI file holds the same keys in its [server] section. The demo buyer's password comes from\n"
        "the environment variable named by --demo-password-env (default SUP_DEMO_PASSWORD); the key of\n"
        "sealed secrets from SUP_STORE_KEY.\n");
}

// Element 0 is taken to be the program name and skipped. The first error ends the parse with an
// exception, so a caller never gets half-filled settings.
ServerSettings ServerSettings::parse(const QStringList &arguments)
{
    ServerSettings s;
    // Kept in the order given and applied after the INI file; when an option is repeated, its last
    // value stands.
    QList<std::pair<QString, QString>> given;
    QString config;
    for (int i = 1; i < arguments.size(); ++i) {
        QString a = arguments.at(i);
        if (!a.startsWith(QLatin1String("--")))
            throw SettingsError(QStringLiteral("unexpected argument \"%1\"").arg(a).toStdString());
        a = a.mid(2);
        QString value;
        // Only the first '=' separates, so a value may contain more of them: "--pg=host=db
        // dbname=x" gives the key pg and the value "host=db dbname=x".
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // Tells "--log=", an explicit empty value, from "--log", which takes the next argument.
        bool hasValue = false;
        if (eq >= 0) {
            value = a.mid(eq + 1);
            a = a.left(eq);
            hasValue = true;
        }
        if (a == QLatin1String("help")) {
            s.help = true;
            continue;
        }
        if (a == QLatin1String("init-store")) {
            s.initStore = true;
            continue;
        }
        if (a == QLatin1String("demo")) {
            s.demo = true;
            continue;
        }
        if (!kValued.contains(a))
            throw SettingsError(QStringLiteral("unknown option --%1").arg(a).toStdString());
        if (!hasValue) {
            if (i + 1 >= arguments.size())
                throw SettingsError(QStringLiteral("option --%1 needs a value").arg(a).toStdString());
            // Moving i past the value keeps the loop from reading it as an option of its own.
            value = arguments.at(++i);
        }
        // The file name has to be known before any setting is applied, so it is held aside,
        // whatever its place among the arguments.
        if (a == QLatin1String("config"))
            config = value;
        else if (a == QLatin1String("set-password"))
            s.setPasswordOf = value;
        else
            given.append({a == QLatin1String("size") ? QStringLiteral("demo-size") : a, value});
    }
    if (!config.isEmpty()) {
        // QSettings reports no error for a file that does not exist; it just looks empty. Without
        // this test a mistyped path would start the server with defaults.
        if (!QFileInfo::exists(config))
            throw SettingsError(QStringLiteral("settings file %1 not found").arg(config).toStdString());
        QSettings ini(config, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError)
            throw SettingsError(QStringLiteral("settings file %1 cannot be read").arg(config).toStdString());
        ini.beginGroup(QStringLiteral("server"));
        // Only keys directly in [server] are read; other sections and nested groups are ignored.
        for (const QString &k : ini.childKeys()) {
            // An INI value with commas reads back as a list.
            const QVariant v = ini.value(k);
            // Joining the parts with commas gives apply() one text again, in the form the command
            // line would deliver.
            apply(s, k,
                  v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(','))
                                                       : v.toString());
        }
        ini.endGroup();
    }
    for (const auto &[k, v] : given) {
        // Tested for the command line only, since the arguments of a process show up in process
        // listings; the same key from the INI file does not pass through here.
        if (k == QLatin1String("pg") && connInfoHoldsPassword(v))
            throw SettingsError(
                "--pg: the connection string holds a password, and a command line is readable by every "
                "local user; give the password in PGPASSWORD, a password file (~/.pgpass or PGPASSFILE) or "
                "a service file (PGSERVICEFILE with service=NAME in --pg) instead (docs/operations.md)");
        apply(s, k, v);
    }
    // Leaves before the store check, so that --help works without naming a store. Unknown options
    // and bad values have already raised by now.
    if (s.help)
        return s;
    // Equal answers mean that both are empty or both are set, so this one comparison demands
    // exactly one store, wherever each was given.
    if (s.sqlitePath.isEmpty() == s.pgConnInfo.isEmpty())
        throw SettingsError("give the store: either --sqlite FILE or --pg CONNINFO");
    if (s.demo && !s.initStore)
        throw SettingsError("--demo goes with --init-store");
    // Checked after merging, so it covers the INI file's demo-size as well as --size. The default
    // "small" passes, and the comparison is case-sensitive.
    if (s.demoSize != QLatin1String("small") && s.demoSize != QLatin1String("large"))
        throw SettingsError("--size is small or large");
    return s;
}

} // namespace sup::server
