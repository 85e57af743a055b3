// The control screen's operations on the server: delete (SetDelPedColeta), quantity to buy
// (GetQtdAComprar), duplication (DuplicaPedido) and the item observation with the negotiation
// flag (GetObsItmPedCol, SetObsItmPedCol), as tables of cases over the fixture store
// (fixture.h) on SQLite and on PostgreSQL, through TNetConnection and the in-process transport.
#include "methodtest.h"

#include "core/packet.h"
#include "net/checkresult.h"
#include "net/netconnection.h"
#include "rdm/inprocesstransport.h"
#include "wire/catalog.h"

#include <gtest/gtest.h>

using namespace sup;
using sup::test::Engine;
using sup::test::errorOf;

namespace {

// "a|b|c;d|e|f" for the rows of a query, doubles as %g.
QString rowsOf(const QSqlDatabase &db, const QString &sql, const SqlParams &params = {})
{
    // Null is written as "-" to keep it apart from an empty text, which leaves nothing between the
    // bars. No rows give an empty string. Rows come in the query's order, so a query for several
    // rows needs an ORDER BY to compare reliably.
    QSqlQuery q = exec(db, sql, params);
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// Reads the columns by name, so a case can pick a few fields in the order it wants, whatever their
// order in the packet. The rows keep the packet's order, which makes the comparisons check that
// too.
QString packetRows(const DataPacket &p, const QStringList &fields)
{
    QStringList rows;
    for (const auto &row : p.rows) {
        QStringList cells;
        for (const QString &f : fields) {
            const Variant &v = row.at(p.fieldIndex(f));
            cells << (v.isNull() ? QStringLiteral("-") : v.toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// Declares the fields as text of width 2000 and takes the values by position: a row must have its
// values in the order of the field list, and as many of them, since nothing here checks it.
DataPacket packet(const QStringList &fields, const QList<QStringList> &rows)
{
    DataPacket p;
    for (const QString &f : fields)
        p.fields.append(FieldDef{f, FieldType::String, 2000});
    for (const QStringList &r : rows) {
        QList<Variant> row;
        for (const QString &v : r)
            row.append(Variant(v));
        p.rows.append(row);
    }
    return p;
}

// Runs on the "operations" fixture. SetUp() makes one store per test; a test whose cases write
// calls fresh() again for each case.
class OperationsTest : public test::MethodTest
{
protected:
    OperationsTest() : MethodTest("operations") {}
};

// The first four fields identify an order and NRPEDIDOCOL is the request it belongs to. The
// constants below follow this order of fields: O1, O2 and O3 share request 00000010, and O4
// belongs to 00000011.
const QStringList kOrderFields{"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL"};
const QStringList kO1{"0001", "00000001", "F1", "001", "00000010"};
const QStringList kO2{"0001", "00000002", "F2", "001", "00000010"};
const QStringList kO3{"0001", "00000003", "F1", "002", "00000010"};
const QStringList kO4{"0001", "00000004", "F3", "002", "00000011"};

TEST_P(OperationsTest, DeleteTakesAllListedOrdersOrNothing)
{
    struct Case
    {
        const char *name;
        DataPacket orders;
        // Only the start is compared, as the message may go on after it.
        const char *error;  // start of the expected error, or null
        int deleted;        // rows of the answer
        // The fixture holds seven orders, 00000001 to 00000007, so a case that deletes nothing
        // lists all of them.
        QString leftOrders; // NRPEDCOLETA left, in order
    };
    // The quoted order O1 stands between two that could be deleted, so a deletion made row by row
    // would show as O2 missing. The request is part of the match: O2's key with request 00000011
    // deletes nothing and is no error. Without the request field, though, the packet is refused as
    // a whole.
    const QList<Case> cases = {
        {"two orders of different situations", packet(kOrderFields, {kO2, kO4}), nullptr, 2,
         "00000001;00000003;00000005;00000006;00000007"},
        {"a quoted order among them deletes nothing", packet(kOrderFields, {kO2, kO1, kO3}),
         "O pedido de coleta 00000001 (pedido 00000010, fornecedor F1, região 001) já tem cotação gerada", 0,
         "00000001;00000002;00000003;00000004;00000005;00000006;00000007"},
        {"a row listed twice counts once", packet(kOrderFields, {kO3, kO3}), nullptr, 1,
         "00000001;00000002;00000004;00000005;00000006;00000007"},
        {"another request names no order",
         packet(kOrderFields, {{"0001", "00000002", "F2", "001", "00000011"}}), nullptr, 0,
         "00000001;00000002;00000003;00000004;00000005;00000006;00000007"},
        {"an empty packet", packet(kOrderFields, {}), nullptr, 0,
         "00000001;00000002;00000003;00000004;00000005;00000006;00000007"},
        {"a packet without the request",
         packet({"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"}, {{"0001", "00000002", "F2", "001"}}),
         "O pacote recebido não tem o campo NRPEDIDOCOL", 0,
         "00000001;00000002;00000003;00000004;00000005;00000006;00000007"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs all seven orders back, since the one before may have deleted some.
        fresh();
        // An observation on O2 and O1, and O2 and O1 in a print list: they go with their orders.
        execDirect(
            db(),
            QStringLiteral(
                "INSERT INTO OBSITPEDCOL (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
                "NRSEQOBS, DSOBSRENEGOCIA) VALUES ('0001', '00000002', 'F2', '001', 'P1', 'M1', 1, 'x'), "
                "('0001', '00000001', 'F1', '001', 'P1', 'M1', 1, 'y')"));
        execDirect(
            db(),
            QStringLiteral(
                "INSERT INTO LISTAPEDIMP (NRLISTAPED, CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO) VALUES "
                "('1', '0001', '00000002', 'F2', '001'), ('1', '0001', '00000001', 'F1', '001')"));
        // Taken before the call, so that a refusal can be shown to have kept the items as well as
        // the orders.
        const int itemsBefore = count(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA"));
        const Variant r = call("SetDelPedColeta", {c.orders});
        if (c.error) {
            EXPECT_TRUE(errorOf(r).startsWith(QString::fromUtf8(c.error))) << errorOf(r).toStdString();
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA")), itemsBefore);
            // The two observations inserted above, O1's and O2's, both survive a refusal.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBSITPEDCOL")), 2);
        } else {
            ASSERT_EQ(errorOf(r), QString());
            const DataPacket p = CheckResultServ(r, true, 0).toPacket();
            // The answer has one row per order deleted, not per row sent: O3 listed twice gives 1.
            EXPECT_EQ(p.rowCount(), c.deleted);
            // The answer has as many fields as the order packet, even when it has no rows.
            EXPECT_EQ(p.fields.size(), kOrderFields.size());
        }
        // The orders are checked after a refusal too, which is what proves "or nothing".
        EXPECT_EQ(rowsOf(db(), QStringLiteral("SELECT NRPEDCOLETA FROM PEDCOLETA ORDER BY NRPEDCOLETA")),
                  c.leftOrders);
        // No item, observation or print-list entry outlives its order.
        for (const char *t : {"ITPEDCOLETA", "OBSITPEDCOL", "LISTAPEDIMP"})
            EXPECT_EQ(count(QStringLiteral(
                                "SELECT COUNT(*) FROM %1 X WHERE NOT EXISTS (SELECT 1 FROM PEDCOLETA P WHERE "
                                "P.CDFILIAL = X.CDFILIAL AND P.NRPEDCOLETA = X.NRPEDCOLETA AND "
                                "P.CDFORNECED = X.CDFORNECED AND P.CDREGIAO = X.CDREGIAO)")
                                .arg(QLatin1String(t))),
                      0)
                << t;
    }
}

// O5 and O1 are quoted and O2 is not. The message names O1 although O5 comes first in the packet,
// and counts the other quoted order: "e mais 1". O2 must not be counted, or it would say 2.
TEST_P(OperationsTest, DeleteNamesHowManyMoreOrdersAreQuoted)
{
    const QStringList o5{"0002", "00000005", "F2", "003", "00000020"};
    const QString e = errorOf(call("SetDelPedColeta", {packet(kOrderFields, {o5, kO2, kO1})}));
    EXPECT_TRUE(e.startsWith(QStringLiteral("O pedido de coleta 00000001 "))) << e.toStdString();
    EXPECT_TRUE(e.contains(QStringLiteral("e mais 1 pedido(s) com cotação"))) << e.toStdString();
    // O2 alone could have been deleted, but the refusal covers the whole call.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA")), 7);
}

// History of branches 0001 and 0002 for the period 02/11/2026 to 15/11/2026 (two weeks); the window is
// 07/09/2026 to 01/11/2026.
void fillHistory(const QSqlDatabase &db)
{
    struct H
    {
        const char *fil, *reg, *prod, *marca, *date;
        double qty;
    };
    // The window is eight weeks, 56 days with both ends counted, and ends on the day before the
    // period. The quantities of 1000 must stay out of branch 0001's sums: a single one let in
    // would turn 25 into 1025, and the 7 expected for two weeks into 257.
    const H rows[] = {
        {"0001", "001", "P1", "M1", "2026-09-07", 10},   // first day of the window
        {"0001", "001", "P1", "M2", "2026-10-20", 7},    // another brand counts
        {"0001", "001", "P1", "M1", "2026-11-01", 8},    // last day of the window
        {"0001", "001", "P1", "M1", "2026-09-06", 1000}, // the day before the window
        {"0001", "001", "P1", "M1", "2026-11-02", 1000}, // inside the period, not history
        {"0002", "001", "P1", "M1", "2026-10-01", 1000}, // another branch
        {"0001", "002", "P1", "M2", "2026-10-10", 4},    // region 002: 4 / 8 * 2 = 1 exactly
        {"0001", "001", "P3", "M2", "2026-10-05", 5.5},  {"0001", "001", "P3", "M2", "2026-10-12", 6.5},
        {"0002", "003", "P3", "M1", "2026-10-01", 16}, // branch 0002, region 003: 16 / 8 * 2 = 4
    };
    // The dates are bound as QDate values and not as text, so the driver writes them in the form
    // its engine compares.
    for (const H &h : rows)
        exec(db,
             QStringLiteral(
                 "INSERT INTO HISTCOMPRA (CDFILIAL, CDREGIAO, CDPRODUTO, CDMARCA, DTHISTCOMPRA, QTCOMPRADA) "
                 "VALUES (:F, :R, :P, :M, :D, :Q)"),
             {{":F", h.fil},
              {":R", h.reg},
              {":P", h.prod},
              {":M", h.marca},
              {":D", QDate::fromString(h.date, Qt::ISODate)},
              {":Q", h.qty}});
}

// The quantity is the window's sum divided by 8, times the weeks of the period, rounded up; a week
// begun counts as a whole one. P1 in region 001 over two weeks: 25 / 8 * 2 = 6.25, so 7. The
// rounding comes after the multiplication, as rounding 3.125 to 4 first would give 8.
TEST_P(OperationsTest, QuantityToBuyFromTheWeeklyAverageOfTheHistory)
{
    fillHistory(db());
    // Quoted orders are left alone (the case below): here none is quoted.
    execDirect(db(), QStringLiteral("DELETE FROM COLEPRECO"));
    struct Case
    {
        const char *name;
        QDate ini, fin;
        QString products, regions, orders, suppliers;
        QString result; // CDREGIAO|CDPRODUTO|QTACOMPRAR
        // An item given a quantity gets it in both QTPRODPEDCOL and QTACOMPRAR. One left alone
        // keeps the starting 5 and null, shown as "5|-".
        QString stored; // NRPEDCOLETA|CDPRODUTO|CDMARCA|QTPRODPEDCOL|QTACOMPRAR of O1, O2, O3, O5
        // Null unless a case sets it, so the cases that succeed can leave it out.
        const char *error = nullptr;
    };
    // Region 001 P1: 10 + 7 + 8 = 25 in the window, 25 / 8 = 3.125 a week. P3: 12 / 8 = 1.5.
    const QList<Case> cases = {
        {"two weeks, products repeated, region repeated", QDate(2026, 11, 2), QDate(2026, 11, 15),
         "_P1_P2_P3_P1", "_001_002_001", "_00000001_00000003_00000001", "_F1_F1_F1",
         "001|P1|7;001|P2|0;001|P3|3;002|P1|1",
         "00000001|P1|M1|7|7;00000001|P2|M1|5|-;00000001|P3|M2|3|3;00000002|P1|M1|5|-;00000003|P1|M2|1|1;"
         "00000005|P3|M1|5|-"},
        {"one day is one week", QDate(2026, 11, 2), QDate(2026, 11, 2), "_P1_P3", "_001", "_00000001", "_F1",
         "001|P1|4;001|P3|2",
         "00000001|P1|M1|4|4;00000001|P2|M1|5|-;00000001|P3|M2|2|2;00000002|P1|M1|5|-;00000003|P1|M2|5|-;"
         "00000005|P3|M1|5|-"},
        {"eight days are two weeks", QDate(2026, 11, 2), QDate(2026, 11, 9), "_P1", "_001", "_00000001",
         "_F1", "001|P1|7",
         "00000001|P1|M1|7|7;00000001|P2|M1|5|-;00000001|P3|M2|5|-;00000002|P1|M1|5|-;00000003|P1|M2|5|-;"
         "00000005|P3|M1|5|-"},
        {"a product of no listed order", QDate(2026, 11, 2), QDate(2026, 11, 15), "_P2", "_002", "_00000003",
         "_F1", "",
         "00000001|P1|M1|5|-;00000001|P2|M1|5|-;00000001|P3|M2|5|-;00000002|P1|M1|5|-;00000003|P1|M2|5|-;"
         "00000005|P3|M1|5|-"},
        {"an order with another supplier names nothing", QDate(2026, 11, 2), QDate(2026, 11, 15), "_P1",
         "_001", "_00000001", "_F2", "",
         "00000001|P1|M1|5|-;00000001|P2|M1|5|-;00000001|P3|M2|5|-;00000002|P1|M1|5|-;00000003|P1|M2|5|-;"
         "00000005|P3|M1|5|-"},
        {"an order of another branch than argument 4, with its own branch's history", QDate(2026, 11, 2),
         QDate(2026, 11, 15), "_P1_P3", "_001_003", "_00000001_00000005", "_F1_F2",
         "001|P1|7;001|P3|3;003|P3|4",
         "00000001|P1|M1|7|7;00000001|P2|M1|5|-;00000001|P3|M2|3|3;00000002|P1|M1|5|-;00000003|P1|M2|5|-;"
         "00000005|P3|M1|4|4"},
        {"lists of different lengths", QDate(2026, 11, 2), QDate(2026, 11, 15), "_P1", "_001_002",
         "_00000001", "_F1", "",
         "00000001|P1|M1|5|-;00000001|P2|M1|5|-;00000001|P3|M2|5|-;00000002|P1|M1|5|-;00000003|P1|M2|5|-;"
         "00000005|P3|M1|5|-",
         "As listas de regiões, pedidos e fornecedores não têm o mesmo número de valores."},
        {"final date before the initial", QDate(2026, 11, 15), QDate(2026, 11, 2), "_P1", "_001", "_00000001",
         "_F1", "",
         "00000001|P1|M1|5|-;00000001|P2|M1|5|-;00000001|P3|M2|5|-;00000002|P1|M1|5|-;00000003|P1|M2|5|-;"
         "00000005|P3|M1|5|-",
         "A data final do período é anterior à inicial."},
    };
    // O2 is in no case's list, yet it shares region 001, product P1 and brand M1 with O1. It is
    // read here to show that orders not listed are not written.
    const QString stored =
        QStringLiteral("SELECT NRPEDCOLETA, CDPRODUTO, CDMARCA, QTPRODPEDCOL, QTACOMPRAR FROM ITPEDCOLETA "
                       "WHERE NRPEDCOLETA IN ('00000001', '00000002', '00000003', '00000005') "
                       "ORDER BY NRPEDCOLETA, CDPRODUTO, CDMARCA");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the items back to a known state between cases. A call to fresh() would do that too,
        // but would also lose the history and bring the quotations back.
        execDirect(db(), QStringLiteral("UPDATE ITPEDCOLETA SET QTPRODPEDCOL = 5, QTACOMPRAR = NULL"));
        // The values go by position: products, first and last day, branch, regions, orders,
        // suppliers.
        const QList<Variant> args{c.products,
                                  DateTime::fromQDate(c.ini),
                                  DateTime::fromQDate(c.fin),
                                  QStringLiteral("0001"),
                                  c.regions,
                                  c.orders,
                                  c.suppliers};
        const Variant r = call("GetQtdAComprar", args);
        if (c.error) {
            EXPECT_EQ(errorOf(r), QString::fromUtf8(c.error));
        } else {
            // Stops the test here on an error, because there would be no packet to read below.
            ASSERT_EQ(errorOf(r), QString());
            const DataPacket p = CheckResultServ(r, true, 0).toPacket();
            ASSERT_EQ(p.fields.size(), 4);
            EXPECT_EQ(packetRows(p, {"CDREGIAO", "CDPRODUTO", "QTACOMPRAR"}), c.result);
            // No order is quoted here, so the field must be empty in the rows of the answer.
            // Dropping the separators makes the check independent of the number of rows; a null
            // would still show as "-".
            EXPECT_EQ(packetRows(p, {"NRPEDCOTADOS"}).remove(QLatin1Char(';')), QString());
        }
        // Compared after the refused calls too: they must leave the starting values.
        EXPECT_EQ(rowsOf(db(), stored), c.stored);
    }
}

// An order with a quotation keeps its quantities (its quotation was made with them) and is named
// in the answer's row of its region and product; a product without history in the window keeps
// the quantity it had.
TEST_P(OperationsTest, QuantityToBuyLeavesQuotedOrdersAndProductsWithoutHistoryAlone)
{
    // The quotations are kept this time, unlike in the test above, because O1 has to be quoted.
    fillHistory(db());
    execDirect(db(), QStringLiteral("UPDATE ITPEDCOLETA SET QTPRODPEDCOL = 5, QTACOMPRAR = NULL"));
    // O1 (region 001, F1) is quoted in the fixture; O2 (region 001, F2) is not.
    const Variant r =
        call("GetQtdAComprar",
             {QStringLiteral("_P1_P2_P1"), DateTime::fromDate(2026, 11, 2), DateTime::fromDate(2026, 11, 15),
              QStringLiteral("0001"), QStringLiteral("_001_001"), QStringLiteral("_00000001_00000002"),
              QStringLiteral("_F1_F2")});
    // Both orders are in region 001, so the answer has one row per product, not per order.
    ASSERT_EQ(errorOf(r), QString());
    // P1 is still answered with 7, since O2 can take it, and O1 is named beside it in the same
    // "_A" form as the list arguments. P2 is only in O1 and has no history, hence 0.
    EXPECT_EQ(packetRows(CheckResultServ(r, true, 0).toPacket(),
                         {"CDREGIAO", "CDPRODUTO", "QTACOMPRAR", "NRPEDCOTADOS"}),
              "001|P1|7|_00000001;001|P2|0|_00000001");
    // O1 keeps 5 for P1 although 7 was computed; O2, not quoted, gets 7 in both columns.
    EXPECT_EQ(rowsOf(db(), QStringLiteral(
                               "SELECT NRPEDCOLETA, CDPRODUTO, QTPRODPEDCOL, QTACOMPRAR FROM ITPEDCOLETA "
                               "WHERE NRPEDCOLETA IN ('00000001', '00000002') ORDER BY 1, 2, CDMARCA")),
              "00000001|P1|5|-;00000001|P2|5|-;00000001|P3|5|-;00000002|P1|7|7");
}

TEST_P(OperationsTest, QuantityToBuyTakesThousandsOfValuesInOneCall)
{
    fillHistory(db());
    execDirect(db(), QStringLiteral("DELETE FROM COLEPRECO")); // O1 unquoted, so that it is written
    // 20 000 products and 20 000 orders: far more values than one statement could bind one by one.
    QString products, regions, orders, suppliers;
    // 19 999 products and orders that match nothing come first and the real ones last, so a list
    // cut short or a last portion left out would lose the only result.
    for (int i = 0; i < 20000 - 1; ++i) {
        products += QStringLiteral("_X%1").arg(i);
        regions += QStringLiteral("_001");
        orders += QStringLiteral("_N%1").arg(i);
        suppliers += QStringLiteral("_F1");
    }
    products += QStringLiteral("_P1");
    regions += QStringLiteral("_001");
    orders += QStringLiteral("_00000001");
    suppliers += QStringLiteral("_F1");
    const Variant r =
        call("GetQtdAComprar", {products, DateTime::fromDate(2026, 11, 2), DateTime::fromDate(2026, 11, 15),
                                QStringLiteral("0001"), regions, orders, suppliers});
    ASSERT_EQ(errorOf(r), QString());
    // The unknown products and orders give no rows and no error.
    EXPECT_EQ(packetRows(CheckResultServ(r, true, 0).toPacket(), {"CDREGIAO", "CDPRODUTO", "QTACOMPRAR"}),
              "001|P1|7");
    // The answer alone would not show that the write also reached the end of the lists.
    EXPECT_EQ(
        rowsOf(
            db(),
            QStringLiteral(
                "SELECT QTPRODPEDCOL FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000001' AND CDPRODUTO = 'P1'")),
        "7");
}

TEST_P(OperationsTest, DuplicationCopiesRequestsWithNewNumbers)
{
    struct Case
    {
        const char *name;
        QString list;
        QDate ini, fin, expiry;
        // The whole message, or null when the call must succeed.
        const char *error;
        QString result; // NRPEDCOLETA|CDFORNECED|CDREGIAO|NRPEDIDOCOL|NRPEDIDOCOLORI|IDSITUPEDCOLETA
    };
    const QDate mon(2026, 11, 16), sun(2026, 11, 22);
    // Requests are taken in list order, not sorted: 9 comes before 00000011 and gets the lower
    // numbers. A repeated request is copied once. Each request copied takes one new request
    // number, shared by its orders, and each order takes a number of its own: 00000010 has three,
    // so 101 to 103 under 51. The three dates may be equal, and the expiry may come before the
    // period but not after its end.
    const QList<Case> cases = {
        {"one request listed twice", "_00000010_00000010", mon, sun, QDate(2026, 11, 14), nullptr,
         "00000101|F1|001|00000051|00000010|NN;00000102|F2|001|00000051|00000010|NN;00000103|F1|002|00000051|"
         "00000010|NN"},
        {"two requests in list order", "_9_00000011", mon, mon, mon, nullptr,
         "00000101|F2|003|00000051|9|NN;00000102|F3|002|00000052|00000011|NN"},
        {"nothing matched", "_00000099", mon, sun, mon, nullptr, ""},
        {"final date before the initial", "_00000010", sun, mon, mon,
         "A data final da validade é anterior à inicial; nenhum pedido foi duplicado.", ""},
        {"expiry after the period", "_00000010", mon, sun, sun.addDays(1),
         "A data de expiração é posterior ao fim da validade; nenhum pedido foi duplicado.", ""},
        {"an empty date", "_00000010", QDate(), sun, mon, "Todas as datas devem ser informadas.", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The copies of one case would otherwise be in the next one's counts, and their numbers
        // would be taken.
        fresh();
        // Sets the last numbers used, so the first new order is 00000101 and the first new request
        // 00000051, clear of the fixture's own.
        execDirect(db(),
                   QStringLiteral("UPDATE NUMERADOR SET NRULTIMO = 100 WHERE NMNUMERADOR = 'NRPEDCOLETA'"));
        execDirect(db(),
                   QStringLiteral("UPDATE NUMERADOR SET NRULTIMO = 50 WHERE NMNUMERADOR = 'NRPEDIDOCOL'"));
        // An invalid QDate becomes an empty DateTime, so the server still receives a date
        // argument, only without a value.
        const auto date = [](const QDate &d) {
            return d.isValid() ? Variant(DateTime::fromQDate(d)) : Variant(DateTime());
        };
        const Variant r = call("DuplicaPedido", {c.list, date(c.ini), date(c.fin), date(c.expiry)});
        if (c.error) {
            EXPECT_EQ(errorOf(r), QString::fromUtf8(c.error));
            // The refusals say that no order was duplicated; the seven orders of the fixture
            // confirm it.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA")), 7);
            continue;
        }
        ASSERT_EQ(errorOf(r), QString());
        const DataPacket p = CheckResultServ(r, true, 0).toPacket();
        // The copies start as NN whatever the original's situation: O1 is NA and O4 is SS in the
        // fixture.
        EXPECT_EQ(packetRows(p, {"NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL", "NRPEDIDOCOLORI",
                                 "IDSITUPEDCOLETA"}),
                  c.result);
        // The answer lists the new orders exactly: the table grows by as many as it has rows.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA")), 7 + p.rowCount());
        // The stored orders are those of the answer, with the dates given.
        for (const auto &row : p.rows) {
            const QString nr = row.at(p.fieldIndex(QStringLiteral("NRPEDCOLETA"))).toString();
            QSqlQuery q = exec(
                db(),
                QStringLiteral("SELECT DTINIVALPEDCOL, DTFINVALPEDCOL, DTEXPIRAPEDCOL, IDSITUPEDCOLETA, "
                               "CDOPERADOR, CDLEILAO, NRPEDIDOCOL FROM PEDCOLETA WHERE NRPEDCOLETA = :N"),
                {{":N", nr}});
            // Without a row the values below could not be read, so the test stops and names the
            // order.
            ASSERT_TRUE(q.next()) << nr.toStdString();
            EXPECT_EQ(dateFromSql(q.value(0)), c.ini);
            EXPECT_EQ(dateFromSql(q.value(1)), c.fin);
            // The expiry column carries a time, and a date given alone is stored as midnight of
            // that day.
            EXPECT_EQ(dateTimeFromSql(q.value(2)), QDateTime(c.expiry, QTime(0, 0)));
            EXPECT_EQ(q.value(3).toString(), "NN");
            // The copy belongs to the operator of the session, whom the call does not name among
            // its arguments.
            EXPECT_EQ(q.value(4).toString(), "OP1");
            EXPECT_TRUE(q.value(5).isNull());
            EXPECT_EQ(q.value(6).toString(), row.at(p.fieldIndex(QStringLiteral("NRPEDIDOCOL"))).toString());
        }
    }
}

// The fixture's values alone would not tell a kept column from a cleared one, so O1's item P1 is
// first given values that differ from those a new item has.
TEST_P(OperationsTest, DuplicationKeepsQuantitiesAndTargetPricesAndClearsTheAnswer)
{
    execDirect(db(), QStringLiteral("UPDATE NUMERADOR SET NRULTIMO = 100 WHERE NMNUMERADOR = 'NRPEDCOLETA'"));
    execDirect(db(), QStringLiteral("UPDATE NUMERADOR SET NRULTIMO = 50 WHERE NMNUMERADOR = 'NRPEDIDOCOL'"));
    execDirect(
        db(), QStringLiteral("UPDATE ITPEDCOLETA SET QTPRODPEDCOL = 12, QTACOMPRAR = 12, IDSELELEILAO = 'S', "
                             "VRECONITPEDCOL = 1.5, IDITEMPEDCOLALT = 'S', DSJUSTITPEDCOL = 'acordo' "
                             "WHERE NRPEDCOLETA = '00000001' AND CDPRODUTO = 'P1'"));
    // An observation on the original, to show below that it is not carried over to the copy.
    execDirect(
        db(), QStringLiteral(
                  "INSERT INTO OBSITPEDCOL (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
                  "NRSEQOBS, DSOBSRENEGOCIA) VALUES ('0001', '00000001', 'F1', '001', 'P1', 'M1', 1, 'x')"));
    const Variant r =
        call("DuplicaPedido", {QStringLiteral("_00000010"), DateTime::fromDate(2026, 11, 16),
                               DateTime::fromDate(2026, 11, 22), DateTime::fromDate(2026, 11, 14)});
    ASSERT_EQ(errorOf(r), QString());
    // O1's copy is 00000101: quantities and target price kept; prices, selection, negotiation
    // and the buyer's change cleared.
    EXPECT_EQ(
        rowsOf(db(), QStringLiteral(
                         "SELECT CDPRODUTO, CDMARCA, NRPEDIDOCOL, QTPRODPEDCOL, QTACOMPRAR, VRPRECOOBJETIVO, "
                         "VRITEMPEDCOL, VRECONITPEDCOL, QTDISPPRODMARC, IDSELELEILAO, IDITPEDPRIONEG, "
                         "IDITEMPEDCOLALT, DSJUSTITPEDCOL FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000101' "
                         "ORDER BY CDPRODUTO")),
        "P1|M1|00000051|12|12|9.5|0|0|0|N|N|N|-;P2|M1|00000051|5|-|-|0|0|0|N|N|N|-;P3|M2|00000051|5|-|-|0|0|"
        "0|N|N|N|-");
    // Three items of O1 and one each of O2 and O3 make 5, so the other orders of the request came
    // with their items too.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE NRPEDIDOCOL = '00000051'")), 5);
    // The comparison is between texts, which works because the numbers are padded with zeros to
    // eight characters: only the copies, from 00000101 on, come after 00000100.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBSITPEDCOL WHERE NRPEDCOLETA > '00000100'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM COLEPRECO WHERE NRPEDCOLETA > '00000100'")), 0);
    // The originals are untouched.
    EXPECT_EQ(
        rowsOf(db(),
               QStringLiteral(
                   "SELECT VRITEMPEDCOL, IDITPEDPRIONEG FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000001' "
                   "AND CDPRODUTO = 'P1'")),
        "10|S");
    // The numbering moved past the numbers taken.
    EXPECT_EQ(
        rowsOf(db(), QStringLiteral(
                         "SELECT NMNUMERADOR, NRULTIMO FROM NUMERADOR WHERE NMNUMERADOR IN ('NRPEDCOLETA', "
                         "'NRPEDIDOCOL') ORDER BY NMNUMERADOR")),
        "NRPEDCOLETA|103;NRPEDIDOCOL|51");
}

// The counters are left as the fixture has them, at 0, while orders 00000001 to 00000007 exist, so
// the first number handed out collides with O1.
TEST_P(OperationsTest, DuplicationRefusedByTheKeyWritesNothing)
{
    // The numbering is behind the stored orders: the first new order would be 00000001.
    const Variant r =
        call("DuplicaPedido", {QStringLiteral("_00000010"), DateTime::fromDate(2026, 11, 16),
                               DateTime::fromDate(2026, 11, 22), DateTime::fromDate(2026, 11, 14)});
    EXPECT_TRUE(errorOf(r).startsWith(QStringLiteral("Já existe um pedido de coleta")))
        << errorOf(r).toStdString();
    // Neither the colliding order nor the two others of the request may be stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA")), 7);
    // SQLite takes the numbers in the call's transaction and gives them back with it; PostgreSQL
    // takes them at once on their own, and the three order numbers and the request number stay
    // used, so the next call does not meet the same key again.
    const bool own = GetParam() == Engine::PostgreSQL;
    EXPECT_EQ(count(QStringLiteral("SELECT NRULTIMO FROM NUMERADOR WHERE NMNUMERADOR = 'NRPEDCOLETA'")),
              own ? 3 : 0);
    EXPECT_EQ(count(QStringLiteral("SELECT NRULTIMO FROM NUMERADOR WHERE NMNUMERADOR = 'NRPEDIDOCOL'")),
              own ? 1 : 0);
}

// The request comes second here, before the order number, unlike in kOrderFields; rows built from
// O1, O3 or O4 have to be reordered to fit.
const QStringList kObsFields{"CDFILIAL",     "NRPEDIDOCOL",    "NRPEDCOLETA",    "CDFORNECED",
                             "CDREGIAO",     "CDPRODUTO",      "CDMARCA",        "DSOBSRENEGOCIA",
                             "VRITEMPEDCOL", "IDITPEDPRIONEG", "VRPRECOOBJETIVO"};

// The steps build on one another in a single store, without fresh() in between: each starts from
// the situation the one before left, so their order must be kept.
TEST_P(OperationsTest, ObservationAndFlagAndTheSituationThatFollows)
{
    struct Step
    {
        const char *name;
        QString order, product, brand, flag, observation;
        // S tells that the order's situation changed, not that the item did: when P2 leaves while
        // P1 stays in negotiation, the flag changes but the answer is N.
        const char *answer; // "S", "N", or the start of an error
        QString situation;  // of the order afterwards
        QString item;       // IDITPEDPRIONEG|stored observation|operator of the flag change
    };
    // O1 (NA) has P1 in negotiation; O3 (NN), O4 (SS) have none.
    const QList<Step> steps = {
        {"a second item into negotiation", "00000001", "P2", "M1", "S", "Baixar o preço", "S", "SA",
         "S|Baixar o preço|OP1"},
        {"cancelled: empty flag and observation", "00000001", "P2", "M1", "", "", "N", "SA",
         "S|Baixar o preço|OP1"},
        {"confirmed untouched: the observation stays", "00000001", "P2", "M1", "S", "", "N", "SA",
         "S|Baixar o preço|OP1"},
        {"a new observation", "00000001", "P2", "M1", "S", "Prazo maior", "N", "SA", "S|Prazo maior|OP1"},
        {"one item leaves, another stays", "00000001", "P2", "M1", "N", "", "N", "SA", "N|Prazo maior|OP1"},
        {"the last item leaves negotiation", "00000001", "P1", "M1", " n ", "", "S", "NA", "N||OP1"},
        {"not received enters negotiation", "00000003", "P1", "M2", "S", "Ver", "S", "SN", "S|Ver|OP1"},
        {"not received leaves it again", "00000003", "P1", "M2", "N", "", "S", "NN", "N|Ver|OP1"},
        {"negotiation alone stays", "00000004", "P2", "M1", "S", "", "N", "SS", "S||OP1"},
        {"negotiation alone ends not received", "00000004", "P2", "M1", "N", "", "S", "NN", "N||OP1"},
        {"a flag that is neither", "00000001", "P3", "M2", "X", "", "Indicador de negociação inválido", "NA",
         "N||-"},
        {"an item that is not there", "00000001", "P3", "M1", "S", "",
         "O item P3/M1 do pedido de coleta 00000001 não existe mais", "NA", ""},
    };
    // The full keys of the orders, so that a step needs only the order number.
    const QMap<QString, QStringList> orders = {{"00000001", kO1}, {"00000003", kO3}, {"00000004", kO4}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        const QStringList o = orders.value(s.order);
        // Fills kObsFields from the order's key, with the request, at position 4 of the key, moved
        // to second place. The two prices are sent as "0".
        const DataPacket rec =
            packet(kObsFields, {{o.at(0), o.at(4), o.at(1), o.at(2), o.at(3), s.product, s.brand,
                                 s.observation, QStringLiteral("0"), s.flag, QStringLiteral("0")}});
        const Variant r = call("SetObsItmPedCol", {rec, QStringLiteral("OP1")});
        const QString answer = QString::fromUtf8(s.answer);
        // The length tells the two kinds of answer apart: one letter is a result, anything longer
        // the start of an error.
        if (answer.size() > 1) {
            EXPECT_TRUE(errorOf(r).startsWith(answer)) << errorOf(r).toStdString();
        } else {
            ASSERT_EQ(errorOf(r), QString());
            EXPECT_EQ(CheckResultServ(r, true, 1).toString(), answer);
        }
        // Checked after refused steps as well, where the situation must be the one of the step
        // before.
        EXPECT_EQ(rowsOf(db(), QStringLiteral("SELECT IDSITUPEDCOLETA FROM PEDCOLETA WHERE NRPEDCOLETA = :N"),
                         {{":N", s.order}}),
                  s.situation);
        // Reads the item back through the server, so writing and reading are checked against each
        // other.
        const Variant got = call("GetObsItmPedCol", {o.at(0), o.at(1), o.at(2), o.at(3), s.product, s.brand});
        ASSERT_EQ(errorOf(got), QString());
        const DataPacket p = CheckResultServ(got, true, 0).toPacket();
        // The answer has two fields more than the record sent, also when the item does not exist
        // and there are no rows.
        EXPECT_EQ(p.fields.size(), kObsFields.size() + 2);
        // The operator of the flag change is read from the table. It is null, shown as "-", for
        // P3, whose flag was never changed.
        const QString oper =
            rowsOf(db(),
                   QStringLiteral("SELECT CDOPERPRIONEG FROM ITPEDCOLETA WHERE NRPEDCOLETA = :N AND "
                                  "CDPRODUTO = :P AND CDMARCA = :M"),
                   {{":N", s.order}, {":P", s.product}, {":M", s.brand}});
        // An item that is not there has to be told by the row count: joining the empty texts would
        // give "|" and not the empty string expected.
        EXPECT_EQ(p.rowCount() == 0
                      ? QString()
                      : packetRows(p, {"IDITPEDPRIONEG", "DSOBSRENEGOCIA"}) + QLatin1Char('|') + oper,
                  s.item);
    }
    // Observations are kept, numbered per item; the same text again stored nothing new.
    EXPECT_EQ(rowsOf(db(), QStringLiteral(
                               "SELECT NRSEQOBS, DSOBSRENEGOCIA, CDOPERADOR, NRPEDIDOCOL FROM OBSITPEDCOL "
                               "WHERE NRPEDCOLETA = '00000001' ORDER BY NRSEQOBS")),
              "1|Baixar o preço|OP1|00000010;2|Prazo maior|OP1|00000010");
}

// Covers the two sides of the call: an empty brand reads the product's brands together, and a
// write is accepted only in the name of the session's operator.
TEST_P(OperationsTest, ObservationOfEveryBrandAndTheOperatorOfTheSession)
{
    // Two brands of P1 in O1, with an observation on one of them.
    execDirect(
        db(), QStringLiteral(
                  "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
                  "NRPEDIDOCOL) VALUES ('0001', '00000001', 'F1', '001', 'P1', 'M2', '00000010')"));
    const DataPacket rec =
        packet(kObsFields,
               {{"0001", "00000010", "00000001", "F1", "001", "P1", "M2", "Outra marca", "0", "S", "0"}});
    ASSERT_EQ(errorOf(call("SetObsItmPedCol", {rec, QStringLiteral("OP1")})), QString());
    // The last argument, the brand, is empty, so both M1 and M2 are answered.
    const DataPacket all =
        CheckResultServ(
            call("GetObsItmPedCol", {QStringLiteral("0001"), QStringLiteral("00000001"), QStringLiteral("F1"),
                                     QStringLiteral("001"), QStringLiteral("P1"), QString()}),
            true, 0)
            .toPacket();
    // M1 has no observation but still gets its row, with an empty text and a null operator;
    // leaving it out would hide that it is in negotiation.
    EXPECT_EQ(packetRows(all, {"CDMARCA", "NRPEDIDOCOL", "DSOBSRENEGOCIA", "IDITPEDPRIONEG", "CDOPERADOR"}),
              "M1|00000010||S|-;M2|00000010|Outra marca|S|OP1");
    // Row 1 is M2, the one with the observation, so its date must be filled.
    EXPECT_FALSE(all.rows.at(1).at(all.fieldIndex(QStringLiteral("DTOBSRENEGOCIA"))).isNull());

    // Another operator's code is refused before anything is written.
    const DataPacket other = packet(
        kObsFields, {{"0001", "00000010", "00000001", "F1", "001", "P1", "M2", "Nada", "0", "N", "0"}});
    // The session belongs to OP1. The record carries both a new text and the flag N, so a write of
    // either would show below.
    const Variant r = call("SetObsItmPedCol", {other, QStringLiteral("OP2")});
    QString code;
    ASSERT_TRUE(isServerErrorResult(r, &code));
    // The code is compared rather than the message, to be sure that the refusal is about the
    // operator and not the data.
    EXPECT_EQ(code, QLatin1String(errc::Operator));
    // Still only "Outra marca": the text "Nada" was not stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBSITPEDCOL")), 1);
    // The flag set by the first call stands, though the refused one asked for N.
    EXPECT_EQ(rowsOf(db(), QStringLiteral(
                               "SELECT IDITPEDPRIONEG FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000001' AND "
                               "CDPRODUTO = 'P1' AND CDMARCA = 'M2'")),
              "S");
}

// Runs the tests above once per engine and puts the engine's name in the test's name, so a failure
// shows where it happened. Where the fixture store cannot be had, fresh() skips the test instead
// of failing it.
INSTANTIATE_TEST_SUITE_P(Engines, OperationsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
