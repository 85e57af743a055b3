// The server's registry and argument check against the method catalogue: every registered method
// is declared there with the same arguments, a wrong count is refused with the client's text, and
// only the references the caller reads back travel back.
#include "fixture.h"

#include "net/netconnection.h"
#include "rdm/inprocesstransport.h"
#include "rdm/methods/methods.h"
#include "wire/catalog.h"

#include <gtest/gtest.h>

using namespace sup;
using sup::test::Engine;

namespace {

// Walks every name the registry reports and compares its definition with the catalogue entry,
// argument by argument and in order. The opposite direction, from catalogue to registry, is
// covered by EveryDeclaredMethodIsServed; both are needed to show that the two sets match.
TEST(RegistryAndCatalogue, EveryRegisteredMethodIsDeclaredWithTheSameArguments)
{
    rdm::MethodRegistry reg;
    rdm::registerAllMethods(reg);
    const QStringList names = reg.names();
    // With no names the loop below would pass without checking anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const MethodDecl *decl = findMethod(name);
        ASSERT_NE(decl, nullptr) << "registered but not declared";
        // Compares the exact spelling, which a successful lookup alone would not prove if the
        // lookup ignores case.
        EXPECT_EQ(decl->qName(), name);
        const rdm::MethodDef *def = reg.find(name);
        ASSERT_NE(def, nullptr);
        // Must be fatal: the loop indexes decl->args up to the size of def->args, so different
        // sizes could read past the end.
        ASSERT_EQ(def->args.size(), decl->argCount());
        for (qsizetype i = 0; i < def->args.size(); ++i) {
            const rdm::ArgSpec &s = def->args.at(i);
            const ArgDecl &a = decl->args[static_cast<size_t>(i)];
            // The addition binds tighter than the stream operator, so a failure at index 0 is
            // reported as argument 1.
            EXPECT_EQ(s.name, QString::fromUtf8(a.name)) << "argument " << i + 1;
            EXPECT_EQ(s.type, a.type) << "argument " << i + 1;
            EXPECT_EQ(s.byRef, a.byRef) << "argument " << i + 1;
            EXPECT_EQ(s.readBack, a.readBack) << "argument " << i + 1;
            EXPECT_EQ(s.operatorCode, a.operatorCode) << "argument " << i + 1;
        }
    }
}

// A handler for the registration checks, where the outcome of add() matters and the handler is not
// called.
Variant nothing(rdm::CallContext &)
{
    return Variant();
}

