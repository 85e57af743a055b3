// The client's side of the order list: GetPedColeta's six packets (made in-process, of the
// large store's shape) from the reply body until the six datasets hold them, at 1 000, 10 000 and
// 100 000 orders. Prints a table; asserts nothing.
//
//   bench_orderlist_client [ORDERS ...]   (default: 1000 10000 100000)
//
// Over HTTP: a child process (fork) answers the call with the encoded reply on loopback, so this
// process holds only what the client holds; its peak resident size while the call runs and the
// datasets load (VmHWM, reset before each run) is set against the reply body. Kept: the heap the
// six datasets hold once the call's result is gone, against the six packets' own JSON. "chunk":
// the same body sent in 512 KiB chunks every 10 ms, as the server sends a big reply while writing
// it; "after" is how long after the last chunk left the datasets held it (the client's own part
// of the time, the rest being the sender's pace).
// In-process, beside it: the same body read into rows of values and loaded from them (the
// former path) and read straight into columns, time and peak, from one run.
#include "core/packet.h"
#include "data/clientdataset.h"
#include "data/packetcodec.h"
#include "net/checkresult.h"
#include "net/httptransport.h"
#include "net/netconnection.h"
#include "orderlist.h"
#include "procstatus.h"
#include "wire/wire.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace sup;

namespace {

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

double mb(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool writeAll(int c, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t k = ::write(c, p, n);
        if (k <= 0)
            return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

constexpr int kChunkBytes = 512 * 1024;
constexpr int kChunkEveryMs = 10; // ~52 MB/s, about the pace at which the server writes the list

// Answers every request on the listening socket with the body, until the client goes away: with
// its length, as fast as the socket takes it, or in chunks of 512 KiB at the server's pace.
[[noreturn]] void serve(int listener, const QByteArray &body, bool chunked)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n" +
                             (chunked ? std::string("Transfer-Encoding: chunked")
                                      : "Content-Length: " + std::to_string(body.size())) +
                             "\r\n\r\n";
    for (;;) {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0)
            _exit(0);
        const int one = 1; // as the server: each piece leaves when written
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string in;
        char buf[65536];
        for (;;) {
            const size_t end = in.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::string lower = in.substr(0, end);
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                const size_t cl = lower.find("content-length:");
                const size_t need =
                    end + 4 + (cl == std::string::npos ? 0 : std::stoul(lower.substr(cl + 15)));
                if (in.size() >= need) {
                    in.erase(0, need);
                    bool ok = writeAll(c, head.data(), head.size());
                    const qsizetype piece = chunked ? kChunkBytes : body.size();
                    const auto start = std::chrono::steady_clock::now();
                    for (qsizetype off = 0; ok && off < body.size(); off += piece) {
                        if (chunked)
                            std::this_thread::sleep_until(
                                start + std::chrono::milliseconds(off / piece * kChunkEveryMs));
                        const size_t n = size_t(std::min(piece, body.size() - off));
                        char size[32];
                        const int sn = std::snprintf(size, sizeof size, "%zx\r\n", n);
                        ok = (!chunked || writeAll(c, size, size_t(sn))) &&
                             writeAll(c, body.constData() + off, n) && (!chunked || writeAll(c, "\r\n", 2));
                    }
                    if (ok && chunked)
                        ok = writeAll(c, "0\r\n\r\n", 5);
                    if (!ok)
                        break;
                    continue;
                }
            }
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                break;
            in.append(buf, size_t(n));
        }
        ::close(c);
    }
}

ArgList orderArgs()
{
    return benchdata::getPedColetaArgs(DateTime::fromDate(2026, 1, 1), DateTime::fromDate(2026, 3, 1));
}

struct Loaded
{
    ClientDataSet ds[6];
};

void loadSix(Loaded &l, const Variant &six)
{
    for (int i = 0; i < 6; ++i)
        l.ds[i].setData(six[i]);
}

struct Figures
{
    double ms = 0, peakMb = 0, keptMb = 0;
    long rows = 0;
};

