// Connections, dialects, binding and transactions, and the NVLSTR/PARAM functions on both
// engines (PostgreSQL cases run against a database of the test cluster, where the store's
// function definitions are created as the migration does).
#include "db/database.h"
#include "db/sql.h"
#include "support/pgtest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace sup;

namespace {

// The driver name alone does not settle every case: the QODBC rows share a driver and differ only
// in dbName, so there the connection string decides the dialect.
struct DialectCase
{
    const char *driver;
    const char *dbName;
    Dialect want;
};

TEST(Dialect, FromDriverName)
{
    // Lower-case "qsqlite" must match as well, so the driver name is compared without case. An
    // ODBC name that mentions no known engine ("some dsn") and a driver outside the set (QMYSQL)
    // both give Unknown instead of a guess.
    const DialectCase cases[] = {
        {"QSQLITE", "x.db", Dialect::SQLite},
        {"qsqlite", "", Dialect::SQLite},
        {"QPSQL", "erp", Dialect::PostgreSQL},
        {"QOCI", "erp", Dialect::Oracle},
        {"QIBASE", "erp.fdb", Dialect::InterBase},
        {"QTDS", "erp", Dialect::MSSQL},
        {"QODBC", "DRIVER={SQL Server};SERVER=x", Dialect::MSSQL},
        {"QODBC", "DRIVER={Oracle in OraClient};DBQ=x", Dialect::Oracle},
        {"QODBC", "DRIVER={Firebird/InterBase(r) driver}", Dialect::InterBase},
        {"QODBC", "some dsn", Dialect::Unknown},
        {"QMYSQL", "erp", Dialect::Unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dialectFromDriverName(QString::fromLatin1(c.driver), QString::fromLatin1(c.dbName)), c.want)
            << c.driver << " " << c.dbName;
    EXPECT_EQ(dialectName(Dialect::MSSQL), QStringLiteral("MSSQL"));
}

TEST(SqlValues, DatesAreBoundAndReadAsIsoText)
{
    // The 450 ms are there to be dropped: the text bound below stops at whole seconds. Year 987 is
    // written as 0987, because ISO texts sort in date order only while every year has four digits.
    // An invalid date-time becomes null, and a value that is no date passes through unchanged.
    const QDateTime dt(QDate(2026, 3, 9), QTime(7, 5, 9, 450));
    EXPECT_EQ(toSqlValue(Dialect::SQLite, dt), QVariant(QStringLiteral("2026-03-09 07:05:09")));
    EXPECT_EQ(toSqlValue(Dialect::PostgreSQL, QDate(987, 6, 5)), QVariant(QStringLiteral("0987-06-05")));
    EXPECT_TRUE(toSqlValue(Dialect::SQLite, QDateTime()).isNull());
    EXPECT_EQ(toSqlValue(Dialect::SQLite, 5), QVariant(5));

    struct Case
    {
        const char *text;
        QDateTime want; // invalid: unreadable
    };
    // Digits past the millisecond are cut (.450123 reads as 450 ms) and surrounding blanks are
    // ignored. The "+00" is dropped, not applied: the expected value is the same clock time in
    // local time. A date alone means the start of that day, and 30 February is refused, not rolled
    // over into March.
    const Case cases[] = {
        {"2026-03-09 07:05:09", QDateTime(QDate(2026, 3, 9), QTime(7, 5, 9))},
        {" 2026-03-09T07:05:09.450 ", QDateTime(QDate(2026, 3, 9), QTime(7, 5, 9, 450))},
        {"2026-03-09 07:05:09.450123", QDateTime(QDate(2026, 3, 9), QTime(7, 5, 9, 450))},
        {"2026-03-09 07:05:09+00", QDateTime(QDate(2026, 3, 9), QTime(7, 5, 9))},
        {"2026-03-09", QDate(2026, 3, 9).startOfDay()},
        {"ontem", QDateTime()},
        {"2026-02-30 10:00:00", QDateTime()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime got = dateTimeFromSql(QVariant(QString::fromLatin1(c.text)));
        EXPECT_EQ(got.isValid(), c.want.isValid());
        if (c.want.isValid()) {
            EXPECT_EQ(got, c.want);
        }
    }
    // The time is cut off and not rounded, so one second before midnight still belongs to the 9th.
    EXPECT_EQ(dateFromSql(QVariant(QStringLiteral("2026-03-09 23:59:59"))), QDate(2026, 3, 9));
    EXPECT_FALSE(dateTimeFromSql(QVariant()).isValid());
}

TEST(ConnInfo, Parse)
{
    // Covers a double blank between pairs and a quoted value holding a blank and an escaped quote:
    // the parser sees 'a b\'c' and must give a b'c. Pairs keep the order of the text, which the
    // indexes below rely on.
    auto kv = parseConnInfo(QStringLiteral("host=127.0.0.1  port=5433 dbname=x user=y password='a b\\'c'"));
    ASSERT_EQ(kv.size(), 5);
    EXPECT_EQ(kv[0].first, QStringLiteral("host"));
    EXPECT_EQ(kv[1].second, QStringLiteral("5433"));
    EXPECT_EQ(kv[4].second, QStringLiteral("a b'c"));
    // A key without "=" and a quote left open are errors, while a text of blanks is simply an
    // empty list.
    EXPECT_THROW(parseConnInfo(QStringLiteral("host")), DbError);
    EXPECT_THROW(parseConnInfo(QStringLiteral("password='abc")), DbError);
    EXPECT_TRUE(parseConnInfo(QStringLiteral("  ")).isEmpty());
    // The password never shows in a description.
    const auto s = ConnectionSettings::postgres(QStringLiteral("host=h password=segredo dbname=d"));
    EXPECT_FALSE(s.describe().contains(QStringLiteral("segredo")));
    EXPECT_TRUE(s.describe().contains(QStringLiteral("dbname=d")));
}

// One engine under test: an open Database and what the test needs to clean up.
struct Engine
{
    // Members are destroyed in reverse order, so the Database goes before the PgDatabase and the
    // directory it uses. Keep db declared after both.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<test::PgDatabase> pg;
    std::unique_ptr<Database> db;
    // Filled only when the PostgreSQL database is not available; db is then null, and that null is
    // what the fixtures test before they skip.
    std::string skip;
};

// Only the PostgreSQL branch of openEngine runs these. The same tests call NVLSTR and PARAM on
// SQLite, where the functions have to come with the connection itself. PARAM returns a table so
// that it can stand in a FROM clause.
const char *kPgFunctions[] = {
    "CREATE OR REPLACE FUNCTION NVLSTR(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE AS "
    "$$ SELECT CASE WHEN $1 IS NULL OR $1 = '' THEN $2 ELSE $1 END $$",
    "CREATE OR REPLACE FUNCTION PARAM(x text) RETURNS TABLE (PARAM text) LANGUAGE sql IMMUTABLE AS $$ SELECT "
    "$1 $$",
};

// Any name other than "sqlite" means PostgreSQL. There are three outcomes: an open engine, an
// engine with a null db and a reason to skip, or a DbError if a function cannot be created.
Engine openEngine(const std::string &which, const char *testName)
{
    Engine e;
    if (which == "sqlite") {
        e.dir = std::make_unique<QTemporaryDir>();
        e.db =
            std::make_unique<Database>(ConnectionSettings::sqlite(e.dir->filePath(QStringLiteral("t.db"))));
    } else {
        e.pg = std::make_unique<test::PgDatabase>(testName);
        if (!e.pg->ok()) {
            e.skip = e.pg->skipReason();
            return e;
        }
        e.db = std::make_unique<Database>(
            ConnectionSettings::postgres(QString::fromStdString(e.pg->connInfo())));
        // The functions are created as ordinary objects of the database, not temporary ones, so
        // connections opened later by other threads find them too.
        QSqlDatabase c = e.db->connection();
        for (const char *f : kPgFunctions)
            execDirect(c, QString::fromLatin1(f));
    }
    return e;
}

class EngineTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, which is why the bodies can use
        // e.db without checking it.
        e = openEngine(GetParam(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (!e.db)
            GTEST_SKIP() << e.skip;
    }
    // Also runs after a skipped SetUp, when db is null; resetting a null pointer does nothing. The
    // order matters: the Database holds connections into the PgDatabase and must let go of them
    // first.
    void TearDown() override
    {
        e.db.reset();
        e.pg.reset();
    }
    Engine e;
};

struct NvlCase
{
    const char *expr; // SQL expression
    QVariant want;    // invalid = NULL
};

TEST_P(EngineTest, NvlstrTreatsNullAndEmptyAsAbsent)
{
    QSqlDatabase db = e.db->connection();
    const NvlCase cases[] = {
        {"NVLSTR(NULL, 'b')", QStringLiteral("b")},
        {"NVLSTR('', 'b')", QStringLiteral("b")},
        {"NVLSTR('a', 'b')", QStringLiteral("a")},
        {"NVLSTR(' ', 'b')", QStringLiteral(" ")}, // a blank is a value
        {"NVLSTR(NULL, NULL)", QVariant()},
        {"NVLSTR('', NULL)", QVariant()},
        {"NVLSTR('x', NULL)", QStringLiteral("x")},
    };
    for (const auto &c : cases) {
        // Null is checked apart from the text because toString() of a null is an empty string:
        // comparing texts alone would let '' pass where NULL is wanted.
        const QVariant v = scalar(db, QStringLiteral("SELECT %1").arg(QLatin1String(c.expr)));
        if (!c.want.isValid())
            EXPECT_TRUE(v.isNull()) << c.expr;
        else
            EXPECT_EQ(v.toString(), c.want.toString()) << c.expr;
    }
    // Bound parameters behave like literals.
    for (const QVariant &p : {QVariant(QMetaType::fromType<QString>()), QVariant(QString())}) {
        // The two values are a typed null and a variant that holds a null QString. A driver may
        // send the second as NULL or as an empty text; NVLSTR gives the default either way.
        const QVariant v = scalar(db, QStringLiteral("SELECT NVLSTR(:P_A, 'dflt')"), {{":P_A", p}});
        EXPECT_EQ(v.toString(), QStringLiteral("dflt"));
    }
}

TEST_P(EngineTest, ParamGivesOneRowWithTheValue)
{
    QSqlDatabase db = e.db->connection();
    for (const QVariant &p : {QVariant(QStringLiteral("abc")), QVariant(QStringLiteral("")),
                              QVariant(QMetaType::fromType<QString>())}) {
        QSqlQuery q = exec(db, QStringLiteral("SELECT P_X.PARAM FROM PARAM(:P_X) P_X"), {{":P_X", p}});
        ASSERT_TRUE(q.next());
        // Only the typed null takes this branch. The empty text has to come back as an empty text,
        // so PARAM itself keeps the two apart and leaves it to NVLSTR to treat them alike.
        if (p.isNull())
            EXPECT_TRUE(q.value(0).isNull());
        else
            EXPECT_EQ(q.value(0).toString(), p.toString());
        EXPECT_FALSE(q.next()) << "PARAM must give exactly one row";
    }
    // Joined with a table, it filters through NVLSTR: null lists everything, a value one row.
    execDirect(db, QStringLiteral("CREATE TABLE T1 (CD VARCHAR(5) NOT NULL PRIMARY KEY)"));
    for (const char *v : {"A", "B", "C"})
        exec(db, QStringLiteral("INSERT INTO T1 (CD) VALUES (:V)"), {{":V", QString::fromLatin1(v)}});
    // With a null or empty :P_CD, NVLSTR falls back to T1.CD and the condition becomes CD = CD,
    // true for all three rows. With 'B' it becomes CD = 'B', one row. The trick needs CD to be NOT
    // NULL, since NULL = NULL is not true and such a row would vanish from the full list.
    const QString sql = QStringLiteral(
        "SELECT T1.CD FROM T1, PARAM(:P_CD) P_CD WHERE T1.CD = NVLSTR(P_CD.PARAM, T1.CD) ORDER BY T1.CD");
    auto count = [&](const QVariant &p) {
        QSqlQuery q = exec(db, sql, {{":P_CD", p}});
        int n = 0;
        while (q.next())
            ++n;
        return n;
    };
    EXPECT_EQ(count(QVariant(QMetaType::fromType<QString>())), 3);
    EXPECT_EQ(count(QStringLiteral("")), 3);
    EXPECT_EQ(count(QStringLiteral("B")), 1);
    EXPECT_EQ(count(QStringLiteral("Z")), 0);
}

TEST_P(EngineTest, TransactionRollsBackUnlessCommitted)
{
    QSqlDatabase db = e.db->connection();
    execDirect(db, QStringLiteral("CREATE TABLE T2 (N INTEGER NOT NULL)"));
    {
        // No commit before the end of the block: the destructor of tx has to undo the insert, so
        // the count after it is 0.
        Transaction tx(db);
        exec(db, QStringLiteral("INSERT INTO T2 (N) VALUES (:N)"), {{":N", 1}});
    }
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM T2")).toInt(), 0);
    try {
        Transaction tx(db);
        exec(db, QStringLiteral("INSERT INTO T2 (N) VALUES (:N)"), {{":N", 2}});
        // This raises before commit() is reached, so unwinding destroys tx and takes the row with
        // N = 2 along.
        exec(db, QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)"));
        tx.commit();
        FAIL() << "the insert into a missing table must raise";
    } catch (const DbError &err) {
        // PostgreSQL folds an unquoted name to lower case when it names the missing table, so
        // finding it in upper case means the error also carries the text of the statement.
        EXPECT_TRUE(QString::fromUtf8(err.what()).contains(QStringLiteral("NO_SUCH_TABLE")));
    }
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM T2")).toInt(), 0);
    {
        Transaction tx(db);
        exec(db, QStringLiteral("INSERT INTO T2 (N) VALUES (:N)"), {{":N", 3}});
        tx.commit();
    }
    // A sum of 3 also proves the first two rows are gone: had either survived, the sum would be 4,
    // 5 or 6.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT SUM(N) FROM T2")).toInt(), 3);
}

TEST_P(EngineTest, DatesRoundTripAndCompareInOrder)
{
    QSqlDatabase db = e.db->connection();
    // The SQLite columns are TEXT, so the comparisons below are comparisons of strings and hold
    // only because both sides have the same ISO form.
    const bool pg = e.db->dialect() == Dialect::PostgreSQL;
    execDirect(db, QStringLiteral("CREATE TABLE T3 (D %1 NOT NULL, DT %2 NOT NULL)")
                       .arg(pg ? QStringLiteral("DATE") : QStringLiteral("TEXT"),
                            pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("TEXT")));
    const QDateTime dt(QDate(2026, 3, 9), QTime(23, 59, 58));
    exec(db, QStringLiteral("INSERT INTO T3 (D, DT) VALUES (:D, :DT)"),
         {{":D", QDate(2026, 3, 9)}, {":DT", dt}});
    QSqlQuery q = exec(db, QStringLiteral("SELECT D, DT FROM T3 WHERE D >= :A AND D <= :B"),
                       {{":A", QDate(2026, 3, 9)}, {":B", QDate(2026, 3, 10)}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(dateFromSql(q.value(0)), QDate(2026, 3, 9));
    EXPECT_EQ(dateTimeFromSql(q.value(1)), dt);
    // The same day must not count as later. If the stored date had been bound with a time,
    // "2026-03-09 00:00:00" would sort after "2026-03-09" as text and this would give 1.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM T3 WHERE D > :A"), {{":A", QDate(2026, 3, 9)}})
                  .toInt(),
              0);
}

TEST_P(EngineTest, EveryThreadGetsItsOwnConnection)
{
    QSqlDatabase mine = e.db->connection();
    EXPECT_EQ(mine.connectionName(), e.db->connection().connectionName());
    execDirect(mine, QStringLiteral("CREATE TABLE T4 (N INTEGER NOT NULL)"));
    QString other;
    // An exception that left the thread function would end the whole process, so its text is
    // carried out here and checked after join().
    std::string error;
    // std::thread: join() returns after the thread's exit handlers, which close its connection.
    std::thread t([&] {
        try {
            QSqlDatabase c = e.db->connection();
            other = c.connectionName();
            exec(c, QStringLiteral("INSERT INTO T4 (N) VALUES (:N)"), {{":N", 7}});
        } catch (const std::exception &ex) {
            error = ex.what();
        }
    });
    t.join();
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_FALSE(other.isEmpty());
    EXPECT_NE(other, mine.connectionName());
    // The thread's connection went away with the thread.
    EXPECT_FALSE(QSqlDatabase::contains(other));
    EXPECT_EQ(scalar(mine, QStringLiteral("SELECT SUM(N) FROM T4")).toInt(), 7);
}

TEST_P(EngineTest, QueriesNestOnOneConnection)
{
    QSqlDatabase db = e.db->connection();
    execDirect(db, QStringLiteral("CREATE TABLE T5 (N INTEGER NOT NULL)"));
    for (int i = 1; i <= 3; ++i)
        exec(db, QStringLiteral("INSERT INTO T5 (N) VALUES (:N)"), {{":N", i}});
    QSqlQuery outer = exec(db, QStringLiteral("SELECT N FROM T5 ORDER BY N"));
    int sum = 0, rows = 0;
    while (outer.next()) {
        ++rows;
        // Runs while outer is still between rows, on the same connection. The three rows give 10 +
        // 20 + 30 = 60; if an inner query closed the outer result, the loop would stop early with
        // fewer rows.
        sum += scalar(db, QStringLiteral("SELECT N * 10 FROM T5 WHERE N = :N"), {{":N", outer.value(0)}})
                   .toInt();
    }
    EXPECT_EQ(rows, 3) << "the inner queries must not end the outer one";
    EXPECT_EQ(sum, 60);
}

TEST_P(EngineTest, APreparedQueryRunAgainReadsTheRowsOfEachRun)
{
    QSqlDatabase db = e.db->connection();
    execDirect(db, QStringLiteral("CREATE TABLE T6 (G INTEGER NOT NULL, N INTEGER NOT NULL)"));
    // Group g gets g rows, so the three runs below expect 1, 2 and 3 rows: a value or a row kept
    // from an earlier run would show up as a wrong list.
    for (int g = 1; g <= 3; ++g)
        for (int n = 1; n <= g; ++n)
            exec(db, QStringLiteral("INSERT INTO T6 (G, N) VALUES (:G, :N)"), {{":G", g}, {":N", n}});
    QSqlQuery q = prepare(db, QStringLiteral("SELECT N FROM T6 WHERE G = :G ORDER BY N"));
    for (int g = 1; g <= 3; ++g) {
        bind(q, {{":G", g}}, e.db->dialect());
        execPrepared(q);
        QList<int> got;
        while (q.next())
            got << q.value(0).toInt();
        QList<int> want;
        for (int n = 1; n <= g; ++n)
            want << n;
        EXPECT_EQ(got, want) << "run " << g;
    }
}

TEST_P(EngineTest, ManyThreadsWriteAndReadAtOnce)
{
    execDirect(e.db->connection(),
               QStringLiteral("CREATE TABLE T6 (T INTEGER NOT NULL, I INTEGER NOT NULL)"));
    constexpr int kThreads = 8, kEach = 25;
    // Sized before the threads start and never resized, so each thread writes its own slot without
    // a lock.
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            try {
                QSqlDatabase db = e.db->connection();
                for (int i = 0; i < kEach; ++i) {
                    Transaction tx(db);
                    // Reading before writing is the hard order on SQLite: in WAL mode a
                    // transaction that began as a reader fails at its first write if another
                    // connection has committed since, and the busy timeout does not help. It works
                    // only if the transaction holds the write lock from its start.
                    const int before =
                        scalar(db, QStringLiteral("SELECT COUNT(*) FROM T6 WHERE T = :T"), {{":T", t}})
                            .toInt();
                    // Round i starts after i committed inserts of this thread, so it must see
                    // exactly i rows of its own, whatever the other seven threads are doing.
                    if (before != i)
                        throw DbError("a thread lost one of its own rows");
                    exec(db, QStringLiteral("INSERT INTO T6 (T, I) VALUES (:T, :I)"), {{":T", t}, {":I", i}});
                    tx.commit();
                    scalar(db, QStringLiteral("SELECT COUNT(*) FROM T6")); // a read outside a transaction
                }
            } catch (const std::exception &ex) {
                errors[static_cast<size_t>(t)] = ex.what();
            }
        });
    for (auto &th : threads)
        th.join();
    for (const auto &err : errors)
        EXPECT_EQ(err, "");
    EXPECT_EQ(scalar(e.db->connection(), QStringLiteral("SELECT COUNT(*) FROM T6")).toInt(),
              kThreads * kEach);
}

// A statement run again on one connection (cached there) reads the rows of its own values: the
// values of the run before, one of them left unbound now, must not carry over.
TEST_P(EngineTest, AStatementRunAgainWithOtherValuesReadsOnlyItsRows)
{
    QSqlDatabase db = e.db->connection();
    execDirect(db, QStringLiteral("CREATE TABLE T7 (G INTEGER NOT NULL, N INTEGER NOT NULL, S VARCHAR(5))"));
    // The first row of each group has a null S and the others hold 'x'. For G = 3 a null :S
    // therefore lists 1, 2, 3, while 'x' lists 2, 3, as NULL = 'x' is not true.
    for (int g = 1; g <= 3; ++g)
        for (int n = 1; n <= g; ++n)
            exec(db, QStringLiteral("INSERT INTO T7 (G, N, S) VALUES (:G, :N, :S)"),
                 {{":G", g}, {":N", n}, {":S", n == 1 ? QVariant() : QVariant(QStringLiteral("x"))}});
    // The cast gives the parameter a type: PostgreSQL cannot infer one from a bare "IS NULL" test.
    // The name :S stands twice, and both places must receive the one value.
    const QString sql = QStringLiteral(
        "SELECT N FROM T7 WHERE G = :G AND (CAST(:S AS VARCHAR(5)) IS NULL OR S = :S) ORDER BY N");
    struct Case
    {
        QVariant g, s;
        QList<int> want;
    };
    // The order is part of the test: a null follows a run with 'x', a run without rows comes
    // before the end, and the last case repeats the first to show that nothing in between has
    // stuck.
    const Case cases[] = {
        {3, {}, {1, 2, 3}},
        {1, {}, {1}},
        {3, QStringLiteral("x"), {2, 3}},
        {2, QVariant(QMetaType::fromType<QString>()), {1, 2}},
        {QStringLiteral("3"), QStringLiteral("x"), {2, 3}}, // the same text with a value of another type
        {9, {}, {}},
        {3, {}, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.g.toString().toStdString() + "/" + c.s.toString().toStdString());
        SqlParams params{{":G", c.g}};
        if (c.s.isValid())
            params.append({":S", c.s});
        else
            params.append({":S", QVariant(QMetaType::fromType<QString>())});
        QSqlQuery q = exec(db, sql, params);
        QList<int> got;
        while (q.next())
            got << q.value(0).toInt();
        EXPECT_EQ(got, c.want);
    }
}

// A run that fails (a key taken, a bad value) leaves the same statement's next run correct, inside
// a transaction and outside one.
TEST_P(EngineTest, AFailedRunLeavesTheNextRunOfTheSameStatementCorrect)
{
    QSqlDatabase db = e.db->connection();
    execDirect(db, QStringLiteral("CREATE TABLE T8 (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER NOT NULL)"));
    const QString insert = QStringLiteral("INSERT INTO T8 (ID, N) VALUES (:ID, :N)");
    const QString count = QStringLiteral("SELECT COUNT(*), COALESCE(SUM(N), 0) FROM T8 WHERE ID >= :ID");
    exec(db, insert, {{":ID", 1}, {":N", 10}});
    try {
        exec(db, insert, {{":ID", 1}, {":N", 20}});
        ADD_FAILURE() << "a second row under one key was taken";
    } catch (const DbError &err) {
        // The cause is checked and not just the failure, so a taken key can be told from other
        // errors on both engines.
        EXPECT_EQ(err.cause(), DbError::Cause::Unique) << err.what();
    }
    exec(db, insert, {{":ID", 2}, {":N", 30}});
    {
        Transaction tx(db);
        exec(db, insert, {{":ID", 3}, {":N", 40}});
        tx.commit();
    }
    {
        // After the failed insert PostgreSQL refuses every further statement of the transaction
        // until it is rolled back. The row with ID 3 and N = 40 was committed by the block above
        // and stays.
        Transaction tx(db);
        EXPECT_THROW(exec(db, insert, {{":ID", 3}, {":N", 50}}), DbError);
        tx.rollback();
    }
    // A value the statement cannot take fails, and the next run with a good one reads right.
    EXPECT_THROW(exec(db, insert, {{":ID", 4}, {":N", QVariant(QMetaType::fromType<QString>())}}), DbError);
    // The rows left are (1, 10), (2, 30) and (3, 40): three rows with sum 80 from ID 1 on, one row
    // with 40 from ID 3 on. The second round runs each value again after the other one.
    for (int round = 0; round < 2; ++round) {
        QSqlQuery q = exec(db, count, {{":ID", 1}});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
        EXPECT_EQ(q.value(1).toInt(), 80);
        // The same statement text runs again while q is still open on its own result, so the two
        // queries must not disturb each other.
        QSqlQuery r = exec(db, count, {{":ID", 3}});
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.value(0).toInt(), 1);
        EXPECT_EQ(r.value(1).toInt(), 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto &info) { return info.param; });

TEST(SqliteStore, OpensInWalModeWithBusyTimeout)
{
    QTemporaryDir dir;
    Database db(ConnectionSettings::sqlite(dir.filePath(QStringLiteral("w.db"))));
    QSqlDatabase c = db.connection();
    EXPECT_EQ(scalar(c, QStringLiteral("PRAGMA journal_mode")).toString().toLower(), QStringLiteral("wal"));
    EXPECT_EQ(scalar(c, QStringLiteral("PRAGMA busy_timeout")).toInt(), 10000);
    EXPECT_EQ(dialectOf(c), Dialect::SQLite);
}

TEST(SqliteStore, UnopenableFileRaises)
{
    // The constructor stands outside EXPECT_THROW, so it must not open the file: the error is due
    // at the first connection().
    Database db(ConnectionSettings::sqlite(QStringLiteral("/nonexistent-dir/x/y.db")));
    EXPECT_THROW(db.connection(), DbError);
}

// The server's own statements of this connection whose text holds the given part.
int serverStatements(const QSqlDatabase &db, const QString &part)
{
    // The view lists only the statements of the session that asks, so the count belongs to db
    // alone. The part is bound as a value and is not in this query's own text, so the query does
    // not count itself.
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE :P"),
                  {{":P", QStringLiteral("%") + part + QStringLiteral("%")}})
        .toInt();
}

// On PostgreSQL a statement is prepared on the server once per connection and value types, and a
// connection that is opened again starts with none (its old names are not run).
class PgStatements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        e = openEngine("postgres", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (!e.db)
            GTEST_SKIP() << e.skip;
        db = e.db->connection();
    }
    Engine e;
    // Declared after e and so released before it, which leaves no handle to the connection when
    // the Database is destroyed.
    QSqlDatabase db;
};

