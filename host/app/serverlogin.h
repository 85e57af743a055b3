#pragma once
// The login check of the client: the application server checks operator and password and gives
// a session token, which the connection keeps (the password is not kept anywhere).
#include <QString>

namespace sup {
class TNetConnection;
}

namespace sup::app {

// Logs the connection in. Empty on success; otherwise the text to show the user: the server's
// text for a refused login, or why the server could not be reached. A failed login leaves the
// connection without a session.
QString serverLogin(TNetConnection &net, const QString &operador, const QString &senha);

} // namespace sup::app
