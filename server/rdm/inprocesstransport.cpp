/*
 * Hands login and call straight to the Dispatcher while the transport is open, and raises
 * TransportError otherwise.
 */
#include "rdm/inprocesstransport.h"

namespace sup::rdm {

LoginReply InProcessTransport::login(const QString &operador, const QString &password)
{
    if (!m_open)
        throw TransportError(QStringLiteral("Não conectado ao servidor de aplicação."));
    return m_dispatcher.login(operador, password);
}

CallReply InProcessTransport::call(const QString &token, const CallRequest &request)
{
    if (!m_open)
        throw TransportError(QStringLiteral("Não conectado ao servidor de aplicação."));
    return m_dispatcher.call(token, request);
}

namespace {
MethodRegistry &filled(MethodRegistry &r)
{
    registerAllMethods(r);
    return r;
}
} // namespace

// m_registry is declared before m_dispatcher, so it already exists when filled() registers the
// methods in it and passes it on as a reference.
InProcessServer::InProcessServer(store::Store &store, std::chrono::seconds sessionLifetime)
    : m_sessions(sessionLifetime), m_dispatcher(store, filled(m_registry), m_sessions)
{
}

} // namespace sup::rdm
