/*
 * Starts a server in its constructor and shuts it down in its destructor. The constructor fills
 * the method registry, puts the dispatcher over the caller's store and the front over the
 * dispatcher, binds, and then serves on a thread of its own. The sessions read the system clock
 * plus an offset, so a test can pass a session's lifetime without waiting for it.
 */
#pragma once
// A real application server on loopback inside the test process: the dispatcher and the HTTP
// front over a store, serving on a free port until the object goes away.
#include "rdm/dispatcher.h"
#include "server/httpfront.h"

#include <QMutex>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace sup::test {

class LiveServer
{
public:
    struct Options
    {
        std::chrono::seconds lifetime{3600};
        qint64 maxRequestBytes = 1024 * 1024;
        int threads = 24;
        std::function<void(rdm::MethodRegistry &)> extraMethods;
        std::function<void(server::ServerSettings &)> tune; // the front's limits
    };

    LiveServer(store::Store &store, Options o)
        : m_sessions(o.lifetime, [this] {
              return std::chrono::system_clock::now() + std::chrono::seconds(m_clockOffset.load());
          })
    {
        rdm::registerAllMethods(m_registry);
        if (o.extraMethods)
            o.extraMethods(m_registry);
        m_dispatcher = std::make_unique<rdm::Dispatcher>(store, m_registry, m_sessions);
        server::ServerSettings s;
        s.address = QStringLiteral("127.0.0.1");
        s.port = 0;
        s.maxRequestBytes = o.maxRequestBytes;
        s.threads = o.threads;
        if (o.tune)
            o.tune(s);
        m_front = std::make_unique<server::HttpFront>(*m_dispatcher, s);
        m_front->setLogSink([this](const QString &line) {
            QMutexLocker lock(&m_logMutex);
            m_log << line;
        });
        // Binding comes before the thread starts, so port() is known once the constructor returns.
        m_port = m_front->bind();
        m_thread = std::thread([this] { m_front->run(); });
        // Waits at most 500 times 10 ms, about 5 seconds, for the front to report that it runs.
        for (int i = 0; i < 500 && !m_front->running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~LiveServer()
    {
        // stop() is repeated until it returns true, for about 5 seconds. The join then waits for
        // run() to return, so the members are not destroyed under it.
        for (int i = 0; i < 500 && !m_front->stop(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_thread.join();
    }

    int port() const { return m_port; }
    rdm::SessionManager &sessions() { return m_sessions; }
    // Moves the sessions' clock forward.
    void advanceClock(std::chrono::seconds s) { m_clockOffset += s.count(); }
    QStringList log()
    {
        QMutexLocker lock(&m_logMutex);
        return m_log;
    }

private:
    std::atomic<qint64> m_clockOffset{0};
    rdm::MethodRegistry m_registry;
    rdm::SessionManager m_sessions;
    std::unique_ptr<rdm::Dispatcher> m_dispatcher;
    std::unique_ptr<server::HttpFront> m_front;
    std::thread m_thread;
    int m_port = 0;
    QMutex m_logMutex;
    QStringList m_log;
};

} // namespace sup::test
