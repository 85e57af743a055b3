// GetPedColeta end to end over loopback HTTP on the large demo store, beside the same three result
// sets read straight from the store with the SQLite C API (the list, the kept totals, the
// quotations, as the server reads them), in one run. Prints both sides of each ratio; asserts
// nothing.
//
//   bench_orderlist_http [STORE]   (default: bench-large.sqlite in the working folder; created
//                                   with the large demo data when absent, which takes a while)
//
// The server runs as its own process (sup036-server), so the client's peak memory is the
// client's alone: the peak resident size of this process while the call runs and the order list
// dataset loads, read from /proc/self/status (VmHWM, reset before each phase).
#include "../orderlist.h"
#include "../procstatus.h"
#include "core/packet.h"
#include "data/clientdataset.h"
#include "net/checkresult.h"
#include "net/httptransport.h"
#include "net/netconnection.h"
#include "store/demo.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <unordered_set>
#include <vector>

using namespace sup;

namespace {

// The store is created with this password and the login uses it again, so an existing store must
// have been made with the same one.
const char *kPassword = "bench-senha";

// Both dates are inclusive. orders keeps the count found when the period was chosen, and main
// compares it at the end with the rows really loaded.
struct Period
{
    QDate ini, fin;
    long orders = 0;
};

// Counts the orders whose validity overlaps the period: they start on or before fin and end on or
// after ini. One valid from the 10th to the 20th counts for the 20th to the 25th, but not for the
// 21st to the 30th. The dates are compared as ISO text, which sorts in date order.
long countOrders(sqlite3 *db, const QDate &ini, const QDate &fin)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT COUNT(*) FROM PEDCOLETA WHERE DTINIVALPEDCOL <= ?1 AND DTFINVALPEDCOL >= ?2",
                       -1, &st, nullptr);
    const QByteArray f = fin.toString(Qt::ISODate).toLatin1(), i = ini.toString(Qt::ISODate).toLatin1();
    // The end of the period goes to ?1 and its beginning to ?2, since the order's start is
    // compared with the period's end. prepared binds in the same way, so the queries must keep
    // this numbering.
    sqlite3_bind_text(st, 1, f.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, i.constData(), -1, SQLITE_TRANSIENT);
    long n = 0;
    if (sqlite3_step(st) == SQLITE_ROW)
        n = static_cast<long>(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return n;
}

// The period around the middle of the data whose overlap count is nearest to target.
Period periodFor(sqlite3 *db, long target)
{
    // Starts from one day in the middle of the data and widens by a day on both sides until the
    // count reaches the target, with one COUNT query per step.
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT MIN(DTINIVALPEDCOL), MAX(DTFINVALPEDCOL) FROM PEDCOLETA", -1, &st,
                       nullptr);
    sqlite3_step(st);
    const QDate lo = QDate::fromString(
        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), Qt::ISODate);
    const QDate hi = QDate::fromString(
        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))), Qt::ISODate);
    sqlite3_finalize(st);
    const QDate mid = lo.addDays(lo.daysTo(hi) / 2);
    // The whole range is the first candidate, so there is a result even if no narrower period
    // comes nearer to the target.
    Period best{lo, hi, countOrders(db, lo, hi)};
    for (qint64 half = 0; half <= lo.daysTo(hi); ++half) {
        const Period p{mid.addDays(-half), mid.addDays(half),
                       countOrders(db, mid.addDays(-half), mid.addDays(half))};
        // The step before the target may be nearer than the one that reaches it: for 10000, counts
        // of 9800 and then 10500 leave 9800 as the best. On a tie the earlier candidate stays.
        if (std::labs(p.orders - target) < std::labs(best.orders - target))
            best = p;
        // A wider period never overlaps fewer orders, so every later step would be at least as far
        // above the target.
        if (p.orders >= target)
            break;
    }
    return best;
}

using Rows = std::vector<std::vector<std::string>>;

// Gives null when the SQL cannot be prepared, which readAll takes as no rows. Otherwise the caller
// owns the statement, and readAll finalizes it.
sqlite3_stmt *prepared(sqlite3 *db, const char *sql, const Period &p)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return nullptr;
    }
    const QByteArray f = p.fin.toString(Qt::ISODate).toLatin1(), i = p.ini.toString(Qt::ISODate).toLatin1();
    // kQuotationsScanSql has no parameters, so there is nothing to bind for it.
    if (sqlite3_bind_parameter_count(st) >= 2) {
        sqlite3_bind_text(st, 1, f.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, i.constData(), -1, SQLITE_TRANSIENT);
    }
    return st;
}

