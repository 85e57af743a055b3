// Values never become SQL text: a NUL in any text argument is refused before any SQL on both
// engines, PostgreSQL gets its values as parameters, and no log line carries a value, not even
// through the engine's error text.
#include "fixture.h"
#include "liveserver.h"

#include "db/pgdriver.h"
#include "net/httptransport.h"
#include "wire/wire.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace sup;
using test::Engine;

namespace {

// A value with everything that escaping would have to get right.
const QString kAwkward =
    QStringLiteral("SEGREDO O'Brien \\ \\\\' \"x\" $1 :P_V ? -- /* */ ; DROP TABLE OPERADOR; ç¤¥");

// Extra methods for these tests, handed to LiveServer in SetUp and reached by name through call()
// like the served ones. They bind their text argument instead of joining it to the SQL, so a value
// that turns up in a statement or a log line got there by way of the server or the engine, not
// from here.
void paramMethods(rdm::MethodRegistry &r)
{
    // Gives back what the store gives for the text, and the text of the statement the store is
    // running as it sees it.
    r.add({QStringLiteral("TestEco"),
           {{QStringLiteral("texto"), rdm::ArgType::Text, false, false}},
           rdm::Access::Read,
           [](rdm::CallContext &ctx) {
               // pg_stat_activity, narrowed to the own backend, holds the text of the statement
               // now running, so the query reports itself. SQLite has no such view; the empty
               // second column keeps the answer at two values on both engines.
               const QString sql =
                   ctx.dialect == Dialect::PostgreSQL
                       ? QStringLiteral(
                             "SELECT :P_V, query FROM pg_stat_activity WHERE pid = pg_backend_pid()")
                       : QStringLiteral("SELECT :P_V, ''");
               QSqlQuery q = exec(ctx.db, sql, {{QStringLiteral(":P_V"), ctx.text(0)}});
               // A QSqlQuery stands before its first row after running, so value() would give
               // nothing without this step.
               q.next();
               return Variant(VariantList{q.value(0).toString(), q.value(1).toString()});
           }});
    // Answers true without looking at its arguments, so a 400 for this method comes from the check
    // made before the handler runs.
    r.add({QStringLiteral("TestPacoteLista"),
           {{QStringLiteral("pacote"), rdm::ArgType::Packet, false, false},
            {QStringLiteral("lista"), rdm::ArgType::Array, false, false}},
           rdm::Access::Read,
           [](rdm::CallContext &) { return Variant(true); }});
    // Fails in the store with an error whose engine text would quote the value.
    r.add({QStringLiteral("TestFalhaBanco"),
           {{QStringLiteral("texto"), rdm::ArgType::Text, false, false}},
           rdm::Access::Read,
           [](rdm::CallContext &ctx) {
               // The engines need different failures. PostgreSQL rejects the cast of a non-numeric
               // text and quotes it in the message; SQLite would turn such a text into 0 without
               // an error, so there a missing table makes the statement fail.
               const QString sql = ctx.dialect == Dialect::PostgreSQL
                                       ? QStringLiteral("SELECT CAST(:P_V AS INTEGER)")
                                       : QStringLiteral("SELECT :P_V FROM TABELA_QUE_NAO_EXISTE");
               return Variant(scalar(ctx.db, sql, {{QStringLiteral(":P_V"), ctx.text(0)}}).toString());
           }});
}

// Runs over real HTTP on a live server, once per engine, so that status codes, encoded replies and
// log lines can be checked together.
class ParamsTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::FixtureStore>(GetParam(), "params");
        // GTEST_SKIP leaves SetUp and the test body does not run, so the null server below is
        // never used.
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        test::LiveServer::Options o;
        // Has to be set before the server is built, since the options are passed to its
        // constructor.
        o.extraMethods = paramMethods;
        server = std::make_unique<test::LiveServer>(fixture->store(), o);
        http.open(QStringLiteral("127.0.0.1"), server->port());
        const LoginReply lr = http.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
        ASSERT_TRUE(lr.ok) << lr.errorMessage.toStdString();
        token = lr.token;
    }

    // Posts one call with the token from SetUp and decodes the reply whatever the status, so a
    // test can compare the HTTP status and the error inside the body.
    std::pair<int, CallReply> call(const QString &method, const QList<Variant> &args)
    {
        CallRequest req;
        req.server = QString::fromLatin1(rdm::ServerName);
        req.method = method;
        for (const Variant &a : args)
            req.args.append(WireArg{a, false});
        const auto [status, body] = http.post(QStringLiteral("/call"), encodeCallRequest(req), token);
        return {status, decodeCallReply(body)};
    }

    // Declared before the server, which works on its store: members are destroyed in reverse
    // order, so the server goes first and the store outlives it.
    std::unique_ptr<test::FixtureStore> fixture;
    std::unique_ptr<test::LiveServer> server;
    HttpTransport http;
    QString token;
};

