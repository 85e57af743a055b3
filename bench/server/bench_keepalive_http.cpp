// Calls per second of a small call (GetParamGeral) against a sup036-server process on loopback,
// with 1, 16 and 64 clients, each on one kept-alive connection, beside the same clients opening
// a new connection for every call, in one run. Prints a table; asserts nothing.
//
//   bench_keepalive_http [SECONDS]   (per figure; default 2)
//
// The store is a small demo store in a temporary folder; the server is stopped by its process id.
//
// Release build on the shared 16-core build machine (load about 10), 2 s per figure:
//
//    clients   kept calls/s     kept median/p99    new calls/s      new median/p99   ratio
//          1           4852    0.191/  0.564 ms           2859    0.204/  2.867 ms    1.70
//         16          18584    0.745/  2.985 ms          15233    0.946/  1.936 ms    1.22
//         64          23796    2.598/  5.078 ms          13423    4.456/  9.031 ms    1.77
//
// Before the epoll front, calls 2 to 4 of a kept-alive connection took about 42 ms each (no
// TCP_NODELAY) and the server closed a connection after 5 requests.
#include "support/rawhttp.h"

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

using sup::test::RawHttp;

namespace {

const std::string kCall = R"({"server":"Sup03600.rdmCtrlPedColeta","method":"GetParamGeral","args":[]})";

struct Figure
{
    long calls = 0;
    long failures = 0;
    double seconds = 0;
    double medianMs = 0;
    double p99Ms = 0;
};

Figure run(int port, const std::string &token, int clients, bool keepAlive, double seconds)
{
    std::atomic<long> failures{0};
    std::vector<std::vector<double>> times(static_cast<size_t>(clients));
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            auto &mine = times[static_cast<size_t>(c)];
            std::unique_ptr<RawHttp> conn;
            // Bounded in time and in count.
            for (long i = 0; i < 2000000 && std::chrono::steady_clock::now() < until; ++i) {
                if (!conn || !keepAlive)
                    conn = std::make_unique<RawHttp>(port);
                const auto t0 = std::chrono::steady_clock::now();
                const auto r = conn->exchange(RawHttp::post("/call", kCall, "Bearer " + token, !keepAlive));
                if (r.status != 200) {
                    ++failures;
                    conn.reset();
                    continue;
                }
                mine.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
        });
    for (auto &t : threads)
        t.join();
    Figure f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (auto &v : times)
        all.insert(all.end(), v.begin(), v.end());
    f.calls = static_cast<long>(all.size());
    f.failures = failures;
    if (!all.empty()) {
        std::sort(all.begin(), all.end());
        f.medianMs = all[all.size() / 2];
        f.p99Ms = all[all.size() * 99 / 100];
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 2.0;
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("bench.sqlite"));
    const QString log = dir.filePath(QStringLiteral("server.log"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SUP_DEMO_PASSWORD"), QStringLiteral("bench-senha"));
    QProcess init;
    init.setProcessEnvironment(env);
    init.start(QStringLiteral(SUP_SERVER_EXE),
               {QStringLiteral("--init-store"), QStringLiteral("--demo"), QStringLiteral("--sqlite"), store});
    if (!init.waitForFinished(300000) || init.exitCode() != 0) {
        std::fprintf(stderr, "bench: store not created: %s\n", init.readAllStandardError().constData());
        return 1;
    }

    QProcess server;
    server.start(QStringLiteral(SUP_SERVER_EXE),
                 {QStringLiteral("--sqlite"), store, QStringLiteral("--port"), QStringLiteral("0"),
                  QStringLiteral("--max-per-address"), QStringLiteral("2000"), QStringLiteral("--log"), log});
    int port = 0;
    const QRegularExpression re(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)"));
    for (int i = 0; i < 200 && port == 0 && server.state() != QProcess::NotRunning; ++i) {
        QThread::msleep(50);
        QFile f(log);
        if (f.open(QIODevice::ReadOnly)) {
            const auto m = re.match(QString::fromUtf8(f.readAll()));
            if (m.hasMatch())
                port = m.captured(1).toInt();
        }
    }
    int code = 0;
    if (port == 0) {
        std::fprintf(stderr, "bench: the server did not start\n");
        code = 1;
    } else {
        RawHttp login(port);
        const auto r =
            login.exchange(RawHttp::post("/login", R"({"operador":"DEMO","senha":"bench-senha"})"));
        const std::string token = QJsonDocument::fromJson(QByteArray::fromStdString(r.body))
                                      .object()
                                      .value(QStringLiteral("token"))
                                      .toString()
                                      .toStdString();
        if (token.empty()) {
            std::fprintf(stderr, "bench: login refused (HTTP %d)\n", r.status);
            code = 1;
        } else {
            std::printf("GetParamGeral over loopback, %.1f s per figure\n", seconds);
            std::printf("%8s  %13s  %18s  %13s  %18s  %6s\n", "clients", "kept calls/s", "kept median/p99",
                        "new calls/s", "new median/p99", "ratio");
            for (int clients : {1, 16, 64}) {
                const Figure kept = run(port, token, clients, true, seconds);
                const Figure fresh = run(port, token, clients, false, seconds);
                const double k = static_cast<double>(kept.calls) / kept.seconds;
                const double n = static_cast<double>(fresh.calls) / fresh.seconds;
                std::printf("%8d  %13.0f  %7.3f/%7.3f ms  %13.0f  %7.3f/%7.3f ms  %6.2f", clients, k,
                            kept.medianMs, kept.p99Ms, n, fresh.medianMs, fresh.p99Ms, n > 0 ? k / n : 0.0);
                if (kept.failures || fresh.failures)
                    std::printf("  (failures: %ld kept, %ld new)", kept.failures, fresh.failures);
                std::printf("\n");
                // Let the closed connections of the last figure leave TIME_WAIT's way.
                QThread::msleep(200);
            }
        }
    }
    ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
    if (!server.waitForFinished(20000)) {
        ::kill(static_cast<pid_t>(server.processId()), SIGKILL);
        server.waitForFinished(5000);
    }
    return code;
}
