// The reports' server methods: GetColeta (suppliers side by side per group, product and brand)
// and the print lists GetListaPed / DeleteLista, over the fixture store (fixture.h) on SQLite
// and on PostgreSQL, through TNetConnection and the in-process transport.
#include "fixture.h"

#include "core/datetime.h"
#include "core/packet.h"
#include "net/checkresult.h"
#include "net/netconnection.h"
#include "rdm/inprocesstransport.h"
#include "wire/catalog.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace sup;
using sup::test::Engine;

namespace {

// Checks the report methods by calling them through a logged-in connection and comparing flattened
// text: coletaRows() for the answers of GetColeta, rowsOf() for what GetListaPed and DeleteLista
// leave in LISTAPEDIMP. SetUp() builds the store, then the server over it, then connects net to
// that server and logs in as OP1, whose code later appears in the print lists. GetColeta tests
// vary the filters and the paging, and one of them first inserts its own suppliers and orders. The
// print list tests are sequences, where a step relies on the rows and numbers left by the steps
// before it.
QString rowsOf(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q = exec(db, sql);
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// "group|product|brand|page|supplier=price,..." per row of a GetColeta packet.
QString coletaRows(const DataPacket &p, bool byRegion)
{
    QStringList rows;
    for (const auto &row : p.rows) {
        // Looks cells up by field name, so the comparison does not depend on the order of the
        // packet's columns.
        auto v = [&](const QString &f) { return row.at(p.fieldIndex(f)); };
        QStringList suppliers;
        for (int n = 1; n <= 10; ++n) {
            const QString code = v(QStringLiteral("CDFORNECED%1").arg(n)).toString();
            if (!code.isEmpty())
                suppliers << code + QLatin1Char('=') +
                                 QString::number(v(QStringLiteral("VRPRECUNIITM%1").arg(n)).toDouble());
        }
        // The first cell is the group, which is the region or the buyer depending on the report's
        // position; byRegion must match the position asked for.
        rows
            << QStringList{v(byRegion ? QStringLiteral("CDREGIAO") : QStringLiteral("CDOPERADOR")).toString(),
                           v(QStringLiteral("CDPRODUTO")).toString(), v(QStringLiteral("CDMARCA")).toString(),
                           v(QStringLiteral("NRPAGINA")).toString(), suppliers.join(QLatin1Char(','))}
                   .join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// Takes rows of five values in the order of the fields below, with the mark first. NRPEDIDOCOL is
// not among them, so the value found later in LISTAPEDIMP cannot have come from this packet.
DataPacket orderList(const QList<QStringList> &rows)
{
    DataPacket p;
    for (const char *f : {"IDMARCADO", "CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"})
        p.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 21});
    for (const QStringList &r : rows) {
        QList<Variant> row;
        for (const QString &v : r)
            row.append(Variant(v));
        p.rows.append(row);
    }
    return p;
}

// Holds one store, server and connection per test. The members are destroyed in reverse order of
// declaration, so net goes before the server it talks to, and the server before the store it was
// built on.
class ReportsTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::FixtureStore>(GetParam(), "reports");
        // Skipping here returns from SetUp() and keeps the test body from running, so the null
        // server and the unconnected net are not used.
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        server = std::make_unique<rdm::InProcessServer>(fixture->store());
        net.setTransport(server->transport());
        net.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    }
    QSqlDatabase db() { return fixture->store().connection(); }
    Variant call(const char *method, const QList<Variant> &values)
    {
        // The values go by position, so callers must list them in the order of the method's
        // parameters.
        return net.call(QString::fromLatin1(method), callArgs(QString::fromLatin1(method), values));
    }
    // Gives an empty text for a result that is no server error, which is why the tests compare
    // with QString() to assert success.
    static QString errorOf(const Variant &r)
    {
        QString code, message;
        return isServerErrorResult(r, &code, &message) ? message : QString();
    }
    // Fixes the branch and two further arguments and leaves the rest to the test. The default
    // dates are the week from 2 to 8 November 2026, in which the fixture's orders are found; other
    // weeks have to be passed in.
    Variant coleta(const QString &regions, const QString &all, const QString &from, const QString &to,
                   const QString &situations, int position, QDate ini = QDate(2026, 11, 2),
                   QDate fin = QDate(2026, 11, 8))
    {
        return call("GetColeta", {QStringLiteral("0001"), QStringLiteral("T"), regions, QStringLiteral("T"),
                                  DateTime::fromQDate(ini), DateTime::fromQDate(fin), all, from, to,
                                  situations, qint64(position)});
    }

