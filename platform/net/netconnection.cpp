/*
 * Turns a call by method name into a transport request, and the reply into one result plus
 * written-back arguments. call() checks the argument count, connects if needed, sends, and after a
 * session refusal may obtain a new token and repeat the request. Failures reported by the server
 * then become a ServerError or an error result, as ThrowException says. The session renewer and
 * its running flag are shared by all connections in the process.
 */
#include "net/netconnection.h"

#include "net/checkresult.h"
#include "wire/catalog.h"

namespace sup {

namespace {
struct Renewal
{
    TNetConnection::SessionRenewer renewer;
    // Without this flag, a call refused inside the renewer would start the renewer again, and so
    // on without end.
    bool running = false;
};

Renewal &renewal()
{
    static Renewal r;
    return r;
}
} // namespace

void TNetConnection::setSessionRenewer(SessionRenewer renewer)
{
    renewal().renewer = std::move(renewer);
}

TNetConnection::TNetConnection() : m_serverName(QString::fromLatin1(DefaultServerName)) {}

TNetConnection::TNetConnection(std::shared_ptr<Transport> transport) : TNetConnection()
{
    m_transport = std::move(transport);
}

TNetConnection::~TNetConnection()
{
    if (m_connected && m_transport)
        m_transport->close();
}

void TNetConnection::setTransport(std::shared_ptr<Transport> transport)
{
    if (m_connected)
        disconnect();
    m_transport = std::move(transport);
}

void TNetConnection::connect()
{
    if (!m_transport)
        throw TransportError(QStringLiteral("Conexão com o servidor de aplicação sem meio de transporte."));
    // Runs before the address is read, so a host and port set here serve this very open(). If it
    // throws, the current connection has not been closed yet.
    if (beforeConnect)
        beforeConnect(*this);
    if (m_connected)
        m_transport->close();
    // Cleared first because open() can throw, as HttpTransport does for port 0; the object then
    // counts as disconnected.
    m_connected = false;
    m_transport->open(m_host, m_port);
    m_connected = true;
}

void TNetConnection::disconnect()
{
    if (!m_connected)
        return;
    m_connected = false;
    if (m_transport)
        m_transport->close();
}

void TNetConnection::login(const QString &operador, const QString &password)
{
    if (!m_connected)
        connect();
    const LoginReply r = m_transport->login(operador, password);
    // A refused login throws before the assignments below, so an earlier token and operador stay
    // in place.
    if (!r.ok)
        throw ServerError(r.errorCode.isEmpty() ? QString::fromLatin1(errc::Login) : r.errorCode,
                          r.errorMessage);
    m_token = r.token;
    m_operador = r.operador;
}

void TNetConnection::logout()
{
    if (m_connected && m_transport && !m_token.isEmpty()) {
        try {
            m_transport->logout(m_token);
        } catch (const TransportError &) {
            // The session ends by itself when it expires.
        }
    }
    // Cleared even when the transport failed, so later calls do not carry the old token. The
    // connection itself stays open.
    m_token.clear();
    m_operador.clear();
}

Variant TNetConnection::call(const QString &method, const ArgList &args)
{
    // A wrong count for a method of this server is refused here, before anything is sent, as
    // the server would refuse it: same code and text, an error result unless ThrowException.
    if (isCatalogServer(m_serverName)) {
        if (const MethodDecl *m = findMethod(method); m && args.size() != m->argCount()) {
            const QString message = argumentCountError(m->qName(), m->argCount(), args.size());
            if (m_throwException)
                throw ServerError(QString::fromLatin1(errc::Arguments), message);
            return serverErrorResult(QString::fromLatin1(errc::Arguments), message);
        }
    }
    if (!m_connected)
        connect();
    CallRequest req;
    req.server = m_serverName;
    req.method = method;
    req.args.reserve(args.size());
    for (const Arg &a : args)
        req.args.append({a.value(), a.byRef()});
    CallReply reply = m_transport->call(m_token, req);
    Renewal &r = renewal();
    if (!reply.ok && reply.errorCode == QLatin1String(errc::Session) && r.renewer && !r.running) {
        // A refused session ran nothing on the server: the same request can go again.
        r.running = true;
        QString fresh;
        try {
            fresh = r.renewer(m_token);
        } catch (...) {
            // The flag must be reset before the exception leaves, or no connection in the process
            // would renew a session again.
            r.running = false;
            throw;
        }
        r.running = false;
        if (!fresh.isEmpty()) {
            m_token = fresh;
            reply = m_transport->call(m_token, req);
        }
    }
    if (!reply.ok) {
        if (m_throwException)
            throw ServerError(reply.errorCode, reply.errorMessage);
        return serverErrorResult(reply.errorCode, reply.errorMessage);
    }
    for (auto &[index, value] : reply.refs) {
        // Indexes count from zero: with 3 arguments, 0 to 2 pass and 3 throws. A failed call has
        // returned or thrown above, so it changes none of the caller's variables.
        if (index < 0 || index >= args.size())
            throw TransportError(
                QStringLiteral("Resposta do servidor com referência fora dos argumentos (%1).").arg(index));
        args.at(index).writeBack(std::move(value));
    }
    return std::move(reply.result);
}

} // namespace sup
