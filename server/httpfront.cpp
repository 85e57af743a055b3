#include "server/httpfront.h"

#include "db/sql.h"
#include "rdm/sessions.h"
#include "store/store.h"
#include "wire/wire.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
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
#include <vector>

namespace sup::server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kJson = "application/json; charset=utf-8";
constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr int kMaxRequestsPerConnection = 100000;
constexpr auto kDrainTime = std::chrono::seconds(2);

// The token exactly as sent: "Bearer " and 64 lower-case hexadecimal digits, nothing around
// them but the header's own surrounding blanks. Anything else (escapes, NUL, inner blanks) is
// no token at all, so the session check refuses it.
QString bearerToken(const std::string &h)
{
    static const std::string prefix = "Bearer ";
    if (h.size() != prefix.size() + 64 || h.compare(0, prefix.size(), prefix) != 0)
        return h.empty() ? QString() : QStringLiteral("-");
    for (size_t i = prefix.size(); i < h.size(); ++i) {
        const char c = h[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return QStringLiteral("-");
    }
    return QString::fromLatin1(h.c_str() + prefix.size(), 64);
}

const char *reasonOf(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return status >= 500 ? "Internal Server Error" : "Error";
    }
}

// The status line and headers; framing is the Content-Length or Transfer-Encoding header.
std::string headOf(int status, const std::string &framing, bool close)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\nContent-Type: " + kJson +
           "\r\n" + framing +
           (close ? "\r\nConnection: close\r\n\r\n" : "\r\nConnection: keep-alive\r\n\r\n");
}

// The answer as it leaves: the head written into the room in front of the body, which is not
// copied again.
rdm::ReplyBody responseBytes(int status, rdm::ReplyBody body, bool close)
{
    body.prepend(headOf(status, "Content-Length: " + std::to_string(body.bodySize()), close));
    return body;
}

// The size line of a chunk, in hexadecimal.
std::string chunkSize(size_t n)
{
    char hex[32];
    return std::string(hex, static_cast<size_t>(std::snprintf(hex, sizeof hex, "%zx", n)));
}

// A call's answer sent while the method writes it (docs/protocol.md, HTTP): the worker hands
// each piece of the body over as it is written, and the loop sends them in order, one chunk
// each. The worker never waits for the client: pieces queue here while it is slow, at most the
// whole body, as a body sent at the end would cost. Pieces sent go back to the worker to be
// written into again.
class Stream final : public rdm::PieceSink, public std::enable_shared_from_this<Stream>
{
public:
    static constexpr size_t kPieceBytes = 512 * 1024;
    // Room of a buffer: a piece and the end of the row that takes it past kPieceBytes.
    static constexpr size_t kBufferBytes = kPieceBytes + kPieceBytes / 8;
    static constexpr size_t kSpares = 4;

    // tell: called with the stream when the loop has something new to take (any thread).
    Stream(int fd, bool close, std::function<void(std::shared_ptr<Stream>)> tell)
        : m_fd(fd), m_close(close), m_tell(std::move(tell))
    {
    }
    int fd() const { return m_fd; }

    // --- the worker's side ---

    size_t pieceBytes() const override { return kPieceBytes; }
    // The first piece goes with the head; each piece is one chunk, its size line in the room
    // in front of it. The CRLF that ends a chunk goes in front of the next one.
    void take(rdm::ReplyBody piece) override
    {
        const std::string size = chunkSize(piece.bodySize()) + "\r\n";
        piece.prepend(m_started ? "\r\n" + size : headOf(200, "Transfer-Encoding: chunked", m_close) + size);
        m_started = true;
        push(std::move(piece), false, false);
    }
    rdm::ReplyBody fresh() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_spare.empty()) {
                rdm::ReplyBody b = std::move(m_spare.back());
                m_spare.pop_back();
                return b;
            }
        }
        rdm::ReplyBody b;
        b.reserve(kBufferBytes);
        return b;
    }
    // True once the head has gone: the answer can only go on as this stream.
    bool started() const { return m_started; }
    // The end of the answer, as its last chunk and then the empty chunk that ends it: whole, the
    // rest of the body; failed midway, a NUL byte and the error body in place of the rest. No
    // JSON text holds a NUL, so no client takes the cut body for a whole one, and a client that
    // knows the mark shows the error. The connection then closes. (Ending the answer by closing
    // alone is not enough: Qt's client waits for its time limit on a chunked answer that stops.)
    void finish(rdm::ReplyBody rest, bool whole)
    {
        if (!whole) {
            rdm::ReplyBody marked;
            marked.append('\0');
            marked.append(rest.body(), rest.bodySize());
            rest = std::move(marked);
        }
        if (rest.bodySize() > 0)
            rest.prepend("\r\n" + chunkSize(rest.bodySize()) + "\r\n");
        rest.append(std::string_view("\r\n0\r\n\r\n"));
        push(std::move(rest), true, !whole);
    }

    // --- the loop's side ---

    struct Taken
    {
        std::deque<rdm::ReplyBody> pieces;
        bool ended = false;
        bool cut = false;
    };
    Taken takeNew()
    {
        std::lock_guard lock(m_mutex);
        Taken t;
        t.pieces.swap(m_queue);
        t.ended = m_ended;
        t.cut = m_cut;
        m_told = false;
        return t;
    }
    // A piece sent: its buffer goes back to the worker while it writes.
    void sent(rdm::ReplyBody piece)
    {
        std::lock_guard lock(m_mutex);
        if (!m_ended && !m_dropped && m_spare.size() < kSpares) {
            piece.reuse();
            m_spare.push_back(std::move(piece));
        }
    }
    // The connection is gone: what is queued and whatever comes later is dropped.
    void drop()
    {
        std::lock_guard lock(m_mutex);
        m_dropped = true;
        m_queue.clear();
        m_spare.clear();
    }

