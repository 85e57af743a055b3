#include "net/httptransport.h"

#include "data/packetcodec.h"
#include "wire/wire.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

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
        // Errors not listed above keep Qt's number in the text, so different causes still read
        // differently.
        return QStringLiteral("falha de rede (código %1)").arg(static_cast<int>(error));
    }
}

QString certificateFailureText(const QList<QSslError> &errors, const QString &host)
{
    for (const QSslError &e : errors) {
        switch (e.error()) {
        case QSslError::HostNameMismatch:
            return QStringLiteral("o certificado do servidor não é do endereço %1; conexão recusada")
                .arg(host);
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::CertificateUntrusted:
        case QSslError::CertificateRejected:
            return QStringLiteral("o certificado do servidor não é de uma autoridade certificadora "
                                  "confiável; conexão recusada");
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            return QStringLiteral(
                "o certificado do servidor está fora do prazo de validade; conexão recusada");
        case QSslError::CertificateRevoked:
            return QStringLiteral("o certificado do servidor foi revogado; conexão recusada");
        default:
            break;
        }
    }
    return QStringLiteral("o certificado do servidor é inválido; conexão recusada");
}

HttpTransport::HttpTransport() = default;
HttpTransport::~HttpTransport() = default;

void HttpTransport::setNetworkAccess(std::unique_ptr<QNetworkAccessManager> nam)
{
    m_nam = std::move(nam);
}

void HttpTransport::open(const QString &host, int port)
{
    if (host.trimmed().isEmpty() || port <= 0 || port > 65535)
        throw TransportError(
            QStringLiteral("Endereço do servidor de aplicação inválido (%1:%2).").arg(host).arg(port));
    m_authorities.clear();
    if (m_https && !m_caFile.isEmpty()) {
        m_authorities = QSslCertificate::fromPath(m_caFile, QSsl::Pem);
        if (m_authorities.isEmpty())
            throw TransportError(
                QStringLiteral("Arquivo de autoridades certificadoras não encontrado ou sem certificados: %1")
                    .arg(m_caFile));
    }
    m_host = host.trimmed();
    m_port = port;
    if (!m_nam)
        m_nam = std::make_unique<QNetworkAccessManager>();
}

void HttpTransport::setTls(bool https, const QString &caFile)
{
    m_https = https;
    m_caFile = caFile;
}

void HttpTransport::close()
{
    // Host and port stay stored, but post() throws until open() creates a new manager.
    m_nam.reset();
}

QUrl HttpTransport::url(const QString &path) const
{
    QUrl u;
    u.setScheme(m_https ? QStringLiteral("https") : QStringLiteral("http"));
    u.setHost(m_host);
    u.setPort(m_port);
    u.setPath(path);
    return u;
}

// The answer's bytes, taken from the reply as they arrive. A body of a megabyte or more lives in
// pages of its own, mapped for it and given back to the system the moment it has been read: in
// the allocator's heap its pages could stay resident after the free, beside the datasets read
// from it.
class AnswerBytes
{
public:
    AnswerBytes() = default;
    AnswerBytes(const AnswerBytes &) = delete;
    AnswerBytes &operator=(const AnswerBytes &) = delete;
    ~AnswerBytes() { release(); }

    // Room for `more` bytes at the end.
    char *room(size_t more)
    {
        const size_t need = m_size + more;
        if (m_fixed && need > m_usable)
            open(need);
        else if (need > m_cap)
            grow(std::max(need, m_cap * 2));
        return m_data + m_size;
    }
    void reserve(size_t n)
    {
        if (n > m_cap)
            grow(n);
    }
    // From now on the bytes never move (they are read while more arrive): address space for
    // the longest answer taken is set aside now and made usable as the answer grows. False when
    // the system gives no such space, and then nothing changed. Only before the first byte.
    bool keepInPlace()
    {
        if (m_size || m_fixed)
            return m_fixed;
        void *m = ::mmap(nullptr, kLongest, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED)
            return false;
        release();
        m_data = static_cast<char *>(m);
        m_cap = kLongest;
        m_usable = 0;
        m_mapped = m_fixed = true;
        return true;
    }
    void commit(size_t n) { m_size += n; }
    // Kept in place: the whole pages before upTo are read and go back to the system (a later
    // read of them gives zeros). From the reading thread; the receiver writes only past them.
    void giveBack(const char *upTo)
    {
        if (!m_fixed)
            return;
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t to = size_t(upTo - m_data) / page * page;
        if (to > m_givenBack && ::madvise(m_data + m_givenBack, to - m_givenBack, MADV_DONTNEED) == 0)
            m_givenBack = to;
    }
    bool givenBack() const { return m_givenBack > 0; }
    const char *data() const { return m_data ? m_data : ""; }
    const char *end() const { return data() + m_size; }
    // The bytes without a copy, valid while this lives.
    QByteArray view() const { return QByteArray::fromRawData(m_data ? m_data : "", qsizetype(m_size)); }
    QByteArray copy() const { return QByteArray(m_data ? m_data : "", qsizetype(m_size)); }

private:
    static constexpr size_t kMapFrom = size_t(1) << 20;
    static constexpr size_t kLongest = size_t(4) << 30;

