// The system's exceptions share one base with a kind (core/error.h), and the dispatcher answers a
// failed call by that kind alone: a method raising each class gets the code and text it always
// got, on both engines, over real HTTP on loopback.
#include "fixture.h"
#include "liveserver.h"

#include "core/error.h"
#include "core/variant.h"
#include "data/field.h"
#include "data/packetcodec.h"
#include "db/database.h"
#include "marketplace/marketplace.h"
#include "net/checkresult.h"
#include "net/httptransport.h"
#include "net/netconnection.h"
#include "rdm/ruleerror.h"
#include "rdm/writepath.h"
#include "server/settings.h"
#include "store/secrets.h"
#include "wire/transport.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sup;
using sup::test::Engine;

namespace {

// One table of throwers drives both halves of these tests, so a new row is checked by both. The
// first half runs each thrower in-process and catches the result through the common base. The
// second registers each row as a server method, logs in over HTTP, calls the methods one after
// another and compares the code and message that come back. Registration and calling each build
// the method name from the row's name, "TestFalha" plus "RuleError" for instance, so the two
// patterns must stay the same.
struct Classe
{
    const char *nome;
    std::function<void()> lanca;
    ErrorKind tipo;
    const char *codigo; // the call's error code when a method raises it
};

// The accented letters and the º make the text multi-byte in UTF-8, so a wrong decoding between
// QString and std::string shows up as a mismatch.
const QString kTexto = QStringLiteral("Falhou ação nº 3.");

const std::vector<Classe> &classes()
{
    // WireError and ServerError carry codes of their own, yet their rows expect errc::Internal: a
    // code inside the exception must not reach the caller as the call's code.
    static const std::vector<Classe> c = {
        {"RuleError", [] { throw rdm::RuleError(kTexto); }, ErrorKind::Rule, errc::Rule},
        {"StoreBusy", [] { throw rdm::StoreBusy(kTexto); }, ErrorKind::Busy, errc::Busy},
        {"DbError", [] { throw DbError(kTexto.toStdString(), DbError::Cause::Unique); }, ErrorKind::Database,
         errc::Database},
        {"ConversionError", [] { throw ConversionError(kTexto.toStdString()); }, ErrorKind::Conversion,
         errc::Arguments},
        {"PacketError", [] { throw PacketError(kTexto.toStdString()); }, ErrorKind::Failure, errc::Internal},
        {"DataSetError", [] { throw DataSetError(kTexto.toStdString()); }, ErrorKind::Failure,
         errc::Internal},
        {"WireError", [] { throw WireError(errc::Request, kTexto); }, ErrorKind::Failure, errc::Internal},
        {"ServerError", [] { throw ServerError(QStringLiteral("regra"), kTexto); }, ErrorKind::Failure,
         errc::Internal},
        {"TransportError", [] { throw TransportError(kTexto); }, ErrorKind::Failure, errc::Internal},
        {"MarketplaceError", [] { throw marketplace::MarketplaceError(kTexto); }, ErrorKind::Failure,
         errc::Internal},
        {"SecretError", [] { throw store::SecretError(kTexto.toStdString()); }, ErrorKind::Failure,
         errc::Internal},
        {"SettingsError", [] { throw server::SettingsError(kTexto.toStdString()); }, ErrorKind::Failure,
         errc::Internal},
    };
    return c;
}

TEST(ErrorBase, EveryClassIsAnErrorOfItsKindWithItsText)
{
    for (const Classe &c : classes()) {
        SCOPED_TRACE(c.nome);
        try {
            c.lanca();
            // Reached only when the thrower returns normally; without it, a row that raises
            // nothing would pass unnoticed.
            ADD_FAILURE() << "nothing raised";
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), c.tipo);
            EXPECT_EQ(e.text(), kTexto);
            EXPECT_EQ(QString::fromUtf8(e.what()), kTexto);
        }
    }
}

