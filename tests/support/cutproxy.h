#pragma once
// A loopback TCP relay between a client and a server that can lose one answer: armed, it takes
// the next bytes the server sends, does not pass them on, runs the test's step (the server has
// done the call and answered) and then closes the client's connection, as a server killed after
// it wrote would. Every other byte goes through unchanged; a new connection goes to the server
// port set last.
#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sup::test {

class CutProxy
{
public:
    explicit CutProxy(int upstream) : m_upstream(upstream)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            ::listen(m_listen, 16) == 0) {
            socklen_t len = sizeof a;
            getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
            m_port = ntohs(a.sin_port);
        }
        [[maybe_unused]] const int r = ::pipe2(m_wake, O_CLOEXEC);
        m_thread = std::thread([this] { loop(); });
    }
    ~CutProxy()
    {
        m_stop = true;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1);
        m_thread.join();
        for (auto &[c, u] : m_pairs) {
            ::close(c);
            ::close(u);
        }
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    int port() const { return m_port; }
    void setUpstream(int port) { m_upstream = port; }
    // The next answer bytes are lost: onCut runs on the relay's thread, then the client's
    // connection closes.
    void cutNextAnswer(std::function<void()> onCut)
    {
        std::lock_guard lock(m_mutex);
        m_onCut = std::move(onCut);
    }
    int cuts() const { return m_cuts; }

private:
    static int connectTo(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static bool sendAll(int fd, const char *p, ssize_t n)
    {
        while (n > 0) {
            const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            p += w;
            n -= w;
        }
        return true;
    }
    void loop()
    {
        std::vector<char> buf(64 * 1024);
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            for (const auto &[c, u] : m_pairs) {
                fds.push_back({c, POLLIN, 0});
                fds.push_back({u, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                const int u = c >= 0 ? connectTo(m_upstream) : -1;
                if (u >= 0)
                    m_pairs[c] = u;
                else if (c >= 0)
                    ::close(c);
            }
            std::vector<int> ended;
            for (size_t i = 2; i < fds.size(); i += 2) {
                const int c = fds[i].fd, u = fds[i + 1].fd;
                bool end = false;
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::recv(c, buf.data(), buf.size(), 0);
                    end = n <= 0 || !sendAll(u, buf.data(), n);
                }
                if (!end && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::recv(u, buf.data(), buf.size(), 0);
                    std::function<void()> onCut;
                    {
                        std::lock_guard lock(m_mutex);
                        if (n > 0)
                            onCut.swap(m_onCut);
                    }
                    if (onCut) {
                        onCut();
                        ++m_cuts;
                        end = true;
                    } else {
                        end = n <= 0 || !sendAll(c, buf.data(), n);
                    }
                }
                if (end)
                    ended.push_back(c);
            }
            for (int c : ended) {
                ::close(m_pairs[c]);
                ::close(c);
                m_pairs.erase(c);
            }
        }
    }

    std::atomic<int> m_upstream;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_cuts{0};
    std::mutex m_mutex;
    std::function<void()> m_onCut;
    std::map<int, int> m_pairs; // client socket -> server socket (the relay's thread only)
    std::thread m_thread;
};

} // namespace sup::test
