// Failures of the HTTP transport against real sockets on loopback: the user reads why in
// Portuguese, the log gets Qt's own text.
#include "core/packet.h"
#include "net/httptransport.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

using namespace sup;

namespace {

// Collects the lines of the transport's log category while it lives.
class LogCapture
{
public:
    // The list is static and outlives the object, so lines from an earlier test case are dropped
    // before the handler goes in.
    LogCapture()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::collect);
    }
    // Puts back the handler that was active before. Captures must therefore end in the reverse
    // order of their start.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // A Qt message handler is a plain function pointer with no room for an object, so the lines
    // live in static storage. Two captures alive at once would share this list.
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }

private:
    static void collect(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // The category pointer can be null, so it is tested first. Messages of other categories
        // are dropped while the capture lives, not passed to the previous handler.
        if (context.category && QByteArray(context.category) == "sup.net.http")
            lines() << message;
    }
    QtMessageHandler m_previous = nullptr;
};

// What the loopback peer does with a connection.
enum class Peer { Nobody, Silent, Hangs };

struct FailureCase
{
    const char *name;
    Peer peer;
    const char *host;
    const char *userText; // after "Falha de comunicação com o servidor de aplicação HOST:PORT: "
    const char *logPart;  // Qt's text, kept in the log only
    bool sentAgain;       // a lost connection: the call goes out HttpTransport::kCallAttempts times
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of FailureCase.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class HttpFailure : public ::testing::TestWithParam<FailureCase>
{
};

} // namespace

TEST_P(HttpFailure, PortugueseForTheUserQtsTextForTheLog)
{
    const FailureCase &c = GetParam();
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const int port = listener.serverPort();
    QList<QPointer<QTcpSocket>> peers;
    if (c.peer == Peer::Nobody) {
        listener.close(); // nothing listens on the port any more
    } else {
        QObject::connect(&listener, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *s = listener.nextPendingConnection()) {
                peers << s;
                if (c.peer == Peer::Hangs) {
                    // Reads the request, then closes without an answer.
                    QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                        s->readAll();
                        s->close();
                    });
                }
            }
        });
    }

    HttpTransport t;
    t.setTimeoutMs(400);
    t.open(QString::fromLatin1(c.host), port);
    LogCapture log;
    CallRequest req{QStringLiteral("Sup03600.rdmCtrlPedColeta"), QStringLiteral("GetParamGeral"), {}};
    try {
        t.call(QStringLiteral("0123456789abcdef"), req);
        FAIL() << "the call got through";
    } catch (const TransportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Falha de comunicação com o servidor de aplicação %1:%2: %3")
                                   .arg(QString::fromLatin1(c.host))
                                   .arg(port)
                                   .arg(QString::fromUtf8(c.userText)));
        EXPECT_FALSE(e.message().contains(QString::fromLatin1(c.logPart), Qt::CaseInsensitive));
    }
    // One line per sending.
    ASSERT_EQ(log.lines().size(), c.sentAgain ? HttpTransport::kCallAttempts : 1)
        << log.lines().join('\n').toStdString();
    for (const QString &line : log.lines()) {
        EXPECT_TRUE(line.contains(QString::fromLatin1(c.logPart), Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains("0123456789abcdef")) << "the session token stays out of the log";
    }
}

