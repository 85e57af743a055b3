// The writing methods that take long lists, on the large demo store through the real dispatcher
// (in-process transport, no HTTP), beside the same change written by hand in SQL in one
// transaction on the same store (the anchor): SetDelPedColeta of 300 orders, GetPrecoObjetivo
// and AutomaticoPrecoObj over 300 marked orders, GetQtdAComprar of 300 orders with a product
// list of 1, 2, 4 and 8 MB of text; and the product list alone split at each size. Each figure
// is the median of a few runs, each run on orders of its own. Prints; asserts nothing.
//
//   bench_listcalls [STORE [ORDERS]]   (ORDERS per call, 300 by default; STORE by default: bench-large.sqlite
//   in the working folder, created with
//                              the large demo data when absent, and kept as STORE.orig). The
//                              store is changed (orders deleted, prices written): use a copy.
#include "core/packet.h"
#include "net/checkresult.h"
#include "net/netconnection.h"
#include "rdm/inprocesstransport.h"
#include "rdm/lists.h"
#include "store/demo.h"
#include "store/store.h"
#include "wire/catalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace sup;

namespace {

// Given to generateDemo when the store is created and used again for the DEMO login, so a store
// named on the command line must have been made with this same password.
const char *kPassword = "bench-senha";
// Both the number of orders per call and the step by which main moves its offset. It is settled
// from the arguments before any order is read, because ordersAt also uses it as its LIMIT.
int kOrders = 300;
// An odd number, so that the median is a figure that was really measured: of 5 runs, the third
// smallest.
constexpr int kRuns = 5;

// Works on its own copy, so the caller's runs keep their order. With an even count it takes the
// upper of the two middle values (index 2 of 4), and with no runs it gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Wall-clock time around f alone. Whatever the caller prepares before building the lambda stays
// out of the figure, and dividing nanoseconds by 1e6 keeps the fractions of a millisecond.
double msOf(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The first four texts form the order's key, used by keyTable and inK; ped (NRPEDIDOCOL) is only
// carried along into the packet.
struct Order
{
    QString fil, nr, forn, reg, ped;
};

// Unquoted orders with items, kOrders at a time from offset.
QList<Order> ordersAt(QSqlDatabase &db, int offset)
{
    // An order counts as unquoted when no COLEPRECO row has its four key columns. The fixed ORDER
    // BY is what turns LIMIT and OFFSET into successive pages; past the end the list comes back
    // short or empty.
    QSqlQuery q =
        exec(db,
             QStringLiteral("SELECT P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO, P.NRPEDIDOCOL FROM "
                            "PEDCOLETA P WHERE NOT EXISTS (SELECT 1 FROM COLEPRECO C WHERE C.CDFILIAL = "
                            "P.CDFILIAL AND C.NRPEDCOLETA = P.NRPEDCOLETA AND C.CDFORNECED = P.CDFORNECED "
                            "AND C.CDREGIAO = P.CDREGIAO) ORDER BY P.NRPEDCOLETA LIMIT :L OFFSET :O"),
             {{QStringLiteral(":L"), kOrders}, {QStringLiteral(":O"), offset}});
    QList<Order> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toString(), q.value(4).toString()});
    return out;
}

DataPacket orderPacket(const QList<Order> &orders)
{
    // Values are matched to fields by position, so each row below must list them in the same order
    // as the field names here. IDMARCADO is "S" in every row, which marks all the orders sent.
    DataPacket p;
    for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL", "IDMARCADO"})
        p.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 21});
    for (const Order &o : orders)
        p.rows.append({Variant(o.fil), Variant(o.nr), Variant(o.forn), Variant(o.reg), Variant(o.ped),
                       Variant(QStringLiteral("S"))});
    return p;
}

// The orders in a temporary table with their key, for the hand-written changes.
void keyTable(QSqlDatabase &db, const QList<Order> &orders)
{
    // A temporary table lives as long as its connection, and the runs share one, so the table of
    // the previous run has to go first. The primary key has the column order that inK compares,
    // and it does not admit the same order twice.
    execDirect(db, QStringLiteral("DROP TABLE IF EXISTS temp.K"));
    execDirect(db, QStringLiteral(
                       "CREATE TEMP TABLE K (F TEXT, N TEXT, FO TEXT, R TEXT, PRIMARY KEY (F, N, FO, R))"));
    for (const Order &o : orders)
        exec(db, QStringLiteral("INSERT INTO temp.K VALUES (:F, :N, :FO, :R)"),
             {{QStringLiteral(":F"), o.fil},
              {QStringLiteral(":N"), o.nr},
              {QStringLiteral(":FO"), o.forn},
              {QStringLiteral(":R"), o.reg}});
}

