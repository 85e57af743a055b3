// Writers at once through the real dispatcher and methods, on SQLite and on PostgreSQL: writers
// of different orders never refuse each other, writers of the same order take turns (one wins,
// the other is refused or follows it), SQLite's writers queue in arrival order and a writer
// whose turn does not come is refused as busy, and logins take no write lock.
//
// Writing calls here run once (no second run after a lost race), so a conflict shows up as the
// refusal it would become under load instead of hiding in a retry. Nothing waits on time: a
// second writer is known to be waiting from the write queue (SQLite) or from the server's own
// view of its sessions (PostgreSQL).
#include "fixture.h"
#include "liveserver.h"
#include "support/rawhttp.h"

#include "marketplace/marketplace.h"
#include "rdm/dispatcher.h"
#include "rdm/ruleerror.h"
#include "rdm/writepath.h"
#include "support/marketplacesim.h"
#include "wire/catalog.h"
#include "wire/wire.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <tuple>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace sup;
using sup::test::Engine;

namespace {

// Order n of the tests: a copy of the fixture's accepted order O6 (branch 0001, supplier F1,
// region 001, items P1/M1 and P2/M1) as order 0900000n of its own request 0950000n, with target
// prices 10 and 20.
QString orderNr(int n)
{
    return QStringLiteral("%1").arg(9000000 + n, 8, 10, QLatin1Char('0'));
}
QString requestNr(int n)
{
    return QStringLiteral("%1").arg(9500000 + n, 8, 10, QLatin1Char('0'));
}

void addOrder(store::Store &s, int n, const QString &region = QStringLiteral("001"), int request = 0)
{
    s.inTransaction([&](QSqlDatabase &db) {
        const SqlParams p{{QStringLiteral(":N"), orderNr(n)},
                          {QStringLiteral(":P"), requestNr(request ? request : n)},
                          {QStringLiteral(":R"), region}};
        exec(db,
             QStringLiteral(
                 "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                 "DTPEDCOLETA, "
                 "DTINIVALPEDCOL, DTFINVALPEDCOL, DTEXPIRAPEDCOL, IDSITUPEDCOLETA, CDCOMPRADOR, CDOPERADOR, "
                 "CDLEILAO, IDSITUENVPEDMCD) SELECT CDFILIAL, :N, CDFORNECED, :R, :P, DTPEDCOLETA, "
                 "DTINIVALPEDCOL, DTFINVALPEDCOL, DTEXPIRAPEDCOL, IDSITUPEDCOLETA, CDCOMPRADOR, CDOPERADOR, "
                 "CDLEILAO, IDSITUENVPEDMCD FROM PEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
             p);
        exec(db,
             QStringLiteral(
                 "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
                 "NRPEDIDOCOL, QTPRODPEDCOL, QTDISPPRODMARC, VRITEMPEDCOL, IDITPEDPRIONEG, VRPRECOOBJETIVO) "
                 "SELECT CDFILIAL, :N, CDFORNECED, :R, CDPRODUTO, CDMARCA, :P, QTPRODPEDCOL, "
                 "QTDISPPRODMARC, VRITEMPEDCOL, IDITPEDPRIONEG, CASE WHEN CDPRODUTO = 'P1' THEN 10 ELSE 20 "
                 "END "
                 "FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
             p);
    });
}

// The order list packet of the main screen with the given test orders marked.
DataPacket orderList(const QList<int> &orders)
{
    DataPacket p;
    for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL", "IDMARCADO"})
        p.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 21});
    for (int n : orders)
        p.rows.append({Variant(QStringLiteral("0001")), Variant(orderNr(n)), Variant(QStringLiteral("F1")),
                       Variant(QStringLiteral("001")), Variant(requestNr(n)), Variant(QStringLiteral("S"))});
    return p;
}

// The order list's change log with order n marked (SetRetSituNRece reads the changed rows).
DataPacket markedChanges(int n)
{
    DataPacket p = orderList({n});
    p.kinds = {RowKind::Modified};
    return p;
}

// UpdItem's delta: the target price of P1 (all brands) from `was` to `now`.
DataPacket targetDelta(double was, double now)
{
    DataPacket d;
    d.fields = {FieldDef{QStringLiteral("CDPRODUTO"), FieldType::String, 10},
                FieldDef{QStringLiteral("CDMARCA"), FieldType::String, 5},
                FieldDef{QStringLiteral("VRPRECOOBJETIVO"), FieldType::Float, 0},
                FieldDef{QStringLiteral("IDITPEDPRIONEG"), FieldType::String, 1}};
    d.rows.append({Variant(QStringLiteral("P1")), Variant(QStringLiteral("M1")), Variant(was), Variant("N")});
    d.rows.append({Variant(QStringLiteral("P1")), Variant(QStringLiteral("M1")), Variant(now), Variant("N")});
    d.kinds << RowKind::Original << RowKind::Modified;
    return d;
}

// SetObsItmPedCol's packet: an observation on item P1/M1 of order n.
DataPacket observation(int n, const QString &text)
{
    DataPacket p;
    for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA",
                          "IDITPEDPRIONEG", "DSOBSRENEGOCIA"})
        p.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 2000});
    p.rows.append({Variant(QStringLiteral("0001")), Variant(orderNr(n)), Variant(QStringLiteral("F1")),
                   Variant(QStringLiteral("001")), Variant(QStringLiteral("P1")),
                   Variant(QStringLiteral("M1")), Variant(QString()), Variant(text)});
    return p;
}

QList<Variant> quoteArgs(int n, const char *list = "S")
{
    return {"0001", orderNr(n), "001", "F1", qint64(44), qint64(44), list, "P"};
}

QList<Variant> adjustArgs(int n, double percent)
{
    return {percent, "", "", Variant(orderList({n}))};
}

QList<Variant> duplicateArgs(int n)
{
    return {QStringLiteral("_") + requestNr(n), DateTime::fromDate(2026, 12, 1),
            DateTime::fromDate(2026, 12, 7), DateTime::fromDate(2026, 12, 7)};
}