INSTANTIATE_TEST_SUITE_P(Loopback, HttpFailure,
                         ::testing::Values(
                             FailureCase{
                                 "Refused", Peer::Nobody, "127.0.0.1",
                                 "conexão recusada (o servidor não está em execução nesse endereço e porta).",
                                 "Connection refused", true},
                             FailureCase{"TimedOut", Peer::Silent, "127.0.0.1",
                                         "o servidor não respondeu no tempo limite.", "cancel", false},
                             FailureCase{"ClosedWithoutAnswer", Peer::Hangs, "127.0.0.1",
                                         "o servidor encerrou a conexão antes de responder.", "closed", true},
                             FailureCase{"NameNotFound", Peer::Nobody, "servidor-de-aplicacao.invalid",
                                         "endereço do servidor não encontrado.", "not found", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Checks the text of error kinds that are hard to provoke over loopback, by calling the function
// directly.
TEST(HttpFailureText, EveryKindInPortuguese)
{
    // These texts have no final full stop, while the full messages in the parameters above do. A
    // timeout and a cancelled operation share one text, since Qt may report an expired request as
    // either. A kind without its own wording falls back to its number: UnknownNetworkError is 99,
    // hence "código 99".
    const struct
    {
        QNetworkReply::NetworkError error;
        const char *text;
    } cases[] = {
        {QNetworkReply::ConnectionRefusedError,
         "conexão recusada (o servidor não está em execução nesse endereço e porta)"},
        {QNetworkReply::TimeoutError, "o servidor não respondeu no tempo limite"},
        {QNetworkReply::OperationCanceledError, "o servidor não respondeu no tempo limite"},
        {QNetworkReply::HostNotFoundError, "endereço do servidor não encontrado"},
        {QNetworkReply::SslHandshakeFailedError, "falha na conexão segura (TLS) com o servidor"},
        {QNetworkReply::RemoteHostClosedError, "o servidor encerrou a conexão antes de responder"},
        {QNetworkReply::ProxyConnectionRefusedError, "falha no proxy da rede"},
        {QNetworkReply::TemporaryNetworkFailureError, "a rede deste computador não está disponível"},
        {QNetworkReply::UnknownNetworkError, "falha de rede (código 99)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(networkFailureText(c.error), QString::fromUtf8(c.text)) << static_cast<int>(c.error);
}

namespace {

// Whether the bytes hold a whole request: headers and the body their Content-Length announces.
bool requestComplete(const QByteArray &request)
{
    const qsizetype head = request.indexOf("\r\n\r\n");
    const qsizetype cl = request.toLower().indexOf("content-length:");
    return head >= 0 && cl >= 0 &&
           request.size() >= head + 4 + request.mid(cl + 15, 12).split('\r').first().trimmed().toInt();
}

// A loopback peer that gathers each request whole and hands the socket to its answer.
class LoopbackPeer
{
public:
    explicit LoopbackPeer(std::function<void(QTcpSocket *)> answer) : m_answer(std::move(answer))
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_listener.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    if (!requestComplete(m_request))
                        return;
                    const QByteArray request = std::exchange(m_request, {});
                    m_answer(s);
                    if (onRequest)
                        onRequest(request);
                });
        });
    }
    int port() const { return m_listener.serverPort(); }
    // Sees each whole request after its answer was written.
    std::function<void(const QByteArray &)> onRequest;

private:
    QTcpServer m_listener;
    std::function<void(QTcpSocket *)> m_answer;
    QByteArray m_request;
};

// A loopback peer that answers every request with one status and body.
class CannedPeer : public LoopbackPeer
{
public:
    CannedPeer(int status, QByteArray body)
        : LoopbackPeer([status, body = std::move(body)](QTcpSocket *s) {
              s->write("HTTP/1.1 " + QByteArray::number(status) +
                       " X\r\nContent-Type: application/json\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\n\r\n" + body);
          })
    {
    }
};

} // namespace

// What a call gives for each status and body: a 200 reply is read as a call reply (an error
// body in it included), any other status as an error body, and a body that is neither raises.
TEST(HttpReply, StatusAndBodyGiveTheReplyOrTheRightFailure)
{
    const QByteArray ok = encodeCallReply(CallReply{true, Variant(QStringLiteral("valor")), {}, {}, {}});
    const QByteArray refused = encodeErrorBody(QStringLiteral("regra"), QStringLiteral("Não pode."));
    const struct
    {
        const char *name;
        int status;
        QByteArray body;
        bool raises;
        bool replyOk;
        const char *text; // the result, the server's message or the start of the transport's text
    } cases[] = {
        {"ok", 200, ok, false, true, "valor"},
        {"error body on 200", 200, refused, false, false, "Não pode."},
        {"error body on 500", 500, refused, false, false, "Não pode."},
        {"call reply on 409", 409, ok, true, false,
         "O servidor de aplicação respondeu HTTP 409 sem texto de erro."},
        {"text on 500", 500, "Internal", true, false,
         "O servidor de aplicação respondeu HTTP 500 sem texto de erro."},
        // A proxy's own answer is sent again (below); when every attempt gets it, the call fails.
        {"text on 502 every time", 502, "Bad Gateway", true, false,
         "Falha de comunicação com o servidor de aplicação 127.0.0.1:"},
        {"not JSON on 200", 200, "<html>", true, false, "Resposta inválida do servidor de aplicação: "},
        {"result cut on 200", 200, ok.left(ok.size() - 3), true, false,
         "Resposta inválida do servidor de aplicação: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CannedPeer peer(c.status, c.body);
        HttpTransport t;
        t.setTimeoutMs(5000);
        t.open(QStringLiteral("127.0.0.1"), peer.port());
        const CallRequest req{
            QStringLiteral("Sup03600.rdmCtrlPedColeta"), QStringLiteral("GetParamGeral"), {}};
        try {
            const CallReply r = t.call(QStringLiteral("0123456789abcdef"), req);
            ASSERT_FALSE(c.raises) << "no exception";
            EXPECT_EQ(r.ok, c.replyOk);
            if (c.replyOk) {
                EXPECT_EQ(r.result, Variant(QString::fromUtf8(c.text)));
            } else {
                EXPECT_EQ(r.errorCode, QStringLiteral("regra"));
                EXPECT_EQ(r.errorMessage, QString::fromUtf8(c.text));
            }
        } catch (const TransportError &e) {
            ASSERT_TRUE(c.raises) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.text))) << e.message().toStdString();
        }
    }
}

