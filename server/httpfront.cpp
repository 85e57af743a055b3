#include "server/httpfront.h"

#include "server/calllog.h"

#include "server/chunkedsender.h"
#include "server/httpanswer.h"
#include "server/httprequest.h"
#include "server/workpool.h"

#include "db/sql.h"
#include "rdm/sessions.h"
#include "store/store.h"
#include "wire/wire.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sup::server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr int kRetryAfter = 1; // seconds a client waits before it calls again on a full queue
// How long a connection is still read after its last answer before the sweep closes it.
constexpr auto kDrainTime = std::chrono::seconds(2);

// The token exactly as sent: "Bearer " and 64 lower-case hexadecimal digits, nothing around
// them but the header's own surrounding blanks. Anything else (escapes, NUL, inner blanks) is
// no token at all, so the session check refuses it.
QString bearerToken(const std::string &h)
{
    static const std::string prefix = "Bearer ";
    // The size is checked first, 7 + 64 = 71 characters, so the loop and the final copy stay
    // inside the text. A missing header gives an empty token, a malformed one "-", which can never
    // equal a token of 64 digits.
    if (h.size() != prefix.size() + 64 || h.compare(0, prefix.size(), prefix) != 0)
        return h.empty() ? QString() : QStringLiteral("-");
    for (size_t i = prefix.size(); i < h.size(); ++i) {
        const char c = h[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return QStringLiteral("-");
    }
    return QString::fromLatin1(h.c_str() + prefix.size(), 64);
}

// A last answer before the server closes the connection, sent once without waiting: the
// client may get it or not.
void sendParting(int fd, int status, const QString &message)
{
    const rdm::ReplyBody r = responseBytes(
        status, rdm::ReplyBody(encodeErrorBody(QString::fromLatin1(errc::Request), message)), true);
    [[maybe_unused]] const ssize_t n = ::send(fd, r.data(), r.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

struct Answer
{
    Answer() = default;
    Answer(int s, QByteArrayView b) : status(s), body(b) {}
    Answer(int s, rdm::ReplyBody b) : status(s), body(std::move(b)) {}
    int status = 200;
    rdm::ReplyBody body;
    std::string extra;       // header lines of a site's answer
    std::string contentType; // empty: JSON
};

// Busy: a worker runs the request; Stream: it does, and the answer's first pieces are leaving.
enum class Phase { Idle, Head, Body, Busy, Stream, Write, Drain };

struct Conn
{
    int fd = -1;
    std::string peer;
    Phase phase = Phase::Idle;
    std::string in;
    std::deque<rdm::ReplyBody> out;        // sent in order
    size_t outPos = 0;                     // bytes of out.front() sent
    size_t outBytes = 0;                   // bytes queued since `since`
    std::shared_ptr<ChunkedSender> stream; // of the answer under way, when it is streamed
    Clock::time_point since;               // start of the phase; of the sending while writing
    Clock::time_point deadline;
    size_t bodyNeed = 0;
    int served = 0;
    bool closeAfter = false;
    size_t held = 0; // bytes of in counted against the front's buffer budget
    HttpRequest req;
};

} // namespace

int httpStatusFor(const QString &code)
{
    if (code == QLatin1String(errc::Json) || code == QLatin1String(errc::Request) ||
        code == QLatin1String(errc::Arguments))
        return 400;
    if (code == QLatin1String(errc::Session) || code == QLatin1String(errc::Login))
        return 401;
    if (code == QLatin1String(errc::Operator))
        return 403;
    if (code == QLatin1String(errc::Server) || code == QLatin1String(errc::Method))
        return 404;
    if (code == QLatin1String(errc::TooLarge))
        return 413;
    if (code == QLatin1String(errc::Rule))
        return 422;
    if (code == QLatin1String(errc::Busy))
        return 503;
    return 500;
}

QString formatLogLine(const rdm::CallLog &log)
{
    return formatLogLine(log, QDateTime::currentDateTime());
}

QString formatLogLine(const rdm::CallLog &log, const QDateTime &at)
{
    QString line = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    line += QLatin1Char(' ') + log.kind;
    if (!log.method.isEmpty())
        line += QLatin1Char(' ') + log.method;
    line += QStringLiteral(" operador=") + (log.operador.isEmpty() ? QStringLiteral("-") : log.operador);
    line += QStringLiteral(" %1ms").arg(static_cast<double>(log.micros) / 1000.0, 0, 'f', 3);
    line += QLatin1Char(' ') +
            (log.outcome == QLatin1String("ok") ? log.outcome : QStringLiteral("erro=") + log.outcome);
    if (!log.detail.isEmpty())
        line += QStringLiteral(" (") + log.detail.simplified().left(300) + QLatin1Char(')');
    return line;
}

// One thread waits on every socket with epoll and reads requests whole, under the time and
// size limits; only a complete request goes to a worker, so slow or stalled clients hold no
// worker. Logins go to their own small pool, so that password checks never delay calls.
struct HttpFront::Impl
{
    rdm::Dispatcher *dispatcher = nullptr; // the protocol's routes, or
    PageHandler pages;                     // a site's
    ServerSettings settings;
    HttpLimits limits;
    // Lines leave the workers' path here (server/calllog.h); stopped after the workers.
    CallLogWriter logWriter{[](const QString &line) {
        const QByteArray b = line.toUtf8() + '\n';
        std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
        std::fflush(stderr);
    }};
    // In the store: counted over the servers of a group. Only the protocol's routes log in.
    std::unique_ptr<rdm::StoredThrottle> addressThrottle;

    int listenFd = -1;
    int epollFd = -1;
    // An eventfd that interrupts epoll_wait when a worker has finished or a stop is asked for.
    int wakeFd = -1;
    std::atomic<bool> isRunning{false};
    std::atomic<bool> stopRequested{false};
    std::mutex stopMutex;
    bool stopIssued = false;

    std::unordered_map<int, Conn> conns;
    std::unordered_map<std::string, int> perAddress;
    std::mutex doneMutex;
    std::vector<std::pair<int, rdm::ReplyBody>> done;     // answers of the workers, by socket
    std::vector<std::shared_ptr<ChunkedSender>> streamed; // streams with something new for the loop
    std::atomic<int> busy{0};
    bool listenPaused = false;
    size_t buffered = 0;                     // request bytes held for all connections (the loop's own)
    std::unordered_set<std::string> proxies; // settings.trustedProxies

    Impl(rdm::Dispatcher *d, PageHandler p, const ServerSettings &s)
        : dispatcher(d), pages(std::move(p)), settings(s), limits{kMaxHeaderBytes, s.maxRequestBytes}
    {
        if (d)
            addressThrottle = std::make_unique<rdm::StoredThrottle>(
                d->store(), rdm::ThrottleRule{s.loginFailuresPerAddress, std::chrono::seconds(60),
                                              std::chrono::seconds(60)});
        for (const QString &p : s.trustedProxies)
            proxies.insert(p.toStdString());
    }

    // The client's address: the peer's, or behind a trusted proxy the last address in
    // X-Forwarded-For that is not one of the proxies (each proxy appends the address it was
    // reached from; what comes before the first trusted entry is the client's word only).
    std::string clientAddress(const std::string &peer, const std::string &forwardedFor) const
    {
        if (forwardedFor.empty() || !proxies.count(peer))
            return peer;
        std::string client = peer;
        size_t end = forwardedFor.size();
        for (;;) {
            const size_t comma = end == 0 ? std::string::npos : forwardedFor.rfind(',', end - 1);
            const size_t from = comma == std::string::npos ? 0 : comma + 1;
            const std::string entry =
                canonicalAddress(QString::fromStdString(forwardedFor.substr(from, end - from))).toStdString();
            if (entry.empty())
                return client; // not an address: what the last trusted hop saw
            client = entry;
            if (!proxies.count(entry) || comma == std::string::npos)
                return client;
            end = comma;
        }
    }
    ~Impl()
    {
        for (int fd : {listenFd, epollFd, wakeFd})
            if (fd >= 0)
                ::close(fd);
    }

    void log(const rdm::CallLog &l) { logWriter.post(l); }

    // Logs a request that is turned away and builds its answer. A status of 0 means the one
    // httpStatusFor gives for the code.
    Answer refusal(const char *kind, const QString &method, const QString &code, const QString &message,
                   int status = 0)
    {
        rdm::CallLog l;
        l.kind = QString::fromLatin1(kind);
        l.method = method;
        l.outcome = code;
        log(l);
        return {status ? status : httpStatusFor(code), encodeErrorBody(code, message)};
    }

    void wake()
    {
        // Each write adds to the eventfd's counter, so several wakes may arrive as one event.
        // Nothing is lost by that, since takeAnswers empties the whole list at once.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    // --- the handlers (worker threads) ---

    Answer health()
    {
        try {
            const QVariant one = scalar(dispatcher->store().connection(), QStringLiteral("SELECT 1"));
            const QByteArray body = QStringLiteral("{\"status\":\"ok\",\"server\":\"%1\",\"schema\":%2}")
                                        .arg(QString::fromLatin1(rdm::ServerName))
                                        .arg(dispatcher->store().schemaVersion())
                                        .toUtf8();
            return {one.toInt() == 1 ? 200 : 503, body};
        } catch (const std::exception &) {
            return {503, encodeErrorBody(QString::fromLatin1(errc::Database),
                                         QStringLiteral("Banco de dados indisponível."))};
        }
    }

    Answer login(const HttpRequest &req, const std::string &peer)
    {
        LoginRequest lr;
        try {
            lr = decodeLoginRequest(req.body);
        } catch (const WireError &e) {
            return refusal("login", {}, e.code(), e.message());
        }
        const QString address = QStringLiteral("endereco:") + QString::fromStdString(peer);
        try {
            if (addressThrottle->locked(address))
                return refusal(
                    "login", {}, QString::fromLatin1(errc::Login),
                    QStringLiteral(
                        "Tentativas de login inválidas demais deste endereço; tente novamente em um minuto."),
                    429);
        } catch (const std::exception &) {
            return refusal("login", {}, QString::fromLatin1(errc::Database),
                           QStringLiteral("Falha ao acessar o banco de dados do servidor de aplicação."));
        }
        const LoginReply reply = dispatcher->login(lr.operador, lr.password);
        if (!reply.ok && reply.errorCode == QLatin1String(errc::Login)) {
            try {
                addressThrottle->failed(address);
            } catch (const std::exception &) {
                // The refusal stands; this failure goes uncounted.
            }
        }
        return {reply.ok ? 200 : httpStatusFor(reply.errorCode), encodeLoginReply(reply)};
    }

    Answer call(const HttpRequest &req, rdm::PieceSink *pieces)
    {
        CallRequest call;
        try {
            call = decodeCallRequest(req.body);
        } catch (const WireError &e) {
            return refusal("call", {}, e.code(), e.message());
        }
        call.requestKey = QString::fromLatin1(req.requestKey.data(), qsizetype(req.requestKey.size()));
        try {
            rdm::EncodedReply reply = dispatcher->callEncoded(bearerToken(req.authorization), call, pieces);
            return {reply.ok ? 200 : httpStatusFor(reply.errorCode), std::move(reply.body)};
        } catch (const std::exception &e) {
            rdm::CallLog l;
            l.kind = QStringLiteral("call");
            l.method = call.method.left(40);
            l.outcome = QString::fromLatin1(errc::Internal);
            l.detail = QString::fromUtf8(e.what());
            log(l);
            return {500,
                    encodeErrorBody(
                        QString::fromLatin1(errc::Internal),
                        QStringLiteral("Erro interno do servidor de aplicação ao codificar a resposta."))};
        }
    }

    // --- the loop ---

    void watch(int fd, uint32_t events, int op)
    {
        // Level-triggered: an event comes back as long as its condition lasts, so a reader may
        // stop early. The event set is replaced as a whole. A socket taken out of epoll needs
        // EPOLL_CTL_ADD, one still in it EPOLL_CTL_MOD.
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = fd;
        epoll_ctl(epollFd, op, fd, &ev);
    }

    // Gives back the budget of bytes that have left the connection's buffer.
    void release(Conn &c)
    {
        // Call this after erasing from in. With held at 500 and 120 bytes left, buffered falls by
        // 380 and held becomes 120, so closeConn later gives back exactly the rest.
        buffered -= c.held - c.in.size();
        c.held = c.in.size();
    }

    void closeConn(int fd)
    {
        auto it = conns.find(fd);
        if (it == conns.end())
            return;
        epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        if (it->second.stream)
            it->second.stream->drop();
        auto pa = perAddress.find(it->second.peer);
        if (pa != perAddress.end() && --pa->second <= 0)
            perAddress.erase(pa);
        buffered -= it->second.held;
        conns.erase(it);
    }

    void toIdle(Conn &c)
    {
        c.phase = Phase::Idle;
        c.since = Clock::now();
        c.deadline = c.since + std::chrono::seconds(settings.idleSeconds);
        c.req = HttpRequest{};
    }

    Clock::time_point rateDeadline(const Clock::time_point since, size_t bytes) const
    {
        // The more bytes have moved, the more time is allowed. With headerSeconds 10 and
        // minBodyRate 1000, for instance, 5000 bytes add 5000 ms, giving 15 seconds from since.
        // The rate is a divisor and must not be 0; the 64-bit product keeps large bodies from
        // overflowing.
        const auto allowed =
            std::chrono::milliseconds(static_cast<qint64>(bytes) * 1000 / settings.minBodyRate);
        return since + std::chrono::seconds(settings.headerSeconds) + allowed;
    }

    // Queues bytes to send. The client must take them at the minimum rate, counted from when
    // the queue was last empty: a client is not hurried while a streamed answer is written.
    void enqueue(Conn &c, rdm::ReplyBody bytes)
    {
        if (c.out.empty()) {
            c.since = Clock::now();
            c.outPos = 0;
            c.outBytes = 0;
        }
        c.outBytes += bytes.size();
        c.deadline = rateDeadline(c.since, c.outBytes);
        c.out.push_back(std::move(bytes));
    }

    // Starts sending an answer; the connection closes after it when asked.
    void answer(Conn &c, rdm::ReplyBody bytes, bool close)
    {
        c.out.clear();
        enqueue(c, std::move(bytes));
        c.closeAfter = c.closeAfter || close;
        c.phase = Phase::Write;
        watch(c.fd, EPOLLOUT, EPOLL_CTL_MOD);
        writeSome(c);
    }

    void answerNow(Conn &c, Answer a)
    {
        c.closeAfter = true;
        answer(c, responseBytes(a.status, std::move(a.body), true), true);
    }

    void writeSome(Conn &c)
    {
        while (!c.out.empty()) {
            rdm::ReplyBody &b = c.out.front();
            if (c.outPos < b.size()) {
                const ssize_t n = ::send(c.fd, b.data() + c.outPos, b.size() - c.outPos, MSG_NOSIGNAL);
                if (n > 0) {
                    c.outPos += static_cast<size_t>(n);
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    return;
                closeConn(c.fd);
                return;
            }
            if (c.stream)
                c.stream->sent(std::move(b));
            c.out.pop_front();
            c.outPos = 0;
        }
        if (c.phase == Phase::Stream) {
            // All sent while the worker writes on: nothing to wait for from the client, which
            // is told nothing until the next piece (errors and hang-ups still wake the loop).
            c.deadline = Clock::time_point::max();
            watch(c.fd, 0, EPOLL_CTL_MOD);
            return;
        }
        c.stream.reset();
        ++c.served;
        if (c.closeAfter || c.served >= settings.maxRequestsPerConnection || stopRequested) {
            // Read on for a moment after the answer, so that unread request bytes do not turn
            // the close into a reset that loses the answer.
            ::shutdown(c.fd, SHUT_WR);
            c.phase = Phase::Drain;
            c.deadline = Clock::now() + kDrainTime;
            watch(c.fd, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_MOD);
            return;
        }
        toIdle(c);
        watch(c.fd, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_MOD);
        if (!c.in.empty())
            parse(c); // the next request is already here
    }

    void acceptAll()
    {
        for (;;) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            const int fd =
                ::accept4(listenFd, reinterpret_cast<sockaddr *>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors: stop listening for a moment instead of spinning on a
                // listener that stays readable; the sweep listens again.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
                    listenPaused = true;
                }
                return;
            }
            char text[INET6_ADDRSTRLEN] = {0};
            if (addr.ss_family == AF_INET)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&addr)->sin_addr, text, sizeof text);
            else if (addr.ss_family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_addr, text, sizeof text);
            const std::string peer = text;
            // A proxy carries many clients' connections: only the total bounds it.
            if (static_cast<int>(conns.size()) >= settings.maxConnections ||
                (perAddress[peer] >= settings.maxPerAddress && !proxies.count(peer))) {
                if (perAddress[peer] == 0)
                    perAddress.erase(peer);
                sendParting(fd, 503,
                            QStringLiteral("Conexões demais com o servidor de aplicação; tente novamente."));
                ::close(fd);
                continue;
            }
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ++perAddress[peer];
            Conn &c = conns[fd];
            c.fd = fd;
            c.peer = peer;
            toIdle(c);
            watch(fd, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD);
        }
    }

    void readSome(Conn &c)
    {
        char buf[16384];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                // The bytes are dropped and not counted against the budget; reading them only
                // serves to let the client receive its answer.
                if (c.phase == Phase::Drain)
                    continue;
                // Request bytes held for all connections are bounded, so that many large
                // bodies arriving at once cannot exhaust the memory.
                if (buffered + static_cast<size_t>(n) > static_cast<size_t>(settings.maxBufferedBytes)) {
                    answerNow(c, refusal("http", {}, QString::fromLatin1(errc::Request),
                                         QStringLiteral("Servidor de aplicação ocupado recebendo outras "
                                                        "requisições; tente novamente."),
                                         503));
                    return;
                }
                c.in.append(buf, static_cast<size_t>(n));
                // held and buffered grow together with in, the balance that release and closeConn
                // rely on.
                c.held += static_cast<size_t>(n);
                buffered += static_cast<size_t>(n);
                // The header time starts at the first byte and is not renewed by later ones, so
                // headers sent a byte at a time do not win more time.
                if (c.phase == Phase::Idle) {
                    c.phase = Phase::Head;
                    c.since = Clock::now();
                    c.deadline = c.since + std::chrono::seconds(settings.headerSeconds);
                }
                // That is 65536 bytes. What is still in the socket raises a new event in the next
                // turn, and other connections get their share in between.
                if (c.in.size() >= sizeof buf * 4)
                    break; // let parse() look before more piles up
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            // A read error closes at once. So does the end of input while draining: the client has
            // closed its side and the answer was sent before.
            if (n < 0 || c.phase == Phase::Drain) {
                closeConn(c.fd);
                return;
            }
            // The client has sent all it will: answer what arrived whole, then close.
            const int fd = c.fd;
            // parse may answer and close the connection, so c must not be used after it. The
            // socket number was kept for looking the connection up again.
            c.closeAfter = true;
            parse(c);
            auto it = conns.find(fd);
            // In these phases no whole request is being served, and none can be completed any
            // more. A connection in Busy, Write or Drain goes on until its answer is out.
            if (it != conns.end() && (it->second.phase == Phase::Idle || it->second.phase == Phase::Head ||
                                      it->second.phase == Phase::Body))
                closeConn(fd);
            return;
        }
        if (c.phase == Phase::Drain)
            return;
        parse(c);
    }

    // Reads the request line and headers when they are all here (httprequest.h), then the body
    // as it comes.
    void parse(Conn &c)
    {
        if (c.phase == Phase::Idle && !c.in.empty()) {
            c.phase = Phase::Head;
            c.since = Clock::now();
            c.deadline = c.since + std::chrono::seconds(settings.headerSeconds);
        }
        if (c.phase == Phase::Head) {
            HttpRead head = readRequestHead(c.in, limits);
            if (head.state == HttpRead::State::Incomplete)
                return;
            if (head.state == HttpRead::State::Refused) {
                const HttpRefusal &r = head.refusal;
                answerNow(c, refusal("http", r.logMethod, r.code, r.message, r.status));
                return;
            }
            c.req = std::move(head.request);
            c.closeAfter = c.closeAfter || !c.req.keepAlive;
            c.bodyNeed = c.req.length;
            if (c.req.expectContinue && c.bodyNeed > 0) {
                static const char cont[] = "HTTP/1.1 100 Continue\r\n\r\n";
                [[maybe_unused]] const ssize_t n =
                    ::send(c.fd, cont, sizeof cont - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            c.in.erase(0, head.consumed);
            release(c);
            c.phase = Phase::Body;
            c.since = Clock::now();
            c.deadline = rateDeadline(c.since, 0);
        }
        if (c.phase == Phase::Body) {
            if (c.in.size() < c.bodyNeed) {
                c.deadline = std::max(c.deadline, rateDeadline(c.since, c.in.size()));
                return;
            }
            c.req.body = QByteArray(c.in.data(), static_cast<qsizetype>(c.bodyNeed));
            c.in.erase(0, c.bodyNeed);
            release(c);
            dispatch(c);
        }
    }

    // A complete request: to the pool that serves it, or answered here when it needs no worker.
    void dispatch(Conn &c)
    {
        const std::string route = c.req.method + " " + c.req.path;
        c.phase = Phase::Busy;
        epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
        const int fd = c.fd;
        // The last request the connection takes: its answer says so.
        c.closeAfter = c.closeAfter || c.served + 1 >= settings.maxRequestsPerConnection;
        const bool close = c.closeAfter;
        // A call over HTTP/1.1 may be answered while it is written (chunked).
        std::shared_ptr<ChunkedSender> stream;
        if (!pages && route == "POST /call" && c.req.http11) {
            stream = std::make_shared<ChunkedSender>(fd, close, [this](std::shared_ptr<ChunkedSender> s) {
                {
                    std::lock_guard lock(doneMutex);
                    streamed.push_back(std::move(s));
                }
                wake();
            });
            c.stream = stream;
        }
        auto finish = [this, fd, close, stream](Answer a) {
            if (stream && stream->started()) {
                stream->finish(std::move(a.body), a.status == 200);
                --busy;
                wake();
                return;
            }
            rdm::ReplyBody bytes = responseBytes(a.status, std::move(a.body), close, a.extra, a.contentType);
            {
                std::lock_guard lock(doneMutex);
                done.emplace_back(fd, std::move(bytes));
            }
            --busy;
            wake();
        };
        auto run = [finish](std::function<Answer()> f) {
            return [finish, f = std::move(f)] {
                Answer a;
                try {
                    a = f();
                } catch (const std::exception &) {
                    a = {500, encodeErrorBody(QString::fromLatin1(errc::Internal),
                                              QStringLiteral("Erro interno do servidor de aplicação."))};
                }
                finish(std::move(a));
            };
        };
        // Answered here, without a worker: the socket is watched again for the answer.
        auto answerHere = [this, &c, close](Answer a, const std::string &extraHeaders = {}) {
            watch(c.fd, EPOLLOUT, EPOLL_CTL_ADD);
            answer(c, responseBytes(a.status, std::move(a.body), close, extraHeaders), close);
        };
        HttpRequest req = std::move(c.req);
        c.req = HttpRequest{};
        std::function<Answer()> f;
        if (pages) {
            f = [this, req, peer = clientAddress(c.peer, req.forwardedFor)] {
                PageAnswer p = pages(req, peer);
                // An empty body is no bytes at all (a redirect's).
                Answer a{p.status, p.body.isEmpty() ? rdm::ReplyBody() : rdm::ReplyBody(p.body)};
                a.extra = std::move(p.headers);
                a.contentType = std::move(p.contentType);
                return a;
            };
        } else if (route == "POST /login") {
            const std::string peer = clientAddress(c.peer, req.forwardedFor);
            ++busy;
            if (!loginPool->post(run([this, req, peer] { return login(req, peer); }))) {
                --busy;
                answerHere(refusal(
                    "login", {}, QString::fromLatin1(errc::Login),
                    QStringLiteral("Servidor de aplicação ocupado com outros logins; tente novamente."),
                    503));
            }
            return;
        } else if (route == "POST /call")
            f = [this, req, sink = stream.get()] { return call(req, sink); };
        else if (route == "POST /logout")
            f = [this, req] {
                dispatcher->logout(bearerToken(req.authorization));
                return Answer{200, QByteArrayLiteral("{}")};
            };
        else if (route == "GET /health")
            f = [this] { return health(); };
        if (!f) {
            answerHere(refusal("http", QString::fromStdString(route).left(80),
                               QString::fromLatin1(errc::Request),
                               QStringLiteral("Endereço desconhecido no servidor de aplicação: %1.")
                                   .arg(QString::fromStdString(req.path).left(80)),
                               404));
            return;
        }
        ++busy;
        if (!workPool->post(run(std::move(f)))) {
            // Every worker is taken and the queue is full: the client tries again later rather
            // than waiting behind calls the server cannot start.
            --busy;
            if (stream)
                c.stream.reset();
            answerHere(refusal("http", QString::fromStdString(route).left(80),
                               QString::fromLatin1(errc::Busy),
                               QStringLiteral("Não foi possível atender a chamada agora: servidor "
                                              "ocupado, tente novamente em alguns segundos."),
                               503),
                       "Retry-After: " + std::to_string(kRetryAfter) + "\r\n");
        }
    }

    void takeAnswers()
    {
        std::vector<std::pair<int, rdm::ReplyBody>> ready;
        std::vector<std::shared_ptr<ChunkedSender>> news;
        {
            std::lock_guard lock(doneMutex);
            ready.swap(done);
            news.swap(streamed);
        }
        for (const auto &s : news)
            takePieces(s);
        for (auto &[fd, bytes] : ready) {
            auto it = conns.find(fd);
            if (it == conns.end() || it->second.phase != Phase::Busy)
                continue;
            it->second.stream.reset(); // answered whole
            watch(fd, EPOLLOUT, EPOLL_CTL_ADD);
            answer(it->second, std::move(bytes), false);
        }
    }

    // The new pieces of a streamed answer; the first turns the connection to sending.
    void takePieces(const std::shared_ptr<ChunkedSender> &s)
    {
        ChunkedSender::Taken t = s->takeNew();
        auto it = conns.find(s->fd());
        if (it == conns.end() || it->second.stream != s)
            return; // the connection went away, and the stream with it
        Conn &c = it->second;
        if (c.phase != Phase::Busy && c.phase != Phase::Stream)
            return;
        watch(c.fd, EPOLLOUT, c.phase == Phase::Busy ? EPOLL_CTL_ADD : EPOLL_CTL_MOD);
        c.phase = Phase::Stream;
        for (rdm::ReplyBody &p : t.pieces)
            enqueue(c, std::move(p));
        if (t.ended) {
            c.phase = Phase::Write;
            c.closeAfter = c.closeAfter || t.cut;
        }
        writeSome(c);
    }

    void sweep()
    {
        if (listenPaused) {
            // Listening again without knowing whether descriptors are free is fine: if accepting
            // still fails, acceptAll pauses once more.
            listenPaused = false;
            watch(listenFd, EPOLLIN, EPOLL_CTL_ADD);
        }
        const auto now = Clock::now();
        // Collected first, because closeConn erases from conns and must not do so while the loop
        // walks through it.
        std::vector<int> late;
        for (auto &[fd, c] : conns)
            if (c.phase != Phase::Busy && now > c.deadline)
                late.push_back(fd);
        for (int fd : late) {
            Conn &c = conns[fd];
            // Only a client in the middle of a request is told why. An idle connection, or one
            // that does not take its answer, is closed without a word.
            if (c.phase == Phase::Head || c.phase == Phase::Body)
                sendParting(fd, 408,
                            QStringLiteral("A requisição não chegou a tempo ao servidor de aplicação."));
            closeConn(fd);
        }
    }

    void loop()
    {
        std::vector<epoll_event> events(256);
        auto lastSweep = Clock::now();
        while (!stopRequested) {
            const int n = epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), 100);
            for (int i = 0; i < n; ++i) {
                const int fd = events[static_cast<size_t>(i)].data.fd;
                const uint32_t ev = events[static_cast<size_t>(i)].events;
                if (fd == listenFd) {
                    acceptAll();
                    continue;
                }
                if (fd == wakeFd) {
                    uint64_t v;
                    [[maybe_unused]] const ssize_t r = ::read(wakeFd, &v, sizeof v);
                    continue;
                }
                auto it = conns.find(fd);
                if (it == conns.end())
                    continue;
                Conn &c = it->second;
                if ((c.phase == Phase::Write || c.phase == Phase::Stream) && (ev & EPOLLOUT))
                    writeSome(c);
                else if (c.phase == Phase::Stream) {
                    if (ev & (EPOLLHUP | EPOLLERR))
                        closeConn(fd); // the client is gone while its answer is written
                } else if (ev & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
                    readSome(c);
            }
            takeAnswers();
            const auto now = Clock::now();
            if (now - lastSweep > std::chrono::milliseconds(100)) {
                lastSweep = now;
                sweep();
            }
        }
        // Running calls end and are answered; then every connection closes.
        ::close(listenFd);
        listenFd = -1;
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (busy > 0 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        workPool.reset();
        loginPool.reset();
        takeAnswers();
        for (int i = 0; i < 50; ++i) {
            // By socket: a write that fails closes its connection.
            std::vector<int> writing;
            for (auto &[fd, c] : conns)
                if (c.phase == Phase::Write)
                    writing.push_back(fd);
            for (int fd : writing)
                writeSome(conns[fd]);
            if (std::none_of(conns.begin(), conns.end(),
                             [](const auto &e) { return e.second.phase == Phase::Write; }))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<int> all;
        for (auto &[fd, c] : conns)
            all.push_back(fd);
        for (int fd : all)
            closeConn(fd);
    }

    std::unique_ptr<WorkPool> workPool;
    std::unique_ptr<WorkPool> loginPool;
};

HttpFront::HttpFront(rdm::Dispatcher &dispatcher, const ServerSettings &settings)
    : d(std::make_unique<Impl>(&dispatcher, PageHandler{}, settings))
{
    dispatcher.setLogger([this](const rdm::CallLog &l) { d->log(l); });
    dispatcher.setMaxConcurrentLogins(settings.loginThreads);
}

HttpFront::HttpFront(PageHandler pages, const ServerSettings &settings)
    : d(std::make_unique<Impl>(nullptr, std::move(pages), settings))
{
}

HttpFront::~HttpFront()
{
    stop();
    if (d->dispatcher)
        d->dispatcher->setLogger({});
}

void HttpFront::setLogSink(std::function<void(const QString &)> sink)
{
    d->logWriter.setSink(std::move(sink));
}

void HttpFront::flushLog()
{
    d->logWriter.flush();
}

int HttpFront::bind()
{
    const std::string host = d->settings.address.toStdString();
    sockaddr_storage addr{};
    socklen_t len = 0;
    int family = AF_INET;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&addr);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&addr);
    // inet_pton reads numeric addresses only, so this one name is translated by hand. Other host
    // names are refused, not looked up.
    const std::string h = host == "localhost" ? "127.0.0.1" : host;
    if (inet_pton(AF_INET, h.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(d->settings.port));
        len = sizeof *v4;
    } else if (inet_pton(AF_INET6, h.c_str(), &v6->sin6_addr) == 1) {
        family = AF_INET6;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(d->settings.port));
        len = sizeof *v6;
    } else {
        throw std::runtime_error("cannot listen on " + host + ": not a numeric address");
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("cannot listen on " + host + ": " + std::strerror(errno));
    const int one = 1;
    // Lets a restarted server take its port again while old connections still linger in the
    // system.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        // Kept before close, which may change errno and so hide the real reason.
        const int e = errno;
        ::close(fd);
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(d->settings.port) + ": " +
                                 std::strerror(e));
    }
    sockaddr_storage bound{};
    socklen_t blen = sizeof bound;
    // With port 0 in the settings the system picks a free one, and this is how the caller learns
    // which.
    getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &blen);
    m_port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in *>(&bound)->sin_port
                                     : reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port);
    d->listenFd = fd;
    return m_port;
}

