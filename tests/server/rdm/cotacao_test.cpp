// Quotation generation (SetGravaCotWeb) and the marketplace update (GetAtualizaMercadum) over
// the fixture store (fixture.h) on SQLite and PostgreSQL; the marketplace is the simulator
// (scripts/marketplace-sim.py) on loopback, started and stopped by its process id.
#include "methodtest.h"

#include "core/packet.h"
#include "marketplace/marketplace.h"
#include "net/checkresult.h"
#include "net/netconnection.h"
#include "rdm/inprocesstransport.h"
#include "support/marketplacesim.h"
#include "wire/catalog.h"

#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace sup;
using sup::test::Engine;
using sup::test::errorOf;
using sup::test::rowsOf;

namespace {

// A thread joined at the latest when it goes out of scope, also when an assertion ends the case.
class Joined
{
public:
    template <class F> explicit Joined(F f) : m_t(std::move(f)) {}
    ~Joined() { join(); }
    void join()
    {
        if (m_t.joinable())
            m_t.join();
    }

private:
    std::thread m_t;
};

// Runs each test on both engines. The base class supplies the store, the server and a connection;
// this class shapes order 00000006 (O6) so that its three products take three different paths: no
// price, quoted, and nothing available.
class CotacaoTest : public test::MethodTest
{
protected:
    CotacaoTest() : MethodTest("cotacao") {}
    // The marketplace settings are not part of the fixture, so they are cleared here. Otherwise
    // the next run of the marketplace test would not see the unconfigured state it checks first.
    void TearDown() override { marketplace::configure({}); }
    // Tests with several cases call this before each one, because an order that has been quoted
    // cannot be quoted again.
    void fresh() override
    {
        MethodTest::fresh();
        // Without a usable store there is nothing to run the statements below on.
        if (!fixture->ok())
            return;
        // O6: P1 without a unit price, P2 quoted, P3 priced but nothing available.
        sql("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 0 WHERE NRPEDCOLETA = '00000006' AND CDPRODUTO = 'P1'");
        // P3 gets a price of 3 and an available quantity of 0, so the quantity is the one reason
        // for leaving it out.
        sql("INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
            "NRPEDIDOCOL, "
            "QTPRODPEDCOL, QTDISPPRODMARC, VRITEMPEDCOL) VALUES ('0001', '00000006', 'F1', '001', 'P3', "
            "'M1', "
            "'00000009', 5, 0, 3)");
    }
    // Writes to the database directly, past the server's methods, to arrange a starting state.
    void sql(const char *s) { execDirect(db(), QString::fromUtf8(s)); }
    // Gives the result as one text, with columns separated by "|" and rows by ";", and an empty
    // text when there are no rows.
    QString rows(const char *s) { return rowsOf(db(), QString::fromUtf8(s)); }
    // SetGravaCotWeb for O6; *answer is the price-list answer read back.
    Variant quoteO6(TNetConnection &n, const char *lista = "N", QString *answer = nullptr)
    {
        // Kept in a variable because the server's answer is written back into the reference it
        // holds; index 6 is the price-list argument.
        const ArgList a = callArgs(u"SetGravaCotWeb", {"0001", "00000006", "001", "F1", 44, 44, lista, "P"});
        const Variant r = n.call(QStringLiteral("SetGravaCotWeb"), a);
        if (answer)
            *answer = a.at(6).value().toString();
        return r;
    }
    // Product, brand, price, starting week, price-list mark and operator of each quotation row.
    // Empty means that nothing was quoted.
    QString quotationsO6()
    {
        return rows(
            "SELECT CDPRODUTO, CDMARCA, VRCOLEPRECO, NRSEMINICOLE, IDENTRALISPR, CDOPERADOR FROM COLEPRECO "
            "WHERE NRPEDCOLETA = '00000006' ORDER BY CDPRODUTO");
    }
    QString leftOutO6()
    {
        return rows("SELECT CDPRODUTO, IDMOTIVOINCONS, DSMOTIVOINCONS FROM INCONSCOTPED WHERE NRPEDCOLETA = "
                    "'00000006' ORDER BY CDPRODUTO");
    }
    void addList(const char *status)
    {
        // The temporary byte array lives until the end of the full statement, so the pointer from
        // constData() is valid while sql() uses it.
        sql(QStringLiteral("INSERT INTO LISTAPRECO (CDFILIAL, NRLISTAPRECO, DTINIVALLISPR, DTFINVALLISPR, "
                           "IDSTATUSLISPR) VALUES ('0001', 'L9', '2026-10-26', '2026-11-01', '%1')")
                .arg(QLatin1String(status))
                .toUtf8()
                .constData());
    }
};

TEST_P(CotacaoTest, QuotedRowsAndLeftOutItemsWithTheirReason)
{
    struct Case
    {
        const char *name, *lista, *answer, *quoted, *leftOut, *priceList;
    };
    const Case cases[] = {
        {"not in the price list", "N", "S", "P2|M1|4|44|N|OP1",
         "P1|P|Item sem preço unitário;P3|Q|Item sem quantidade disponível", ""},
        {"into the price list, created with the branch's status", "S", "S", "P2|M1|4|44|S|OP1",
         "P1|P|Item sem preço unitário;P3|Q|Item sem quantidade disponível", "P|001|P2|M1|F1|4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has already quoted O6, so each one needs new data.
        fresh();
        QString back;
        const Variant r = quoteO6(*net, c.lista, &back);
        ASSERT_EQ(errorOf(r), QString());
        // "S" tells that some items were left out, here P1 and P3. The last call of this test,
        // with nothing left out, gets "N".
        EXPECT_EQ(CheckResultServ(r, true, 1).toString().toStdString(), c.answer);
        // The price-list argument comes back with the value that was sent.
        EXPECT_EQ(back.toStdString(), c.lista);
        EXPECT_EQ(quotationsO6().toStdString(), c.quoted);
        EXPECT_EQ(leftOutO6().toStdString(), c.leftOut);
        // The inner join yields no row when no price was entered, which is what the first case
        // expects with "N" for the price list.
        EXPECT_EQ(
            rows("SELECT l.IDSTATUSLISPR, i.CDREGIAO, i.CDPRODUTO, i.CDMARCA, i.CDFORNECED, i.VRITLISTAPRECO "
                 "FROM LISTAPRECO l JOIN ITLISTAPRECO i ON i.CDFILIAL = l.CDFILIAL AND i.NRLISTAPRECO = "
                 "l.NRLISTAPRECO WHERE l.DTINIVALLISPR = '2026-10-26'")
                .toStdString(),
            c.priceList);
    }
    // Every item priced and available: "N".
    sql("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 2, QTDISPPRODMARC = 1 WHERE NRPEDCOLETA = '00000007'");
    const Variant r =
        net->call(QStringLiteral("SetGravaCotWeb"),
                  callArgs(u"SetGravaCotWeb", {"0002", "00000007", "003", "F2", 36, 36, "N", "P"}));
    // Order 00000007 belongs to branch 0002. With a price of 2 and one unit available for each
    // item, no item is left out.
    EXPECT_EQ(CheckResultServ(r, true, 1).toString(), QStringLiteral("N"));
}

// A central branch without supply parameters (none in the fixture) answers an empty packet, and
// the empty status the screen then sends gives the new price list the provisional status.
TEST_P(CotacaoTest, ACentralWithoutSupplyParametersQuotesIntoAProvisionalList)
{
    const Variant para = net->call(QStringLiteral("GetParaSupri"), callArgs(u"GetParaSupri", {"0001"}));
    ASSERT_EQ(errorOf(para), QString());
    EXPECT_EQ(para.toPacket().rowCount(), 0);
    const Variant r =
        net->call(QStringLiteral("SetGravaCotWeb"),
                  callArgs(u"SetGravaCotWeb", {"0001", "00000006", "001", "F1", 44, 44, "S", ""}));
    ASSERT_EQ(errorOf(r), QString());
    EXPECT_EQ(r.toString(), QStringLiteral("S"));
    EXPECT_EQ(rows("SELECT IDSTATUSLISPR FROM LISTAPRECO WHERE DTINIVALLISPR = '2026-10-26'"),
              QStringLiteral("P"));
}

// The price-list answer is "S" or "N" (letter case and blanks aside); any other value is a wrong
// argument (code argumentos, HTTP 400) and nothing is written.
TEST_P(CotacaoTest, APriceListAnswerOtherThanYesOrNoIsRefused)
{
    for (const char *answer : {"X", "", "SN", "sim"}) {
        SCOPED_TRACE(answer);
        const Variant r = quoteO6(*net, answer);
        QString code, message;
        ASSERT_TRUE(isServerErrorResult(r, &code, &message));
        EXPECT_EQ(code, QStringLiteral("argumentos"));
        EXPECT_EQ(message,
                  QStringLiteral("Método SetGravaCotWeb: o argumento 7 (entra na lista de preços) deve "
                                 "ser \"S\" ou \"N\"; recebido \"%1\".")
                      .arg(QString::fromLatin1(answer)));
        EXPECT_EQ(rows("SELECT COUNT(*) FROM COTPEDCOLETA"), QStringLiteral("0"));
        EXPECT_EQ(quotationsO6(), QString());
    }
    QString back;
    ASSERT_EQ(errorOf(quoteO6(*net, " s ", &back)), QString());
    EXPECT_EQ(back, QStringLiteral(" s "));
    EXPECT_EQ(rows("SELECT DISTINCT IDENTRALISPR FROM COLEPRECO WHERE NRPEDCOLETA = '00000006'"),
              QStringLiteral("S"));
}

TEST_P(CotacaoTest, DefinitiveListNowOrBeforeGivesQuestionMarkAndWritesNothing)
{
    struct Case
    {
        const char *name;
        // Deferred in a function because the statements must run after fresh() has rebuilt the
        // data.
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"definitive now", [&] { addList("D"); }},
        {"definitive before, provisional now",
         [&] {
             // Inserts the list as definitive and then turns it provisional, so that its current
             // status no longer shows the earlier one.
             addList("D");
             sql("UPDATE LISTAPRECO SET IDSTATUSLISPR = 'P' WHERE NRLISTAPRECO = 'L9'");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.setUp();
        // The flag reads "N" in both cases, so the refusal expected next cannot come from this
        // column.
        ASSERT_EQ(rows("SELECT IDJAFOIDEFIN FROM LISTAPRECO WHERE NRLISTAPRECO = 'L9'"), QStringLiteral("N"));
        EXPECT_EQ(CheckResultServ(quoteO6(*net, "S"), true, 1).toString(), QStringLiteral("?"));
        EXPECT_EQ(quotationsO6(), QString());
        EXPECT_EQ(leftOutO6(), QString());
        // No order-level quotation record may remain either.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM COTPEDCOLETA"), QStringLiteral("0"));
    }
    // A provisional list that never was definitive takes the prices.
    fresh();
    addList("P");
    // Still "S", because P1 and P3 are left out as before.
    EXPECT_EQ(CheckResultServ(quoteO6(*net, "S"), true, 1).toString(), QStringLiteral("S"));
    // The price goes into the existing list L9, and P2 is the single row: the items left out of
    // the quotation do not enter the price list.
    EXPECT_EQ(rows("SELECT NRLISTAPRECO, CDPRODUTO FROM ITLISTAPRECO"), QStringLiteral("L9|P2"));
}

// An order quoted already is passed over with "N" (no error, nothing written), so that the
// screen's run goes on with its other orders.
TEST_P(CotacaoTest, AnOrderIsQuotedOnceEvenByTwoBuyersAtOnce)
{
    const QString quotationRows = QStringLiteral("SELECT COUNT(*) FROM COLEPRECO");
    const QString before = rows("SELECT COUNT(*) FROM COLEPRECO");
    // Twice in a row: the second is passed over.
    ASSERT_EQ(CheckResultServ(quoteO6(*net), true, 1).toString(), QStringLiteral("S"));
    const QString once = rowsOf(db(), quotationRows);
    const Variant again = quoteO6(*net);
    EXPECT_EQ(errorOf(again), QString());
    EXPECT_EQ(again.toString(), QStringLiteral("N"));
    EXPECT_EQ(rowsOf(db(), quotationRows), once);
    EXPECT_NE(once, before);
    EXPECT_EQ(leftOutO6(),
              QStringLiteral("P1|P|Item sem preço unitário;P3|Q|Item sem quantidade disponível"));
    // An order with quotation rows of its own (O1 in the fixture) is not quoted again either.
    sql("UPDATE PEDCOLETA SET IDSITUPEDCOLETA = 'NA' WHERE NRPEDCOLETA = '00000001'");
    const Variant o1 =
        net->call(QStringLiteral("SetGravaCotWeb"),
                  callArgs(u"SetGravaCotWeb", {"0001", "00000001", "001", "F1", 45, 45, "N", "P"}));
    EXPECT_EQ(errorOf(o1), QString());
    EXPECT_EQ(o1.toString(), QStringLiteral("N"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM COLEPRECO WHERE NRPEDCOLETA = '00000001'"), QStringLiteral("1"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM COTPEDCOLETA WHERE NRPEDCOLETA = '00000001'"), QStringLiteral("0"));

    // At once, from two sessions on two threads: one quotes, the other is passed over.
    fresh();
    QStringList answers;
    std::mutex m;
    std::vector<std::thread> t;
    for (const char *op : {"OP1", "OP2"})
        t.emplace_back([&, op] {
            TNetConnection n;
            n.setTransport(server->transport());
            n.login(QString::fromLatin1(op), QStringLiteral("senha-") + QString::fromLatin1(op).toLower());
            const Variant r = quoteO6(n);
            const QString e = errorOf(r);
            std::lock_guard<std::mutex> l(m);
            answers << (e.isEmpty() ? r.toString() : e);
        });
    for (auto &x : t)
        x.join();
    answers.sort();
    EXPECT_EQ(answers, (QStringList{QStringLiteral("N"), QStringLiteral("S")}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM COTPEDCOLETA"), QStringLiteral("1"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM COLEPRECO WHERE NRPEDCOLETA = '00000006'"), QStringLiteral("1"));
}

TEST_P(CotacaoTest, AFailureInTheMiddleOfAnOrderLeavesNothingOfIt)
{
    // The third item's quotation number meets an existing quotation's key mid-order.
    const QString next = rows("SELECT NRULTIMO FROM NUMERADOR WHERE NMNUMERADOR = 'NRCOLEPRECO'");
    sql("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 1, QTDISPPRODMARC = 1 WHERE NRPEDCOLETA = '00000006'");
    execDirect(
        db(),
        QStringLiteral("INSERT INTO COLEPRECO (CDFILIAL, NRCOLEPRECO, NRPEDIDOCOL, NRPEDCOLETA, CDFORNECED, "
                       "CDREGIAO, CDPRODUTO, CDMARCA, DTCOLEPRECO) VALUES ('0001', '%1', 'X', 'X', 'X', "
                       "'X', 'X', 'X', '2026-11-03T09:00:00')")
            .arg(store::numberText(next.toLongLong() + 2)));
    EXPECT_NE(errorOf(quoteO6(*net, "S")), QString());
    EXPECT_EQ(quotationsO6(), QString());
    EXPECT_EQ(leftOutO6(), QString());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM COTPEDCOLETA"), QStringLiteral("0"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM LISTAPRECO"), QStringLiteral("0"));
    // SQLite gives the quotation numbers back with the call; PostgreSQL took them on their own,
    // one per priced item, and they stay used.
    const qint64 taken =
        GetParam() == Engine::PostgreSQL
            ? rows("SELECT COUNT(*) FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000006'").toLongLong()
            : 0;
    EXPECT_EQ(rows("SELECT NRULTIMO FROM NUMERADOR WHERE NMNUMERADOR = 'NRCOLEPRECO'"),
              QString::number(next.toLongLong() + taken));
}

// Builds the packet for GetAtualizaMercadum. Each inner list must give six texts in the order of
// the fields below, and an empty outer list gives a packet with fields but no rows.
DataPacket request(const QList<QStringList> &orders)
{
    DataPacket p;
    const std::pair<const char *, int> f[] = {{"CDFILIAL", 4},     {"CDREGIAO", 3},     {"CDFORNECED", 21},
                                              {"NRPEDCOLETA", 10}, {"NRPEDIDOCOL", 10}, {"CDLEILAO", 10}};
    for (const auto &[n, s] : f)
        p.fields.append(FieldDef{QString::fromLatin1(n), FieldType::String, s});
    for (const QStringList &o : orders) {
        QList<Variant> row;
        for (const QString &v : o)
            row << Variant(v);
        p.rows << row;
    }
    return p;
}

// GetAtualizaMercadum of another buyer (OP2) on a thread of its own: result is set, then done.
Joined updateAside(rdm::InProcessServer &server, const DataPacket &p, Variant &result,
                   std::atomic<bool> &done)
{
    return Joined([&server, p, &result, &done] {
        TNetConnection n;
        n.setTransport(server.transport());
        n.login(QStringLiteral("OP2"), QStringLiteral("senha-op2"));
        result = n.call(QStringLiteral("GetAtualizaMercadum"), callArgs(u"GetAtualizaMercadum", {p}));
        done = true;
    });
}

// L6 offers a new price and quantity for P1, and LENTO delays its answer beyond the limit. L1 and
// L404 are absent on purpose.
const QByteArray kLeiloes = R"({"L6": {"situacao": "NA", "expira": "2026-11-20T17:00:00",
  "itens": [{"produto": "P1", "marca": "M1", "preco": 8.5, "disponivel": 30}]},
  "LENTO": {"atraso": 5, "situacao": "NA", "itens": []}})";