// Exercises both forms of add(): one brings its own argument list, the other names a method and
// takes the arguments from the catalogue.
TEST(RegistryAndCatalogue, ArgumentsComeOnlyFromTheCatalogue)
{
    rdm::MethodRegistry reg;
    // A catalogue method cannot bring arguments of its own...
    EXPECT_THROW(reg.add({QStringLiteral("GetParaSupri"),
                          {{QStringLiteral("x"), ArgType::Any}},
                          rdm::Access::Read,
                          nothing}),
                 std::logic_error);
    // Neither an empty argument list nor another letter case gets round the refusal.
    EXPECT_THROW(reg.add({QStringLiteral("getparasupri"), {}, rdm::Access::Read, nothing}), std::logic_error);
    // ...and a method that takes them from the catalogue must be declared there.
    EXPECT_THROW(reg.add(QStringLiteral("GetParaSuprimento"), rdm::Access::Read, nothing), std::logic_error);
    // A refused add() must leave nothing behind, or the valid registration that follows would meet
    // a leftover entry.
    EXPECT_TRUE(reg.names().isEmpty());

    // Registered in lower case, looked up in upper case and stored in the catalogue's spelling, so
    // the name a caller typed does not become the method's name.
    reg.add(QStringLiteral("getparasupri"), rdm::Access::Read, nothing);
    const rdm::MethodDef *m = reg.find(QStringLiteral("GETPARASUPRI"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, QStringLiteral("GetParaSupri"));
    ASSERT_EQ(m->args.size(), 1);
    EXPECT_EQ(m->args.at(0).type, ArgType::Text);
    // A second registration throws instead of replacing the first.
    EXPECT_THROW(reg.add(QStringLiteral("GetParaSupri"), rdm::Access::Read, nothing), std::logic_error);
}

// Runs calls straight through a dispatcher over a SQLite store, with every server method
// registered plus TestTroca. Members are destroyed in reverse order of declaration, so the
// dispatcher goes before the sessions, registry and store it was built from; keep it below them.
class CatalogCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::FixtureStore>(Engine::SQLite, "catalog");
        // A fatal failure in SetUp also keeps the test body from running, so no test meets a
        // missing dispatcher.
        ASSERT_TRUE(fixture->ok()) << fixture->skipReason();
        rdm::registerAllMethods(reg);
        // Outside the catalogue: a method that changes all three of its arguments.
        reg.add({QStringLiteral("TestTroca"),
                 {{QStringLiteral("lida de volta"), ArgType::Text, true, false, true},
                  {QStringLiteral("só enviada"), ArgType::Text, true, false, false},
                  {QStringLiteral("por valor"), ArgType::Text, false, false, false}},
                 rdm::Access::Read,
                 [](rdm::CallContext &ctx) {
                     // Overwrites even the argument sent by value, so a value absent from the
                     // reply was held back by the server and not merely left unchanged.
                     for (int i = 0; i < 3; ++i)
                         ctx.args[i] = ctx.text(i) + QStringLiteral("!");
                     return Variant(QStringLiteral("ok"));
                 }});
        dispatcher = std::make_unique<rdm::Dispatcher>(fixture->store(), reg, sessions);
        // Opens the session directly, without a password login.
        token = sessions.open(QStringLiteral("OP1"));
    }

    // Hands the arguments over exactly as given, so a test can choose a wrong count or set the
    // reference flag against the declaration.
    CallReply call(const QString &method, QList<WireArg> args)
    {
        return dispatcher->call(token, {QString::fromLatin1(rdm::ServerName), method, std::move(args)});
    }

    std::unique_ptr<test::FixtureStore> fixture;
    rdm::MethodRegistry reg;
    rdm::SessionManager sessions{std::chrono::hours(1)};
    std::unique_ptr<rdm::Dispatcher> dispatcher;
    QString token;
};

// Builds arguments that GetPedColeta accepts when count is 14. Indexes 4, 5, 11 and 12 go by value
// and the other ten as references. A smaller count cuts the list short, and a larger one appends
// further "T" references.
QList<WireArg> orderArgs(int count)
{
    QList<WireArg> a;
    for (int i = 0; i < count; ++i) {
        // Index 4 gives 1 November 2026 and index 5 gives 30 November, so the earlier date comes
        // first.
        if (i == 4 || i == 5)
            a.append({DateTime::fromDate(2026, 11, i == 4 ? 1 : 30), false});
        else if (i == 11 || i == 12)
            a.append({QString(), false});
        else
            a.append({i == 6    ? QStringLiteral("GN")
                      : i == 7  ? QStringLiteral("_A_R_N_S")
                      : i == 13 ? QStringLiteral("_SA_SR_SN_NA_SA_NR_SR_NN_SN")
                                : QStringLiteral("T"),
                      true});
    }
    return a;
}

TEST_F(CatalogCallTest, WrongCountIsRefusedWithTheClientsText)
{
    struct Row
    {
        const char *method;
        int given;
        const char *message;
    };
    const Row table[] = {
        {"GetPedColeta", 13, "O método GetPedColeta recebe 14 argumento(s); foram enviados 13."},
        {"GetPedColeta", 15, "O método GetPedColeta recebe 14 argumento(s); foram enviados 15."},
        {"GetItemPedCol", 0, "O método GetItemPedCol recebe 8 argumento(s); foram enviados 0."},
        {"GetParamGeral", 2, "O método GetParamGeral recebe 0 argumento(s); foram enviados 2."},
    };
    for (const Row &r : table) {
        SCOPED_TRACE(std::string(r.method) + " " + std::to_string(r.given));
        // The order arguments serve for the other methods too, because these calls are refused on
        // the count before the values matter.
        const CallReply reply = call(QString::fromLatin1(r.method), orderArgs(r.given));
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.errorCode, errc::Arguments);
        EXPECT_EQ(reply.errorMessage, QString::fromUtf8(r.message));
        const MethodDecl *m = findMethod(QString::fromLatin1(r.method));
        ASSERT_NE(m, nullptr);
        // The literal in the table pins the wording, while this line ties it to
        // argumentCountError. If that function changed for both sides at once, only the literal
        // would notice.
        EXPECT_EQ(reply.errorMessage, argumentCountError(m->qName(), m->argCount(), r.given));
    }
    // The right count passes the same check.
    const CallReply ok = call(QStringLiteral("GetPedColeta"), orderArgs(14));
    EXPECT_TRUE(ok.ok) << ok.errorMessage.toStdString();
}