    // Makes the set-aside space usable up to at least need bytes (doubling, page-rounded).
    void open(size_t need)
    {
        if (need > m_cap)
            throw TransportError(
                QStringLiteral("Resposta do servidor de aplicação grande demais (acima de %1 MB).")
                    .arg(qint64(m_cap >> 20)));
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        size_t to = std::min(m_cap, std::max({need, m_usable * 2, size_t(1) << 20}));
        to = std::min(m_cap, (to + page - 1) / page * page);
        if (::mprotect(m_data + m_usable, to - m_usable, PROT_READ | PROT_WRITE) != 0)
            throw std::bad_alloc();
        m_usable = to;
    }

    void grow(size_t cap)
    {
        char *to;
        if (cap >= kMapFrom) {
            void *m = ::mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED)
                throw std::bad_alloc();
            to = static_cast<char *>(m);
        } else {
            to = static_cast<char *>(std::malloc(cap));
            if (!to)
                throw std::bad_alloc();
        }
        if (m_size)
            std::memcpy(to, m_data, m_size);
        release();
        m_data = to;
        m_cap = cap;
        m_mapped = cap >= kMapFrom;
    }
    void release()
    {
        if (!m_data)
            return;
        if (m_mapped)
            ::munmap(m_data, m_cap);
        else
            std::free(m_data);
        m_data = nullptr;
    }

    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_cap = 0;
    size_t m_usable = 0;    // kept in place: how much of m_cap can be written
    size_t m_givenBack = 0; // kept in place: the first bytes, read and given back
    bool m_mapped = false;
    bool m_fixed = false;
};

// A successful reply that the server sends while it is still writing it (in chunks, without a
// length: only big ones) is read on a thread of its own as it arrives, so that reading it
// overlaps the server's work instead of following it.
class ReadWhileArriving
{
public:
    ReadWhileArriving() = default;
    ReadWhileArriving(const ReadWhileArriving &) = delete;
    ReadWhileArriving &operator=(const ReadWhileArriving &) = delete;
    ~ReadWhileArriving() { finish(nullptr); }

    bool started() const { return m_arriving != nullptr; }
    // Reads the answer kept in place in `bytes`, giving back what it has read as it goes.
    void start(AnswerBytes &bytes)
    {
        m_arriving = std::make_unique<ArrivingBytes>(bytes.data());
        m_arriving->onPassed([&bytes](const char *p) { bytes.giveBack(p); });
        m_thread = std::thread([this] {
            try {
                m_ok = readReplyBody(*m_arriving, m_read);
            } catch (const std::exception &e) {
                m_fault = QString::fromUtf8(e.what());
            }
        });
    }
    void arrived(const char *end)
    {
        if (m_arriving)
            m_arriving->arrived(end);
    }
    // Ends the read; with end, the body's last bytes are there. Gives whether the reply was read.
    bool finish(const char *end)
    {
        if (!m_arriving)
            return false;
        if (end)
            m_arriving->arrived(end);
        m_arriving->finish();
        if (m_thread.joinable())
            m_thread.join();
        return m_ok && m_fault.isEmpty();
    }
    ReplyValues &read() { return m_read; }
    // After finish: whether the bytes stopped inside the reply (it was cut off).
    bool endedInside() { return m_arriving && m_arriving->endedInside(); }
    // Why the read failed (empty when it did not raise).
    const QString &fault() const { return m_fault; }

private:
    std::unique_ptr<ArrivingBytes> m_arriving;
    std::thread m_thread;
    ReplyValues m_read;
    bool m_ok = false;
    QString m_fault;
};

