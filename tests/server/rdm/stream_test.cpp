// Big answers sent while the method writes them (docs/protocol.md, HTTP): chunked over HTTP/1.1,
// byte for byte the body the dispatcher writes in process, ended by a NUL and the error body when
// the call fails midway. Over bare sockets (support/rawhttp.h) where the wire matters, and
// through Qt's client, against a real front on loopback over the fixture store (fixture.h).
#include "../../../bench/orderlist.h"
#include "fixture.h"
#include "liveserver.h"

#include "net/httptransport.h"
#include "net/netconnection.h"
#include "rdm/packets.h"
#include "support/rawhttp.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <thread>

using namespace sup;
using sup::test::Engine;
using sup::test::RawHttp;

namespace {

constexpr size_t kPiece = 512 * 1024;

// Rows of a number, a text of the given width and a real, written into the reply as they come.
// At row failAt (from 1, 0: never) the call fails: "banco" the store fails, "numero" a number
// that cannot be encoded, "regra" the method refuses. Rows before it are those of the whole
// answer, so a cut answer is a beginning of the whole one.
void writeRows(rdm::CallContext &ctx, rdm::ValueWriter &w)
{
    const qint64 rows = ctx.arg(0).toInt();
    const size_t width = static_cast<size_t>(ctx.arg(1).toInt());
    const qint64 failAt = ctx.arg(2).toInt();
    const QString how = ctx.text(3);
    w.beginPacket({rdm::integerField("NR"), FieldDef{QStringLiteral("TEXTO"), FieldType::Memo, 0, false},
                   rdm::floatField("VALOR")});
    std::string text;
    for (qint64 i = 1; i <= rows; ++i) {
        if (i == failAt && how == QLatin1String("banco"))
            throw DbError("a leitura falhou no meio das linhas");
        if (i == failAt && how == QLatin1String("regra"))
            throw rdm::RuleError(QStringLiteral("Linhas demais."));
        w.beginRow();
        w.integerCell(i);
        w.cellSeparator(1);
        text = "ação ";
        text.append(width, static_cast<char>('a' + i % 26));
        w.textCell(text, 0);
        w.cellSeparator(2);
        w.realCell(i == failAt ? std::nan("") : static_cast<double>(i) * 0.25);
        w.endRow();
    }
    w.endPacket();
}

void rowMethods(rdm::MethodRegistry &r)
{
    const QList<rdm::ArgSpec> args = {{QStringLiteral("linhas"), rdm::ArgType::Integer},
                                      {QStringLiteral("largura"), rdm::ArgType::Integer},
                                      {QStringLiteral("falha na linha"), rdm::ArgType::Integer},
                                      {QStringLiteral("falha"), rdm::ArgType::Text}};
    r.add({QStringLiteral("TestLinhas"), args, rdm::Access::Read, {}, writeRows});
    // The same rows from a method that writes to the store: its body is written again when
    // the store is busy, so it never leaves before the end.
    r.add({QStringLiteral("TestLinhasGravando"), args, rdm::Access::Write, {}, writeRows});
}

struct Rows
{
    qint64 rows = 0;
    qint64 width = 0;
    qint64 failAt = 0;
    const char *how = "";
};

CallRequest rowsRequest(const Rows &r, const char *method = "TestLinhas")
{
    return {QString::fromLatin1(rdm::ServerName),
            QString::fromLatin1(method),
            {{Variant(r.rows)}, {Variant(r.width)}, {Variant(r.failAt)}, {Variant(r.how)}}};
}

CallRequest orderListRequest()
{
    CallRequest req{QString::fromLatin1(rdm::ServerName), QStringLiteral("GetPedColeta"), {}};
    for (const Arg &a :
         benchdata::getPedColetaArgs(DateTime::fromDate(2026, 11, 1), DateTime::fromDate(2026, 11, 30)))
        req.args.append({a.value(), a.byRef()});
    return req;
}

class StreamFrontTest : public ::testing::Test
{
protected:
    void start(std::function<void(server::ServerSettings &)> tune = {})
    {
        if (!fixture)
            fixture = std::make_unique<test::FixtureStore>(Engine::SQLite, "stream");
        server.reset();
        test::LiveServer::Options o;
        o.threads = 8;
        o.extraMethods = rowMethods;
        o.tune = std::move(tune);
        server = std::make_unique<test::LiveServer>(fixture->store(), o);
        RawHttp c(server->port());
        const auto r = c.exchange(RawHttp::post("/login", R"({"operador":"OP1","senha":"senha-op1"})"));
        ASSERT_EQ(r.status, 200) << r.body;
        auth = "Bearer " + QJsonDocument::fromJson(QByteArray::fromStdString(r.body))
                               .object()
                               .value(QStringLiteral("token"))
                               .toString()
                               .toStdString();
    }