TEST_F(CatalogCallTest, ADeclaredMethodTheServerDoesNotHaveIsUnknown)
{
    // The full server has every declared method, so this server is given only the parameters.
    rdm::MethodRegistry partial;
    rdm::registerParameterMethods(partial);
    // Guards the premise: if the parameter group registered this method, the call below would
    // prove nothing.
    ASSERT_EQ(partial.find(QStringLiteral("SetAltAnalise")), nullptr);
    // Shares the session manager with the fixture, so the token stays valid and the refusal cannot
    // be blamed on the session.
    rdm::Dispatcher few(fixture->store(), partial, sessions);
    const CallReply r =
        few.call(token, {QString::fromLatin1(rdm::ServerName), QStringLiteral("SetAltAnalise"), {}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorCode, errc::Method) << r.errorMessage.toStdString();
}

TEST_F(CatalogCallTest, EveryDeclaredMethodIsServed)
{
    for (const MethodDecl &m : methodCatalog())
        EXPECT_NE(reg.find(m.qName()), nullptr) << m.qName().toStdString();
}

TEST_F(CatalogCallTest, OnlyReadBackReferencesTravelBack)
{
    // Every argument flagged as a reference; only the one declared as read back comes back.
    const CallReply r =
        call(QStringLiteral("TestTroca"),
             {{QStringLiteral("a"), true}, {QStringLiteral("b"), true}, {QStringLiteral("c"), true}});
    ASSERT_TRUE(r.ok) << r.errorMessage.toStdString();
    ASSERT_EQ(r.refs.size(), 1);
    // Each entry pairs a zero-based argument position with its new value: "a" at position 0 comes
    // back as "a!".
    EXPECT_EQ(r.refs.at(0).first, 0);
    EXPECT_EQ(r.refs.at(0).second, Variant(QStringLiteral("a!")));
    // A read-back argument the caller sent by value does not come back either.
    const CallReply byValue =
        call(QStringLiteral("TestTroca"),
             {{QStringLiteral("a"), false}, {QStringLiteral("b"), true}, {QStringLiteral("c"), false}});
    ASSERT_TRUE(byValue.ok);
    // "b" was sent as a reference but is not declared as read back, and "a" is declared but was
    // sent by value. Both conditions must hold for a value to return.
    EXPECT_TRUE(byValue.refs.isEmpty());
    // GetPedColeta's ten references are only sent.
    const CallReply orders = call(QStringLiteral("GetPedColeta"), orderArgs(14));
    ASSERT_TRUE(orders.ok) << orders.errorMessage.toStdString();
    EXPECT_TRUE(orders.refs.isEmpty());
}

TEST_F(CatalogCallTest, TheCallersVariablesKeepWhatTheServerDoesNotSendBack)
{
    TNetConnection net(std::make_shared<rdm::InProcessTransport>(*dispatcher));
    // Reuses the session opened in SetUp in place of a login.
    net.setSessionToken(token);
    VarRef lida(QStringLiteral("a")), enviada(QStringLiteral("b"));
    EXPECT_EQ(net.call(QStringLiteral("TestTroca"), {lida, enviada, QStringLiteral("c")}).toString(), "ok");
    EXPECT_EQ(lida->toString(), "a!");
    // The handler turned this value into "b!" on the server, yet the caller's variable still holds
    // "b".
    EXPECT_EQ(enviada->toString(), "b");
}

} // namespace
