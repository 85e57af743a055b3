#pragma once
// What a server call is on its way between TNetConnection and the application server, and the
// interface every transport implements (HTTP, in-process, scripted).
//
// Two kinds of failure are kept apart on purpose:
//   - a server-side failure (bad arguments, refused session, a method that failed) comes back
//     as a CallReply with ok == false and the server's text; TNetConnection turns it into an
//     error result that CheckResultServ raises (or raises it at once with ThrowException);
//   - a transport failure (no server, a broken connection, an answer that is not the
//     protocol) raises TransportError at once, whatever ThrowException says.
#include "core/variant.h"
#include "wire/wire_export.h"

#include <QList>
#include <QString>
#include <stdexcept>
#include <utility>

namespace sup {

// The server's own error, with its text (Brazilian Portuguese, shown to the user as it is).
class SUP_WIRE_EXPORT ServerError : public std::runtime_error
{
public:
    ServerError(const QString &code, const QString &message)
        : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
    {
    }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// The call never reached the server, or its answer could not be read.
class SUP_WIRE_EXPORT TransportError : public std::runtime_error
{
public:
    explicit TransportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Error codes the server puts in its error replies (docs/protocol.md lists them).
namespace errc {
inline constexpr const char *Json = "json";            // body is not the JSON of a request
inline constexpr const char *Request = "requisicao";   // JSON, but not a well-formed request
inline constexpr const char *TooLarge = "tamanho";     // request above the size limit
inline constexpr const char *Server = "servidor";      // unknown server name
inline constexpr const char *Method = "metodo";        // unknown method
inline constexpr const char *Arguments = "argumentos"; // wrong argument count or type
inline constexpr const char *Login = "login";          // operator or password refused
inline constexpr const char *Session = "sessao";       // no token, unknown or expired session
inline constexpr const char *Operator = "operador";    // operator code other than the session's
inline constexpr const char *Rule = "regra";           // a method refused its input
inline constexpr const char *Database = "banco";       // the store failed
inline constexpr const char *Busy =
    "ocupado"; // nothing done, try again: the store busy, or the call queue full
inline constexpr const char *Internal = "interno"; // anything else on the server
} // namespace errc

struct WireArg
{
    Variant value;
    bool byRef = false;
};

struct CallRequest
{
    QString server;
    QString method;
    QList<WireArg> args;
    // The client's key of this call, the same when it sends the call again (docs/protocol.md,
    // "Request keys"); it travels as a header, not in the body.
    QString requestKey = {};
};

struct CallReply
{
    bool ok = false;
    Variant result;
    // New values of the by-reference arguments: (position from 0, value).
    QList<std::pair<int, Variant>> refs;
    QString errorCode;
    QString errorMessage;

    static CallReply failure(const QString &code, const QString &message)
    {
        CallReply r;
        r.errorCode = code;
        r.errorMessage = message;
        return r;
    }
};

struct LoginReply
{
    bool ok = false;
    QString token;
    QString operador;
    int lifetimeSeconds = 0; // idle time after which the session expires
    QString errorCode;
    QString errorMessage;
};

class SUP_WIRE_EXPORT Transport
{
public:
    virtual ~Transport() = default;
    // Where the server is (TNetConnection's host and port after its before-connect handler).
    virtual void open(const QString &host, int port) = 0;
    virtual void close() = 0;
    virtual LoginReply login(const QString &operador, const QString &password) = 0;
    virtual void logout(const QString &token) = 0;
    // Raises TransportError on a transport failure; a server-side failure is a reply.
    virtual CallReply call(const QString &token, const CallRequest &request) = 0;
};

} // namespace sup
