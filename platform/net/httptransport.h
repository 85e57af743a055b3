#pragma once
// The real transport: HTTP/1.1 to the application server (docs/protocol.md) through Qt
// Network. A call waits in a local event loop that excludes user input, so the windows keep
// painting (and the progress animation moves) while the user cannot start anything else.
// An object serves the thread that created it.
#include "net/net_export.h"
#include "wire/transport.h"

#include <QList>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslError>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace sup {

class AnswerBytes;
class ReadWhileArriving;

// Why a call did not get through, in the user's words: refused, timed out, name not found, TLS.
// The transport writes Qt's own text of the failure to the log category "sup.net.http".
SUP_NET_EXPORT QString networkFailureText(QNetworkReply::NetworkError error);

// A new request key (32 random hexadecimal digits) for a call (docs/protocol.md, "Request keys").
SUP_NET_EXPORT QString newRequestKey();

class SUP_NET_EXPORT HttpTransport : public Transport
{
public:
    HttpTransport();
    ~HttpTransport() override;

    // Longest wait for one answer; a server that takes longer is a transport failure.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // For tests: the network access the calls go through (open() makes its own otherwise), so
    // that a test can give the transport answers the way Qt hands them over.
    void setNetworkAccess(std::unique_ptr<QNetworkAccessManager> nam);

    // HTTPS instead of HTTP: the server's certificate must come from an authority of caFile (PEM;
    // the system's authorities when empty) and name the host connected to. A certificate that
    // fails either check ends the call; there is no way to accept it anyway. Takes effect at open().
    void setTls(bool https, const QString &caFile = {});

    void open(const QString &host, int port) override;
    void close() override;
    LoginReply login(const QString &operador, const QString &password) override;
    void logout(const QString &token) override;
    CallReply call(const QString &token, const CallRequest &request) override;

    // A call whose connection is lost before its whole answer came is sent again, with the same
    // request key, this many times in all: at once, then after 250 ms and 500 ms (a server
    // starting again). A timeout is not retried.
    static constexpr int kCallAttempts = 4;

    // Raw exchange, for tests of the protocol: POST body to path, gives the HTTP status and
    // the body. Raises TransportError when no HTTP answer arrives.
    std::pair<int, QByteArray> post(const QString &path, const QByteArray &body, const QString &token = {},
                                    const QString &requestKey = {});

private:
    QUrl url(const QString &path) const;
    // POSTs body to path and reads the answer into `answer`; gives the HTTP status.
    // With reader, a big successful answer is read while it arrives (see ReadWhileArriving).
    int exchange(const QString &path, const QByteArray &body, const QString &token, class AnswerBytes &answer,
                 class ReadWhileArriving *reader, const QString &requestKey = {});
    // One sending of an encoded call.
    CallReply callOnce(const QString &token, const QByteArray &request, const QString &key);
    // The failure of a call whose connection failed or ended before the whole answer came.
    TransportError communicationFailure(QNetworkReply::NetworkError error,
                                        const QList<QSslError> &tlsErrors = {}) const;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    QString m_host;
    int m_port = 0;
    int m_timeoutMs = 300000;
    bool m_https = false;
    QString m_caFile;
    QList<QSslCertificate> m_authorities; // read from m_caFile at open()
};

// Why the server's certificate was refused, in the user's words (the first error Qt gave).
SUP_NET_EXPORT QString certificateFailureText(const QList<QSslError> &errors, const QString &host);

} // namespace sup
