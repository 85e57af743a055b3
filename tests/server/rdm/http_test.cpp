// The protocol over real HTTP on loopback: TNetConnection with the HTTP transport against the
// server's HTTP front and dispatcher, on the fixture store (fixture.h).
#include "../../../bench/orderlist.h"
#include "fixture.h"
#include "liveserver.h"

#include "core/packet.h"
#include "data/packetcodec.h"
#include "net/checkresult.h"
#include "net/httptransport.h"
#include "net/netconnection.h"
#include "store/demo.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace sup;
using sup::test::Engine;

namespace {

// Test-only methods beside the real ones: an echo that writes its read-back arguments back
// changed, one that takes the operator code, and one that fails by rule.
void testMethods(rdm::MethodRegistry &r)
{
    // The handler assigns arguments 0 and 1, the two declared with a last flag of true, and
    // RoundTripOfReferencesDatesAndPackets reads both back through its VarRef variables.
    r.add({QStringLiteral("TestEcho"),
           {{QStringLiteral("texto"), rdm::ArgType::Text, true, false, true},
            {QStringLiteral("data"), rdm::ArgType::Date, true, false, true},
            {QStringLiteral("número"), rdm::ArgType::Number, false, false},
            {QStringLiteral("pacote"), rdm::ArgType::Packet, false, false}},
           rdm::Access::Read,
           [](rdm::CallContext &ctx) {
               ctx.args[0] = ctx.text(0) + QStringLiteral("!");
               ctx.args[1] = ctx.arg(1).toDateTime().addDays(1);
               DataPacket p = ctx.arg(3).toPacket();
               // The row goes on a local copy of the packet and holds one value, so the caller's
               // packet must have exactly one column. A number of 21 comes back as 42.
               p.rows.append({Variant(ctx.arg(2).toDouble() * 2)});
               // The second element is the operator of the session, not an argument, so the test
               // can see whom the server took the caller for.
               return Variant(VariantList{p, ctx.operador});
           }});
    // The handler returns the code untouched and refuses nothing itself. The refusals seen in
    // OperatorCodeMustBeTheSessions therefore come before it runs, from the parameter being
    // declared as the operator code.
    r.add({QStringLiteral("TestOperador"),
           {{QStringLiteral("operador"), rdm::ArgType::Text, false, true}},
           rdm::Access::Read,
           [](rdm::CallContext &ctx) { return Variant(ctx.text(0)); }});
    // The exception reaches the client as an error result with code "regra" and this text as its
    // message.
    r.add({QStringLiteral("TestRegra"), {}, rdm::Access::Read, [](rdm::CallContext &) -> Variant {
               throw rdm::RuleError(QStringLiteral("Pedido já possui cotação."));
           }});
}

// GoogleTest builds a new object for each test, so each one has its own store, server, sessions
// and clock. Login locks and moved clocks do not carry over from one test to the next.
class HttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::FixtureStore>(Engine::SQLite, "http");
        test::LiveServer::Options o;
        // Kept small so that the oversized request of BadInputGetsClearErrorsAndChangesNothing,
        // with 100 KB of text, passes the limit cheaply.
        o.maxRequestBytes = 64 * 1024;
        o.extraMethods = testMethods;
        server = std::make_unique<test::LiveServer>(fixture->store(), o);
    }

    // Gives a connection that is already logged in. An empty op skips the login and leaves it
    // without a session, which the login tests need. A refused login throws ServerError out of
    // here.
    std::unique_ptr<TNetConnection> connection(const QString &op = QStringLiteral("OP1"),
                                               const QString &password = QStringLiteral("senha-op1"))
    {
        auto net = std::make_unique<TNetConnection>(std::make_shared<HttpTransport>());
        const int port = server->port();
        // The port is captured by value, so the callback does not depend on this function's
        // variables after it returns.
        net->beforeConnect = [port](TNetConnection &c) {
            c.setHost(QStringLiteral("127.0.0.1"));
            c.setPort(port);
        };
        if (!op.isEmpty())
            net->login(op, password);
        return net;
    }

    // Posts a body as it stands, past TNetConnection, so that tests can send requests the client
    // would not build and see the bare HTTP status. Each call opens its own transport.
    std::pair<int, QByteArray> raw(const QByteArray &body, const QString &token,
                                   const QString &path = QStringLiteral("/call"))
    {
        HttpTransport t;
        t.open(QStringLiteral("127.0.0.1"), server->port());
        return t.post(path, body, token);
    }

    // Joins code and message as "code: message", so one comparison or prefix check covers both. A
    // result that is not an error records a failure but does not stop the test.
    static QString errorOf(const Variant &r)
    {
        QString code, message;
        EXPECT_TRUE(isServerErrorResult(r, &code, &message)) << "not an error result";
        return code + QStringLiteral(": ") + message;
    }

    std::unique_ptr<test::FixtureStore> fixture;
    // Declared after fixture because it runs on the fixture's store: members are destroyed in
    // reverse order, so the server goes before the store.
    std::unique_ptr<test::LiveServer> server;
};