// Every row of st as texts; keep (when given) decides which rows stay.
Rows readAll(sqlite3_stmt *st, const std::function<bool(sqlite3_stmt *)> &keep = {})
{
    Rows rows;
    if (!st)
        return rows;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Asked before the row is copied, so a rejected row costs the step and the key lookup but
        // no strings.
        if (keep && !keep(st))
            continue;
        std::vector<std::string> row(static_cast<size_t>(n));
        // Every value is fetched and copied, so the direct figure includes taking the data out of
        // SQLite and not just finding the rows. A NULL stays an empty string.
        for (int c = 0; c < n; ++c)
            if (const unsigned char *t = sqlite3_column_text(st, c))
                row[static_cast<size_t>(c)] = reinterpret_cast<const char *>(t);
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
}

// Turns NULL into an empty string just as readAll does; the keys built from both have to match.
std::string text(sqlite3_stmt *st, int c)
{
    const unsigned char *t = sqlite3_column_text(st, c);
    return t ? reinterpret_cast<const char *>(t) : "";
}

// GetPedColeta's three queries as the server runs them on SQLite (every filter "all").
const char *kListSql =
    "SELECT P.CDFILIAL, F.NMFILIAL, P.NRPEDCOLETA, P.DTPEDCOLETA, P.NRPEDIDOCOL, P.CDFORNECED, "
    "P.CDREGIAO, 'N', FO.IDTPIJURFORN, FO.NRINSJURFORN, R.NMREGIAO, FO.NMFANTFORN, P.CDLEILAO, "
    "P.NRPEDIDOCOL, "
    "P.IDSITUPEDCOLETA, P.DTEXPIRAPEDCOL, P.IDSITUENVPEDMCD FROM PEDCOLETA P "
    "LEFT JOIN FILIAL F ON F.CDFILIAL = P.CDFILIAL LEFT JOIN REGIAO R ON R.CDREGIAO = P.CDREGIAO "
    "LEFT JOIN FORNECEDOR FO ON FO.CDFORNECED = P.CDFORNECED "
    "WHERE P.DTINIVALPEDCOL <= ?1 AND P.DTFINVALPEDCOL >= ?2 "
    "ORDER BY P.CDFILIAL, P.NRPEDIDOCOL, COALESCE(R.NMREGIAO, ''), COALESCE(FO.NMFANTFORN, ''), "
    "P.CDFORNECED, P.NRPEDCOLETA";
// The subquery selects by branch and NRPEDIDOCOL without the region. One listed order therefore
// brings in the totals of all regions under that number, and there can be more total rows than the
// list alone suggests.
const char *kTotalsSql = "SELECT T.CDFILIAL, T.CDREGIAO, T.NRPEDIDOCOL, T.QTITPEDCOL, T.QTITPEDCOLPRE "
                         "FROM TOTPEDCOLREG T WHERE T.QTPEDCOLETA > 0 AND (T.CDFILIAL, T.NRPEDIDOCOL) IN "
                         "(SELECT P.CDFILIAL, P.NRPEDIDOCOL FROM PEDCOLETA P WHERE P.DTINIVALPEDCOL <= ?1 "
                         "AND P.DTFINVALPEDCOL >= ?2) ORDER BY T.CDFILIAL, T.NRPEDIDOCOL, T.CDREGIAO";
// A list of at least a quarter of the orders reads the quotations' index in its order and keeps
// those of listed orders; a shorter one looks them up by the listed orders.
const char *kQuotationsScanSql = "SELECT C.CDFILIAL, C.NRPEDIDOCOL, C.NRCOLEPRECO, C.CDREGIAO, C.CDFORNECED, "
                                 "C.CDMARCA, C.CDPRODUTO, C.NRPEDCOLETA FROM COLEPRECO C INDEXED BY "
                                 "IXCOLEPRECO_LISTA ORDER BY C.DTCOLEPRECO, C.CDFILIAL, C.NRCOLEPRECO";
// Has the same columns in the same places and the same ORDER BY as the scan above, so either can
// supply the quotation rows. The scan names its index with INDEXED BY, and SQLite refuses to
// prepare it when that index does not exist.
const char *kQuotationsSql =
    "SELECT C.CDFILIAL, C.NRPEDIDOCOL, C.NRCOLEPRECO, C.CDREGIAO, C.CDFORNECED, C.CDMARCA, C.CDPRODUTO, "
    "C.NRPEDCOLETA FROM COLEPRECO C WHERE (C.CDFILIAL, C.NRPEDCOLETA, C.CDFORNECED, C.CDREGIAO) IN "
    "(SELECT P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO FROM PEDCOLETA P WHERE P.DTINIVALPEDCOL <= "
    "?1 "
    "AND P.DTFINVALPEDCOL >= ?2) ORDER BY C.DTCOLEPRECO, C.CDFILIAL, C.NRCOLEPRECO";