private:
    void push(rdm::ReplyBody bytes, bool ended, bool cut)
    {
        bool tell = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_dropped)
                return;
            m_queue.push_back(std::move(bytes));
            m_ended = ended;
            m_cut = cut;
            tell = !m_told;
            m_told = true;
        }
        if (tell)
            m_tell(shared_from_this());
    }

    const int m_fd;
    const bool m_close;
    const std::function<void(std::shared_ptr<Stream>)> m_tell;
    bool m_started = false; // the worker's own

    std::mutex m_mutex;
    std::deque<rdm::ReplyBody> m_queue;
    std::vector<rdm::ReplyBody> m_spare;
    bool m_ended = false;
    bool m_cut = false;
    bool m_dropped = false;
    bool m_told = false; // the loop has been told and has not taken the queue since
};

// A last answer before the server closes the connection, sent once without waiting: the
// client may get it or not.
void sendParting(int fd, int status, const QString &message)
{
    const rdm::ReplyBody r = responseBytes(
        status, rdm::ReplyBody(encodeErrorBody(QString::fromLatin1(errc::Request), message)), true);
    [[maybe_unused]] const ssize_t n = ::send(fd, r.data(), r.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trimBlanks(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// A fixed set of threads and a queue of jobs, bounded when maxQueue > 0.
class Pool
{
public:
    Pool(int threads, int maxQueue) : m_maxQueue(maxQueue)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~Pool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        for (auto &t : m_threads)
            t.join();
    }
    // False when the queue is full.
    bool post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_maxQueue > 0 && static_cast<int>(m_jobs.size()) >= m_maxQueue)
                return false;
            m_jobs.push_back(std::move(job));
        }
        m_cv.notify_one();
        return true;
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }
    int m_maxQueue;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

struct Request
{
    std::string method;
    std::string path;
    std::string authorization;
    bool http11 = false;
    QByteArray body;
};

struct Answer
{
    Answer() = default;
    Answer(int s, QByteArrayView b) : status(s), body(b) {}
    Answer(int s, rdm::ReplyBody b) : status(s), body(std::move(b)) {}
    int status = 200;
    rdm::ReplyBody body;
};

// Busy: a worker runs the request; Stream: it does, and the answer's first pieces are leaving.
enum class Phase { Idle, Head, Body, Busy, Stream, Write, Drain };

struct Conn
{
    int fd = -1;
    std::string peer;
    Phase phase = Phase::Idle;
    std::string in;
    std::deque<rdm::ReplyBody> out; // sent in order
    size_t outPos = 0;              // bytes of out.front() sent
    size_t outBytes = 0;            // bytes queued since `since`
    std::shared_ptr<Stream> stream; // of the answer under way, when it is streamed
    Clock::time_point since;        // start of the phase; of the sending while writing
    Clock::time_point deadline;
    size_t bodyNeed = 0;
    int served = 0;
    bool closeAfter = false;
    size_t held = 0; // bytes of in counted against the front's buffer budget
    Request req;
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
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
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
    rdm::Dispatcher &dispatcher;
    ServerSettings settings;
    std::mutex logMutex;
    std::function<void(const QString &)> sink;
    rdm::LoginThrottle addressThrottle;

    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    std::atomic<bool> isRunning{false};
    std::atomic<bool> stopRequested{false};
    std::mutex stopMutex;
    bool stopIssued = false;

