#pragma once
// The deployment as a company runs it, on loopback: a test certificate authority made with
// openssl, sup036-server processes on fixed ports over one store, and HAProxy started from the
// shipped deploy/haproxy.cfg with the test's certificate, addresses and servers. Every process
// is stopped by its id when its object goes away.
#include "support/childprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace sup::test {

// True once cond holds, false when it has not within seconds. A server process writes its call
// log from a thread of its own, so a line may land a little after the call's answer: what a test
// reads in another process's log it waits for.
inline bool within(const std::function<bool()> &cond, int seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A port nobody listens on now (the kernel's pick for a socket bound to port 0).
inline int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Whether something accepts connections on host:port now.
inline bool accepting(const char *host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host, &a.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Runs a program to its end; false with its output in *why when it fails.
inline bool runTool(const QString &program, const QStringList &args, QString *why,
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                    const QString &dir = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        stopChild(p);
        *why = program + QStringLiteral(" did not end: ") + QString::fromUtf8(p.readAll());
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
               QString::fromUtf8(p.readAll());
        return false;
    }
    return true;
}

// A certificate authority of the test, a server certificate it signed for 127.0.0.1 and
// localhost (with its key, in one PEM file as HAProxy reads it), and a second authority that
// signed nothing the servers show.
class TestPki
{
public:
    bool make(QString *why)
    {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        const QString d = m_dir.path();
        QFile ext(d + QStringLiteral("/server.ext"));
        if (!ext.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot write ") + ext.fileName();
            return false;
        }
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n"
                  "basicConstraints=CA:FALSE\n");
        ext.close();
        const QString ossl = QStringLiteral("openssl");
        auto authority = [&](const QString &name, const QString &cn) {
            return runTool(ossl,
                           {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                            "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj",
                            "/CN=" + cn, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                            "keyUsage=critical,keyCertSign,cRLSign"},
                           why, QProcessEnvironment::systemEnvironment(), d);
        };
        if (!authority(QStringLiteral("ca"), QStringLiteral("Autoridade de teste")) ||
            !authority(QStringLiteral("other-ca"), QStringLiteral("Outra autoridade")) ||
            !runTool(ossl,
                     {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                      "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
                     why, QProcessEnvironment::systemEnvironment(), d) ||
            !runTool(ossl,
                     {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                      "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                     why, QProcessEnvironment::systemEnvironment(), d))
            return false;
        QFile both(proxyPem());
        QFile cert(d + QStringLiteral("/server.pem")), key(d + QStringLiteral("/server.key"));
        if (!both.open(QIODevice::WriteOnly) || !cert.open(QIODevice::ReadOnly) ||
            !key.open(QIODevice::ReadOnly))
            return false;
        both.write(cert.readAll() + key.readAll());
        both.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString otherCaFile() const { return m_dir.filePath(QStringLiteral("other-ca.pem")); }
    QString proxyPem() const { return m_dir.filePath(QStringLiteral("proxy.pem")); }

private:
    QTemporaryDir m_dir;
};

// One sup036-server process on a fixed port (so that it comes back on the same one), its call
// log in a file.
class ServerProcess
{
public:
    ServerProcess(QStringList storeArgs, int port, QString logFile, QStringList extra = {})
        : m_args(std::move(storeArgs)), m_port(port), m_logFile(std::move(logFile))
    {
        m_args << QStringLiteral("--port") << QString::number(m_port) << QStringLiteral("--log") << m_logFile
               << extra;
    }
    ~ServerProcess() { stopChild(m_p); }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts it and waits for its line "serving"; false with the log in *why otherwise.
    bool start(QString *why)
    {
        const qint64 from = QFile(m_logFile).size();
        m_p.start(QStringLiteral(SUP_SERVER_EXE), m_args);
        for (int i = 0; i < 600 && m_p.state() != QProcess::NotRunning; ++i) {
            if (m_p.waitForFinished(50))
                break;
            QFile f(m_logFile);
            if (f.open(QIODevice::ReadOnly) && f.seek(from) && f.readAll().contains("serving"))
                return true;
        }
        *why = QStringLiteral("sup036-server did not start: ") + log();
        return false;
    }
    // kill -9: no chance to finish anything.
    void kill()
    {
        ::kill(static_cast<pid_t>(m_p.processId()), SIGKILL);
        m_p.waitForFinished(10000);
    }
    void stop() { stopChild(m_p); }
    QString log() const
    {
        QFile f(m_logFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int port() const { return m_port; }

private:
    QStringList m_args;
    int m_port;
    QString m_logFile;
    QProcess m_p;
};

// HAProxy in the foreground with deploy/haproxy.cfg made to fit the test: its global section
// replaced (no chroot, no user switch, no system log), its bind line by TLS binds on the given
// loopback addresses with the test's certificate, and its servers (in order) on the given ports.
class Haproxy
{
public:
    ~Haproxy() { stopChild(m_p); }

    static QString shippedConfig() { return QStringLiteral(SUP_TEST_SOURCE_DIR "/deploy/haproxy.cfg"); }

    bool start(const QString &pem, const QStringList &binds, const QList<int> &serverPorts, QString *why)
    {
        QFile in(shippedConfig());
        if (!in.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("cannot read ") + shippedConfig();
            return false;
        }
        QString out;
        QString section;
        int server = 0;
        const QRegularExpression serverLine(QStringLiteral("^(\\s+server\\s+\\S+\\s+)\\S+(.*)$"));
        for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
            if (!line.isEmpty() && !line.at(0).isSpace() && !line.startsWith(QLatin1Char('#'))) {
                section = line.section(QLatin1Char(' '), 0, 0);
                if (section == QLatin1String("global")) {
                    // Its request lines go to its output, which the test reads (retries among them).
                    out +=
                        QStringLiteral("global\n    maxconn 2000\n    log stdout format raw local0 info\n");
                    continue;
                }
            }
            if (section == QLatin1String("global"))
                continue;
            if (line.trimmed().startsWith(QLatin1String("bind "))) {
                for (const QString &b : binds)
                    out += QStringLiteral("    bind %1 ssl crt %2 alpn http/1.1\n").arg(b, pem);
                continue;
            }
            const auto m = serverLine.match(line);
            if (m.hasMatch()) {
                if (server >= serverPorts.size()) {
                    *why = QStringLiteral("the shipped configuration has more servers than the test");
                    return false;
                }
                out += m.captured(1) + QStringLiteral("127.0.0.1:%1").arg(serverPorts.at(server++)) +
                       m.captured(2) + QLatin1Char('\n');
                continue;
            }
            out += line + QLatin1Char('\n');
        }
        if (server != serverPorts.size()) {
            *why = QStringLiteral("the shipped configuration names %1 servers").arg(server);
            return false;
        }
        const QString cfg = m_dir.filePath(QStringLiteral("haproxy.cfg"));
        QFile f(cfg);
        if (!f.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot write ") + cfg;
            return false;
        }
        f.write(out.toUtf8());
        f.close();
        if (!runTool(QStringLiteral("haproxy"), {QStringLiteral("-c"), QStringLiteral("-f"), cfg}, why))
            return false;
        m_p.setProcessChannelMode(QProcess::MergedChannels);
        m_p.setStandardOutputFile(m_dir.filePath(QStringLiteral("haproxy.log")));
        m_p.start(QStringLiteral("haproxy"), {QStringLiteral("-db"), QStringLiteral("-f"), cfg});
        const QString first = binds.value(0);
        const int port = first.section(QLatin1Char(':'), -1).toInt();
        const QByteArray host = first.section(QLatin1Char(':'), 0, -2).toLatin1();
        for (int i = 0; i < 600 && m_p.state() != QProcess::NotRunning; ++i) {
            if (accepting(host.constData(), port))
                return true;
            m_p.waitForFinished(20);
        }
        *why = QStringLiteral("haproxy did not start: ") + log();
        return false;
    }
    // Requests the proxy sent again to a server (the retries field of its request lines).
    int retriedRequests() const
    {
        static const QRegularExpression retries(QStringLiteral(" \\d+/\\d+/\\d+/\\d+/\\+?(\\d+) \\d+/\\d+ "));
        int n = 0;
        for (auto it = retries.globalMatch(log()); it.hasNext();)
            n += it.next().captured(1).toInt() > 0;
        return n;
    }
    QString log() const
    {
        QFile f(m_dir.filePath(QStringLiteral("haproxy.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_p;
};

// Why a test of the deployment cannot run on this machine, or empty.
inline QString missingTools()
{
    for (const char *tool : {"haproxy", "openssl"}) {
        QProcess p;
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v %1").arg(tool)});
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return QStringLiteral("%1 is not installed (scripts/bootstrap installs it)").arg(tool);
    }
    return {};
}

} // namespace sup::test
