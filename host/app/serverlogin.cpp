/*
 * Logs a connection in and turns the outcome into user text, so a ServerError or TransportError
 * does not reach the caller.
 */
#include "app/serverlogin.h"

#include "net/netconnection.h"
#include "wire/transport.h"

#include <QCoreApplication>

namespace sup::app {

QString serverLogin(TNetConnection &net, const QString &operador, const QString &senha)
{
    // Drops any earlier session first, so the login starts without an old token.
    net.setSessionToken(QString());
    try {
        net.login(operador, senha);
        return QString();
    } catch (const ServerError &e) {
        net.setSessionToken(QString());
        // A refused login, or an error without text, gets the fixed message; other server errors
        // show their own.
        if (e.code() == QLatin1String(errc::Login) || e.message().isEmpty())
            return QCoreApplication::translate("ServerLogin", "Operador ou senha inválidos.");
        return e.message();
    } catch (const TransportError &e) {
        net.setSessionToken(QString());
        return QCoreApplication::translate("ServerLogin",
                                           "Não foi possível conectar ao servidor de aplicação em %1:%2.\n%3")
            .arg(net.host())
            .arg(net.port())
            .arg(e.message());
    }
}

} // namespace sup::app
