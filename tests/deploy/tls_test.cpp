// The client over HTTPS through HAProxy started from deploy/haproxy.cfg, with a certificate of
// the test's own authority: the right authority and host name pass; an unknown authority, the
// system's authorities and another host name are refused with the Portuguese text, and the call
// never reaches the server.
#include "deployfixture.h"

#include "core/packet.h"
#include "net/checkresult.h"
#include "net/httptransport.h"
#include "net/netconnection.h"

#include <gtest/gtest.h>

using namespace sup;

namespace {

// One store, one server and one proxy serve the whole suite: they are started once and reached
// through static pointers, so a test sees whatever the tests before it left in the store and the
// server's log. Checks on that log therefore compare counts from before and after a step and don't
// expect a fixed number.
class ClientOverTls : public ::testing::Test
{
protected:
    // The steps depend on each other: the certificates and the filled store come before the
    // server, and the server's port before the proxy that forwards to it. When a tool is missing
    // it returns before anything is created, leaving every pointer null and the reason in s_skip.
    static void SetUpTestSuite()
    {
        s_skip = test::missingTools();
        if (!s_skip.isEmpty())
            return;
        s_dir = new QTemporaryDir;
        s_pki = new test::TestPki;
        QString why;
        ASSERT_TRUE(s_pki->make(&why)) << why.toStdString();
        const QString store = s_dir->filePath(QStringLiteral("demo.sqlite"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The demo operator gets its password from the environment of this run; the logins in the
        // tests below must use the same text.
        env.insert(QStringLiteral("SUP_DEMO_PASSWORD"), QStringLiteral("demo-pw"));
        ASSERT_TRUE(test::runTool(
            QStringLiteral(SUP_SERVER_EXE),
            {QStringLiteral("--init-store"), QStringLiteral("--demo"), QStringLiteral("--sqlite"), store},
            &why, env))
            << why.toStdString();
        s_server =
            new test::ServerProcess({QStringLiteral("--sqlite"), store}, test::freePort(),
                                    s_dir->filePath(QStringLiteral("server.log")),
                                    {QStringLiteral("--trusted-proxies"), QStringLiteral("127.0.0.1")});
        ASSERT_TRUE(s_server->start(&why)) << why.toStdString();
        s_port = test::freePort();
        s_proxy = new test::Haproxy;
        // Both servers of the shipped configuration are the one server here.
        ASSERT_TRUE(s_proxy->start(
            s_pki->proxyPem(),
            {QStringLiteral("127.0.0.1:%1").arg(s_port), QStringLiteral("127.0.0.2:%1").arg(s_port)},
            {s_server->port(), s_server->port()}, &why))
            << why.toStdString();
    }
    static void TearDownTestSuite()
    {
        // Reverse order of the start: the directory goes last because the server keeps its store
        // and log in it. After a skipped set-up the pointers are null and delete does nothing.
        delete s_proxy;
        delete s_server;
        delete s_pki;
        delete s_dir;
    }
    void SetUp() override
    {
        // A skip here keeps the test body from running, so no test touches the null pointers.
        if (!s_skip.isEmpty())
            GTEST_SKIP() << s_skip.toStdString();
    }

    // An empty caFile leaves the choice to the system's authorities. Each call builds a new
    // transport, so no row can reuse a connection that an earlier row's authority had accepted.
    static std::shared_ptr<HttpTransport> transport(const QString &caFile)
    {
        auto t = std::make_shared<HttpTransport>();
        t->setTls(true, caFile);
        return t;
    }

    static inline QString s_skip;
    static inline QTemporaryDir *s_dir = nullptr;
    static inline test::TestPki *s_pki = nullptr;
    static inline test::ServerProcess *s_server = nullptr;
    static inline test::Haproxy *s_proxy = nullptr;
    static inline int s_port = 0;
};

// Each row is one attempt to log in with its own authority file and host. The first must get
// through to the server; the other three must end in a TransportError with the row's text and
// leave the server's login count as it was.
TEST_F(ClientOverTls, RightAuthorityAndHostPassOthersAreRefusedInPortuguese)
{
    struct Row
    {
        const char *what;
        QString host;
        QString caFile;
        QString refusal; // empty: the login and a call pass
    };
    // Shared by two rows: the test's own authority is neither in the other file nor among the
    // system's.
    const QString untrusted =
        QStringLiteral("não é de uma autoridade certificadora confiável; conexão recusada");
    const std::vector<Row> rows = {
        {"the test's authority", QStringLiteral("127.0.0.1"), s_pki->caFile(), {}},
        {"an unknown authority", QStringLiteral("127.0.0.1"), s_pki->otherCaFile(), untrusted},
        {"the system's authorities", QStringLiteral("127.0.0.1"), {}, untrusted},
        {"another host name", QStringLiteral("127.0.0.2"), s_pki->caFile(),
         QStringLiteral("o certificado do servidor não é do endereço 127.0.0.2; conexão recusada")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The log keeps growing over the rows. If the first row starts from 0 and its login adds
        // one line, the three refused rows each start from 1 and must still find 1 at the end.
        const int loginsBefore = int(s_server->log().count(QStringLiteral(" login ")));
        TNetConnection net(transport(row.caFile));
        net.setHost(row.host);
        net.setPort(s_port);
        if (row.refusal.isEmpty()) {
            net.login(QStringLiteral("DEMO"), QStringLiteral("demo-pw"));
            const DataPacket p =
                CheckResultServ(net.call(QStringLiteral("GetParamGeral")), true, 0).toPacket();
            EXPECT_EQ(p.rowCount(), 1);
            net.disconnect();
            // Its login line in the log before the next row counts the lines.
            EXPECT_TRUE(test::within(
                [&] { return s_server->log().count(QStringLiteral(" login ")) > loginsBefore; }));
            continue;
        }
        // ADD_FAILURE doesn't leave the block, so the login count is still compared when a login
        // wrongly passes.
        try {
            net.login(QStringLiteral("DEMO"), QStringLiteral("demo-pw"));
            ADD_FAILURE() << "the login passed";
        } catch (const TransportError &e) {
            EXPECT_TRUE(e.message().contains(row.refusal)) << e.message().toStdString();
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("Falha de comunicação com o servidor de aplicação")))
                << e.message().toStdString();
        }
        // The message alone would not show when the client refused; an unchanged count shows that
        // the password was not sent on to the server first.
        EXPECT_EQ(s_server->log().count(QStringLiteral(" login ")), loginsBefore)
            << "the login reached the server";
    }
}

// erp-client as a workstation runs it, with its settings naming https and the authority: the
// demo's login through the proxy opens the main screen; with another authority the client ends
// with the Portuguese text and no main screen.
TEST_F(ClientOverTls, TheClientProgramFollowsItsSettings)
{
    struct Row
    {
        const char *what;
        QString caFile;
        int exitCode;
    };
    for (const Row &row : {Row{"the test's authority", s_pki->caFile(), 0},
                           Row{"another authority", s_pki->otherCaFile(), 1}}) {
        SCOPED_TRACE(row.what);
        // Both rows use the same file names, so the INI file is truncated and the old picture
        // removed. Otherwise the first row's picture would still be there when the second row
        // checks that none was made.
        const QString ini = s_dir->filePath(QStringLiteral("erp-client.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The port fills %1 first; the two paths then go in together, so a percent sign in one
        // path can't be taken for a place to fill.
        f.write(QStringLiteral(
                    "[Server]\nHost=127.0.0.1\nPort=%1\nScheme=https\nCAFile=%2\n[Database]\nSQLite=%3\n"
                    "[Demo]\nOperator=DEMO\nBranch=0001\nLogin=true\n")
                    .arg(s_port)
                    .arg(row.caFile, s_dir->filePath(QStringLiteral("demo.sqlite")))
                    .toUtf8());
        f.close();
        const QString shot = s_dir->filePath(QStringLiteral("shot.png"));
        QFile::remove(shot);
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the client draw its screens without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(SUP_CLIENT_EXE),
                     {QStringLiteral("--config"), ini, QStringLiteral("--screenshot"), shot});
        ASSERT_TRUE(client.waitForStarted(30000));
        // The password is given on standard input, and closing the channel marks its end.
        client.write("demo-pw\n");
        client.closeWriteChannel();
        if (!client.waitForFinished(240000)) {
            // FAIL returns from the test, so the child has to be stopped before it.
            test::stopChild(client);
            FAIL() << "erp-client did not end";
        }
        const QString err = QString::fromUtf8(client.readAllStandardError());
        // A crash counts as -1, which matches neither row's expected code.
        EXPECT_EQ(client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1, row.exitCode)
            << err.toStdString();
        EXPECT_EQ(QFile::exists(shot), row.exitCode == 0);
        if (row.exitCode != 0) {
            EXPECT_TRUE(err.contains(QStringLiteral("não é de uma autoridade certificadora confiável")))
                << err.toStdString();
        }
    }
}

// The file is never created. The error must name it and begin with its own text, so that a wrong
// path in the settings isn't mistaken for a certificate that was refused.
TEST_F(ClientOverTls, MissingAuthorityFileIsNamed)
{
    TNetConnection net(transport(s_dir->filePath(QStringLiteral("nenhum.pem"))));
    net.setPort(s_port);
    try {
        net.login(QStringLiteral("DEMO"), QStringLiteral("demo-pw"));
        ADD_FAILURE() << "the login passed";
    } catch (const TransportError &e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Arquivo de autoridades certificadoras não encontrado")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("nenhum.pem")));
    }
}

} // namespace
