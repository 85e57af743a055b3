#pragma once
// Settings of sup036-server, from an INI file (--config FILE, section [server]) and the command
// line; the command line wins. The store key for sealed secrets comes from SUP_STORE_KEY (see
// store/store.h), never from the command line.
#include "core/error.h"
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace sup::server {

class SettingsError : public Error
{
public:
    explicit SettingsError(const std::string &what) : Error(ErrorKind::Failure, what) {}
    explicit SettingsError(const char *what) : Error(ErrorKind::Failure, what) {}
};

struct ServerSettings
{
    QString address = QStringLiteral("127.0.0.1");
    int port = 8036;
    QString sqlitePath; // store: a SQLite file ...
    QString pgConnInfo; // ... or a PostgreSQL connection string
    int sessionLifetimeSeconds = 8 * 3600;
    qint64 maxRequestBytes = 64 * 1024 * 1024; // whole order lists travel as arguments
    int threads = 32;                          // worker threads that run calls (waiting clients hold none)
    int callQueue = 1024;                      // calls waiting for a worker; more get 503 at once
    int maxRequestsPerConnection = 100000;     // a kept-alive connection closes after this many answers
    // The front's limits on slow and flooding clients.
    int headerSeconds = 5;                       // the request line and headers must arrive within this
    int idleSeconds = 10;                        // a kept-alive connection without a request is closed
    qint64 minBodyRate = 16 * 1024;              // bytes per second a body (and an answer) must keep up
    int maxConnections = 4096;                   // open connections in all
    int maxPerAddress = 64;                      // open connections from one client address
    qint64 maxBufferedBytes = 256 * 1024 * 1024; // request bytes held for all connections at once
    int loginThreads = 4;                        // password checks at once (each argon2id check holds 64 MiB)
    int loginQueue = 64;                         // logins waiting for a check; more are refused at once
    // Addresses of the proxies in front of the server (numeric, default none): only from these is
    // X-Forwarded-For believed, and they are not held to maxPerAddress.
    QStringList trustedProxies;
    int loginFailuresPerAddress =
        20;                 // wrong logins from one address, a minute apart at most, before it waits a minute
    QString marketplaceUrl; // the marketplace (docs/marketplace.md); empty: none
    int marketplaceTimeoutSeconds = 10; // an answer must come within this (connecting: 3 s at most)
    QString logFile;                    // the call log goes here (mode 0600) instead of stderr

    // Store set-up instead of serving.
    bool initStore = false;
    bool demo = false;
    QString demoSize = QStringLiteral("small");
    QString demoPasswordEnv =
        QStringLiteral("SUP_DEMO_PASSWORD"); // environment variable of the demo buyer's password
    QString setPasswordOf;                   // --set-password CODE: new password read from standard input
    bool help = false;

    // Raises SettingsError with a text for the operator of the server.
    static ServerSettings parse(const QStringList &arguments);
    static QString usage();
};

// A numeric IPv4 or IPv6 address written as inet_ntop writes it; empty when text is none.
QString canonicalAddress(const QString &text);

} // namespace sup::server