    // The body the dispatcher writes for the call in process, as the front sent it whole.
    std::string inProcess(const CallRequest &req)
    {
        rdm::MethodRegistry registry;
        rdm::registerAllMethods(registry);
        rowMethods(registry);
        rdm::SessionManager sessions(std::chrono::hours(1));
        rdm::Dispatcher d(fixture->store(), registry, sessions);
        const rdm::EncodedReply r = d.callEncoded(sessions.open(QStringLiteral("OP1")), req);
        EXPECT_TRUE(r.ok) << r.body.toByteArray().left(300).toStdString();
        return r.body.toByteArray().toStdString();
    }

    std::string post(const CallRequest &req, bool close = false)
    {
        return RawHttp::post("/call", encodeCallRequest(req).toStdString(), auth, close);
    }

    // The log line of a call of method that has ended, waited for up to ms.
    QString logLine(const QString &method, int ms = 30000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            for (const QString &l : server->log())
                if (l.contains(QStringLiteral(" call ") + method + QLatin1Char(' ')))
                    return l;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < until);
        return {};
    }

    static void expectPieces(const RawHttp::Reply &r)
    {
        ASSERT_FALSE(r.chunks.empty());
        // Every piece but the last is cut at the first row end past the size (rows here are
        // well below 4 KiB).
        for (size_t i = 0; i + 1 < r.chunks.size(); ++i) {
            EXPECT_GE(r.chunks[i], kPiece) << "chunk " << i;
            EXPECT_LT(r.chunks[i], kPiece + 4096) << "chunk " << i;
        }
        EXPECT_EQ(r.headers.find("\r\ncontent-length:"), std::string::npos) << r.headers;
        EXPECT_NE(r.headers.find("\r\ncontent-type: application/json; charset=utf-8"), std::string::npos);
    }

    std::unique_ptr<test::FixtureStore> fixture;
    std::unique_ptr<test::LiveServer> server;
    std::string auth;
};

// Small answers keep their length; big ones leave in pieces of about 512 KiB, as one chunk
// each, and join to the body of today. The connection serves the next request after either.
TEST_F(StreamFrontTest, BigAnswersLeaveInChunksThatJoinToTheWholeBody)
{
    start();
    struct Case
    {
        const char *name;
        Rows rows;
        bool chunked;
    };
    const Case cases[] = {
        {"small", {50, 100}, false},
        {"a little below a piece", {450, 1000}, false},
        {"a few pieces", {3000, 1000}, true},
        {"many pieces of short rows", {60000, 20}, true},
    };
    RawHttp c(server->port());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const CallRequest req = rowsRequest(k.rows);
        const std::string whole = inProcess(req);
        const auto r = c.exchange(post(req), 30000);
        ASSERT_EQ(r.status, 200) << r.headers;
        EXPECT_TRUE(r.keepAlive);
        EXPECT_EQ(r.chunked, k.chunked) << r.headers;
        EXPECT_TRUE(r.body == whole) << r.body.size() << " bytes against " << whole.size();
        if (k.chunked) {
            expectPieces(r);
            EXPECT_GE(r.chunks.size(), whole.size() / (kPiece + 4096));
        } else {
            EXPECT_NE(r.headers.find("\r\ncontent-length: " + std::to_string(whole.size())),
                      std::string::npos);
        }
        const auto next = c.exchange(RawHttp::post("/call",
                                                   R"({"server":"Sup03600.rdmCtrlPedColeta",)"
                                                   R"("method":"GetParamGeral","args":[]})",
                                                   auth));
        EXPECT_EQ(next.status, 200);
        EXPECT_TRUE(next.keepAlive);
    }
    // Two requests sent at once: the second is answered after the first's last chunk.
    const CallRequest big = rowsRequest({2000, 1000});
    const std::string whole = inProcess(big);
    ASSERT_TRUE(c.send(post(big) + post(rowsRequest({3, 10}))));
    const auto first = c.read(30000);
    EXPECT_EQ(first.status, 200);
    EXPECT_TRUE(first.chunked);
    EXPECT_TRUE(first.body == whole);
    const auto second = c.read(30000);
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, inProcess(rowsRequest({3, 10})));
}