    std::unordered_map<int, Conn> conns;
    std::unordered_map<std::string, int> perAddress;
    std::mutex doneMutex;
    std::vector<std::pair<int, rdm::ReplyBody>> done; // answers of the workers, by socket
    std::vector<std::shared_ptr<Stream>> streamed;    // streams with something new for the loop
    std::atomic<int> busy{0};
    bool listenPaused = false;
    size_t buffered = 0; // request bytes held for all connections (the loop's own)

    Impl(rdm::Dispatcher &d, const ServerSettings &s)
        : dispatcher(d), settings(s),
          addressThrottle(s.loginFailuresPerAddress, std::chrono::seconds(60), {}, std::chrono::seconds(60))
    {
    }
    ~Impl()
    {
        for (int fd : {listenFd, epollFd, wakeFd})
            if (fd >= 0)
                ::close(fd);
    }

    void log(const rdm::CallLog &l)
    {
        std::lock_guard lock(logMutex);
        if (sink)
            sink(formatLogLine(l));
    }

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
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    // --- the handlers (worker threads) ---

    Answer health()
    {
        try {
            const QVariant one = scalar(dispatcher.store().connection(), QStringLiteral("SELECT 1"));
            const QByteArray body = QStringLiteral("{\"status\":\"ok\",\"server\":\"%1\",\"schema\":%2}")
                                        .arg(QString::fromLatin1(rdm::ServerName))
                                        .arg(dispatcher.store().schemaVersion())
                                        .toUtf8();
            return {one.toInt() == 1 ? 200 : 503, body};
        } catch (const std::exception &) {
            return {503, encodeErrorBody(QString::fromLatin1(errc::Database),
                                         QStringLiteral("Banco de dados indisponível."))};
        }
    }

    Answer login(const Request &req, const std::string &peer)
    {
        LoginRequest lr;
        try {
            lr = decodeLoginRequest(req.body);
        } catch (const WireError &e) {
            return refusal("login", {}, e.code(), e.message());
        }
        const LoginReply reply = dispatcher.login(lr.operador, lr.password);
        if (!reply.ok && reply.errorCode == QLatin1String(errc::Login))
            addressThrottle.failed(QString::fromStdString(peer));
        return {reply.ok ? 200 : httpStatusFor(reply.errorCode), encodeLoginReply(reply)};
    }