// A writing call that, once its body has run, waits inside its transaction until released.
struct Hold
{
    std::mutex mutex;
    std::condition_variable cv;
    bool arrived = false, released = false;
    void arrive()
    {
        std::unique_lock lock(mutex);
        arrived = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
    }
    // A call refused before its body ended never arrives.
    void ended()
    {
        std::lock_guard lock(mutex);
        arrived = true;
        cv.notify_all();
    }
    // Until the held call arrived, or ended without arriving.
    void awaitArrival()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return arrived; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        cv.notify_all();
    }
};

const char *kHeld = "Segura";

class ConcurrencyTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override { open(); }

    void open(int busyTimeoutMs = 30000)
    {
        fixture =
            std::make_unique<test::FixtureStore>(GetParam(), "concurrency", [&](store::StoreSettings &s) {
                s.connection.busyTimeoutMs = busyTimeoutMs;
            });
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        for (int n = 1; n <= 8; ++n)
            addOrder(fixture->store(), n);
        // New orders and requests get numbers after the fixture's.
        execDirect(fixture->store().connection(),
                   QStringLiteral("UPDATE NUMERADOR SET NRULTIMO = 100 WHERE NMNUMERADOR IN ('NRPEDCOLETA', "
                                  "'NRPEDIDOCOL')"));
        registry = std::make_unique<rdm::MethodRegistry>();
        rdm::registerAllMethods(*registry);
        for (const char *name : {"AutomaticoPrecoObj", "UpdItem", "SetObsItmPedCol", "GetListaPed",
                                 "SetGravaCotWeb", "DuplicaPedido", "SetDelPedColeta"}) {
            rdm::MethodDef held = *registry->find(QString::fromLatin1(name));
            held.name = QString::fromLatin1(kHeld) + held.name;
            held.run = [this, run = held.run](rdm::CallContext &c) {
                Variant v = run(c);
                hold.arrive();
                return v;
            };
            registry->add(std::move(held));
        }
        dispatcher = std::make_unique<rdm::Dispatcher>(fixture->store(), *registry, sessions);
        rdm::WriteRetry once;
        once.attempts = 1;
        once.lockWait = std::chrono::milliseconds(busyTimeoutMs);
        dispatcher->setWriteRetry(once);
        token = dispatcher->login(QStringLiteral("OP1"), QStringLiteral("senha-op1")).token;
        ASSERT_FALSE(token.isEmpty());
    }

    CallReply call(const QString &method, const QList<Variant> &args)
    {
        CallRequest r{QString::fromLatin1(rdm::ServerName), method, {}};
        for (const Variant &a : args)
            r.args.append({a, false});
        return dispatcher->call(token, r);
    }

    // "a|b;c|d" for the rows of a query.
    QString rows(const QString &sql)
    {
        QSqlQuery q = exec(fixture->store().connection(), sql);
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char(';'));
    }

    // A's call runs its body and holds its transaction open; B's call then runs and either ends
    // or waits for A (*bWaited tells which); then A's ends. Gives both replies.
    std::pair<CallReply, CallReply> aThenB(const QString &a, const QList<Variant> &argsA, const QString &b,
                                           const QList<Variant> &argsB, bool *bWaited = nullptr)
    {
        {
            std::lock_guard lock(hold.mutex);
            hold.arrived = hold.released = false;
        }
        if (bWaited)
            *bWaited = false;
        CallReply ra, rb;
        std::thread ta([&] {
            ra = call(QString::fromLatin1(kHeld) + a, argsA);
            hold.ended();
        });
        hold.awaitArrival();
        // B runs until it has ended or waits, as the store sees its waiters.
        std::thread tb = test::startUntilAWriterWaits<CallReply>(
            fixture->store(), [&] { return call(b, argsB); }, rb, bWaited);
        hold.release();
        ta.join();
        tb.join();
        return {ra, rb};
    }

    std::unique_ptr<test::FixtureStore> fixture;
    std::unique_ptr<rdm::MethodRegistry> registry;
    rdm::SessionManager sessions{std::chrono::hours(1)};
    std::unique_ptr<rdm::Dispatcher> dispatcher;
    QString token;
    Hold hold;
};

struct PairCase
{
    const char *name;
    const char *method;
    std::function<QList<Variant>(int order)> args;
    const char *check; // SQL whose rows afterwards are `expected`
    const char *expected;
};

const QList<PairCase> &otherOrderCases()
{
    static const QList<PairCase> all = {
        {"target price adjustment", "AutomaticoPrecoObj", [](int n) { return adjustArgs(n, 10); },
         "SELECT NRPEDCOLETA, VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE CDPRODUTO = 'P1' AND NRPEDCOLETA IN "
         "('09000001', '09000002') ORDER BY NRPEDCOLETA",
         "09000001|11;09000002|11"},
        {"target price change", "UpdItem",
         [](int n) {
             return QList<Variant>{Variant(orderList({n})), Variant(targetDelta(10, 12))};
         },
         "SELECT NRPEDCOLETA, VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE CDPRODUTO = 'P1' AND NRPEDCOLETA IN "
         "('09000001', '09000002') ORDER BY NRPEDCOLETA",
         "09000001|12;09000002|12"},
        {"observation", "SetObsItmPedCol",
         [](int n) {
             return QList<Variant>{Variant(observation(n, QStringLiteral("ver frete"))), "OP1"};
         },
         "SELECT NRPEDCOLETA, DSOBSRENEGOCIA FROM OBSITPEDCOL ORDER BY NRPEDCOLETA",
         "09000001|ver frete;09000002|ver frete"},
        {"print list (a number each)", "GetListaPed",
         [](int n) { return QList<Variant>{Variant(orderList({n}))}; },
         "SELECT COUNT(DISTINCT NRLISTAPED), COUNT(*) FROM LISTAPEDIMP", "2|2"},
        {"quotation into one price list of the validity", "SetGravaCotWeb",
         [](int n) { return quoteArgs(n); },
         "SELECT (SELECT COUNT(*) FROM LISTAPRECO), (SELECT COUNT(*) FROM COTPEDCOLETA), (SELECT "
         "COUNT(DISTINCT NRLISTAPRECO) FROM ITLISTAPRECO)",
         "1|2|1"},
        {"duplicate (numbers from the same numbering)", "DuplicaPedido",
         [](int n) { return duplicateArgs(n); },
         "SELECT COUNT(DISTINCT NRPEDIDOCOL), COUNT(*) FROM PEDCOLETA WHERE DTINIVALPEDCOL > '2026-11-30'",
         "2|2"},
        {"deletion", "SetDelPedColeta", [](int n) { return QList<Variant>{Variant(orderList({n}))}; },
         "SELECT COUNT(*) FROM PEDCOLETA WHERE NRPEDCOLETA IN ('09000001', '09000002')", "0"},
    };
    return all;
}