    std::unique_ptr<test::FixtureStore> fixture;
    // Built on the fixture's store, so it must not outlive the fixture, and it provides the
    // transport set on net.
    std::unique_ptr<rdm::InProcessServer> server;
    TNetConnection net;
};

// Pages are numbered through the answer, one group to a page: region 001's first page holds both of
// its products (the first ten suppliers of FEIJAO and the one of SABAO), its second page FEIJAO's
// 11th and 12th suppliers, and region 002 follows on page 3.
TEST_P(ReportsTest, TwelveSuppliersOfOneProductMakeTwoPagesOfTenAndTwo)
{
    // All rows are inserted in one transaction before the report is asked for. The orders are
    // valid from 1 to 7 December, outside the fixture's week, so the fixture's own orders do not
    // mix into the expected pages.
    fixture->store().inTransaction([](QSqlDatabase &d) {
        // The first twelve rounds create a supplier with one order for P2 each. The last two reuse
        // S01 and S03, which must exist by then, to add a second product to region 001 and a
        // second region.
        for (int n = 1; n <= 14; ++n) {
            // Orders 13 and 14: supplier S01 in region 001 with SABAO, supplier S03 in region 002.
            const bool extra = n > 12;
            const QString codeOf = n == 13 ? QStringLiteral("S01") : QStringLiteral("S03");
            const QString region = n == 14 ? QStringLiteral("002") : QStringLiteral("001");
            if (extra) {
                // Seven fixed digits and two of the counter make nine, and right(8) cuts the
                // first: for 13, 000009013 becomes 00009013.
                const QString nr = QStringLiteral("0000090%1").arg(n, 2, 10, QLatin1Char('0')).right(8);
                exec(d,
                     QStringLiteral(
                         "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                         "DTPEDCOLETA, DTINIVALPEDCOL, DTFINVALPEDCOL, IDSITUPEDCOLETA, CDCOMPRADOR) VALUES "
                         "('0001', :NR, :C, :R, '00000050', :DT, :I, :F, 'NA', 'COMP1')"),
                     {{":NR", nr},
                      {":C", codeOf},
                      {":R", region},
                      {":DT", QDateTime(QDate(2026, 11, 28), QTime(8, 0))},
                      {":I", QDate(2026, 12, 1)},
                      {":F", QDate(2026, 12, 7)}});
                exec(d,
                     QStringLiteral(
                         "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
                         "CDMARCA, NRPEDIDOCOL, VRITEMPEDCOL) VALUES ('0001', :NR, :C, :R, :P, 'M1', "
                         "'00000050', 7)"),
                     {{":NR", nr},
                      {":C", codeOf},
                      {":R", region},
                      {":P", n == 13 ? QStringLiteral("P3") : QStringLiteral("P2")}});
                // Skips the supplier insert below, since S01 and S03 were already added in rounds
                // 1 and 3.
                continue;
            }
            const QString code = QStringLiteral("S%1").arg(n, 2, 10, QLatin1Char('0'));
            // Names in the reverse order of the codes: the pages follow the names.
            const QString name = QStringLiteral("FORN %1").arg(13 - n, 2, 10, QLatin1Char('0'));
            exec(d,
                 QStringLiteral("INSERT INTO FORNECEDOR (CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMFANTFORN, "
                                "NMRAZSOCFORN) VALUES (:C, 'J', :I, :N, :N)"),
                 {{":C", code},
                  {":I", QStringLiteral("1122233300%1").arg(n, 4, 10, QLatin1Char('0'))},
                  {":N", name}});
            const QString nr = QStringLiteral("0000090%1").arg(n, 2, 10, QLatin1Char('0')).right(8);
            exec(d,
                 QStringLiteral(
                     "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                     "DTPEDCOLETA, DTINIVALPEDCOL, DTFINVALPEDCOL, IDSITUPEDCOLETA, CDCOMPRADOR) VALUES "
                     "('0001', :NR, :C, '001', '00000050', :DT, :I, :F, 'NA', 'COMP1')"),
                 {{":NR", nr},
                  {":C", code},
                  {":DT", QDateTime(QDate(2026, 11, 28), QTime(8, 0))},
                  {":I", QDate(2026, 12, 1)},
                  {":F", QDate(2026, 12, 7)}});
            // The price is 1.5 plus the counter, so it identifies its supplier: S12 costs 13.5 and
            // S01 costs 2.5. A price put in the wrong slot shows up in the comparison.
            exec(d,
                 QStringLiteral(
                     "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
                     "CDMARCA, NRPEDIDOCOL, VRITEMPEDCOL) VALUES ('0001', :NR, :C, '001', 'P2', 'M1', "
                     "'00000050', :V)"),
                 {{":NR", nr}, {":C", code}, {":V", 1.5 + n}});
        }
    });
    // Asks for the December week of the new orders, for all regions and products, grouped by
    // region.
    const Variant r = coleta(QStringLiteral("T"), QStringLiteral("T"), QString(), QString(),
                             QStringLiteral("_A_R_N_S"), 1, QDate(2026, 12, 1), QDate(2026, 12, 7));
    ASSERT_EQ(errorOf(r), QString());
    const DataPacket &p = r.toPacket();
    EXPECT_EQ(
        coletaRows(p, true),
        "001|P2|M1|1|S12=13.5,S11=12.5,S10=11.5,S09=10.5,S08=9.5,S07=8.5,S06=7.5,S05=6.5,S04=5.5,S03=4.5;"
        "001|P2|M1|2|S02=3.5,S01=2.5;001|P3|M1|1|S01=7;002|P2|M1|3|S03=7");
    // An assertion, because the row at index 1 is read next.
    ASSERT_EQ(p.rows.size(), 4);
    // The second page of FEIJAO, with two slots filled and eight empty, so it shows both how a
    // slot is filled and how an unused one looks.
    const auto &second = p.rows.at(1);
    auto v = [&](const char *f) { return second.at(p.fieldIndex(QLatin1String(f))).toString(); };
    EXPECT_EQ(v("NMFANTFORN1"), "FORN 11");
    EXPECT_EQ(v("NMFANTFORN2"), "FORN 12");
    // An unused slot has an empty supplier code and a null price, not 0, which could be taken for
    // a real price.
    EXPECT_EQ(v("CDFORNECED3"), "");
    EXPECT_TRUE(second.at(p.fieldIndex(QStringLiteral("VRPRECUNIITM3"))).isNull());
    EXPECT_EQ(v("NRINSJURFORN1"), "11222333000002");
    EXPECT_EQ(v("IDTPIJURFORN1"), "J");
    // The column without a number repeats the first supplier of the page, here S02, the same as in
    // CDFORNECED1 as the sort by name puts it.
    EXPECT_EQ(v("CDFORNECED"), "S02");
    EXPECT_EQ(v("NMPRODUTO"), "FEIJAO");
    EXPECT_EQ(v("CDARVPROD"), "01.002.0001");
    EXPECT_EQ(v("NMMARCA"), "MARCA UM");
    EXPECT_EQ(v("NMREGIAO"), "NORTE");
    EXPECT_EQ(v("SGUNIDADE"), "KG");
    EXPECT_EQ(v("CDFILIAL"), "0001");
    EXPECT_EQ(second.at(p.fieldIndex(QStringLiteral("DTINI"))).toDateTime().date(), QDate(2026, 12, 1));
    // Comes to 66 columns. A column added to the answer or removed from it has to be counted here
    // too.
    EXPECT_EQ(p.fields.size(), 1 + 30 + 14 + 20 + 1);
}

