// Writers at once through the real dispatcher and methods (in process, no HTTP) on the small demo
// store: 1, 8 and 32 clients, each on an order of its own, calling one writing method in a loop;
// calls per second, p50, p99 and refused calls per method. Then a login flood (40 clients logging
// in with the right password) beside one logged-in writer: the writer's p50 and p99, and how many
// logins failed with a server error.
//
//   bench_write_turns [--seconds S] [--pg "host=... dbname=EMPTY_DB user=..."]
//
// Without --pg the store is a SQLite file in a temporary folder; with it, an empty PostgreSQL
// database that the bench fills (and leaves filled).
#include "core/packet.h"
#include "db/sql.h"
#include "rdm/dispatcher.h"
#include "store/demo.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace sup;
using Clock = std::chrono::steady_clock;

namespace {

// Sets up a demo store, picks up to 32 orders and times the same in-process call from 1, 8 and 32
// threads. The threads share one Dispatcher and one login token, and reach the methods through the
// lambdas `call` and `argsOf`. Orders and items are filled before the threads start and then only
// read, so they need no lock. A thread writes to its own Figures, and main merges these after the
// joins and passes them to pct. The login flood at the end reuses the same dispatcher, with main
// itself as the writer.
struct Order
{
    QString fil, nr, forn, reg, ped;
};

// Builds a one-row packet that marks the order with "S" in IDMARCADO. The row is positional, so
// its values must stay in the order of the field names.
DataPacket orderList(const Order &o)
{
    DataPacket p;
    for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL", "IDMARCADO"})
        p.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 21});
    p.rows.append(
        {Variant(o.fil), Variant(o.nr), Variant(o.forn), Variant(o.reg), Variant(o.ped), Variant("S")});
    return p;
}

// One item of the order for the observation.
DataPacket observation(const Order &o, const QString &prod, const QString &marca, int k)
{
    // IDITPEDPRIONEG goes out empty, and k is part of the text, so two calls of one loop never
    // send the same observation.
    DataPacket p;
    for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA",
                          "IDITPEDPRIONEG", "DSOBSRENEGOCIA"})
        p.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 2000});
    p.rows.append({Variant(o.fil), Variant(o.nr), Variant(o.forn), Variant(o.reg), Variant(prod),
                   Variant(marca), Variant(QString()), Variant(QStringLiteral("observação %1").arg(k))});
    return p;
}

struct Figures
{
    // Holds a time for refused calls too, so the percentiles cover them.
    std::vector<double> ms;
    int refused = 0;
    QString firstRefusal;
};

