// Sessions and failed-login counts in the store, on both engines: their rules, and what several
// servers over one store see of them (real servers on loopback, each with its own connections).
#include "fixture.h"
#include "liveserver.h"
#include "net/httptransport.h"
#include "rdm/sessions.h"
#include "support/cutproxy.h"
#include "wire/wire.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace sup;
using namespace sup::rdm;
using test::Engine;

namespace {

// A writing method whose every run adds one row: its answer is the number of rows so far, and
// its by-reference text comes back with that number.
void recordingMethod(MethodRegistry &r)
{
    r.add({QStringLiteral("TestGrava"),
           {{QStringLiteral("texto"), ArgType::Text, true, false, true}},
           Access::Write,
           [](CallContext &ctx) {
               const qint64 n =
                   scalar(ctx.db, QStringLiteral("SELECT COUNT(*) FROM ERROEMAILTENT WHERE NRSEQERRO = 999"))
                       .toLongLong() +
                   1;
               exec(ctx.db,
                    QStringLiteral(
                        "INSERT INTO ERROEMAILTENT (NRSEQERRO, NRTENTATIVA, DTTENTATIVA, IDCANALEMAIL, "
                        "IDRESULTEMAIL) VALUES (999, :N, :T, 'S', 'E')"),
                    {{QStringLiteral(":N"), n},
                     {QStringLiteral(":T"), QDateTime(QDate(2026, 11, 2), QTime(8, 0))}});
               ctx.args[0] = ctx.text(0) + QStringLiteral("#") + QString::number(n);
               return Variant(n);
           }});
    // The same in steps (a method that waits on something outside the store between them); the
    // text "falha" makes it fail after its write.
    r.add({QStringLiteral("TestPassos"),
           {{QStringLiteral("texto"), ArgType::Text, false, false, false}},
           Access::Steps,
           [](CallContext &ctx) {
               const Variant n = ctx.write([&] {
                   const qint64 n = scalar(ctx.db, QStringLiteral("SELECT COUNT(*) FROM ERROEMAILTENT WHERE "
                                                                  "NRSEQERRO = 999"))
                                        .toLongLong() +
                                    1;
                   exec(ctx.db,
                        QStringLiteral("INSERT INTO ERROEMAILTENT (NRSEQERRO, NRTENTATIVA, DTTENTATIVA, "
                                       "IDCANALEMAIL, IDRESULTEMAIL) VALUES (999, :N, :T, 'S', 'E')"),
                        {{QStringLiteral(":N"), n},
                         {QStringLiteral(":T"), QDateTime(QDate(2026, 11, 2), QTime(8, 0))}});
                   return Variant(n);
               });
               if (ctx.text(0) == QLatin1String("falha"))
                   throw RuleError(QStringLiteral("Falhou depois de gravar."));
               return n;
           }});
}

class SessionsTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::FixtureStore>(GetParam(), "sessions");
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
    }
    qint64 lastUseOf(const QString &operador)
    {
        return scalar(fixture->store().sessionConnection(),
                      QStringLiteral("SELECT MAX(NRULTUSO) FROM SESSAO WHERE CDOPERADOR = :OP"),
                      {{QStringLiteral(":OP"), operador}})
            .toLongLong();
    }
    std::unique_ptr<test::FixtureStore> fixture;
};

TEST_P(SessionsTest, LifetimeRenewalAndEnd)
{
    auto now = std::chrono::system_clock::now();
    SessionManager s(std::chrono::seconds(60), [&] { return now; });
    s.attach(fixture->store());
    const QString t = s.open(QStringLiteral("OP1"));
    EXPECT_EQ(t.size(), 64);
    EXPECT_NE(s.open(QStringLiteral("OP1")), t);
    QString op;
    EXPECT_EQ(s.use(t, &op), SessionManager::Check::Ok);
    EXPECT_EQ(op, "OP1");
    now += std::chrono::seconds(59);
    EXPECT_EQ(s.use(t, &op), SessionManager::Check::Ok);
    now += std::chrono::seconds(59);
    EXPECT_EQ(s.use(t, &op), SessionManager::Check::Ok);
    now += std::chrono::seconds(61);
    EXPECT_EQ(s.use(t, &op), SessionManager::Check::Expired);
    EXPECT_EQ(s.use(t, &op), SessionManager::Check::Unknown);
    EXPECT_EQ(s.use(QString(), &op), SessionManager::Check::Missing);
    EXPECT_EQ(s.use(QStringLiteral("abc"), &op), SessionManager::Check::Unknown);
    const QString u = s.open(QStringLiteral("OP2"));
    s.close(u);
    EXPECT_EQ(s.use(u, &op), SessionManager::Check::Unknown);
}