TEST_P(ReportsTest, SituationsRegionsProductsAndGroups)
{
    const QString all = QStringLiteral("T");
    // Pads the upper bound: 01.001 followed by fifteen Z takes in 01.001.0001 but ends before
    // 01.002, so the range case returns P1 alone.
    const QString z15 = QString(15, QLatin1Char('Z'));
    struct Case
    {
        const char *name;
        QString regions, allProducts, from, to, situations;
        int position;
        // Rows in the notation of coletaRows(), whose page number depends on the groups in the
        // answer: region 002 is on page 2 after region 001 and on page 1 when asked for alone.
        const char *expected;
    } cases[] = {
        {"accepted", all, all, {}, {}, "_A", 1, "001|P1|M1|1|F1=10;001|P2|M1|1|F1=0;001|P3|M2|1|F1=5"},
        {"refused", all, all, {}, {}, "_R", 1, "001|P1|M1|1|F2=12"},
        {"not received", all, all, {}, {}, "_N", 1, "002|P1|M2|1|F1=0"},
        {"negotiation items", all, all, {}, {}, "_S", 1, "001|P1|M1|1|F1=10"},
        {"accepted and refused side by side",
         all,
         all,
         {},
         {},
         "_A_R",
         1,
         "001|P1|M1|1|F1=10,F2=12;001|P2|M1|1|F1=0;001|P3|M2|1|F1=5"},
        {"no situation", all, all, {}, {}, "", 1, ""},
        {"by buyer, names in order",
         all,
         all,
         {},
         {},
         "_A_R_N_S",
         2,
         "COMP2|P1|M2|1|F1=0;COMP1|P1|M1|2|F1=10,F2=12;COMP1|P2|M1|2|F1=0;COMP1|P3|M2|2|F1=5"},
        {"product range padded", all, "", "01.001.0001", "01.001" + z15, "_A_R_N_S", 1,
         "001|P1|M1|1|F1=10,F2=12;002|P1|M2|2|F1=0"},
        {"region list", "_002", all, {}, {}, "_A_R_N_S", 1, "002|P1|M2|1|F1=0"},
        {"region list of nothing", "_'001'' OR ''1''=''1'", all, {}, {}, "_A_R_N_S", 1, ""},
    };
    // The cases share one store with no reset in between; they just ask with other filters. The
    // buyer case lists COMP2 before COMP1 because groups follow the names and not the codes. An
    // empty list of situations matches nothing, where it might be taken for no filter at all.
    for (const Case &c : cases) {
        const Variant r = coleta(c.regions, c.allProducts, c.from, c.to, c.situations, c.position);
        ASSERT_EQ(errorOf(r), QString()) << c.name;
        // Position 1 groups by region and 2 by buyer, so the comparison also tells coletaRows()
        // which column to read.
        EXPECT_EQ(coletaRows(r.toPacket(), c.position == 1), QString::fromLatin1(c.expected)) << c.name;
    }
    EXPECT_EQ(errorOf(coleta(all, all, {}, {}, QStringLiteral("_A"), 3)),
              "Posição de relatório inválida: 3.");
    // A period that ends before it starts gives an empty answer and no error.
    EXPECT_EQ(
        coletaRows(coleta(all, all, {}, {}, QStringLiteral("_A"), 1, QDate(2026, 11, 8), QDate(2026, 11, 2))
                       .toPacket(),
                   true),
        "");
}