// Times are in milliseconds. The row counts show how much data each time stands for.
struct RawTimes
{
    double list = 0, totals = 0, quotations = 0;
    long listRows = 0, totalRows = 0, quotationRows = 0;
};

// The three result sets read with the C API, each timed.
RawTimes readRaw(sqlite3 *db, const Period &p, long allOrders)
{
    RawTimes t;
    QElapsedTimer e;
    e.start();
    std::unordered_set<std::string> listed;
    const Rows list = readAll(prepared(db, kListSql, p));
    // Columns 0, 2, 5 and 6 of the list are branch, order, supplier and region. The '\1' between
    // them keeps "1" and "23" from giving the same key as "12" and "3".
    for (const auto &r : list)
        listed.insert(r[0] + '\1' + r[2] + '\1' + r[5] + '\1' + r[6]);
    // Includes building the set of listed keys, even when the shorter path below does not use it.
    t.list = static_cast<double>(e.nsecsElapsed()) / 1e6;
    t.listRows = static_cast<long>(list.size());
    e.restart();
    t.totalRows = static_cast<long>(readAll(prepared(db, kTotalsSql, p)).size());
    t.totals = static_cast<double>(e.nsecsElapsed()) / 1e6;
    e.restart();
    // The quarter rule without a division. With 400000 orders in the store, a list of 100000 takes
    // the scan and one of 10000 takes the lookup. The scan's filter builds its key from columns 0,
    // 7, 4 and 3, which are the same four fields in the order used for the set.
    if (t.listRows * 4 >= allOrders)
        t.quotationRows =
            static_cast<long>(readAll(prepared(db, kQuotationsScanSql, p), [&](sqlite3_stmt *st) {
                                  return listed.count(text(st, 0) + '\1' + text(st, 7) + '\1' + text(st, 4) +
                                                      '\1' + text(st, 3)) > 0;
                              }).size());
    else
        t.quotationRows = static_cast<long>(readAll(prepared(db, kQuotationsSql, p)).size());
    t.quotations = static_cast<double>(e.nsecsElapsed()) / 1e6;
    return t;
}