TEST_P(ConcurrencyTest, ConcurrentWritersOfOtherOrdersGoOnOrWaitTheirTurnNeverRefused)
{
    if (IsSkipped())
        return;
    for (const PairCase &c : otherOrderCases()) {
        SCOPED_TRACE(c.name);
        open();
        const QString m = QString::fromLatin1(c.method);
        const auto [a, b] = aThenB(m, c.args(1), m, c.args(2));
        EXPECT_TRUE(a.ok) << a.errorMessage.toStdString();
        EXPECT_TRUE(b.ok) << b.errorMessage.toStdString();
        EXPECT_EQ(rows(QString::fromLatin1(c.check)), QString::fromLatin1(c.expected));
    }
}

// On PostgreSQL a number is taken in a transaction of its own: a writer of another order that
// takes a number of the same numbering goes on while the first call is still open.
TEST_P(ConcurrencyTest, WritersOfOtherOrdersTakingNumbersDoNotWaitForEachOther)
{
    if (IsSkipped())
        return;
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's writers take turns anyway";
    struct Case
    {
        const char *name, *method;
        std::function<QList<Variant>(int order)> args;
    };
    const QList<Case> cases = {
        {"print list number", "GetListaPed", [](int n) { return QList<Variant>{Variant(orderList({n}))}; }},
        {"request and order numbers", "DuplicaPedido", [](int n) { return duplicateArgs(n); }},
        {"quotation numbers", "SetGravaCotWeb", [](int n) { return quoteArgs(n, "N"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const QString m = QString::fromLatin1(c.method);
        bool waited = true;
        const auto [a, b] = aThenB(m, c.args(1), m, c.args(2), &waited);
        EXPECT_TRUE(a.ok) << a.errorMessage.toStdString();
        EXPECT_TRUE(b.ok) << b.errorMessage.toStdString();
        EXPECT_FALSE(waited);
    }
    // The numbers stay distinct: B took the one after A's.
    open();
    const auto [a, b] = aThenB(QStringLiteral("GetListaPed"), {Variant(orderList({1}))},
                               QStringLiteral("GetListaPed"), {Variant(orderList({2}))});
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(b.result.toString().toLongLong(), a.result.toString().toLongLong() + 1);
}

// Sessions of this database waiting for a lock.
int lockWaiters(store::Store &s)
{
    return scalar(s.connection(), QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                 "current_database() AND wait_event_type = 'Lock'"))
        .toInt();
}

// Another PostgreSQL session that holds the rows a statement locks until release().
class RowHolder
{
public:
    RowHolder(store::Store &s, const char *lockingSelect)
        : m_pg(PQconnectdb(s.settings().connection.pgConnInfo.toUtf8().constData()))
    {
        m_ok = PQstatus(m_pg) == CONNECTION_OK && run("BEGIN") && run(lockingSelect);
    }
    ~RowHolder() { PQfinish(m_pg); }
    RowHolder(const RowHolder &) = delete;
    RowHolder &operator=(const RowHolder &) = delete;
    bool ok() const { return m_ok; }
    void release() { run("ROLLBACK"); }

private:
    bool run(const char *sql)
    {
        PGresult *r = PQexec(m_pg, sql);
        const bool ok = PQresultStatus(r) != PGRES_FATAL_ERROR;
        PQclear(r);
        return ok;
    }
    PGconn *m_pg;
    bool m_ok = false;
};

// Until n sessions wait for a lock, or one of the calls has ended (a call refused at once never
// waits).
void awaitLockWaiters(store::Store &s, int n, const std::atomic<int> &ended)
{
    while (ended.load() == 0 && lockWaiters(s) < n)
        std::this_thread::yield();
}

// The order list with orders (number, region) of one request marked.
DataPacket ordersOfRequest(const QList<std::pair<int, const char *>> &orders, int request)
{
    QList<int> numbers;
    for (const auto &o : orders)
        numbers << o.first;
    DataPacket p = orderList(numbers);
    for (int i = 0; i < orders.size(); ++i) {
        p.rows[i][3] = Variant(QString::fromLatin1(orders.at(i).second));
        p.rows[i][4] = Variant(requestNr(request));
    }
    return p;
}

// Two writers behind a held request total (PostgreSQL): A starts and waits for the total, then B
// starts and waits too (for the total or for A); the total is let go and both end.
std::pair<CallReply, CallReply> twoWritersBehindAHeldTotal(store::Store &s, const char *heldTotal,
                                                           const std::function<CallReply()> &first,
                                                           const std::function<CallReply()> &second)
{
    RowHolder holder(s, heldTotal);
    EXPECT_TRUE(holder.ok());
    CallReply a, b;
    std::atomic<int> ended{0};
    std::thread ta([&] {
        a = first();
        ++ended;
    });
    awaitLockWaiters(s, 1, ended);
    std::thread tb([&] {
        b = second();
        ++ended;
    });
    awaitLockWaiters(s, 2, ended);
    holder.release();
    ta.join();
    tb.join();
    return {a, b};
}

// Two writers of the same two orders lock them in one order: A (a target price adjustment) and
// B (a duplication) both wait for the first order in key order, then run one after the other.
// Locked in another order (B by region first), A would hold the first and B the second, each
// waiting for the other, and PostgreSQL would refuse one of them as a deadlock.
TEST_P(ConcurrencyTest, WritersOfOverlappingOrdersLockThemInKeyOrder)
{
    if (IsSkipped())
        return;
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's writers take turns, they lock no rows";
    // Order 11 comes first by key, order 12 first by region.
    addOrder(fixture->store(), 11, QStringLiteral("002"));
    addOrder(fixture->store(), 12, QStringLiteral("001"));
    RowHolder holder(fixture->store(),
                     "SELECT 1 FROM PEDCOLETA WHERE NRPEDCOLETA = '09000011' FOR NO KEY UPDATE");
    ASSERT_TRUE(holder.ok());
    std::atomic<int> ended{0};
    const auto awaitWaiters = [&](int n) { awaitLockWaiters(fixture->store(), n, ended); };

    DataPacket both = orderList({11, 12});
    both.rows[0][3] = Variant(QStringLiteral("002"));
    CallReply a, b;
    std::thread ta([&] {
        a = call(QStringLiteral("AutomaticoPrecoObj"), {10.0, "", "", Variant(both)});
        ++ended;
    });
    awaitWaiters(1);
    std::thread tb([&] {
        b = call(QStringLiteral("DuplicaPedido"),
                 {QStringLiteral("_%1_%2").arg(requestNr(11), requestNr(12)), DateTime::fromDate(2026, 12, 1),
                  DateTime::fromDate(2026, 12, 7), DateTime::fromDate(2026, 12, 7)});
        ++ended;
    });
    awaitWaiters(2);
    holder.release();
    ta.join();
    tb.join();
    EXPECT_TRUE(a.ok) << a.errorMessage.toStdString();
    EXPECT_TRUE(b.ok) << b.errorMessage.toStdString();
    // B came second and copied the adjusted target prices of both orders.
    EXPECT_EQ(rows(QStringLiteral("SELECT CDREGIAO, VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE CDPRODUTO = 'P1' "
                                  "AND NRPEDCOLETA > '00000100' AND NRPEDCOLETA < "
                                  "'09000000' ORDER BY CDREGIAO")),
              QStringLiteral("001|11;002|11"));
}

// SetAltAnalise's change log: the price of item (order, product, brand M1) from `was` to `now`.
DataPacket priceChanges(const QList<std::tuple<int, const char *, double, double>> &items)
{
    DataPacket d;
    for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNITMAP", "CDREGITMAP", "CDPRODITMAP",
                          "CDMARCITMAP", "DSJUSTITPEDCOL", "COCREGIAO", "COCFORNECED", "COCPRODUTO"})
        d.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 100});
    d.fields.append(FieldDef{QStringLiteral("PRECOUNIT"), FieldType::Float, 0});
    for (const auto &[n, product, was, now] : items)
        for (double price : {was, now}) {
            d.rows.append({Variant(QStringLiteral("0001")), Variant(orderNr(n)),
                           Variant(QStringLiteral("F1")), Variant(QStringLiteral("001")),
                           Variant(QString::fromLatin1(product)), Variant(QStringLiteral("M1")),
                           Variant(QStringLiteral("acordo")), Variant(QStringLiteral("001")),
                           Variant(QStringLiteral("F1")), Variant(QString::fromLatin1(product)),
                           Variant(price)});
            d.kinds << (price == was ? RowKind::Original : RowKind::Modified);
        }
    return d;
}

