// The filter rules of GetPedColeta and GetItemPedCol as one table of cases over the fixture
// store (fixture.h), on SQLite and on PostgreSQL, through TNetConnection and the in-process
// transport.
#include "fixture.h"

#include "core/packet.h"
#include "net/checkresult.h"
#include "net/netconnection.h"
#include "rdm/inprocesstransport.h"
#include "store/demo.h"
#include "wire/catalog.h"

#include <gtest/gtest.h>

using namespace sup;
using sup::test::Engine;

namespace {

// The defaults ask for everything in November 2026, so a case sets only the values it is about. In
// the lists, T stands for no restriction, and empty product bounds leave the range open.
struct OrderArgs
{
    QString fornList = QStringLiteral("T"), fornFlag = QStringLiteral("T");
    QString regList = QStringLiteral("T"), regFlag = QStringLiteral("T");
    DateTime ini = DateTime::fromDate(2026, 11, 1), fin = DateTime::fromDate(2026, 11, 30);
    QString gerados = QStringLiteral("GN");
    QString letras = QStringLiteral("_A_R_N_S");
    QString compList = QStringLiteral("T"), compFlag = QStringLiteral("T");
    QString operList = QStringLiteral("T");
    QString prodIni, prodFin;
    // The codes follow from letras: S brings SA, SR and SN, A brings NA and SA, R brings NR and
    // SR, N brings NN and SN. That is why some codes stand twice. SS is not among them; the cases
    // below show that it depends on the letter S in letras.
    QString codigos = QStringLiteral("_SA_SR_SN_NA_SA_NR_SR_NN_SN");