// A proxy answers 502, 503 or 504 with a text of its own when the server it chose died under
// the call or none is up: the call is sent again with the same request key and the buyer gets
// the answer of the next server.
TEST(HttpReply, ProxysOwnFailureIsSentAgainWithTheSameKey)
{
    const QByteArray ok = encodeCallReply(CallReply{true, Variant(QStringLiteral("valor")), {}, {}, {}});
    for (int status : {502, 503, 504}) {
        SCOPED_TRACE(status);
        QList<QByteArray> keys;
        LoopbackPeer peer([&](QTcpSocket *s) {
            const bool first = keys.isEmpty();
            keys << QByteArray(); // filled below from the request the peer kept
            const QByteArray body = first ? QByteArray("<html>proxy</html>") : ok;
            s->write("HTTP/1.1 " + QByteArray::number(first ? status : 200) +
                     " X\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        });
        peer.onRequest = [&](const QByteArray &request) {
            const qsizetype at = request.toLower().indexOf("idempotency-key:");
            if (at >= 0 && !keys.isEmpty())
                keys.last() = request.mid(at + 16, request.indexOf('\r', at) - at - 16).trimmed();
        };
        HttpTransport t;
        t.setTimeoutMs(5000);
        t.open(QStringLiteral("127.0.0.1"), peer.port());
        const CallRequest req{
            QStringLiteral("Sup03600.rdmCtrlPedColeta"), QStringLiteral("SetObsItmPedCol"), {}};
        const CallReply r = t.call(QStringLiteral("0123456789abcdef"), req);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.result, Variant(QStringLiteral("valor")));
        ASSERT_EQ(keys.size(), 2);
        EXPECT_FALSE(keys[0].isEmpty());
        EXPECT_EQ(keys[0], keys[1]);
    }
}

namespace {

// How a dribbled body is framed: its length announced, ended by the connection's end, in
// chunks, or in chunks cut off before the last one (the connection then ends).
enum class Framing { Length, UntilClosed, Chunked, ChunkedCut };

// A loopback peer that answers one request with a 200 call reply written in pieces, one per turn
// of the event loop.
class DribblingPeer : public LoopbackPeer
{
public:
    DribblingPeer(QByteArray body, int pieces, Framing framing)
        : LoopbackPeer([this](QTcpSocket *s) {
              QByteArray h = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
              if (m_framing == Framing::Length)
                  h += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
              else if (m_framing == Framing::UntilClosed)
                  h += "Connection: close\r\n";
              else
                  h += "Transfer-Encoding: chunked\r\n";
              s->write(h + "\r\n");
              writePiece(s, 0);
          }),
          m_body(std::move(body)), m_pieces(pieces), m_framing(framing)
    {
    }

private:
    void writePiece(QTcpSocket *s, int k)
    {
        const qsizetype step = m_body.size() / m_pieces + 1;
        const QByteArray piece = m_body.mid(k * step, step);
        const bool chunked = m_framing == Framing::Chunked || m_framing == Framing::ChunkedCut;
        s->write(chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
        s->flush();
        if ((k + 2) * step < m_body.size() ||
            ((k + 1) * step < m_body.size() && m_framing != Framing::ChunkedCut))
            QTimer::singleShot(0, s, [this, s, k] { writePiece(s, k + 1); });
        else if (m_framing == Framing::Chunked)
            s->write("0\r\n\r\n");
        else if (m_framing != Framing::Length)
            s->disconnectFromHost();
    }

    QByteArray m_body;
    int m_pieces;
    Framing m_framing;
};

} // namespace

// A big reply that arrives in many pieces is read whole and exact, into the columns a dataset
// takes, however it is framed; one cut off before its last chunk is a failure of the call.
TEST(HttpReply, BigReplyInPiecesArrivesWhole)
{
    DataPacket p;
    p.fields = {{"NR", FieldType::String, 10}, {"NOME", FieldType::String, 40}, {"VR", FieldType::Float}};
    for (int i = 0; i < 20000; ++i)
        p.rows.append({QString::number(100000 + i), QStringLiteral("Fornecedor Ação %1 Ω").arg(i % 97),
                       i % 5 ? Variant(i * 0.25) : Variant()});
    const CallReply sent{true, Variant(VariantList{Variant(p), Variant("fim")}), {{3, Variant("S")}}, {}, {}};
    const QByteArray body = encodeCallReply(sent);
    for (const Framing framing : {Framing::Length, Framing::UntilClosed, Framing::Chunked}) {
        SCOPED_TRACE(int(framing));
        DribblingPeer peer(body, 40, framing);
        HttpTransport t;
        t.setTimeoutMs(20000);
        t.open(QStringLiteral("127.0.0.1"), peer.port());
        const CallReply r =
            t.call(QStringLiteral("0123456789abcdef"),
                   {QStringLiteral("Sup03600.rdmCtrlPedColeta"), QStringLiteral("GetPedColeta"), {}});
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.result.arraySize(), 2);
        EXPECT_NE(r.result[0].packetColumns(), nullptr);
        EXPECT_EQ(r.result, sent.result);
        ASSERT_EQ(r.refs.size(), 1);
        EXPECT_EQ(r.refs[0].first, 3);
        EXPECT_EQ(r.refs[0].second, Variant("S"));
    }
}

namespace {

// A reply of 150 000 numbered rows (about 3 MB), big enough to be read while it arrives.
QByteArray numberedReply()
{
    DataPacket p;
    p.fields = {{"NR", FieldType::String, 10}, {"VR", FieldType::Integer}};
    for (int i = 0; i < 150000; ++i)
        p.rows.append({QString::number(100000 + i), qint64(i)});
    return encodeCallReply(CallReply{true, Variant(p), {}, {}, {}});
}

// The call of the order list, answered by a peer that dribbles body with framing.
CallReply callDribbled(const QByteArray &body, Framing framing)
{
    DribblingPeer peer(body, 40, framing);
    HttpTransport t;
    t.setTimeoutMs(20000);
    t.open(QStringLiteral("127.0.0.1"), peer.port());
    return t.call(QStringLiteral("0123456789abcdef"),
                  {QStringLiteral("Sup03600.rdmCtrlPedColeta"), QStringLiteral("GetPedColeta"), {}});
}

} // namespace

// A chunked answer cut off before its last chunk is a failed call; one whose rows turn bad after
// a good part of it was read (and its memory given back) names the fault the reader met.
TEST(HttpReply, ChunkedReplyCutOffOrBadIsAFailure)
{
    const QByteArray body = numberedReply();
    QByteArray bad = body;
    bad.replace(bad.lastIndexOf("149990"), 6, "14999x"); // a number that is not one, near the end
    const struct
    {
        const char *name;
        QByteArray body;
        Framing framing;
        const char *text;
    } cases[] = {
        {"cut off", body, Framing::ChunkedCut, "Falha de comunicação com o servidor de aplicação"},
        {"bad near the end", bad, Framing::Chunked,
         "Resposta inválida do servidor de aplicação: Pacote de dados inválido"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            callDribbled(c.body, c.framing);
            ADD_FAILURE() << "a cut or bad reply was taken";
        } catch (const TransportError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.text))) << e.message().toStdString();
        }
    }
}