TEST_P(CotacaoTest, MarketplaceChainThroughTheSimulator)
{
    const QStringList o6{"0001", "001", "F1", "00000006", "00000009", "L6"};
    const QStringList o1{"0001", "001", "F1", "00000001", "00000010", "L1"};
    auto update = [&](const DataPacket &p) {
        return net->call(QStringLiteral("GetAtualizaMercadum"), callArgs(u"GetAtualizaMercadum", {p}));
    };

    // No address: an error text; empty packet: empty result.
    EXPECT_EQ(update(request({o6})).toString(),
              QStringLiteral("Endereço do Mercadum não configurado no servidor."));
    auto sim = test::MarketplaceSim::fromJson(kLeiloes);
    ASSERT_GT(sim.port(), 0);
    // Above any answer in time, below the slow answer's 5 s.
    marketplace::configure({sim.url(), 1000, 3000});
    EXPECT_TRUE(update(request({})).isNull());

    // Updated order: 0.
    const Variant ok = update(request({o6}));
    EXPECT_EQ(ok.type(), Variant::Type::Integer);
    EXPECT_EQ(ok.toInt(), 0);
    EXPECT_EQ(rows("SELECT IDSITUENVPEDMCD, DTEXPIRAPEDCOL FROM PEDCOLETA WHERE NRPEDCOLETA = '00000006'")
                  .replace(QLatin1Char('T'), QLatin1Char(' '))
                  .left(18),
              QStringLiteral("S|2026-11-20 17:00"));
    EXPECT_EQ(rows("SELECT VRITEMPEDCOL, QTDISPPRODMARC FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000006' AND "
                   "CDPRODUTO = 'P1'"),
              QStringLiteral("8.5|30"));

    // An order with a quotation is left alone and makes the result 200.
    const Variant quoted = update(request({o1, o6}));
    EXPECT_EQ(quoted.toInt(), 200);
    EXPECT_EQ(rows("SELECT IDSITUENVPEDMCD FROM PEDCOLETA WHERE NRPEDCOLETA = '00000001'"),
              QStringLiteral("N"));

    // Unknown auction, a late answer and a stopped marketplace: a text naming the order, nothing written.
    sql("UPDATE PEDCOLETA SET IDSITUENVPEDMCD = 'N' WHERE NRPEDCOLETA = '00000006'");
    struct Failing
    {
        const char *name, *leilao, *text;
    };
    const Failing failing[] = {
        {"unknown auction", "L404",
         "Erro ao atualizar o pedido de coleta 00000006 (leilão L404) no Mercadum: leilão não encontrado."},
        {"late answer", "LENTO",
         "Erro ao atualizar o pedido de coleta 00000006 (leilão LENTO) no Mercadum: o Mercadum não respondeu "
         "a tempo."},
        {"stopped", "L6",
         "Erro ao atualizar o pedido de coleta 00000006 (leilão L6) no Mercadum: não foi possível conectar "
         "ao Mercadum."},
    };
    for (const Failing &f : failing) {
        SCOPED_TRACE(f.name);
        if (QLatin1String(f.name) == QLatin1String("stopped"))
            sim.stop();
        QStringList o = o6;
        o[5] = QString::fromLatin1(f.leilao);
        QElapsedTimer clock;
        clock.start();
        const Variant r = update(request({o}));
        EXPECT_LT(clock.elapsed(), 4000); // bounded by the timeouts, not by the marketplace
        EXPECT_EQ(r.toString().toStdString(), f.text);
        EXPECT_EQ(rows("SELECT IDSITUENVPEDMCD FROM PEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
                  QStringLiteral("N"));
    }
}

// While the marketplace takes its time the store is free: another writer changes the same order
// and is done before the marketplace answers; the update then writes on top of it (asking the
// marketplace once), or, when the answer comes too late, gives its text and writes nothing.
TEST_P(CotacaoTest, TheStoreIsFreeWhileTheMarketplaceIsSlow)
{
    struct Case
    {
        const char *name;
        int readMs;
        bool inTime;
    };
    const Case cases[] = {{"answer in time", 6000, true}, {"answer too late", 1000, false}};
    const QByteArray json = R"({"L6": {"atraso": 2, "situacao": "NA", "expira": null,
      "itens": [{"produto": "P1", "marca": "M1", "preco": 8.5, "disponivel": 30}]}})";
    const QStringList o6{"0001", "001", "F1", "00000006", "00000009", "L6"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        auto sim = test::MarketplaceSim::fromJson(json);
        ASSERT_GT(sim.port(), 0);
        marketplace::configure({sim.url(), 1000, c.readMs});
        std::atomic<bool> done{false};
        Variant result;
        Joined buyer = updateAside(*server, request({o6}), result, done);

        ASSERT_TRUE(sim.waitFor("pedido L6", 10000));
        execDirect(db(), QStringLiteral("UPDATE PEDCOLETA SET DSEMAILPEDCOLFO = 'outro@exemplo.test' WHERE "
                                        "NRPEDCOLETA = '00000006'"));
        EXPECT_FALSE(done.load());
        EXPECT_EQ(sim.count("respondido L6"), 0);

        buyer.join();
        EXPECT_EQ(rows("SELECT DSEMAILPEDCOLFO FROM PEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
                  QStringLiteral("outro@exemplo.test"));
        EXPECT_EQ(sim.count("pedido L6"), 1);
        if (c.inTime) {
            EXPECT_EQ(result.type(), Variant::Type::Integer);
            EXPECT_EQ(result.toInt(), 0);
            EXPECT_EQ(rows("SELECT p.IDSITUENVPEDMCD, i.VRITEMPEDCOL FROM PEDCOLETA p JOIN ITPEDCOLETA i ON "
                           "i.NRPEDCOLETA = p.NRPEDCOLETA AND i.CDPRODUTO = 'P1' WHERE p.NRPEDCOLETA = "
                           "'00000006'"),
                      QStringLiteral("S|8.5"));
        } else {
            EXPECT_EQ(result.toString(),
                      QStringLiteral("Erro ao atualizar o pedido de coleta 00000006 (leilão "
                                     "L6) no Mercadum: o Mercadum não respondeu a tempo."));
            EXPECT_EQ(rows("SELECT IDSITUENVPEDMCD FROM PEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
                      QStringLiteral("N"));
        }
    }
}

// An order quoted by another buyer while the marketplace was asked is left as it is: the
// quotation is checked again when the answers are written.
TEST_P(CotacaoTest, AnOrderQuotedWhileTheMarketplaceIsAskedIsLeftAlone)
{
    auto sim = test::MarketplaceSim::fromJson(R"({"L6": {"atraso": 1, "situacao": "NR", "itens": []}})");
    ASSERT_GT(sim.port(), 0);
    marketplace::configure({sim.url(), 1000, 6000});
    Variant result;
    std::atomic<bool> done{false};
    Joined buyer =
        updateAside(*server, request({{"0001", "001", "F1", "00000006", "00000009", "L6"}}), result, done);
    const bool asked = sim.waitFor("pedido L6", 10000);
    const Variant quotation = asked ? quoteO6(*net) : Variant();
    buyer.join();
    ASSERT_TRUE(asked);
    ASSERT_EQ(errorOf(quotation), QString());
    EXPECT_EQ(result.toInt(), 200);
    EXPECT_EQ(rows("SELECT IDSITUPEDCOLETA, IDSITUENVPEDMCD FROM PEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
              QStringLiteral("NA|N"));
}

// A run that left every item of the order out wrote no quotation: the order is still unquoted
// for every method, the marketplace updates it and a later run quotes it.
TEST_P(CotacaoTest, AnOrderWhoseItemsWereAllLeftOutIsNotQuoted)
{
    sql("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 0 WHERE NRPEDCOLETA = '00000006'");
    ASSERT_EQ(CheckResultServ(quoteO6(*net), true, 1).toString(), QStringLiteral("S"));
    ASSERT_EQ(quotationsO6(), QString());
    ASSERT_EQ(rows("SELECT QTITENSCOT, QTITENSINCONS FROM COTPEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
              QStringLiteral("0|3"));

    // The supplier answers again through the marketplace: the order is updated, not passed over.
    auto sim = test::MarketplaceSim::fromJson(kLeiloes);
    ASSERT_GT(sim.port(), 0);
    marketplace::configure({sim.url(), 1000, 10000});
    const Variant updated = net->call(
        QStringLiteral("GetAtualizaMercadum"),
        callArgs(u"GetAtualizaMercadum", {request({{"0001", "001", "F1", "00000006", "00000009", "L6"}})}));
    EXPECT_EQ(updated.type(), Variant::Type::Integer);
    EXPECT_EQ(updated.toInt(), 0);
    EXPECT_EQ(rows("SELECT IDSITUENVPEDMCD FROM PEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
              QStringLiteral("S"));

    // Quoted again: the new run's rows and reasons replace the empty one.
    sql("UPDATE ITPEDCOLETA SET QTDISPPRODMARC = 1 WHERE NRPEDCOLETA = '00000006' AND CDPRODUTO = 'P3'");
    sql("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 3 WHERE NRPEDCOLETA = '00000006' AND CDPRODUTO = 'P3'");
    const Variant r = quoteO6(*net);
    ASSERT_EQ(errorOf(r), QString());
    EXPECT_EQ(r.toString(), QStringLiteral("S"));
    EXPECT_EQ(quotationsO6(), QStringLiteral("P1|M1|8.5|44|N|OP1;P3|M1|3|44|N|OP1"));
    EXPECT_EQ(leftOutO6(), QStringLiteral("P2|P|Item sem preço unitário"));
    EXPECT_EQ(rows("SELECT QTITENSCOT, QTITENSINCONS FROM COTPEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
              QStringLiteral("2|1"));
}

// Orders without an auction code are not in the marketplace: they are left out of the update and
// the others are updated; a request of such orders alone has nothing to update (empty result).
TEST_P(CotacaoTest, OrdersWithoutAuctionAreLeftOutOfTheMarketplaceUpdate)
{
    auto sim = test::MarketplaceSim::fromJson(kLeiloes);
    ASSERT_GT(sim.port(), 0);
    marketplace::configure({sim.url(), 1000, 10000});
    const QStringList o6{"0001", "001", "F1", "00000006", "00000009", "L6"};
    const QStringList o7{"0002", "003", "F2", "00000007", "9", ""};
    const QStringList o2{"0001", "001", "F2", "00000002", "00000010", "  "};
    auto update = [&](const DataPacket &p) {
        return net->call(QStringLiteral("GetAtualizaMercadum"), callArgs(u"GetAtualizaMercadum", {p}));
    };
    const QString untouched = QStringLiteral("SELECT NRPEDCOLETA, IDSITUPEDCOLETA, IDSITUENVPEDMCD FROM "
                                             "PEDCOLETA WHERE NRPEDCOLETA IN ('00000002', "
                                             "'00000007') ORDER BY 1");
    const QString before = rowsOf(db(), untouched);

    const Variant alone = update(request({o7, o2}));
    EXPECT_TRUE(alone.isNull()) << alone.toString().toStdString();
    EXPECT_EQ(rowsOf(db(), untouched), before);

    const Variant r = update(request({o7, o6, o2}));
    EXPECT_EQ(r.type(), Variant::Type::Integer) << r.toString().toStdString();
    EXPECT_EQ(r.toInt(), 0);
    EXPECT_EQ(rows("SELECT IDSITUENVPEDMCD FROM PEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
              QStringLiteral("S"));
    EXPECT_EQ(rowsOf(db(), untouched), before);
    EXPECT_EQ(sim.count("pedido L6"), 1);
}

// Repeats the suite for each engine and puts the engine's name in the test name, so a failure
// tells where it happened.
INSTANTIATE_TEST_SUITE_P(Engines, CotacaoTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &i) { return std::string(sup::test::engineName(i.param)); });

} // namespace
