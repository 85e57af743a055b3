// A group of servers as docs/operations.md sets it up: two sup036-server processes on one
// PostgreSQL database (the suite's throwaway cluster) behind HAProxy with TLS, started from
// deploy/haproxy.cfg. Buyers log in once through the proxy; one server is killed with -9 while
// they read and write, and comes back; every buyer goes on with its session, and each checks in
// the store that every order it duplicated is there once.
#include "deployfixture.h"

#include "core/packet.h"
#include "net/checkresult.h"
#include "net/httptransport.h"
#include "net/netconnection.h"
#include "support/pgtest.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace sup;
using Clock = std::chrono::steady_clock;

namespace {

const QString kPassword = QStringLiteral("senha-do-grupo");
std::atomic<int> s_clientRetries{0};

// One value of a query on the test database (libpq, outside the servers).
std::string pgValue(const std::string &conninfo, const std::string &sql)
{
    PGconn *c = PQconnectdb(conninfo.c_str());
    std::string v;
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult *r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            v = PQgetvalue(r, 0, 0);
        else
            v = "error: " + std::string(PQerrorMessage(c));
        PQclear(r);
    }
    PQfinish(c);
    return v;
}

class Group : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = test::missingTools();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        pg = std::make_unique<test::PgDatabase>("group");
        if (!pg->ok())
            GTEST_SKIP() << pg->skipReason();
        QString why;
        ASSERT_TRUE(pki.make(&why)) << why.toStdString();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SUP_DEMO_PASSWORD"), kPassword);
        ASSERT_TRUE(test::runTool(QStringLiteral(SUP_SERVER_EXE),
                                  {QStringLiteral("--init-store"), QStringLiteral("--demo"),
                                   QStringLiteral("--pg"), QString::fromStdString(pg->connInfo())},
                                  &why, env))
            << why.toStdString();
        for (int i = 0; i < 2; ++i) {
            servers.push_back(std::make_unique<test::ServerProcess>(
                QStringList{QStringLiteral("--pg"), QString::fromStdString(pg->connInfo())}, test::freePort(),
                dir.filePath(QStringLiteral("server%1.log").arg(i + 1)),
                QStringList{QStringLiteral("--trusted-proxies"), QStringLiteral("127.0.0.1")}));
            ASSERT_TRUE(servers.back()->start(&why)) << why.toStdString();
        }
        proxyPort = test::freePort();
        ASSERT_TRUE(proxy.start(pki.proxyPem(), {QStringLiteral("127.0.0.1:%1").arg(proxyPort)},
                                {servers[0]->port(), servers[1]->port()}, &why))
            << why.toStdString();
    }

    // A buyer's connection through the proxy (https) or to one server (http).
    std::unique_ptr<TNetConnection> connection(int port, bool https) const
    {
        auto t = std::make_shared<HttpTransport>();
        t->setTls(https, https ? pki.caFile() : QString());
        auto net = std::make_unique<TNetConnection>(t);
        net->setHost(QStringLiteral("127.0.0.1"));
        net->setPort(port);
        return net;
    }

    // Waits until the proxy's own log says the line (it writes server state changes at once).
    bool proxySays(const QString &line, int seconds = 60)
    {
        return test::within([&] { return proxy.log().contains(line); }, seconds);
    }

    int logins() const
    {
        int n = 0;
        for (const auto &s : servers)
            n += int(s->log().count(QStringLiteral(" login operador=")));
        return n;
    }

    // GetParamGeral from `clients` buyers for `seconds`; gives the calls per second, -1 on a failure.
    double readRate(int port, bool https, int clients, double seconds)
    {
        std::atomic<long> calls{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> t;
        for (int i = 0; i < clients; ++i)
            t.emplace_back([&] {
                try {
                    auto net = connection(port, https);
                    net->login(QStringLiteral("DEMO"), kPassword);
                    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
                    while (Clock::now() < end) {
                        CheckResultServ(net->call(QStringLiteral("GetParamGeral")), true, 0);
                        ++calls;
                    }
                } catch (const std::exception &) {
                    failed = true;
                }
            });
        for (auto &x : t)
            x.join();
        return failed ? -1 : double(calls) / seconds;
    }

    QTemporaryDir dir;
    test::TestPki pki;
    std::unique_ptr<test::PgDatabase> pg;
    std::vector<std::unique_ptr<test::ServerProcess>> servers;
    test::Haproxy proxy;
    int proxyPort = 0;
};

