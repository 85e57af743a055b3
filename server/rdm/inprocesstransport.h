#pragma once
// The in-process transport: the real dispatcher and a real store in the calling process, for
// fast integration tests of the screens. Calls run on the calling thread with that thread's
// store connection; login, sessions and argument checks are the server's own. Values cross as
// they are (packets are immutable and shared), so the JSON codec is not exercised here (but for a
// method that writes its answer into the reply body, read back with the codec); the HTTP tests
// cover it.
#include "rdm/dispatcher.h"
#include "wire/transport.h"

#include <memory>

namespace sup::rdm {

class InProcessTransport : public Transport
{
public:
    explicit InProcessTransport(Dispatcher &dispatcher) : m_dispatcher(dispatcher) {}

    void open(const QString &, int) override { m_open = true; }
    void close() override { m_open = false; }
    LoginReply login(const QString &operador, const QString &password) override;
    void logout(const QString &token) override { m_dispatcher.logout(token); }
    CallReply call(const QString &token, const CallRequest &request) override;

private:
    Dispatcher &m_dispatcher;
    bool m_open = false;
};

// A whole in-process server: registry, sessions and dispatcher over a store that the caller
// owns.
class InProcessServer
{
public:
    explicit InProcessServer(store::Store &store,
                             std::chrono::seconds sessionLifetime = std::chrono::hours(8));
    Dispatcher &dispatcher() { return m_dispatcher; }
    SessionManager &sessions() { return m_sessions; }
    std::shared_ptr<InProcessTransport> transport()
    {
        return std::make_shared<InProcessTransport>(m_dispatcher);
    }

private:
    MethodRegistry m_registry;
    SessionManager m_sessions;
    Dispatcher m_dispatcher;
};

} // namespace sup::rdm
