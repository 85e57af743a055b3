// The target prices of the marked orders on the server (GetPrecoObjetivo, UpdItem,
// AutomaticoPrecoObj), as tables of cases over the fixture store (fixture.h) on SQLite and on
// PostgreSQL, through TNetConnection and the in-process transport.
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
using sup::test::rowsOf;

namespace {

// Runs GetPrecoObjetivo, UpdItem and AutomaticoPrecoObj against a store with known orders and
// compares both the answer and the prices left in ITPEDCOLETA with literal text. A case starts
// from fresh(), builds an order packet with orderList(), calls the method and flattens the result
// into rows split by ';' and cells split by '|', with '-' for null. UpdItem also needs delta(),
// and needs GetPrecoObjetivo called before it, because that call fills in the missing prices the
// delta is checked against. The adjustment tests call setTargets() after fresh() instead, so that
// several items carry a price. Refused calls are checked for an unchanged store as well as for
// their text.
QString packetRows(const DataPacket &p)
{
    QStringList rows;
    for (const auto &row : p.rows) {
        QStringList cells;
        for (const Variant &v : row)
            cells << (v.isNull()                          ? QStringLiteral("-")
                      : v.type() == Variant::Type::Double ? QString::number(v.toDouble())
                                                          : v.toString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// The fixture's seven orders as the main screen lists them, the given ones marked (letter case
// as the screen might send it).
DataPacket orderList(const QStringList &marked, const char *mark = "S")
{
    DataPacket p;
    // IDMARCADO has to stay the last column: the loop below appends the mark after the five order
    // values, and the test of a list without marks drops the last field and the last cell of the
    // rows.
    for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL", "IDMARCADO"})
        p.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 21});
    const QStringList orders[] = {
        {"0001", "00000001", "F1", "001", "00000010"}, {"0001", "00000002", "F2", "001", "00000010"},
        {"0001", "00000003", "F1", "002", "00000010"}, {"0001", "00000004", "F3", "002", "00000011"},
        {"0002", "00000005", "F2", "003", "00000020"}, {"0001", "00000006", "F1", "001", "00000009"},
        {"0002", "00000007", "F2", "003", "9"}};
    for (const QStringList &o : orders) {
        QList<Variant> row;
        for (const QString &v : o)
            row << Variant(v);
        // An order is marked by its NRPEDCOLETA alone, which is unique among the seven. Orders
        // that are not in the list stay in the packet with N, so the server has to do the
        // filtering.
        row << Variant(marked.contains(o.at(1)) ? QString::fromLatin1(mark) : QStringLiteral("N"));
        p.rows.append(row);
    }
    return p;
}

// A delta of target-price rows: each change is product, brand, loaded price, new price
// (NaN for an empty price).
struct Change
{
    const char *produto, *marca;
    double antes, depois;
};
// Turns the NaN of a Change into a null Variant, which is how an empty price travels in the
// packet. isnan is needed because NaN compares unequal to everything, itself included.
Variant price(double v)
{
    return std::isnan(v) ? Variant() : Variant(v);
}
// Builds the update packet as pairs of rows, the loaded values as Original followed by the new
// ones as Modified, with kinds running parallel to rows. Product and brand are the same in both
// halves, so a pair differs in its price alone. The default extra, RowKind::Data, means that no
// further row is added.
DataPacket delta(const QList<Change> &changes, RowKind extra = RowKind::Data)
{
    DataPacket d;
    d.fields = {FieldDef{QStringLiteral("CDPRODUTO"), FieldType::String, 10},
                FieldDef{QStringLiteral("CDMARCA"), FieldType::String, 5},
                FieldDef{QStringLiteral("VRPRECOOBJETIVO"), FieldType::Float, 0},
                FieldDef{QStringLiteral("IDITPEDPRIONEG"), FieldType::String, 1}};
    for (const Change &c : changes) {
        d.rows.append({Variant(QString::fromLatin1(c.produto)), Variant(QString::fromLatin1(c.marca)),
                       price(c.antes), Variant(QStringLiteral("N"))});
        d.kinds << RowKind::Original;
        d.rows.append({Variant(QString::fromLatin1(c.produto)), Variant(QString::fromLatin1(c.marca)),
                       price(c.depois), Variant(QStringLiteral("N"))});
        d.kinds << RowKind::Modified;
    }
    // Adds one row outside the pairs, to see how the server treats a kind that is not an edit. It
    // comes last, after valid changes, so a refusal must also hold back the pairs before it.
    if (extra != RowKind::Data) {
        d.rows.append({Variant(QStringLiteral("P9")), Variant(QStringLiteral("M1")), Variant(1.0),
                       Variant(QStringLiteral("N"))});
        d.kinds << extra;
    }
    return d;
}

// Stands for an emptied price in the tables of cases; price() turns it into null.
const double kEmpty = std::nan("");

class PrecoObjetivoTest : public test::MethodTest
{
protected:
    PrecoObjetivoTest() : MethodTest("precoobjetivo") {}
    // Target prices on O1 P1 (the fixture's 9.5), O1 P3, O2 and O4; none on O6.
    void setTargets()
    {
        // O2 has a single item, so no product is named. The five decimals matter: 12.34567 raised
        // by 5 % is 12.9629535, which shows the rounding to the 12.96295 the adjustment test
        // expects.
        execDirect(db(),
                   QStringLiteral(
                       "UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = 12.34567 WHERE NRPEDCOLETA = '00000002'"));
        execDirect(db(),
                   QStringLiteral("UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = 5 WHERE NRPEDCOLETA = '00000001' "
                                  "AND CDPRODUTO = 'P3'"));
        execDirect(db(), QStringLiteral(
                             "UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = 3 WHERE NRPEDCOLETA = '00000004'"));
        // Keeps an item without a price in the store, so that the adjustment can be seen to leave
        // null alone and not turn it into zero.
        execDirect(db(), QStringLiteral(
                             "UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = NULL WHERE NRPEDCOLETA = '00000006'"));
    }
    // Every item's target price: "order product brand price", in key order.
    QString targets()
    {
        return rowsOf(
            db(), QStringLiteral("SELECT NRPEDCOLETA, CDPRODUTO, CDMARCA, VRPRECOOBJETIVO FROM ITPEDCOLETA "
                                 "ORDER BY NRPEDCOLETA, CDPRODUTO, CDMARCA"));
    }
};

// The ten items as the fixture leaves them, with 9.5 on O1 P1 as the one target price. The order
// is that of targets(), and a change to the fixture's items or prices must be carried over here
// and into the longer lists of the cases.
const char *kFixtureTargets = "00000001|P1|M1|9.5;00000001|P2|M1|-;00000001|P3|M2|-;00000002|P1|M1|-;"
                              "00000003|P1|M2|-;00000004|P2|M1|-;00000005|P3|M1|-;00000006|P1|M1|-;"
                              "00000006|P2|M1|-;00000007|P3|M1|-";

TEST_P(PrecoObjetivoTest, RowsPerProductAndBrandWithTheMissingPricesComputed)
{
    struct Case
    {
        const char *name;
        QStringList marked;
        const char *mark, *marca;
        const char *rows;    // CDARVPROD|NMPRODUTO|CDPRODUTO|CDMARCA|NMMARCA|VRPRECOOBJETIVO|IDITPEDPRIONEG
        const char *targets; // every item's target price afterwards
    };
    // With O1 and O2 marked, P1/M1 holds 9.5 and gains 10, and its row shows the lower 9.5. With
    // O1 and O3 and brands considered, M2 is a group of its own without a price, so its row shows
    // '-' and comes before M1, as MARCA DOIS sorts before MARCA UM. Without brands both fall into
    // one row with empty brand cells, while P2 and P3, which have one brand each, keep theirs.
    const QList<Case> cases = {
        {"two orders sharing a product, brands considered",
         {"00000001", "00000002"},
         "S",
         "S",
         "01.001.0001|ARROZ|P1|M1|MARCA UM|9.5|S;01.002.0001|FEIJAO|P2|M1|MARCA UM|-|N;"
         "02.001.0001|SABAO|P3|M2|MARCA DOIS|5|N",
         // O2's P1 gets the group's lowest price (10); O1's P2 has no priced item; P3 its own 5.
         "00000001|P1|M1|9.5;00000001|P2|M1|-;00000001|P3|M2|5;00000002|P1|M1|10;"
         "00000003|P1|M2|-;00000004|P2|M1|-;00000005|P3|M1|-;00000006|P1|M1|-;"
         "00000006|P2|M1|-;00000007|P3|M1|-"},
        {"two brands of a product, brands considered (marks in lower case)",
         {"00000001", "00000003"},
         "s",
         "S",
         "01.001.0001|ARROZ|P1|M2|MARCA DOIS|-|N;01.001.0001|ARROZ|P1|M1|MARCA UM|9.5|S;"
         "01.002.0001|FEIJAO|P2|M1|MARCA UM|-|N;02.001.0001|SABAO|P3|M2|MARCA DOIS|5|N",
         "00000001|P1|M1|9.5;00000001|P2|M1|-;00000001|P3|M2|5;00000002|P1|M1|-;"
         "00000003|P1|M2|-;00000004|P2|M1|-;00000005|P3|M1|-;00000006|P1|M1|-;"
         "00000006|P2|M1|-;00000007|P3|M1|-"},
        {"the same orders, brands not considered",
         {"00000001", "00000003"},
         "S",
         "N",
         "01.001.0001|ARROZ|P1|||9.5|S;01.002.0001|FEIJAO|P2|M1|MARCA UM|-|N;"
         "02.001.0001|SABAO|P3|M2|MARCA DOIS|5|N",
         // Without brands O3's P1/M2 belongs to the product's group: it gets 10.
         "00000001|P1|M1|9.5;00000001|P2|M1|-;00000001|P3|M2|5;00000002|P1|M1|-;"
         "00000003|P1|M2|10;00000004|P2|M1|-;00000005|P3|M1|-;00000006|P1|M1|-;"
         "00000006|P2|M1|-;00000007|P3|M1|-"},
        {"no marked order", {}, "S", "S", "", kFixtureTargets},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The call writes computed prices, so a case must not start from what the one before it
        // left: O2 P1 would still hold 10 in the second case, where '-' is expected.
        fresh();
        const Variant r =
            call("GetPrecoObjetivo", {orderList(c.marked, c.mark), Variant(QString::fromLatin1(c.marca))});
        // An assertion ends the whole test here, not just this case, since the answer cannot be
        // read as a packet after an error.
        ASSERT_EQ(errorOf(r), QString());
        const DataPacket p = CheckResultServ(r, true, 0).toPacket();
        ASSERT_EQ(p.fields.size(), 7);
        EXPECT_EQ(p.fields.at(0).name, QStringLiteral("CDARVPROD"));
        EXPECT_EQ(p.fields.at(5).name, QStringLiteral("VRPRECOOBJETIVO"));
        EXPECT_EQ(packetRows(p).toStdString(), c.rows);
        // The call is not a plain read: prices it computes are stored, and this looks at all ten
        // items, so a price written to an unmarked order shows up too.
        EXPECT_EQ(targets().toStdString(), c.targets);
    }
}

TEST_P(PrecoObjetivoTest, AnOrderListWithoutMarksIsRefusedNamingTheField)
{
    DataPacket p = orderList({"00000001"});
    // Drops the field and its cells together, so the packet stays well formed and the missing
    // IDMARCADO is the one thing left to complain about.
    p.fields.removeLast();
    for (auto &row : p.rows)
        row.removeLast();
    const QString e = errorOf(call("GetPrecoObjetivo", {p, Variant(QStringLiteral("S"))}));
    EXPECT_EQ(e, QStringLiteral("O pacote recebido não tem o campo IDMARCADO."));
    // The refusal has to come before prices are computed and stored, so the fixture's targets are
    // still in place.
    EXPECT_EQ(targets(), QString::fromLatin1(kFixtureTargets));
}

TEST_P(PrecoObjetivoTest, UpdItemWritesTheChangedPricesToEveryMarkedItemOfTheGroup)
{
    // A null error means the call must succeed, and then items is compared. In refused cases items
    // is not looked at, but p1 is checked either way.
    struct Case
    {
        const char *name;
        QList<Change> changes;
        RowKind extra;
        const char *error; // start of the expected error, or null
        int items;         // QTITENS of the answer
        const char *p1;    // P1/M1 target prices of O1, O2 and O6 afterwards
    };
    // The loaded price is compared with the 9.5 the group's row shows, not with each item: O2
    // holds 10, yet 9.5 to 11.25 is accepted and writes both items. A loaded 8 matches nothing and
    // is refused as changed by another user. An equal pair writes nothing, so O2 keeps its 10
    // instead of taking 9.5. O6 is not marked and stays empty throughout.
    const QList<Case> cases = {
        {"a new price on two orders sharing the product",
         {{"P1", "M1", 9.5, 11.25}},
         RowKind::Data,
         nullptr,
         2,
         "00000001|11.25;00000002|11.25;00000006|-"},
        {"an emptied price clears it",
         {{"P1", "M1", 9.5, kEmpty}},
         RowKind::Data,
         nullptr,
         2,
         "00000001|-;00000002|-;00000006|-"},
        {"the smallest price accepted",
         {{"P1", "M1", 9.5, 0.00001}},
         RowKind::Data,
         nullptr,
         2,
         "00000001|1e-05;00000002|1e-05;00000006|-"},
        {"an unchanged pair writes nothing",
         {{"P1", "M1", 9.5, 9.5}},
         RowKind::Data,
         nullptr,
         0,
         "00000001|9.5;00000002|10;00000006|-"},
        {"zero is refused",
         {{"P3", "M2", 5, 7}, {"P1", "M1", 9.5, 0}},
         RowKind::Data,
         "Preço Objetivo deve ser maior que zero.",
         0,
         "00000001|9.5;00000002|10;00000006|-"},
        {"a price changed by another user since loaded",
         {{"P3", "M2", 5, 7}, {"P1", "M1", 8, 11}},
         RowKind::Data,
         "O registro preço objetivo (CDPRODUTO P1, CDMARCA M1) foi alterado ou excluído por outro usuário",
         0,
         "00000001|9.5;00000002|10;00000006|-"},
        {"an inserted row is refused",
         {{"P1", "M1", 9.5, 11}},
         RowKind::Inserted,
         "As linhas de preço objetivo não podem ser incluídas nem excluídas.",
         0,
         "00000001|9.5;00000002|10;00000006|-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const DataPacket list = orderList({"00000001", "00000002"});
        // Has to run before UpdItem: it stores 10 on O2 P1 and 5 on O1 P3, the values the cases
        // count on as loaded.
        ASSERT_EQ(errorOf(call("GetPrecoObjetivo", {list, Variant(QStringLiteral("S"))})), QString());
        // Read after GetPrecoObjetivo, so it holds the computed price. Two refused cases put the
        // valid P3 change from 5 to 7 first, and this value tells whether that change was undone.
        const QString p3Before =
            rowsOf(db(), QStringLiteral("SELECT VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE "
                                        "NRPEDCOLETA = '00000001' AND CDPRODUTO = 'P3'"));
        const Variant r = call("UpdItem", {list, delta(c.changes, c.extra)});
        if (c.error) {
            // Only the start is compared, as the text of the conflict case goes on after the part
            // given in the table.
            EXPECT_TRUE(errorOf(r).startsWith(QString::fromUtf8(c.error))) << errorOf(r).toStdString();
            // The change before the refused one is not written either.
            EXPECT_EQ(rowsOf(db(), QStringLiteral("SELECT VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE "
                                                  "NRPEDCOLETA = '00000001' AND CDPRODUTO = 'P3'")),
                      p3Before);
        } else {
            ASSERT_EQ(errorOf(r), QString());
            const DataPacket p = CheckResultServ(r, true, 0).toPacket();
            // A successful update answers with one row whose first cell is the number of items
            // written, 2 for a change to P1/M1 on O1 and O2.
            ASSERT_EQ(p.rowCount(), 1);
            EXPECT_EQ(p.rows.at(0).at(0).toInt(), c.items);
        }
        // No order is named in the query: P1/M1 occurs in O1, O2 and O6 alone, and O6 shows that
        // an unmarked order is left out.
        EXPECT_EQ(rowsOf(db(), QStringLiteral("SELECT NRPEDCOLETA, VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE "
                                              "CDPRODUTO = 'P1' AND CDMARCA = 'M1' ORDER BY NRPEDCOLETA")),
                  QString::fromLatin1(c.p1));
    }
}

TEST_P(PrecoObjetivoTest, TheAdjustmentRaisesTheTargetPricesOfTheRange)
{
    // Sorts after the product codes used here, so as the upper bound it leaves the range open at
    // the top.
    const QString zs(20, QLatin1Char('Z'));
    struct Case
    {
        const char *name;
        double percent;
        QString from, to;
        const char *error;
        const char *targets; // O1 P1, O1 P2, O1 P3, O2 P1, O4 P2, O6 P1
    };
    // For 5 % over the first group, 9.5 becomes 9.975, 12.34567 becomes 12.96295 and 3 becomes
    // 3.15, while P3 keeps 5 because its code starts with 02. At -10 %, 12.34567 gives 11.111103,
    // stored as 11.1111. The range of one product, 01.002.0001, reaches O4 P2 but changes nothing
    // on O1 P2, which has no price to raise.
    const QList<Case> cases = {
        {"5 % over the first group", 5, QStringLiteral("01.000.0000"), QStringLiteral("01.999.9999ZZZZZZZZZ"),
         nullptr, "9.975;-;5;12.96295;3.15;-"},
        {"both bounds empty: every product", 5, QString(), zs, nullptr, "9.975;-;5.25;12.96295;3.15;-"},
        {"an untouched masked edit is no bound", -10, QStringLiteral("  .   .    "), zs, nullptr,
         "8.55;-;4.5;11.1111;2.7;-"},
        {"one product by its code", 5, QStringLiteral("01.002.0001"), QStringLiteral("01.002.0001ZZZZZZZZZ"),
         nullptr, "9.5;-;5;12.34567;3.15;-"},
        {"-100 % is refused", -100, QString(), zs,
         "O reajuste de -100,000% deixaria o preço objetivo igual a zero ou negativo; nada foi alterado.",
         "9.5;-;5;12.34567;3;-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Must follow fresh(): the cases expect results worked out from the same starting prices,
        // so 9.975 must not be raised a second time.
        setTargets();
        const Variant r = call("AutomaticoPrecoObj", {Variant(c.percent), Variant(c.from), Variant(c.to),
                                                      orderList({"00000001", "00000002", "00000004"})});
        if (c.error)
            EXPECT_EQ(errorOf(r), QString::fromUtf8(c.error));
        else
            ASSERT_EQ(errorOf(r), QString());
        const QString got = rowsOf(
            db(), QStringLiteral(
                      "SELECT VRPRECOOBJETIVO FROM ITPEDCOLETA WHERE NRPEDCOLETA IN ('00000001', '00000002', "
                      "'00000004') OR (NRPEDCOLETA = '00000006' AND CDPRODUTO = 'P1') "
                      "ORDER BY NRPEDCOLETA, CDPRODUTO"));
        QStringList rounded;
        for (const QString &v : got.split(QLatin1Char(';')))
            rounded << (v == QLatin1String("-") ? v : QString::number(v.toDouble(), 'g', 10));
        EXPECT_EQ(rounded.join(QLatin1Char(';')), QString::fromLatin1(c.targets));
    }
}

// Every adjusted price is checked, not only the percentage: finite, above zero and within a price
// field (10 integer and 5 decimal digits), else nothing is written and the text shows the
// percentage as given. The count is of the items whose price changed.
TEST_P(PrecoObjetivoTest, TheAdjustmentChecksEveryNewPriceAndCountsTheChangedOnes)
{
    const QString zs(20, QLatin1Char('Z'));
    // The common end of the three refusals for prices that are too high. It holds accented
    // letters, so it is joined with fromUtf8.
    const char *kAbove = "deixaria o preço objetivo acima de 9.999.999.999,99999; nada foi alterado.";
    struct Case
    {
        const char *name;
        double percent;
        QString error; // empty: accepted
        int changed;
    };
    // One bad price refuses the whole call. At 1e11 % the factor is 1,000,000,001: 9.5 would still
    // fit, but 12.34567 becomes about 12.3 thousand million and does not. At -99.9999 % the factor
    // is 0.000001, so 3 becomes 0.000003, which is zero at five decimals; the text keeps four
    // decimals because three would read -100,000. At 10 % the four priced items are O1 P1, O1 P3,
    // O2 P1 and O4 P2.
    const QList<Case> cases = {
        {"not finite once applied", 1e308,
         QStringLiteral("O reajuste de 1e+308% ") + QString::fromUtf8(kAbove), 0},
        {"beyond a price field", 1e20, QStringLiteral("O reajuste de 1e+20% ") + QString::fromUtf8(kAbove),
         0},
        {"just beyond a price field", 1e11,
         QStringLiteral("O reajuste de 100000000000,000% ") + QString::fromUtf8(kAbove), 0},
        {"rounded to zero, shown unrounded", -99.9999,
         QStringLiteral(
             "O reajuste de -99,9999% deixaria o preço objetivo igual a zero ou negativo; nada foi "
             "alterado."),
         0},
        {"0 % changes nothing", 0, QString(), 0},
        {"10 % changes every priced item", 10, QString(), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        setTargets();
        // Taken after setTargets(), so that a difference later on can come from the call alone.
        const QString before = targets();
        const Variant r = call("AutomaticoPrecoObj", {Variant(c.percent), Variant(QString()), Variant(zs),
                                                      orderList({"00000001", "00000002", "00000004"})});
        // Serves both outcomes, since an accepted case has an empty error and errorOf() gives an
        // empty text for it.
        EXPECT_EQ(errorOf(r), c.error);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(targets(), before);
            continue;
        }
        // The answer is a single cell, so packetRows() yields the bare number without separators.
        EXPECT_EQ(packetRows(CheckResultServ(r, true, 0).toPacket()), QString::number(c.changed));
        // A count of 0 must go with an untouched store, and any other count with a changed one, so
        // the number cannot drift from what was written.
        if (c.changed == 0)
            EXPECT_EQ(targets(), before);
        else
            EXPECT_NE(targets(), before);
    }
}

// Runs the tests once per engine, with the engine's name as the suffix of the test name, so a
// failure tells which database it came from.
INSTANTIATE_TEST_SUITE_P(Engines, PrecoObjetivoTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