// Two buyers confirm prices of the same items of two orders, listed in opposite orders: each
// locks the orders in key order first, so B waits for A and finds the prices changed (one wins,
// the other is refused as stale), instead of each holding an item the other needs until
// PostgreSQL refuses one as a deadlock.
TEST_P(ConcurrencyTest, PriceConfirmationsOfOverlappingOrdersTakeTurns)
{
    if (IsSkipped())
        return;
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's writers take turns, they lock no rows";
    RowHolder holder(fixture->store(),
                     "SELECT 1 FROM ITPEDCOLETA WHERE NRPEDCOLETA = '09000001' AND CDPRODUTO = "
                     "'P1' FOR NO KEY UPDATE");
    ASSERT_TRUE(holder.ok());
    CallReply a, b;
    std::atomic<int> ended{0};
    const QString text = QStringLiteral("Alteração de preço: de %s para %s");
    std::thread ta([&] {
        a = call(QStringLiteral("SetAltAnalise"),
                 {Variant(priceChanges({{1, "P1", 9, 8}, {2, "P1", 9, 8}})), "OP1", text});
        ++ended;
    });
    awaitLockWaiters(fixture->store(), 1, ended);
    std::thread tb([&] {
        b = call(QStringLiteral("SetAltAnalise"),
                 {Variant(priceChanges({{2, "P1", 9, 7}, {1, "P1", 9, 7}})), "OP1", text});
        ++ended;
    });
    awaitLockWaiters(fixture->store(), 2, ended);
    holder.release();
    ta.join();
    tb.join();
    EXPECT_TRUE(a.ok) << a.errorMessage.toStdString();
    EXPECT_EQ(b.errorCode, QString::fromLatin1(errc::Rule)) << b.errorMessage.toStdString();
    EXPECT_TRUE(b.errorMessage.contains(QStringLiteral("foi alterado ou excluído por outro usuário")))
        << b.errorMessage.toStdString();
    EXPECT_EQ(
        rows(QStringLiteral("SELECT NRPEDCOLETA, CDPRODUTO, VRITEMPEDCOL FROM ITPEDCOLETA WHERE NRPEDCOLETA "
                            "IN ('09000001', '09000002') ORDER BY NRPEDCOLETA, CDPRODUTO")),
        QStringLiteral("09000001|P1|8;09000001|P2|4;09000002|P1|8;09000002|P2|4"));
}