// A call that fails after its answer began ends the chunked body with a NUL byte and the error
// body: the caller gets the server's error, whatever of the body it had read already.
TEST(HttpReply, ChunkedReplyEndingInAnErrorGivesTheError)
{
    const QByteArray whole = numberedReply();
    const QByteArray error = encodeErrorBody(
        QStringLiteral("banco"), QStringLiteral("Falha ao acessar o banco de dados no método X."));
    // Cut where a row ends, well into the body.
    const qsizetype cut = whole.indexOf("],[", whole.size() * 3 / 4) + 1;
    const CallReply r = callDribbled(whole.left(cut) + '\0' + error, Framing::Chunked);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorCode, QStringLiteral("banco"));
    EXPECT_EQ(r.errorMessage, QStringLiteral("Falha ao acessar o banco de dados no método X."));
}

namespace {

// An answer handed to the transport the way Qt's HTTP client hands one over, with the end of the
// transfer said as the test wants: Qt at times ends an answer whose connection closed early as
// a whole one (no error), depending on when it saw the close.
class HandedReply : public QNetworkReply
{
public:
    HandedReply(QByteArray body, qint64 announced, QObject *parent)
        : QNetworkReply(parent), m_body(std::move(body))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        if (announced >= 0)
            setHeader(QNetworkRequest::ContentLengthHeader, announced);
        QTimer::singleShot(0, this, [this] { hand(); });
    }
    qint64 bytesAvailable() const override { return m_body.size() - m_at + QNetworkReply::bytesAvailable(); }
    void abort() override {}

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min(max, qint64(m_body.size() - m_at));
        std::memcpy(data, m_body.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }

private:
    // A piece a turn of the event loop, then the end without an error.
    void hand()
    {
        m_handed = std::min(m_body.size(), m_handed + (qsizetype(1) << 18));
        emit readyRead();
        if (m_handed < m_body.size()) {
            QTimer::singleShot(0, this, [this] { hand(); });
            return;
        }
        setFinished(true);
        emit finished();
    }