    // The arguments are positional, so their order here is part of the call. The lists, flags and
    // filters go as VarRef, while the dates and product bounds are plain values.
    ArgList args() const
    {
        return {VarRef(fornList),
                VarRef(fornFlag),
                VarRef(regList),
                VarRef(regFlag),
                ini,
                fin,
                VarRef(gerados),
                VarRef(letras),
                VarRef(compList),
                VarRef(compFlag),
                VarRef(operList),
                prodIni,
                prodFin,
                VarRef(codigos)};
    }
};

// An empty orders list with a null error means a successful call that finds nothing. When error is
// set, orders is not looked at.
struct Case
{
    const char *name;
    // Changes a fresh OrderArgs in place, starting from the defaults that list everything.
    std::function<void(OrderArgs &)> set;
    QStringList orders; // NRPEDCOLETA in list order (last digit), or
    const char *error;  // the start of the expected error text
};

QStringList numbers(const DataPacket &p)
{
    QStringList out;
    const int i = p.fieldIndex(QStringLiteral("NRPEDCOLETA"));
    // The last digit is enough to tell the orders apart, as the fixture's numbers differ there:
    // 00000006 becomes "6". The order of the rows is kept, so a comparison checks the sorting too.
    for (const auto &row : p.rows)
        out << row.at(i).toString().right(1);
    return out;
}

// Joins cells with | and rows with ;, so that a whole packet can be compared with one literal such
// as 0001|00000009|2;0001|00000010|5.
QString rowText(const DataPacket &p)
{
    QStringList rows;
    for (const auto &row : p.rows) {
        QStringList cells;
        for (const Variant &v : row)
            cells << v.toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

const QList<Case> &cases()
{
    // The store holds seven orders, but the first case lists six: the seventh stays out even with
    // the default arguments and appears in none of the expectations. The list begins with 6, so it
    // is not sorted by order number alone.
    static const QList<Case> all = {
        {"everything", [](OrderArgs &) {}, {"6", "1", "2", "3", "4", "5"}, nullptr},
        {"validity inside one week",
         [](OrderArgs &a) {
             a.ini = DateTime::fromDate(2026, 11, 2);
             a.fin = DateTime::fromDate(2026, 11, 8);
         },
         {"1", "2", "3"},
         nullptr},
        {"validity touching the last day only",
         [](OrderArgs &a) { a.ini = a.fin = DateTime::fromDate(2026, 11, 1); },
         {"6"},
         nullptr},
        {"validity by date part only",
         [](OrderArgs &a) {
             // The initial date carries 18:00 and the final one midnight of the same day. Compared
             // with their times the range would be reversed and match nothing, as in the next
             // case; the result is orders 1, 2 and 3 because only the dates count.
             a.ini = DateTime::fromDate(2026, 11, 8).addDays(0.75);
             a.fin = DateTime::fromDate(2026, 11, 8);
         },
         {"1", "2", "3"},
         nullptr},
        {"final date before initial",
         [](OrderArgs &a) {
             // A reversed range is neither swapped nor refused: it gives an empty list.
             a.ini = DateTime::fromDate(2026, 11, 20);
             a.fin = DateTime::fromDate(2026, 11, 1);
         },
         {},
         nullptr},
        {"supplier list",
         [](OrderArgs &a) {
             // The list takes effect only when the flag is not T, so a case that filters by list
             // has to set both.
             a.fornFlag = " ";
             a.fornList = "_F1";
         },
         {"6", "1", "3"},
         nullptr},
        {"supplier list with trailing underscore",
         [](OrderArgs &a) {
             // The separators at both ends do not produce an empty code or an error; the list
             // means F1 and F3.
             a.fornFlag = " ";
             a.fornList = "_F1_F3_";
         },
         {"6", "1", "3", "4"},
         nullptr},
        {"supplier flag T ignores the list",
         [](OrderArgs &a) { a.fornList = "_F2"; },
         {"6", "1", "2", "3", "4", "5"},
         nullptr},
        {"empty supplier list matches nothing",
         [](OrderArgs &a) {
             // An empty list is not the same as no filter. With the flag off T it leaves no
             // supplier to match, so the result is empty instead of complete.
             a.fornFlag = " ";
             a.fornList = "";
         },
         {},
         nullptr},
        {"quoted supplier values",
         [](OrderArgs &a) {
             // Single and double quotes around a code are taken off, so this gives the same orders
             // as _F1_F3_.
             a.fornFlag = " ";
             a.fornList = "_'F1'_\"F3\"";
         },
         {"6", "1", "3", "4"},
         nullptr},
        {"region list",
         [](OrderArgs &a) {
             a.regFlag = " ";
             a.regList = "_002";
         },
         {"3", "4"},
         nullptr},
        {"buyer list",
         [](OrderArgs &a) {
             a.compFlag = " ";
             a.compList = "_COMP2";
         },
         {"3", "4"},
         nullptr},
        {"operator list", [](OrderArgs &a) { a.operList = "_OP1"; }, {"6", "1", "2", "5"}, nullptr},
        {"with quotation", [](OrderArgs &a) { a.gerados = "G"; }, {"1", "5"}, nullptr},
        {"without quotation", [](OrderArgs &a) { a.gerados = "N"; }, {"6", "2", "3", "4"}, nullptr},
        {"accepted only",
         [](OrderArgs &a) {
             // letras and codigos have to be changed together, since the server gets both and does
             // not get one from the other alone.
             a.letras = "_A";
             a.codigos = "_NA_SA";
         },
         {"6", "1", "5"},
         nullptr},
        {"negotiation only takes SS",
         [](OrderArgs &a) {
             // Orders 4 and 5 come for different reasons. Order 5 is also found by the accepted
             // codes, so it matches SA here. Order 4 matches none of the listed codes and comes in
             // through the letter S.
             a.letras = "_S";
             a.codigos = "_SA_SR_SN";
         },
         {"4", "5"},
         nullptr},
        {"SS needs the letter S",
         [](OrderArgs &a) {
             // The counterpart of the case before: without S in letras order 4 drops out, while 5
             // stays because SA is still among the codes.
             a.letras = "_A_R_N";
             a.codigos = "_NA_SA_NR_SR_NN_SN";
         },
         {"6", "1", "2", "3", "5"},
         nullptr},
        {"not received only",
         [](OrderArgs &a) {
             a.letras = "_N";
             a.codigos = "_NN_SN";
         },
         {"3"},
         nullptr},
        {"product range closed",
         [](OrderArgs &a) {
             // An order is listed as soon as one of its items lies in the range. Order 1 is found
             // here and again by the range from "02" upwards, through different items.
             a.prodIni = "01.001.0001";
             a.prodFin = "01.001.9999";
         },
         {"6", "1", "2", "3"},
         nullptr},
        {"product range open above", [](OrderArgs &a) { a.prodIni = "02"; }, {"1", "5"}, nullptr},
        {"product range open below",
         [](OrderArgs &a) { a.prodFin = "01.001.0001"; },
         {"6", "1", "2", "3"},
         nullptr},
        {"untouched product edits leave the range open",
         [](OrderArgs &a) {
             // This is the text of an edit field nobody typed in: only the dots of its picture and
             // blanks. It has to count as no bound, not as a text to compare with.
             a.prodIni = "  .   .    ";
             a.prodFin = "  .   .    ";
         },
         {"6", "1", "2", "3", "4", "5"},
         nullptr},
        {"untouched initial edit with a final bound",
         [](OrderArgs &a) {
             a.prodIni = "  .   .    ";
             a.prodFin = "01.001.0001";
         },
         {"6", "1", "2", "3"},
         nullptr},
        {"blank characters of the edit leave the range open",
         [](OrderArgs &a) {
             // Underscores count as blanks too, and their places do not matter. Any other
             // character, such as the hyphens in the next case, makes the text a real bound.
             a.prodIni = "__.___.____";
             a.prodFin = " _._ ._  _";
         },
         {"6", "1", "2", "3", "4", "5"},
         nullptr},
        {"characters the picture lacks make a bound",
         [](OrderArgs &a) { a.prodFin = "--.---.----"; },
         {},
         nullptr},
        {"product bounds with blanks",
         [](OrderArgs &a) {
             // Blanks around a bound are trimmed, so both ends are the same code and the range
             // holds exactly one product.
             a.prodIni = " 01.002.0001 ";
             a.prodFin = "01.002.0001   ";
         },
         {"6", "1", "4"},
         nullptr},
        {"combined filters",
         [](OrderArgs &a) {
             // The filters narrow each other. Orders without quotation are 6, 2, 3 and 4; region
             // 001 takes away 3 and 4, which belong to 002; supplier F1 or F2 keeps the remaining
             // two.
             a.fornFlag = " ";
             a.fornList = "_F1_F2";
             a.regFlag = " ";
             a.regList = "_001";
             a.gerados = "N";
         },
         {"6", "2"},
         nullptr},
        {"SQL text in a list is a code",
         [](OrderArgs &a) {
             // The text after the underscore is compared as one supplier code, which no order has.
             // Were it to become part of the statement, the OR would bring back the full list.
             a.fornFlag = " ";
             a.fornList = "_F1' OR '1'='1";
         },
         {},
         nullptr},
        {"semicolon in a list is a code",
         [](OrderArgs &a) {
             // The empty result shows only that nothing matched. That the orders are still there
             // is checked by the count after the loop.
             a.regFlag = " ";
             a.regList = "_001;DELETE FROM PEDCOLETA";
         },
         {},
         nullptr},
        {"SQL text in a product bound",
         [](OrderArgs &a) {
             a.prodIni = "' OR 1=1 --";
             a.prodFin = "' OR ''='";
         },
         {},
         nullptr},
        {"unclosed quote in a list",
         [](OrderArgs &a) {
             // A quote that opens a code has to be closed, otherwise the whole call is refused. A
             // quote later in the code, as in F1' above, is an ordinary character.
             a.fornFlag = " ";
             a.fornList = "_'F1";
         },
         {},
         "Lista de códigos inválida"},
        {"unknown quotation filter", [](OrderArgs &a) { a.gerados = "X"; }, {}, "Filtro de cotação inválido"},
    };
    return all;
}

class RulesTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        fixture = std::make_unique<test::FixtureStore>(GetParam(), "rules");
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        server = std::make_unique<rdm::InProcessServer>(fixture->store());
        // The connection needs its transport before login, and the session from login before the
        // calls in the tests.
        net.setTransport(server->transport());
        net.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    }

    // For tests that expect success: CheckResultServ throws ServerError on an error result, so a
    // refused call ends the test here instead of being read as an array.
    VariantList pedColeta(const OrderArgs &a)
    {
        return CheckResultServ(net.call(QStringLiteral("GetPedColeta"), a.args()), true, 0).toArray();
    }

    // Branch, supplier and region are looked up from the order itself. A test can therefore
    // mismatch only the request number, the product bounds or the letters.
    DataPacket items(const QString &nr, const QString &pedido, const QString &ini = {},
                     const QString &fin = {}, const QString &letras = QStringLiteral("_A_R_N_S"))
    {
        const DataPacket p = [&] {
            QSqlDatabase db = fixture->store().connection();
            QSqlQuery q = exec(
                db,
                QStringLiteral("SELECT CDFILIAL, CDFORNECED, CDREGIAO FROM PEDCOLETA WHERE NRPEDCOLETA = :N"),
                {{":N", nr}});
            // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in
            // a lambda that returns a packet.
            EXPECT_TRUE(q.next());
            const Variant r =
                net.call(QStringLiteral("GetItemPedCol"),
                         {VarRef(q.value(0).toString()), VarRef(nr), VarRef(q.value(1).toString()),
                          VarRef(q.value(2).toString()), VarRef(pedido), ini, fin, VarRef(letras)});
            return r.toPacket();
        }();
        return p;
    }

    // Members are destroyed in reverse order: first the connection, then the server whose
    // transport it uses, and last the store the server works on. Moving these lines around would
    // break that.
    std::unique_ptr<test::FixtureStore> fixture;
    std::unique_ptr<rdm::InProcessServer> server;
    TNetConnection net;
};

TEST_P(RulesTest, OrderListFilters)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no change carries over to the next.
        OrderArgs a;
        c.set(a);
        // Called directly and not through pedColeta, since the cases that expect an error need the
        // result before CheckResultServ turns it into an exception.
        const Variant r = net.call(QStringLiteral("GetPedColeta"), a.args());
        QString code, message;
        if (c.error) {
            ASSERT_TRUE(isServerErrorResult(r, &code, &message));
            // Only the start of the message is compared, so it may go on with details. The
            // expected text holds accents and is read as UTF-8.
            EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.error))) << message.toStdString();
            EXPECT_THROW(CheckResultServ(r, true, 0), ServerError);
            continue;
        }
        ASSERT_FALSE(isServerErrorResult(r, &code, &message)) << message.toStdString();
        const VariantList packets = CheckResultServ(r, true, 0).toArray();
        // An ASSERT because the next line indexes into the packets. It ends the test, so the cases
        // after a failing one do not run.
        ASSERT_EQ(packets.size(), 6);
        EXPECT_EQ(numbers(packets.at(0).toPacket()), c.orders);
        for (const Variant &p : packets)
            EXPECT_GT(p.toPacket().fields.size(), 0) << "every packet carries its fields";
    }
    // Nothing the cases sent changed the store.
    EXPECT_EQ(scalar(fixture->store().connection(), QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA")).toInt(),
              7);
}