// Two deletions of different orders of one request change the request's totals per region. A
// deletes its region 002 order first (lower number), B its region 001 one: row by row, A would
// hold the total of 002 and B that of 001, each waiting for the other. Both lock the totals in
// key order first, so B waits for A and both delete.
TEST_P(ConcurrencyTest, DeletionsOfOneRequestLockItsTotalsInKeyOrder)
{
    if (IsSkipped())
        return;
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's writers take turns, they lock no rows";
    const QList<std::pair<int, const char *>> mine{{21, "002"}, {23, "001"}},
        theirs{{22, "001"}, {24, "002"}};
    for (const auto &o : mine + theirs)
        addOrder(fixture->store(), o.first, QString::fromLatin1(o.second), 20);
    const auto [a, b] = twoWritersBehindAHeldTotal(
        fixture->store(),
        "SELECT 1 FROM TOTPEDCOLREG WHERE NRPEDIDOCOL = '09500020' AND CDREGIAO = '002' FOR UPDATE",
        [&] { return call(QStringLiteral("SetDelPedColeta"), {Variant(ordersOfRequest(mine, 20))}); },
        [&] { return call(QStringLiteral("SetDelPedColeta"), {Variant(ordersOfRequest(theirs, 20))}); });
    EXPECT_TRUE(a.ok) << a.errorMessage.toStdString();
    EXPECT_TRUE(b.ok) << b.errorMessage.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA WHERE NRPEDIDOCOL = '09500020'")),
              QStringLiteral("0"));
    EXPECT_EQ(rows(QStringLiteral("SELECT SUM(QTPEDCOLETA), SUM(QTITPEDCOL) FROM TOTPEDCOLREG WHERE "
                                  "NRPEDIDOCOL = '09500020'")),
              QStringLiteral("0|0"));
}

// The marketplace's answer takes the prices of the orders of two updates away: each update
// changes the request's totals per region, order by order. A updates its region 002 order first,
// B its region 001 one; row by row they would each hold the total the other needs. Both lock the
// totals in key order first, so B waits for A and both write.
TEST_P(ConcurrencyTest, MarketplaceUpdatesOfOneRequestLockItsTotalsInKeyOrder)
{
    if (IsSkipped())
        return;
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's writers take turns, they lock no rows";
    const QList<std::pair<int, const char *>> mine{{31, "002"}, {33, "001"}},
        theirs{{32, "001"}, {34, "002"}};
    for (const auto &o : mine + theirs)
        addOrder(fixture->store(), o.first, QString::fromLatin1(o.second), 30);
    auto sim = test::MarketplaceSim::fromJson(R"({"L6": {"situacao": "NA", "itens": [
        {"produto": "P1", "marca": "M1", "preco": 0, "disponivel": 1},
        {"produto": "P2", "marca": "M1", "preco": 0, "disponivel": 1}]}})");
    ASSERT_GT(sim.port(), 0);
    marketplace::configure({sim.url(), 5000, 30000});
    struct Unconfigure
    {
        ~Unconfigure() { marketplace::configure({}); }
    } unconfigure;
    auto update = [&](const QList<std::pair<int, const char *>> &orders) {
        DataPacket p;
        for (const char *f : {"CDFILIAL", "CDREGIAO", "CDFORNECED", "NRPEDCOLETA", "NRPEDIDOCOL", "CDLEILAO"})
            p.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 21});
        for (const auto &o : orders)
            p.rows.append({Variant(QStringLiteral("0001")), Variant(QString::fromLatin1(o.second)),
                           Variant(QStringLiteral("F1")), Variant(orderNr(o.first)), Variant(requestNr(30)),
                           Variant(QStringLiteral("L6"))});
        return call(QStringLiteral("GetAtualizaMercadum"), {Variant(p)});
    };
    const auto [a, b] = twoWritersBehindAHeldTotal(
        fixture->store(),
        "SELECT 1 FROM TOTPEDCOLREG WHERE NRPEDIDOCOL = '09500030' AND CDREGIAO = '002' FOR UPDATE",
        [&] { return update(mine); }, [&] { return update(theirs); });
    EXPECT_TRUE(a.ok) << a.errorMessage.toStdString();
    EXPECT_TRUE(b.ok) << b.errorMessage.toStdString();
    EXPECT_EQ(a.result.toString(), QStringLiteral("0"));
    EXPECT_EQ(b.result.toString(), QStringLiteral("0"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*), SUM(QTITPEDCOLPRE) FROM TOTPEDCOLREG WHERE "
                                  "NRPEDIDOCOL = '09500030'")),
              QStringLiteral("2|0"));
}

struct SameCase
{
    const char *name;
    const char *a, *b;
    QList<Variant> argsA, argsB;
    const char *refusal; // part of B's refusal, or nullptr when B follows A
    const char *check;
    const char *expected;
};

TEST_P(ConcurrencyTest, ConcurrentWritersOfOneOrderOneWinsTheOtherIsRefusedOrFollows)
{
    if (IsSkipped())
        return;
    const QList<SameCase> cases = {
        {"two changes of one loaded target price",
         "UpdItem",
         "UpdItem",
         {Variant(orderList({1})), Variant(targetDelta(10, 12))},
         {Variant(orderList({1})), Variant(targetDelta(10, 13))},
         "O registro preço objetivo (CDPRODUTO P1, CDMARCA M1) foi alterado ou excluído por outro usuário "
         "depois de carregado; nada foi gravado.",
         "SELECT VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE NRPEDCOLETA = '09000001' AND CDPRODUTO = 'P1'",
         "12"},
        {"two adjustments add up", "AutomaticoPrecoObj", "AutomaticoPrecoObj", adjustArgs(1, 10),
         adjustArgs(1, 10), nullptr,
         "SELECT VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE NRPEDCOLETA = '09000001' ORDER BY CDPRODUTO",
         "12.1;24.2"},
        // The second finds the order quoted and passes over it ("N"), writing nothing.
        {"two quotations of one order", "SetGravaCotWeb", "SetGravaCotWeb", quoteArgs(1, "N"),
         quoteArgs(1, "N"), nullptr, "SELECT COUNT(*) FROM COTPEDCOLETA", "1"},
        {"deleting an order while it is quoted",
         "SetGravaCotWeb",
         "SetDelPedColeta",
         quoteArgs(1, "N"),
         {Variant(orderList({1}))},
         "O pedido de coleta 09000001 (pedido 09500001, fornecedor F1, região 001) já tem cotação gerada e "
         "não "
         "pode ser excluído; nenhum pedido foi excluído.",
         "SELECT (SELECT COUNT(*) FROM PEDCOLETA WHERE NRPEDCOLETA = '09000001'), (SELECT COUNT(*) FROM "
         "COLEPRECO WHERE NRPEDCOLETA = '09000001')",
         "1|2"},
        {"an order back to not received while it is quoted",
         "SetGravaCotWeb",
         "SetRetSituNRece",
         quoteArgs(1, "N"),
         {Variant(markedChanges(1)), DateTime::fromDate(2026, 12, 20)},
         nullptr,
         "SELECT IDSITUPEDCOLETA, (SELECT COUNT(*) FROM COTPEDCOLETA) FROM PEDCOLETA WHERE NRPEDCOLETA = "
         "'09000001'",
         "NA|1"},
    };
    for (const SameCase &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const auto [a, b] = aThenB(QString::fromLatin1(c.a), c.argsA, QString::fromLatin1(c.b), c.argsB);
        EXPECT_TRUE(a.ok) << a.errorMessage.toStdString();
        if (c.refusal) {
            EXPECT_FALSE(b.ok);
            EXPECT_EQ(b.errorCode, QString::fromLatin1(errc::Rule));
            EXPECT_TRUE(b.errorMessage.contains(QString::fromUtf8(c.refusal)))
                << b.errorMessage.toStdString();
        } else {
            EXPECT_TRUE(b.ok) << b.errorMessage.toStdString();
        }
        EXPECT_EQ(rows(QString::fromLatin1(c.check)), QString::fromLatin1(c.expected));
    }
}