// What keeps today's answer with its length: HTTP/1.0, and a method that writes to the store.
// Connection: close is kept with a chunked answer.
TEST_F(StreamFrontTest, OnlyReadingCallsOverHttp11AreChunked)
{
    start();
    const Rows rows{3000, 1000};
    const std::string whole = inProcess(rowsRequest(rows));
    ASSERT_GT(whole.size(), 2 * kPiece);
    struct Case
    {
        const char *name;
        std::string request;
        bool chunked;
        bool keepAlive;
    };
    std::string http10 = post(rowsRequest(rows));
    http10.replace(http10.find("HTTP/1.1"), 8, "HTTP/1.0");
    const Case cases[] = {
        {"HTTP/1.0", http10, false, false},
        {"writing method", post(rowsRequest(rows, "TestLinhasGravando")), false, true},
        {"HTTP/1.1 with Connection: close", post(rowsRequest(rows), true), true, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        RawHttp c(server->port());
        const auto r = c.exchange(k.request, 30000);
        ASSERT_EQ(r.status, 200) << r.headers;
        EXPECT_EQ(r.chunked, k.chunked) << r.headers;
        EXPECT_EQ(r.keepAlive, k.keepAlive) << r.headers;
        EXPECT_TRUE(r.body == whole) << r.body.size() << " bytes against " << whole.size();
        if (k.chunked) {
            expectPieces(r);
        } else {
            EXPECT_NE(r.headers.find("\r\ncontent-length: " + std::to_string(whole.size())),
                      std::string::npos);
        }
        if (!k.keepAlive) {
            EXPECT_TRUE(c.closedWithin(3000));
        }
    }
}

// A failure after the first piece: the pieces sent are a beginning of the whole answer, a last
// chunk holds a NUL and the error body, the connection closes after the empty chunk, and the log
// line has the error. A failure before any piece is the usual error answer.
TEST_F(StreamFrontTest, FailureMidwayCutsTheAnswerOff)
{
    start();
    const std::string whole = inProcess(rowsRequest({3000, 1000}));
    struct Case
    {
        const char *how;
        qint64 failAt;
        const char *code;
        int status; // of an answer before any piece
    };
    const Case cases[] = {
        {"banco", 2000, errc::Database, 0},   {"numero", 1200, errc::Internal, 0},
        {"regra", 2900, errc::Rule, 0},       {"banco", 10, errc::Database, 500},
        {"numero", 400, errc::Internal, 500},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.how) + " at row " + std::to_string(k.failAt));
        start();
        RawHttp c(server->port());
        const auto r = c.exchange(post(rowsRequest({3000, 1000, k.failAt, k.how})), 30000);
        const QString line = logLine(QStringLiteral("TestLinhas"));
        EXPECT_TRUE(line.contains(QStringLiteral(" erro=") + QString::fromLatin1(k.code)))
            << line.toStdString();
        if (k.status) {
            EXPECT_EQ(r.status, k.status);
            EXPECT_FALSE(r.chunked);
            QString code;
            EXPECT_TRUE(decodeErrorBody(QByteArray::fromStdString(r.body), &code, nullptr)) << r.body;
            EXPECT_EQ(code, QString::fromLatin1(k.code));
            EXPECT_TRUE(r.keepAlive);
            continue;
        }
        // The pieces, then a last chunk of a NUL and the error body, the empty chunk, the close.
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.chunked);
        ASSERT_GE(r.chunks.size(), 2u);
        for (size_t i = 0; i + 1 < r.chunks.size(); ++i)
            EXPECT_GE(r.chunks[i], kPiece);
        const size_t mark = r.body.size() - r.chunks.back();
        ASSERT_EQ(r.body[mark], '\0');
        EXPECT_EQ(r.body.find('\0'), mark);
        EXPECT_EQ(whole.compare(0, mark, r.body, 0, mark), 0) << "the pieces are not the answer's beginning";
        EXPECT_LT(mark, whole.size());
        QString code;
        EXPECT_TRUE(decodeErrorBody(QByteArray::fromStdString(r.body.substr(mark + 1)), &code, nullptr))
            << r.body.substr(mark + 1);
        EXPECT_EQ(code, QString::fromLatin1(k.code));
        EXPECT_EQ(c.exchange(post(rowsRequest({3, 10})), 3000).status, 0) << "the connection stayed open";
    }
}