// The flag comes first here but after the list in getPedColetaArgs; both are strings, so a swap
// would compile. The defaults ask for the orders of all suppliers in November 2026, which are six
// in the fixture store.
ArgList orderArgs(const QString &fornFlag = QStringLiteral("T"),
                  const QString &fornList = QStringLiteral("T"))
{
    return benchdata::getPedColetaArgs(DateTime::fromDate(2026, 11, 1), DateTime::fromDate(2026, 11, 30),
                                       fornList, fornFlag);
}

TEST_F(HttpTest, RoundTripOfReferencesDatesAndPackets)
{
    auto net = connection();
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("VALOR"), FieldType::Float, 0, false}};
    // One value and one null, since a null must come back as null and not as 0.
    p.rows = {{Variant(1.25)}, {Variant()}};
    // Accents, an underscore and quotes check that the text survives both the encoding and the way
    // back.
    VarRef texto(QStringLiteral("ação_'x'"));
    // The last day of February with half a second: a day added gives 1 March 2026, 23:59:58.500,
    // so both the month change and the milliseconds must survive.
    const DateTime when = DateTime::fromDateAndTime(QDate(2026, 2, 28), QTime(23, 59, 58, 500));
    VarRef data(when);
    const Variant r =
        CheckResultServ(net->call(QStringLiteral("TestEcho"), {texto, data, 21, Variant(p)}), true, 0);
    // The variable shares its value with the argument list, so the text changed by the server
    // shows here without being fetched from the result.
    EXPECT_EQ(texto->toString(), QStringLiteral("ação_'x'!"));
    EXPECT_EQ(data->toDateTime(), when.addDays(1));
    ASSERT_EQ(r.arraySize(), 2);
    const DataPacket back = r[0].toPacket();
    // The two rows sent plus the one the handler appended.
    ASSERT_EQ(back.rowCount(), 3);
    EXPECT_EQ(back.rows.at(0).at(0).toDouble(), 1.25);
    EXPECT_TRUE(back.rows.at(1).at(0).isNull());
    EXPECT_EQ(back.rows.at(2).at(0).toDouble(), 42.0);
    EXPECT_EQ(r[1].toString(), "OP1");
}

// Runs the same call once through HTTP and once straight through a Dispatcher on the same store. A
// difference can then only come from the transport, the encoding or the client.
TEST_F(HttpTest, OrderListOverHttpEqualsInProcess)
{
    auto net = connection();
    const Variant viaHttp = CheckResultServ(net->call(QStringLiteral("GetPedColeta"), orderArgs()), true, 0);
    rdm::MethodRegistry reg;
    rdm::registerAllMethods(reg);
    // Declared, like the registry, before the dispatcher that is built on them. This manager is
    // separate from the server's, so the token has to be opened here, and no password is needed
    // for it.
    rdm::SessionManager sessions(std::chrono::hours(1));
    rdm::Dispatcher d(fixture->store(), reg, sessions);
    CallRequest req{QString::fromLatin1(rdm::ServerName), QStringLiteral("GetPedColeta"), {}};
    // Each argument keeps its by-reference mark, so the direct request has the same form as the
    // one the client sends.
    for (const Arg &a : orderArgs())
        req.args.append({a.value(), a.byRef()});
    const CallReply direct = d.call(sessions.open(QStringLiteral("OP1")), req);
    ASSERT_TRUE(direct.ok) << direct.errorMessage.toStdString();
    EXPECT_EQ(viaHttp, direct.result);
    // Two empty lists would also be equal, so the count shows that there was something to compare.
    EXPECT_EQ(viaHttp[0].toPacket().rowCount(), 6);
}

