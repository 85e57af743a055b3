// GetItemPedCol over loopback HTTP against a sup036-server process on PostgreSQL, at 16 clients
// on kept-alive connections, beside pgbench running the same SQL (the statements one call runs,
// as the statement recorder saw them, in the same read transaction) with as many clients, in one
// run. Prints; asserts nothing.
//
//   bench_itempedcol [SECONDS [CLIENTS]]   (per figure; default 5 s, 16 clients)
//
// The PostgreSQL cluster is a throwaway one (scripts/pg-test-cluster, stopped by its script at
// the end) holding the small demo store; the call reads the order with the most items. The
// server is stopped by its process id. SUP_BENCH_SERVER_PID_FILE, when set, receives the
// server's process id while the HTTP figure runs (for perf record -p).
#include "core/variant.h"
#include "db/sql.h"
#include "httpload.h"
#include "rdm/dispatcher.h"
#include "rdm/sessions.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

using namespace sup;
using sup::test::RawHttp;

namespace {

// Reaches the new store through SUP_DEMO_PASSWORD and is used again for both logins, the one in
// this process and the one over HTTP.
const char *kPassword = "bench-senha";

// A bound value as an SQL literal of the pgbench script (the values are the bench's own).
QString literal(const QVariant &v)
{
    // Bare, as a quoted NULL would be a text of four letters.
    if (v.isNull())
        return QStringLiteral("NULL");
    // Integers stay without quotes, so the SQL sees numbers.
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toString();
    // Everything else becomes quoted text with its quotes doubled: D'Agua turns into 'D''Agua'.
    QString s = v.toString();
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The statement with each :NAME replaced by its value's literal (longest names first).
QString withLiterals(QString sql, SqlParams params)
{
    // A name can be the beginning of a longer one. With :NR replaced first, :NRITEM would become
    // the literal followed by ITEM. The parameters come in by value, so sorting them leaves the
    // recorded statement as it was.
    std::sort(params.begin(), params.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    for (const auto &[name, value] : params)
        sql.replace(name, literal(value));
    return sql;
}

// Blocks until the program ends and returns its exit code, or -1 when the wait for its end fails;
// out then keeps what it held. Both output streams go to out, standard output first, and a null
// out drops them.
int runProcess(const QString &exe, const QStringList &args, QByteArray *out, int timeoutMs = 600000,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!p.waitForFinished(timeoutMs)) {
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        // Collects the killed process, so that the QProcess is not destroyed with it still
        // running.
        p.waitForFinished(5000);
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number reads as 0 and is raised to the minimum, half a second here and one
    // client below, so a figure is never taken over no time or by nobody.
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 5.0;
    const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 16;
    QTemporaryDir dir;
    // The cluster's folder inside it belongs to the postgres user when run as root.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeGroup | QFile::ExeOther |
                                          QFile::ReadGroup | QFile::ReadOther);
    const QString cluster = dir.filePath(QStringLiteral("pg"));
    const QString script = QStringLiteral(SUP_SOURCE_DIR "/scripts/pg-test-cluster");
    QByteArray out;
    if (runProcess(QStringLiteral("bash"), {script, QStringLiteral("start"), cluster}, &out) != 0) {
        std::fprintf(stderr, "bench: no PostgreSQL cluster: %s\n", out.constData());
        return 1;
    }
    QFile ci(cluster + QStringLiteral("/conninfo"));
    ci.open(QIODevice::ReadOnly);
    const QString adminInfo = QString::fromUtf8(ci.readAll()).trimmed();
    // The same cluster under another database name. The original string is still needed, since
    // CREATE DATABASE has to be sent from a database that exists already.
    const QString conninfo = QString(adminInfo).replace(QRegularExpression(QStringLiteral("dbname=\\S+")),
                                                        QStringLiteral("dbname=bench"));
    // The steps run in a lambda so that any of them can give up with a return and still come to
    // the stopping of the server and the cluster below; the result travels in code. The server is
    // declared outside for the same reason.
    int code = 0;
    QProcess server;
    [&] {
        QByteArray o;
        runProcess(QStringLiteral("psql"),
                   {adminInfo, QStringLiteral("-c"), QStringLiteral("CREATE DATABASE bench")}, &o);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Passed in the environment of this one process, and not among its arguments.
        env.insert(QStringLiteral("SUP_DEMO_PASSWORD"), QString::fromLatin1(kPassword));
        if (runProcess(
                QStringLiteral(SUP_SERVER_EXE),
                {QStringLiteral("--init-store"), QStringLiteral("--demo"), QStringLiteral("--pg"), conninfo},
                &o, 600000, env) != 0) {
            std::fprintf(stderr, "bench: store not created: %s\n", o.constData());
            code = 1;
            return;
        }

        // The order with the most items, and the statements one call of it runs.
        auto store = store::Store::open(store::StoreSettings::from({}, conninfo));
        QSqlDatabase db = store->connection();
        // The five grouped columns are the key arguments of the call, in its order. Column 6 is
        // the item count, so the largest order comes first; sorting ties by branch and number
        // columns keeps the choice steadier from run to run.
        QSqlQuery pick =
            exec(db, QStringLiteral("SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                                    "COUNT(*) FROM ITPEDCOLETA GROUP BY 1, 2, 3, 4, 5 "
                                    "ORDER BY 6 DESC, 1, 2 LIMIT 1"));
        if (!pick.next()) {
            std::fprintf(stderr, "bench: the demo store has no items\n");
            code = 1;
            return;
        }
        QStringList key;
        for (int i = 0; i < 5; ++i)
            key << pick.value(i).toString();
        const int items = pick.value(5).toInt();
        const QString letters = QStringLiteral("_A_R_N_S");
        // A dispatcher in this process answers the same call, because the recorder has to see the
        // statements as they run and the server is a process of its own.
        rdm::MethodRegistry registry;
        rdm::registerAllMethods(registry);
        rdm::SessionManager sessions(std::chrono::hours(1));
        rdm::Dispatcher dispatcher(*store, registry, sessions);
        const QString token = dispatcher.login(QStringLiteral("DEMO"), QString::fromLatin1(kPassword)).token;
        CallRequest req{QString::fromLatin1(rdm::ServerName), QStringLiteral("GetItemPedCol"), {}};
        // Five key values, two empty ones and the letters, with the flag set on the keys and the
        // letters. The HTTP body further down repeats this list and has to match it, or pgbench
        // would run other SQL than the server.
        for (const QString &k : key)
            req.args.append({Variant(k), true});
        req.args.append({Variant(QString()), false});
        req.args.append({Variant(QString()), false});
        req.args.append({Variant(letters), true});
        QList<StatementRecorder::Statement> statements;
        {
            dispatcher.call(token, req); // learns the method's reads
            // Created after the first call, so what that call ran to learn the reads is not among
            // the recorded statements.
            StatementRecorder rec;
            const CallReply r = dispatcher.call(token, req);
            statements = rec.take();
            if (!r.ok) {
                std::fprintf(stderr, "bench: GetItemPedCol failed: %s\n",
                             r.errorMessage.toUtf8().constData());
                code = 1;
                return;
            }
        }
        const QString pgbenchFile = dir.filePath(QStringLiteral("itempedcol.sql"));
        {
            QFile f(pgbenchFile);
            f.open(QIODevice::WriteOnly);
            // A single statement is a transaction by itself. Two or more are put in one explicit
            // transaction, so pgbench pays for the BEGIN and the COMMIT as well.
            QString text = statements.size() > 1
                               ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY;\n")
                               : QString();
            // simplified brings each statement onto one line, with a single semicolon at its end.
            for (const auto &s : statements)
                text += withLiterals(s.sql, s.params).simplified() + QStringLiteral(";\n");
            if (statements.size() > 1)
                text += QStringLiteral("COMMIT;\n");
            f.write(text.toUtf8());
        }

        const QString log = dir.filePath(QStringLiteral("server.log"));
        // Port 0 lets the system choose a free one. There is at least one thread per client (64
        // for 64 clients, never under 16), and the limit per address is set high because all
        // clients come from the same loopback address.
        server.start(QStringLiteral(SUP_SERVER_EXE),
                     {QStringLiteral("--pg"), conninfo, QStringLiteral("--port"), QStringLiteral("0"),
                      QStringLiteral("--threads"), QString::number(std::max(clients, 16)),
                      QStringLiteral("--max-per-address"), QStringLiteral("2000"), QStringLiteral("--log"),
                      log});
        // Waits for the port the server was given; 0 means that none was announced.
        const int port = bench::announcedPort(server, log);
        if (port == 0) {
            std::fprintf(stderr, "bench: the server did not start\n");
            code = 1;
            return;
        }
        // The session opened in this process is no use to the server, so a token of its own is
        // fetched over HTTP.
        RawHttp login(port);
        const auto lr = login.exchange(
            RawHttp::post("/login", std::string(R"({"operador":"DEMO","senha":")") + kPassword + "\"}"));
        const std::string httpToken = QJsonDocument::fromJson(QByteArray::fromStdString(lr.body))
                                          .object()
                                          .value(QStringLiteral("token"))
                                          .toString()
                                          .toStdString();
        // A refusal, a body that is not JSON and a missing token all end up as an empty string
        // here.
        if (httpToken.empty()) {
            std::fprintf(stderr, "bench: login refused (HTTP %d)\n", lr.status);
            code = 1;
            return;
        }
        // Both places are filled in a single pass, so a percent sign in a value is not taken for
        // another place. The value goes in without escaping and must hold no quote or backslash.
        auto str = [](const QString &v, bool ref) {
            return QStringLiteral("{\"type\":\"string\",\"value\":\"%1\"%2}")
                .arg(v, ref ? QStringLiteral(",\"ref\":true") : QString());
        };
        QStringList args;
        for (const QString &k : key)
            args << str(k, true);
        args << str({}, false) << str({}, false) << str(letters, true);
        // Built once and sent unchanged by every client, so composing it is not part of the
        // figure.
        const std::string body =
            QStringLiteral("{\"server\":\"Sup03600.rdmCtrlPedColeta\",\"method\":\"GetItemPedCol\","
                           "\"args\":[%1]}")
                .arg(args.join(QLatin1Char(',')))
                .toStdString();

        std::printf("GetItemPedCol of an order of %d items, %d clients, %.1f s per figure\n", items, clients,
                    seconds);
        std::printf("statements of one call: %lld\n", static_cast<long long>(statements.size()));
        // At most one second, with its result thrown away, so that first-call costs do not weigh
        // on the figure.
        bench::httpLoad(port, httpToken, body, clients, true, std::min(1.0, seconds)); // warm-up
        // Written after the warm-up, so a profiler that waits for the file sees the measured
        // stretch.
        if (const QByteArray pidFile = qgetenv("SUP_BENCH_SERVER_PID_FILE"); !pidFile.isEmpty()) {
            QFile p(QString::fromLocal8Bit(pidFile));
            p.open(QIODevice::WriteOnly);
            p.write(QByteArray::number(server.processId()) + '\n');
        }
        const bench::HttpFigure f = bench::httpLoad(port, httpToken, body, clients, true, seconds);
        // Divided by the time the load really took, which need not be exactly the time asked for.
        const double callsPerSecond = double(f.calls) / f.seconds;
        std::printf("server (HTTP):  %10.0f calls/s   median %.3f ms%s\n", callsPerSecond, f.medianMs,
                    f.failures ? "   (with failures)" : "");

        {
            // The time the dispatcher took per call, from the server's log (after its writer has
            // caught up: the figure's calls are all answered).
            QThread::msleep(500);
            QFile f(log);
            f.open(QIODevice::ReadOnly);
            // Takes the milliseconds of the calls that ended well. The log covers the warm-up too,
            // so the number of calls printed can be higher than that of the HTTP figure.
            const QRegularExpression re(QStringLiteral(" GetItemPedCol operador=\\S+ ([0-9.]+)ms ok"));
            std::vector<double> inside;
            for (auto it = re.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
                inside.push_back(it.next().captured(1).toDouble());
            std::sort(inside.begin(), inside.end());
            // The middle of the sorted times; with an even number it is the upper of the two, the
            // third of four. With no matching line nothing is printed and the run goes on.
            if (!inside.empty())
                std::printf("inside the dispatcher: median %.3f ms over %zu calls\n",
                            inside[inside.size() / 2], inside.size());
        }
        QByteArray pb;
        const QString pgInfo = conninfo;
        // -n skips the vacuum of pgbench's own tables, which this database does not have. Each
        // client gets its own thread, and the time is rounded to whole seconds with a minimum of
        // one: 2.4 becomes 2 and 0.5 becomes 1.
        const int rc = runProcess(
            QStringLiteral("pgbench"),
            {QStringLiteral("-n"), QStringLiteral("-M"), QStringLiteral("prepared"), QStringLiteral("-c"),
             QString::number(clients), QStringLiteral("-j"), QString::number(clients), QStringLiteral("-T"),
             QString::number(std::max(1, int(seconds + 0.5))), QStringLiteral("-f"), pgbenchFile, pgInfo},
            &pb);
        // The rate is read from pgbench's report. A report without it counts as a failure even
        // when the exit code is 0.
        const auto m = QRegularExpression(QStringLiteral("tps = ([0-9.]+)")).match(QString::fromUtf8(pb));
        if (rc != 0 || !m.hasMatch()) {
            std::fprintf(stderr, "bench: pgbench failed: %s\n", pb.constData());
            code = 1;
            return;
        }
        // One pgbench transaction holds the statements of one call, so the two rates compare
        // directly: 0.80 means that the server reaches four fifths of what the bare SQL does.
        const double tps = m.captured(1).toDouble();
        std::printf("pgbench (same SQL, -M prepared): %10.0f tps\n", tps);
        std::printf("ratio server / pgbench: %.2f\n", tps > 0 ? callsPerSecond / tps : 0.0);
    }();
    // Not running when a step failed before the start. Otherwise it is asked to end, with 20
    // seconds to do so before it is killed, and all this before the cluster under it is stopped.
    if (server.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
        if (!server.waitForFinished(20000)) {
            ::kill(static_cast<pid_t>(server.processId()), SIGKILL);
            server.waitForFinished(5000);
        }
    }
    // Reached from the failed steps as well, so no cluster is left behind. The store opened in the
    // lambda is out of scope by now.
    runProcess(QStringLiteral("bash"), {script, QStringLiteral("stop"), cluster}, nullptr);
    return code;
}