TEST_P(ReportsTest, PrintListRoundTripAndStaleLists)
{
    const QString s = QStringLiteral("S"), n = QStringLiteral("N");
    // Five rows lead to two entries: O1 is named twice and listed once, O3 is not marked, and
    // order 00000099 does not exist, which is passed over without an error.
    const Variant first = call("GetListaPed", {orderList({{s, "0001", "00000001", "F1", "001"},
                                                          {s, "0001", "00000002", "F2", "001"},
                                                          {s, "0001", "00000001", "F1", "001"},
                                                          {n, "0001", "00000003", "F1", "002"},
                                                          {s, "0001", "00000099", "F1", "001"}})});
    ASSERT_EQ(errorOf(first), QString());
    // The answer is the number of the new list, padded to eight digits; DeleteLista takes the same
    // text.
    EXPECT_EQ(first.toString(), "00000001");
    EXPECT_EQ(rowsOf(db(), QStringLiteral(
                               "SELECT NRLISTAPED, NRPEDCOLETA, NRPEDIDOCOL, CDOPERADOR FROM LISTAPEDIMP "
                               "ORDER BY NRPEDCOLETA")),
              "00000001|00000001|00000010|OP1;00000001|00000002|00000010|OP1");
    // Numbers go on from the last list, and the first one is still stored, so the deletion below
    // has a neighbour it must leave alone.
    const Variant second = call("GetListaPed", {orderList({{s, "0001", "00000004", "F3", "002"}})});
    EXPECT_EQ(second.toString(), "00000002");

    EXPECT_EQ(errorOf(call("DeleteLista", {QStringLiteral("00000001")})), QString());
    EXPECT_EQ(rowsOf(db(), QStringLiteral("SELECT NRLISTAPED, NRPEDCOLETA FROM LISTAPEDIMP")),
              "00000002|00000004");
    // An unknown number and an empty one are both accepted and delete nothing; list 2 is still
    // there afterwards.
    EXPECT_EQ(errorOf(call("DeleteLista", {QStringLiteral("12345")})), QString());
    EXPECT_EQ(errorOf(call("DeleteLista", {QString()})), QString());
    EXPECT_EQ(rowsOf(db(), QStringLiteral("SELECT NRLISTAPED FROM LISTAPEDIMP")), "00000002");

    // A list left behind for more than a day goes with the next list made.
    fixture->store().inTransaction([](QSqlDatabase &d) {
        // Backdates the remaining list by two days, past the limit of one, instead of waiting for
        // it to age.
        exec(d, QStringLiteral("UPDATE LISTAPEDIMP SET DTLISTAPED = :T"),
             {{":T", QDateTime::currentDateTime().addDays(-2)}});
    });
    // An order list with fields but no rows still gets a number, and it is 3 although list 2 is
    // removed. The count of 0 below holds because the old list is gone and the new one has no
    // entries.
    EXPECT_EQ(call("GetListaPed", {orderList({})}).toString(), "00000003");
    EXPECT_EQ(rowsOf(db(), QStringLiteral("SELECT COUNT(*) FROM LISTAPEDIMP")), "0");

    // A packet without fields is a different matter from one without rows: it is refused for the
    // missing mark column.
    EXPECT_EQ(errorOf(call("GetListaPed", {DataPacket()})), "O pacote recebido não tem o campo IDMARCADO.");
}

