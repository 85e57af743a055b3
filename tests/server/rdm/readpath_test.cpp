// The read path on both engines: on SQLite a read declared of one statement runs with no
// transaction of its own (the statement is its own snapshot; query_only fences it), on
// PostgreSQL in a read-only one; a read of several runs them all on one snapshot, even while
// another connection commits between them; a read declared of one statement that runs more fails.
#include "fixture.h"

#include "db/database.h"
#include "rdm/dispatcher.h"

#include <gtest/gtest.h>

using namespace sup;
using namespace sup::rdm;

namespace {

class ReadPath : public ::testing::TestWithParam<test::Engine>
{
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::FixtureStore>(GetParam(), "readpath");
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        const bool pg = GetParam() == test::Engine::PostgreSQL;
        // One statement, declared so, that tells whether a transaction is open around it.
        MethodDef one{QStringLiteral("EmTransacao"), {}, Access::Read, [pg](CallContext &c) {
                          const QString sql =
                              pg ? QStringLiteral("SELECT current_setting('transaction_isolation') || ' ' || "
                                                  "current_setting('transaction_read_only')")
                                 : QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA");
                          QVariant v = scalar(c.db, sql);
                          if (!pg)
                              v = QVariant(QStringLiteral("%1 %2").arg(v.toInt()).arg(
                                  sqliteInTransaction(c.db) ? QStringLiteral("on") : QStringLiteral("off")));
                          return Variant(v.toString());
                      }};
        one.oneStatement = true;
        registry.add(std::move(one));
        // Declared to read once, and reading twice.
        MethodDef two{QStringLiteral("DeclaraUmaLeTres"), {}, Access::Read, [](CallContext &c) {
                          for (int i = 0; i < 3; ++i)
                              scalar(c.db, QStringLiteral("SELECT COUNT(*) FROM MARCA"));
                          return Variant(QStringLiteral("leu"));
                      }};
        two.oneStatement = true;
        registry.add(std::move(two));
        // Two reads with a commit of another connection between them.
        registry.add({QStringLiteral("DuasLeituras"), {}, Access::Read, [this](CallContext &c) {
                          const QString count = QStringLiteral("SELECT COUNT(*) FROM MARCA");
                          const int first = scalar(c.db, count).toInt();
                          insertBrand();
                          const int second = scalar(c.db, count).toInt();
                          return Variant(VariantList{first, second});
                      }});
        dispatcher = std::make_unique<Dispatcher>(fixture->store(), registry, sessions);
        token = dispatcher->login(QStringLiteral("OP1"), QStringLiteral("senha-op1")).token;
        ASSERT_FALSE(token.isEmpty());
    }

    static bool sqliteInTransaction(QSqlDatabase &db)
    {
        // Inside a transaction SQLite refuses a second BEGIN; outside, the probe's is undone.
        if (QSqlQuery(db).exec(QStringLiteral("BEGIN"))) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        return true;
    }

    // A new brand through a connection of another store object (another connection), committed.
    void insertBrand()
    {
        if (!other)
            other = std::make_unique<Database>(fixture->store().settings().connection);
        ++brands;
        execDirect(other->connection(),
                   QStringLiteral("INSERT INTO MARCA (CDMARCA, NMMARCA) VALUES ('N%1', 'NOVA')").arg(brands));
    }

    CallReply call(const QString &method)
    {
        return dispatcher->call(token, CallRequest{QString::fromLatin1(ServerName), method, {}});
    }

    std::unique_ptr<test::FixtureStore> fixture;
    std::unique_ptr<Database> other;
    MethodRegistry registry;
    SessionManager sessions{std::chrono::hours(1)};
    std::unique_ptr<Dispatcher> dispatcher;
    QString token;
    int brands = 0;
};

TEST_P(ReadPath, AReadDeclaredOfOneStatementRunsWithoutATransactionOnSqlite)
{
    const bool pg = GetParam() == test::Engine::PostgreSQL;
    for (int round = 0; round < 3; ++round) {
        const CallReply r = call(QStringLiteral("EmTransacao"));
        ASSERT_TRUE(r.ok) << r.errorMessage.toStdString();
        // PostgreSQL fences a read only by a READ ONLY transaction, so it keeps one there.
        EXPECT_EQ(r.result.toString(), pg ? QStringLiteral("repeatable read on") : QStringLiteral("7 off"));
    }
}

TEST_P(ReadPath, SeveralReadsOfOneMethodShareOneSnapshot)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const CallReply r = call(QStringLiteral("DuasLeituras"));
        ASSERT_TRUE(r.ok) << r.errorMessage.toStdString();
        const VariantList got = r.result.toArray();
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[0].toInt(), got[1].toInt()) << "a commit between the reads was seen by the second";
        EXPECT_EQ(got[0].toInt(), 2 + brands - 1) << "the snapshot is the one the call started with";
    }
}

TEST_P(ReadPath, AReadDeclaredOfOneStatementThatRunsMoreFails)
{
    const CallReply r = call(QStringLiteral("DeclaraUmaLeTres"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.result.toString(), QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, ReadPath, ::testing::Values(test::Engine::SQLite, test::Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