// One path, run `reps` times: the median time, the highest peak above the start, the heap kept.
template <typename Run> Figures measure(int reps, Run run)
{
    Figures f;
    std::vector<double> times;
    for (int r = 0; r < reps; ++r) {
        malloc_trim(0);
        const size_t heap0 = heapInUse();
        const long base = statusKb("VmRSS:");
        resetPeak();
        Loaded l;
        QElapsedTimer t;
        t.start();
        run(l);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        f.peakMb = std::max(f.peakMb, (statusKb("VmHWM:") - base) / 1024.0);
        f.keptMb = mb(double(heapInUse() - heap0));
        f.rows = l.ds[0].recordCount();
    }
    f.ms = median(times);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000, 100000};

    std::printf("%8s %9s %9s | %9s %9s %7s %9s %7s | %9s %9s %7s | %9s %9s | %9s %9s\n", "orders", "body MB",
                "packets", "http ms", "peak MB", "/body", "kept MB", "/pack", "after ms", "chunk pk", "/body",
                "rows ms", "rows pk", "cols ms", "cols pk");
    for (const int n : sizes) {
        QByteArray body;
        double packetBytes = 0;
        {
            const VariantList six = benchdata::getPedColetaReply(n);
            for (const Variant &p : six)
                packetBytes += double(encodePacket(p.toPacket()).size());
            body = encodeCallReply(CallReply{true, Variant(six), {}, {}, {}});
        }
        const int reps = n >= 100000 ? 3 : 7;

        // In-process, both readings of the same body.
        const Figures rows = measure(reps, [&](Loaded &l) {
            const auto members = jsonObjectMembers(body);
            loadSix(l, decodeVariant(members.at(0).second));
        });
        const Figures cols = measure(reps, [&](Loaded &l) { loadSix(l, decodeCallReply(body).result); });

        // Over HTTP from child processes, one sending the body with its length, one in chunks.
        int ports[2] = {0, 0};
        pid_t children[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof addr;
            if (::bind(listener, reinterpret_cast<sockaddr *>(&addr), len) != 0 ||
                ::listen(listener, 4) != 0 ||
                ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
                std::fprintf(stderr, "no loopback socket\n");
                return 1;
            }
            children[k] = ::fork();
            if (children[k] == 0)
                serve(listener, body, k == 1);
            ::close(listener);
            ports[k] = ntohs(addr.sin_port);
        }
        const double bodyBytes = double(body.size());
        body = QByteArray(); // the client holds no copy of its own
        Figures over[2];
        for (int k = 0; k < 2; ++k) {
            TNetConnection net(std::make_shared<HttpTransport>());
            net.setPort(ports[k]);
            net.setSessionToken(QString(64, QLatin1Char('a')));
            {
                Loaded warm;
                loadSix(warm,
                        CheckResultServ(net.call(QStringLiteral("GetPedColeta"), orderArgs()), true, 0));
            }
            over[k] = measure(reps, [&](Loaded &l) {
                loadSix(l, CheckResultServ(net.call(QStringLiteral("GetPedColeta"), orderArgs()), true, 0));
            });
        }
        for (const pid_t child : children) {
            ::kill(child, SIGTERM);
            ::waitpid(child, nullptr, 0);
        }
        const Figures &http = over[0], &chunked = over[1];
        const double chunkedAfter =
            chunked.ms - double((qint64(bodyBytes) - 1) / kChunkBytes) * kChunkEveryMs;

        std::printf(
            "%8ld %9.1f %9.1f | %9.1f %9.1f %7.2f %9.1f %7.2f | %9.1f %9.1f %7.2f | %9.1f %9.1f | %9.1f "
            "%9.1f\n",
            http.rows, mb(bodyBytes), mb(packetBytes), http.ms, http.peakMb, http.peakMb / mb(bodyBytes),
            http.keptMb, http.keptMb / mb(packetBytes), chunkedAfter, chunked.peakMb,
            chunked.peakMb / mb(bodyBytes), rows.ms, rows.peakMb, cols.ms, cols.peakMb);
        std::fflush(stdout);
    }
    std::printf(
        "\npeak: resident high-water mark above the start of the run; kept: heap the six datasets hold "
        "after the result is gone\n");
    return 0;
}