// The store keeps the token's SHA-256, never the token; a reading call writes the last use only
// once the recorded one is older than the renewal interval.
TEST_P(SessionsTest, TheStoreKeepsTheTokensHashAndRenewsEveryFewMinutes)
{
    auto now = std::chrono::system_clock::now();
    SessionManager s(std::chrono::hours(8), [&] { return now; });
    s.attach(fixture->store());
    EXPECT_EQ(s.renewInterval(), std::chrono::seconds(120));
    const QString t = s.open(QStringLiteral("OP1"));
    const QString id = scalar(fixture->store().sessionConnection(),
                              QStringLiteral("SELECT IDSESSAO FROM SESSAO WHERE CDOPERADOR = 'OP1'"))
                           .toString();
    EXPECT_EQ(id.size(), 64);
    EXPECT_NE(id, t);
    const qint64 opened = lastUseOf(QStringLiteral("OP1"));
    for (int i = 0; i < 10; ++i) {
        now += std::chrono::seconds(10);
        ASSERT_EQ(s.use(t, nullptr), SessionManager::Check::Ok);
    }
    EXPECT_EQ(lastUseOf(QStringLiteral("OP1")), opened) << "no write within the renewal interval";
    now += std::chrono::seconds(21);
    ASSERT_EQ(s.use(t, nullptr), SessionManager::Check::Ok);
    EXPECT_EQ(lastUseOf(QStringLiteral("OP1")), opened + 121);
}

TEST_P(SessionsTest, AbandonedSessionsAreSwept)
{
    auto now = std::chrono::system_clock::now();
    SessionManager s(std::chrono::seconds(60), [&] { return now; });
    s.attach(fixture->store());
    for (int i = 0; i < 10; ++i)
        s.open(QStringLiteral("OP%1").arg(i));
    EXPECT_EQ(s.count(), 10);
    now += std::chrono::minutes(10);
    s.open(QStringLiteral("NEW"));
    EXPECT_EQ(s.count(), 1);
}

// The operator's lock-out in the store: the same rule as the count in memory, shared by two
// servers (two stores open on one database).
TEST_P(SessionsTest, StoredLockOutCountsAcrossStores)
{
    auto now = std::chrono::system_clock::now();
    auto other = store::Store::open(fixture->store().settings());
    const ThrottleRule rule{3, std::chrono::seconds(60), std::chrono::seconds(0)};
    StoredThrottle a(fixture->store(), rule, [&] { return now; });
    StoredThrottle b(*other, rule, [&] { return now; });
    a.failed(QStringLiteral("A"));
    b.failed(QStringLiteral("A"));
    EXPECT_FALSE(a.locked(QStringLiteral("A")));
    a.failed(QStringLiteral("A"));
    EXPECT_TRUE(a.locked(QStringLiteral("A")));
    EXPECT_TRUE(b.locked(QStringLiteral("A")));
    EXPECT_FALSE(b.locked(QStringLiteral("B")));
    now += std::chrono::seconds(61);
    EXPECT_FALSE(b.locked(QStringLiteral("A")));
    b.failed(QStringLiteral("A"));
    EXPECT_FALSE(a.locked(QStringLiteral("A"))) << "the count starts again after the lock";
    a.succeeded(QStringLiteral("A"));
    b.failed(QStringLiteral("A"));
    b.failed(QStringLiteral("A"));
    EXPECT_FALSE(a.locked(QStringLiteral("A")));
}

// Two application servers over one store, each with its own store connections, as two
// processes of a group have.
class GroupTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        if (IsSkipped())
            return;
        second = store::Store::open(fixture->store().settings());
        a = serve(fixture->store());
        b = serve(*second);
    }
    static std::unique_ptr<test::LiveServer> serve(store::Store &s, int failuresPerAddress = 1000)
    {
        test::LiveServer::Options o;
        o.tune = [failuresPerAddress](server::ServerSettings &st) {
            st.loginFailuresPerAddress = failuresPerAddress;
        };
        o.extraMethods = recordingMethod;
        return std::make_unique<test::LiveServer>(s, o);
    }
    static std::unique_ptr<HttpTransport> transport(const test::LiveServer &s)
    {
        auto t = std::make_unique<HttpTransport>();
        t->open(QStringLiteral("127.0.0.1"), s.port());
        return t;
    }
    static CallReply readParams(HttpTransport &t, const QString &token)
    {
        return t.call(token,
                      CallRequest{QString::fromLatin1(ServerName), QStringLiteral("GetParamGeral"), {}});
    }
    qint64 recordedRows()
    {
        return scalar(fixture->store().connection(),
                      QStringLiteral("SELECT COUNT(*) FROM ERROEMAILTENT WHERE NRSEQERRO = 999"))
            .toLongLong();
    }
    static CallRequest recording(const QString &text)
    {
        return CallRequest{
            QString::fromLatin1(ServerName), QStringLiteral("TestGrava"), {{Variant(text), true}}};
    }
    std::unique_ptr<store::Store> second;
    std::unique_ptr<test::LiveServer> a, b;
};

