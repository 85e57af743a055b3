#pragma once
// The JSON bodies of the protocol (docs/protocol.md): call requests and replies, login
// requests and replies, error bodies. Values and packets use the codec of data/packetcodec.h.
// A body that is not JSON, or JSON of the wrong shape, raises WireError with the error code
// (errc::Json or errc::Request) and a text for the user.
#include "core/error.h"
#include "data/packetcodec.h"
#include "wire/transport.h"
#include "wire/wire_export.h"

#include <QByteArray>
#include <stdexcept>

namespace sup {

class SUP_WIRE_EXPORT WireError : public Error
{
public:
    WireError(const char *code, const QString &message)
        : Error(ErrorKind::Failure, message), m_code(QString::fromLatin1(code))
    {
    }
    const QString &code() const { return m_code; }
    const QString &message() const { return text(); }

private:
    QString m_code;
};

SUP_WIRE_EXPORT QByteArray encodeCallRequest(const CallRequest &request);
SUP_WIRE_EXPORT CallRequest decodeCallRequest(const QByteArray &body);

// An ok reply gives {"result": ..., "refs": [...]}, a failed one the error body.
SUP_WIRE_EXPORT QByteArray encodeCallReply(const CallReply &reply);
SUP_WIRE_EXPORT CallReply decodeCallReply(const QByteArray &body);
// The usual ok reply already read (readReplyBody, data/packetcodec.h) into its result and refs.
SUP_WIRE_EXPORT CallReply callReplyOf(ReplyValues &&read);

SUP_WIRE_EXPORT QByteArray encodeErrorBody(const QString &code, const QString &message);
// True when body is an error body; code and message are filled.
SUP_WIRE_EXPORT bool decodeErrorBody(const QByteArray &body, QString *code, QString *message);

struct LoginRequest
{
    QString operador;
    QString password;
};
SUP_WIRE_EXPORT QByteArray encodeLoginRequest(const LoginRequest &request);
SUP_WIRE_EXPORT LoginRequest decodeLoginRequest(const QByteArray &body);
SUP_WIRE_EXPORT QByteArray encodeLoginReply(const LoginReply &reply);
SUP_WIRE_EXPORT LoginReply decodeLoginReply(const QByteArray &body);

} // namespace sup