TEST_F(HttpTest, ServerErrorsComeBackAsErrorResults)
{
    auto net = connection();
    // By default a server error is returned as a value and call does not throw. CheckResultServ
    // below turns the same value into a ServerError, whose message is without the code.
    EXPECT_EQ(errorOf(net->call(QStringLiteral("TestRegra"))),
              QStringLiteral("regra: Pedido já possui cotação."));
    try {
        CheckResultServ(net->call(QStringLiteral("TestRegra")), true, 1);
        FAIL() << "no exception";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Pedido já possui cotação."));
    }
    EXPECT_TRUE(errorOf(net->call(QStringLiteral("NaoExiste")))
                    .startsWith("metodo: Método \"NaoExiste\" desconhecido"));
    EXPECT_TRUE(errorOf(net->call(QStringLiteral("GetParamGeral"), {1}))
                    .startsWith("argumentos: O método GetParamGeral recebe 0"));
    ArgList wrong = orderArgs();
    // Index 4 is the fifth argument, as the message counts from one. It is a date, and text that
    // looks like a date is refused rather than converted.
    wrong[4] = Arg(QStringLiteral("01/11/2026"));
    EXPECT_EQ(errorOf(net->call(QStringLiteral("GetPedColeta"), wrong)),
              QStringLiteral("argumentos: Argumento 5 (validade inicial) do método GetPedColeta: esperado "
                             "data, recebido texto."));
    // The server name travels with each request, so it can be changed on an open connection. It is
    // set back before the next calls.
    net->setServerName(QStringLiteral("Sup03600.outro"));
    EXPECT_TRUE(errorOf(net->call(QStringLiteral("GetParamGeral"))).startsWith("servidor: "));
    net->setServerName(QStringLiteral("Sup03600.rdmCtrlPedColeta"));
    // From here on call itself throws on a server error, with no CheckResultServ around it.
    net->setThrowException(true);
    EXPECT_THROW(net->call(QStringLiteral("TestRegra")), ServerError);
    // The session still works after all that.
    EXPECT_EQ(CheckResultServ(net->call(QStringLiteral("GetParamGeral")), true, 0).toPacket().rowCount(), 1);
}

TEST_F(HttpTest, TransportFailureRaisesAtOnce)
{
    // Building the connection opens nothing; the host and port are set in beforeConnect, when the
    // first call needs them.
    TNetConnection net(std::make_shared<HttpTransport>());
    net.beforeConnect = [](TNetConnection &c) {
        c.setHost(QStringLiteral("127.0.0.1"));
        c.setPort(1); // nothing listens there
    };
    // A transport failure throws although setThrowException was not called, unlike an error the
    // server sends back.
    EXPECT_THROW(net.call(QStringLiteral("GetParamGeral")), TransportError);
    EXPECT_THROW(net.login(QStringLiteral("OP1"), QStringLiteral("senha-op1")), TransportError);
}

TEST_F(HttpTest, LoginFailures)
{
    struct Row
    {
        const char *op;
        const char *password;
    };
    // A wrong password, an unknown operator, an empty code, an empty password and COMP1 must give
    // the same code and message, so the reply does not tell which part was wrong. OP1 fails twice
    // here, fewer than the five failures that lock an operator in the next test.
    const Row rows[] = {
        {"OP1", "errada"}, {"NINGUEM", "senha-op1"}, {"", "x"}, {"OP1", ""}, {"COMP1", "qualquer"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.op);
        auto net = connection(QString(), QString());
        try {
            net->login(QString::fromUtf8(r.op), QString::fromUtf8(r.password));
            ADD_FAILURE() << "login accepted";
        } catch (const ServerError &e) {
            EXPECT_EQ(e.code(), "login");
            EXPECT_EQ(e.message(), QStringLiteral("Operador ou senha inválidos."));
        }
        // A failed login leaves no token behind, so the following call is answered as one with no
        // session at all, not as one with an invalid session.
        EXPECT_TRUE(net->sessionToken().isEmpty());
        EXPECT_TRUE(
            errorOf(net->call(QStringLiteral("GetParamGeral"))).startsWith("sessao: Sessão não informada"));
    }
    // A body without "senha" is a faulty request and gets status 400, where the rows above got a
    // login error.
    const auto [status, body] = raw(R"({"operador":"OP1"})", {}, QStringLiteral("/login"));
    EXPECT_EQ(status, 400);
    QString code;
    EXPECT_TRUE(decodeErrorBody(body, &code, nullptr));
    // The right password still logs in: failures stay below the lock threshold.
    EXPECT_NO_THROW(connection());
}