TEST_P(GroupTest, LoginOnOneServerCallsOnAnotherLogoutOnItEndsItOnTheFirst)
{
    auto onA = transport(*a), onB = transport(*b);
    const LoginReply login = onA->login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    ASSERT_TRUE(login.ok) << login.errorMessage.toStdString();
    EXPECT_TRUE(readParams(*onA, login.token).ok);
    const CallReply onOther = readParams(*onB, login.token);
    EXPECT_TRUE(onOther.ok) << onOther.errorMessage.toStdString();
    onB->logout(login.token);
    for (HttpTransport *t : {onA.get(), onB.get()}) {
        const CallReply after = readParams(*t, login.token);
        EXPECT_FALSE(after.ok);
        EXPECT_EQ(after.errorCode, QLatin1String(errc::Session));
    }
}

TEST_P(GroupTest, ARestartedServerKeepsTheSessions)
{
    const LoginReply login = transport(*a)->login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    ASSERT_TRUE(login.ok);
    // Server B goes away with its store connections and starts again.
    b.reset();
    second.reset();
    second = store::Store::open(fixture->store().settings());
    b = serve(*second);
    const CallReply r = readParams(*transport(*b), login.token);
    EXPECT_TRUE(r.ok) << r.errorMessage.toStdString();
}

TEST_P(GroupTest, TheOperatorsLockOutCountsOnEveryServer)
{
    auto onA = transport(*a), onB = transport(*b);
    // Five wrong passwords, spread over both servers: fewer than five on each.
    for (int i = 0; i < 5; ++i) {
        const LoginReply r = (i % 2 ? onB : onA)->login(QStringLiteral("OP1"), QStringLiteral("errada"));
        ASSERT_FALSE(r.ok);
    }
    for (HttpTransport *t : {onA.get(), onB.get()}) {
        const LoginReply r = t->login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorMessage,
                  QStringLiteral("Login bloqueado por tentativas inválidas; tente novamente em um minuto."));
    }
    // Another operator is not locked.
    EXPECT_TRUE(onB->login(QStringLiteral("OP2"), QStringLiteral("senha-op2")).ok);
}

// Wrong logins from one address add up over the servers too.
TEST_P(GroupTest, WrongLoginsFromOneAddressCountOnEveryServer)
{
    a = serve(fixture->store(), 3);
    b = serve(*second, 3);
    auto onA = transport(*a), onB = transport(*b);
    const auto login = [](HttpTransport &t, const char *op, const char *password) {
        return t.post(QStringLiteral("/login"),
                      encodeLoginRequest({QString::fromLatin1(op), QString::fromLatin1(password)}));
    };
    EXPECT_EQ(login(*onA, "OP2", "x").first, 401);
    EXPECT_EQ(login(*onB, "NINGUEM", "x").first, 401);
    EXPECT_EQ(login(*onA, "COMP1", "x").first, 401);
    for (HttpTransport *t : {onB.get(), onA.get()}) {
        const auto [status, body] = login(*t, "OP1", "senha-op1");
        EXPECT_EQ(status, 429);
        QString code, message;
        ASSERT_TRUE(decodeErrorBody(body, &code, &message));
        EXPECT_EQ(message,
                  QStringLiteral(
                      "Tentativas de login inválidas demais deste endereço; tente novamente em um minuto."));
    }
}