namespace {

// The connection went away before the whole answer came (closed, refused while a server starts
// again, the network gone for a moment): the call may be sent again.
class LostConnection : public TransportError
{
public:
    using TransportError::TransportError;
};

bool connectionLost(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    default:
        return false;
    }
}

// Waits with the windows painting and the user's input held, as a call does.
void pause(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QString newRequestKey()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

std::pair<int, QByteArray> HttpTransport::post(const QString &path, const QByteArray &body,
                                               const QString &token, const QString &requestKey)
{
    AnswerBytes answer;
    const int status = exchange(path, body, token, answer, nullptr, requestKey);
    return {status, answer.copy()};
}

int HttpTransport::exchange(const QString &path, const QByteArray &body, const QString &token,
                            AnswerBytes &answer, ReadWhileArriving *reader, const QString &requestKey)
{
    if (!m_nam)
        throw TransportError(QStringLiteral("Não conectado ao servidor de aplicação."));
    QNetworkRequest req(url(path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    if (!token.isEmpty())
        req.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toLatin1());
    if (!requestKey.isEmpty())
        req.setRawHeader(QByteArrayLiteral("Idempotency-Key"), requestKey.toLatin1());
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setTransferTimeout(m_timeoutMs);
    if (m_https) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!m_authorities.isEmpty())
            tls.setCaCertificates(m_authorities);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        req.setSslConfiguration(tls);
    }

    std::unique_ptr<QNetworkReply> reply(m_nam->post(req, body));
    // Kept to name the failure; never ignored.
    QList<QSslError> tlsErrors;
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(),
                     [&tlsErrors](const QList<QSslError> &errors) { tlsErrors = errors; });
    // The answer is taken as it arrives into one buffer of its announced length, so the body is
    // held once: not also in the reply's queue of received pieces and again in a readAll copy.
    bool sized = false;
    qint64 announced = -1;
    const auto drain = [&] {
        const qint64 ready = reply->bytesAvailable();
        if (ready <= 0)
            return;
        if (!sized) {
            sized = true;
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid())
                announced = length.toLongLong();
            const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            // A body sent in chunks is one the server sends while writing it (a big one); a
            // body of announced length is here at once and read whole, which splits it.
            if (reader && ok && !length.isValid() && answer.keepInPlace())
                reader->start(answer);
            else if (announced > 0 && announced <= (qint64(1) << 30)) // else grown as it comes
                answer.reserve(size_t(announced));
        }
        const qint64 n = reply->read(answer.room(size_t(ready)), ready);
        answer.commit(size_t(std::max<qint64>(0, n)));
        if (reader)
            reader->arrived(answer.end());
    };
    // Qt stops reading the socket while this much waits unread, so a fast peer cannot pile a
    // second copy of the body up in the reply.
    if (!getenv("EXPNOBUF"))
        reply->setReadBufferSize(qint64(1) << 20);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), drain);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    drain();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 200 answer cut off midway (the server ends the connection when it fails after it began
    // sending) is a failure of the call, not a short body. Qt may also end such an answer as if
    // it were whole (the connection's end seen before its last bytes were taken): a body shorter
    // than its announced length is cut off too; a chunked one is judged by its bytes (call()).
    const bool cut =
        status.toInt() == 200 && (reply->error() != QNetworkReply::NoError ||
                                  (announced >= 0 && qint64(answer.end() - answer.data()) < announced));
    if (!status.isValid() || cut) {
        // The user reads why in Portuguese; Qt's own text is for the log (no token in it: the
        // token travels in a header, not in the address).
        qCWarning(lcHttpTransport).noquote() << QStringLiteral("%1 %2: erro %3: %4")
                                                    .arg(path, url(path).toString(QUrl::RemoveUserInfo))
                                                    .arg(static_cast<int>(reply->error()))
                                                    .arg(reply->errorString());
        const QNetworkReply::NetworkError e =
            reply->error() != QNetworkReply::NoError ? reply->error() : QNetworkReply::RemoteHostClosedError;
        if (connectionLost(e))
            throw LostConnection(communicationFailure(e).message());
        throw communicationFailure(e, tlsErrors);
    }
    return status.toInt();
}

TransportError HttpTransport::communicationFailure(QNetworkReply::NetworkError error,
                                                   const QList<QSslError> &tlsErrors) const
{
    return TransportError(QStringLiteral("Falha de comunicação com o servidor de aplicação %1:%2: %3.")
                              .arg(m_host)
                              .arg(m_port)
                              .arg(tlsErrors.isEmpty() ? networkFailureText(error)
                                                       : certificateFailureText(tlsErrors, m_host)));
}

