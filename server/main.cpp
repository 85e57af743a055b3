// sup036-server: the application server of the collection-order module.
#include "marketplace/marketplace.h"
#include "rdm/dispatcher.h"
#include "server/httpfront.h"
#include "server/settings.h"
#include "server/stopsignals.h"
#include "store/filemodes.h"
#include "store/init.h"
#include "store/passwordinput.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace sup;

namespace {

void say(const QString &text)
{
    // The line break joins the text first, so both go out in one fwrite.
    const QByteArray b = text.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

// The three modes below get their store settings here, so they reach the same store for the same
// options.
store::StoreSettings storeSettings(const server::ServerSettings &s)
{
    return store::StoreSettings::from(s.sqlitePath, s.pgConnInfo);
}

// The same implementation as sup036-store --init (store/init.h).
int initStore(const server::ServerSettings &s)
{
    store::InitRequest r;
    r.settings = storeSettings(s);
    r.demo = s.demo;
    // Any size but "large" counts as small, an empty one included.
    r.demoOptions.size = s.demoSize == QLatin1String("large") ? store::DemoOptions::Size::Large
                                                              : store::DemoOptions::Size::Small;
    r.demoPasswordEnv = s.demoPasswordEnv;
    store::initStore(r, [](const QString &text) { say(QStringLiteral("sup036-server: ") + text); });
    return 0;
}

int setPassword(const server::ServerSettings &s)
{
    // The password is read and checked before the store is opened: an empty one changes nothing
    // and gives exit code 2.
    const QString password =
        store::readPasswordLine(QStringLiteral("password for %1: ").arg(s.setPasswordOf));
    if (password.isEmpty()) {
        say(QStringLiteral("sup036-server: empty password refused"));
        return 2;
    }
    auto st = store::Store::open(storeSettings(s));
    st->inTransaction([&](QSqlDatabase &db) { store::setOperatorPassword(db, s.setPasswordOf, password); });
    say(QStringLiteral("sup036-server: password of %1 set").arg(s.setPasswordOf));
    return 0;
}

int serve(const server::ServerSettings &s)
{
    // Comes before the store and the front are made, because a thread inherits the signal mask of
    // the thread that starts it.
    const sigset_t stopSignals = server::blockStopSignals();

    // Every open connection takes a descriptor: make room for the connection limit.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // The soft limit is only raised, up to the hard one: 1000 connections want 1256, so 1024
        // becomes 1256, or 1200 where the hard limit is 1200. If it cannot be raised, the server
        // starts with what it has.
        const rlim_t want = static_cast<rlim_t>(s.maxConnections) + 256;
        if (files.rlim_cur < want) {
            files.rlim_cur = files.rlim_max == RLIM_INFINITY ? want : std::min(want, files.rlim_max);
            setrlimit(RLIMIT_NOFILE, &files);
        }
    }

    auto st = store::Store::open(storeSettings(s));
    // Connecting gets at most 3 seconds and never more than reading: a setting of 2 gives 2000 and
    // 2000 ms, one of 10 gives 3000 and 10000.
    marketplace::configure({s.marketplaceUrl, std::min(3000, s.marketplaceTimeoutSeconds * 1000),
                            s.marketplaceTimeoutSeconds * 1000});
    // Each object below is handed to a later one. Locals are destroyed in reverse, so the front
    // goes before the dispatcher, and the dispatcher before the sessions, registry and store.
    rdm::MethodRegistry registry;
    rdm::registerAllMethods(registry);
    rdm::SessionManager sessions(std::chrono::seconds(s.sessionLifetimeSeconds));
    rdm::Dispatcher dispatcher(*st, registry, sessions);
    server::HttpFront front(dispatcher, s);
    // Binding comes before the message, which can then show the real port when 0 was asked for.
    const int port = front.bind();
    say(QStringLiteral("sup036-server: serving %1 on http://%2:%3 (store %4, %5 methods)")
            .arg(QString::fromLatin1(rdm::ServerName), s.address)
            .arg(port)
            .arg(st->settings().connection.describe())
            .arg(registry.names().size()));

    server::serveUntilStopped(front, stopSignals);
    say(QStringLiteral("sup036-server: stopped"));
    return 0;
}

} // namespace

// Gives 0 when done, 2 for bad settings or an empty password, and 1 for another exception. Setting
// a password goes before initialising the store, and serving is what remains.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    server::ServerSettings s;
    try {
        s = server::ServerSettings::parse(app.arguments());
    } catch (const server::SettingsError &e) {
        say(QStringLiteral("sup036-server: %1").arg(QString::fromUtf8(e.what())));
        say(server::ServerSettings::usage());
        return 2;
    }
    if (s.help) {
        std::fputs(server::ServerSettings::usage().toUtf8().constData(), stdout);
        return 0;
    }
    try {
        if (!s.logFile.isEmpty()) {
            // The log names operators and methods: the owner's alone (0600), whatever the umask.
            const int fd = store::openOwnerOnlyLog(s.logFile);
            // Text still buffered goes to the old stderr before the descriptor is replaced. From
            // then on say() writes to the log file.
            std::fflush(stderr);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
        if (!s.setPasswordOf.isEmpty())
            return setPassword(s);
        if (s.initStore)
            return initStore(s);
        return serve(s);
    } catch (const std::exception &e) {
        say(QStringLiteral("sup036-server: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}