// The same writing call sent twice with one key, on one server and on another, writes once and
// gets the first answer both times (the result and the by-reference value); another key writes
// again. Qt may send a POST again on a kept-alive connection the server closed: this is that.
TEST_P(GroupTest, TheSameRequestKeyTwiceWritesOnceAndAnswersTheSame)
{
    auto onA = transport(*a), onB = transport(*b);
    const LoginReply login = onA->login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    ASSERT_TRUE(login.ok);
    const QByteArray body = encodeCallRequest(recording(QStringLiteral("x")));
    const QString key = newRequestKey();
    const auto first = onA->post(QStringLiteral("/call"), body, login.token, key);
    const auto again = onA->post(QStringLiteral("/call"), body, login.token, key);
    const auto elsewhere = onB->post(QStringLiteral("/call"), body, login.token, key);
    ASSERT_EQ(first.first, 200) << first.second.toStdString();
    const CallReply r = decodeCallReply(first.second);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.result.toInt(), 1);
    ASSERT_EQ(r.refs.size(), 1);
    EXPECT_EQ(r.refs.at(0).second.toString(), QStringLiteral("x#1"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(elsewhere, first);
    EXPECT_EQ(recordedRows(), 1);

    const auto other = onB->post(QStringLiteral("/call"), body, login.token, newRequestKey());
    EXPECT_EQ(decodeCallReply(other.second).result.toInt(), 2);
    EXPECT_EQ(recordedRows(), 2);
    // A call without a key is done every time.
    EXPECT_EQ(decodeCallReply(onA->post(QStringLiteral("/call"), body, login.token).second).result.toInt(),
              3);
    EXPECT_EQ(decodeCallReply(onA->post(QStringLiteral("/call"), body, login.token).second).result.toInt(),
              4);
}

TEST_P(GroupTest, RequestKeysAreTheOperatorsAndOneCallsOnly)
{
    auto onA = transport(*a);
    const LoginReply op1 = onA->login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    const LoginReply op2 = onA->login(QStringLiteral("OP2"), QStringLiteral("senha-op2"));
    ASSERT_TRUE(op1.ok && op2.ok);
    const QString key = newRequestKey();
    const QByteArray body = encodeCallRequest(recording(QStringLiteral("x")));
    ASSERT_EQ(decodeCallReply(onA->post(QStringLiteral("/call"), body, op1.token, key).second).result.toInt(),
              1);
    // Another operator's key of the same text is another key.
    EXPECT_EQ(decodeCallReply(onA->post(QStringLiteral("/call"), body, op2.token, key).second).result.toInt(),
              2);
    struct Case
    {
        const char *what;
        QByteArray body;
        QString key;
        const char *message;
    };
    const Case cases[] = {
        {"the key of another call", encodeCallRequest(recording(QStringLiteral("y"))), key, nullptr},
        {"a key too short", body, QStringLiteral("abc"),
         "Chave de requisição inválida: de 16 a 64 letras, dígitos, '-' ou '_'."},
        {"a key with a blank", body, QStringLiteral("0123456789 abcdef"),
         "Chave de requisição inválida: de 16 a 64 letras, dígitos, '-' ou '_'."},
    };
    for (const Case &c : cases) {
        const auto [status, answer] = onA->post(QStringLiteral("/call"), c.body, op1.token, c.key);
        const CallReply r = decodeCallReply(answer);
        if (!c.message) {
            // The same key again is the first call's answer, whatever the arguments say now.
            EXPECT_TRUE(r.ok) << c.what;
            EXPECT_EQ(r.refs.value(0).second.toString(), QStringLiteral("x#1")) << c.what;
            continue;
        }
        EXPECT_EQ(status, 400) << c.what;
        EXPECT_EQ(r.errorCode, QLatin1String(errc::Request)) << c.what;
        EXPECT_EQ(r.errorMessage, QString::fromUtf8(c.message)) << c.what;
    }
    EXPECT_EQ(recordedRows(), 2);
}

// A method of several transactions: the same key is answered from the record; a call that
// failed gave its key up and runs again; a key claimed by a call that never recorded its answer
// (a server that died between its steps) is refused, not done again.
TEST_P(GroupTest, AMethodInStepsIsDoneOncePerKeyToo)
{
    auto onA = transport(*a), onB = transport(*b);
    const LoginReply login = onA->login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    ASSERT_TRUE(login.ok);
    const auto send = [&](HttpTransport &t, const char *text, const QString &key) {
        return decodeCallReply(
            t.post(QStringLiteral("/call"),
                   encodeCallRequest(CallRequest{QString::fromLatin1(ServerName),
                                                 QStringLiteral("TestPassos"),
                                                 {{Variant(QString::fromLatin1(text)), false}}}),
                   login.token, key)
                .second);
    };
    const QString key = newRequestKey();
    EXPECT_EQ(send(*onA, "x", key).result.toInt(), 1);
    EXPECT_EQ(send(*onB, "x", key).result.toInt(), 1);
    EXPECT_EQ(recordedRows(), 1);

    const QString failing = newRequestKey();
    EXPECT_EQ(send(*onA, "falha", failing).errorMessage, QStringLiteral("Falhou depois de gravar."));
    EXPECT_EQ(send(*onA, "x", failing).result.toInt(), 3) << "the failed call gave its key up";
    EXPECT_EQ(recordedRows(), 3);

    const QString interrupted = newRequestKey();
    exec(fixture->store().connection(),
         QStringLiteral("INSERT INTO CHAVEREQ (CDOPERADOR, CDCHAVEREQ, NMMETODO, NRGRAVACAO, DSRESPOSTA) "
                        "VALUES ('OP1', :K, 'TestPassos', :NOW, '')"),
         {{QStringLiteral(":K"), interrupted}, {QStringLiteral(":NOW"), QDateTime::currentSecsSinceEpoch()}});
    const CallReply r = send(*onB, "x", interrupted);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorMessage,
              QStringLiteral("A chamada TestPassos enviada antes com esta chave de requisição ainda "
                             "não terminou ou foi interrompida; confira o resultado antes de "
                             "repeti-la."));
    EXPECT_EQ(recordedRows(), 3);
}

