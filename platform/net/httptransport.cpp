#include "net/httptransport.h"

#include "wire/wire.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace sup {

Q_LOGGING_CATEGORY(lcHttpTransport, "sup.net.http")

QString networkFailureText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("conexão recusada (o servidor não está em execução nesse endereço e porta)");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("o servidor encerrou a conexão antes de responder");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("endereço do servidor não encontrado");
    // Qt 6.4 ends a transfer past its time limit as cancelled; nothing else cancels a call.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("o servidor não respondeu no tempo limite");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("falha na conexão segura (TLS) com o servidor");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("a rede deste computador não está disponível");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("falha no proxy da rede");
    default:
        return QStringLiteral("falha de rede (código %1)").arg(static_cast<int>(error));
    }
}

HttpTransport::HttpTransport() = default;
HttpTransport::~HttpTransport() = default;

void HttpTransport::open(const QString &host, int port)
{
    if (host.trimmed().isEmpty() || port <= 0 || port > 65535)
        throw TransportError(
            QStringLiteral("Endereço do servidor de aplicação inválido (%1:%2).").arg(host).arg(port));
    m_host = host.trimmed();
    m_port = port;
    if (!m_nam)
        m_nam = std::make_unique<QNetworkAccessManager>();
}

void HttpTransport::close()
{
    m_nam.reset();
}

QUrl HttpTransport::url(const QString &path) const
{
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(m_host);
    u.setPort(m_port);
    u.setPath(path);
    return u;
}

std::pair<int, QByteArray> HttpTransport::post(const QString &path, const QByteArray &body,
                                               const QString &token)
{
    if (!m_nam)
        throw TransportError(QStringLiteral("Não conectado ao servidor de aplicação."));
    QNetworkRequest req(url(path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    if (!token.isEmpty())
        req.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toLatin1());
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setTransferTimeout(m_timeoutMs);

    std::unique_ptr<QNetworkReply> reply(m_nam->post(req, body));
    // The answer is taken as it arrives into one buffer of its announced length, so the body is
    // held once: not also in the reply's queue of received pieces and again in a readAll copy.
    QByteArray answer;
    qsizetype used = 0;
    const auto drain = [&] {
        const qint64 ready = reply->bytesAvailable();
        if (ready <= 0)
            return;
        if (answer.isEmpty()) {
            qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > (qint64(1) << 30))
                announced = 0; // not believed: grown as it comes instead
            answer.resize(qsizetype(std::max(announced, ready)));
        } else if (used + ready > answer.size()) {
            answer.resize(std::max(answer.size() * 2, qsizetype(used + ready)));
        }
        used += qsizetype(std::max<qint64>(0, reply->read(answer.data() + used, ready)));
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), drain);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    drain();
    answer.truncate(used);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // The user reads why in Portuguese; Qt's own text is for the log (no token in it: the
        // token travels in a header, not in the address).
        qCWarning(lcHttpTransport).noquote() << QStringLiteral("%1 %2: erro %3: %4")
                                                    .arg(path, url(path).toString(QUrl::RemoveUserInfo))
                                                    .arg(static_cast<int>(reply->error()))
                                                    .arg(reply->errorString());
        throw TransportError(QStringLiteral("Falha de comunicação com o servidor de aplicação %1:%2: %3.")
                                 .arg(m_host)
                                 .arg(m_port)
                                 .arg(networkFailureText(reply->error())));
    }
    return {status.toInt(), answer};
}

LoginReply HttpTransport::login(const QString &operador, const QString &password)
{
    const auto [status, body] = post(QStringLiteral("/login"), encodeLoginRequest({operador, password}));
    try {
        LoginReply r = decodeLoginReply(body);
        if (!r.ok && r.errorMessage.isEmpty())
            throw TransportError(
                QStringLiteral("Resposta do servidor de aplicação sem texto de erro (HTTP %1).").arg(status));
        return r;
    } catch (const WireError &e) {
        throw TransportError(QStringLiteral("Resposta inválida do servidor de aplicação (HTTP %1): %2")
                                 .arg(status)
                                 .arg(e.message()));
    }
}

void HttpTransport::logout(const QString &token)
{
    post(QStringLiteral("/logout"), QByteArrayLiteral("{}"), token);
}

CallReply HttpTransport::call(const QString &token, const CallRequest &request)
{
    const auto [status, body] = post(QStringLiteral("/call"), encodeCallRequest(request), token);
    // A 200 reply is read once, by the reply decoder (which also takes an error body); only
    // other statuses are looked at as error bodies.
    if (status != 200) {
        QString code, message;
        if (decodeErrorBody(body, &code, &message))
            return CallReply::failure(code, message);
        throw TransportError(
            QStringLiteral("O servidor de aplicação respondeu HTTP %1 sem texto de erro.").arg(status));
    }
    try {
        return decodeCallReply(body);
    } catch (const WireError &e) {
        throw TransportError(
            QStringLiteral("Resposta inválida do servidor de aplicação: %1").arg(e.message()));
    }
}

} // namespace sup