LoginReply HttpTransport::login(const QString &operador, const QString &password)
{
    const auto [status, body] = post(QStringLiteral("/login"), encodeLoginRequest({operador, password}));
    try {
        // The body decides the outcome whatever the status is; the status only appears in the
        // error texts.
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
    // The status is not looked at, so a logout the server refuses ends like an accepted one.
    post(QStringLiteral("/logout"), QByteArrayLiteral("{}"), token);
}

CallReply HttpTransport::call(const QString &token, const CallRequest &request)
{
    // One key for every sending of this call: the server does a writing call once, however
    // often it arrives, and answers the others with the first answer.
    const QString key = request.requestKey.isEmpty() ? newRequestKey() : request.requestKey;
    const QByteArray body = encodeCallRequest(request);
    for (int attempt = 1;; ++attempt) {
        try {
            return callOnce(token, body, key);
        } catch (const LostConnection &e) {
            // Each lost sending has its line in the log already.
            if (attempt >= kCallAttempts)
                throw TransportError(e.message());
            // At once after a closed connection; a little later while a server starts again.
            pause(attempt == 1 ? 0 : 250 * (1 << (attempt - 2)));
        }
    }
}

CallReply HttpTransport::callOnce(const QString &token, const QByteArray &request, const QString &key)
{
    AnswerBytes answer;
    ReadWhileArriving reader; // reads answer's bytes, so it ends before them
    const int status = exchange(QStringLiteral("/call"), request, token, answer, &reader, key);
    if (reader.started() && reader.finish(answer.end()))
        return callReplyOf(std::move(reader.read()));
    // A call that failed after its answer began sending ends the body with a NUL byte and its
    // error body (docs/protocol.md): the error the user reads.
    if (reader.started() && answer.end() > answer.data()) {
        const char *const begin = answer.data(), *const end = answer.end();
        if (const void *mark = ::memrchr(begin, 0, size_t(end - begin))) {
            const char *from = static_cast<const char *>(mark) + 1;
            QString code, message;
            if (decodeErrorBody(QByteArray::fromRawData(from, qsizetype(end - from)), &code, &message))
                return CallReply::failure(code, message);
        }
    }
    // The bytes stopped before the reply was whole, though the transport may have ended the
    // answer as if it were complete: the connection ended early, not a malformed reply.
    if (reader.started() && reader.endedInside()) {
        qCWarning(lcHttpTransport).noquote()
            << QStringLiteral("%1: resposta em partes interrompida após %2 bytes")
                   .arg(url(QStringLiteral("/call")).toString(QUrl::RemoveUserInfo))
                   .arg(qint64(answer.end() - answer.data()));
        throw LostConnection(communicationFailure(QNetworkReply::RemoteHostClosedError).message());
    }
    // Bytes read while they arrived are gone: the fault the reader met is the one to name.
    if (answer.givenBack())
        throw TransportError(QStringLiteral("Resposta inválida do servidor de aplicação: %1")
                                 .arg(reader.fault().isEmpty()
                                          ? QStringLiteral("não é uma resposta de chamada.")
                                          : reader.fault()));
    const QByteArray body = answer.view(); // read in place; the replies copy what they keep
    // A 200 reply is read once, by the reply decoder (which also takes an error body); only
    // other statuses are looked at as error bodies.
    if (status != 200) {
        QString code, message;
        if (decodeErrorBody(body, &code, &message))
            return CallReply::failure(code, message);
        // The proxy's own answer (its servers' answers always carry the error body): the server
        // it chose went away under the call, or none is up this moment. The call goes again like
        // one whose connection was lost; its request key keeps a write from happening twice.
        if (status == 502 || status == 503 || status == 504) {
            qCWarning(lcHttpTransport).noquote()
                << QStringLiteral("%1: o proxy respondeu HTTP %2 sem texto de erro do servidor de aplicação")
                       .arg(url(QStringLiteral("/call")).toString(QUrl::RemoveUserInfo))
                       .arg(status);
            throw LostConnection(
                QStringLiteral("Falha de comunicação com o servidor de aplicação %1:%2: o proxy "
                               "não obteve resposta de um servidor de aplicação (HTTP %3).")
                    .arg(m_host)
                    .arg(m_port)
                    .arg(status));
        }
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
