// sup036-server as a process: store set-up with demo data, serving on a free port, the health
// endpoint, a login and a call, a clean stop on SIGTERM and SIGINT, and a kill in the middle of
// writes.
#include "core/packet.h"
#include "net/checkresult.h"
#include "net/httptransport.h"
#include "net/netconnection.h"
#include "support/cutproxy.h"
#include "support/gate.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace sup;

namespace {

// Runs the server binary as a child process and judges it from outside, by exit codes, HTTP
// answers, output text, and the files it leaves. Short runs such as option checks and store set-up
// go through a helper that waits for the end, while a guard object keeps a long-running server
// alive for a scope. A store must be set up by a finished run before a server is started on it.
// The port is learned from the server's own output, so clients can connect only once the guard
// reports a port above 0.
const QString kServer = QStringLiteral(SUP_SERVER_EXE);

struct Finished
{
    // Stays -1 unless the process exited by itself, so a crash can't pass for a real exit code.
    int exitCode = -1;
    QString err;
};

Finished runToEnd(const QStringList &args,
                  const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kServer, args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

// A demo store made at store; its operator DEMO logs in with "demo-pw".
Finished initDemoStore(const QString &store)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SUP_DEMO_PASSWORD"), QStringLiteral("demo-pw"));
    return runToEnd(
        {QStringLiteral("--init-store"), QStringLiteral("--demo"), QStringLiteral("--sqlite"), store}, env);
}

class Serving
{
public:
    // With a log file the server's output goes there, and is read from there.
    explicit Serving(const QString &store, const QString &logFile = {})
    {
        QStringList args{QStringLiteral("--sqlite"), store, QStringLiteral("--port"), QStringLiteral("0")};
        if (!logFile.isEmpty())
            args << QStringLiteral("--log") << logFile;
        m_p.start(kServer, args);
        const QRegularExpression re(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)"));
        for (int i = 0; i < 100 && m_port == 0 && m_p.state() != QProcess::NotRunning; ++i) {
            m_p.setReadChannel(QProcess::StandardError);
            m_p.waitForReadyRead(200);
            m_err += QString::fromUtf8(m_p.readAllStandardError());
            if (!logFile.isEmpty()) {
                QFile f(logFile);
                if (f.open(QIODevice::ReadOnly))
                    m_err = QString::fromUtf8(f.readAll());
            }
            const auto m = re.match(m_err);
            if (m.hasMatch())
                m_port = m.captured(1).toInt();
        }
    }
    ~Serving()
    {
        if (m_p.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_p.processId()), SIGKILL);
            m_p.waitForFinished(5000);
        }
    }
    int port() const { return m_port; }
    qint64 pid() const { return m_p.processId(); }
    // Sends the signal and waits for the end; gives the exit code (-1 for a crash or no end).
    int stopWith(int sig)
    {
        ::kill(static_cast<pid_t>(m_p.processId()), sig);
        if (!m_p.waitForFinished(20000))
            return -1;
        m_err += QString::fromUtf8(m_p.readAllStandardError());
        return m_p.exitStatus() == QProcess::NormalExit ? m_p.exitCode() : -1;
    }
    const QString &err() const { return m_err; }

private:
    QProcess m_p;
    QString m_err;
    int m_port = 0;
};

TEST(ServerExecutable, OptionsAreChecked)
{
    EXPECT_EQ(runToEnd({QStringLiteral("--help")}).exitCode, 0);
    const Finished noStore = runToEnd({QStringLiteral("--port"), QStringLiteral("1")});
    EXPECT_EQ(noStore.exitCode, 2);
    EXPECT_TRUE(noStore.err.contains(QStringLiteral("--sqlite"))) << noStore.err.toStdString();
    // 70000 is above 65535, the highest TCP port.
    EXPECT_EQ(runToEnd({QStringLiteral("--sqlite"), QStringLiteral("x"), QStringLiteral("--port"),
                        QStringLiteral("70000")})
                  .exitCode,
              2);
    EXPECT_EQ(runToEnd({QStringLiteral("--bogus")}).exitCode, 2);
}

TEST(ServerExecutable, DemoStoreServesAndStopsCleanly)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("demo.sqlite"));
    const Finished init = initDemoStore(store);
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    EXPECT_FALSE(init.err.contains(QStringLiteral("demo-pw")));

    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        Serving s(store);
        ASSERT_GT(s.port(), 0) << s.err().toStdString();
        httplib::Client http("127.0.0.1", s.port());
        const auto health = http.Get("/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 200);
        EXPECT_NE(health->body.find("\"status\":\"ok\""), std::string::npos);

        TNetConnection net(std::make_shared<HttpTransport>());
        net.setPort(s.port());
        net.login(QStringLiteral("DEMO"), QStringLiteral("demo-pw"));
        const DataPacket p = CheckResultServ(net.call(QStringLiteral("GetParamGeral")), true, 0).toPacket();
        EXPECT_EQ(p.rowCount(), 1);
        net.disconnect();

        EXPECT_EQ(s.stopWith(sig), 0) << s.err().toStdString();
        EXPECT_TRUE(s.err().contains(QStringLiteral("call GetParamGeral operador=DEMO")))
            << s.err().toStdString();
        EXPECT_TRUE(s.err().contains(QStringLiteral("sup036-server: stopped")));
        EXPECT_FALSE(s.err().contains(QStringLiteral("demo-pw")));
        EXPECT_FALSE(s.err().contains(net.sessionToken()));
    }
}