// Sorts the caller's vector in place and takes the element at p times the size, rounded down: with
// 50 samples, p = 0.99 gives 49.5 and so index 49. The min keeps p = 1 inside the vector, and an
// empty one gives 0.
double pct(std::vector<double> &v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 2;
    QString pg;
    // Reads the arguments as name and value pairs. A last name without a value ends the loop, and
    // an unknown name is passed over together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString k = QString::fromLocal8Bit(argv[i]);
        if (k == QLatin1String("--seconds"))
            seconds = QString::fromLocal8Bit(argv[i + 1]).toDouble();
        else if (k == QLatin1String("--pg"))
            pg = QString::fromLocal8Bit(argv[i + 1]);
    }
    // Declared before the store, so it is destroyed after it: the folder goes away once the SQLite
    // file is no longer in use.
    QTemporaryDir dir;
    auto st = store::Store::open(store::StoreSettings::from(
        pg.isEmpty() ? dir.filePath(QStringLiteral("bench.sqlite")) : QString(), pg));
    store::DemoOptions o;
    o.demoPassword = QStringLiteral("bench-pw");
    o.today = QDate(2026, 12, 18);
    store::generateDemo(*st, o);

    // 32 orders of distinct requests, each with an item whose target price is set.
    std::vector<Order> orders;
    // Runs parallel to orders: items[i] holds the CDPRODUTO and CDMARCA of one item of orders[i].
    std::vector<std::pair<QString, QString>> items;
    {
        // The inner join drops orders without items, and the grouping leaves one row per order
        // with its lowest CDPRODUTO.
        QSqlQuery q =
            exec(st->connection(),
                 QStringLiteral("SELECT P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO, P.NRPEDIDOCOL, "
                                "MIN(I.CDPRODUTO) FROM PEDCOLETA P JOIN ITPEDCOLETA I ON I.CDFILIAL = "
                                "P.CDFILIAL AND I.NRPEDCOLETA = P.NRPEDCOLETA AND I.CDFORNECED = "
                                "P.CDFORNECED AND I.CDREGIAO = P.CDREGIAO GROUP BY P.CDFILIAL, "
                                "P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO, P.NRPEDIDOCOL ORDER BY "
                                "P.NRPEDCOLETA"));
        QSet<QString> requests;
        while (q.next() && orders.size() < 32) {
            // Column 4 is NRPEDIDOCOL. Skipping a request already taken keeps two clients from
            // working on orders of the same request.
            if (requests.contains(q.value(4).toString()))
                continue;
            requests.insert(q.value(4).toString());
            orders.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString()});
            items.push_back({q.value(5).toString(), QString()});
        }
        for (size_t i = 0; i < orders.size(); ++i) {
            const Order &x = orders[i];
            const SqlParams k{{QStringLiteral(":F"), x.fil},
                              {QStringLiteral(":N"), x.nr},
                              {QStringLiteral(":FO"), x.forn},
                              {QStringLiteral(":R"), x.reg},
                              {QStringLiteral(":P"), items[i].first}};
            // CDMARCA is looked up for the product already chosen. Two MINs in the first query
            // could pair values of different rows: items (P1, M9) and (P2, M1) would give (P1,
            // M1), which is no item.
            items[i].second =
                scalar(st->connection(),
                       QStringLiteral("SELECT MIN(CDMARCA) FROM ITPEDCOLETA WHERE CDFILIAL = :F AND "
                                      "NRPEDCOLETA = :N AND CDFORNECED = :FO AND CDREGIAO = :R AND "
                                      "CDPRODUTO = :P"),
                       k)
                    .toString();
            // Gives all items of the order the same target price. The statement has no :P, so the
            // parameters are cut to the first four.
            exec(st->connection(),
                 QStringLiteral(
                     "UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = 10 WHERE CDFILIAL = :F AND NRPEDCOLETA = "
                     ":N AND CDFORNECED = :FO AND CDREGIAO = :R"),
                 SqlParams(k.begin(), k.begin() + 4));
        }
    }

    rdm::MethodRegistry registry;
    rdm::registerAllMethods(registry);
    rdm::SessionManager sessions(std::chrono::hours(1));
    rdm::Dispatcher d(*st, registry, sessions);
    // One session serves all the clients; the login takes place before any timing.
    const QString token = d.login(QStringLiteral("DEMO"), QStringLiteral("bench-pw")).token;
    auto call = [&](const QString &m, const QList<Variant> &args) {
        CallRequest r{QString::fromLatin1(rdm::ServerName), m, {}};
        for (const Variant &a : args)
            r.args.append({a, false});
        return d.call(token, r);
    };
    // Here i is the client's number and must be below orders.size(). The counter k matters only to
    // SetObsItmPedCol; the other two methods get the same arguments on each round.
    auto argsOf = [&](const QString &m, size_t i, int k) -> QList<Variant> {
        const Order &x = orders[i];
        if (m == QLatin1String("AutomaticoPrecoObj"))
            return {1.0, "", "", Variant(orderList(x))};
        if (m == QLatin1String("SetObsItmPedCol"))
            return {Variant(observation(x, items[i].first, items[i].second, k)), QStringLiteral("DEMO")};
        return {Variant(orderList(x))}; // GetListaPed
    };

    std::printf("engine %s, %.1f s per run\n", pg.isEmpty() ? "SQLite" : "PostgreSQL", seconds);
    std::printf("%-20s %7s %9s %9s %9s %8s\n", "method", "clients", "calls/s", "p50 ms", "p99 ms", "refused");
    for (const char *method : {"AutomaticoPrecoObj", "SetObsItmPedCol", "GetListaPed"}) {
        for (int clients : {1, 8, 32}) {
            // Sized before the threads start, so the reference a thread keeps to its own element
            // stays valid.
            std::vector<Figures> each(static_cast<size_t>(clients));
            // The time is tested before a call, so one begun just in time still runs to its end
            // and is counted.
            const auto until = Clock::now() + std::chrono::duration<double>(seconds);
            std::vector<std::thread> t;
            for (int c = 0; c < clients; ++c)
                t.emplace_back([&, c] {
                    Figures &f = each[static_cast<size_t>(c)];
                    for (int k = 0; Clock::now() < until; ++k) {
                        // The clock starts before the arguments are built, so building the packets
                        // is part of the measured time.
                        const auto t0 = Clock::now();
                        const CallReply r = call(QString::fromLatin1(method),
                                                 argsOf(QString::fromLatin1(method), size_t(c), k));
                        f.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                        if (!r.ok && f.refused++ == 0)
                            f.firstRefusal = r.errorMessage;
                    }
                });
            // The samples are merged after the joins, when no thread writes to them any more.
            for (auto &x : t)
                x.join();
            std::vector<double> all;
            int refused = 0;
            QString why;
            for (Figures &f : each) {
                all.insert(all.end(), f.ms.begin(), f.ms.end());
                refused += f.refused;
                // The text printed comes from the lowest-numbered client that had a refusal.
                if (why.isEmpty())
                    why = f.firstRefusal;
            }
            std::printf("%-20s %7d %9.0f %9.2f %9.2f %8d %s\n", method, clients,
                        static_cast<double>(all.size()) / seconds, pct(all, 0.5), pct(all, 0.99), refused,
                        why.left(60).toUtf8().constData());
        }
    }

    // The login flood beside one writer.
    std::atomic<bool> flooding{true};
    // Atomic because the 40 flood threads add to the same counters.
    std::atomic<int> logins{0}, loginFailures{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 40; ++i)
        flood.emplace_back([&] {
            while (flooding) {
                const LoginReply r = d.login(QStringLiteral("DEMO"), QStringLiteral("bench-pw"));
                ++logins;
                if (!r.ok)
                    ++loginFailures;
            }
        });
    // The writer runs on the main thread and stays on order 0, so it has no rival for that order
    // and meets just the logins.
    Figures w;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (int k = 0; Clock::now() < until; ++k) {
        const auto t0 = Clock::now();
        const CallReply r =
            call(QStringLiteral("SetObsItmPedCol"), argsOf(QStringLiteral("SetObsItmPedCol"), 0, k));
        w.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!r.ok)
            ++w.refused;
    }
    // A flood thread reads the flag between logins and finishes the one it is in, so the totals
    // are read after the joins.
    flooding = false;
    for (auto &x : flood)
        x.join();
    std::printf("login flood (40 clients, %d logins, %d failed) beside a writer: SetObsItmPedCol %zu calls, "
                "p50 %.2f ms, p99 %.2f ms, refused %d\n",
                logins.load(), loginFailures.load(), w.ms.size(), pct(w.ms, 0.5), pct(w.ms, 0.99), w.refused);
    return 0;
}