// The proxy sends calls to both servers; its health check takes a server that is gone out of
// the group and back in once it answers /health again, and the buyer's session outlives it.
TEST_F(Group, HealthChecksTakeAServerOutAndBackIn)
{
    auto net = connection(proxyPort, true);
    net->login(QStringLiteral("DEMO"), kPassword);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(CheckResultServ(net->call(QStringLiteral("GetParamGeral")), true, 0).toPacket().rowCount(),
                  1);
    servers[0]->kill();
    ASSERT_TRUE(proxySays(QStringLiteral("sup036_servers/app1 is DOWN"))) << proxy.log().toStdString();
    const int before = int(servers[1]->log().count(QStringLiteral("GetParamGeral")));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(CheckResultServ(net->call(QStringLiteral("GetParamGeral")), true, 0).toPacket().rowCount(),
                  1);
    EXPECT_TRUE(test::within([&] {
        return servers[1]->log().count(QStringLiteral("GetParamGeral")) >= before + 10;
    })) << servers[1]->log().count(QStringLiteral("GetParamGeral"))
        << " of " << before + 10;
    QString why;
    ASSERT_TRUE(servers[0]->start(&why)) << why.toStdString();
    ASSERT_TRUE(proxySays(QStringLiteral("sup036_servers/app1 is UP"))) << proxy.log().toStdString();
    // Fresh connections are spread again: some reach the server that came back.
    const int backBefore = int(servers[0]->log().count(QStringLiteral("GetParamGeral")));
    for (int i = 0; i < 20; ++i) {
        auto other = connection(proxyPort, true);
        other->setSessionToken(net->sessionToken());
        EXPECT_EQ(
            CheckResultServ(other->call(QStringLiteral("GetParamGeral")), true, 0).toPacket().rowCount(), 1);
    }
    EXPECT_TRUE(
        test::within([&] { return servers[0]->log().count(QStringLiteral("GetParamGeral")) > backBefore; }));
    test::within([&] { return logins() >= 1; });
    EXPECT_EQ(logins(), 1);
}

// /health reads the store: while the database refuses the servers the proxy takes both out
// (and says why: the answer 503), and once it takes them again both come back.
TEST_F(Group, HealthFollowsTheStore)
{
    const std::string admin = test::pgServerConnInfo();
    const std::string name = pg->name();
    ASSERT_EQ(test::pgAdminExec(admin, "ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS false"), "");
    ASSERT_EQ(
        test::pgAdminExec(admin, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                                     name + "'"),
        "");
    EXPECT_TRUE(proxySays(QStringLiteral("sup036_servers/app1 is DOWN"))) << proxy.log().toStdString();
    EXPECT_TRUE(proxySays(QStringLiteral("sup036_servers/app2 is DOWN"))) << proxy.log().toStdString();
    EXPECT_TRUE(proxy.log().contains(QStringLiteral("wrong status, code: 503"))) << proxy.log().toStdString();
    ASSERT_EQ(test::pgAdminExec(admin, "ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS true"), "");
    EXPECT_TRUE(proxySays(QStringLiteral("sup036_servers/app1 is UP"))) << proxy.log().toStdString();
    EXPECT_TRUE(proxySays(QStringLiteral("sup036_servers/app2 is UP"))) << proxy.log().toStdString();
    auto net = connection(proxyPort, true);
    net->login(QStringLiteral("DEMO"), kPassword);
    EXPECT_EQ(CheckResultServ(net->call(QStringLiteral("GetParamGeral")), true, 0).toPacket().rowCount(), 1);
}