// A client that reads nothing holds no worker: the call ends while its answer waits, and the
// answer then arrives whole. One that stops reading past the minimum rate is cut off, one that
// goes away is dropped; the server serves on.
TEST_F(StreamFrontTest, SlowAndVanishingClientsHoldNoWorker)
{
    const CallRequest big = rowsRequest({20000, 1000});
    start();
    const std::string whole = inProcess(big);
    {
        RawHttp stalled(server->port(), nullptr, 64 * 1024);
        ASSERT_TRUE(stalled.send(post(big)));
        EXPECT_TRUE(logLine(QStringLiteral("TestLinhas")).contains(QStringLiteral(" ok")));
        const auto r = stalled.read(60000);
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.chunked);
        EXPECT_TRUE(r.body == whole) << r.body.size() << " bytes against " << whole.size();
    }
    {
        start();
        RawHttp leaving(server->port());
        ASSERT_TRUE(leaving.send(post(big)));
        EXPECT_GE(leaving.awaitBytes(kPiece, 30000), kPiece);
        leaving.close();
        EXPECT_TRUE(logLine(QStringLiteral("TestLinhas")).contains(QStringLiteral(" ok")));
        RawHttp next(server->port());
        const auto r = next.exchange(post(rowsRequest({3000, 1000})), 30000);
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.chunked);
    }
    {
        // 20 MB at 32 MiB/s after a second of grace: well within four seconds of silence.
        start([](server::ServerSettings &s) {
            s.headerSeconds = 1;
            s.minBodyRate = 32 * 1024 * 1024;
        });
        RawHttp late(server->port(), nullptr, 64 * 1024);
        ASSERT_TRUE(late.send(post(big)));
        EXPECT_TRUE(logLine(QStringLiteral("TestLinhas")).contains(QStringLiteral(" ok")));
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const auto r = late.read(30000);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.cut);
        EXPECT_LT(r.body.size(), whole.size());
        RawHttp next(server->port());
        EXPECT_EQ(next.exchange(post(rowsRequest({3, 10}))).status, 200);
    }
}

// The order list of a store with thousands of orders leaves in chunks and is the answer given
// in process, on the wire and through Qt's client; Qt's client reads a chunked answer whole,
// and a cut one is a transport failure, not a result.
TEST_F(StreamFrontTest, OrderListAndQtClientReadChunkedAnswers)
{
    fixture = std::make_unique<test::FixtureStore>(Engine::SQLite, "stream");
    fixture->store().inTransaction([](QSqlDatabase &db) {
        execDirect(db,
                   QStringLiteral(
                       "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 8000) "
                       "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                       "DTPEDCOLETA, DTINIVALPEDCOL, DTFINVALPEDCOL, DTEXPIRAPEDCOL, IDSITUPEDCOLETA, "
                       "CDCOMPRADOR, CDOPERADOR, CDLEILAO, IDSITUENVPEDMCD) "
                       "SELECT P.CDFILIAL, printf('%08d', 100000 + N.I), P.CDFORNECED, P.CDREGIAO, "
                       "printf('%08d', 1000 + N.I / 7), P.DTPEDCOLETA, P.DTINIVALPEDCOL, P.DTFINVALPEDCOL, "
                       "P.DTEXPIRAPEDCOL, P.IDSITUPEDCOLETA, P.CDCOMPRADOR, P.CDOPERADOR, P.CDLEILAO, "
                       "P.IDSITUENVPEDMCD FROM PEDCOLETA P, N WHERE P.NRPEDCOLETA = '00000001'"));
    });
    start();
    const CallRequest list = orderListRequest();
    const std::string whole = inProcess(list);
    ASSERT_GT(whole.size(), 2 * kPiece);

    RawHttp c(server->port());
    const auto r = c.exchange(post(list), 30000);
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(r.chunked);
    expectPieces(r);
    EXPECT_TRUE(r.body == whole) << r.body.size() << " bytes against " << whole.size();

    HttpTransport t;
    t.open(QStringLiteral("127.0.0.1"), server->port());
    const auto [status, body] =
        t.post(QStringLiteral("/call"), encodeCallRequest(list), QString::fromStdString(auth.substr(7)));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(body.toStdString() == whole) << body.size() << " bytes against " << whole.size();

    // A failure midway reaches the caller as the server's error at once, not as a broken
    // connection at the transfer time limit (the default one: a test that hangs fails here).
    auto transport = std::make_shared<HttpTransport>();
    TNetConnection net(transport);
    net.setHost(QStringLiteral("127.0.0.1"));
    net.setPort(server->port());
    net.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    const Variant viaQt = net.call(
        QStringLiteral("GetPedColeta"),
        benchdata::getPedColetaArgs(DateTime::fromDate(2026, 11, 1), DateTime::fromDate(2026, 11, 30)));
    EXPECT_EQ(viaQt, decodeCallReply(QByteArray::fromStdString(whole)).result);
    EXPECT_EQ(viaQt[0].toPacket().rowCount(), 8006);
    net.setThrowException(true);
    try {
        net.call(QStringLiteral("TestLinhas"), {qint64(3000), qint64(1000), qint64(2500), "banco"});
        ADD_FAILURE() << "a failed call gave a result";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.code(), QString::fromLatin1(errc::Database));
        EXPECT_EQ(e.message(), QStringLiteral("Falha ao acessar o banco de dados no método TestLinhas."));
    }
    // The connection closed after it; the next call opens another.
    EXPECT_EQ(
        net.call(QStringLiteral("TestLinhas"), {qint64(3), qint64(10), qint64(0), ""}).toPacket().rowCount(),
        3);
}

} // namespace