TEST(ErrorBase, DerivedAccessorsGiveTheText)
{
    EXPECT_EQ(rdm::RuleError(kTexto).message(), kTexto);
    EXPECT_EQ(rdm::StoreBusy(kTexto).message(), kTexto);
    EXPECT_EQ(marketplace::MarketplaceError(kTexto).reason(), kTexto);
    EXPECT_EQ(TransportError(kTexto).message(), kTexto);
    const ServerError s(QStringLiteral("regra"), kTexto);
    EXPECT_EQ(s.code(), QStringLiteral("regra"));
    EXPECT_EQ(s.message(), kTexto);
    const WireError w(errc::Request, kTexto);
    EXPECT_EQ(w.code(), QString::fromLatin1(errc::Request));
    EXPECT_EQ(w.message(), kTexto);
    // The cause differs from the Unique used in the table, so a constructor that ignored its
    // argument could not satisfy both.
    EXPECT_EQ(DbError("x", DbError::Cause::Contention).cause(), DbError::Cause::Contention);
}

// A method per class that raises it.
void failingMethods(rdm::MethodRegistry &r)
{
    for (const Classe &c : classes()) {
        // The handler captures its own copy of the callable, so it doesn't depend on the loop's
        // reference.
        std::function<void()> lanca = c.lanca;
        r.add({QStringLiteral("TestFalha%1").arg(QString::fromLatin1(c.nome)),
               {},
               rdm::Access::Read,
               [lanca](rdm::CallContext &) -> Variant {
                   lanca();
                   // Gives the lambda its Variant result; if it were ever reached, the call would
                   // succeed and the test's check for an error result would fail.
                   return Variant();
               }});
    }
}

class ErrorAnswerTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::FixtureStore>(GetParam(), "errors");
        // The skip returns from SetUp at once, leaving server null; GoogleTest then doesn't run
        // the test body, which would dereference it.
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        test::LiveServer::Options o;
        o.threads = 2;
        o.extraMethods = failingMethods;
        server = std::make_unique<test::LiveServer>(fixture->store(), o);
    }
    std::unique_ptr<test::FixtureStore> fixture;
    // Declared after fixture so that it is destroyed first: the server works on the fixture's
    // store.
    std::unique_ptr<test::LiveServer> server;
};

TEST_P(ErrorAnswerTest, TheAnswerGoesByTheKind)
{
    TNetConnection net(std::make_shared<HttpTransport>());
    const int port = server->port();
    net.beforeConnect = [port](TNetConnection &c) {
        c.setHost(QStringLiteral("127.0.0.1"));
        c.setPort(port);
    };
    net.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    // All rows share one login, so each call after the first also shows that the session outlived
    // the previous failure.
    for (const Classe &c : classes()) {
        SCOPED_TRACE(c.nome);
        const QString metodo = QStringLiteral("TestFalha%1").arg(QString::fromLatin1(c.nome));
        QString code, message;
        // The failure comes back as a value, not as an exception; a result that isn't an error
        // ends the whole test here, since code and message would mean nothing.
        ASSERT_TRUE(isServerErrorResult(net.call(metodo), &code, &message));
        EXPECT_EQ(code, QString::fromLatin1(c.codigo));
        // The user reads the text of a rule and of a busy store; the database's and any other
        // part's stay in the server's log.
        switch (c.tipo) {
        case ErrorKind::Rule:
        case ErrorKind::Busy:
            EXPECT_EQ(message, kTexto);
            break;
        case ErrorKind::Conversion:
            // Carries both the method and the text, as in "Método TestFalhaConversionError: Falhou
            // ação nº 3."; the two-argument arg() fills both places in one pass, so a % inside a
            // value isn't taken for a placeholder.
            EXPECT_EQ(message, QStringLiteral("Método %1: %2").arg(metodo, kTexto));
            break;
        case ErrorKind::Database:
            // Only the method name varies here; comparing the whole message proves that the
            // exception's text did not leak into it.
            EXPECT_EQ(message, QStringLiteral("Falha ao acessar o banco de dados no método %1.").arg(metodo));
            break;
        case ErrorKind::Failure:
            EXPECT_EQ(message,
                      QStringLiteral("Erro interno do servidor de aplicação no método %1.").arg(metodo));
            break;
        }
    }
}

// Runs the test once per engine, with the engine's name as suffix, so a report tells which one
// failed or was skipped.
INSTANTIATE_TEST_SUITE_P(Engines, ErrorAnswerTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
