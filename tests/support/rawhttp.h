#pragma once
// A bare HTTP/1.1 client over one loopback socket, for tests and benchmarks that need what a
// library client hides: half-sent requests, exact headers, a chosen source address in 127/8,
// answers read one by one on a kept-alive connection, chunked answers with their chunks.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace sup::test {

class RawHttp
{
public:
    // Connects to 127.0.0.1:port, from the loopback address `from` when given ("127.0.0.2"),
    // with a receive buffer of receiveBuffer bytes when given (a client that reads nothing
    // then holds little of an answer).
    explicit RawHttp(int port, const char *from = nullptr, int receiveBuffer = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        const int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (receiveBuffer > 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (from) {
            sockaddr_in src{};
            src.sin_family = AF_INET;
            inet_pton(AF_INET, from, &src.sin_addr);
            if (::bind(m_fd, reinterpret_cast<sockaddr *>(&src), sizeof src) != 0) {
                close();
                return;
            }
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            close();
    }
    ~RawHttp() { close(); }
    RawHttp(const RawHttp &) = delete;
    RawHttp &operator=(const RawHttp &) = delete;

    bool connected() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool send(const std::string &bytes)
    {
        size_t at = 0;
        while (m_fd >= 0 && at < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += static_cast<size_t>(n);
        }
        return m_fd >= 0;
    }

    // Tells the server that nothing more comes (the connection stays open for the answer).
    void finishSending()
    {
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_WR);
    }

    struct Reply
    {
        int status = 0;      // 0: no answer (closed or timed out)
        std::string headers; // lower-case names
        std::string body;
        bool keepAlive = false; // the server keeps the connection open
        // Transfer-Encoding: chunked: the sizes of the data chunks, in order (body holds them
        // joined); cut when the connection ended before the last chunk (status then 0).
        bool chunked = false;
        std::vector<size_t> chunks;
        bool cut = false;
    };

    // One answer; status 0 when none arrives whole within timeoutMs.
    Reply read(int timeoutMs = 10000)
    {
        Reply r;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t headEnd;
        while ((headEnd = m_in.find("\r\n\r\n")) == std::string::npos)
            if (!fill(until))
                return r;
        r.headers = m_in.substr(0, headEnd);
        for (char &c : r.headers)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (r.headers.find("\r\ntransfer-encoding: chunked\r\n") != std::string::npos ||
            r.headers.ends_with("\r\ntransfer-encoding: chunked"))
            return readChunks(r, headEnd + 4, until);
        const size_t cl = r.headers.find("\r\ncontent-length:");
        const size_t length =
            cl == std::string::npos ? 0 : std::strtoul(r.headers.c_str() + cl + 17, nullptr, 10);
        while (m_in.size() < headEnd + 4 + length)
            if (!fill(until))
                return r;
        r.status = std::atoi(m_in.c_str() + 9);
        r.body = m_in.substr(headEnd + 4, length);
        r.keepAlive = r.headers.find("\r\nconnection: close") == std::string::npos;
        m_in.erase(0, headEnd + 4 + length);
        return r;
    }

    // Waits until n bytes of answer have arrived (or the connection ended, or timeoutMs); gives
    // how many are here.
    size_t awaitBytes(size_t n, int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_in.size() < n && fill(until)) {
        }
        return m_in.size();
    }

    Reply exchange(const std::string &request, int timeoutMs = 10000)
    {
        if (!send(request))
            return {};
        return read(timeoutMs);
    }

    // True when the server ends the connection within timeoutMs (bytes it sends are dropped).
    bool closedWithin(int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (fill(until))
            m_in.clear();
        return m_eof;
    }

    static std::string post(const std::string &path, const std::string &body,
                            const std::string &authorization = {}, bool close = false)
    {
        std::string r = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
        if (!authorization.empty())
            r += "Authorization: " + authorization + "\r\n";
        if (close)
            r += "Connection: close\r\n";
        return r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    static std::string get(const std::string &path)
    {
        return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }

private:
    // The chunks from `at` to the empty one that ends them (no trailer fields). A size line
    // that is not hexadecimal, or a chunk not followed by CRLF, leaves status 0.
    Reply readChunks(Reply &r, size_t at, std::chrono::steady_clock::time_point until)
    {
        r.chunked = true;
        const auto need = [&](size_t bytes) {
            while (m_in.size() < bytes)
                if (!fill(until))
                    return false;
            return true;
        };
        for (;;) {
            size_t lineEnd;
            while ((lineEnd = m_in.find("\r\n", at)) == std::string::npos)
                if (!fill(until)) {
                    r.cut = m_eof;
                    return r;
                }
            const std::string line = m_in.substr(at, lineEnd - at);
            char *end = nullptr;
            const size_t n = std::strtoul(line.c_str(), &end, 16);
            if (line.empty() || *end != '\0')
                return r;
            at = lineEnd + 2;
            if (!need(at + n + 2)) {
                r.cut = m_eof;
                return r;
            }
            if (m_in.compare(at + n, 2, "\r\n") != 0)
                return r;
            if (n == 0)
                break;
            r.body.append(m_in, at, n);
            r.chunks.push_back(n);
            at += n + 2;
        }
        r.status = std::atoi(m_in.c_str() + 9);
        r.keepAlive = r.headers.find("\r\nconnection: close") == std::string::npos;
        m_in.erase(0, at + 2);
        return r;
    }

    bool fill(std::chrono::steady_clock::time_point until)
    {
        if (m_fd < 0 || m_eof)
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        char buf[65536];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0) {
            m_eof = true;
            return false;
        }
        m_in.append(buf, static_cast<size_t>(n));
        return true;
    }

    int m_fd = -1;
    bool m_eof = false;
    std::string m_in;
};

} // namespace sup::test