// An acceptable filler for an argument of the given type. With the other arguments filled this
// way, a refusal can be put down to the one argument the test spoils.
Variant plainValue(const rdm::ArgSpec &a)
{
    // Tested before the type, because an operator code would otherwise get the filler of its type;
    // OP1 is the operator who logged in.
    if (a.operatorCode)
        return Variant(QStringLiteral("OP1"));
    switch (a.type) {
    case ArgType::Date:
        return Variant(DateTime::fromDate(2026, 11, 1));
    case ArgType::Number:
        return Variant(1.0);
    case ArgType::Integer:
        return Variant(qint64(1));
    case ArgType::Packet:
        return Variant(DataPacket{});
    case ArgType::Array:
        return Variant(VariantList{});
    case ArgType::Text:
    case ArgType::Any:
        break;
    }
    return Variant(QStringLiteral("T"));
}

TEST_P(ParamsTest, NulInEveryTextArgumentOfTheServedMethodsIsRefusedByPosition)
{
    // Used only to list names and argument specs; the calls themselves go to the live server. A
    // newly registered method with a text argument is covered without a change here.
    rdm::MethodRegistry served;
    rdm::registerAllMethods(served);
    const QString secret = QStringLiteral("SEGREDO-%1");
    // Counts the calls and numbers the secrets (SEGREDO-0, SEGREDO-1 and so on), so a leaked text
    // points to its case.
    int cases = 0;
    for (const QString &name : served.names()) {
        const rdm::MethodDef *m = served.find(name);
        for (int i = 0; i < m->args.size(); ++i) {
            // Only the types that hold a text directly are spoiled here; packets and lists hold
            // theirs deeper and have their own cases below.
            if (m->args.at(i).type != ArgType::Text && m->args.at(i).type != ArgType::Any)
                continue;
            // Built afresh for each position, so that exactly one argument holds a NUL.
            QList<Variant> args;
            for (const rdm::ArgSpec &a : m->args)
                args << plainValue(a);
            // The NUL in the middle: a reader that stops at it would see a harmless text.
            args[i] = Variant(secret.arg(cases) + QChar(0) + QStringLiteral("' OR '1'='1"));
            const auto [status, reply] = call(m->name, args);
            SCOPED_TRACE(QStringLiteral("%1, argumento %2").arg(m->name).arg(i + 1).toStdString());
            EXPECT_EQ(status, 400);
            EXPECT_FALSE(reply.ok);
            EXPECT_EQ(reply.errorCode, QLatin1String(errc::Arguments));
            // Positions in messages count from 1 while i counts from 0: i = 0 must give "Argumento
            // 1".
            EXPECT_TRUE(reply.errorMessage.startsWith(QStringLiteral("Argumento %1 (%2) do método %3: ")
                                                          .arg(i + 1)
                                                          .arg(m->args.at(i).name, m->name)))
                << reply.errorMessage.toStdString();
            EXPECT_TRUE(reply.errorMessage.contains(QStringLiteral("caractere nulo")))
                << reply.errorMessage.toStdString();
            // Takes the last log line to be that of the call just made, so the calls must go out
            // one at a time.
            const QString line = server->log().constLast();
            EXPECT_TRUE(line.contains(QStringLiteral("call %1 ").arg(m->name))) << line.toStdString();
            EXPECT_TRUE(
                line.contains(QStringLiteral("erro=argumentos (argumento %1: caractere nulo)").arg(i + 1)))
                << line.toStdString();
            ++cases;
        }
    }
    // Guards against an empty pass: if the registry listed nothing, the loop would check nothing
    // and still succeed.
    EXPECT_GE(cases, 20); // GetPedColeta and GetItemPedCol have 20 texts between them
    // Each secret contains this word, so one search through the whole log covers all the cases
    // above, including lines that were not the last one.
    for (const QString &line : server->log())
        EXPECT_FALSE(line.contains(QStringLiteral("SEGREDO"))) << line.toStdString();
    // NUL in a packet's cell or field name or in a list's text is refused by position too.
    DataPacket clean;
    clean.fields = {FieldDef{QStringLiteral("CDFILIAL"), FieldType::String, 10}};
    clean.rows = {{Variant(QStringLiteral("0001"))}};
    // Both copies start from the accepted packet and get one NUL each, so the refusal can only be
    // about that cell or that field name.
    DataPacket badCell = clean, badName = clean;
    badCell.rows[0][0] = Variant(QStringLiteral("00") + QChar(0) + QStringLiteral("01"));
    badName.fields[0].name = QStringLiteral("CD") + QChar(0);
    const VariantList list{Variant(1.0), Variant(QStringLiteral("x"))};
    // The NUL sits in a list inside the list, which shows that the check descends into nested
    // values. The position reported is still that of the outer argument, 2.
    const VariantList badList{Variant(1.0), Variant(VariantList{Variant(QStringLiteral("x") + QChar(0))})};
    struct Row
    {
        Variant packet;
        Variant list;
        int status;
        const char *prefix;
    };
    // The first row is the control: the same packet and list without a NUL are accepted, so the
    // refusals below are not caused by their shape.
    const Row rows[] = {{Variant(clean), Variant(list), 200, ""},
                        {Variant(badCell), Variant(list), 400, "Argumento 1 (pacote)"},
                        {Variant(badName), Variant(list), 400, "Argumento 1 (pacote)"},
                        {Variant(clean), Variant(badList), 400, "Argumento 2 (lista)"}};
    for (const Row &r : rows) {
        const auto [status, reply] = call(QStringLiteral("TestPacoteLista"), {r.packet, r.list});
        EXPECT_EQ(status, r.status) << r.prefix;
        // An empty prefix matches any message, so for the first row it is the status check above
        // that catches a refusal.
        EXPECT_TRUE(reply.ok ? r.status == 200 : reply.errorMessage.startsWith(QString::fromUtf8(r.prefix)))
            << reply.errorMessage.toStdString();
    }
    // At login, an operator code holding NUL is refused before the store is asked.
    const LoginReply lr =
        http.login(QStringLiteral("OP1") + QChar(0) + QStringLiteral("x"), QStringLiteral("senha-op1"));
    // The part before the NUL is a real operator with the right password: a server that cut the
    // code there would let this login in.
    EXPECT_FALSE(lr.ok);
    EXPECT_EQ(lr.errorCode, QLatin1String(errc::Login));
}

