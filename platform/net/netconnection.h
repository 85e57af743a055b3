#pragma once
// The host's connection component to the application server: late-bound calls by method name
// with positional Variant arguments, by-reference arguments written back, one Variant result.
//
//   TNetConnection net;                     // server name "Sup03600.rdmCtrlPedColeta"
//   net.setTransport(std::make_shared<HttpTransport>());
//   net.beforeConnect = [](TNetConnection &c) { c.setHost(WebURL); c.setPort(WebPort); };
//   net.login(operador, senha);             // or setSessionToken() with the host's session
//   VarRef lista(QString("T"));
//   Variant r = net.call("GetPedColeta", {lista, ...});
//   Variant data = CheckResultServ(r, true, 0);
//
// With ThrowException false (the default) a server-side failure is returned as an error result
// (net/checkresult.h); with true it raises ServerError at once. A transport failure always
// raises TransportError. A call on a connection that is not connected connects it first. A call
// of a method of the catalogue (wire/catalog.h) with the wrong number of arguments is refused
// before anything is sent, as the server refuses it (errc::Arguments, the server's text).
#include "core/variant.h"
#include "net/net_export.h"
#include "wire/transport.h"

#include <QString>
#include <functional>
#include <memory>

namespace sup {

class SUP_NET_EXPORT TNetConnection
{
public:
    static constexpr const char *DefaultServerName = "Sup03600.rdmCtrlPedColeta";

    TNetConnection();
    explicit TNetConnection(std::shared_ptr<Transport> transport);
    ~TNetConnection();
    TNetConnection(const TNetConnection &) = delete;
    TNetConnection &operator=(const TNetConnection &) = delete;

    void setTransport(std::shared_ptr<Transport> transport);
    Transport *transport() const { return m_transport.get(); }

    const QString &serverName() const { return m_serverName; }
    void setServerName(const QString &name) { m_serverName = name; }
    bool throwException() const { return m_throwException; }
    void setThrowException(bool on) { m_throwException = on; }
    const QString &host() const { return m_host; }
    void setHost(const QString &host) { m_host = host; }
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }

    // Runs at every connect, before the transport opens: sets host and port (and may set the
    // session token).
    std::function<void(TNetConnection &)> beforeConnect;

    void connect();
    void disconnect();
    bool connected() const { return m_connected; }

    // Logs in and keeps the session token for the calls. A refused login raises ServerError
    // (code errc::Login) whatever ThrowException says: it is not a method result.
    void login(const QString &operador, const QString &password);
    // Ends the session on the server (best effort) and forgets the token.
    void logout();
    const QString &sessionToken() const { return m_token; }
    void setSessionToken(const QString &token) { m_token = token; }
    const QString &operador() const { return m_operador; }

    Variant call(const QString &method, const ArgList &args = {});

    // Asked when a call is refused for its session (errc::Session, as after a server restart):
    // logs in again and returns the new session token, or an empty one when the user gave up.
    // The connection then repeats the refused call once with the new token; without one the
    // call answers the server's refusal. Process-wide: the host installs it once and every
    // connection uses it. A call refused while the renewer runs is not renewed again.
    using SessionRenewer = std::function<QString(const QString &refusedToken)>;
    static void setSessionRenewer(SessionRenewer renewer);

private:
    std::shared_ptr<Transport> m_transport;
    QString m_serverName;
    QString m_host = QStringLiteral("127.0.0.1");
    int m_port = 0;
    bool m_throwException = false;
    bool m_connected = false;
    QString m_token;
    QString m_operador;
};

} // namespace sup
