#pragma once
// Calls of one body per client on loopback HTTP for a while: kept-alive connections, or a new
// one for every call. Bounded in time and in count.
#include "support/rawhttp.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sup::bench {

struct HttpFigure
{
    long calls = 0;
    long failures = 0;
    double seconds = 0;
    double medianMs = 0;
    double p99Ms = 0;
};

// A call fails on a status other than 200 or an error body; the first failure is printed.
inline HttpFigure httpLoad(int port, const std::string &token, const std::string &body, int clients,
                           bool keepAlive, double seconds)
{
    using test::RawHttp;
    std::atomic<long> failures{0};
    std::vector<std::vector<double>> times(static_cast<size_t>(clients));
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            auto &mine = times[static_cast<size_t>(c)];
            std::unique_ptr<RawHttp> conn;
            for (long i = 0; i < 5000000 && std::chrono::steady_clock::now() < until; ++i) {
                if (!conn || !keepAlive)
                    conn = std::make_unique<RawHttp>(port);
                const auto t0 = std::chrono::steady_clock::now();
                const auto r = conn->exchange(RawHttp::post("/call", body, "Bearer " + token, !keepAlive));
                if (r.status != 200 || r.body.compare(0, 9, "{\"error\":") == 0) {
                    if (failures++ == 0)
                        std::fprintf(stderr, "bench: call failed: %d %s\n", r.status,
                                     r.body.substr(0, 300).c_str());
                    conn.reset();
                    continue;
                }
                mine.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
        });
    for (auto &t : threads)
        t.join();
    HttpFigure f;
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

// The port a server started with "--port 0 --log FILE" announces in its log, or 0 when it stops or
// says nothing within 20 s.
inline int announcedPort(const QProcess &server, const QString &log)
{
    const QRegularExpression re(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)"));
    for (int i = 0; i < 400 && server.state() != QProcess::NotRunning; ++i) {
        QThread::msleep(50);
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            if (const auto m = re.match(QString::fromUtf8(f.readAll())); m.hasMatch())
                return m.captured(1).toInt();
    }
    return 0;
}

} // namespace sup::bench