    QByteArray m_body;
    qsizetype m_at = 0;
    qsizetype m_handed = 0;
};

class HandingAccess : public QNetworkAccessManager
{
public:
    HandingAccess(QByteArray body, qint64 announced) : m_body(std::move(body)), m_announced(announced) {}

protected:
    QNetworkReply *createRequest(Operation, const QNetworkRequest &, QIODevice *) override
    {
        return new HandedReply(m_body, m_announced, this);
    }

private:
    QByteArray m_body;
    qint64 m_announced;
};

} // namespace

// An answer that Qt ends as whole though its bytes stopped early is a failure of the connection,
// not a malformed reply; a malformed one stays malformed and a whole one is read.
TEST(HttpReply, ChunkedReplyCutOffButEndedAsWholeIsAConnectionFailure)
{
    const QByteArray body = numberedReply();
    QByteArray bad = body;
    bad.replace(bad.lastIndexOf("149990"), 6, "14999x");
    const QByteArray cut = body.left(body.indexOf("],[", body.size() * 3 / 4) + 2);
    const char *const dropped =
        "Falha de comunicação com o servidor de aplicação 127.0.0.1:8080: o servidor encerrou a "
        "conexão antes de responder.";
    const struct
    {
        const char *name;
        QByteArray body;
        qint64 announced; // -1: sent in chunks
        const char *text; // nullptr: read whole
    } cases[] = {
        {"chunked, cut off between rows", cut, -1, dropped},
        {"chunked, cut off inside a text", body.left(body.lastIndexOf("\"1") + 3), -1, dropped},
        {"length announced, cut off", cut, body.size(), dropped},
        {"chunked, malformed", bad, -1,
         "Resposta inválida do servidor de aplicação: Pacote de dados inválido"},
        {"chunked, whole", body, -1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HttpTransport t;
        t.setNetworkAccess(std::make_unique<HandingAccess>(c.body, c.announced));
        t.open(QStringLiteral("127.0.0.1"), 8080);
        try {
            const CallReply r =
                t.call(QStringLiteral("0123456789abcdef"),
                       {QStringLiteral("Sup03600.rdmCtrlPedColeta"), QStringLiteral("GetPedColeta"), {}});
            ASSERT_EQ(c.text, nullptr) << "a cut or bad answer was taken";
            EXPECT_TRUE(r.ok);
            ASSERT_NE(r.result.packetColumns(), nullptr);
            EXPECT_EQ(r.result.packetColumns()->packet().rowCount(), 150000);
        } catch (const TransportError &e) {
            ASSERT_NE(c.text, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.text))) << e.message().toStdString();
        }
    }
}