TEST_P(ParamsTest, AwkwardTextsTravelAsParametersByteForByte)
{
    const auto [status, reply] = call(QStringLiteral("TestEco"), {Variant(kAwkward)});
    ASSERT_EQ(status, 200) << reply.errorMessage.toStdString();
    const VariantList out = reply.result.toArray();
    // Stops the test here on a wrong size, because the reads below index both values.
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out.at(0).toString(), kAwkward);
    if (GetParam() == Engine::PostgreSQL) {
        // The store sees the statement with its placeholder, and the value nowhere in it.
        const QString seen = out.at(1).toString();
        // The statement was written with :P_V; the $1 shows that the driver numbered the
        // placeholder and sent the value apart from the text.
        EXPECT_TRUE(seen.startsWith(QStringLiteral("SELECT $1, query FROM pg_stat_activity")))
            << seen.toStdString();
        EXPECT_FALSE(seen.contains(QStringLiteral("SEGREDO"))) << seen.toStdString();
    }
    // Written and read back through the store's own tables as well.
    fixture->store().inTransaction([&](QSqlDatabase &db) {
        // The first 40 characters end at "-- /", so the quotes, the backslashes, $1, :P_V, ? and
        // -- are all still in the stored text.
        exec(db, QStringLiteral("UPDATE OPERADOR SET NMOPERADOR = :N WHERE CDOPERADOR = :C"),
             {{QStringLiteral(":N"), kAwkward.left(40)}, {QStringLiteral(":C"), QStringLiteral("OP2")}});
        // The value is bound in the WHERE clause too, so the row is found only if the stored text
        // equals the one sent.
        EXPECT_EQ(
            scalar(
                db,
                QStringLiteral("SELECT NMOPERADOR FROM OPERADOR WHERE CDOPERADOR = :C AND NMOPERADOR = :N"),
                {{QStringLiteral(":C"), QStringLiteral("OP2")}, {QStringLiteral(":N"), kAwkward.left(40)}})
                .toString(),
            kAwkward.left(40));
        // The table is still there with its four rows, so nothing in the text ran as SQL.
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM OPERADOR")).toInt(), 4);
    });
}