TEST_F(PgStatements, PreparedOncePerConnectionAndDroppedWhenItReopens)
{
    execDirect(db, QStringLiteral("CREATE TABLE T9 (N INTEGER NOT NULL)"));
    const QString insert = QStringLiteral("INSERT INTO T9 (N) VALUES (:N)");
    const QString read = QStringLiteral("SELECT N FROM T9 WHERE N <= :N ORDER BY N");
    for (int n = 1; n <= 5; ++n)
        exec(db, insert, {{":N", n}});
    // Five runs with different values but one text, so the server should hold a single statement
    // for them. The rows are 1 to 5, hence N <= n counts n.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM (%1) X").arg(read), {{":N", n}}).toInt(),
                  n);
    EXPECT_EQ(serverStatements(db, QStringLiteral("INSERT INTO T9")), 1);
    EXPECT_EQ(serverStatements(db, QStringLiteral("FROM T9 WHERE")), 1);

    // Prepared statements live as long as the server session, and closing ends it. The insert
    // after the reopening must be prepared again: running it under its former name would fail.
    db.close();
    ASSERT_TRUE(db.open());
    EXPECT_EQ(serverStatements(db, QStringLiteral("T9")), 0);
    exec(db, insert, {{":N", 6}});
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM T9")).toInt(), 6);
    EXPECT_EQ(serverStatements(db, QStringLiteral("INSERT INTO T9")), 1);
}

// A table changed under a prepared statement (its rows now have another shape) does not break
// the next run outside a transaction: the statement is prepared anew.
TEST_F(PgStatements, ATableChangedUnderAStatementIsPreparedAnew)
{
    execDirect(db, QStringLiteral("CREATE TABLE T10 (A INTEGER NOT NULL)"));
    exec(db, QStringLiteral("INSERT INTO T10 (A) VALUES (:A)"), {{":A", 7}});
    // The star matters: its column list is fixed when the statement is prepared, and PostgreSQL
    // refuses to run a prepared statement whose result columns have changed. Inside a transaction
    // that refusal would abort the transaction, so preparing anew can only work outside one.
    const QString all = QStringLiteral("SELECT * FROM T10 WHERE A = :A");
    EXPECT_EQ(exec(db, all, {{":A", 7}}).record().count(), 1);
    execDirect(db, QStringLiteral("ALTER TABLE T10 ADD COLUMN B INTEGER"));
    QSqlQuery q = exec(db, all, {{":A", 7}});
    EXPECT_EQ(q.record().count(), 2);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
}

} // namespace