// "orders|items" of each request, by number, on a connection of its own to the store file.
QMap<QString, QString> requestShapes(const QString &store, const QString &where)
{
    QMap<QString, QString> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shapes"));
        db.setDatabaseName(store);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT P.NRPEDIDOCOL, COUNT(*), SUM((SELECT COUNT(*) FROM ITPEDCOLETA I "
                                  "WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDCOLETA = P.NRPEDCOLETA AND "
                                  "I.CDFORNECED = P.CDFORNECED AND I.CDREGIAO = P.CDREGIAO)) FROM "
                                  "PEDCOLETA P WHERE %1 GROUP BY P.NRPEDIDOCOL")
                       .arg(where)));
        while (q.next())
            out.insert(q.value(0).toString(),
                       q.value(1).toString() + QLatin1Char('|') + q.value(2).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("shapes"));
    return out;
}

// Buyers duplicate one request at once and the server is killed while they go on: every copy it
// answered is in the store, and every copy in the store is whole (all the orders and items of
// the source), since the writers' batch commits as one transaction or not at all.
TEST(ServerExecutable, AServerKilledWhileWritingLeavesEveryCallWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("demo.sqlite"));
    const Finished init = initDemoStore(store);
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    // The source: the request with the most orders.
    const QMap<QString, QString> before = requestShapes(store, QStringLiteral("1 = 1"));
    ASSERT_FALSE(before.isEmpty());
    QString source;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (source.isEmpty() || it.value().section(QLatin1Char('|'), 0, 0).toInt() >
                                    before.value(source).section(QLatin1Char('|'), 0, 0).toInt())
            source = it.key();
    const QString shape = before.value(source);
    ASSERT_GT(shape.section(QLatin1Char('|'), 0, 0).toInt(), 1) << shape.toStdString();
    QString maxRequest = before.lastKey();

    Serving s(store);
    ASSERT_GT(s.port(), 0) << s.err().toStdString();
    constexpr int kWriters = 8, kKillAfter = 3 * kWriters;
    std::mutex m;
    std::condition_variable answeredMore;
    QStringList answered; // the new requests the server answered
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&] {
            try {
                TNetConnection net(std::make_shared<HttpTransport>());
                net.setPort(s.port());
                net.login(QStringLiteral("DEMO"), QStringLiteral("demo-pw"));
                while (!stop) {
                    const Variant r =
                        net.call(QStringLiteral("DuplicaPedido"),
                                 {Arg(Variant(source)), Arg(Variant(DateTime::fromDate(2027, 3, 1))),
                                  Arg(Variant(DateTime::fromDate(2027, 3, 7))),
                                  Arg(Variant(DateTime::fromDate(2027, 3, 7)))});
                    if (!r.isPacket())
                        return;
                    const DataPacket &p = r.toPacket();
                    const int f = p.fieldIndex(QStringLiteral("NRPEDIDOCOL"));
                    if (f < 0 || p.rowCount() == 0)
                        return;
                    std::lock_guard lock(m);
                    answered << p.rows.first().at(f).toString();
                    answeredMore.notify_all();
                }
            } catch (const std::exception &) {
                // The server is gone.
            }
        });
    {
        std::unique_lock lock(m);
        // A bound for a server that stopped answering; the writers are still writing when it is met.
        answeredMore.wait_for(lock, std::chrono::minutes(2), [&] { return answered.size() >= kKillAfter; });
    }
    s.stopWith(SIGKILL);
    stop = true;
    for (auto &t : writers)
        t.join();
    ASSERT_GE(answered.size(), kKillAfter);

    const QMap<QString, QString> copies =
        requestShapes(store, QStringLiteral("P.NRPEDIDOCOL > '%1'").arg(maxRequest));
    for (const QString &r : answered)
        EXPECT_TRUE(copies.contains(r)) << r.toStdString();
    for (auto it = copies.begin(); it != copies.end(); ++it)
        EXPECT_EQ(it.value(), shape) << it.key().toStdString();
}