void HttpFront::run()
{
    if (d->listenFd < 0)
        bind();
    d->epollFd = epoll_create1(EPOLL_CLOEXEC);
    d->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d->epollFd < 0 || d->wakeFd < 0)
        throw std::runtime_error(std::string("cannot start the server loop: ") + std::strerror(errno));
    d->workPool = std::make_unique<WorkPool>(d->settings.threads, d->settings.callQueue);
    d->loginPool = std::make_unique<WorkPool>(d->settings.loginThreads, d->settings.loginQueue);
    d->watch(d->listenFd, EPOLLIN, EPOLL_CTL_ADD);
    d->watch(d->wakeFd, EPOLLIN, EPOLL_CTL_ADD);
    d->isRunning = true;
    d->loop();
    d->isRunning = false;
}

bool HttpFront::running() const
{
    return d->isRunning;
}

// False means the loop is not running yet, or no longer, and nothing was done; a caller that stops
// early has to try again. Once a stop is accepted, later calls just give true. The request is
// never cleared, so a front serves one run only.
bool HttpFront::stop()
{
    std::lock_guard lock(d->stopMutex);
    if (d->stopIssued)
        return true;
    if (!d->isRunning)
        return false;
    d->stopRequested = true;
    // Ends the current epoll_wait, so the loop sees the request at once instead of after its
    // timeout.
    d->wake();
    d->stopIssued = true;
    return true;
}

} // namespace sup::server