// Eight buyers, each on an order of their own, all writing at once.
TEST_P(ConcurrencyTest, ConcurrentWritersOnDistinctOrdersAreNeverRefused)
{
    if (IsSkipped())
        return;
    constexpr int kBuyers = 8, kRounds = 6;
    std::atomic<int> refused{0};
    std::mutex m;
    QStringList errors;
    std::vector<std::thread> t;
    for (int n = 1; n <= kBuyers; ++n)
        t.emplace_back([&, n] {
            auto expectOk = [&](const CallReply &r) {
                if (r.ok)
                    return;
                ++refused;
                std::lock_guard lock(m);
                errors << r.errorMessage;
            };
            for (int k = 0; k < kRounds; ++k) {
                expectOk(call(QStringLiteral("AutomaticoPrecoObj"), adjustArgs(n, 100)));
                expectOk(call(QStringLiteral("SetObsItmPedCol"),
                              {Variant(observation(n, QStringLiteral("rodada %1").arg(k))), "OP1"}));
                expectOk(call(QStringLiteral("GetListaPed"), {Variant(orderList({n}))}));
            }
            expectOk(call(QStringLiteral("SetGravaCotWeb"), quoteArgs(n, "N")));
        });
    for (auto &x : t)
        x.join();
    EXPECT_EQ(refused.load(), 0) << errors.join(QStringLiteral("\n")).toStdString();
    // Every adjustment counted: 10 doubled six times.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE CDPRODUTO = 'P1' AND "
                                  "NRPEDCOLETA LIKE '090000%' AND VRPRECOOBJETIVO = 640")),
              QString::number(kBuyers));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT NRLISTAPED) FROM LISTAPEDIMP")),
              QStringLiteral("%1|%1").arg(kBuyers * kRounds));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM OBSITPEDCOL")), QString::number(kBuyers * kRounds));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM COTPEDCOLETA")), QString::number(kBuyers));
}