    Answer call(const Request &req, rdm::PieceSink *pieces)
    {
        CallRequest call;
        try {
            call = decodeCallRequest(req.body);
        } catch (const WireError &e) {
            return refusal("call", {}, e.code(), e.message());
        }
        try {
            rdm::EncodedReply reply = dispatcher.callEncoded(bearerToken(req.authorization), call, pieces);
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
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = fd;
        epoll_ctl(epollFd, op, fd, &ev);
    }

    // Gives back the budget of bytes that have left the connection's buffer.
    void release(Conn &c)
    {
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
        c.req = Request{};
    }

    Clock::time_point rateDeadline(const Clock::time_point since, size_t bytes) const
    {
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
        if (c.closeAfter || c.served >= kMaxRequestsPerConnection || stopRequested) {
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
            if (static_cast<int>(conns.size()) >= settings.maxConnections ||
                perAddress[peer] >= settings.maxPerAddress) {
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
                c.held += static_cast<size_t>(n);
                buffered += static_cast<size_t>(n);
                if (c.phase == Phase::Idle) {
                    c.phase = Phase::Head;
                    c.since = Clock::now();
                    c.deadline = c.since + std::chrono::seconds(settings.headerSeconds);
                }
                if (c.in.size() >= sizeof buf * 4)
                    break; // let parse() look before more piles up
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n < 0 || c.phase == Phase::Drain) {
                closeConn(c.fd);
                return;
            }
            // The client has sent all it will: answer what arrived whole, then close.
            const int fd = c.fd;
            c.closeAfter = true;
            parse(c);
            auto it = conns.find(fd);
            if (it != conns.end() && (it->second.phase == Phase::Idle || it->second.phase == Phase::Head ||
                                      it->second.phase == Phase::Body))
                closeConn(fd);
            return;
        }
        if (c.phase == Phase::Drain)
            return;
        parse(c);
    }

    Answer badRequest(const QString &message, int status = 400)
    {
        return refusal("http", {}, QString::fromLatin1(errc::Request), message, status);
    }

    // Reads the request line and headers when they are all here, then the body as it comes.
    void parse(Conn &c)
    {
        if (c.phase == Phase::Idle && !c.in.empty()) {
            c.phase = Phase::Head;
            c.since = Clock::now();
            c.deadline = c.since + std::chrono::seconds(settings.headerSeconds);
        }
        if (c.phase == Phase::Head) {
            const size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (c.in.size() > kMaxHeaderBytes)
                    answerNow(c, badRequest(QStringLiteral("Cabeçalho da requisição grande demais."), 431));
                return;
            }
            if (end > kMaxHeaderBytes) {
                answerNow(c, badRequest(QStringLiteral("Cabeçalho da requisição grande demais."), 431));
                return;
            }
            if (!readHead(c, c.in.substr(0, end)))
                return;
            c.in.erase(0, end + 4);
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

    // Gives false when it has answered already (a refusal).
    bool readHead(Conn &c, const std::string &head)
    {
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const size_t s1 = first.find(' ');
        const size_t s2 = s1 == std::string::npos ? s1 : first.find(' ', s1 + 1);
        // Visible characters only (the method and path reach the log), and no bare CR or LF
        // anywhere in the head: a line break that is not CRLF could hide a header.
        const bool visible =
            std::all_of(first.begin(), first.end(), [](char ch) { return ch >= 0x20 && ch < 0x7f; });
        const bool bareBreak =
            std::count(head.begin(), head.end(), '\n') != std::count(head.begin(), head.end(), '\r');
        if (!visible || bareBreak || s2 == std::string::npos ||
            first.find(' ', s2 + 1) != std::string::npos) {
            answerNow(c, badRequest(QStringLiteral("Linha de requisição HTTP inválida.")));
            return false;
        }
        c.req.method = first.substr(0, s1);
        std::string target = first.substr(s1 + 1, s2 - s1 - 1);
        const std::string version = first.substr(s2 + 1);
        if (version != "HTTP/1.1" && version != "HTTP/1.0") {
            answerNow(c, badRequest(QStringLiteral("Versão de HTTP não aceita.")));
            return false;
        }
        c.req.path = target.substr(0, target.find('?'));
        c.req.http11 = version == "HTTP/1.1";
        bool keepAlive = c.req.http11;
        bool lengthSeen = false;
        bool expectContinue = false;
        std::string length;
        while (lineEnd != std::string::npos) {
            const size_t from = lineEnd + 2;
            lineEnd = head.find("\r\n", from);
            const std::string line =
                head.substr(from, lineEnd == std::string::npos ? std::string::npos : lineEnd - from);
            const size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0 || line[0] == ' ' || line[0] == '\t' ||
                line.find_first_of(" \t") < colon) {
                answerNow(c, badRequest(QStringLiteral("Cabeçalho HTTP inválido.")));
                return false;
            }
            const std::string name = lower(line.substr(0, colon));
            const std::string value = trimBlanks(line.substr(colon + 1));
            if (name == "content-length") {
                if (lengthSeen && value != length) {
                    answerNow(c,
                              badRequest(QStringLiteral("Content-Length repetido com valores diferentes.")));
                    return false;
                }
                lengthSeen = true;
                length = value;
            } else if (name == "transfer-encoding") {
                answerNow(c, badRequest(QStringLiteral("Transfer-Encoding não aceito; envie Content-Length."),
                                        411));
                return false;
            } else if (name == "authorization") {
                c.req.authorization = value;
            } else if (name == "connection") {
                const std::string v = lower(value);
                if (v.find("close") != std::string::npos)
                    keepAlive = false;
                else if (v.find("keep-alive") != std::string::npos)
                    keepAlive = true;
            } else if (name == "expect") {
                if (lower(value) != "100-continue") {
                    answerNow(c, badRequest(QStringLiteral("Expect não aceito."), 417));
                    return false;
                }
                expectContinue = true;
            }
        }
        c.closeAfter = c.closeAfter || !keepAlive;
        c.bodyNeed = 0;
        if (lengthSeen) {
            // Digits only: a sign, blanks inside or a number too long is malformed.
            if (length.empty() || length.size() > 18 ||
                length.find_first_not_of("0123456789") != std::string::npos) {
                answerNow(c, badRequest(QStringLiteral("Content-Length inválido.")));
                return false;
            }
            const qint64 n = std::stoll(length);
            if (n > settings.maxRequestBytes) {
                answerNow(c, refusal("http", QString::fromStdString(c.req.method + " " + c.req.path).left(80),
                                     QString::fromLatin1(errc::TooLarge),
                                     QStringLiteral(
                                         "Requisição maior que o limite do servidor de aplicação (%1 bytes).")
                                         .arg(settings.maxRequestBytes)));
                return false;
            }
            c.bodyNeed = static_cast<size_t>(n);
        } else if (c.req.method == "POST") {
            answerNow(c, badRequest(QStringLiteral("Requisição sem Content-Length."), 411));
            return false;
        }
        if (expectContinue && c.bodyNeed > 0) {
            static const char cont[] = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] const ssize_t n =
                ::send(c.fd, cont, sizeof cont - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        return true;
    }

    // A complete request: to the pool that serves it, or answered here when it needs no worker.
    void dispatch(Conn &c)
    {
        const std::string route = c.req.method + " " + c.req.path;
        c.phase = Phase::Busy;
        epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
        const int fd = c.fd;
        const bool close = c.closeAfter;
        // A call over HTTP/1.1 may be answered while it is written (chunked).
        std::shared_ptr<Stream> stream;
        if (route == "POST /call" && c.req.http11) {
            stream = std::make_shared<Stream>(fd, close, [this](std::shared_ptr<Stream> s) {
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
            rdm::ReplyBody bytes = responseBytes(a.status, std::move(a.body), close);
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
        auto answerHere = [this, &c, close](Answer a) {
            watch(c.fd, EPOLLOUT, EPOLL_CTL_ADD);
            answer(c, responseBytes(a.status, std::move(a.body), close), close);
        };
        Request req = std::move(c.req);
        c.req = Request{};
        if (route == "POST /login") {
            const std::string peer = c.peer;
            if (addressThrottle.locked(QString::fromStdString(peer))) {
                answerHere(refusal(
                    "login", {}, QString::fromLatin1(errc::Login),
                    QStringLiteral(
                        "Tentativas de login inválidas demais deste endereço; tente novamente em um minuto."),
                    429));
                return;
            }
            ++busy;
            if (!loginPool->post(run([this, req, peer] { return login(req, peer); }))) {
                --busy;
                answerHere(refusal(
                    "login", {}, QString::fromLatin1(errc::Login),
                    QStringLiteral("Servidor de aplicação ocupado com outros logins; tente novamente."),
                    503));
            }
            return;
        }
        std::function<Answer()> f;
        if (route == "POST /call")
            f = [this, req, sink = stream.get()] { return call(req, sink); };
        else if (route == "POST /logout")
            f = [this, req] {
                dispatcher.logout(bearerToken(req.authorization));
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
        workPool->post(run(std::move(f)));
    }

    void takeAnswers()
    {
        std::vector<std::pair<int, rdm::ReplyBody>> ready;
        std::vector<std::shared_ptr<Stream>> news;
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
    void takePieces(const std::shared_ptr<Stream> &s)
    {
        Stream::Taken t = s->takeNew();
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
            listenPaused = false;
            watch(listenFd, EPOLLIN, EPOLL_CTL_ADD);
        }
        const auto now = Clock::now();
        std::vector<int> late;
        for (auto &[fd, c] : conns)
            if (c.phase != Phase::Busy && now > c.deadline)
                late.push_back(fd);
        for (int fd : late) {
            Conn &c = conns[fd];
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

    std::unique_ptr<Pool> workPool;
    std::unique_ptr<Pool> loginPool;
};

HttpFront::HttpFront(rdm::Dispatcher &dispatcher, const ServerSettings &settings)
    : d(std::make_unique<Impl>(dispatcher, settings))
{
    d->sink = [](const QString &line) {
        const QByteArray b = line.toUtf8() + '\n';
        std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
        std::fflush(stderr);
    };
    dispatcher.setLogger([this](const rdm::CallLog &l) { d->log(l); });
    dispatcher.setMaxConcurrentLogins(settings.loginThreads);
}

HttpFront::~HttpFront()
{
    stop();
    d->dispatcher.setLogger({});
}

void HttpFront::setLogSink(std::function<void(const QString &)> sink)
{
    std::lock_guard lock(d->logMutex);
    d->sink = std::move(sink);
}

int HttpFront::bind()
{
    const std::string host = d->settings.address.toStdString();
    sockaddr_storage addr{};
    socklen_t len = 0;
    int family = AF_INET;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&addr);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&addr);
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
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int e = errno;
        ::close(fd);
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(d->settings.port) + ": " +
                                 std::strerror(e));
    }
    sockaddr_storage bound{};
    socklen_t blen = sizeof bound;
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
    d->workPool = std::make_unique<Pool>(d->settings.threads, 0);
    d->loginPool = std::make_unique<Pool>(d->settings.loginThreads, d->settings.loginQueue);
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

bool HttpFront::stop()
{
    std::lock_guard lock(d->stopMutex);
    if (d->stopIssued)
        return true;
    if (!d->isRunning)
        return false;
    d->stopRequested = true;
    d->wake();
    d->stopIssued = true;
    return true;
}

} // namespace sup::server
