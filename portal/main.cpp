// sup036-portal: the supplier portal, where suppliers answer their collection orders.
#include "portal/portal.h"
#include "server/httpfront.h"
#include "server/settings.h"
#include "server/stopsignals.h"
#include "store/filemodes.h"
#include "store/store.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace sup;

namespace {

// Also serves as the portal's log function. It writes to stderr, so its lines follow that stream
// into the log file once main has redirected it, and it flushes so that each line is out at once.
void say(const QString &text)
{
    const QByteArray b = text.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fflush(stderr);
}

} // namespace

// Exit codes: 0 after an ordinary stop, 1 when an exception ends the run, 2 for wrong options.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sup036-portal"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Portal do fornecedor dos pedidos de coleta."));
    p.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("Endereço de escuta."),
                                     QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Porta (0: uma livre)."),
                                  QStringLiteral("n"), QStringLiteral("8037"));
    const QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("Arquivo SQLite do banco."),
                                    QStringLiteral("file"));
    const QCommandLineOption pg(QStringLiteral("pg"),
                                QStringLiteral("Conexão PostgreSQL (host=... dbname=...)."),
                                QStringLiteral("conninfo"));
    const QCommandLineOption secure(QStringLiteral("tls-proxy"),
                                    QStringLiteral("Servido por um proxy TLS: cookies só por HTTPS."));
    const QCommandLineOption idle(QStringLiteral("session-idle"),
                                  QStringLiteral("Minutos sem uso que encerram a sessão."),
                                  QStringLiteral("min"), QStringLiteral("30"));
    const QCommandLineOption logFile(QStringLiteral("log-file"),
                                     QStringLiteral("Arquivo do registro (modo 0600) em vez de stderr."),
                                     QStringLiteral("file"));
    p.addOptions({address, port, sqlite, pg, secure, idle, logFile});
    // Handles --help and unknown options by itself, ending the process without returning here.
    p.process(app);

    bool portOk = false, idleOk = false;
    const int portNumber = p.value(port).toInt(&portOk);
    const int idleMinutes = p.value(idle).toInt(&idleOk);
    // The two isSet calls are equal when both stores are given or neither is, so exactly one must
    // be named. Port 0 is allowed and lets the system choose.
    if (p.isSet(sqlite) == p.isSet(pg) || !portOk || portNumber < 0 || portNumber > 65535 || !idleOk ||
        idleMinutes < 1) {
        say(QStringLiteral("sup036-portal: informe --sqlite ARQUIVO ou --pg CONEXAO, --port 0..65535 e "
                           "--session-idle de 1 minuto ou mais"));
        return 2;
    }
    try {
        // Done before the store is opened, so that a failure there is already written to the file.
        // After dup2, descriptor 2 is the log file and the first descriptor is no longer needed.
        if (p.isSet(logFile)) {
            const int fd = store::openOwnerOnlyLog(p.value(logFile));
            // Anything still buffered has to go to the old stderr before the descriptor changes
            // under it.
            std::fflush(stderr);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
        // A new thread inherits the signal mask of the one that creates it, so this comes before
        // the store and the HTTP front, which may start threads.
        const sigset_t stopSignals = server::blockStopSignals();

        // The declaration order matters: the site refers to the store and the front's handler to
        // the site. Destruction runs in reverse, so the front goes first, while what it calls
        // still exists.
        auto st = store::Store::open(store::StoreSettings::from(p.value(sqlite), p.value(pg)));
        portal::PortalOptions o;
        o.idle = std::chrono::minutes(idleMinutes);
        o.secureCookies = p.isSet(secure);
        o.log = say;
        portal::Portal site(*st, o);

        server::ServerSettings s;
        s.address = p.value(address);
        s.port = portNumber;
        s.threads = 8;
        s.maxRequestBytes = 1024 * 1024; // an order's form, not an order list
        server::HttpFront front(
            [&site](const server::HttpRequest &r, const std::string &peer) { return site.handle(r, peer); },
            s);
        // The port really taken, which differs from the requested one when that was 0; the message
        // below must print this one.
        const int bound = front.bind();
        say(QStringLiteral("sup036-portal: serving http://%1:%2/ (store %3)")
                .arg(s.address)
                .arg(bound)
                .arg(st->settings().connection.describe()));

        server::serveUntilStopped(front, stopSignals);
        say(QStringLiteral("sup036-portal: stopped"));
        return 0;
    } catch (const std::exception &e) {
        // Failures to open the log, the store or the port end up here as one line of text.
        say(QStringLiteral("sup036-portal: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}
