#include "net/httptransport.h"

#include "wire/wire.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace sup {

HttpTransport::HttpTransport() = default;
HttpTransport::~HttpTransport() = default;

void HttpTransport::open(const QString &host, int port)
{
    if (host.trimmed().isEmpty() || port <= 0 || port > 65535)
        throw TransportError(QStringLiteral("Endereço do servidor de aplicação inválido (%1:%2).").arg(host).arg(port));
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

std::pair<int, QByteArray> HttpTransport::post(const QString &path, const QByteArray &body, const QString &token)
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
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray answer = reply->readAll();
    if (!status.isValid()) {
        throw TransportError(QStringLiteral("Falha de comunicação com o servidor de aplicação %1:%2: %3")
                                 .arg(m_host)
                                 .arg(m_port)
                                 .arg(reply->errorString()));
    }
    return {status.toInt(), answer};
}

LoginReply HttpTransport::login(const QString &operador, const QString &password)
{
    const auto [status, body] = post(QStringLiteral("/login"), encodeLoginRequest({operador, password}));
    try {
        LoginReply r = decodeLoginReply(body);
        if (!r.ok && r.errorMessage.isEmpty())
            throw TransportError(QStringLiteral("Resposta do servidor de aplicação sem texto de erro (HTTP %1).").arg(status));
        return r;
    } catch (const WireError &e) {
        throw TransportError(QStringLiteral("Resposta inválida do servidor de aplicação (HTTP %1): %2").arg(status).arg(e.message()));
    }
}

void HttpTransport::logout(const QString &token)
{
    post(QStringLiteral("/logout"), QByteArrayLiteral("{}"), token);
}

CallReply HttpTransport::call(const QString &token, const CallRequest &request)
{
    const auto [status, body] = post(QStringLiteral("/call"), encodeCallRequest(request), token);
    QString code, message;
    if (decodeErrorBody(body, &code, &message))
        return CallReply::failure(code, message);
    if (status != 200)
        throw TransportError(QStringLiteral("O servidor de aplicação respondeu HTTP %1 sem texto de erro.").arg(status));
    try {
        return decodeCallReply(body);
    } catch (const WireError &e) {
        throw TransportError(QStringLiteral("Resposta inválida do servidor de aplicação: %1").arg(e.message()));
    }
}

} // namespace sup