TEST_F(HttpTest, RepeatedFailuresLockTheOperatorForAWhile)
{
    auto net = connection(QString(), QString());
    // Five wrong passwords in a row; the sixth attempt has the right one and is still refused,
    // with a message of its own.
    for (int i = 0; i < 5; ++i)
        EXPECT_THROW(net->login(QStringLiteral("OP2"), QStringLiteral("errada")), ServerError);
    try {
        net->login(QStringLiteral("OP2"), QStringLiteral("senha-op2"));
        ADD_FAILURE() << "locked operator logged in";
    } catch (const ServerError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Login bloqueado"))) << e.message().toStdString();
    }
    EXPECT_NO_THROW(connection()); // another operator is not affected
}

TEST_F(HttpTest, TokenOfAnotherOrEndedSession)
{
    auto one = connection();
    auto two = connection(QStringLiteral("OP2"), QStringLiteral("senha-op2"));
    ASSERT_NE(one->sessionToken(), two->sessionToken());
    EXPECT_EQ(one->sessionToken().size(), 64);
    // Saved before the logout so that it can be sent again once its session has ended.
    const QString oldToken = one->sessionToken();
    one->logout();
    one->setSessionToken(oldToken);
    EXPECT_TRUE(errorOf(one->call(QStringLiteral("GetParamGeral"))).startsWith("sessao: Sessão inválida"));
    // The right length of 64 characters but never issued, so it gets the same answer as the ended
    // session. The next token has not even the right form, and just the error code is checked for
    // it.
    one->setSessionToken(QString(64, QLatin1Char('a')));
    EXPECT_TRUE(errorOf(one->call(QStringLiteral("GetParamGeral"))).startsWith("sessao: Sessão inválida"));
    one->setSessionToken(QStringLiteral("x' OR '1'='1"));
    EXPECT_TRUE(errorOf(one->call(QStringLiteral("GetParamGeral"))).startsWith("sessao: "));
    // The other session is untouched, and it is OP2's.
    EXPECT_EQ(CheckResultServ(two->call(QStringLiteral("TestOperador"), {QStringLiteral("OP2")}), true, 1)
                  .toString(),
              "OP2");
}

TEST_F(HttpTest, ExpiredSessionIsRefused)
{
    auto net = connection();
    EXPECT_FALSE(isServerErrorResult(net->call(QStringLiteral("GetParamGeral"))));
    // The clock is moved, not waited for. Two steps of 59 minutes make 118, well over an hour
    // since the login, and pass because the call between them started the period again; 61 minutes
    // without a call are too many.
    server->advanceClock(std::chrono::minutes(59)); // a call renews the session
    EXPECT_FALSE(isServerErrorResult(net->call(QStringLiteral("GetParamGeral"))));
    server->advanceClock(std::chrono::minutes(59));
    EXPECT_FALSE(isServerErrorResult(net->call(QStringLiteral("GetParamGeral"))));
    server->advanceClock(std::chrono::minutes(61));
    EXPECT_TRUE(errorOf(net->call(QStringLiteral("GetParamGeral"))).startsWith("sessao: Sessão expirada"));
    // The first call after the expiry reports it, and the second finds the session unknown, so an
    // expired session is dropped when it is met.
    EXPECT_TRUE(errorOf(net->call(QStringLiteral("GetParamGeral"))).startsWith("sessao: Sessão inválida"));
}