// A login reads the operator's hash in a read of its own: a writer holding the store does not
// make it wait, let alone fail.
TEST_P(ConcurrencyTest, ALoginNeedsNoWriteLock)
{
    if (IsSkipped())
        return;
    open(50);
    {
        const test::LockHolder holder(fixture->store());
        // The write queue's turn is held too.
        const store::WriteQueue::Turn turn(fixture->store().writeQueue(), std::chrono::milliseconds(1000));
        ASSERT_TRUE(turn.held());
        const LoginReply r = dispatcher->login(QStringLiteral("OP2"), QStringLiteral("senha-op2"));
        EXPECT_TRUE(r.ok) << r.errorMessage.toStdString();
        EXPECT_FALSE(dispatcher->login(QStringLiteral("OP2"), QStringLiteral("errada")).ok);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrencyTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

// SQLite: the writers of the process queue for the one write lock.
class SqliteWriteQueueConcurrencyTest : public ConcurrencyTest
{
};

TEST_P(SqliteWriteQueueConcurrencyTest, ConcurrentWritersTakeTheirTurnsInArrivalOrder)
{
    if (IsSkipped())
        return;
    constexpr int kWriters = 6;
    store::WriteQueue &queue = fixture->store().writeQueue();
    std::vector<std::thread> t;
    std::vector<QString> numbers(kWriters);
    {
        const store::WriteQueue::Turn held(queue, std::chrono::milliseconds(1000));
        ASSERT_TRUE(held.held());
        for (int i = 0; i < kWriters; ++i) {
            t.emplace_back([&, i] {
                const CallReply r = call(QStringLiteral("GetListaPed"), {Variant(orderList({}))});
                numbers[static_cast<size_t>(i)] = r.ok ? r.result.toString() : r.errorMessage;
            });
            queue.awaitWaiting(static_cast<std::size_t>(i + 1));
        }
    }
    for (auto &x : t)
        x.join();
    // Each took the next number in the order it arrived.
    for (int i = 1; i < kWriters; ++i)
        EXPECT_EQ(numbers[static_cast<size_t>(i)].toLongLong(),
                  numbers[static_cast<size_t>(i) - 1].toLongLong() + 1)
            << numbers[static_cast<size_t>(i)].toStdString();
}

TEST_P(SqliteWriteQueueConcurrencyTest, AWriterWhoseTurnDoesNotComeIsRefusedAsBusyAndWritesNothing)
{
    if (IsSkipped())
        return;
    open(50);
    const QString before =
        rows(QStringLiteral("SELECT NRULTIMO FROM NUMERADOR WHERE NMNUMERADOR = 'NRLISTAPED'"));
    {
        const store::WriteQueue::Turn held(fixture->store().writeQueue(), std::chrono::milliseconds(1000));
        ASSERT_TRUE(held.held());
        const CallReply r = call(QStringLiteral("GetListaPed"), {Variant(orderList({1}))});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorCode, QString::fromLatin1(errc::Busy));
        EXPECT_EQ(r.errorMessage,
                  QStringLiteral("O banco de dados está ocupado com outras gravações; nada foi "
                                 "gravado. Tente novamente em instantes."));
        EXPECT_EQ(fixture->store().writeQueue().waiting(), 0u);
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT NRULTIMO FROM NUMERADOR WHERE NMNUMERADOR = 'NRLISTAPED'")),
              before);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM LISTAPEDIMP")), QStringLiteral("0"));
    // With the turn free the same call goes through.
    EXPECT_TRUE(call(QStringLiteral("GetListaPed"), {Variant(orderList({1}))}).ok);
    // Over HTTP the refusal is "try again", not a server failure.
    EXPECT_EQ(server::httpStatusFor(QString::fromLatin1(errc::Busy)), 503);
}

// Writers lined up behind a held turn run as one batch, in one transaction: the one refused in
// the middle of it is rolled back alone, the others are written, and each is answered only once
// what it wrote is committed.
TEST_P(SqliteWriteQueueConcurrencyTest, ARefusedCallInABatchLeavesTheOthersWritten)
{
    if (IsSkipped())
        return;
    store::WriteQueue &queue = fixture->store().writeQueue();
    const QList<std::pair<const char *, QList<Variant>>> calls{
        {"AutomaticoPrecoObj", adjustArgs(1, 10)},
        // Loaded 99, stored 10: refused after its order was read.
        {"UpdItem", {Variant(orderList({2})), Variant(targetDelta(99, 12))}},
        {"SetObsItmPedCol", {Variant(observation(3, QStringLiteral("no lote"))), "OP1"}},
        {"AutomaticoPrecoObj", adjustArgs(4, 50)}};
    std::vector<CallReply> replies(static_cast<size_t>(calls.size()));
    std::vector<QString> seen(static_cast<size_t>(calls.size()));
    std::vector<std::thread> t;
    {
        const store::WriteQueue::Turn held(queue, std::chrono::milliseconds(1000));
        ASSERT_TRUE(held.held());
        for (qsizetype i = 0; i < calls.size(); ++i) {
            t.emplace_back([&, i] {
                const auto n = static_cast<size_t>(i);
                replies[n] = call(QString::fromLatin1(calls.at(i).first), calls.at(i).second);
                // Read at once on this thread's own connection: what was answered is committed.
                seen[n] = rows(QStringLiteral("SELECT (SELECT GROUP_CONCAT(VRPRECOOBJETIVO, ';') FROM "
                                              "ITPEDCOLETA WHERE NRPEDCOLETA = '%1'), (SELECT COUNT(*) FROM "
                                              "OBSITPEDCOL WHERE NRPEDCOLETA = '%1')")
                                   .arg(orderNr(int(i) + 1)));
            });
            queue.awaitWaiting(static_cast<std::size_t>(i + 1));
        }
    }
    for (auto &x : t)
        x.join();
    EXPECT_TRUE(replies[0].ok) << replies[0].errorMessage.toStdString();
    EXPECT_FALSE(replies[1].ok);
    EXPECT_EQ(replies[1].errorCode, QString::fromLatin1(errc::Rule));
    EXPECT_TRUE(
        replies[1].errorMessage.contains(QStringLiteral("foi alterado ou excluído por outro usuário")))
        << replies[1].errorMessage.toStdString();
    EXPECT_TRUE(replies[2].ok) << replies[2].errorMessage.toStdString();
    EXPECT_TRUE(replies[3].ok) << replies[3].errorMessage.toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("11.0;22.0|0"));
    EXPECT_EQ(seen[1], QStringLiteral("10.0;20.0|0"));
    EXPECT_EQ(seen[2], QStringLiteral("10.0;20.0|1"));
    EXPECT_EQ(seen[3], QStringLiteral("15.0;30.0|0"));
}