ArgList orderArgs(const Period &p)
{
    return benchdata::getPedColetaArgs(DateTime::fromQDate(p.ini), DateTime::fromQDate(p.fin));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bench-large.sqlite");
    // The store handle lives only inside this block, so it is closed before the server process
    // opens the file.
    if (!QFileInfo::exists(path)) {
        std::printf("creating the large demo store %s ...\n", path.toLocal8Bit().constData());
        std::fflush(stdout);
        auto st = store::Store::open(store::StoreSettings::from(path, {}));
        store::DemoOptions o;
        o.size = store::DemoOptions::Size::Large;
        o.demoPassword = QString::fromLatin1(kPassword);
        const store::DemoReport r = store::generateDemo(*st, o);
        std::printf("  %lld orders, %lld items in %lld ms\n", r.orders, r.items, r.milliseconds);
    }

    {
        // Brings an older store's schema up to date (the kept totals and indexes) before anything is read.
        auto st = store::Store::open(store::StoreSettings::from(path, {}));
    }
    sqlite3 *db = nullptr;
    // Read-only, because this connection stays open beside the server and serves only the direct
    // reads.
    if (sqlite3_open_v2(path.toLocal8Bit().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path.toLocal8Bit().constData());
        return 1;
    }
    // A period wide enough to overlap the dated orders of the store; readRaw measures its quarter
    // against this total.
    const long allOrders = countOrders(db, QDate(1900, 1, 1), QDate(9999, 12, 31));
    const Period small = periodFor(db, 10000);
    const Period large = periodFor(db, 100000);

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system choose a free port, so the real one has to be read from the address
    // the server writes to its error output.
    server.start(QStringLiteral(SUP_SERVER_EXE),
                 {QStringLiteral("--sqlite"), path, QStringLiteral("--port"), QStringLiteral("0")});
    int port = 0;
    QString err;
    const QRegularExpression re(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)"));
    server.setReadChannel(QProcess::StandardError);
    // At most 200 waits of 100 ms, about 20 seconds, and it ends early if the process exits. The
    // text is collected in err because the address may arrive in pieces.
    for (int i = 0; i < 200 && port == 0 && server.state() != QProcess::NotRunning; ++i) {
        server.waitForReadyRead(100);
        err += QString::fromUtf8(server.readAllStandardError());
        if (const auto m = re.match(err); m.hasMatch())
            port = m.captured(1).toInt();
    }
    if (port == 0) {
        std::fprintf(stderr, "the server did not start: %s\n", err.toLocal8Bit().constData());
        return 1;
    }

    TNetConnection net(std::make_shared<HttpTransport>());
    net.setPort(port);
    net.login(QStringLiteral("DEMO"), QString::fromLatin1(kPassword));

    std::printf("\n%-8s %8s %12s %12s %12s %8s %12s %12s\n", "period", "orders", "http+load ms", "min ms",
                "direct ms", "ratio", "rss base MB", "rss peak MB");
    for (const Period *p : {&small, &large}) {
        const int reps = 5;
        std::vector<double> endToEnd, list, totals, quotations, three;
        long loaded = 0;
        RawTimes raw;
        // Taken before the first call of the period, so the peak can be set against what the
        // process already held. For the second period that includes whatever the first one left
        // behind.
        const long baseKb = statusKb("VmRSS:");
        long peakKb = 0;
        {
            // one warm-up of each, then the measured runs interleaved
            ClientDataSet warm;
            // Not timed: the first call and the first direct read pay for cold caches, which would
            // otherwise weigh on the first measured run.
            warm.setData(
                CheckResultServ(net.call(QStringLiteral("GetPedColeta"), orderArgs(*p)), true, 0)[0]);
            readRaw(db, *p, allOrders);
        }
        for (int r = 0; r < reps; ++r) {
            // Has to come before the call, since VmHWM only ever rises until it is reset. peakKb
            // then keeps the highest of the five runs.
            resetPeak();
            QElapsedTimer t;
            t.start();
            {
                const Variant result =
                    CheckResultServ(net.call(QStringLiteral("GetPedColeta"), orderArgs(*p)), true, 0);
                ClientDataSet totalSets[5];
                // Element 0 of the result is the order list and elements 1 to 5 are the totals.
                // All six datasets are loaded within the timed span.
                for (int i = 0; i < 5; ++i)
                    totalSets[i].setData(result[i + 1]);
                ClientDataSet orders;
                orders.setData(result[0]);
                loaded = orders.recordCount();
                endToEnd.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                // Read while the result and the datasets are still alive and before readRaw runs,
                // so the rows of the direct read do not count towards the client's peak.
                peakKb = std::max(peakKb, statusKb("VmHWM:"));
            }
            // Direct reads alternate with the calls, so a change in the machine's load touches
            // both sides. raw is overwritten each time, and the row counts printed below are those
            // of the last run.
            raw = readRaw(db, *p, allOrders);
            list.push_back(raw.list);
            totals.push_back(raw.totals);
            quotations.push_back(raw.quotations);
            three.push_back(raw.list + raw.totals + raw.quotations);
        }
        // t3 is the median of the sums per run, which need not equal the sum of the three medians
        // printed beside it.
        const double e = median(endToEnd), s = median(list), t3 = median(three);
        // The direct column and its ratio refer to the list query alone: 900 ms against 300 ms
        // prints 3.0. The comparison with all three reads follows two lines below.
        std::printf("%-8s %8ld %12.1f %12.1f %12.1f %8.1f %12.1f %12.1f\n", p == &small ? "~10k" : "~100k",
                    loaded, e, *std::min_element(endToEnd.begin(), endToEnd.end()), s, s > 0 ? e / s : 0.0,
                    baseKb / 1024.0, peakKb / 1024.0);
        std::printf(
            "  raw reads (median of %d): list %.1f ms (%ld rows), totals %.1f ms (%ld rows), quotations "
            "%.1f ms (%ld rows)\n",
            reps, s, raw.listRows, median(totals), raw.totalRows, median(quotations), raw.quotationRows);
        std::printf("  raw read of the three result sets %.1f ms (%.2f x the list query); end to end %.1f ms "
                    "(%.2f x the three)\n",
                    t3, s > 0 ? t3 / s : 0.0, e, t3 > 0 ? e / t3 : 0.0);
        // Three independent counts of the same orders: the loaded dataset, the direct list and the
        // COUNT that chose the period. If they differ, the times do not describe the same work.
        if (loaded != raw.listRows || loaded != p->orders)
            std::printf("  (rows differ: dataset %ld, direct %ld, count %ld)\n", loaded, raw.listRows,
                        p->orders);
        std::printf("  period %s to %s\n", p->ini.toString(Qt::ISODate).toLatin1().constData(),
                    p->fin.toString(Qt::ISODate).toLatin1().constData());
    }
    // The client leaves and the direct connection is closed before the server is told to stop.
    net.disconnect();
    sqlite3_close(db);
    ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
    // Waiting for the exit lets the last log lines arrive before they are read.
    server.waitForFinished(20000);
    // The server's own time per call (its log line), to split the end-to-end time.
    std::printf("\nserver-side GetPedColeta durations (from its log):\n");
    // Holds what was written since the port was found. Both periods make one warm-up and five
    // measured calls, so the log covers 12 calls, and the first of each six is the warm-up.
    for (const QString &line : QString::fromUtf8(server.readAllStandardError()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("call GetPedColeta")))
            std::printf("  %s\n", line.toLocal8Bit().constData());
    return 0;
}
