/*
 * Runs one server executable in two roles: first to completion, to create the demo store, then as
 * a long-lived child that serves it. The first start and both restarts go through launch(), which
 * reads the port from the child's error output and keeps it for client settings and later
 * restarts. A restart therefore needs an earlier successful start(). The fixture shares one
 * instance among a suite's tests.
 */
#include "demoserver.h"

#include <QFile>
#include <QRegularExpression>
#include <csignal>
#include <sys/types.h>

namespace {
QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SUP_DEMO_PASSWORD", DemoServer::Password);
    env.insert("SUP_STORE_KEY", QString(64, QChar('7')));
    return env;
}
} // namespace

DemoServer::DemoServer() = default;

DemoServer::~DemoServer()
{
    stop();
}

void DemoServer::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_process->processId()), SIGTERM);
        // After 30 seconds SIGKILL follows, and the unlimited wait ensures the process is gone
        // before a restart reuses its port and store.
        if (!m_process->waitForFinished(30000)) {
            ::kill(static_cast<pid_t>(m_process->processId()), SIGKILL);
            m_process->waitForFinished(-1);
        }
    }
}

bool DemoServer::start()
{
    const QString server = QStringLiteral(SUP036_SERVER_FILE);
    const QProcessEnvironment env = environment();

    QProcess init;
    init.setProcessEnvironment(env);
    init.start(server, {"--init-store", "--demo", "--sqlite", storeFile()});
    // The exit status is tested before the code because a crashed process has no meaningful exit
    // code.
    if (!init.waitForFinished(300000) || init.exitStatus() != QProcess::NormalExit || init.exitCode() != 0) {
        m_error = "store set-up failed: " + QString::fromUtf8(init.readAllStandardError());
        return false;
    }
    // Port 0 lets the system choose a free port.
    return launch(0);
}

sup::app::ClientSettings DemoServer::clientSettings(bool demoLogin) const
{
    sup::app::ClientSettings s;
    s.serverHost = "127.0.0.1";
    s.serverPort = m_port;
    s.sqlitePath = storeFile();
    s.productPicture = "99.999.9999;1;_";
    s.moduleFile = QStringLiteral(SUP036_MODULE_FILE);
    s.demoOperator = Operator;
    s.demoBranch = Branch;
    s.demoLogin = demoLogin;
    return s;
}

bool DemoServer::restart()
{
    stop();
    return launch(m_port);
}

bool DemoServer::restartWithoutSessions()
{
    stop();
    // Removed only after stop(), while no server is using the store; a file that is already absent
    // changes nothing.
    QFile::remove(storeFile() + QStringLiteral("-sessoes"));
    return launch(m_port);
}

bool DemoServer::launch(int port)
{
    const QString server = QStringLiteral(SUP036_SERVER_FILE);
    const QProcessEnvironment env = environment();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->start(server,
                     {"--address", "127.0.0.1", "--port", QString::number(port), "--sqlite", storeFile()});
    if (!m_process->waitForStarted(30000)) {
        m_error = "server did not start: " + m_process->errorString();
        return false;
    }
    // The server says on its error output where it serves.
    static const QRegularExpression serving(QStringLiteral("serving .* on http://127\\.0\\.0\\.1:(\\d+)"));
    QString said;
    m_process->setReadChannel(QProcess::StandardError);
    // Only silent waits count: five timeouts of 60 seconds give up, while output that does not
    // match yet costs nothing.
    for (int quietMinutes = 0; m_process->state() == QProcess::Running && quietMinutes < 5;) {
        if (!m_process->waitForReadyRead(60000)) {
            ++quietMinutes; // still opening the store, or ended
            continue;
        }
        // Output can arrive in pieces, so the match runs over everything read so far.
        said += QString::fromUtf8(m_process->readAllStandardError());
        const auto m = serving.match(said);
        if (m.hasMatch()) {
            m_port = m.captured(1).toInt();
            return true;
        }
    }
    m_error = "server ended before serving: " + said + QString::fromUtf8(m_process->readAllStandardError());
    return false;
}

DemoServer *WithDemoServer::server = nullptr;

void WithDemoServer::SetUpTestSuite()
{
    server = new DemoServer;
    // A failure here leaves the port at 0, which makes SetUp() stop each test.
    if (!server->start())
        ADD_FAILURE() << server->error().toStdString();
}

void WithDemoServer::TearDownTestSuite()
{
    delete server;
    server = nullptr;
}

void WithDemoServer::SetUp()
{
    ASSERT_NE(server, nullptr);
    ASSERT_GT(server->port(), 0) << "the demo server did not start";
}