// 32 buyers read and duplicate orders through the proxy; halfway one server is killed with -9
// and started again. No buyer sees an error or logs in again, and each finds every order it
// duplicated in the store exactly once (none lost, none written twice).
TEST_F(Group, ServerKilledMidwayLosesAndRepeatsNoWrite)
{
    const int clients = 32;
    const double seconds = qEnvironmentVariableIntValue("SUP_FAILOVER_SECONDS") > 0
                               ? qEnvironmentVariableIntValue("SUP_FAILOVER_SECONDS")
                               : 30;
    // The request with the fewest orders is the one every buyer duplicates.
    const std::string source =
        pgValue(pg->connInfo(), "SELECT NRPEDIDOCOL FROM PEDCOLETA GROUP BY NRPEDIDOCOL "
                                "ORDER BY COUNT(*), NRPEDIDOCOL LIMIT 1");
    ASSERT_FALSE(source.empty() || source.rfind("error", 0) == 0) << source;
    const long ordersBefore = std::stol(pgValue(pg->connInfo(), "SELECT COUNT(*) FROM PEDCOLETA"));

    struct Buyer
    {
        long reads = 0, writes = 0, rowsWritten = 0;
        QStringList errors;
    };
    std::vector<Buyer> buyers(clients);
    // The transports log each sending that did not get its answer (and send the call again).
    s_clientRetries = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &) {
            if (context.category && std::strcmp(context.category, "sup.net.http") == 0)
                ++s_clientRetries;
        });
    std::atomic<int> loggedIn{0};
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> t;
    for (int i = 0; i < clients; ++i)
        t.emplace_back([&, i] {
            Buyer &b = buyers[size_t(i)];
            try {
                auto net = connection(proxyPort, true);
                net->login(QStringLiteral("DEMO"), kPassword);
                ++loggedIn;
                // Each buyer's copies carry a validity of their own: the day tells whose they are.
                const DateTime day = DateTime::fromDate(2030, 1 + i / 28, 1 + i % 28);
                while (Clock::now() < end) {
                    try {
                        CheckResultServ(net->call(QStringLiteral("GetParamGeral")), true, 0);
                        ++b.reads;
                        const DataPacket p =
                            CheckResultServ(net->call(QStringLiteral("DuplicaPedido"),
                                                      {QString::fromStdString("_" + source), day, day, day}),
                                            true, 0)
                                .toPacket();
                        ++b.writes;
                        b.rowsWritten += p.rowCount();
                    } catch (const std::exception &e) {
                        b.errors << QString::fromUtf8(e.what());
                        if (b.errors.size() > 5)
                            return;
                    }
                }
            } catch (const std::exception &e) {
                b.errors << QString::fromUtf8(e.what());
            }
        });
    // Halfway (by the clock: the kill lands wherever the buyers are), server 1 dies and returns.
    std::this_thread::sleep_until(start + std::chrono::duration<double>(seconds / 2));
    const long callsBeforeKill = long(servers[0]->log().count(QStringLiteral(" call ")));
    servers[0]->kill();
    QString why;
    EXPECT_TRUE(servers[0]->start(&why)) << why.toStdString();
    for (auto &x : t)
        x.join();
    qInstallMessageHandler(previous);

    EXPECT_EQ(loggedIn, clients);
    EXPECT_GT(callsBeforeKill, 0) << "the killed server had served nothing";
    long reads = 0, writes = 0, rows = 0;
    for (int i = 0; i < clients; ++i) {
        const Buyer &b = buyers[size_t(i)];
        SCOPED_TRACE("buyer " + std::to_string(i));
        EXPECT_TRUE(b.errors.isEmpty()) << b.errors.join(QStringLiteral("\n")).toStdString();
        EXPECT_GT(b.writes, 0);
        // The buyer's own check: its copies, counted in the store by their validity.
        const QDate day(2030, 1 + i / 28, 1 + i % 28);
        const std::string stored =
            pgValue(pg->connInfo(), "SELECT COUNT(*) FROM PEDCOLETA WHERE DTINIVALPEDCOL = '" +
                                        day.toString(Qt::ISODate).toStdString() + "'");
        EXPECT_EQ(stored, std::to_string(b.rowsWritten));
        reads += b.reads;
        writes += b.writes;
        rows += b.rowsWritten;
    }
    EXPECT_EQ(std::stol(pgValue(pg->connInfo(), "SELECT COUNT(*) FROM PEDCOLETA")), ordersBefore + rows);
    // Nobody logged in again: one login per buyer in the two servers' logs.
    test::within([&] { return logins() >= clients; });
    EXPECT_EQ(logins(), clients);
    std::printf("fail-over: %d buyers, %.0f s, %ld reads and %ld writes (%ld orders) through the proxy, "
                "%.1f calls/s; server 1 killed after %ld of its calls; %d requests sent again by the proxy, "
                "%d calls sent again by the clients\n",
                clients, seconds, reads, writes, rows, double(reads + writes) / seconds, callsBeforeKill,
                proxy.retriedRequests(), int(s_clientRetries.load()));

    // The answers through the proxy are the servers' own: the same packet from each server directly.
    {
        auto viaProxy = connection(proxyPort, true);
        viaProxy->login(QStringLiteral("DEMO"), kPassword);
        const DataPacket proxied =
            CheckResultServ(viaProxy->call(QStringLiteral("GetParamGeral")), true, 0).toPacket();
        EXPECT_EQ(proxied.rowCount(), 1);
        for (const auto &server : servers) {
            auto direct = connection(server->port(), false);
            direct->setSessionToken(viaProxy->sessionToken());
            EXPECT_EQ(CheckResultServ(direct->call(QStringLiteral("GetParamGeral")), true, 0).toPacket(),
                      proxied);
        }
    }

    // Reads per second with the same buyers: through the proxy (TLS, two servers) and on one
    // server directly (plain HTTP). Figures only: no bound on a shared machine.
    const double viaProxy = readRate(proxyPort, true, clients, 5);
    const double direct = readRate(servers[1]->port(), false, clients, 5);
    std::printf("reads: %.0f calls/s through HAProxy (TLS, 2 servers), %.0f calls/s on one server direct\n",
                viaProxy, direct);
    EXPECT_GT(viaProxy, 0);
    EXPECT_GT(direct, 0);
}

} // namespace