// Filling temp.K, the optional before step and the statements all run inside one transaction and
// inside the timed span, so the hand figure includes the cost of handing over the order keys.
double byHand(store::Store &st, const QList<Order> &orders, const std::function<void(QSqlDatabase &)> &before,
              const QStringList &statements)
{
    return msOf([&] {
        st.inTransaction([&](QSqlDatabase &db) {
            keyTable(db, orders);
            if (before)
                before(db);
            for (const QString &s : statements) {
                QSqlQuery q = exec(db, s);
                // SQLite computes the rows of a SELECT as they are fetched. Reading to the end
                // makes the figure cover the whole result; for an UPDATE or DELETE the loop ends
                // at once.
                while (q.next()) {
                }
            }
        });
    });
}

// The order key of table or alias a is one of temp.K.
QString inK(const char *a)
{
    // The single arg fills all four places of %1, so inK("X") compares X.CDFILIAL, X.NRPEDCOLETA
    // and so on. Statements with an alias must pass that alias; the UPDATE and DELETE statements
    // pass the table name.
    return QStringLiteral("(%1.CDFILIAL, %1.NRPEDCOLETA, %1.CDFORNECED, %1.CDREGIAO) IN (SELECT F, N, FO, R "
                          "FROM temp.K)")
        .arg(QLatin1String(a));
}