// Sends the awkward text to a statement that fails in the engine and checks both ways out for the
// error: the reply to the client and the server's log.
TEST_P(ParamsTest, AFailingStatementLogsNoValue)
{
    const auto [status, reply] = call(QStringLiteral("TestFalhaBanco"), {Variant(kAwkward)});
    EXPECT_EQ(status, 500);
    EXPECT_EQ(reply.errorCode, QLatin1String(errc::Database));
    EXPECT_FALSE(reply.errorMessage.contains(QStringLiteral("SEGREDO")));
    const QString line = server->log().constLast();
    EXPECT_TRUE(line.contains(QStringLiteral("call TestFalhaBanco ")) &&
                line.contains(QStringLiteral("erro=banco")))
        << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("SEGREDO"))) << line.toStdString();
    if (GetParam() == Engine::PostgreSQL) {
        // The SQLSTATE for a text that cannot be read as the wanted type. It stays in the log so
        // the failure can be diagnosed without the engine's wording.
        EXPECT_TRUE(line.contains(QStringLiteral("SQLSTATE 22P02"))) << line.toStdString();
    }
}

// The engine name becomes the suffix of the test name; GoogleTest needs these names unique and
// made of plain letters and digits.
INSTANTIATE_TEST_SUITE_P(Engines, ParamsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

TEST(PgPlaceholders, NumberedOutsideQuotesAndComments)
{
    struct Row
    {
        const char *sql;
        const char *numbered;
        // The placeholder behind each number, in order: entry 0 belongs to $1, entry 1 to $2. A
        // repeated name is numbered anew, so :A in the first row is both $1 and $3 and is listed
        // twice.
        QStringList holders;
    };
    // The cases cover what only looks like a placeholder: the :: of a cast, a colon inside quotes,
    // a doubled quote that does not end its literal, and both kinds of comment. The -- comment
    // ends at the line break, so the ? after it counts and becomes $2.
    const Row rows[] = {
        {"SELECT :A, :B, :A", "SELECT $1, $2, $3", {":A", ":B", ":A"}},
        {"SELECT x::int FROM t WHERE a = :P_X", "SELECT x::int FROM t WHERE a = $1", {":P_X"}},
        {"SELECT ':NO', \"co:l\" FROM t WHERE a = ?", "SELECT ':NO', \"co:l\" FROM t WHERE a = $1", {"?"}},
        {"SELECT 'it''s :X' , :Y -- :Z\n, ? /* :W ? */",
         "SELECT 'it''s :X' , $1 -- :Z\n, $2 /* :W ? */",
         {":Y", "?"}},
        {"SELECT 1", "SELECT 1", {}},
    };
    for (const Row &r : rows) {
        const PgStatement s = pgNumberPlaceholders(QString::fromUtf8(r.sql));
        EXPECT_EQ(s.sql, QString::fromUtf8(r.numbered)) << r.sql;
        EXPECT_EQ(s.holders, r.holders) << r.sql;
    }
}

TEST(PgPlaceholders, QuotedPartsOfEngineMessagesAreMasked)
{
    EXPECT_EQ(pgMaskQuoted(QStringLiteral("invalid input syntax for type integer: \"SEGREDO\"")),
              QStringLiteral("invalid input syntax for type integer: \"…\""));
    // A quote that never closes is masked to the end of the text and closed, so a message cut
    // short inside a value does not show the value's beginning.
    EXPECT_EQ(pgMaskQuoted(QStringLiteral("a \"x\" b \"unterminated")), QStringLiteral("a \"…\" b \"…\""));
    EXPECT_EQ(pgMaskQuoted(QStringLiteral("no quotes")), QStringLiteral("no quotes"));
}

} // namespace
