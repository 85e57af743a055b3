// Every writing method of the server over loopback HTTP at 1, 8 and 32 clients, on SQLite and on
// PostgreSQL, each client on its own orders and all clients on the same orders, beside the raw
// SQL of the same change run by the same number of threads straight on the store (one
// transaction per call: BEGIN IMMEDIATE on SQLite, the engine's default on PostgreSQL). Then a
// flood of 40 clients logging in beside one logged-in writer. Prints tables; asserts nothing.
//
//   bench_writes [--size large|small] [--calls N] [--max-seconds S] [--clients 1,8,32]
//                [--engines sqlite,pg] [--modes distinct,same] [--methods A,B] [--orders K]
//                [--flood-seconds S] [--no-flood] [--store-dir DIR]
//
// Environment (the flags win): SUP_BENCH_SIZE, SUP_BENCH_CALLS, SUP_BENCH_MAX_SECONDS.
// Defaults: the large demo store (100 000 orders, 2 000 000 items), 20 calls per client and
// figure, at most 20 s per figure (a client starts no call after that), 5 orders per client.
//
// The large SQLite store is made once in --store-dir (default: the working folder) as
// bench-writes-<size>.sqlite and copied for each run, since the run changes it. PostgreSQL runs
// on a throwaway cluster (scripts/pg-test-cluster) made for the run and stopped by its process
// id at the end; its demo store is made anew each time.
//
// Columns: calls (answered, refusals included), calls/s over the figure's wall time, median and
// 99th percentile of the call's time, and refusals: "busy" (the store was busy: code banco with
// the busy text on the server, a lock or serialization failure in raw SQL), "conflict" (a rule
// refused it: another client changed the row first, a second quotation), "other" (any other
// failure: 500, a broken connection). "x sql" is the raw SQL's calls/s over the method's.
#include "db/database.h"
#include "db/sql.h"
#include "store/store.h"
#include "support/childprocess.h"
#include "support/pgtest.h"
#include "support/rawhttp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sup;
using sup::test::RawHttp;
using Clock = std::chrono::steady_clock;