// "_P1   _P2   ..." of the store's products (each at most once), padded with blanks to bytes.
QString productList(QSqlDatabase &db, qsizetype bytes)
{
    QStringList codes;
    QSqlQuery q = exec(db, QStringLiteral("SELECT CDPRODUTO FROM PRODUTO ORDER BY CDPRODUTO LIMIT 20000"));
    while (q.next())
        codes << q.value(0).toString();
    // Width of one entry, with the underscore. For 1 MB and 20000 codes it is 1048576 / 20000 = 52
    // characters, for 8 MB it is 419. The inner max avoids dividing by zero without products, and
    // the outer one keeps entries at least 12 wide.
    const qsizetype each = std::max<qsizetype>(bytes / std::max<qsizetype>(codes.size(), 1), 12);
    QString out;
    out.reserve(bytes + each);
    for (const QString &c : codes) {
        out += QLatin1Char('_') + c;
        // With a width of 52, a code of 10 characters gets 41 blanks. A code too long for the
        // width gets none, as the max stops the count from going negative.
        out += QString(std::max<qsizetype>(each - c.size() - 1, 0), QLatin1Char(' '));
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bench-large.sqlite");
    // toInt gives 0 for text that is not a number, which the max turns into 1.
    if (argc > 2)
        kOrders = std::max(1, QString::fromLocal8Bit(argv[2]).toInt());
    if (!QFileInfo::exists(path)) {
        std::printf("creating the large demo store %s ...\n", path.toLocal8Bit().constData());
        std::fflush(stdout);
        auto st = store::Store::open(store::StoreSettings::from(path, {}));
        store::DemoOptions o;
        o.size = store::DemoOptions::Size::Large;
        o.demoPassword = QString::fromLatin1(kPassword);
        const store::DemoReport r = store::generateDemo(*st, o);
        std::printf("  %lld orders, %lld items in %lld ms\n", r.orders, r.items, r.milliseconds);
        // Moves what is still in the write-ahead log into the main file and empties the log. The
        // copy below takes only the main file, so without this it could miss the newest data.
        execDirect(st->connection(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // Closes the store before its file is copied. QFile::copy does not overwrite, so a .orig
        // that is already there stays as it is.
        st.reset();
        // The runs change the store: the new one is kept as it was made, for the next run.
        QFile::copy(path, path + QStringLiteral(".orig"));
    }
    auto st = store::Store::open(store::StoreSettings::from(path, {}));
    QSqlDatabase db = st->connection();
    std::printf("store: %lld orders, %lld items\n",
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA")).toLongLong(),
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA")).toLongLong());
    rdm::InProcessServer server(*st);
    TNetConnection net;
    net.setTransport(server.transport());
    net.login(QStringLiteral("DEMO"), QString::fromLatin1(kPassword));
    // The result check runs inside the lambda, so it is part of the method's time.
    auto call = [&](const char *method, const QList<Variant> &values) {
        CheckResultServ(net.call(QString::fromLatin1(method), callArgs(QString::fromLatin1(method), values)),
                        true, 0);
    };

    int offset = 0;
    // The offset moves on after every page, so the method and the hand-written change never get
    // the same orders. That matters for changes that leave less to do a second time, such as
    // filling only the objective prices that are still empty.
    auto next = [&] {
        const QList<Order> o = ordersAt(db, offset);
        offset += kOrders;
        return o;
    };
    // A ratio above 1 means the method is slower than the SQL: 30 ms against 20 ms prints 1.50.
    // The flush shows each line as soon as its block is done.
    auto row = [](const char *name, const std::vector<double> &m, const std::vector<double> &h) {
        const double a = median(m), b = median(h);
        std::printf("%-36s method %9.1f ms   by hand %9.1f ms   ratio %.2f\n", name, a, b,
                    b > 0 ? a / b : 0.0);
        std::fflush(stdout);
    };

    {
        std::vector<double> m, h;
        for (int r = 0; r < kRuns; ++r) {
            // The orders are read and the packet is built before the clock starts.
            const DataPacket p = orderPacket(next());
            m.push_back(msOf([&] { call("GetPrecoObjetivo", {p, QStringLiteral("S")}); }));
            const QList<Order> o = next();
            // temp.L takes the lowest positive price per product and brand over the run's orders,
            // and the UPDATE writes it only where the objective price is missing or not positive.
            // With prices 0, 4.20 and 3.90, L holds 3.90: an item without an objective gets 3.90,
            // one that has 5.00 keeps it. The SELECT comes last because it lists the objectives
            // just written.
            h.push_back(byHand(
                *st, o, {},
                {QStringLiteral("DROP TABLE IF EXISTS temp.L"),
                 QStringLiteral("CREATE TEMP TABLE L (P TEXT, M TEXT, VR REAL, PRIMARY KEY (P, M))"),
                 QStringLiteral(
                     "INSERT INTO temp.L SELECT CDPRODUTO, CDMARCA, MIN(VRITEMPEDCOL) FROM ITPEDCOLETA X "
                     "WHERE VRITEMPEDCOL > 0 AND %1 GROUP BY CDPRODUTO, CDMARCA")
                     .arg(inK("X")),
                 QStringLiteral(
                     "UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = (SELECT VR FROM temp.L WHERE P = CDPRODUTO "
                     "AND "
                     "M = CDMARCA) WHERE (VRPRECOOBJETIVO IS NULL OR VRPRECOOBJETIVO <= 0) AND %1 AND "
                     "(CDPRODUTO, CDMARCA) IN (SELECT P, M FROM temp.L)")
                     .arg(inK("ITPEDCOLETA")),
                 QStringLiteral(
                     "SELECT PR.CDARVPROD, PR.NMPRODUTO, G.CDPRODUTO, G.CDMARCA, M.NMMARCA, G.VR FROM "
                     "(SELECT I.CDPRODUTO, I.CDMARCA, MIN(I.VRPRECOOBJETIVO) AS VR FROM ITPEDCOLETA I "
                     "WHERE %1 GROUP BY I.CDPRODUTO, I.CDMARCA) G LEFT JOIN PRODUTO PR ON PR.CDPRODUTO "
                     "= G.CDPRODUTO LEFT JOIN MARCA M ON M.CDMARCA = G.CDMARCA ORDER BY PR.NMPRODUTO")
                     .arg(inK("I"))}));
        }
        row(qPrintable(QStringLiteral("GetPrecoObjetivo, %1 orders").arg(kOrders)), m, h);
    }
    {
        std::vector<double> m, h;
        for (int r = 0; r < kRuns; ++r) {
            const DataPacket p = orderPacket(next());
            m.push_back(msOf([&] { call("AutomaticoPrecoObj", {10.0, QString(), QString(), p}); }));
            // The factor 1.1 here and the 10.0 given to the method above belong together; change
            // both or neither. An objective of 2.50 becomes 2.75, and items without a positive one
            // are left alone.
            h.push_back(byHand(
                *st, next(), {},
                {QStringLiteral("UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = ROUND(VRPRECOOBJETIVO * 1.1, 5) "
                                "WHERE VRPRECOOBJETIVO > 0 AND %1")
                     .arg(inK("ITPEDCOLETA"))}));
        }
        row(qPrintable(QStringLiteral("AutomaticoPrecoObj, %1 orders").arg(kOrders)), m, h);
    }
    for (int mb : {1, 2, 4, 8}) {
        // Built once per size and shared by the split, the method and the hand-written side, so
        // all three work on the same codes.
        const QString products = productList(db, qsizetype(mb) * 1024 * 1024);
        std::vector<double> split, m, h;
        for (int r = 0; r < kRuns; ++r)
            split.push_back(msOf([&] { (void)rdm::splitList(products); }));
        for (int r = 0; r < kRuns; ++r) {
            const QList<Order> o = next();
            // Three parallel lists: the entry at one position in each belongs to the same order,
            // so they must be filled in the same loop.
            QString regs, nrs, forns;
            for (const Order &x : o) {
                regs += QLatin1Char('_') + x.reg;
                nrs += QLatin1Char('_') + x.nr;
                forns += QLatin1Char('_') + x.forn;
            }
            // The branch comes from the first order and stands for the whole call, so the page
            // must hold at least one order.
            m.push_back(msOf([&] {
                call("GetQtdAComprar", {products, DateTime::fromDate(2026, 11, 2),
                                        DateTime::fromDate(2026, 11, 15), o.at(0).fil, regs, nrs, forns});
            }));
            // By hand: the listed products in a table of their own, the eight weeks of history
            // per branch, region and product of the orders' items, written into the items.
            const QStringList codes = rdm::splitList(products);
            // The figures in this statement follow from the dates given to the method. 2 to 15
            // November is two weeks, and 7 September to 1 November is the 56 days before it, so
            // the sum is divided by 8 weeks and multiplied by 2: 80 bought gives 20. The unary
            // plus keeps SQLite from using an index for the product condition, leaving the order
            // key to drive the search. Items without history give NULL and are not touched.
            h.push_back(byHand(
                *st, next(),
                [&](QSqlDatabase &hdb) {
                    // The table stays on the connection between runs, so it is created once and
                    // emptied each time.
                    execDirect(hdb, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS P (C TEXT PRIMARY KEY)"));
                    execDirect(hdb, QStringLiteral("DELETE FROM temp.P"));
                    QSqlQuery ins = prepare(hdb, QStringLiteral("INSERT OR IGNORE INTO temp.P VALUES (?)"));
                    // The list was split before byHand started its clock, so the hand figure
                    // covers these inserts but not the split, which has its own line in the
                    // output.
                    for (const QString &c : codes) {
                        ins.bindValue(0, c);
                        execPrepared(ins);
                    }
                },
                {QStringLiteral(
                     "UPDATE ITPEDCOLETA SET QTPRODPEDCOL = Q.QT, QTACOMPRAR = Q.QT FROM (SELECT "
                     "X.CDFILIAL, X.CDREGIAO, X.CDPRODUTO, (SELECT SUM(H.QTCOMPRADA) FROM HISTCOMPRA H "
                     "WHERE H.CDFILIAL = X.CDFILIAL AND H.CDREGIAO = X.CDREGIAO AND H.CDPRODUTO = "
                     "X.CDPRODUTO AND H.DTHISTCOMPRA >= '2026-09-07' AND H.DTHISTCOMPRA <= '2026-11-01') "
                     "/ 8.0 * 2 AS QT FROM (SELECT DISTINCT CDFILIAL, CDREGIAO, CDPRODUTO FROM "
                     "ITPEDCOLETA Y WHERE %1 AND +Y.CDPRODUTO IN (SELECT C FROM temp.P)) X) Q WHERE Q.QT IS "
                     "NOT NULL AND Q.CDFILIAL = "
                     "ITPEDCOLETA.CDFILIAL AND Q.CDREGIAO = ITPEDCOLETA.CDREGIAO AND Q.CDPRODUTO = "
                     "ITPEDCOLETA.CDPRODUTO AND %2")
                     .arg(inK("Y"), inK("ITPEDCOLETA"))}));
        }
        std::printf("product list of %d MB (%lld chars): split %.1f ms\n", mb,
                    static_cast<long long>(products.size()), median(split));
        row(qPrintable(QStringLiteral("GetQtdAComprar, %1 orders, %2 MB").arg(kOrders).arg(mb)), m, h);
    }
    {
        // This block comes last because it removes rows from the list that ordersAt pages through.
        // With 300 orders per call the offset is already 60 x 300 = 18000 here. Each deleted page
        // moves the later orders forward, so the next page skips some of them but never meets one
        // already used.
        std::vector<double> m, h;
        for (int r = 0; r < kRuns; ++r) {
            const DataPacket p = orderPacket(next());
            m.push_back(msOf([&] { call("SetDelPedColeta", {p}); }));
            // The rows that hang on an order go first and the order itself last. COLEPRECO needs
            // no DELETE, since ordersAt picks only orders without quotations.
            h.push_back(byHand(*st, next(), {},
                               {QStringLiteral("DELETE FROM OBSITPEDCOL WHERE %1").arg(inK("OBSITPEDCOL")),
                                QStringLiteral("DELETE FROM ITPEDCOLETA WHERE %1").arg(inK("ITPEDCOLETA")),
                                QStringLiteral("DELETE FROM LISTAPEDIMP WHERE %1").arg(inK("LISTAPEDIMP")),
                                QStringLiteral("DELETE FROM PEDCOLETA WHERE %1").arg(inK("PEDCOLETA"))}));
        }
        row(qPrintable(QStringLiteral("SetDelPedColeta, %1 orders").arg(kOrders)), m, h);
    }
    net.logout();
    return 0;
}