TEST_P(RulesTest, OrderListFieldsMatchTheClientDataset)
{
    // The positions are part of what is checked: a client that keeps its own field list relies on
    // the order and the sizes as well as on the names.
    const DataPacket p = pedColeta(OrderArgs()).at(pedcoleta::PedColeta).toPacket();
    const QStringList names = {
        "CDFILIAL", "NMFILIAL",    "NRPEDCOLETA",     "DTPEDCOLETA",    "NRPEDGRID",      "CDFORNECED",
        "CDREGIAO", "IDMARCADO",   "IDTPIJURFORN",    "NRINSJURFORN",   "NMREGIAO",       "NMFANTFORN",
        "CDLEILAO", "NRPEDIDOCOL", "IDSITUPEDCOLETA", "DTEXPIRAPEDCOL", "IDSITUENVPEDMCD"};
    // Runs parallel to names. The two zeros belong to the date fields at 3 and 15, which have no
    // length.
    const int sizes[] = {4, 30, 10, 0, 10, 21, 3, 1, 1, 20, 30, 40, 10, 10, 2, 0, 1};
    ASSERT_EQ(p.fields.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(p.fields.at(i).name, names.at(i));
        EXPECT_EQ(p.fields.at(i).size, sizes[i]) << names.at(i).toStdString();
    }
    EXPECT_EQ(p.fields.at(3).type, FieldType::DateTime);
    EXPECT_EQ(p.fields.at(7).type, FieldType::FixedString);
    EXPECT_EQ(p.fields.at(14).type, FieldType::FixedString);
    // O1: names joined, mark "N", NRPEDGRID is the request number, dates as stored.
    const QList<Variant> &o1 = p.rows.at(1);
    // Row 1 is order 1, because the default list begins 6, 1. The indexes follow the names above.
    EXPECT_EQ(o1.at(1).toString(), "CENTRAL A");
    EXPECT_EQ(o1.at(4).toString(), "00000010");
    EXPECT_EQ(o1.at(7).toString(), "N");
    EXPECT_EQ(o1.at(8).toString(), "J");
    EXPECT_EQ(o1.at(9).toString(), "11222333000181");
    EXPECT_EQ(o1.at(10).toString(), "NORTE");
    EXPECT_EQ(o1.at(11).toString(), "ALFA");
    EXPECT_EQ(o1.at(3).toDateTime(), DateTime::fromDateAndTime(QDate(2026, 10, 30), QTime(8, 30)));
    EXPECT_EQ(o1.at(15).toDateTime(), DateTime::fromDateAndTime(QDate(2026, 11, 2), QTime(18, 0)));
    EXPECT_EQ(o1.at(14).toString(), "NA");
    EXPECT_EQ(o1.at(16).toString(), "N");
}