// The batch itself: one transaction for the calls lined up, a savepoint each. A call that
// raises after writing leaves nothing; a batch whose commit fails answers every call with the
// failure and writes nothing of any of them.
TEST_P(SqliteWriteQueueConcurrencyTest, ABatchCommitsOnceAndKeepsEachCallsFailureToItself)
{
    if (IsSkipped())
        return;
    store::Store &st = fixture->store();
    execDirect(st.connection(), QStringLiteral("CREATE TABLE TLOTE_PAI (ID INTEGER PRIMARY KEY)"));
    execDirect(st.connection(),
               QStringLiteral("CREATE TABLE TLOTE_FILHO (ID INTEGER PRIMARY KEY, PAI INTEGER "
                              "REFERENCES TLOTE_PAI (ID) DEFERRABLE INITIALLY DEFERRED)"));
    struct Case
    {
        const char *name;
        std::vector<const char *> calls; // "pai N", "filho N P" (checked at commit), "falha N"
        std::vector<bool> failed;
        const char *written;
    };
    const std::vector<Case> cases{
        {"one call raises after writing",
         {"pai 1", "falha 2", "pai 3", "filho 4 1"},
         {false, true, false, false},
         "1,3|4"},
        {"the commit fails", {"pai 5", "filho 6 99", "pai 7"}, {true, true, true}, "|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        execDirect(st.connection(), QStringLiteral("DELETE FROM TLOTE_FILHO"));
        execDirect(st.connection(), QStringLiteral("DELETE FROM TLOTE_PAI"));
        store::WriteQueue &queue = st.writeQueue();
        std::vector<std::size_t> batches; // written by the writer thread, read after the joins
        const store::WriteQueue::BatchRunner runner = [&](const store::WriteQueue::Batch &b) {
            batches.push_back(b.size());
            QSqlDatabase db = st.connection();
            rdm::runWriteBatch(db, Dialect::SQLite, b);
        };
        std::vector<store::WriteQueue::Job> jobs(c.calls.size());
        std::vector<int> submitted(c.calls.size(), -1);
        std::vector<std::thread> t;
        {
            const store::WriteQueue::Turn held(queue, std::chrono::milliseconds(1000));
            ASSERT_TRUE(held.held());
            for (size_t i = 0; i < c.calls.size(); ++i) {
                const QStringList w = QString::fromLatin1(c.calls[i]).split(QLatin1Char(' '));
                jobs[i].run = [&st, w] {
                    QSqlDatabase db = st.connection();
                    if (w[0] == QLatin1String("filho"))
                        execDirect(db,
                                   QStringLiteral("INSERT INTO TLOTE_FILHO VALUES (%1, %2)").arg(w[1], w[2]));
                    else
                        execDirect(db, QStringLiteral("INSERT INTO TLOTE_PAI VALUES (%1)").arg(w[1]));
                    if (w[0] == QLatin1String("falha"))
                        throw rdm::RuleError(QStringLiteral("recusada"));
                };
                t.emplace_back(
                    [&, i] { submitted[i] = queue.submit(jobs[i], std::chrono::minutes(1), runner); });
                queue.awaitWaiting(i + 1);
            }
        }
        for (auto &x : t)
            x.join();
        EXPECT_EQ(batches, std::vector<std::size_t>{c.calls.size()});
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(submitted[i], 1) << i;
            EXPECT_EQ(bool(jobs[i].error), c.failed[i]) << i;
        }
        EXPECT_EQ(
            rows(QStringLiteral("SELECT (SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM TLOTE_PAI ORDER BY "
                                "ID)), (SELECT GROUP_CONCAT(ID) FROM TLOTE_FILHO)")),
            QString::fromLatin1(c.written));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SqliteWriteQueueConcurrencyTest, ::testing::Values(Engine::SQLite),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

// A batch whose runner cannot begin (no connection to write on) fails every call of it, and the
// writer thread goes on with the next batch.
TEST(WriteQueueConcurrency, ABatchWhoseRunnerRaisesFailsItsCallsAndTheQueueGoesOn)
{
    store::WriteQueue q;
    const store::WriteQueue::BatchRunner broken = [](const store::WriteQueue::Batch &) {
        throw std::runtime_error("sem conexão");
    };
    const store::WriteQueue::BatchRunner working = [](const store::WriteQueue::Batch &b) {
        for (store::WriteQueue::Job *j : b)
            j->run();
    };
    bool ran = false;
    store::WriteQueue::Job failing, next;
    failing.run = [&] { ran = true; };
    ASSERT_TRUE(q.submit(failing, std::chrono::minutes(1), broken));
    EXPECT_FALSE(ran);
    ASSERT_TRUE(failing.error);
    EXPECT_THROW(std::rethrow_exception(failing.error), std::runtime_error);
    next.run = [&] { ran = true; };
    ASSERT_TRUE(q.submit(next, std::chrono::minutes(1), working));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(next.error);
}

TEST(WriteQueueConcurrency, AWaiterThatGivesUpKeepsTheOthersInOrder)
{
    store::WriteQueue q;
    ASSERT_TRUE(q.enter(std::chrono::milliseconds(0)));
    std::vector<int> order;
    std::mutex m;
    auto writer = [&](int id) {
        if (q.enter(std::chrono::minutes(1))) {
            {
                std::lock_guard lock(m);
                order.push_back(id);
            }
            q.leave();
        }
    };
    std::thread first(writer, 1);
    q.awaitWaiting(1);
    // The second gives up while the turn is held; the first stays first.
    EXPECT_FALSE(q.enter(std::chrono::milliseconds(1)));
    EXPECT_EQ(q.waiting(), 1u);
    std::thread third(writer, 3);
    q.awaitWaiting(2);
    q.leave();
    first.join();
    third.join();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    // Free again: the next one enters at once.
    EXPECT_TRUE(q.enter(std::chrono::milliseconds(0)));
    q.leave();
}

// Many logins with the right password over HTTP while a logged-in buyer writes: every login is
// answered, none with a server failure, and every write goes through.
class LoginFloodTest : public ::testing::TestWithParam<Engine>
{
};

TEST_P(LoginFloodTest, ConcurrentLoginFloodBesideAWriterNeverAnswers500)
{
    test::FixtureStore fixture(GetParam(), "loginflood");
    if (!fixture.ok())
        GTEST_SKIP() << fixture.skipReason();
    test::LiveServer server(fixture.store(), {});
    auto login = [&](const std::string &op, const std::string &pw) {
        test::RawHttp c(server.port());
        return c.exchange(
            test::RawHttp::post("/login", R"({"operador":")" + op + R"(","senha":")" + pw + R"("})"), 60000);
    };
    const auto first = login("OP1", "senha-op1");
    ASSERT_EQ(first.status, 200);
    const std::string token = QJsonDocument::fromJson(QByteArray::fromStdString(first.body))
                                  .object()
                                  .value(QStringLiteral("token"))
                                  .toString()
                                  .toStdString();

    constexpr int kLoginClients = 12, kLoginsEach = 4, kWrites = 30;
    std::atomic<int> loginsOk{0}, logins500{0}, loginsOther{0}, writesOk{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < kLoginClients; ++i)
        flood.emplace_back([&, i] {
            for (int k = 0; k < kLoginsEach; ++k) {
                const auto r = i % 2 ? login("OP2", "senha-op2") : login("OP1", "senha-op1");
                if (r.status == 200)
                    ++loginsOk;
                else if (r.status >= 500)
                    ++logins500;
                else
                    ++loginsOther;
            }
        });
    std::vector<double> ms;
    {
        test::RawHttp c(server.port());
        CallRequest req{QString::fromLatin1(rdm::ServerName), QStringLiteral("GetListaPed"), {}};
        DataPacket none;
        for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "IDMARCADO"})
            none.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 21});
        req.args.append({Variant(none), false});
        const std::string body = encodeCallRequest(req).toStdString();
        for (int k = 0; k < kWrites; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            const auto r = c.exchange(test::RawHttp::post("/call", body, "Bearer " + token), 60000);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            if (r.status == 200)
                ++writesOk;
        }
    }
    for (auto &x : flood)
        x.join();
    EXPECT_EQ(loginsOk.load(), kLoginClients * kLoginsEach);
    EXPECT_EQ(logins500.load(), 0);
    EXPECT_EQ(loginsOther.load(), 0);
    EXPECT_EQ(writesOk.load(), kWrites);
    std::sort(ms.begin(), ms.end());
    std::printf("%s: GetListaPed beside %d clients logging in: median %.3f ms, max %.3f ms\n",
                test::engineName(GetParam()), kLoginClients, ms[ms.size() / 2], ms.back());
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginFloodTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
