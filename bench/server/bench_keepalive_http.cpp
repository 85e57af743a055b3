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
#include "httpload.h"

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
    const int port = sup::bench::announcedPort(server, log);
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
                const sup::bench::HttpFigure kept =
                    sup::bench::httpLoad(port, token, kCall, clients, true, seconds);
                const sup::bench::HttpFigure fresh =
                    sup::bench::httpLoad(port, token, kCall, clients, false, seconds);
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