TEST_P(RulesTest, TotalsCountWholeRequestsOfTheListedOrders)
{
    OrderArgs a;
    a.fornFlag = " ";
    a.fornList = "_F1"; // O6, O1, O3: O2 (same request, region NORTE) is not listed
    const VariantList r = pedColeta(a);
    // CDFILIAL|CDREGIAO|NRPEDIDOCOL|count
    EXPECT_EQ(rowText(r.at(pedcoleta::CountPedColRegiao).toPacket()),
              "0001|001|00000009|2;0001|001|00000010|4;0001|002|00000010|1");
    // The request total is not limited to the listed orders: request 00000010 has 3 items of order
    // 1, 1 of the unlisted order 2 and 1 of order 3, which makes 5. By region this splits into 4
    // and 1.
    EXPECT_EQ(rowText(r.at(pedcoleta::CountPedCol).toPacket()), "0001|00000009|2;0001|00000010|5");
    // Items with a price above zero. Order 1 has two and order 2 one, so region 001 shows 3. Order
    // 3 has none, and its region still gets a row, with 0.
    EXPECT_EQ(rowText(r.at(pedcoleta::PrecUniPedColRegiao).toPacket()),
              "0001|001|00000009|2;0001|001|00000010|3;0001|002|00000010|0");
    EXPECT_EQ(rowText(r.at(pedcoleta::PrecUniPedCol).toPacket()), "0001|00000009|2;0001|00000010|3");
    EXPECT_EQ(r.at(pedcoleta::CountPedColRegiao).toPacket().fields.at(3).name, "QTDETOTALREGIAO");
    EXPECT_EQ(r.at(pedcoleta::CountPedCol).toPacket().fields.at(2).name, "QTDETOTAL");
    // Quotations of the listed orders' items only (O5's is not listed).
    EXPECT_EQ(rowText(r.at(pedcoleta::Cotacao).toPacket()), "0001|00000010|00000100|001|F1|M1|P1");

    // The supplier filter from above stays in force, so this narrows the same list further.
    a.regFlag = " ";
    a.regList = "_002"; // O3 alone: the region NORTE of its request is not listed
    const VariantList r2 = pedColeta(a);
    EXPECT_EQ(rowText(r2.at(pedcoleta::CountPedColRegiao).toPacket()), "0001|002|00000010|1");
    // Still 5, although only one of those items belongs to the listed order: the regions shown
    // shrink with the list, the total of the request does not.
    EXPECT_EQ(rowText(r2.at(pedcoleta::CountPedCol).toPacket()), "0001|00000010|5");
    EXPECT_EQ(r2.at(pedcoleta::Cotacao).toPacket().rowCount(), 0);
}