namespace {

// Times writing methods twice per setting: as HTTP calls to a server process, and as an `anchor`,
// SQL run on the store by as many threads. main prepares a store per engine; runEngine chooses the
// fixtures, starts the marketplace stub and the server, logs in and walks the table from
// methods(). runFigure drives either side, and summarise reduces its samples. Threads share the
// Bench, whose two pools are guarded by poolMutex, while a Client belongs to one thread. Fixtures
// must exist before the stub, which is built from them, and the stub before the server, which is
// given its port.
const char *kPassword = "bench-senha";
const char *kOperator = "DEMO";
const char *kServer = "Sup03600.rdmCtrlPedColeta";

// ---- options ---------------------------------------------------------------------------------

struct Options
{
    QString size = QStringLiteral("large");
    int calls = 20;
    double maxSeconds = 20;
    QList<int> clients{1, 8, 32};
    QStringList engines{QStringLiteral("sqlite"), QStringLiteral("pg")};
    QStringList modes{QStringLiteral("distinct"), QStringLiteral("same")};
    QStringList methods; // empty: all
    int orders = 5;
    double floodSeconds = 5;
    bool flood = true;
    QString storeDir = QStringLiteral(".");
};

// Reads the environment first so that the flags overwrite it. False means a message was printed,
// and main then exits with 2. A number that does not parse becomes 0, which the checks at the end
// refuse for the calls, the orders, the time limit and the client counts.
bool parseOptions(const QStringList &a, Options &o)
{
    if (qEnvironmentVariableIsSet("SUP_BENCH_SIZE"))
        o.size = qEnvironmentVariable("SUP_BENCH_SIZE");
    if (qEnvironmentVariableIsSet("SUP_BENCH_CALLS"))
        o.calls = qEnvironmentVariableIntValue("SUP_BENCH_CALLS");
    if (qEnvironmentVariableIsSet("SUP_BENCH_MAX_SECONDS"))
        o.maxSeconds = qEnvironmentVariable("SUP_BENCH_MAX_SECONDS").toDouble();
    // Empty parts are dropped, so "1,,8" gives 1 and 8.
    const auto list = [](const QString &v) { return v.split(QLatin1Char(','), Qt::SkipEmptyParts); };
    for (int i = 1; i < a.size(); ++i) {
        const QString k = a.at(i);
        const bool hasValue = i + 1 < a.size();
        const QString v = hasValue ? a.at(i + 1) : QString();
        // This flag takes no value, so it is handled before the test that asks for one; otherwise
        // it could not stand last on the command line.
        if (k == QLatin1String("--no-flood")) {
            o.flood = false;
            continue;
        }
        if (!hasValue) {
            std::fprintf(stderr, "bench_writes: %s needs a value\n", qPrintable(k));
            return false;
        }
        // Steps over the value now, whichever name matches below.
        ++i;
        if (k == QLatin1String("--size"))
            o.size = v;
        else if (k == QLatin1String("--calls"))
            o.calls = v.toInt();
        else if (k == QLatin1String("--max-seconds"))
            o.maxSeconds = v.toDouble();
        else if (k == QLatin1String("--clients")) {
            // The given counts replace the default 1, 8, 32 instead of being added to them.
            o.clients.clear();
            for (const QString &n : list(v))
                o.clients << n.toInt();
        } else if (k == QLatin1String("--engines"))
            o.engines = list(v);
        else if (k == QLatin1String("--modes"))
            o.modes = list(v);
        else if (k == QLatin1String("--methods"))
            o.methods = list(v);
        else if (k == QLatin1String("--orders"))
            o.orders = v.toInt();
        else if (k == QLatin1String("--flood-seconds"))
            o.floodSeconds = v.toDouble();
        else if (k == QLatin1String("--store-dir"))
            o.storeDir = v;
        else {
            std::fprintf(stderr, "bench_writes: unknown option %s\n", qPrintable(k));
            return false;
        }
    }
    if (o.size != QLatin1String("large") && o.size != QLatin1String("small")) {
        std::fprintf(stderr, "bench_writes: --size is large or small\n");
        return false;
    }
    // orderOf takes the call number modulo the client's order count, so zero orders must not get
    // past this point. An empty client list would leave no figure to run.
    if (o.calls < 1 || o.orders < 1 || o.clients.isEmpty() || o.maxSeconds <= 0) {
        std::fprintf(stderr, "bench_writes: --calls, --orders and --max-seconds must be positive\n");
        return false;
    }
    // Each count is checked on its own, because a list such as "8,x" parses to 8 and 0.
    for (int n : o.clients)
        if (n < 1) {
            std::fprintf(stderr, "bench_writes: client counts must be positive\n");
            return false;
        }
    return true;
}

// ---- the store's rows the clients work on ----------------------------------------------------

struct OrderKey
{
    // The first four members are the order's key in the tables; pedido is the number of the
    // request that groups several orders.
    QString fil, nr, forn, reg, pedido;
};

struct Item
{
    QString prod, marca;
};

struct Order
{
    OrderKey k;
    QList<Item> items;
};

// One client's own orders: the first orders of one request, none of them quoted.
struct Fixture
{
    // Equals pedido of each order in the list, since chooseFixtures begins a new fixture whenever
    // the request changes.
    QString request;
    QList<Order> orders;
};

// Binds the four placeholders of kOrderWhere. Callers append their own parameters to the result,
// so a new name must differ from :F, :N, :FO and :R.
SqlParams keyParams(const OrderKey &k)
{
    return {{QStringLiteral(":F"), k.fil},
            {QStringLiteral(":N"), k.nr},
            {QStringLiteral(":FO"), k.forn},
            {QStringLiteral(":R"), k.reg}};
}

// The order's key plus the two placeholders that kItemWhere adds.
SqlParams itemParams(const OrderKey &k, const Item &i)
{
    SqlParams p = keyParams(k);
    p.append({QStringLiteral(":PR"), i.prod});
    p.append({QStringLiteral(":M"), i.marca});
    return p;
}

// These conditions and the parameter names in keyParams and itemParams belong together: a
// placeholder renamed here must be renamed there.
const char *kOrderWhere = "CDFILIAL = :F AND NRPEDCOLETA = :N AND CDFORNECED = :FO AND CDREGIAO = :R";
const char *kItemWhere = "CDFILIAL = :F AND NRPEDCOLETA = :N AND CDFORNECED = :FO AND CDREGIAO = :R AND "
                         "CDPRODUTO = :PR AND CDMARCA = :M";

// Puts the condition in place of %1, so the format must hold that marker. Without a second
// argument the statement covers the whole order, with kItemWhere a single item.
QString sql(const char *format, const char *where = kOrderWhere)
{
    return QString::fromUtf8(format).arg(QLatin1String(where));
}

// ---- the wire ---------------------------------------------------------------------------------

QJsonObject tagged(const char *type, const QJsonValue &v, bool ref = false)
{
    // The wire form of a value is an object such as {"type":"string","value":"N"}. The member
    // "ref" is added only for a by-reference argument and is otherwise left out.
    QJsonObject o{{QStringLiteral("type"), QLatin1String(type)}, {QStringLiteral("value"), v}};
    if (ref)
        o.insert(QStringLiteral("ref"), true);
    return o;
}
QJsonObject text(const QString &v, bool ref = false)
{
    return tagged("string", v, ref);
}
// The wire type carries a time, so midnight is appended: 1 March 2030 becomes
// "2030-03-01T00:00:00.000".
QJsonObject date(const QDate &d, bool ref = false)
{
    return tagged("datetime", d.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"), ref);
}

struct Field
{
    const char *name;
    const char *type;
    // 0 leaves "size" out of the packet, as for the float columns.
    int size;
};

// Row values are matched to the fields by position. kinds, when given, holds one word per row,
// such as "original" and "modified" for a changed row; without it the packet has no such member.
QJsonObject packet(const QList<Field> &fields, const QList<QJsonArray> &rows, const QStringList &kinds = {},
                   bool ref = false)
{
    QJsonArray f, r;
    for (const Field &x : fields) {
        QJsonObject d{{QStringLiteral("name"), QLatin1String(x.name)},
                      {QStringLiteral("type"), QLatin1String(x.type)}};
        if (x.size > 0)
            d.insert(QStringLiteral("size"), x.size);
        f.append(d);
    }
    for (const QJsonArray &row : rows)
        r.append(row);
    QJsonObject v{{QStringLiteral("fields"), f}, {QStringLiteral("rows"), r}};
    if (!kinds.isEmpty())
        v.insert(QStringLiteral("kinds"), QJsonArray::fromStringList(kinds));
    return tagged("packet", v, ref);
}

// The main screen's order list with the given orders marked.
QJsonObject markedOrders(const QList<Order> &orders)
{
    // The mark "S" comes before the request number here, and the field list below follows the same
    // order.
    QList<QJsonArray> rows;
    for (const Order &o : orders)
        rows << QJsonArray{o.k.fil, o.k.nr, o.k.forn, o.k.reg, QStringLiteral("S"), o.k.pedido};
    return packet({{"CDFILIAL", "string", 4},
                   {"NRPEDCOLETA", "string", 10},
                   {"CDFORNECED", "string", 21},
                   {"CDREGIAO", "string", 3},
                   {"IDMARCADO", "fixed", 1},
                   {"NRPEDIDOCOL", "string", 10}},
                  rows);
}

// Writes a list with an underscore around each value: "01" and "02" become "_01_02_". An empty
// list gives "__".
QString codeList(const QStringList &values)
{
    return QLatin1Char('_') + values.join(QLatin1Char('_')) + QLatin1Char('_');
}

// ---- figures ------------------------------------------------------------------------------------

enum class Kind { Ok, Busy, Conflict, Other };

// `calls` counts the refused ones too, so rate() is the rate of answered attempts, not of
// successful changes.
struct Figure
{
    long calls = 0, busy = 0, conflict = 0, other = 0;
    double seconds = 0, p50 = 0, p99 = 0;
    QString firstRefusal;
    // Gives 0 instead of dividing by an empty duration.
    double rate() const { return seconds > 0 ? static_cast<double>(calls) / seconds : 0; }
    long refused() const { return busy + conflict + other; }
};

// Puts the samples of all clients into one list and counts the refusals by kind. The percentiles
// are taken over that joint list, so a slow client weighs by the number of its calls.
Figure summarise(const std::vector<std::vector<std::pair<double, Kind>>> &perClient, double seconds)
{
    Figure f;
    f.seconds = seconds;
    std::vector<double> ms;
    for (const auto &v : perClient)
        for (const auto &[t, k] : v) {
            ms.push_back(t);
            // The comparison adds 1 or 0, so a sample raises at most one of the three counters,
            // and an Ok raises none.
            f.busy += k == Kind::Busy;
            f.conflict += k == Kind::Conflict;
            f.other += k == Kind::Other;
        }
    f.calls = static_cast<long>(ms.size());
    if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        // With an even count this is the upper of the two middle values: of 10 samples, index 5.
        f.p50 = ms[ms.size() / 2];
        // Integer arithmetic rounds down: 640 samples give index 633, while 20 samples give 19,
        // the slowest call. With so few samples p99 is simply the maximum.
        f.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
    return f;
}

// ---- one bench run on one engine -----------------------------------------------------------------

struct Client;

// What one engine's run shares among its threads. Apart from the pools, the members the methods
// use are set by runEngine before the first client thread starts and are then only read.
struct Bench
{
    Options opt;
    // Not owned: runEngine holds the store and declares it before the Bench, so it lives longer.
    store::Store *store = nullptr;
    Dialect dialect = Dialect::SQLite;
    int port = 0;
    std::string token;
    // Client c works on entry c, and all clients on entry 0 in "same" mode. A Client keeps a
    // pointer into this list, so the list must not change once a figure is set up.
    QList<Fixture> fixtures;
    QDate historyEnd, validIni, validFin;
    // Guards orderPool and listPool, which client threads fill while a figure runs.
    std::mutex poolMutex;
    std::deque<OrderKey> orderPool; // orders of the duplicated requests, not quoted
    std::deque<QString> listPool;   // print lists made by GetListaPed
    std::atomic<long> sequence{0};

    // A timestamp parameter where the statement cannot tell its type (a SELECT list).
    QString stamp(const char *name) const
    {
        // For ":NOW" this gives "CAST(:NOW AS TIMESTAMP)" on PostgreSQL and plain ":NOW" on
        // SQLite.
        return dialect == Dialect::PostgreSQL
                   ? QStringLiteral("CAST(%1 AS TIMESTAMP)").arg(QLatin1String(name))
                   : QString::fromLatin1(name);
    }
    // The same for a date without a time, used for the validity days in duplicateRequest.
    QString dateParam(const char *name) const
    {
        return dialect == Dialect::PostgreSQL ? QStringLiteral("CAST(%1 AS DATE)").arg(QLatin1String(name))
                                              : QString::fromLatin1(name);
    }
};

// The state of one simulated client, used by one thread. A method that changes a loaded value
// works in two steps: the call puts the new value in `pending`, and onOk copies it into `loaded`
// after a success. A refused call therefore leaves `loaded` at what the client last knew.
struct Client
{
    int index = 0;
    const Fixture *fx = nullptr;
    // Indexed by the call number, so it holds as many orders as a client makes calls.
    std::vector<OrderKey> targets;   // pool orders of the methods that use one up per call
    std::vector<QString> lists;      // DeleteLista's lists
    // Keyed by the product for UpdItem and by itemId for SetAltAnalise.
    QHash<QString, QVariant> loaded; // what this client's screen loaded (prices)
    // GetListaPed's raw SQL also leaves its new list number here, since it has no reply to read it
    // from.
    QVariant pending;                // the value the call in flight sets
    QString item;                    // the item the call in flight changes
    // Opened by runFigure for server figures only and renewed by serverCall when the connection
    // was lost.
    std::unique_ptr<RawHttp> http;
};

// One row of the bench's table: how to make call number i over the wire, and how to make the same
// change in SQL. The functions with an empty default are optional, and a caller tests them before
// use.
struct Method
{
    QString name;
    bool usesPool = false;  // one pool order per call
    bool usesLists = false; // one print list per call
    // Called inside the timed part of a server call, as is `anchor` on the raw side.
    std::function<QJsonArray(Bench &, Client &, int)> args;
    std::function<Kind(Bench &, Client &, int, QSqlDatabase &)> anchor;
    // After an answer without error (server) or a committed call (raw SQL).
    std::function<void(Bench &, Client &, const QJsonValue &)> onOk = {};
    // Reads again what the client's screen shows (at the start, and after a conflict).
    std::function<void(Bench &, Client &, QSqlDatabase &)> reload = {};
    // Untimed, before a figure, with the pool orders it will use.
    std::function<void(Bench &, const std::vector<OrderKey> &)> prepare = {};
    // A method that answers its failures as a text: the text, when the result is one.
    std::function<QString(const QJsonValue &)> failure = {};
};

// ---- raw SQL helpers ---------------------------------------------------------------------------

// One transaction per call; the engine's errors are refusals by their cause.
Kind inTransaction(QSqlDatabase &db, const std::function<Kind()> &f)
{
    // The transaction lives inside the try, so an error of the commit itself is also sorted into a
    // Kind and does not end the thread.
    try {
        Transaction t(db);
        const Kind k = f();
        // Any result other than Ok leaves the block without a commit, which is how an anchor gives
        // up a change it found in conflict.
        if (k == Kind::Ok)
            t.commit();
        return k;
    } catch (const DbError &e) {
        // A lock or a serialization failure is the raw counterpart of the server's "busy" answer.
        if (e.cause() == DbError::Cause::Contention)
            return Kind::Busy;
        // A duplicate key means another client wrote the row first, so it counts as a conflict and
        // not as a failure.
        if (e.cause() == DbError::Cause::Unique)
            return Kind::Conflict;
        return Kind::Other;
    }
}

// The fixed sort order matters: the methods work on items.first(), which must be the same item on
// the server side and in the raw SQL.
QList<Item> itemsOf(QSqlDatabase &db, const OrderKey &k)
{
    QList<Item> items;
    QSqlQuery q =
        exec(db, sql("SELECT CDPRODUTO, CDMARCA FROM ITPEDCOLETA WHERE %1 ORDER BY CDPRODUTO, CDMARCA"),
             keyParams(k));
    while (q.next())
        items << Item{q.value(0).toString(), q.value(1).toString()};
    return items;
}

// The observation insert with the item's next number, as the methods take it.
void insertObservation(Bench &b, QSqlDatabase &db, const OrderKey &k, const Item &i, const QString &textValue)
{
    SqlParams p = itemParams(k, i);
    // COALESCE makes the first observation of an item number 1; with 3 as the highest so far the
    // next is 4. The read and the insert belong in the caller's transaction, as two clients can
    // read the same maximum.
    const qint64 next =
        scalar(db, sql("SELECT COALESCE(MAX(NRSEQOBS), 0) + 1 FROM OBSITPEDCOL WHERE %1", kItemWhere), p)
            .toLongLong();
    // From here on the list holds more than the item's key, so it serves the insert and no longer
    // the query above.
    p.append({QStringLiteral(":S"), next});
    p.append({QStringLiteral(":P"), k.pedido});
    p.append({QStringLiteral(":T"), textValue});
    p.append({QStringLiteral(":OP"), QString::fromLatin1(kOperator)});
    p.append({QStringLiteral(":NOW"), QDateTime::currentDateTime()});
    exec(db,
         QStringLiteral(
             "INSERT INTO OBSITPEDCOL (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
             "NRSEQOBS, NRPEDIDOCOL, DSOBSRENEGOCIA, CDOPERADOR, DTOBSRENEGOCIA) VALUES (:F, :N, :FO, "
             ":R, :PR, :M, :S, :P, :T, :OP, %1)")
             .arg(b.stamp(":NOW")),
         p);
}

// Reads the addresses and drops them, so that an anchor's time includes this query. The LEFT JOIN
// still yields a row for an order whose supplier is not in FORNECEDOR.
void readAddresses(QSqlDatabase &db, const OrderKey &k)
{
    QSqlQuery a =
        exec(db,
             QStringLiteral("SELECT P.DSMAILPEDCOLCOP, P.DSEMAILPEDCOLFO, F.DSMAILCOTCOP, F.DSEMAILCOT "
                            "FROM PEDCOLETA P LEFT JOIN FORNECEDOR F ON F.CDFORNECED = P.CDFORNECED "
                            "WHERE P.CDFILIAL = :F AND P.NRPEDCOLETA = :N AND P.CDFORNECED = :FO "
                            "AND P.CDREGIAO = :R"),
             keyParams(k));
    // Fetches the row; without it the result might not be read at all.
    a.next();
}

// A copy of every order of a request under new numbers, as DuplicaPedido makes it.
QList<OrderKey> duplicateRequest(Bench &b, QSqlDatabase &db, const QString &request)
{
    // The source orders are read completely, and the query is closed at the end of the block,
    // before the inserts into the same table begin.
    QList<OrderKey> sources;
    {
        QSqlQuery q =
            exec(db,
                 QStringLiteral("SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL FROM "
                                "PEDCOLETA WHERE NRPEDIDOCOL = :P ORDER BY CDFILIAL, CDREGIAO, "
                                "CDFORNECED, NRPEDCOLETA"),
                 {{QStringLiteral(":P"), request}});
        while (q.next())
            sources << OrderKey{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString()};
    }
    QList<OrderKey> made;
    // Leaves before any number is taken, so an unknown request uses up none.
    if (sources.isEmpty())
        return made;
    // Numbers as the server takes them (on PostgreSQL in a statement of their own, off the call's
    // transaction), so that the anchor pays what the method pays.
    const QString newRequest = b.store->takeNumber(db, QStringLiteral("NRPEDIDOCOL"));
    // Takes one block for all copies. If it starts at 500, three orders get 500, 501 and 502 in
    // the order of the query above.
    const qint64 first = b.store->takeNumbers(db, QStringLiteral("NRPEDCOLETA"), sources.size());
    for (int i = 0; i < sources.size(); ++i) {
        const OrderKey &s = sources.at(i);
        // p keeps to the placeholders both inserts use. Those that only the PEDCOLETA insert needs
        // go into the copy h.
        SqlParams p = keyParams(s);
        const QString nr = store::numberText(first + i);
        p.append({QStringLiteral(":NN"), nr});
        p.append({QStringLiteral(":NP"), newRequest});
        SqlParams h = p;
        h.append({QStringLiteral(":NOW"), QDateTime::currentDateTime()});
        h.append({QStringLiteral(":I"), b.validIni});
        h.append({QStringLiteral(":E"), b.validFin});
        h.append({QStringLiteral(":X"), b.validFin.startOfDay()});
        h.append({QStringLiteral(":OP"), QString::fromLatin1(kOperator)});
        // The copy takes the buyer and the addresses from the source but starts with a state of
        // its own: 'NN', no CDLEILAO, and the new validity. The dates stand in a SELECT list, so
        // they go through stamp() and dateParam().
        exec(db,
             QStringLiteral(
                 "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                 "DTPEDCOLETA, DTINIVALPEDCOL, DTFINVALPEDCOL, DTEXPIRAPEDCOL, IDSITUPEDCOLETA, CDLEILAO, "
                 "IDSITUENVPEDMCD, CDCOMPRADOR, CDOPERADOR, DSEMAILPEDCOLFO, DSMAILPEDCOLCOP) "
                 "SELECT CDFILIAL, :NN, CDFORNECED, CDREGIAO, :NP, %1, %2, %3, %4, 'NN', NULL, 'N', "
                 "CDCOMPRADOR, :OP, DSEMAILPEDCOLFO, DSMAILPEDCOLCOP FROM PEDCOLETA WHERE %5")
                 .arg(b.stamp(":NOW"), b.dateParam(":I"), b.dateParam(":E"), b.stamp(":X"),
                      QLatin1String(kOrderWhere)),
             h);
        // Copies the items in one statement. QTPRODPEDCOL, VRPRECOOBJETIVO and QTACOMPRAR come
        // from the source, while the other numeric columns start at 0. A method that needs priced
        // items has to set them first, as SetGravaCotWeb's prepare does.
        exec(db,
             QStringLiteral(
                 "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
                 "CDMARCA, NRPEDIDOCOL, QTPRODPEDCOL, QTDISPPRODMARC, VRITEMPEDCOL, VRECONITPEDCOL, "
                 "VRECONPIITPCOL, VRPERDESITM, IDSELELEILAO, VRPRECOOBJETIVO, IDITPEDPRIONEG, "
                 "IDITEMPEDCOLALT, QTACOMPRAR) SELECT CDFILIAL, :NN, CDFORNECED, CDREGIAO, CDPRODUTO, "
                 "CDMARCA, :NP, QTPRODPEDCOL, 0, 0, 0, 0, 0, 'N', VRPRECOOBJETIVO, 'N', 'N', QTACOMPRAR "
                 "FROM ITPEDCOLETA WHERE %1")
                 .arg(QLatin1String(kOrderWhere)),
             p);
        // Returned so that the caller can add the new orders to the pool, once its transaction is
        // committed.
        made << OrderKey{s.fil, nr, s.forn, s.reg, newRequest};
    }
    return made;
}

// Writes a print list with one row per order of the fixture and returns its number. It opens no
// transaction of its own: the clean-up, the number and the rows rely on the caller's.
QString makeList(Bench &b, QSqlDatabase &db, const Fixture &fx)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Each new list first removes those more than a day old, so concurrent callers also meet on
    // this delete.
    exec(db, QStringLiteral("DELETE FROM LISTAPEDIMP WHERE DTLISTAPED < :L"),
         {{QStringLiteral(":L"), now.addDays(-1)}});
    const QString number = b.store->takeNumber(db, QStringLiteral("NRLISTAPED"));
    for (const Order &o : fx.orders) {
        SqlParams p = keyParams(o.k);
        p.append({QStringLiteral(":L"), number});
        p.append({QStringLiteral(":P"), o.k.pedido});
        p.append({QStringLiteral(":OP"), QString::fromLatin1(kOperator)});
        p.append({QStringLiteral(":NOW"), now});
        exec(db,
             QStringLiteral(
                 "INSERT INTO LISTAPEDIMP (NRLISTAPED, CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, "
                 "NRPEDIDOCOL, CDOPERADOR, DTLISTAPED) VALUES (:L, :F, :N, :FO, :R, :P, :OP, %1)")
                 .arg(b.stamp(":NOW")),
             p);
    }
    return number;
}

// The lowest target price above 0 of a product in the client's orders (null when none).
QVariant lowestTarget(QSqlDatabase &db, const Fixture &fx, const QString &prod)
{
    // Stays null until a price is found, which is how "no target" is told from a number.
    QVariant low;
    for (const Order &o : fx.orders) {
        SqlParams p = keyParams(o.k);
        p.append({QStringLiteral(":PR"), prod});
        // The CASE turns prices of 0 or less into NULL, and MIN ignores NULL: targets 0, 12 and 9
        // give 9. An order with no positive target gives null.
        const QVariant v =
            scalar(db,
                   sql("SELECT MIN(CASE WHEN VRPRECOOBJETIVO > 0 THEN VRPRECOOBJETIVO END) FROM "
                       "ITPEDCOLETA WHERE %1 AND CDPRODUTO = :PR"),
                   p);
        // low.isNull() is tested first, so the first price found is taken without a comparison
        // against an unset value.
        if (!v.isNull() && (low.isNull() || v.toDouble() < low.toDouble()))
            low = v.toDouble();
    }
    return low;
}

// Joins the six key values with "|" into one text, used as the key of Client::loaded. Reading and
// writing of that map must both go through here.
QString itemId(const OrderKey &k, const Item &i)
{
    return QStringList{k.fil, k.nr, k.forn, k.reg, i.prod, i.marca}.join(QLatin1Char('|'));
}

// The auction code the marketplace answers for order j of a fixture.
QString auctionOf(const Fixture *fx, int j)
{
    // Uses the last six characters of the request: request 0000012345 and order 2 give
    // "B012345-2". With j up to 99 the code fits the 10 characters that the packet declares for
    // CDLEILAO. The stub's answers and the calls both build it here, so they agree.
    return QStringLiteral("B%1-%2").arg(fx->request.right(6)).arg(j);
}

// The marketplace's answers: every order of every fixture stays "NN" with its first item priced.
QByteArray marketplaceAnswers(const QList<Fixture> &fixtures)
{
    QJsonObject all;
    for (const Fixture &f : fixtures)
        for (int j = 0; j < f.orders.size(); ++j) {
            // Relies on each order having an item, which the EXISTS in chooseFixtures ensures.
            const Item &it = f.orders.at(j).items.first();
            const QString code = auctionOf(&f, j);
            // The price 12.5 and the quantity 3 are also what GetAtualizaMercadum's raw SQL
            // writes, so both sides store the same values.
            all.insert(code, QJsonObject{{QStringLiteral("leilao"), code},
                                         {QStringLiteral("situacao"), QStringLiteral("NN")},
                                         {QStringLiteral("expira"), QJsonValue()},
                                         {QStringLiteral("itens"),
                                          QJsonArray{QJsonObject{{QStringLiteral("produto"), it.prod},
                                                                 {QStringLiteral("marca"), it.marca},
                                                                 {QStringLiteral("preco"), 12.5},
                                                                 {QStringLiteral("disponivel"), 3}}}}});
        }
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

// The marketplace on loopback, in this process: answers GET /leiloes/<code> from answers (the
// protocol of docs/marketplace.md) at once, one connection per request. The bench measures the
// server, so the marketplace must not be what stalls: the simulator of the tests listens with a
// backlog of 5 (so did cpp-httplib's server), and a crowd of 32 callers then loses connections
// that the kernel tries again only a second later; it also reads its file for every request.
class MarketplaceStub
{
public:
    // Prepares complete HTTP responses, so that a request costs one lookup and a send. If a socket
    // step fails, the port stays 0 and no thread starts; the caller checks port().
    explicit MarketplaceStub(const QByteArray &answers)
    {
        const QJsonObject all = QJsonDocument::fromJson(answers).object();
        for (auto it = all.begin(); it != all.end(); ++it) {
            const std::string body =
                QJsonDocument(it.value().toObject()).toJson(QJsonDocument::Compact).toStdString();
            // The key is the path exactly as it stands in the request line. The length counts the
            // bytes of the UTF-8 body, which the client needs to know where it ends.
            m_answers.emplace("/leiloes/" + it.key().toStdString(),
                              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        }
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The address has port 0, so the kernel picks a free one and getsockname reads it back.
        // The conditions run left to right, and the first failure stops the rest.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), len) != 0 ||
            ::listen(m_fd, SOMAXCONN) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        // Started last, when the answers and the port are set. From then on the map is only read,
        // so the 16 threads share it without a lock.
        for (int i = 0; i < 16; ++i)
            m_threads.emplace_back([this] { serve(); });
    }
    ~MarketplaceStub()
    {
        // Set before the shutdown, so a thread that wakes up or finishes a request finds it true
        // and leaves its loop.
        m_stopping = true;
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR); // wakes the threads blocked in accept()
        for (auto &t : m_threads)
            t.join();
        // The descriptor is closed after the joins. Closed earlier, its number could be given to
        // another socket while a thread still calls accept on it.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MarketplaceStub(const MarketplaceStub &) = delete;
    MarketplaceStub &operator=(const MarketplaceStub &) = delete;
    int port() const { return m_port; }

private:
    // The loop of each thread. They all wait on the same listening socket, and the kernel hands a
    // connection to one of them, which answers one request and closes it.
    void serve()
    {
        while (!m_stopping) {
            const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                // These two concern a single attempt, so the thread goes on. Any other error ends
                // it, and that is also how it leaves after the destructor's shutdown.
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            std::string in;
            char buf[2048];
            // A request can arrive in pieces, so reading goes on up to the blank line that ends
            // the headers, or until 16384 bytes are in. If the peer closes early, what has arrived
            // is looked up as it is.
            while (in.find("\r\n\r\n") == std::string::npos && in.size() < 16384) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                in.append(buf, static_cast<size_t>(n));
            }
            // "GET /leiloes/CODE HTTP/1.1"
            const size_t from = in.find(' '), to = from == std::string::npos ? from : in.find(' ', from + 1);
            // Takes the text between the first two spaces, "/leiloes/B012345-2" in the example.
            // Without two spaces the path is empty and the answer is 404.
            const std::string path =
                to == std::string::npos ? std::string() : in.substr(from + 1, to - from - 1);
            const auto it = m_answers.find(path);
            const std::string &out = it != m_answers.end() ? it->second : m_notFound;
            for (size_t sent = 0; sent < out.size();) {
                // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
                // peer into an error return; otherwise SIGPIPE could end the whole bench.
                const ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }

    std::map<std::string, std::string> m_answers;
    const std::string m_notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::vector<std::thread> m_threads;
};

// ---- the methods ---------------------------------------------------------------------------------

const Order &orderOf(const Client &c, int i)
{
    // Walks round the client's orders: with 5 orders, call 7 works on order 2.
    return c.fx->orders.at(i % c.fx->orders.size());
}

// An item goes in and out of negotiation on every round over the client's orders.
QString negotiationFlag(const Client &c, int i)
{
    // Integer division gives the round: with 5 orders, calls 0 to 4 send "S", calls 5 to 9 "N",
    // and calls 10 to 14 "S" again. An order's flag thus changes on each visit of the same client.
    return (i / c.fx->orders.size()) % 2 == 0 ? QStringLiteral("S") : QStringLiteral("N");
}

// The target price a buyer types over the loaded one: 1 % more, or 10 where there is none.
double nextTarget(const QVariant &old)
{
    // Multiplies by 101 and rounds before dividing by 100, which gives whole cents: 10 becomes
    // 10.10 and 12.50 becomes 12.63.
    return old.isNull() ? 10.0 : std::round(old.toDouble() * 101.0) / 100.0;
}

// Builds the table that runEngine walks in this order. GetListaPed stands before DeleteLista, and
// DuplicaPedido before the two methods that use up orders, so their results fill the pools. A run
// that leaves them out still works, because runFigure makes what is lacking.
QList<Method> methods()
{
    QList<Method> m;

    m.append(
        {QStringLiteral("SetObsItmPedCol"), false, false,
         [](Bench &, Client &c, int i) {
             // The item, the flag and the observation text follow from the client and the call
             // number alone, so the anchor below derives the same change from the same i.
             const Order &o = orderOf(c, i);
             const Item &it = o.items.first();
             const QString flag = negotiationFlag(c, i);
             return QJsonArray{packet({{"CDFILIAL", "string", 4},
                                       {"NRPEDCOLETA", "string", 10},
                                       {"CDFORNECED", "string", 21},
                                       {"CDREGIAO", "string", 3},
                                       {"CDPRODUTO", "string", 10},
                                       {"CDMARCA", "string", 5},
                                       {"IDITPEDPRIONEG", "string", 1},
                                       {"DSOBSRENEGOCIA", "string", 2000}},
                                      {QJsonArray{o.k.fil, o.k.nr, o.k.forn, o.k.reg, it.prod, it.marca, flag,
                                                  QStringLiteral("Observação %1-%2").arg(c.index).arg(i)}}),
                               text(QString::fromLatin1(kOperator))};
         },
         [](Bench &b, Client &c, int i, QSqlDatabase &db) {
             // Three steps in one transaction: set the item's flag, add the observation, then
             // derive the order's state from its items. The state has to come last, as it counts
             // the flags just written.
             return inTransaction(db, [&] {
                 const Order &o = orderOf(c, i);
                 const Item &it = o.items.first();
                 const QString flag = negotiationFlag(c, i);
                 const SqlParams p = itemParams(o.k, it);
                 QSqlQuery q =
                     exec(db, sql("SELECT IDITPEDPRIONEG FROM ITPEDCOLETA WHERE %1", kItemWhere), p);
                 // The item is gone, which counts as refused by another client's change.
                 if (!q.next())
                     return Kind::Conflict;
                 // Writes the flag only when it differs. With all clients on the same orders,
                 // another one may have set it already.
                 if (q.value(0).toString() != flag) {
                     SqlParams u = p;
                     u.append({QStringLiteral(":G"), flag});
                     u.append({QStringLiteral(":OP"), QString::fromLatin1(kOperator)});
                     u.append({QStringLiteral(":NOW"), QDateTime::currentDateTime()});
                     exec(db,
                          sql("UPDATE ITPEDCOLETA SET IDITPEDPRIONEG = :G, CDOPERPRIONEG = :OP, DTALTPRIONEG "
                              "= "
                              ":NOW WHERE %1",
                              kItemWhere),
                          u);
                 }
                 insertObservation(b, db, o.k, it, QStringLiteral("Observação %1-%2").arg(c.index).arg(i));
                 // Reads the order's state together with the number of its items that are in
                 // negotiation.
                 QSqlQuery s =
                     exec(db,
                          sql("SELECT IDSITUPEDCOLETA, (SELECT COUNT(*) FROM ITPEDCOLETA I WHERE "
                              "I.CDFILIAL = :F AND I.NRPEDCOLETA = :N AND I.CDFORNECED = :FO AND "
                              "I.CDREGIAO = :R AND I.IDITPEDPRIONEG = 'S') FROM PEDCOLETA WHERE %1"),
                          keyParams(o.k));
                 if (s.next()) {
                     const QString code = s.value(0).toString();
                     // Only the first letter depends on the items: "NA" becomes "SA" as soon as
                     // one item is flagged, and goes back to "NA" when none is. mid(1, 1) keeps
                     // the second letter.
                     const QString next =
                         (s.value(1).toInt() > 0 ? QStringLiteral("S") : QStringLiteral("N")) +
                         code.mid(1, 1);
                     // An unchanged state is not written, which spares the order row an update.
                     if (next != code) {
                         SqlParams u = keyParams(o.k);
                         u.append({QStringLiteral(":S"), next});
                         u.append({QStringLiteral(":NOW"), QDateTime::currentDateTime()});
                         exec(
                             db,
                             sql("UPDATE PEDCOLETA SET IDSITUPEDCOLETA = :S, DTULTALTPEDCOL = :NOW WHERE %1"),
                             u);
                     }
                 }
                 return Kind::Ok;
             });
         }});

    m.append({QStringLiteral("SetRetSituNRece"), false, false,
              [](Bench &b, Client &c, int) {
                  QList<QJsonArray> rows;
                  QStringList kinds;
                  for (const Order &o : c.fx->orders) {
                      // An order is sent as two rows, unmarked and then marked. The two words
                      // below must be added in the same step, since kinds are matched to rows by
                      // position.
                      rows << QJsonArray{o.k.fil, o.k.nr, o.k.forn, o.k.reg, QStringLiteral("N")}
                           << QJsonArray{o.k.fil, o.k.nr, o.k.forn, o.k.reg, QStringLiteral("S")};
                      kinds << QStringLiteral("original") << QStringLiteral("modified");
                  }
                  return QJsonArray{packet({{"CDFILIAL", "string", 4},
                                            {"NRPEDCOLETA", "string", 10},
                                            {"CDFORNECED", "string", 21},
                                            {"CDREGIAO", "string", 3},
                                            {"IDMARCADO", "fixed", 1}},
                                           rows, kinds),
                                    date(b.validFin, true)};
              },
              [](Bench &b, Client &c, int, QSqlDatabase &db) {
                  return inTransaction(db, [&] {
                      for (const Order &o : c.fx->orders) {
                          const SqlParams p = keyParams(o.k);
                          // No request number comes back for a missing order. The whole call is
                          // then given up, including the orders already changed in this loop.
                          if (scalar(db, sql("SELECT NRPEDIDOCOL FROM PEDCOLETA WHERE %1"), p).isNull())
                              return Kind::Conflict;
                          // An order with rows in COLEPRECO is already quoted; it is passed over,
                          // and the rest go on.
                          if (scalar(db, sql("SELECT COUNT(*) FROM COLEPRECO WHERE %1"), p).toLongLong() > 0)
                              continue;
                          SqlParams u = p;
                          u.append({QStringLiteral(":EX"), b.validFin.startOfDay()});
                          u.append({QStringLiteral(":NOW"), QDateTime::currentDateTime()});
                          exec(db,
                               sql("UPDATE PEDCOLETA SET IDSITUPEDCOLETA = 'NN', DTEXPIRAPEDCOL = :EX, "
                                   "DTULTALTPEDCOL = :NOW WHERE %1"),
                               u);
                          // The result is not used; the read is there for its cost.
                          readAddresses(db, o.k);
                      }
                      return Kind::Ok;
                  });
              }});

    m.append({QStringLiteral("GetQtdAComprar"), false, false,
              [](Bench &b, Client &c, int) {
                  QStringList products, regions, numbers, suppliers;
                  for (const Order &o : c.fx->orders) {
                      // Products are listed once, even when several orders share them, while the
                      // three lists below get one entry per order.
                      for (const Item &it : o.items)
                          if (!products.contains(it.prod))
                              products << it.prod;
                      regions << o.k.reg;
                      numbers << o.k.nr;
                      suppliers << o.k.forn;
                  }
                  return QJsonArray{text(codeList(products), true), date(b.historyEnd.addDays(1)),
                                    date(b.historyEnd.addDays(7)),  text(c.fx->orders.first().k.fil),
                                    text(codeList(regions), true),  text(codeList(numbers), true),
                                    text(codeList(suppliers), true)};
              },
              [](Bench &b, Client &c, int, QSqlDatabase &db) {
                  return inTransaction(db, [&] {
                      // The period starts on the day after the last purchase on record, so the
                      // weeks before it are covered by the history.
                      const QDate ini = b.historyEnd.addDays(1);
                      for (const Order &o : c.fx->orders) {
                          SqlParams p = keyParams(o.k);
                          // Together with :B this spans 56 days, both ends included, which is 8
                          // weeks ending on historyEnd.
                          p.append({QStringLiteral(":A"), ini.addDays(-56)});
                          p.append({QStringLiteral(":B"), ini.addDays(-1)});
                          QSqlQuery q =
                              exec(db,
                                   QStringLiteral(
                                       "SELECT I.CDPRODUTO, I.CDMARCA, (SELECT SUM(H.QTCOMPRADA) FROM "
                                       "HISTCOMPRA H WHERE H.CDFILIAL = I.CDFILIAL AND H.CDREGIAO = "
                                       "I.CDREGIAO AND H.CDPRODUTO = I.CDPRODUTO AND H.DTHISTCOMPRA >= :A "
                                       "AND H.DTHISTCOMPRA <= :B) FROM ITPEDCOLETA I WHERE I.CDFILIAL = :F "
                                       "AND I.NRPEDCOLETA = :N AND I.CDFORNECED = :FO AND I.CDREGIAO = :R"),
                                   p);
                          // Quantities are collected first and written afterwards, so that the
                          // updates do not touch ITPEDCOLETA while the query on it is being read.
                          QList<std::pair<Item, double>> quantities;
                          // The weekly average is rounded up: 100 bought in 8 weeks is 12.5 and
                          // gives 13. No purchases give a null sum and so 0, and max keeps a
                          // negative sum from giving a negative quantity.
                          while (q.next())
                              quantities.append({Item{q.value(0).toString(), q.value(1).toString()},
                                                 std::ceil(std::max(0.0, q.value(2).toDouble()) / 8.0)});
                          for (const auto &[it, qty] : quantities) {
                              SqlParams u = itemParams(o.k, it);
                              u.append({QStringLiteral(":Q"), qty});
                              u.append({QStringLiteral(":Q2"), qty});
                              exec(db,
                                   sql("UPDATE ITPEDCOLETA SET QTPRODPEDCOL = :Q, QTACOMPRAR = :Q2 WHERE %1",
                                       kItemWhere),
                                   u);
                          }
                      }
                      return Kind::Ok;
                  });
              }});

    m.append(
        {QStringLiteral("GetPrecoObjetivo"), false, false,
         [](Bench &, Client &c, int) {
             return QJsonArray{markedOrders(c.fx->orders), text(QStringLiteral("N"), true)};
         },
         [](Bench &, Client &c, int, QSqlDatabase &db) {
             return inTransaction(db, [&] {
                 // The group's lowest unit price above 0 over the orders, then the items
                 // without a target price get it, then the groups are read.
                 QHash<QString, double> lowest;
                 // Items without a target are put aside, because the lowest price is known only
                 // after the last order is read: 12 in the first order and 9 in the second must
                 // give 9 for both.
                 QList<std::pair<OrderKey, Item>> missing;
                 for (const Order &o : c.fx->orders) {
                     QSqlQuery q = exec(db,
                                        sql("SELECT CDPRODUTO, CDMARCA, VRITEMPEDCOL, VRPRECOOBJETIVO FROM "
                                            "ITPEDCOLETA WHERE %1"),
                                        keyParams(o.k));
                     while (q.next()) {
                         const double price = q.value(2).toDouble();
                         const QString prod = q.value(0).toString();
                         // A price of 0 does not compete, so an item without a price cannot become
                         // the lowest.
                         if (price > 0 && (!lowest.contains(prod) || price < lowest.value(prod)))
                             lowest.insert(prod, price);
                         // An item that gets a target here has one above 0 and is not collected
                         // again by the next call, so later calls are lighter on writes.
                         if (q.value(3).isNull() || q.value(3).toDouble() <= 0)
                             missing.append({o.k, Item{prod, q.value(1).toString()}});
                     }
                 }
                 for (const auto &[k, it] : missing) {
                     // When no order has a price for the product, its items are left without a
                     // target.
                     if (!lowest.contains(it.prod))
                         continue;
                     SqlParams u = itemParams(k, it);
                     u.append({QStringLiteral(":V"), lowest.value(it.prod)});
                     exec(db, sql("UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = :V WHERE %1", kItemWhere), u);
                 }
                 for (const Order &o : c.fx->orders) {
                     QSqlQuery q =
                         exec(db,
                              QStringLiteral("SELECT I.CDPRODUTO, MIN(I.VRPRECOOBJETIVO), "
                                             "MAX(I.IDITPEDPRIONEG), MIN(PR.NMPRODUTO) FROM ITPEDCOLETA "
                                             "I LEFT JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO "
                                             "WHERE I.CDFILIAL = :F AND I.NRPEDCOLETA = :N AND "
                                             "I.CDFORNECED = :FO AND I.CDREGIAO = :R GROUP BY "
                                             "I.CDPRODUTO"),
                              keyParams(o.k));
                     // The empty body is intended: the rows are fetched so that reading them is
                     // part of the time.
                     while (q.next()) {
                     }
                 }
                 return Kind::Ok;
             });
         }});

    // UpdItem: the target price of the product of the client's first item, changed from what
    // its screen loaded.
    const auto updProduct = [](const Client &c) { return c.fx->orders.first().items.first().prod; };
    // UpdItem sends the old price along with the new one, so a change made in between is noticed.
    // The client keeps the price it believes in `loaded`, and reload corrects it after a conflict.
    m.append(
        {QStringLiteral("UpdItem"), false, false,
         [updProduct](Bench &, Client &c, int) {
             const QString prod = updProduct(c);
             // Null when the product has no target yet; it then goes out as a JSON null, and
             // nextTarget starts at 10.
             const QVariant old = c.loaded.value(prod);
             const double next = nextTarget(old);
             // Kept for onOk, which makes it the loaded price only if the server accepts the call.
             c.pending = next;
             return QJsonArray{
                 markedOrders(c.fx->orders),
                 packet(
                     {{"CDPRODUTO", "string", 10}, {"CDMARCA", "string", 5}, {"VRPRECOOBJETIVO", "float", 0}},
                     {QJsonArray{prod, QString(), old.isNull() ? QJsonValue() : old.toDouble()},
                      QJsonArray{prod, QString(), next}},
                     {QStringLiteral("original"), QStringLiteral("modified")}, true)};
         },
         [updProduct](Bench &, Client &c, int, QSqlDatabase &db) {
             return inTransaction(db, [&] {
                 const QString prod = updProduct(c);
                 const QVariant old = c.loaded.value(prod);
                 const double next = nextTarget(old);
                 // Compares the store with what this client loaded, by the same function that
                 // reload uses. If it loaded 10 and another client has since written 10.10, the
                 // call is a conflict.
                 const QVariant now = lowestTarget(db, *c.fx, prod);
                 // First a price that appeared or vanished, then a differing one. The margin of
                 // 1e-9 allows for floating-point noise.
                 if (now.isNull() != old.isNull() ||
                     (!now.isNull() && std::fabs(now.toDouble() - old.toDouble()) > 1e-9))
                     return Kind::Conflict;
                 // The new target goes to each of the client's orders, since the price compared
                 // above is the lowest over all of them.
                 for (const Order &o : c.fx->orders) {
                     SqlParams u = keyParams(o.k);
                     u.append({QStringLiteral(":PR"), prod});
                     u.append({QStringLiteral(":V"), next});
                     exec(db, sql("UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = :V WHERE %1 AND CDPRODUTO = :PR"),
                          u);
                 }
                 c.pending = next;
                 return Kind::Ok;
             });
         },
         [updProduct](Bench &, Client &c, const QJsonValue &) { c.loaded.insert(updProduct(c), c.pending); },
         [updProduct](Bench &, Client &c, QSqlDatabase &db) {
             // Runs before the first call and after each conflict, outside the timed part.
             c.loaded.insert(updProduct(c), lowestTarget(db, *c.fx, updProduct(c)));
         }});

    m.append(
        {QStringLiteral("AutomaticoPrecoObj"), false, false,
         [](Bench &, Client &c, int i) {
             // Alternates between 1 and -1, which keeps the prices from drifting far in a long
             // run: 100 rises to 101 and falls to 99.99.
             return QJsonArray{tagged("double", i % 2 == 0 ? 1.0 : -1.0), text(QString()),
                               text(QString(20, QLatin1Char('Z'))), markedOrders(c.fx->orders)};
         },
         [](Bench &b, Client &c, int i, QSqlDatabase &db) {
             return inTransaction(db, [&] {
                 // Gives 1.01 on even calls and 0.99 on odd ones.
                 const double factor = 1.0 + (i % 2 == 0 ? 1.0 : -1.0) / 100.0;
                 // PostgreSQL rounds to a number of digits only for NUMERIC, so the product is
                 // cast there and back. SQLite's ROUND takes the floating-point value as it is.
                 const QString adjusted =
                     b.dialect == Dialect::PostgreSQL
                         ? QStringLiteral(
                               "CAST(ROUND(CAST(VRPRECOOBJETIVO * :X AS NUMERIC), 5) AS DOUBLE PRECISION)")
                         : QStringLiteral("ROUND(VRPRECOOBJETIVO * :X, 5)");
                 for (const Order &o : c.fx->orders) {
                     SqlParams u = keyParams(o.k);
                     u.append({QStringLiteral(":X"), factor});
                     // The new price is computed inside the UPDATE from the stored one, so no
                     // earlier read can be out of date. Items without a target above 0 stay as
                     // they are.
                     exec(db,
                          QStringLiteral(
                              "UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = %1 WHERE %2 AND VRPRECOOBJETIVO > 0")
                              .arg(adjusted, QLatin1String(kOrderWhere)),
                          u);
                 }
                 return Kind::Ok;
             });
         }});

    // SetAltAnalise: the unit price of the first item of one of the client's orders, changed
    // from what its screen loaded, with the history line.
    const auto altItem = [](const Client &c, int i) -> std::pair<const OrderKey &, const Item &> {
        // Hands out references into the fixture, not copies, so they hold as long as the Bench's
        // fixtures do.
        const Order &o = orderOf(c, i);
        return {o.k, o.items.first()};
    };
    m.append(
        {QStringLiteral("SetAltAnalise"), false, false,
         [altItem](Bench &, Client &c, int i) {
             const auto [k, it] = altItem(c, i);
             // The answer names no item: the client remembers which it sent.
             c.item = itemId(k, it);
             // The price this client last knew. The server gets it in the "original" row, and the
             // anchor uses it in its condition.
             const double old = c.loaded.value(itemId(k, it)).toDouble();
             // Adds one cent and rounds to whole cents: 12.5 becomes 1251 and then 12.51.
             const double next = std::round(old * 100.0 + 1.0) / 100.0;
             const QJsonArray base{k.fil, k.nr, k.forn, k.reg, it.prod, it.marca};
             QJsonArray was = base, now = base;
             // Both rows go through the same steps, so they differ in the price alone.
             for (QJsonArray *r : {&was, &now}) {
                 r->append(r == &was ? old : next);
                 r->append(QStringLiteral("Negociado"));
                 r->append(k.reg + QStringLiteral("¤¤"));
                 r->append(k.forn + QStringLiteral("¤¤"));
                 // The last three columns hold lists in text form: "¤¤" closes an entry, and "¥¥"
                 // stands between product and CDMARCA.
                 r->append(QStringLiteral("¤¤") + it.prod + QStringLiteral("¥¥") + it.marca +
                           QStringLiteral("¤¤"));
             }
             c.pending = next;
             return QJsonArray{packet({{"CDFILIAL", "string", 4},
                                       {"NRPEDCOLETA", "string", 10},
                                       {"CDFORNITMAP", "string", 21},
                                       {"CDREGITMAP", "string", 3},
                                       {"CDPRODITMAP", "string", 10},
                                       {"CDMARCITMAP", "string", 5},
                                       {"PRECOUNIT", "float", 0},
                                       {"DSJUSTITPEDCOL", "string", 100},
                                       {"COCREGIAO", "string", 35},
                                       {"COCFORNECED", "string", 63},
                                       {"COCPRODUTO", "string", 91}},
                                      {was, now}, {QStringLiteral("original"), QStringLiteral("modified")},
                                      true),
                               text(QString::fromLatin1(kOperator)),
                               text(QStringLiteral("Alteração de preço: de %s para %s"))};
         },
         [altItem](Bench &b, Client &c, int i, QSqlDatabase &db) {
             return inTransaction(db, [&] {
                 const auto [k, it] = altItem(c, i);
                 // Noted before the write, because onOk gets no other hint of which entry of
                 // `loaded` to change.
                 c.item = itemId(k, it);
                 const double old = c.loaded.value(itemId(k, it)).toDouble();
                 const double next = std::round(old * 100.0 + 1.0) / 100.0;
                 SqlParams u = itemParams(k, it);
                 u.append({QStringLiteral(":V"), next});
                 u.append({QStringLiteral(":J"), QStringLiteral("Negociado")});
                 u.append({QStringLiteral(":O"), old});
                 // The old price is part of the condition, so the check and the write are one
                 // statement and no other change can slip in between. COALESCE keeps the very
                 // first price: from 12.50 to 12.51 to 12.52, VRITEMPEDCOLORI stays 12.50. The
                 // right-hand sides see the row as it was before the update.
                 QSqlQuery w =
                     exec(db,
                          sql("UPDATE ITPEDCOLETA SET VRITEMPEDCOLORI = COALESCE(VRITEMPEDCOLORI, "
                              "VRITEMPEDCOL), VRITEMPEDCOL = :V, IDITEMPEDCOLALT = 'S', DSJUSTITPEDCOL "
                              "= :J WHERE %1 AND ABS(VRITEMPEDCOL - :O) < 0.0000001",
                              kItemWhere),
                          u);
                 // No row matched, so the price is no longer the loaded one or the item is gone.
                 if (w.numRowsAffected() != 1)
                     return Kind::Conflict;
                 // The history line is written after the price change succeeded and in the same
                 // transaction, so a refused change leaves no trace.
                 insertObservation(b, db, k, it,
                                   QStringLiteral("Alteração de preço: de %1 para %2").arg(old).arg(next));
                 readAddresses(db, k);
                 c.pending = next;
                 return Kind::Ok;
             });
         },
         [](Bench &, Client &c, const QJsonValue &) { c.loaded.insert(c.item, c.pending); },
         [](Bench &, Client &c, QSqlDatabase &db) {
             // Loads the first item of each order, because the calls move from order to order.
             for (const Order &o : c.fx->orders) {
                 const Item &it = o.items.first();
                 c.loaded.insert(itemId(o.k, it),
                                 scalar(db, sql("SELECT VRITEMPEDCOL FROM ITPEDCOLETA WHERE %1", kItemWhere),
                                        itemParams(o.k, it))
                                     .toDouble());
             }
         }});

    m.append({QStringLiteral("GetListaPed"), false, false,
              [](Bench &, Client &c, int) { return QJsonArray{markedOrders(c.fx->orders)}; },
              [](Bench &b, Client &c, int, QSqlDatabase &db) {
                  return inTransaction(db, [&] {
                      // The raw side has no reply, so the number travels to onOk through
                      // `pending`.
                      c.pending = makeList(b, db, *c.fx);
                      return Kind::Ok;
                  });
              },
              [](Bench &b, Client &c, const QJsonValue &result) {
                  // A server answer is a tagged object that holds the list number. After raw SQL
                  // the result is an unset value, and the number comes from `pending`.
                  const QString number = result.isObject()
                                             ? result.toObject().value(QStringLiteral("value")).toString()
                                             : c.pending.toString();
                  // onOk runs in the client threads, and several may add to the pool at once.
                  std::lock_guard lock(b.poolMutex);
                  b.listPool.push_back(number);
              }});

    m.append(
        {QStringLiteral("DeleteLista"), false, true,
         [](Bench &, Client &c, int i) { return QJsonArray{text(c.lists.at(static_cast<size_t>(i)), true)}; },
         [](Bench &, Client &c, int i, QSqlDatabase &db) {
             return inTransaction(db, [&] {
                 // The same clean-up of old lists as in makeList, followed by the delete of this
                 // call's list.
                 exec(db, QStringLiteral("DELETE FROM LISTAPEDIMP WHERE DTLISTAPED < :L"),
                      {{QStringLiteral(":L"), QDateTime::currentDateTime().addDays(-1)}});
                 exec(db, QStringLiteral("DELETE FROM LISTAPEDIMP WHERE NRLISTAPED = :N"),
                      {{QStringLiteral(":N"), c.lists.at(static_cast<size_t>(i))}});
                 // A list that another client has already deleted matches no row and still counts
                 // as Ok.
                 return Kind::Ok;
             });
         }});

    m.append({QStringLiteral("ErroEnvioEmail"), false, false,
              [](Bench &, Client &c, int i) {
                  const Order &o = orderOf(c, i);
                  return QJsonArray{
                      packet({{"CDFILIAL", "string", 4},
                              {"NRPEDIDOCOL", "string", 10},
                              {"CDFORNECED", "string", 21},
                              {"IDTIPOEMAILPCOL", "fixed", 1},
                              {"DSASSUNTOPEDCOL", "string", 500},
                              {"DSMENSPEDCOL", "string", 2000},
                              {"DSEMAILPEDCOL", "string", 50},
                              {"DSRETORNOEMAIL", "string", 200}},
                             {QJsonArray{o.k.fil, o.k.pedido, o.k.forn, QStringLiteral("R"),
                                         QStringLiteral("Retorno do pedido"), QStringLiteral("Corpo"),
                                         QStringLiteral("fornecedor@exemplo.com.br"),
                                         QStringLiteral("550 caixa cheia")}})};
              },
              [](Bench &b, Client &c, int i, QSqlDatabase &db) {
                  return inTransaction(db, [&] {
                      const Order &o = orderOf(c, i);
                      // A pure insert: it reads nothing first, so clients on the same orders do
                      // not depend on each other's rows here.
                      exec(db,
                           QStringLiteral(
                               "INSERT INTO ERROEMAILPEDCOL (CDFILIAL, NRPEDIDOCOL, CDFORNECED, "
                               "IDTIPOEMAILPCOL, DSASSUNTOPEDCOL, DSMENSPEDCOL, DSEMAILPEDCOL, "
                               "DSRETORNOEMAIL, CDOPERADOR, DTERROEMAIL, IDSITUERROEMAIL) VALUES (:F, :P, "
                               ":FO, 'R', :A, :B, :E, :T, :OP, %1, 'P')")
                               .arg(b.stamp(":NOW")),
                           {{QStringLiteral(":F"), o.k.fil},
                            {QStringLiteral(":P"), o.k.pedido},
                            {QStringLiteral(":FO"), o.k.forn},
                            {QStringLiteral(":A"), QStringLiteral("Retorno do pedido")},
                            {QStringLiteral(":B"), QStringLiteral("Corpo")},
                            {QStringLiteral(":E"), QStringLiteral("fornecedor@exemplo.com.br")},
                            {QStringLiteral(":T"), QStringLiteral("550 caixa cheia")},
                            {QStringLiteral(":OP"), QString::fromLatin1(kOperator)},
                            {QStringLiteral(":NOW"), QDateTime::currentDateTime()}});
                      return Kind::Ok;
                  });
              }});

    // DuplicaPedido's new orders feed the pool that SetGravaCotWeb and SetDelPedColeta use up.
    m.append({QStringLiteral("DuplicaPedido"), false, false,
              [](Bench &b, Client &c, int) {
                  // The request goes as a one-element list, and the last day of the validity is
                  // also sent as the expiry.
                  return QJsonArray{text(codeList({c.fx->request}), true), date(b.validIni), date(b.validFin),
                                    date(b.validFin)};
              },
              [](Bench &b, Client &c, int, QSqlDatabase &db) {
                  // Declared outside the transaction, so the keys are still there when its outcome
                  // is known.
                  QList<OrderKey> made;
                  const Kind k = inTransaction(db, [&] {
                      made = duplicateRequest(b, db, c.fx->request);
                      return Kind::Ok;
                  });
                  // The orders enter the pool after the commit. Keys of a transaction that failed
                  // would name orders that do not exist.
                  if (k == Kind::Ok) {
                      std::lock_guard lock(b.poolMutex);
                      b.orderPool.insert(b.orderPool.end(), made.begin(), made.end());
                  }
                  return k;
              },
              [](Bench &b, Client &, const QJsonValue &result) {
                  // Reads the rows of the packet in the server's answer. After raw SQL the result
                  // is unset, so the array is empty and nothing is added twice to what the anchor
                  // put there itself.
                  const QJsonArray rows = result.toObject()
                                              .value(QStringLiteral("value"))
                                              .toObject()
                                              .value(QStringLiteral("rows"))
                                              .toArray();
                  std::lock_guard lock(b.poolMutex);
                  for (const QJsonValue &r : rows) {
                      const QJsonArray a = r.toArray();
                      // The columns are taken by position, in the order in which OrderKey declares
                      // its members.
                      b.orderPool.push_back(OrderKey{a.at(0).toString(), a.at(1).toString(),
                                                     a.at(2).toString(), a.at(3).toString(),
                                                     a.at(4).toString()});
                  }
              }});

    m.append({QStringLiteral("SetGravaCotWeb"),
              true,
              false,
              [](Bench &b, Client &c, int i) {
                  // A call uses up one order of its own. In "same" mode the clients share the
                  // list, so they compete for each order and the later ones are expected to be
                  // refused.
                  const OrderKey &k = c.targets.at(static_cast<size_t>(i));
                  return QJsonArray{text(k.fil),
                                    text(k.nr),
                                    text(k.reg),
                                    text(k.forn),
                                    tagged("integer", b.validIni.weekNumber()),
                                    tagged("integer", b.validFin.weekNumber()),
                                    text(QStringLiteral("N"), true),
                                    text(QStringLiteral("P"))};
              },
              [](Bench &b, Client &c, int i, QSqlDatabase &db) {
                  return inTransaction(db, [&] {
                      const OrderKey &k = c.targets.at(static_cast<size_t>(i));
                      const SqlParams p = keyParams(k);
                      QSqlQuery o =
                          exec(db,
                               sql("SELECT NRPEDIDOCOL, DTINIVALPEDCOL, DTFINVALPEDCOL, IDSITUPEDCOLETA FROM "
                                   "PEDCOLETA WHERE %1"),
                               p);
                      // Only an order in state 'NA' can be quoted; `prepare` puts the orders into
                      // that state before the figure.
                      if (!o.next() || o.value(3).toString() != QLatin1String("NA"))
                          return Kind::Conflict;
                      const QVariant ini = o.value(1), fin = o.value(2);
                      // Looks for price lists with exactly this validity. runEngine places the new
                      // orders' validity three years ahead to stay away from those of the store.
                      QSqlQuery l =
                          exec(db,
                               QStringLiteral("SELECT NRLISTAPRECO, IDSTATUSLISPR FROM LISTAPRECO WHERE "
                                              "CDFILIAL = :F AND DTINIVALLISPR = :I AND DTFINVALLISPR = :E"),
                               {{QStringLiteral(":F"), k.fil},
                                {QStringLiteral(":I"), ini},
                                {QStringLiteral(":E"), fin}});
                      // Fetches whatever there is and drops it, so that the read is paid for.
                      while (l.next()) {
                      }
                      const QDateTime now = QDateTime::currentDateTime();
                      SqlParams h = p;
                      h.append({QStringLiteral(":P"), k.pedido});
                      h.append({QStringLiteral(":NOW"), now});
                      h.append({QStringLiteral(":OP"), QString::fromLatin1(kOperator)});
                      // The quotation's head row goes in before its items. Its item count is not
                      // known yet and is set by the last update.
                      exec(db,
                           QStringLiteral(
                               "INSERT INTO COTPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, "
                               "NRPEDIDOCOL, DTCOTPEDCOL, IDENTRALISPR, CDOPERADOR) VALUES (:F, :N, :FO, "
                               ":R, :P, :NOW, 'N', :OP)"),
                           h);
                      // Price rows that exist already mean a second quotation. The return leaves
                      // without a commit, so the head row just inserted is not kept.
                      if (scalar(db, sql("SELECT COUNT(*) FROM COLEPRECO WHERE %1"), p).toLongLong() > 0)
                          return Kind::Conflict;
                      QSqlQuery it =
                          exec(db,
                               sql("SELECT CDPRODUTO, CDMARCA, VRITEMPEDCOL FROM ITPEDCOLETA WHERE %1 ORDER "
                                   "BY CDPRODUTO, CDMARCA"),
                               p);
                      // The items are read to the end before numbers are taken, since the size of
                      // the block depends on their count.
                      QList<std::pair<Item, double>> items;
                      while (it.next())
                          items.append(
                              {Item{it.value(0).toString(), it.value(1).toString()}, it.value(2).toDouble()});
                      // One block of numbers for the order's items, as the method takes them.
                      qint64 next = items.isEmpty() ? 0
                                                    : b.store->takeNumbers(db, QStringLiteral("NRCOLEPRECO"),
                                                                           items.size());
                      // Numbers follow the sorted items: a block that starts at 700 gives three
                      // items 700, 701 and 702.
                      for (const auto &[item, price] : items) {
                          SqlParams c2 = itemParams(k, item);
                          c2.append({QStringLiteral(":NR"), store::numberText(next++)});
                          c2.append({QStringLiteral(":P"), k.pedido});
                          c2.append({QStringLiteral(":V"), price});
                          c2.append({QStringLiteral(":NOW"), now});
                          c2.append({QStringLiteral(":I"), ini});
                          c2.append({QStringLiteral(":E"), fin});
                          c2.append({QStringLiteral(":SI"), b.validIni.weekNumber()});
                          c2.append({QStringLiteral(":SF"), b.validFin.weekNumber()});
                          c2.append({QStringLiteral(":OP"), QString::fromLatin1(kOperator)});
                          exec(db,
                               QStringLiteral(
                                   "INSERT INTO COLEPRECO (CDFILIAL, NRCOLEPRECO, NRPEDIDOCOL, NRPEDCOLETA, "
                                   "CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, VRCOLEPRECO, DTCOLEPRECO, "
                                   "DTINIVALCOLE, DTFINVALCOLE, NRSEMINICOLE, NRSEMFINCOLE, IDENTRALISPR, "
                                   "CDOPERADOR) VALUES (:F, :NR, :P, :N, :FO, :R, :PR, :M, :V, :NOW, :I, "
                                   ":E, :SI, :SF, 'N', :OP)"),
                               c2);
                      }
                      SqlParams n = p;
                      // The number of items written; an order without items gets 0 and has taken
                      // no numbers.
                      n.append({QStringLiteral(":Q"), static_cast<int>(items.size())});
                      exec(db, sql("UPDATE COTPEDCOLETA SET QTITENSCOT = :Q, QTITENSINCONS = 0 WHERE %1"), n);
                      return Kind::Ok;
                  });
              },
              {},
              {},
              [](Bench &b, const std::vector<OrderKey> &orders) {
                  // Accepted by the supplier, every item priced and available.
                  QSqlDatabase db = b.store->connection();
                  // One transaction for all the orders of the figure, so the preparation costs one
                  // commit.
                  Transaction t(db);
                  for (const OrderKey &k : orders) {
                      // Orders from duplicateRequest arrive in state 'NN' with prices at 0, and
                      // the anchor would refuse them as they are.
                      exec(db, sql("UPDATE PEDCOLETA SET IDSITUPEDCOLETA = 'NA' WHERE %1"), keyParams(k));
                      exec(db,
                           sql("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 12.5, QTDISPPRODMARC = 10 WHERE %1"),
                           keyParams(k));
                  }
                  // The clients use connections of their own and see these changes only once they
                  // are committed.
                  t.commit();
              }});

    m.append({QStringLiteral("SetDelPedColeta"), true, false,
              [](Bench &, Client &c, int i) {
                  const OrderKey &k = c.targets.at(static_cast<size_t>(i));
                  return QJsonArray{packet({{"CDFILIAL", "string", 4},
                                            {"NRPEDCOLETA", "string", 10},
                                            {"CDFORNECED", "string", 21},
                                            {"CDREGIAO", "string", 3},
                                            {"NRPEDIDOCOL", "string", 10}},
                                           {QJsonArray{k.fil, k.nr, k.forn, k.reg, k.pedido}})};
              },
              [](Bench &, Client &c, int i, QSqlDatabase &db) {
                  return inTransaction(db, [&] {
                      const OrderKey &k = c.targets.at(static_cast<size_t>(i));
                      const SqlParams p = keyParams(k);
                      // A quoted order is not deleted.
                      if (scalar(db, sql("SELECT COUNT(*) FROM COLEPRECO WHERE %1"), p).toLongLong() > 0)
                          return Kind::Conflict;
                      // The order row goes last, after the rows in the other three tables that
                      // refer to it by the same key.
                      for (const char *table : {"OBSITPEDCOL", "ITPEDCOLETA", "LISTAPEDIMP", "PEDCOLETA"})
                          exec(db,
                               QStringLiteral("DELETE FROM %1 WHERE %2")
                                   .arg(QLatin1String(table), QLatin1String(kOrderWhere)),
                               p);
                      return Kind::Ok;
                  });
              }});
    // GetAtualizaMercadum asks the marketplace (the bench's stub, in process) for one of the
    // client's orders and writes its answer; the raw SQL side is only that last write, so its
    // ratio holds the marketplace's round trip too.
    m.append({QStringLiteral("GetAtualizaMercadum"),
              false,
              false,
              [](Bench &, Client &c, int i) {
                  const Order &o = orderOf(c, i);
                  // The auction code uses the same index as orderOf, so it belongs to the order in
                  // this row and the stub has an answer for it.
                  return QJsonArray{packet({{"CDFILIAL", "string", 4},
                                            {"CDREGIAO", "string", 3},
                                            {"CDFORNECED", "string", 21},
                                            {"NRPEDCOLETA", "string", 10},
                                            {"NRPEDIDOCOL", "string", 10},
                                            {"CDLEILAO", "string", 10}},
                                           {QJsonArray{o.k.fil, o.k.reg, o.k.forn, o.k.nr, o.k.pedido,
                                                       auctionOf(c.fx, i % c.fx->orders.size())}})};
              },
              [](Bench &, Client &c, int i, QSqlDatabase &db) {
                  return inTransaction(db, [&] {
                      const Order &o = orderOf(c, i);
                      const SqlParams p = keyParams(o.k);
                      // Counts the order first, so a missing one is a conflict rather than an
                      // update of no rows.
                      if (scalar(db, sql("SELECT COUNT(*) FROM PEDCOLETA WHERE %1"), p).toLongLong() == 0)
                          return Kind::Conflict;
                      // An order already quoted is left alone, and the call still counts as done.
                      if (scalar(db, sql("SELECT COUNT(*) FROM COTPEDCOLETA WHERE %1"), p).toLongLong() > 0 ||
                          scalar(db, sql("SELECT COUNT(*) FROM COLEPRECO WHERE %1"), p).toLongLong() > 0)
                          return Kind::Ok;
                      SqlParams u = p;
                      u.append({QStringLiteral(":NOW"), QDateTime::currentDateTime()});
                      exec(db,
                           sql("UPDATE PEDCOLETA SET IDSITUPEDCOLETA = 'NN', IDSITUENVPEDMCD = 'S', "
                               "DTULTALTPEDCOL = "
                               ":NOW WHERE %1"),
                           u);
                      SqlParams q = itemParams(o.k, o.items.first());
                      // These are the values the stub answers with, so the raw write matches what
                      // the server stores.
                      q.append({QStringLiteral(":V"), 12.5});
                      q.append({QStringLiteral(":Q"), 3.0});
                      exec(db,
                           sql("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = :V, QTDISPPRODMARC = :Q WHERE %1",
                               kItemWhere),
                           q);
                      return Kind::Ok;
                  });
              },
              {},
              {},
              {},
              [](const QJsonValue &result) {
                  // 0 (written) or 200 (already quoted); a text names what failed.
                  const QJsonObject o = result.toObject();
                  // An error text comes with status 200, so the tag of the result decides:
                  // "string" returns the text as the failure, and another type returns an empty
                  // one, which means success.
                  return o.value(QStringLiteral("type")).toString() == QLatin1String("string")
                             ? o.value(QStringLiteral("value")).toString()
                             : QString();
              }});
    return m;
}

// ---- running a figure ----------------------------------------------------------------------------

Kind serverCall(Bench &b, Client &c, const Method &m, int i, QJsonValue *result, QString *refusal)
{
    // Building the JSON happens inside the measured time, as the caller starts its clock before
    // this function.
    const QJsonObject call{{QStringLiteral("server"), QLatin1String(kServer)},
                           {QStringLiteral("method"), m.name},
                           {QStringLiteral("args"), m.args(b, c, i)}};
    const std::string body = QJsonDocument(call).toJson(QJsonDocument::Compact).toStdString();
    // Normally the connection of the last call is still open. After a loss the new connection is
    // made here, and its cost falls into this call's time.
    if (!c.http || !c.http->connected())
        c.http = std::make_unique<RawHttp>(b.port);
    const RawHttp::Reply r = c.http->exchange(RawHttp::post("/call", body, "Bearer " + b.token), 600000);
    // Status 0 means no usable answer came. Dropping the connection makes the next call open a new
    // one instead of failing again on the old one.
    if (r.status == 0 || !r.keepAlive)
        c.http.reset();
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
    if (r.status == 200) {
        *result = reply.value(QStringLiteral("result"));
        // Asked only for methods that report failures in a normal answer; a non-empty text makes
        // the call a refusal in spite of status 200.
        if (m.failure)
            if (const QString f = m.failure(*result); !f.isEmpty()) {
                *refusal = QStringLiteral("200: ") + f;
                return Kind::Other;
            }
        return Kind::Ok;
    }
    // Without a JSON body these lookups give empty texts, so a broken connection falls through to
    // Other.
    const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
    const QString code = error.value(QStringLiteral("code")).toString();
    *refusal = QStringLiteral("%1 %2: %3")
                   .arg(r.status)
                   .arg(code, error.value(QStringLiteral("message")).toString());
    // The code alone covers other database errors as well, so the word in the message is needed to
    // tell a busy store.
    if (code == QLatin1String("banco") &&
        error.value(QStringLiteral("message")).toString().contains(QLatin1String("ocupado")))
        return Kind::Busy;
    // "regra" is the code for a change refused by a rule, such as a price another client altered
    // first.
    if (code == QLatin1String("regra"))
        return Kind::Conflict;
    return Kind::Other;
}

// Takes n of a pool, refilling it through fill() while it holds fewer.
template <class T>
std::vector<T> take(Bench &b, std::deque<T> &pool, size_t n, const std::function<void()> &fill)
{
    // Tries, fills and tries again until there are enough. Each fill() must add something, or the
    // loop does not end.
    for (;;) {
        {
            // The lock covers the look and the removal but not fill(), which takes the same mutex
            // itself; std::mutex cannot be locked twice by one thread.
            std::lock_guard lock(b.poolMutex);
            if (pool.size() >= n) {
                std::vector<T> out(pool.begin(), pool.begin() + static_cast<long>(n));
                pool.erase(pool.begin(), pool.begin() + static_cast<long>(n));
                return out;
            }
        }
        fill();
    }
}

// Sets up the clients, gets the orders or lists they will use up, starts one thread per client
// behind a latch, and summarises the samples. `rawSql` chooses between the anchor and the server;
// the preparation is the same for both, so the two figures are comparable.
Figure runFigure(Bench &b, const Method &m, int clients, bool same, bool rawSql)
{
    const size_t calls = static_cast<size_t>(b.opt.calls);
    std::vector<Client> cs(static_cast<size_t>(clients));
    for (int c = 0; c < clients; ++c) {
        cs[static_cast<size_t>(c)].index = c;
        // In "same" mode all clients get the first fixture. Otherwise there must be at least as
        // many fixtures as clients, which runEngine checks beforehand.
        cs[static_cast<size_t>(c)].fx = &b.fixtures.at(same ? 0 : c);
    }
    // The connection of the calling thread, used for the preparation; the client threads get their
    // own.
    QSqlDatabase mainDb = b.store->connection();
    if (m.usesPool) {
        // Counts the fills, so that successive ones copy the requests of different fixtures in
        // turn.
        long refill = 0;
        const auto fill = [&] {
            Transaction t(mainDb);
            const QList<OrderKey> made = duplicateRequest(
                b, mainDb, b.fixtures.at(static_cast<int>(refill++ % b.fixtures.size())).request);
            // Committed before the keys enter the pool, so a client that takes one finds the order
            // in the store.
            t.commit();
            std::lock_guard lock(b.poolMutex);
            b.orderPool.insert(b.orderPool.end(), made.begin(), made.end());
        };
        // 8 clients with 20 calls need 160 orders when they work apart. On the same orders 20 are
        // enough, as each client goes through the same list.
        const std::vector<OrderKey> all = take(b, b.orderPool, same ? calls : calls * cs.size(), fill);
        if (m.prepare)
            m.prepare(b, all);
        // Cuts the list into slices without overlap: with 20 calls, client 2 gets entries 40 to
        // 59.
        for (size_t c = 0; c < cs.size(); ++c)
            cs[c].targets = same ? all
                                 : std::vector<OrderKey>(all.begin() + static_cast<long>(c * calls),
                                                         all.begin() + static_cast<long>((c + 1) * calls));
    }
    if (m.usesLists) {
        long refill = 0;
        // Each round makes one list, so an empty pool takes as many rounds as lists are needed.
        const auto fill = [&] {
            Transaction t(mainDb);
            const QString n =
                makeList(b, mainDb, b.fixtures.at(static_cast<int>(refill++ % b.fixtures.size())));
            t.commit();
            std::lock_guard lock(b.poolMutex);
            b.listPool.push_back(n);
        };
        // The same counting and slicing as for the orders above, here with list numbers.
        const std::vector<QString> all = take(b, b.listPool, same ? calls : calls * cs.size(), fill);
        for (size_t c = 0; c < cs.size(); ++c)
            cs[c].lists = same ? all
                               : std::vector<QString>(all.begin() + static_cast<long>(c * calls),
                                                      all.begin() + static_cast<long>((c + 1) * calls));
    }

    // One entry per thread, sized beforehand, so the threads record without a lock.
    std::vector<std::vector<std::pair<double, Kind>>> samples(cs.size());
    std::vector<QString> refusals(cs.size());
    // Counts the clients and this thread, so the clients stay blocked until the start time is set.
    std::latch ready(clients + 1);
    std::atomic<Clock::rep> startAt{0};
    // Must be called after the latch has opened, because startAt is 0 before.
    const auto deadline = [&] {
        return Clock::time_point(Clock::duration(startAt.load())) +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(b.opt.maxSeconds));
    };
    std::vector<std::thread> threads;
    for (size_t t = 0; t < cs.size(); ++t)
        threads.emplace_back([&, t] {
            Client &c = cs[t];
            // Taken inside the thread, because Qt allows a database connection to be used only by
            // the thread that created it.
            QSqlDatabase db = b.store->connection();
            // A first statement before the latch keeps the cost of opening the connection out of
            // the samples.
            exec(db, QStringLiteral("SELECT 1"));
            if (!rawSql)
                c.http = std::make_unique<RawHttp>(b.port);
            // The client reads its starting values before the race begins, still untimed.
            if (m.reload)
                m.reload(b, c, db);
            ready.arrive_and_wait();
            auto &mine = samples[t];
            // The deadline is tested before a call, so a slow call may end after it and is still
            // counted.
            for (size_t i = 0; i < calls && Clock::now() < deadline(); ++i) {
                const int at = static_cast<int>(i);
                QJsonValue result;
                QString refusal;
                const auto t0 = Clock::now();
                const Kind k = rawSql ? m.anchor(b, c, at, db) : serverCall(b, c, m, at, &result, &refusal);
                // The time is taken right after the call; the bookkeeping below does not enter the
                // sample, though it does enter the wall time.
                mine.emplace_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), k);
                // Runs for both sides; the raw side passes a result that was never set.
                if (k == Kind::Ok && m.onOk)
                    m.onOk(b, c, result);
                // Keeps the first refusal of this client. Raw SQL has no message, so a fixed mark
                // stands in for it.
                if (k != Kind::Ok && refusals[t].isEmpty())
                    refusals[t] = rawSql ? QStringLiteral("(sql)") : refusal;
                // Without this the client would keep sending its outdated price and be refused on
                // each further call.
                if (k == Kind::Conflict && m.reload)
                    m.reload(b, c, db);
            }
        });
    // The clock starts when every client is connected; the latch publishes it to them.
    const auto start = Clock::now();
    // Stored before this thread arrives at the latch, so no client can pass it and still read 0.
    startAt = start.time_since_epoch().count();
    ready.arrive_and_wait();
    for (auto &t : threads)
        t.join();
    // The duration reaches to the end of the slowest client, and the rates are computed with it.
    Figure f = summarise(samples, std::chrono::duration<double>(Clock::now() - start).count());
    // Takes the first text that came from the server and skips the mark of the raw side.
    for (const QString &r : refusals)
        if (!r.isEmpty() && r != QLatin1String("(sql)")) {
            f.firstRefusal = r;
            break;
        }
    return f;
}

// Written as busy/conflict/other, for example "0/3/1".
QString refusedText(const Figure &f)
{
    return QStringLiteral("%1/%2/%3").arg(f.busy).arg(f.conflict).arg(f.other);
}

void printHeader()
{
    std::printf("\n%-19s %3s %-8s | %6s %8s %9s %9s %-11s | %8s %9s %9s %-9s | %6s\n", "method", "cl",
                "orders", "calls", "calls/s", "p50 ms", "p99 ms", "refused b/c/o", "sql/s", "p50 ms",
                "p99 ms", "refused", "x sql");
}

// Prints one line with the server's figure `s` on the left and the raw SQL's figure `a` on the
// right. The last column is 0 when the server made no calls, which avoids a division by zero.
void printRow(const QString &method, int clients, bool same, const Figure &s, const Figure &a)
{
    std::printf("%-19s %3d %-8s | %6ld %8.1f %9.2f %9.2f %-13s | %8.1f %9.2f %9.2f %-9s | %6.2f\n",
                qPrintable(method), clients, same ? "same" : "distinct", s.calls, s.rate(), s.p50, s.p99,
                qPrintable(refusedText(s)), a.rate(), a.p50, a.p99, qPrintable(refusedText(a)),
                s.rate() > 0 ? a.rate() / s.rate() : 0.0);
    if (!s.firstRefusal.isEmpty())
        std::printf("    first refusal: %s\n", qPrintable(s.firstRefusal.left(160)));
    // Shows each row as soon as it is measured, even when the output goes to a file or a pipe.
    std::fflush(stdout);
}

// ---- the login flood ----------------------------------------------------------------------------

struct Writer
{
    // `refused` counts each status other than 200, so the calls in `errors500` are contained in
    // it.
    long calls = 0, errors500 = 0, refused = 0;
    double p50 = 0, p99 = 0;
};

// Measures the same writer twice, first alone and then beside 40 login clients, so the second row
// can be read against the first. Both request bodies are built once and shared by the threads,
// which only read them.
void loginFlood(Bench &b)
{
    const std::string loginBody =
        QJsonDocument(QJsonObject{{QStringLiteral("operador"), QLatin1String(kOperator)},
                                  {QStringLiteral("senha"), QLatin1String(kPassword)}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    // The list number is fixed, so the writer can repeat the call as often as it likes without
    // drawing on the pool.
    const std::string writeBody =
        QJsonDocument(
            QJsonObject{{QStringLiteral("server"), QLatin1String(kServer)},
                        {QStringLiteral("method"), QStringLiteral("DeleteLista")},
                        {QStringLiteral("args"), QJsonArray{text(QStringLiteral("99999999"), true)}}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    const auto writer = [&](std::atomic<bool> &stop) {
        Writer w;
        std::vector<double> ms;
        auto conn = std::make_unique<RawHttp>(b.port);
        while (!stop.load()) {
            // A reconnect happens before the clock starts, so the samples do not contain it here.
            if (!conn->connected())
                conn = std::make_unique<RawHttp>(b.port);
            const auto t0 = Clock::now();
            const auto r = conn->exchange(RawHttp::post("/call", writeBody, "Bearer " + b.token), 600000);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            // Adds 1 or 0; a 500 is counted on this line and again on the next.
            w.errors500 += r.status == 500;
            w.refused += r.status != 200;
            if (r.status == 0 || !r.keepAlive)
                conn = std::make_unique<RawHttp>(b.port);
        }
        std::sort(ms.begin(), ms.end());
        w.calls = static_cast<long>(ms.size());
        if (!ms.empty()) {
            w.p50 = ms[ms.size() / 2];
            w.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        }
        return w;
    };
    // Runs the writer beside the given number of login clients for floodSeconds and hands back the
    // login counts through `logins`. With 0 clients it gives the baseline.
    const auto timed = [&](int loginClients, std::array<long, 4> &logins) {
        std::atomic<bool> stop{false};
        std::atomic<long> ok{0}, full{0}, failed500{0}, other{0};
        std::vector<std::thread> flood;
        for (int i = 0; i < loginClients; ++i)
            flood.emplace_back([&] {
                // A login client has its own connection and keeps it for as long as the server
                // does.
                auto conn = std::make_unique<RawHttp>(b.port);
                while (!stop.load()) {
                    if (!conn->connected())
                        conn = std::make_unique<RawHttp>(b.port);
                    const auto r = conn->exchange(RawHttp::post("/login", loginBody), 600000);
                    // 503 is kept apart from 500, so that a server turning logins away is not
                    // mistaken for one that fails.
                    if (r.status == 200)
                        ++ok;
                    else if (r.status == 503)
                        ++full;
                    else if (r.status == 500)
                        ++failed500;
                    else
                        ++other;
                    if (r.status == 0 || !r.keepAlive)
                        conn = std::make_unique<RawHttp>(b.port);
                }
            });
        Writer w;
        // The writer has its own thread, which leaves this one free to end the run. Its result is
        // read after the join.
        std::thread wt([&] { w = writer(stop); });
        // The figure lasts floodSeconds of the writer's own calls.
        std::this_thread::sleep_for(std::chrono::duration<double>(b.opt.floodSeconds));
        // Ends the writer and the logins alike. Each finishes its current request, so the run can
        // last a little longer than asked.
        stop = true;
        wt.join();
        for (auto &t : flood)
            t.join();
        // Read after the joins, when the counters no longer change.
        logins = {ok.load(), full.load(), failed500.load(), other.load()};
        return w;
    };
    std::array<long, 4> none{}, logins{};
    const Writer alone = timed(0, none);
    const Writer flooded = timed(40, logins);
    std::printf(
        "\nlogin flood (40 clients logging in with the right password; the writer calls DeleteLista), "
        "%.0f s each\n",
        b.opt.floodSeconds);
    std::printf("%-24s %7s %9s %9s %8s %8s\n", "", "calls", "p50 ms", "p99 ms", "500s", "refused");
    std::printf("%-24s %7ld %9.2f %9.2f %8ld %8ld\n", "writer alone", alone.calls, alone.p50, alone.p99,
                alone.errors500, alone.refused);
    std::printf("%-24s %7ld %9.2f %9.2f %8ld %8ld\n", "writer beside the flood", flooded.calls, flooded.p50,
                flooded.p99, flooded.errors500, flooded.refused);
    std::printf("logins: %ld answered 200, %ld 503 (queue full), %ld 500, %ld other\n", logins[0], logins[1],
                logins[2], logins[3]);
    std::fflush(stdout);
}

// ---- setup --------------------------------------------------------------------------------------

bool runProcess(const QString &exe, const QStringList &args, const QProcessEnvironment &env, QString *output)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Error messages end up in the same text as the normal output, which the callers print when
    // the step fails.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, args);
    // waitForFinished is also false when the program could not be started. The limit is one hour,
    // since a large store takes long to create.
    const bool ok =
        p.waitForFinished(3600 * 1000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    *output = QString::fromLocal8Bit(p.readAll());
    // After a timeout the child may still be running, so it is stopped before its QProcess goes
    // out of scope.
    if (!ok)
        sup::test::stopChild(p);
    return ok;
}

// Passes the password to the process that creates the demo store, so that the later login with
// kPassword matches it.
QProcessEnvironment demoEnv()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SUP_DEMO_PASSWORD"), QLatin1String(kPassword));
    return env;
}

QList<Fixture> chooseFixtures(QSqlDatabase &db, int count, int perClient)
{
    QList<Fixture> out;
    // Orders with rows in COLEPRECO and orders without items are left out. Sorting by request
    // first puts the orders of one request next to each other, which the loop below depends on.
    QSqlQuery q = exec(
        db, QStringLiteral("SELECT P.NRPEDIDOCOL, P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO FROM "
                           "PEDCOLETA P WHERE NOT EXISTS (SELECT 1 FROM COLEPRECO C WHERE C.CDFILIAL = "
                           "P.CDFILIAL AND C.NRPEDCOLETA = P.NRPEDCOLETA AND C.CDFORNECED = P.CDFORNECED "
                           "AND C.CDREGIAO = P.CDREGIAO) AND EXISTS (SELECT 1 FROM ITPEDCOLETA I WHERE "
                           "I.CDFILIAL = P.CDFILIAL AND I.NRPEDCOLETA = P.NRPEDCOLETA AND I.CDFORNECED = "
                           "P.CDFORNECED AND I.CDREGIAO = P.CDREGIAO) ORDER BY P.NRPEDIDOCOL, P.CDFILIAL, "
                           "P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO"));
    Fixture cur;
    while (q.next() && out.size() < count) {
        const OrderKey k{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toString(), q.value(0).toString()};
        // A new request begins: the one just finished is kept if it has enough orders and dropped
        // if not. With 5 per client, a request with 7 gives its first five and one with 3 gives
        // nothing. The first row compares with an empty fixture, which is too short to be kept.
        if (k.pedido != cur.request) {
            if (cur.orders.size() >= perClient)
                out << cur;
            cur = Fixture{k.pedido, {}};
        }
        if (cur.orders.size() < perClient)
            cur.orders << Order{k, {}};
    }
    // The last request is not followed by a change, so it is checked once more here, unless enough
    // have been found.
    if (out.size() < count && cur.orders.size() >= perClient)
        out << cur;
    // Ends the query, which may have been left half-way, before the item queries run on the same
    // connection.
    q.finish();
    for (Fixture &f : out)
        for (Order &o : f.orders)
            o.items = itemsOf(db, o.k);
    return out;
}

// One of sqlitePath and pgConnInfo is empty, and that decides the engine. Returns 0 after a full
// run and 1 when the setup fails. Once the server has been started, failures are carried in
// `code`, so that the end of the function is reached and the server is stopped.
int runEngine(const Options &opt, const QString &engine, const QString &sqlitePath, const QString &pgConnInfo,
              const QString &workDir)
{
    std::printf(
        "\n=== %s, %s demo store, %d calls per client and figure (at most %.0f s), %d orders per client\n",
        qPrintable(engine), qPrintable(opt.size), opt.calls, opt.maxSeconds, opt.orders);
    std::fflush(stdout);
    auto st = store::Store::open(store::StoreSettings::from(sqlitePath, pgConnInfo));
    Bench b;
    b.opt = opt;
    b.store = st.get();
    b.dialect = st->dialect();
    QSqlDatabase db = st->connection();
    int maxClients = 1;
    for (int n : opt.clients)
        maxClients = std::max(maxClients, n);
    // One fixture for each client of the largest figure; smaller figures use the first ones.
    b.fixtures = chooseFixtures(db, maxClients, opt.orders);
    if (b.fixtures.size() < maxClients) {
        std::fprintf(stderr, "bench_writes: the store has %lld requests with %d unquoted orders, %d needed\n",
                     static_cast<long long>(b.fixtures.size()), opt.orders, maxClients);
        return 1;
    }
    // The purchase history decides which weeks GetQtdAComprar asks about. If it gives no valid
    // date, today takes its place.
    b.historyEnd = dateFromSql(scalar(db, QStringLiteral("SELECT MAX(DTHISTCOMPRA) FROM HISTCOMPRA")));
    if (!b.historyEnd.isValid())
        b.historyEnd = QDate::currentDate();
    // New orders get a validity far from the store's price lists.
    b.validIni = QDate::currentDate().addYears(3);
    // Moves back to the Monday of that week: dayOfWeek() is 3 on a Wednesday, so 1 - 3 goes back
    // two days. The last day is then the Sunday, and both have the same week number.
    b.validIni = b.validIni.addDays(1 - b.validIni.dayOfWeek());
    b.validFin = b.validIni.addDays(6);

    const QString log = QDir(workDir).filePath(engine + QStringLiteral("-server.log"));
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"),     QStringLiteral("--max-per-address"),
                     QStringLiteral("4000"),   QStringLiteral("--log"), log};
    // Built from the fixtures, so it knows exactly the codes the calls will ask for. It lives to
    // the end of the function and so outlasts the server that calls it.
    const MarketplaceStub marketplace(marketplaceAnswers(b.fixtures));
    const int marketPort = marketplace.port();
    if (marketPort <= 0) {
        std::fprintf(stderr, "bench_writes: the marketplace stub did not start\n");
        return 1;
    }
    args << QStringLiteral("--marketplace-url") << QStringLiteral("http://127.0.0.1:%1").arg(marketPort);
    // Server and bench open the same store, which lets the raw SQL work on the very rows the
    // server changes.
    args << (sqlitePath.isEmpty() ? QStringList{QStringLiteral("--pg"), pgConnInfo}
                                  : QStringList{QStringLiteral("--sqlite"), sqlitePath});
    QProcess server;
    // Nothing reads the server's pipes while the clients run.
    server.setStandardOutputFile(QProcess::nullDevice());
    // Goes to a file, because a full pipe that nobody empties would block the server.
    server.setStandardErrorFile(log + QStringLiteral(".err"));
    server.start(QStringLiteral(SUP_SERVER_EXE), args);
    const QRegularExpression re(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)"));
    // The server writes its address into its log once it listens.
    for (int i = 0; i < 600 && b.port == 0 && server.state() != QProcess::NotRunning; ++i) {
        // Waits 50 ms but returns at once if the server ends. It also keeps state() up to date, as
        // no event loop is running here. 600 rounds make 30 s at most.
        server.waitForFinished(50);
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            if (const auto m = re.match(QString::fromUtf8(f.readAll())); m.hasMatch())
                b.port = m.captured(1).toInt();
    }
    int code = 0;
    if (b.port == 0) {
        std::fprintf(stderr, "bench_writes: the server did not start\n");
        code = 1;
    } else {
        // One login is enough: all clients and the writer of the flood send the same token.
        RawHttp login(b.port);
        const auto r = login.exchange(
            RawHttp::post("/login", QStringLiteral(R"({"operador":"%1","senha":"%2"})")
                                        .arg(QLatin1String(kOperator), QLatin1String(kPassword))
                                        .toStdString()));
        b.token = QJsonDocument::fromJson(QByteArray::fromStdString(r.body))
                      .object()
                      .value(QStringLiteral("token"))
                      .toString()
                      .toStdString();
        // An answer without a token, whatever its status, counts as a refused login.
        if (b.token.empty()) {
            std::fprintf(stderr, "bench_writes: login refused (HTTP %d)\n", r.status);
            code = 1;
        }
    }
    if (code == 0) {
        printHeader();
        for (const Method &m : methods()) {
            // An empty --methods runs the whole table, and upper or lower case makes no
            // difference.
            if (!opt.methods.isEmpty() && !opt.methods.contains(m.name, Qt::CaseInsensitive))
                continue;
            for (int clients : opt.clients)
                for (const QString &mode : opt.modes) {
                    const bool same = mode == QLatin1String("same");
                    // The server's figure comes first and the raw SQL follows on the store it left
                    // behind. The clients load their values anew at the start of each.
                    const Figure s = runFigure(b, m, clients, same, false);
                    const Figure a = runFigure(b, m, clients, same, true);
                    printRow(m.name, clients, same, s, a);
                }
        }
        if (opt.flood)
            loginFlood(b);
    }
    // Reached after failures too, so no server process is left running.
    sup::test::stopChild(server, 30000);
    return code;
}

// A throwaway PostgreSQL cluster for the run, stopped by its process id.
struct PgCluster
{
    // `dir` is filled in after a successful start, so a cluster that never ran is not stopped.
    QString dir, connInfo;
    ~PgCluster()
    {
        if (dir.isEmpty())
            return;
        QString out;
        // The output is collected but not used, since a destructor has nobody to report to.
        runProcess(QStringLiteral(SUP_SOURCE_DIR "/scripts/pg-test-cluster"), {QStringLiteral("stop"), dir},
                   QProcessEnvironment::systemEnvironment(), &out);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options opt;
    if (!parseOptions(app.arguments(), opt))
        return 2;
    // Holds the logs, the copy of the store and the cluster. It is declared outside the loop, so
    // it is removed after the cluster inside it has been stopped.
    QTemporaryDir work;
    // The cluster runs as the postgres user when the bench runs as root: it must reach its folder.
    QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                           QFileDevice::ExeOther);
    int code = 0;
    // The engines run one after the other, and their results are combined in `code`: one that
    // fails in its run does not keep the next from being measured.
    for (const QString &engine : opt.engines) {
        QString out;
        if (engine == QLatin1String("sqlite")) {
            const QString base =
                QDir(opt.storeDir).absoluteFilePath(QStringLiteral("bench-writes-%1.sqlite").arg(opt.size));
            // An existing store of this size is used again, so only the first run pays for
            // creating it.
            if (!QFileInfo::exists(base)) {
                std::printf("creating the %s demo store %s ...\n", qPrintable(opt.size), qPrintable(base));
                std::fflush(stdout);
                if (!runProcess(QStringLiteral(SUP_SERVER_EXE),
                                {QStringLiteral("--init-store"), QStringLiteral("--demo"),
                                 QStringLiteral("--size"), opt.size, QStringLiteral("--sqlite"), base},
                                demoEnv(), &out)) {
                    std::fprintf(stderr, "bench_writes: store not created: %s\n", qPrintable(out));
                    // Removes a half-made file; the next run would otherwise find it and take it
                    // for a complete store.
                    QFile::remove(base);
                    return 1;
                }
            }
            // The run changes the store: it works on a copy.
            const QString copy = work.filePath(QStringLiteral("store.sqlite"));
            // QFile::copy does not overwrite, so a copy from an earlier round has to go first.
            QFile::remove(copy);
            if (!QFile::copy(base, copy)) {
                std::fprintf(stderr, "bench_writes: cannot copy %s\n", qPrintable(base));
                return 1;
            }
            code |= runEngine(opt, engine, copy, {}, work.path());
        } else if (engine == QLatin1String("pg")) {
            // Its destructor stops the cluster at the end of this block and also on each
            // `continue` below.
            PgCluster pg;
            const QString dir = work.filePath(QStringLiteral("pg"));
            if (!runProcess(QStringLiteral(SUP_SOURCE_DIR "/scripts/pg-test-cluster"),
                            {QStringLiteral("start"), dir, QStringLiteral("0")},
                            QProcessEnvironment::systemEnvironment(), &out)) {
                std::fprintf(stderr, "bench_writes: no PostgreSQL cluster: %s\n", qPrintable(out));
                code |= 1;
                continue;
            }
            // Set right after the start, so that each failure from here on stops the cluster.
            pg.dir = dir;
            // The script may print other lines first; its last one is the connection text.
            const QString server = out.trimmed().split(QLatin1Char('\n')).constLast();
            // PostgreSQL accepts an encoding or a collation other than the template's only with
            // template0.
            const std::string err = sup::test::pgAdminExec(
                server.toStdString(),
                "CREATE DATABASE bench ENCODING 'UTF8' LC_COLLATE 'C' TEMPLATE template0");
            if (!err.empty()) {
                std::fprintf(stderr, "bench_writes: %s\n", err.c_str());
                code |= 1;
                continue;
            }
            // Works on a copy, as replace() changes the string it is called on. Only the database
            // name differs from the administrative connection.
            pg.connInfo =
                QString(server).replace(QStringLiteral("dbname=postgres"), QStringLiteral("dbname=bench"));
            std::printf("creating the %s demo store on PostgreSQL ...\n", qPrintable(opt.size));
            std::fflush(stdout);
            if (!runProcess(QStringLiteral(SUP_SERVER_EXE),
                            {QStringLiteral("--init-store"), QStringLiteral("--demo"),
                             QStringLiteral("--size"), opt.size, QStringLiteral("--pg"), pg.connInfo},
                            demoEnv(), &out)) {
                std::fprintf(stderr, "bench_writes: store not created: %s\n", qPrintable(out));
                code |= 1;
                continue;
            }
            code |= runEngine(opt, engine, {}, pg.connInfo, work.path());
        } else {
            std::fprintf(stderr, "bench_writes: unknown engine %s (sqlite, pg)\n", qPrintable(engine));
            // Sets another bit than the failures above, so an unknown engine together with a
            // failed run gives 3. The remaining engines still run.
            code |= 2;
        }
    }
    return code;
}
