// The write path (rdm/writepath.h) through the real dispatcher, on SQLite and on PostgreSQL,
// with fixture methods registered here: deltas with their loaded values checked, unique keys, a
// failure in the middle, concurrent writers of one row, a store that frees up between runs and
// one that stays busy.
#include "fixture.h"

#include "rdm/dispatcher.h"
#include "rdm/locks.h"

#include <QSqlError>
#include <QSqlQuery>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QString. The macros open that namespace when Qt is built with one and expand to nothing
// otherwise. Without this function a failed EXPECT_EQ would not show the strings as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace sup;
using sup::test::Engine;

namespace {

// The order is a contract: item() lists its values in it, and the deltas address fields by
// position, 6 for NRPEDIDOCOL and 8 for VRITEMPEDCOL. A column moved or put in between needs both
// adjusted.
const QStringList kItemFields = {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED",   "CDREGIAO",    "CDPRODUTO",
                                 "CDMARCA",  "NRPEDIDOCOL", "QTPRODPEDCOL", "VRITEMPEDCOL"};

// The second text is the name that error messages give a row, followed by its six key columns. As
// the cases below show, VRITEMPEDCOL may be changed and is compared with its loaded value, while a
// change of NRPEDIDOCOL is refused although inserted rows carry it.
const rdm::DeltaTable kItems{QStringLiteral("ITPEDCOLETA"),
                             QStringLiteral("item do pedido de coleta"),
                             {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA"},
                             {"QTPRODPEDCOL", "VRITEMPEDCOL"},
                             {"NRPEDIDOCOL"},
                             {"VRITEMPEDCOL"}};

// An item of order 00000001 (branch 0001, supplier F1, region 001) as the screen loaded it.
QList<Variant> item(const char *produto, const char *marca, double price)
{
    // The fixed values match the rows that the delta test inserts. For a changed or deleted row
    // the price must be the one loaded, as it is checked against the store; for an inserted row it
    // is the new price.
    return {"0001", "00000001", "F1", "001", produto, marca, "00000010", 5.0, price};
}

// Builds the packet of changes a client would send. rows and kinds run in parallel, one kind for
// each row, and a modified row takes two entries. So price("P1", "M1", 10, 11) followed by one
// insert gives three rows: Original, Modified, Inserted. The methods return a reference for
// chaining; the lambdas in deltaCases() return a copy, made before the temporary ends.
struct Delta
{
    DataPacket p;
    Delta()
    {
        // The column's prefix picks its type: QT and VR columns are Float, all others String.
        for (const QString &f : kItemFields)
            p.fields.append(
                {f,
                 f.startsWith(QLatin1String("QT")) || f.startsWith(QLatin1String("VR")) ? FieldType::Float
                                                                                        : FieldType::String,
                 f.startsWith(QLatin1String("QT")) || f.startsWith(QLatin1String("VR")) ? 0 : 21});
    }
    Delta &modify(QList<Variant> before, int field, Variant value)
    {
        // The second row starts as a copy, so the pair differs in the one field given. The
        // Original row must come directly before its Modified row.
        QList<Variant> after = before;
        after[field] = std::move(value);
        p.rows << before << after;
        p.kinds << RowKind::Original << RowKind::Modified;
        return *this;
    }
    Delta &price(const char *produto, const char *marca, double was, double now)
    {
        // 8 is the position of VRITEMPEDCOL in kItemFields.
        return modify(item(produto, marca, was), 8, now);
    }
    Delta &insert(QList<Variant> row)
    {
        p.rows << row;
        p.kinds << RowKind::Inserted;
        return *this;
    }
    Delta &remove(QList<Variant> row)
    {
        // A deleted row is sent with its loaded values, which lets the server refuse the deletion
        // if the price has changed since.
        p.rows << row;
        p.kinds << RowKind::Deleted;
        return *this;
    }
};

// Prices of order 00000001's items: "P1/M1=10;P2/M1=0;P3/M2=5".
QString prices(store::Store &s)
{
    // The fixed order makes the result comparable as one string, whichever order an engine would
    // return the rows in.
    QSqlQuery q =
        exec(s.connection(), QStringLiteral("SELECT CDPRODUTO, CDMARCA, VRITEMPEDCOL FROM ITPEDCOLETA WHERE "
                                            "NRPEDCOLETA = '00000001' ORDER BY CDPRODUTO, CDMARCA"));
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1/%2=%3")
                   .arg(q.value(0).toString(), q.value(1).toString())
                   .arg(q.value(2).toDouble());
    return out.join(QLatin1Char(';'));
}

// Works on the store directly, past the dispatcher, and so stands for the change of another user.
void sql(store::Store &s, const char *text)
{
    execDirect(s.connection(), QString::fromUtf8(text));
}

// The first writer to arrive (after its read) waits there until released; later ones pass.
struct Meeting
{
    // Guards arrived and open; both conditions are waited for on the one cv.
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    bool open = false;
    void arrive()
    {
        std::unique_lock lock(mutex);
        // The first caller raises arrived from 0 to 1 and goes on to wait. A second one raises it
        // to 2 and returns. Once open is set nobody waits, so a call that runs again is not held
        // either.
        if (open || ++arrived > 1)
            return;
        cv.notify_all();
        // Waiting gives up the mutex, so awaitFirst() and release() can get in. The predicate
        // covers spurious wakeups.
        cv.wait(lock, [&] { return open; });
    }
    void awaitFirst()
    {
        std::unique_lock lock(mutex);
        // Returns at once if the first writer is already there, so it doesn't matter which thread
        // gets here first.
        cv.wait(lock, [&] { return arrived > 0; });
    }
    void release()
    {
        {
            // open is set under the mutex, so a waiter can't miss it between testing its predicate
            // and falling asleep. The block ends before the notify, so that woken threads needn't
            // wait for this one to let go.
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

// Each test gets its own instance and must call open() before anything else. The dispatcher is
// declared after the store, registry and sessions it is built from, so it is destroyed before
// them.
class WritePathTest : public ::testing::TestWithParam<Engine>
{
protected:
    // Not SetUp(), because the tests need different busy timeouts: long where a writer has to wait
    // its turn, 50 ms where the store is meant to stay locked. GTEST_SKIP leaves only this
    // function, so each caller has to test IsSkipped() and return by itself.
    void open(int busyTimeoutMs = 10000)
    {
        fixture = std::make_unique<test::FixtureStore>(GetParam(), "writepath", [&](store::StoreSettings &s) {
            s.connection.busyTimeoutMs = busyTimeoutMs;
        });
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        registry.add(
            {QStringLiteral("GravaItens"),
             {{QStringLiteral("alterações"), rdm::ArgType::Packet}, {QStringLiteral("falhar no fim")}},
             rdm::Access::Write,
             [](rdm::CallContext &c) {
                 const rdm::DeltaCounts n = rdm::applyDelta(c.db, c.arg(0).toPacket(), kItems);
                 // Thrown after applyDelta has written, so the test passes only if the whole
                 // transaction is undone. It is neither a rule nor a database error, and the
                 // caller gets the general Internal text.
                 if (c.text(1) == QLatin1String("S"))
                     throw std::runtime_error("failure after the writes");
                 return Variant(VariantList{n.updated, n.inserted, n.deleted});
             }});
        // Adds 1 to an item's price in two steps, read and write, with the meeting between them.
        // That holds the first writer's transaction open at the very point where a second writer
        // could read the old price and lose an addition.
        registry.add({QStringLiteral("SomaItem"),
                      {{QStringLiteral("produto")}},
                      rdm::Access::Write,
                      [this](rdm::CallContext &c) {
                          const SqlParams key = {{":P", c.text(0)}};
                          // What the call decides on is locked, as the methods do (rdm/locks.h).
                          const double v =
                              scalar(c.db,
                                     QStringLiteral("SELECT VRITEMPEDCOL FROM ITPEDCOLETA WHERE NRPEDCOLETA "
                                                    "= '00000001' AND CDPRODUTO = :P") +
                                         rdm::lockClause(c.dialect, QStringLiteral("ITPEDCOLETA")),
                                     key)
                                  .toDouble();
                          meeting.arrive();
                          // The new price is computed here from the value read. An UPDATE that
                          // added 1 in SQL would come out right even without the lock, and would
                          // prove nothing about it.
                          exec(c.db,
                               QStringLiteral(
                                   "UPDATE ITPEDCOLETA SET VRITEMPEDCOL = :V WHERE NRPEDCOLETA = '00000001' "
                                   "AND CDPRODUTO = :P"),
                               {{":V", v + 1}, {":P", c.text(0)}});
                          return Variant(v + 1);
                      }});
        dispatcher = std::make_unique<rdm::Dispatcher>(fixture->store(), registry, sessions);
        dispatcher->setLogger([this](const rdm::CallLog &l) {
            // ConcurrentWritersOfOneRowBothCount makes calls from two threads, so entries may be
            // added at the same time.
            std::lock_guard lock(logMutex);
            logs.append(l);
        });
        token = dispatcher->login(QStringLiteral("OP1"), QStringLiteral("senha-op1")).token;
        ASSERT_FALSE(token.isEmpty());
    }

    // Sends the call through the dispatcher with the token from open(), so the session,
    // transaction, retries and logging all take part. No argument is passed by reference.
    CallReply call(const QString &method, const QList<Variant> &args)
    {
        CallRequest r{QString::fromLatin1(rdm::ServerName), method, {}};
        for (const Variant &a : args)
            r.args.append({a, false});
        return dispatcher->call(token, r);
    }

    std::unique_ptr<test::FixtureStore> fixture;
    rdm::MethodRegistry registry;
    rdm::SessionManager sessions{std::chrono::hours(1)};
    std::unique_ptr<rdm::Dispatcher> dispatcher;
    QString token;
    Meeting meeting;
    std::mutex logMutex;
    QList<rdm::CallLog> logs;
};

struct DeltaCase
{
    const char *name;
    // Runs once the delta's rows are in the store and before the call, which makes the loaded
    // values in the delta stale. nullptr: nobody else wrote.
    const char *otherUser; // SQL run before the call, as another user's change
    std::function<Delta()> delta;
    bool failAfter;
    const char *code;  // expected error code, or nullptr
    // Matched with contains(), so a case may give a fragment. Read only when code is set.
    const char *error; // expected part of the error text
    const char *after; // the prices afterwards
};

// The starting rows in the form prices() gives. It has to agree with the INSERT in the delta test
// and with the rows of a new fixture store, which the busy test compares with it directly.
const char *kLoaded = "P1/M1=10;P2/M1=0;P3/M2=5";

const QList<DeltaCase> &deltaCases()
{
    // Most refusal cases put a good change ahead of the bad one, to show that it is undone too. In
    // the second case P3 goes from 5 to 6, then P1 is found at 15 where 10 was loaded: the call is
    // refused and P3 is still 5, while the other user's 15 stays.
    static const QList<DeltaCase> all = {
        {"a fresh delta writes every kind of row", nullptr,
         [] {
             // One row of each kind: P1 goes from 10 to 11, P2/M1 disappears and P2/M2 arrives
             // with 7, which gives the expected text below.
             return Delta().price("P1", "M1", 10, 11).remove(item("P2", "M1", 0)).insert(item("P2", "M2", 7));
         },
         false, nullptr, nullptr, "P1/M1=11;P2/M2=7;P3/M2=5"},
        {"a row changed by another user refuses the call",
         "UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 15 WHERE NRPEDCOLETA = '00000001' AND CDPRODUTO = 'P1'",
         [] { return Delta().price("P3", "M2", 5, 6).price("P1", "M1", 10, 11); }, false, errc::Rule,
         "O registro item do pedido de coleta (CDFILIAL 0001, NRPEDCOLETA 00000001, CDFORNECED F1, CDREGIAO "
         "001, "
         "CDPRODUTO P1, CDMARCA M1) foi alterado ou excluído por outro usuário depois de carregado; nada foi "
         "gravado.",
         "P1/M1=15;P2/M1=0;P3/M2=5"},
        {"a row removed by another user refuses the call",
         "DELETE FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000001' AND CDPRODUTO = 'P2'",
         [] { return Delta().price("P3", "M2", 5, 6).price("P2", "M1", 0, 1); }, false, errc::Rule,
         "(CDFILIAL 0001, NRPEDCOLETA 00000001, CDFORNECED F1, CDREGIAO 001, CDPRODUTO P2, CDMARCA M1) foi "
         "alterado",
         "P1/M1=10;P3/M2=5"},
        {"deleting a row changed meanwhile refuses the call",
         "UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 3 WHERE NRPEDCOLETA = '00000001' AND CDPRODUTO = 'P2'",
         [] { return Delta().price("P1", "M1", 10, 11).remove(item("P2", "M1", 0)); }, false, errc::Rule,
         "CDPRODUTO P2, CDMARCA M1) foi alterado", "P1/M1=10;P2/M1=3;P3/M2=5"},
        {"an unchecked column changed meanwhile does not refuse",
         "UPDATE ITPEDCOLETA SET QTDISPPRODMARC = 99 WHERE NRPEDCOLETA = '00000001' AND CDPRODUTO = 'P1'",
         [] { return Delta().price("P1", "M1", 10, 11); }, false, nullptr, nullptr,
         "P1/M1=11;P2/M1=0;P3/M2=5"},
        {"inserting an existing key is refused by the unique key", nullptr,
         [] { return Delta().price("P3", "M2", 5, 6).insert(item("P1", "M1", 8)); }, false, errc::Rule,
         "Já existe o registro item do pedido de coleta (CDFILIAL 0001, NRPEDCOLETA 00000001, CDFORNECED F1, "
         "CDREGIAO 001, CDPRODUTO P1, CDMARCA M1); nada foi gravado.",
         kLoaded},
        {"the same new key twice in one call is refused", nullptr,
         [] { return Delta().insert(item("P2", "M2", 7)).insert(item("P2", "M2", 8)); }, false, errc::Rule,
         "Já existe o registro item do pedido de coleta", kLoaded},
        {"a failure after the writes writes nothing", nullptr,
         [] { return Delta().price("P1", "M1", 10, 11).insert(item("P2", "M2", 7)); }, true, errc::Internal,
         "Erro interno do servidor de aplicação no método GravaItens.", kLoaded},
        {"a field the method does not write is refused", nullptr,
         [] { return Delta().price("P3", "M2", 5, 6).modify(item("P1", "M1", 10), 6, "00000099"); }, false,
         errc::Rule, "O campo NRPEDIDOCOL de item do pedido de coleta não pode ser alterado.", kLoaded},
        {"a changed field with SQL in its name is refused", nullptr,
         [] {
             // Field names come from the packet, so they must be matched against the columns the
             // method may write and never pasted into a statement. This one would set the price to
             // 0 and comment out the rest of the UPDATE. It is a tenth field at position 9,
             // changed from 1 to 0, so both rows need a tenth value.
             Delta d;
             d.p.fields.append({QStringLiteral("VRITEMPEDCOL = 0 --"), FieldType::Float, 0});
             QList<Variant> before = item("P1", "M1", 10);
             before << 1.0;
             QList<Variant> after = before;
             after[9] = 0.0;
             d.p.rows << before << after;
             d.p.kinds << RowKind::Original << RowKind::Modified;
             return d;
         },
         false, errc::Rule, "não pode ser alterado", kLoaded},
    };
    return all;
}

TEST_P(WritePathTest, DeltasCheckTheirLoadedValuesAndWriteAllOrNothing)
{
    open();
    // The skip inside open() returned only from open(); without this check the test would go on
    // with no dispatcher.
    if (IsSkipped())
        return;
    for (const DeltaCase &c : deltaCases()) {
        SCOPED_TRACE(c.name);
        // All cases share one store, so the order's items are written anew each time and no case
        // depends on those before it.
        sql(fixture->store(), "DELETE FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000001'");
        sql(fixture->store(),
            "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
            "CDMARCA, NRPEDIDOCOL, QTPRODPEDCOL, QTDISPPRODMARC, VRITEMPEDCOL) VALUES "
            "('0001', '00000001', 'F1', '001', 'P1', 'M1', '00000010', 5, 50, 10), "
            "('0001', '00000001', 'F1', '001', 'P2', 'M1', '00000010', 5, 50, 0), "
            "('0001', '00000001', 'F1', '001', 'P3', 'M2', '00000010', 5, 50, 5)");
        // Confirms the starting point, so that a difference found later belongs to the case and
        // not to its preparation.
        ASSERT_EQ(prices(fixture->store()), QString::fromLatin1(kLoaded));
        if (c.otherUser)
            sql(fixture->store(), c.otherUser);
        // The delta is built only now, by the case's function; "S" makes the method fail after its
        // writes.
        const CallReply r =
            call(QStringLiteral("GravaItens"), {Variant(c.delta().p), c.failAfter ? "S" : "N"});
        if (c.code) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.errorCode, QString::fromLatin1(c.code));
            EXPECT_TRUE(r.errorMessage.contains(QString::fromUtf8(c.error)))
                << r.errorMessage.toStdString() << " " << logs.last().detail.toStdString();
        } else {
            EXPECT_TRUE(r.ok) << r.errorMessage.toStdString() << " " << logs.last().detail.toStdString();
        }
        // Checked after success and refusal alike: a refused call must leave the other user's
        // change and nothing of its own.
        EXPECT_EQ(prices(fixture->store()), QString::fromLatin1(c.after));
    }
}

TEST_P(WritePathTest, AStoreBusyThroughEveryRunIsAClearErrorAndWritesNothing)
{
    // Short waits, here and in lockWait below, let every run give up quickly while the lock is
    // held.
    open(50);
    if (IsSkipped())
        return;
    std::atomic<int> retries{0};
    rdm::WriteRetry retry;
    retry.attempts = 3;
    retry.pause = std::chrono::milliseconds(5);
    retry.lockWait = std::chrono::milliseconds(50);
    retry.onRetry = [&](int) { ++retries; };
    dispatcher->setWriteRetry(retry);
    // Declared outside the block so it outlives the holder: the lock has to be gone before
    // prices() and the second call, but the reply is checked after that.
    CallReply r;
    {
        test::LockHolder holder(fixture->store());
        r = call(QStringLiteral("GravaItens"), {Variant(Delta().price("P1", "M1", 10, 11).p), "N"});
    }
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorCode, QString::fromLatin1(errc::Busy));
    EXPECT_EQ(r.errorMessage,
              QStringLiteral("O banco de dados está ocupado com outras gravações; nada foi gravado. "
                             "Tente novamente em instantes."));
    // Three runs have two pauses between them, and no retry is reported after the last run.
    EXPECT_EQ(retries.load(), 2);
    EXPECT_EQ(prices(fixture->store()), QString::fromLatin1(kLoaded));
    // Once the lock is gone the same call goes through.
    const CallReply again =
        call(QStringLiteral("GravaItens"), {Variant(Delta().price("P1", "M1", 10, 11).p), "N"});
    EXPECT_TRUE(again.ok) << again.errorMessage.toStdString();
    EXPECT_EQ(prices(fixture->store()), QStringLiteral("P1/M1=11;P2/M1=0;P3/M2=5"));
}

// Two writers that read a row and write it back: each reads what the other wrote, so both
// additions count (on SQLite they take turns for the store; on PostgreSQL the read locks the row).
TEST_P(WritePathTest, ConcurrentWritersOfOneRowBothCount)
{
    open();
    if (IsSkipped())
        return;
    CallReply a, b;
    // The first has read and holds its transaction open; the second then waits for it.
    std::thread ta([&] { a = call(QStringLiteral("SomaItem"), {"P3"}); });
    // Makes sure the first writer has done its read before the second thread starts.
    meeting.awaitFirst();
    std::thread tb([&] { b = call(QStringLiteral("SomaItem"), {"P3"}); });
    // Releasing the first writer earlier could let it finish before the second has begun. The two
    // would then never overlap, and the test would pass without trying the lock.
    while (!test::aWriterWaits(fixture->store()))
        std::this_thread::yield();
    meeting.release();
    // Both replies are written by the threads, so they may be read only after the joins.
    ta.join();
    tb.join();
    EXPECT_TRUE(a.ok) << a.errorMessage.toStdString();
    EXPECT_TRUE(b.ok) << b.errorMessage.toStdString();
    EXPECT_EQ(prices(fixture->store()), QStringLiteral("P1/M1=10;P2/M1=0;P3/M2=7"));
    // The price starts at 5: one call reads 5 and returns 6, the other reads 6 and returns 7. Had
    // both read 5, there would be two sixes and a stored price of 6. Sorting keeps the check free
    // of which call came first.
    QList<double> results{a.result.toDouble(), b.result.toDouble()};
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (QList<double>{6, 7}));
}

// The lock another connection holds goes away after the first run: the call runs again from the
// start and goes through, counted in its log line.
TEST_P(WritePathTest, AWriterSucceedsThroughTheRetryWhenTheStoreFreesUp)
{
    open(50);
    if (IsSkipped())
        return;
    // Held by pointer so that onRetry can end the lock in the middle of the call, rather than at
    // the end of a scope.
    auto holder = std::make_unique<test::LockHolder>(fixture->store());
    std::atomic<int> retries{0};
    rdm::WriteRetry retry;
    retry.attempts = 3;
    retry.pause = std::chrono::milliseconds(5);
    retry.lockWait = std::chrono::milliseconds(50);
    retry.onRetry = [&](int) {
        ++retries;
        // Runs between the failed first run and the second, which then finds the store free. This
        // relies on no more than one retry being needed.
        holder.reset();
    };
    dispatcher->setWriteRetry(retry);
    const CallReply r =
        call(QStringLiteral("GravaItens"), {Variant(Delta().price("P1", "M1", 10, 11).p), "N"});
    EXPECT_TRUE(r.ok) << r.errorMessage.toStdString();
    EXPECT_EQ(retries.load(), 1);
    // attempts counts runs, not retries: the one that failed and the one that went through.
    EXPECT_EQ(logs.last().attempts, 2);
    EXPECT_EQ(prices(fixture->store()), QStringLiteral("P1/M1=11;P2/M1=0;P3/M2=5"));
}

// Runs each WritePathTest once for each engine, with the engine's name in the test name.
// GoogleTest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Engines, WritePathTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

// The cause of an engine's error code decides whether a call runs again.
TEST(DbErrorCause, EngineCodes)
{
    struct Row
    {
        Dialect d;
        const char *code;
        DbError::Cause cause;
    };
    // The code must be read together with its dialect: "5" is contention on SQLite but nothing
    // special on PostgreSQL. SQLite's extended codes keep the primary code in the low byte, so 517
    // is 2 * 256 + 5 and counts like 5. That byte is not enough for constraints: 2067, 1555 and
    // 1299 all end in 19, yet only the first two mean a duplicate key. An empty code falls to
    // Other, so the call isn't run again on a guess.
    const Row rows[] = {
        {Dialect::SQLite, "5", DbError::Cause::Contention},
        {Dialect::SQLite, "517", DbError::Cause::Contention},
        {Dialect::SQLite, "6", DbError::Cause::Contention},
        {Dialect::SQLite, "2067", DbError::Cause::Unique},
        {Dialect::SQLite, "1555", DbError::Cause::Unique},
        {Dialect::SQLite, "19", DbError::Cause::Other},
        {Dialect::SQLite, "1299", DbError::Cause::Other},
        {Dialect::SQLite, "", DbError::Cause::Other},
        {Dialect::PostgreSQL, "40001", DbError::Cause::Contention},
        {Dialect::PostgreSQL, "40P01", DbError::Cause::Contention},
        {Dialect::PostgreSQL, "55P03", DbError::Cause::Contention},
        {Dialect::PostgreSQL, "23505", DbError::Cause::Unique},
        {Dialect::PostgreSQL, "23503", DbError::Cause::Other},
        {Dialect::PostgreSQL, "5", DbError::Cause::Other},
    };
    for (const Row &r : rows)
        EXPECT_EQ(dbErrorCause(r.d, QString::fromLatin1(r.code)), r.cause)
            << dialectName(r.d).toStdString() << " " << r.code;
}

} // namespace