TEST_F(HttpTest, OperatorCodeMustBeTheSessions)
{
    auto net = connection();
    EXPECT_EQ(CheckResultServ(net->call(QStringLiteral("TestOperador"), {QStringLiteral("OP1")}), true, 1)
                  .toString(),
              "OP1");
    // Spaces around the code are ignored when it is compared with the session's operator, but the
    // method still receives the text as it was sent.
    EXPECT_EQ(CheckResultServ(net->call(QStringLiteral("TestOperador"), {QStringLiteral(" OP1 ")}), true, 1)
                  .toString(),
              " OP1 ");
    // An empty code does not stand for the session's operator, and a code that merely begins with
    // the right one is refused too.
    for (const char *other : {"OP2", "", "OP1X", "' OR 1=1"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(errorOf(net->call(QStringLiteral("TestOperador"), {QString::fromUtf8(other)})),
                  QStringLiteral(
                      "operador: O operador informado no método TestOperador não é o operador da sessão."));
    }
}

TEST_F(HttpTest, BadInputGetsClearErrorsAndChangesNothing)
{
    auto net = connection();
    // Taken before the first bad request and compared at the end, so a change to the store's
    // contents by a request in between would show.
    const QString before = store::contentHash(fixture->store());
    // A valid token, so the requests are refused for their own fault and not for lack of a
    // session.
    const QString token = net->sessionToken();
    // Stops right after the method key; the rows that use it add the method name and the
    // arguments.
    const QByteArray head = R"({"server":"Sup03600.rdmCtrlPedColeta","method":)";
    struct Row
    {
        const char *name;
        QByteArray body;
        int status;
        const char *code;
    };
    // Faulty JSON, request or arguments give 400, an unknown method or server 404, and a body over
    // the limit 413. The code tells apart the cases that share a status.
    const QList<Row> rows = {
        {"malformed JSON", "{\"server\": ", 400, errc::Json},
        {"not an object", "[]", 400, errc::Request},
        {"no method", R"({"server":"Sup03600.rdmCtrlPedColeta"})", 400, errc::Request},
        {"untyped argument", head + R"("GetParamGeral","args":[5]})", 400, errc::Request},
        {"wrong count", head + R"("GetParamGeral","args":[{"type":"string","value":"x"}]})", 400,
         errc::Arguments},
        {"wrong type",
         head +
             R"("GetItemPedCol","args":[{"type":"integer","value":1},{"type":"string","value":"x"},)"
             R"({"type":"string","value":"x"},{"type":"string","value":"x"},{"type":"string","value":"x"},)"
             R"({"type":"string","value":"x"},{"type":"string","value":"x"},{"type":"string","value":"x"}]})",
         400, errc::Arguments},
        {"unknown method", head + R"("DropTable","args":[]})", 404, errc::Method},
        {"unknown server", R"({"server":"Outro","method":"GetParamGeral","args":[]})", 404, errc::Server},
        {"oversized",
         head + "\"GetParamGeral\",\"args\":[{\"type\":\"string\",\"value\":\"" +
             QByteArray(100 * 1024, 'x') + "\"}]}",
         413, errc::TooLarge},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const auto [status, body] = raw(r.body, token);
        EXPECT_EQ(status, r.status);
        QString code, message;
        ASSERT_TRUE(decodeErrorBody(body, &code, &message)) << body.left(200).toStdString();
        EXPECT_EQ(code, QString::fromLatin1(r.code));
        EXPECT_FALSE(message.isEmpty());
    }
    // List arguments holding quotes, semicolons or SQL text: an error or an empty list.
    const QStringList lists = {"_F1'; DELETE FROM PEDCOLETA; --", "_F1\"); DROP TABLE PEDCOLETA; --",
                               "_' OR 1=1 --'", "_;_;_", "_F1 UNION SELECT * FROM OPERADOR"};
    for (const QString &l : lists) {
        SCOPED_TRACE(l.toStdString());
        // The blank flag takes the place of the default "T", which asks for all suppliers. If the
        // list were passed over, the six orders would come back and the check below would fail.
        const Variant r = net->call(QStringLiteral("GetPedColeta"), orderArgs(QStringLiteral(" "), l));
        QString code, message;
        if (isServerErrorResult(r, &code, &message))
            EXPECT_EQ(code, "regra") << message.toStdString();
        else
            EXPECT_EQ(r[0].toPacket().rowCount(), 0);
    }
    // For this list an empty answer is not enough: the quote inside an entry must raise an error.
    EXPECT_THROW(CheckResultServ(net->call(QStringLiteral("GetPedColeta"),
                                           orderArgs(QStringLiteral(" "), QStringLiteral("_'F1"))),
                                 true, 0),
                 ServerError);
    // The server keeps serving and the store is as it was.
    EXPECT_EQ(CheckResultServ(net->call(QStringLiteral("GetPedColeta"), orderArgs()), true, 0)[0]
                  .toPacket()
                  .rowCount(),
              6);
    EXPECT_EQ(store::contentHash(fixture->store()), before);
}

TEST_F(HttpTest, LogHasOneLinePerCallWithoutSecrets)
{
    auto net = connection();
    net->call(QStringLiteral("GetParamGeral"));
    net->call(QStringLiteral("TestRegra"));
    EXPECT_THROW(connection(QStringLiteral("OP1"), QStringLiteral("senha-errada")), ServerError);
    const QStringList log = server->log();
    // Login, two calls and the refused login make four lines. The assertion stops the test here if
    // there are fewer, as the lines are read by index below.
    ASSERT_EQ(log.size(), 4) << log.join('\n').toStdString();
    // Anchored at the start but not at the end, so more text may follow the outcome. The operator
    // must not be blank, and a failed call gives its error code in place of ok.
    const QRegularExpression line(QStringLiteral(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} (login|call \w+) operador=\S+ \d+\.\d{3}ms (ok|erro=\w+))"));
    for (const QString &l : log) {
        EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
        // Both passwords used here begin with "senha", so this one word covers the right and the
        // wrong one.
        EXPECT_FALSE(l.contains(QStringLiteral("senha"))) << l.toStdString();
        EXPECT_FALSE(l.contains(net->sessionToken())) << l.toStdString();
    }
    EXPECT_TRUE(log.at(1).contains(QStringLiteral("call GetParamGeral operador=OP1")));
    EXPECT_TRUE(log.at(2).contains(QStringLiteral("erro=regra")));
    EXPECT_TRUE(log.at(3).contains(QStringLiteral("login operador=OP1")) &&
                log.at(3).contains(QStringLiteral("erro=login")));
}

// Sixteen clients, each with its own connection on its own thread, calling GetPedColeta on a
// demo store for a while: no error, and every answer equals the answer given alone.
TEST(HttpConcurrency, SixteenClientsGetTheSameAnswersAsAlone)
{
    // Declared first so that the directory is removed last, after the server and the store that
    // use the file in it.
    QTemporaryDir dir;
    auto st = store::Store::open(store::StoreSettings::from(dir.filePath(QStringLiteral("demo.sqlite")), {}));
    store::DemoOptions o;
    o.demoPassword = QStringLiteral("demo-pw");
    o.today = QDate(2026, 12, 18);
    store::generateDemo(*st, o);
    test::LiveServer server(*st, test::LiveServer::Options{});
    const int port = server.port();

    // Makes a new list for each call, so no two threads share arguments, which can be passed by
    // reference.
    const auto makeArgs = [] {
        return benchdata::getPedColetaArgs(DateTime::fromDate(2026, 11, 1), DateTime::fromDate(2027, 1, 31));
    };
    auto connect = [port] {
        auto net = std::make_unique<TNetConnection>(std::make_shared<HttpTransport>());
        net->setHost(QStringLiteral("127.0.0.1"));
        net->setPort(port);
        net->login(QStringLiteral("DEMO"), QStringLiteral("demo-pw"));
        return net;
    };
    // The reference answer, taken before the threads start and only read by them afterwards.
    Variant alone;
    {
        auto net = connect();
        alone = CheckResultServ(net->call(QStringLiteral("GetPedColeta"), makeArgs()), true, 0);
    }
    // The list must be long enough for the comparison to mean something.
    ASSERT_GT(alone[0].toPacket().rowCount(), 50);

    constexpr int clients = 16;
    // The threads only count, and the checks are made after the joins in the main thread.
    std::atomic<int> calls{0}, errors{0}, different{0};
    // One deadline for all clients, set before they start. A slow client may pass it, but still
    // makes its three calls.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            // An exception leaving a thread's function would end the whole program, so it is
            // counted as an error instead. It also ends that client's loop.
            try {
                auto net = connect();
                // At least three calls each, at most twenty, for about four seconds.
                for (int i = 0; i < 20 && (i < 3 || std::chrono::steady_clock::now() < until); ++i) {
                    const Variant r = net->call(QStringLiteral("GetPedColeta"), makeArgs());
                    // Counted for error results too, but not for a call that throws.
                    ++calls;
                    if (isServerErrorResult(r))
                        ++errors;
                    else if (r != alone)
                        ++different;
                }
            } catch (const std::exception &) {
                ++errors;
            }
        });
    // The threads hold references to this function's variables, so they must have ended before the
    // counters are read and the variables go.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(different.load(), 0);
    // Sixteen clients with three calls each make at least 48, so the test cannot pass with clients
    // that did nothing.
    EXPECT_GE(calls.load(), clients * 3);
}

} // namespace