// The answer has the packets the catalogue declares, each in the place its name says: the
// fields of each tell them apart (the counts of all items and of the priced ones by their values
// above).
TEST_P(RulesTest, OrderListPacketsSitWhereTheCatalogueNamesThem)
{
    const MethodDecl *m = findMethod(u"GetPedColeta");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->result, ResultKind::Packets);
    EXPECT_EQ(m->packets, pedcoleta::Pacotes);
    // The second pass uses a supplier nobody has. An empty answer has to keep its six packets and
    // their fields, as a client still reads them by place.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        OrderArgs a;
        if (empty) {
            a.fornFlag = " ";
            a.fornList = "_NINGUEM";
        }
        const VariantList r = pedColeta(a);
        ASSERT_EQ(r.size(), pedcoleta::Pacotes);
        const auto names = [&](pedcoleta::Pacote p) {
            QStringList n;
            for (const FieldDef &f : r.at(p).toPacket().fields)
                n << f.name;
            return n.join(QLatin1Char(','));
        };
        // Confirms that the two passes really differ: orders in the first, none in the second.
        EXPECT_EQ(r.at(pedcoleta::PedColeta).toPacket().rowCount() == 0, empty);
        EXPECT_TRUE(names(pedcoleta::PedColeta).startsWith("CDFILIAL,NMFILIAL,NRPEDCOLETA,"));
        for (const pedcoleta::Pacote p : {pedcoleta::CountPedColRegiao, pedcoleta::PrecUniPedColRegiao})
            EXPECT_EQ(names(p), "CDFILIAL,CDREGIAO,NRPEDIDOCOL,QTDETOTALREGIAO") << p;
        for (const pedcoleta::Pacote p : {pedcoleta::CountPedCol, pedcoleta::PrecUniPedCol})
            EXPECT_EQ(names(p), "CDFILIAL,NRPEDIDOCOL,QTDETOTAL") << p;
        EXPECT_EQ(names(pedcoleta::Cotacao),
                  "CDFILIAL,NRPEDIDOCOL,NRCOLEPRECO,CDREGIAO,CDFORNECED,CDMARCA,CDPRODUTO");
    }
}