// The server is killed (-9) after it did a writing call and before its answer reached the
// client, and started again on the same store. The client sends the call again with its key:
// the started server answers the first call's answer and writes nothing more; the session holds.
TEST(ServerExecutable, AServerKilledAfterItWroteAndStartedAgainDoesNotWriteTwice)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("demo.sqlite"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SUP_DEMO_PASSWORD"), QStringLiteral("demo-pw"));
    ASSERT_EQ(runToEnd({QStringLiteral("--init-store"), QStringLiteral("--demo"), QStringLiteral("--sqlite"),
                        store},
                       env)
                  .exitCode,
              0);
    auto server = std::make_unique<Serving>(store);
    ASSERT_GT(server->port(), 0) << server->err().toStdString();
    test::CutProxy proxy(server->port());
    // The relay holds the lost answer's connection open until the server is back.
    test::Gate back;
    const qint64 pid = server->pid();
    const auto killAfterItWrote = [&] {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        back.pass();
    };

    // The client works on a thread of its own: this one restarts the server meanwhile.
    CallReply first, next;
    QString loginError;
    std::thread client([&] {
        HttpTransport t;
        t.open(QStringLiteral("127.0.0.1"), proxy.port());
        const LoginReply login = t.login(QStringLiteral("DEMO"), QStringLiteral("demo-pw"));
        if (!login.ok) {
            loginError = login.errorMessage;
            back.pass();
            return;
        }
        proxy.cutNextAnswer(killAfterItWrote);
        // A new report list takes the next list number.
        DataPacket none;
        for (const char *f :
             {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL", "IDMARCADO"})
            none.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 21});
        const CallRequest newList{QStringLiteral("Sup03600.rdmCtrlPedColeta"),
                                  QStringLiteral("GetListaPed"),
                                  {{Variant(none), false}}};
        try {
            first = t.call(login.token, newList);
            next = t.call(login.token, newList);
        } catch (const TransportError &e) {
            first = CallReply::failure(QStringLiteral("transporte"), e.message());
        }
    });
    back.waitEntered(1);
    EXPECT_EQ(server->stopWith(SIGKILL), -1) << "killed";
    server = std::make_unique<Serving>(store);
    proxy.setUpstream(server->port());
    back.release();
    client.join();

    ASSERT_TRUE(loginError.isEmpty()) << loginError.toStdString();
    EXPECT_EQ(proxy.cuts(), 1);
    ASSERT_TRUE(first.ok) << first.errorMessage.toStdString();
    ASSERT_TRUE(next.ok) << next.errorMessage.toStdString();
    EXPECT_EQ(next.result.toString().toLongLong(), first.result.toString().toLongLong() + 1)
        << "the lost answer's call took one number";
    EXPECT_EQ(server->stopWith(SIGTERM), 0);
}

// Gives the permission bits without the file type, so a regular file with st_mode 0100600 yields
// 0600. A missing file gives -1, which matches no expected mode.
int modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// Under umask 022 the store, its WAL, the log and the folders made for the log are the
// owner's alone; and --init-store seals the branches' SMTP password as sup036-store does.
TEST(ServerExecutable, FilesWithSecretsAreTheOwnersAlone)
{
    const mode_t old = ::umask(022);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store.sqlite"));
    const QString log = dir.filePath(QStringLiteral("registro/dia/server.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SUP_DEMO_PASSWORD"), QStringLiteral("demo-pw"));
    env.insert(QStringLiteral("SUP_DEMO_SMTP_PASSWORD"), QStringLiteral("smtp-segredo"));
    env.insert(QStringLiteral("SUP_STORE_KEY"), QString(64, QLatin1Char('7')));
    const Finished init = runToEnd(
        {QStringLiteral("--init-store"), QStringLiteral("--demo"), QStringLiteral("--sqlite"), store}, env);
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    EXPECT_FALSE(init.err.contains(QStringLiteral("smtp-segredo")));
    {
        Serving s(store, log);
        ASSERT_GT(s.port(), 0) << s.err().toStdString();
        TNetConnection net(std::make_shared<HttpTransport>());
        net.setPort(s.port());
        net.login(QStringLiteral("DEMO"), QStringLiteral("demo-pw"));
        EXPECT_EQ(CheckResultServ(net.call(QStringLiteral("GetParamGeral")), true, 0).toPacket().rowCount(),
                  1);
        struct Row
        {
            QString path;
            int mode;
        };
        const Row rows[] = {{store, 0600},
                            {store + QStringLiteral("-wal"), 0600},
                            {store + QStringLiteral("-shm"), 0600},
                            {store + QStringLiteral("-sessoes"), 0600},
                            {dir.filePath(QStringLiteral("registro")), 0700},
                            {dir.filePath(QStringLiteral("registro/dia")), 0700},
                            {log, 0600}};
        for (const Row &r : rows)
            EXPECT_EQ(modeOf(r.path), r.mode) << r.path.toStdString();
        EXPECT_EQ(s.stopWith(SIGTERM), 0);
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("call GetParamGeral operador=DEMO"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("demo-pw")));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("modes"));
        db.setDatabaseName(store);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN CDSENHEMAILF LIKE 'sb1:%' THEN "
                                          "1 ELSE 0 END) FROM ENDEFILI")));
        ASSERT_TRUE(q.next());
        EXPECT_GT(q.value(0).toInt(), 0);
        EXPECT_EQ(q.value(1).toInt(), q.value(0).toInt()) << "every branch's SMTP password sealed";
    }
    QSqlDatabase::removeDatabase(QStringLiteral("modes"));
    ::umask(old);
}

} // namespace