// The server does the call and answers, and is gone before the answer reaches the client; it
// starts again. The client sends the call once more with its key and gets the first answer;
// one row is written and the session still holds.
TEST_P(GroupTest, ACallWhoseAnswerWasLostIsSentAgainAndWritesOnce)
{
    test::CutProxy proxy(a->port());
    auto client = std::make_unique<HttpTransport>();
    client->open(QStringLiteral("127.0.0.1"), proxy.port());
    const LoginReply login = client->login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    ASSERT_TRUE(login.ok);
    std::mutex restart;
    std::unique_ptr<store::Store> restarted;
    proxy.cutNextAnswer([&] {
        std::lock_guard lock(restart);
        a.reset();
        restarted = store::Store::open(fixture->store().settings());
        a = serve(*restarted);
        proxy.setUpstream(a->port());
    });
    const CallReply r = client->call(login.token, recording(QStringLiteral("x")));
    std::lock_guard lock(restart);
    EXPECT_EQ(proxy.cuts(), 1);
    ASSERT_TRUE(r.ok) << r.errorMessage.toStdString();
    EXPECT_EQ(r.result.toInt(), 1);
    EXPECT_EQ(r.refs.value(0).second.toString(), QStringLiteral("x#1"));
    EXPECT_EQ(recordedRows(), 1);
    // A reading call lost so is sent again too.
    proxy.cutNextAnswer([] {});
    EXPECT_TRUE(readParams(*client, login.token).ok);
    EXPECT_EQ(proxy.cuts(), 2);
    a.reset();
}

// In process (no HTTP) the recorded answer comes back as the reply it was.
TEST_P(GroupTest, TheDispatcherAnswersARepeatedKeyInProcessToo)
{
    MethodRegistry registry;
    registerAllMethods(registry);
    recordingMethod(registry);
    SessionManager sessions(std::chrono::hours(1));
    Dispatcher d(*second, registry, sessions);
    const QString token = sessions.open(QStringLiteral("OP1"));
    CallRequest req = recording(QStringLiteral("x"));
    req.requestKey = newRequestKey();
    const CallReply first = d.call(token, req);
    const CallReply again = d.call(token, req);
    ASSERT_TRUE(first.ok && again.ok) << again.errorMessage.toStdString();
    EXPECT_EQ(again.result, first.result);
    EXPECT_EQ(again.refs, first.refs);
    EXPECT_EQ(again.refs.value(0).second.toString(), QStringLiteral("x#1"));
    EXPECT_EQ(recordedRows(), 1);
}

// A connection lost every time: the client gives up after its bounded number of sendings, with
// the text of the lost connection; the key kept the call to one write.
TEST_P(GroupTest, TheClientSendsACallAgainABoundedNumberOfTimes)
{
    test::CutProxy proxy(a->port());
    HttpTransport client;
    client.open(QStringLiteral("127.0.0.1"), proxy.port());
    const LoginReply login = client.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    ASSERT_TRUE(login.ok);
    std::function<void()> again = [&] { proxy.cutNextAnswer(again); };
    proxy.cutNextAnswer(again);
    try {
        client.call(login.token, recording(QStringLiteral("x")));
        ADD_FAILURE() << "no transport error";
    } catch (const TransportError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "Falha de comunicação com o servidor de aplicação 127.0.0.1:%1: o servidor encerrou a "
                      "conexão antes de responder.")
                      .arg(proxy.port()));
    }
    proxy.cutNextAnswer({});
    // Qt sends a POST once more itself when the kept-alive connection it reused closes before the
    // answer (the login's connection, here): one sending more than the transport's own.
    EXPECT_GE(proxy.cuts(), HttpTransport::kCallAttempts);
    EXPECT_LE(proxy.cuts(), HttpTransport::kCallAttempts + 1);
    EXPECT_EQ(recordedRows(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SessionsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });
INSTANTIATE_TEST_SUITE_P(Engines, GroupTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