TEST_P(RulesTest, ByReferenceArgumentsComeBackUnchanged)
{
    OrderArgs a;
    a.fornFlag = " ";
    a.fornList = "_F1_F3_";
    // Kept in a variable because args() builds a new list on every call; the values to look at are
    // those of the list that was sent.
    const ArgList args = a.args();
    net.call(QStringLiteral("GetPedColeta"), args);
    // The trailing underscore is still there, so the way the server splits the list does not leak
    // back to the caller.
    EXPECT_EQ(args.at(0).value().toString(), "_F1_F3_");
    EXPECT_EQ(args.at(13).value().toString(), a.codigos);
}

TEST_P(RulesTest, ItemsOfOneOrder)
{
    struct ItemCase
    {
        const char *name;
        QString nr, pedido, ini, fin, letras;
        QString expected; // CDPRODUTO/VRITEMPEDCOL/VRANTITPEDCOL per row
    };
    // A row such as P1/10/9 is product, price and previous price, with 0 where there is no earlier
    // one. The letter S alone keeps only P1, but together with another letter it keeps every item.
    // Order 2 shows 0 although another supplier had an earlier price for P1. A request number that
    // is not the order's gives no items.
    const QList<ItemCase> itemCases = {
        {"all items by name, previous prices", "00000001", "00000010", "", "", "_A_R_N_S",
         "P1/10/9;P2/0/4;P3/5/0"},
        {"negotiation only", "00000001", "00000010", "", "", "_S", "P1/10/9"},
        {"negotiation with other letters", "00000001", "00000010", "", "", "_A_S", "P1/10/9;P2/0/4;P3/5/0"},
        {"product range", "00000001", "00000010", "01.002.0001", "01.002.0001", "_A_R_N_S", "P2/0/4"},
        {"product range open", "00000001", "00000010", "01.002", "", "_A_R_N_S", "P2/0/4;P3/5/0"},
        {"untouched product edits", "00000001", "00000010", "  .   .    ", "  .   .    ", "_A_R_N_S",
         "P1/10/9;P2/0/4;P3/5/0"},
        {"no earlier request", "00000006", "00000009", "", "", "_A", "P1/9/0;P2/4/0"},
        {"earlier request with a shorter number", "00000005", "00000020", "", "", "_A_S", "P3/7/6"},
        {"another supplier's earlier request does not count", "00000002", "00000010", "", "", "_R",
         "P1/12/0"},
        {"request number that is not the order's", "00000001", "00000011", "", "", "_A", ""},
        {"SQL text as a bound", "00000001", "00000010", "01.001.0001' OR ''='", "01.001.0001", "_A", ""},
    };
    for (const ItemCase &c : itemCases) {
        SCOPED_TRACE(c.name);
        const DataPacket p = items(c.nr, c.pedido, c.ini, c.fin, c.letras);
        QStringList rows;
        for (const auto &row : p.rows)
            rows << QStringLiteral("%1/%2/%3")
                        .arg(row.at(0).toString())
                        .arg(row.at(5).toDouble())
                        .arg(row.at(8).toDouble());
        EXPECT_EQ(rows.join(';'), c.expected);
    }
    const DataPacket p = items("00000001", "00000010");
    const QStringList names = {"CDPRODUTO",     "CDMARCA",         "NMPRODUTO",     "NMMARCA",
                               "QTPRODPEDCOL",  "VRITEMPEDCOL",    "IDSELELEILAO",  "QTDISPPRODMARC",
                               "VRANTITPEDCOL", "VRPRECOOBJETIVO", "IDITPEDPRIONEG"};
    // Sizes in the order of names; quantities and prices are numbers and have 0.
    const int sizes[] = {10, 5, 50, 20, 0, 0, 1, 0, 0, 0, 10};
    ASSERT_EQ(p.fields.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(p.fields.at(i).name, names.at(i));
        EXPECT_EQ(p.fields.at(i).size, sizes[i]);
    }
    EXPECT_EQ(p.rows.at(0).at(2).toString(), "ARROZ");
    EXPECT_EQ(p.rows.at(0).at(3).toString(), "MARCA UM");
    EXPECT_EQ(p.rows.at(0).at(9).toDouble(), 9.5);
    EXPECT_TRUE(p.rows.at(1).at(9).isNull()) << "no target price stays null";
    EXPECT_EQ(p.rows.at(0).at(10).toString(), "S");
}