TEST_P(ReportsTest, SqlLookingListContentsStayData)
{
    const QString odd = QStringLiteral("X';DROP TABLE MARCA--");
    // Placed between quotes in a statement, this would read 'F'||'1', which SQL joins to F1, the
    // supplier of an existing order 00000001. Treated as a value it matches no order.
    const QString spliced = QStringLiteral("F'||'1");
    fixture->store().inTransaction([&](QSqlDatabase &d) {
        // Adds an order with the same number as one of the fixture but with the odd text as its
        // supplier. The value is bound, so it is stored character by character, quote included.
        exec(d,
             QStringLiteral(
                 "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                 "DTPEDCOLETA, DTINIVALPEDCOL, DTFINVALPEDCOL) VALUES ('0001', '00000001', :C, '001', "
                 "'00000010', :DT, :DT, :DT)"),
             {{":C", odd}, {":DT", QDateTime(QDate(2026, 11, 2), QTime(0, 0))}});
    });
    const QString s = QStringLiteral("S");
    const Variant r =
        call("GetListaPed",
             {orderList({{s, "0001", "00000001", odd, "001"}, {s, "0001", "00000001", spliced, "001"}})});
    ASSERT_EQ(errorOf(r), QString());
    // One entry, with the odd text intact: the first row found its order by the exact value, and
    // the second row matched nothing, or F1 would be listed as well.
    EXPECT_EQ(rowsOf(db(), QStringLiteral("SELECT CDFORNECED FROM LISTAPEDIMP")), odd);
    // MARCA still has its two rows, so the statement inside the supplier code was not run.
    EXPECT_EQ(rowsOf(db(), QStringLiteral("SELECT COUNT(*) FROM MARCA")), "2");
    // Spliced into the condition, this text would be true for all rows and empty the table.
    // Compared as a list number it matches none, so the call succeeds and the one entry remains.
    EXPECT_EQ(errorOf(call("DeleteLista", {QStringLiteral("1' OR '1'='1")})), QString());
    EXPECT_EQ(rowsOf(db(), QStringLiteral("SELECT COUNT(*) FROM LISTAPEDIMP")), "1");
}

// Both engines get the same expected texts, so they must agree on sorting by name, on padding and
// on how bound values are compared.
INSTANTIATE_TEST_SUITE_P(Engines, ReportsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