TEST_P(RulesTest, GeneralParameters)
{
    const DataPacket p = CheckResultServ(net.call(QStringLiteral("GetParamGeral")), true, 0).toPacket();
    ASSERT_EQ(p.fields.size(), 1);
    EXPECT_EQ(p.fields.at(0).name, "IDUTINTMERCADUM");
    EXPECT_EQ(p.fields.at(0).size, 1);
    EXPECT_EQ(rowText(p), "S");
    // The only row is removed to see the empty case. The delete goes through a transaction of the
    // store, since the connection under test offers no way to write this table.
    fixture->store().inTransaction(
        [](QSqlDatabase &db) { execDirect(db, QStringLiteral("DELETE FROM PARAMGERAL")); });
    const DataPacket empty = CheckResultServ(net.call(QStringLiteral("GetParamGeral")), true, 0).toPacket();
    EXPECT_EQ(empty.rowCount(), 0);
    // Without rows the packet still carries its field, so the client can open it as an empty
    // dataset.
    EXPECT_EQ(empty.fields.size(), 1);
}

TEST_P(RulesTest, ReadMethodsCannotWrite)
{
    // A read-only method runs in a transaction that refuses writes: a method that tried to
    // write would fail instead of changing the store.
    rdm::MethodRegistry reg;
    // The method is registered as Read although it deletes. A registry made for this test holds it
    // alone, because the server's own dispatcher has no such method.
    reg.add({QStringLiteral("TryWrite"), {}, rdm::Access::Read, [](rdm::CallContext &ctx) {
                 execDirect(ctx.db, QStringLiteral("DELETE FROM PEDCOLETA"));
                 return Variant(QStringLiteral("written"));
             }});
    rdm::SessionManager sessions(std::chrono::hours(1));
    rdm::Dispatcher d(fixture->store(), reg, sessions);
    // The session is opened directly, without a password. The token has to be a valid one, or the
    // call would be refused before the method runs.
    const QString token = sessions.open(QStringLiteral("OP1"));
    const CallReply r = d.call(token, {QString::fromLatin1(rdm::ServerName), QStringLiteral("TryWrite"), {}});
    EXPECT_FALSE(r.ok);
    // The code tells where the refusal came from: a bad token or an unknown method would not be a
    // database error. The count afterwards shows that no row was lost.
    EXPECT_EQ(r.errorCode, errc::Database);
    EXPECT_EQ(scalar(fixture->store().connection(), QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA")).toInt(),
              7);
}

// Both engines run against the same literals, so they have to agree on sorting, number formatting
// and text comparison.
INSTANTIATE_TEST_SUITE_P(Engines, RulesTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
