// The equalization's server methods (GetStringList, GetPrSubGrProd, GetParaSupri) over the
// fixture store plus a request of branch 0003 with 2 regions and 3 suppliers, on SQLite and on
// PostgreSQL, through TNetConnection and the in-process transport. Every expected figure below is
// worked out by hand from the items listed here.
//
//   request 00000050 (current)            request 00000049 (previous)   request 00000048
//   51 F1/001  P1/M1 100 x 10             57 F1/001 P1/M1 100 x 9        60 F1/001 P3/M1 10 x 3
//              P2/M1  40 x 0                        P2/M1  40 x 0
//              P3/M2   7 x 5              58 F2/002 P1/M1  30 x 8.5
//              P3/M1   3 x 6                        P2/M1  20 x 7.5
//   52 F2/001  P1/M1 100 x 12 (econ. 9)             P1/M2  30 x 8.8
//              P2/M1  40 x 8
//              P3/M1  10 x 4.5
//              P4/M3  20 x 2
//   53 F3/001  P1/M2 100 x 9.5
//              P2/M1  40 x 0
//   54 F1/002  P1/M1  30 x 11
//   55 F2/002  P1/M1  30 x 0
//              P2/M1  20 x 7
//   56 F3/002  P1/M1  35 x 10.5
//   59 F4/001  P1/M1 100 x 1   (never marked)
#include "fixture.h"

#include "core/packet.h"
#include "net/checkresult.h"
#include "net/netconnection.h"
#include "rdm/inprocesstransport.h"
#include "store/demo.h"

#include <gtest/gtest.h>

#include <QSet>
#include <optional>

using namespace sup;
using sup::test::Engine;

namespace {

// Separates a code from a name inside the combined columns: a region is "001¤¤NORTE", and a
// product puts its name first, as in "ARROZ¤¤P1¥¥M1¤¤MARCA UM".
const QString S = QStringLiteral("\u00A4\u00A4");
// Stands between product code and brand code, and remains even when brands are merged and the
// brand part is empty: "ARROZ¤¤P1¥¥¤¤".
const QString Y = QStringLiteral("\u00A5\u00A5");
// Has 93 characters, more than the 83 and 61 that fit in the combined column, so it is cut in both
// modes. It starts with a small accented letter, which also tests the change to capitals beyond
// plain ASCII.
const QString kLongName =
    QStringLiteral("óleo de soja refinado tipo 1 garrafa pet de novecentos mililitros em caixa com "
                   "vinte unidades");
// Its 20 letters take room from the product name when brands are kept apart; the brand name itself
// is expected whole.
const QString kLongBrand = QStringLiteral("MARCA DE VINTE LETRA");

// Loads everything in one transaction, masters before orders and orders before items, because the
// items are filled from the rows of PEDCOLETA. The data belongs to branch 0003 so that the worked
// figures do not depend on the fixture's other orders.
void addEqualizationData(store::Store &st)
{
    st.inTransaction([](QSqlDatabase &db) {
        execDirect(
            db, QStringLiteral(
                    "INSERT INTO FILIAL (CDFILIAL, NMFILIAL, IDCENTCMP) VALUES ('0003', 'CENTRAL C', 'S')"));
        execDirect(
            db, QStringLiteral("INSERT INTO FORNECEDOR (CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMFANTFORN, "
                               "NMRAZSOCFORN) VALUES ('F4', 'O', '1', 'DELTA', 'DELTA SA')"));
        exec(db, QStringLiteral("INSERT INTO MARCA (CDMARCA, NMMARCA) VALUES ('M3', :N)"),
             {{":N", kLongBrand}});
        exec(db,
             QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE) VALUES "
                            "('P4', '03.001.0001', :N, 'CX')"),
             {{":N", kLongName}});
        // IDTIPOAPUR is left unset here and filled later by setBasis, which updates this row;
        // without the row that update would change nothing.
        execDirect(
            db, QStringLiteral("INSERT INTO PARASUPRI (CDFILIAL, IDUTSTATUSLISPR, CDGRUPPROD, NRDIASEXPIRA) "
                               "VALUES ('0003', 'D', '01', 3)"));
        // Groups of the products for GetPrSubGrProd.
        execDirect(
            db,
            QStringLiteral(
                "UPDATE PRODUTO SET CDGRUPPROD = '01', CDSUBGRPROD = '001' WHERE CDPRODUTO IN ('P1', 'P2')"));
        // P3 is made inactive on purpose: ProductsOfSubgroups still expects it in subgroup 002, so
        // the flag must not filter the answer.
        execDirect(db,
                   QStringLiteral("UPDATE PRODUTO SET CDGRUPPROD = '01', CDSUBGRPROD = '002', IDATIVO = 'N' "
                                  "WHERE CDPRODUTO = 'P3'"));
        execDirect(db,
                   QStringLiteral(
                       "UPDATE PRODUTO SET CDGRUPPROD = '02', CDSUBGRPROD = '001' WHERE CDPRODUTO = 'P4'"));
        struct O
        {
            const char *nr, *forn, *reg, *ped;
        };
        // All orders get the same dates, so requests 50, 49 and 48 can be told apart by their
        // numbers but not by time. Order 59 holds the lowest price of all for P1, 1, and would
        // show up at once if an unmarked order were counted.
        const O orders[] = {{"00000051", "F1", "001", "00000050"}, {"00000052", "F2", "001", "00000050"},
                            {"00000053", "F3", "001", "00000050"}, {"00000054", "F1", "002", "00000050"},
                            {"00000055", "F2", "002", "00000050"}, {"00000056", "F3", "002", "00000050"},
                            {"00000059", "F4", "001", "00000050"}, {"00000057", "F1", "001", "00000049"},
                            {"00000058", "F2", "002", "00000049"}, {"00000060", "F1", "001", "00000048"}};
        for (const O &o : orders)
            exec(db,
                 QStringLiteral(
                     "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                     "DTPEDCOLETA, DTINIVALPEDCOL, DTFINVALPEDCOL, IDSITUPEDCOLETA) VALUES ('0003', :N, :F, "
                     ":R, :P, :DT, :I, :FI, 'NA')"),
                 {{":N", o.nr},
                  {":F", o.forn},
                  {":R", o.reg},
                  {":P", o.ped},
                  {":DT", QDateTime(QDate(2026, 11, 1), QTime(8, 0))},
                  {":I", QDate(2026, 11, 2)},
                  {":FI", QDate(2026, 11, 8)}});
        struct I
        {
            const char *nr, *prod, *brand;
            double qty, price, econ;
        };
        // The last number is the economic price. It differs from the unit price in one item alone,
        // P1 of order 52, with 12 against 9, so a change of basis moves the lowest price of P1/M1
        // in region 001 and no other.
        const I items[] = {{"00000051", "P1", "M1", 100, 10, 10},   {"00000051", "P2", "M1", 40, 0, 0},
                           {"00000051", "P3", "M2", 7, 5, 5},       {"00000051", "P3", "M1", 3, 6, 6},
                           {"00000052", "P1", "M1", 100, 12, 9},    {"00000052", "P2", "M1", 40, 8, 8},
                           {"00000052", "P3", "M1", 10, 4.5, 4.5},  {"00000052", "P4", "M3", 20, 2, 2},
                           {"00000053", "P1", "M2", 100, 9.5, 9.5}, {"00000053", "P2", "M1", 40, 0, 0},
                           {"00000054", "P1", "M1", 30, 11, 11},    {"00000055", "P1", "M1", 30, 0, 0},
                           {"00000055", "P2", "M1", 20, 7, 7},      {"00000056", "P1", "M1", 35, 10.5, 10.5},
                           {"00000059", "P1", "M1", 100, 1, 1},     {"00000057", "P1", "M1", 100, 9, 9},
                           {"00000057", "P2", "M1", 40, 0, 0},      {"00000058", "P1", "M1", 30, 8.5, 8.5},
                           {"00000058", "P2", "M1", 20, 7.5, 7.5},  {"00000058", "P1", "M2", 30, 8.8, 8.8},
                           {"00000060", "P3", "M1", 10, 3, 3}};
        // The SELECT copies branch, supplier, region and request from the order, so an item cannot
        // contradict it; an order number that does not exist would insert nothing and raise no
        // error. The price 12 picks out the one item that gets a loss of 2.5, the mark S and a
        // justification, and the same test on 12 is repeated in AnalysisRows.
        for (const I &i : items)
            exec(db,
                 QStringLiteral(
                     "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
                     "CDMARCA, NRPEDIDOCOL, QTPRODPEDCOL, VRITEMPEDCOL, VRECONITPEDCOL, VRECONPIITPCOL, "
                     "VRPERDESITM, IDITEMPEDCOLALT, DSJUSTITPEDCOL) SELECT CDFILIAL, NRPEDCOLETA, "
                     "CDFORNECED, CDREGIAO, :PR, :M, NRPEDIDOCOL, :Q, :V, :E, :V, :D, :A, :J FROM PEDCOLETA "
                     "WHERE NRPEDCOLETA = :N"),
                 {{":PR", i.prod},
                  {":M", i.brand},
                  {":Q", i.qty},
                  {":V", i.price},
                  {":E", i.econ},
                  {":D", i.price == 12 ? 2.5 : 0.0},
                  {":A", i.price == 12 ? "S" : "N"},
                  {":J", i.price == 12 ? QVariant(QStringLiteral("NEGOCIADO")) : QVariant()},
                  {":N", i.nr}});
    });
}

// The control screen's order list as it sends it: the orders of branch 0003 (and one of the
// fixture's own) with their marks, and names that must not be believed.
DataPacket orderList(const QSet<QString> &marked, bool withRegion = true)
{
    DataPacket p;
    // Leaving the region out has to happen in the names and in the rows alike, or the later values
    // would slide under the wrong fields.
    const QStringList names =
        withRegion
            ? QStringList{"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "IDMARCADO", "NMFANTFORN"}
            : QStringList{"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "IDMARCADO", "NMFANTFORN"};
    for (const QString &n : names)
        p.fields << FieldDef{n, FieldType::String, 40, false};
    // Order 00000060 is missing from the list, and 00000099 is in it although addEqualizationData
    // never creates it, which gives a case for a marked order that is unknown to the store.
    const char *orders[][3] = {{"00000051", "F1", "001"}, {"00000052", "F2", "001"},
                               {"00000053", "F3", "001"}, {"00000054", "F1", "002"},
                               {"00000055", "F2", "002"}, {"00000056", "F3", "002"},
                               {"00000059", "F4", "001"}, {"00000057", "F1", "001"},
                               {"00000058", "F2", "002"}, {"00000099", "F1", "001"}};
    for (const auto &o : orders) {
        // Index 7 is the last digit of the order number. Order 51 is therefore marked with a small
        // "s" and the others with "S", so each case that marks order 51 also tests that the mark
        // is read without regard to case.
        const QString mark = marked.contains(QString::fromLatin1(o[0])) ? (o[0][7] == '1' ? "s" : "S") : "N";
        QList<Variant> row{QStringLiteral("0003"), o[0], o[1]};
        if (withRegion)
            row << o[2];
        // The analysis is expected to show ALFA, BETA and GAMA from the store, so this name
        // turning up in a result would mean that the client's list had been believed.
        row << mark << QStringLiteral("NOME FALSO");
        p.rows << row;
    }
    return p;
}

// The exact field order of the GetStringList answer. AnalysisRows compares the whole list, so an
// added, renamed or moved field has to be entered here as well.
const QStringList kFields = {
    "COCREGIAO",      "COCFORNECED", "COCPRODUTO",   "PRECOUNIT",    "PRECOECON",
    "PRECOECONPI",    "MENORPRECO",  "QTDE",         "UN",           "CONTA",
    "VRPERDESITM",    "CDARVPROD",   "CDREGITMAP",   "CDFORNITMAP",  "CDPRODITMAP",
    "CDMARCITMAP",    "CDFILIAL",    "NRPEDCOLETA",  "IDTIPOAPUR",   "IDITEMPEDCOLALT",
    "DSJUSTITPEDCOL", "TIPO",        "PRECANTERIOR", "ANTERIORDIME", "QTDMAIOR"};

// One expected analysis row: region, supplier, product, brand of the row (CDMARCITMAP), the order
// it comes from, then unit price, MENORPRECO, QTDE, QTDMAIOR and PRECANTERIOR.
struct Expect
{
    const char *reg, *forn, *prod, *brand, *nr;
    double unit, lowest, qty, largest, previous;
};

// One call of GetStringList with its full result: each expected row stands for two rows of the
// answer, a price and a variation.
struct Case
{
    const char *name;
    QSet<QString> marked;
    // Sent to the server as written, blanks and small letters included; the test normalises its
    // own copy to know which layout to expect.
    const char *brandChoice;
    const char *basis; // IDTIPOAPUR of branch 0003 (nullptr: none)
    QList<Expect> rows;
};

// The six orders of request 50 that are normally marked, three suppliers in each of two regions.
// Order 59 is left out.
const QSet<QString> kCurrent = {"00000051", "00000052", "00000053", "00000054", "00000055", "00000056"};

// Only the lowest price of P1/M1 in region 001 depends on the basis: by unit price it is the lower
// of 10 and 12, so 10; by economic price the lower of 10 and 9, so 9. The unit prices in the rows
// stay as they are.
QList<Expect> byBrandRows(double p1RegionOneLowest)
{
    // A price of 0 means not quoted and is skipped: P1 in region 002 has 11, 0 and 10.5, so the
    // lowest is 10.5, and the largest quantity of 30, 30 and 35 is 35. The previous price of P1/M1
    // is the lower of 9 and 8.5 from request 49, even though 8.5 was quoted in the other region.
    // P3 has none, since it occurs in request 48 and not in 49.
    return {{"001", "F1", "P1", "M1", "00000051", 10, p1RegionOneLowest, 100, 100, 8.5},
            {"001", "F1", "P2", "M1", "00000051", 0, 8, 40, 40, 7.5},
            {"001", "F1", "P3", "M1", "00000051", 6, 4.5, 3, 10, 0},
            {"001", "F1", "P3", "M2", "00000051", 5, 5, 7, 7, 0},
            {"001", "F2", "P1", "M1", "00000052", 12, p1RegionOneLowest, 100, 100, 8.5},
            {"001", "F2", "P2", "M1", "00000052", 8, 8, 40, 40, 7.5},
            {"001", "F2", "P3", "M1", "00000052", 4.5, 4.5, 10, 10, 0},
            {"001", "F2", "P4", "M3", "00000052", 2, 2, 20, 20, 0},
            {"001", "F3", "P1", "M2", "00000053", 9.5, 9.5, 100, 100, 8.8},
            {"001", "F3", "P2", "M1", "00000053", 0, 8, 40, 40, 7.5},
            {"002", "F1", "P1", "M1", "00000054", 11, 10.5, 30, 35, 8.5},
            {"002", "F2", "P1", "M1", "00000055", 0, 10.5, 30, 35, 8.5},
            {"002", "F2", "P2", "M1", "00000055", 7, 7, 20, 20, 7.5},
            {"002", "F3", "P1", "M1", "00000056", 10.5, 10.5, 35, 35, 8.5}};
}

// Built on the first call and then shared, so the cases are fixed data that a test must not alter.
const QList<Case> &cases()
{
    // With brands merged, F1's P3 adds up 7 and 3 to a quantity of 10 and takes the price 5 and
    // the brand M2 of its cheaper item. P1 in region 001 then competes across brands, so its
    // lowest price becomes F3's 9.5, and F3's previous price falls from 8.8 to 8.5. Marking order
    // 57 as well changes nothing, because F1 already has the newer order 51 in that region.
    static const QList<Case> all = {
        {"brands apart, unit prices", kCurrent, "S", nullptr, byBrandRows(10)},
        {"brands apart, economic prices compared", kCurrent, "S", "1", byBrandRows(9)},
        {"brand choice in small letters and blanks", kCurrent, " s ", nullptr, byBrandRows(10)},
        {"an older order of the same supplier and region marked too", kCurrent + QSet<QString>{"00000057"},
         "S", nullptr, byBrandRows(10)},
        {"brands merged",
         kCurrent,
         "N",
         nullptr,
         {{"001", "F1", "P1", "M1", "00000051", 10, 9.5, 100, 100, 8.5},
          {"001", "F1", "P2", "M1", "00000051", 0, 8, 40, 40, 7.5},
          {"001", "F1", "P3", "M2", "00000051", 5, 4.5, 10, 10, 0},
          {"001", "F2", "P1", "M1", "00000052", 12, 9.5, 100, 100, 8.5},
          {"001", "F2", "P2", "M1", "00000052", 8, 8, 40, 40, 7.5},
          {"001", "F2", "P3", "M1", "00000052", 4.5, 4.5, 10, 10, 0},
          {"001", "F2", "P4", "M3", "00000052", 2, 2, 20, 20, 0},
          {"001", "F3", "P1", "M2", "00000053", 9.5, 9.5, 100, 100, 8.5},
          {"001", "F3", "P2", "M1", "00000053", 0, 8, 40, 40, 7.5},
          {"002", "F1", "P1", "M1", "00000054", 11, 10.5, 30, 35, 8.5},
          {"002", "F2", "P1", "M1", "00000055", 0, 10.5, 30, 35, 8.5},
          {"002", "F2", "P2", "M1", "00000055", 7, 7, 20, 20, 7.5},
          {"002", "F3", "P1", "M1", "00000056", 10.5, 10.5, 35, 35, 8.5}}},
        // Request 49's previous request (48) has no P1 or P2: no previous price; nobody priced P2.
        {"an older request alone",
         {"00000057"},
         "S",
         nullptr,
         {{"001", "F1", "P1", "M1", "00000057", 9, 9, 100, 100, 0},
          {"001", "F1", "P2", "M1", "00000057", 0, 0, 40, 40, 0}}},
        {"nothing marked", {}, "S", nullptr, {}},
        {"a marked order the store lacks", {"00000099"}, "N", nullptr, {}},
    };
    return all;
}

// P4's name is cut: 91 less "¤¤P4¥¥M3¤¤" and the 20 letters of M3's name leave 61 characters; 91
// less "¤¤P4¥¥¤¤" leaves 83 when brands are merged.
QString productName(const char *prod, bool byBrand)
{
    // These names fit whole in both layouts, so the brand choice matters for P4 alone. A code that
    // is not listed gives an empty name.
    static const QHash<QString, QString> names = {{"P1", "ARROZ"}, {"P2", "FEIJAO"}, {"P3", "SABAO"}};
    if (QLatin1String(prod) == QLatin1String("P4"))
        return kLongName.toUpper().left(byBrand ? 61 : 83);
    return names.value(QString::fromLatin1(prod));
}

// Brand names are expected at full length, M3's 20 letters included; what has to give way is the
// product name.
QString brandName(const char *brand)
{
    static const QHash<QString, QString> names = {
        {"M1", "MARCA UM"}, {"M2", "MARCA DOIS"}, {"M3", kLongBrand}};
    return names.value(QString::fromLatin1(brand));
}

// Each test gets its own store with branch 0003 loaded and a client logged in as OP1, so a test
// may change prices or parameters without touching the next one.
class EqualizationTest : public ::testing::TestWithParam<Engine>
{
protected:
    // The data is loaded before the server exists, so no call can meet a half-filled branch. If
    // the engine is unavailable, the skip ends SetUp here and the test body does not run.
    void SetUp() override
    {
        fixture = std::make_unique<test::FixtureStore>(GetParam(), "equalization");
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        addEqualizationData(fixture->store());
        server = std::make_unique<rdm::InProcessServer>(fixture->store());
        net.setTransport(server->transport());
        net.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    }

    // The setting stays until it is changed again. AnalysisRows therefore calls this for each
    // case, and a nullptr is written as NULL to clear what an earlier case had set.
    void setBasis(const char *basis)
    {
        fixture->store().inTransaction([&](QSqlDatabase &db) {
            exec(db, QStringLiteral("UPDATE PARASUPRI SET IDTIPOAPUR = :T WHERE CDFILIAL = '0003'"),
                 {{":T",
                   basis ? QVariant(QString::fromLatin1(basis)) : QVariant(QMetaType::fromType<QString>())}});
        });
    }

    // The brand goes by reference from a local copy, and nothing reads it afterwards; the caller
    // gets the raw answer, so a test can examine a refusal as well as a result.
    Variant stringList(const DataPacket &orders, const QString &brand)
    {
        QString b = brand;
        return net.call(QStringLiteral("GetStringList"), {Variant(orders), VarRef(b)});
    }

    // Destroyed from the bottom up: the client, then the server it is connected to, then the store
    // beneath both.
    std::unique_ptr<test::FixtureStore> fixture;
    std::unique_ptr<rdm::InProcessServer> server;
    TNetConnection net;
};

// Checks the answer from three sides: its layout and order, the values of each expected row, and
// finally the counts, which prove that no row is missing, doubled or unexplained.
TEST_P(EqualizationTest, AnalysisRows)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        setBasis(c.basis);
        const DataPacket p =
            CheckResultServ(stringList(orderList(c.marked), QString::fromLatin1(c.brandChoice)), true, 0)
                .toPacket();
        QStringList names;
        for (const FieldDef &f : p.fields)
            names << f.name;
        // The test stops here on a difference, because the lookups below would otherwise index
        // rows with the -1 of a field that was not found.
        ASSERT_EQ(names, kFields);
        auto at = [&](const char *f) { return p.fieldIndex(QLatin1String(f)); };
        // Repeats the reading of the choice that the server is expected to make, so " s " counts
        // as brands apart.
        const bool byBrand = QString::fromLatin1(c.brandChoice).trimmed().toUpper() == QLatin1String("S");

        // Every text within its width; the rows in the order of the screen's index.
        for (const auto &row : p.rows) {
            for (int i = 0; i < p.fields.size(); ++i) {
                // A size of 0 means a field without a declared width, such as a number, and is
                // left out.
                if (p.fields[i].size > 0) {
                    EXPECT_LE(row[i].toString().size(), p.fields[i].size) << p.fields[i].name.toStdString();
                }
            }
        }
        for (int r = 1; r < p.rowCount(); ++r) {
            // The four key parts are joined with character 1, which sorts below any printable
            // character, so a short value comes before a longer one that begins with it.
            QStringList a, b;
            for (const char *f : {"COCREGIAO", "COCFORNECED", "COCPRODUTO", "TIPO"}) {
                a << p.rows[r - 1][at(f)].toString();
                b << p.rows[r][at(f)].toString();
            }
            // Strictly less, so two rows with the same region, supplier, product and type fail as
            // well as rows out of order.
            EXPECT_LT(a.join(QChar(1)).compare(b.join(QChar(1)), Qt::CaseInsensitive), 0) << r;
        }

        // Each expected row twice, price and variation, with the same values; then the two
        // pseudo-products of each region and supplier with both types.
        QSet<QString> pairs;
        int seen = 0;
        for (const Expect &e : c.rows) {
            // Gives "ARROZ¤¤P1¥¥M1¤¤MARCA UM" with brands apart and "ARROZ¤¤P1¥¥¤¤" with brands
            // merged.
            const QString coc = productName(e.prod, byBrand) + S + e.prod + Y + (byBrand ? e.brand : "") + S +
                                (byBrand ? brandName(e.brand) : QString());
            const QString reg = QString::fromLatin1(e.reg) + S +
                                (QLatin1String(e.reg) == QLatin1String("001") ? "NORTE" : "SUL");
            // The digit of the supplier code picks the name: "F2" gives 2, less 1 is index 1,
            // BETA. An expected row for F4 would run past this list.
            const QString forn =
                QString::fromLatin1(e.forn) + S +
                QStringList{"ALFA", "BETA", "GAMA"}.at(QString::fromLatin1(e.forn).mid(1).toInt() - 1);
            pairs.insert(reg + QChar(1) + forn);
            QStringList tipos;
            for (const auto &row : p.rows) {
                // With brands merged the brand is not part of the match, since one row then stands
                // for all brands of the product; the check of CDMARCITMAP below still compares it
                // with the brand expected for that row.
                if (row[at("COCREGIAO")].toString() != reg || row[at("COCFORNECED")].toString() != forn ||
                    row[at("CDPRODITMAP")].toString() != QLatin1String(e.prod) ||
                    (byBrand && row[at("CDMARCITMAP")].toString() != QLatin1String(e.brand)))
                    continue;
                SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(e.reg, e.forn, e.prod, e.brand).toStdString());
                ++seen;
                tipos << row[at("TIPO")].toString();
                EXPECT_EQ(row[at("COCPRODUTO")].toString(), coc);
                EXPECT_EQ(row[at("CDMARCITMAP")].toString(), QLatin1String(e.brand));
                EXPECT_EQ(row[at("CDREGITMAP")].toString(), QLatin1String(e.reg));
                EXPECT_EQ(row[at("CDFORNITMAP")].toString(), QLatin1String(e.forn));
                EXPECT_EQ(row[at("CDFILIAL")].toString(), QLatin1String("0003"));
                EXPECT_EQ(row[at("NRPEDCOLETA")].toString(), QLatin1String(e.nr));
                EXPECT_DOUBLE_EQ(row[at("PRECOUNIT")].toDouble(), e.unit);
                EXPECT_DOUBLE_EQ(row[at("CONTA")].toDouble(), e.unit);
                EXPECT_DOUBLE_EQ(row[at("MENORPRECO")].toDouble(), e.lowest);
                EXPECT_DOUBLE_EQ(row[at("QTDE")].toDouble(), e.qty);
                EXPECT_DOUBLE_EQ(row[at("QTDMAIOR")].toDouble(), e.largest);
                EXPECT_DOUBLE_EQ(row[at("PRECANTERIOR")].toDouble(), e.previous);
                EXPECT_EQ(row[at("ANTERIORDIME")].toString(), QLatin1String("A"));
                EXPECT_EQ(row[at("IDTIPOAPUR")].toString(), QString::fromLatin1(c.basis ? c.basis : ""));
                // 12 is the unit price of exactly one item, the one loaded with a loss, the mark S
                // and a justification, so the price is enough to recognise it.
                const bool changed = e.unit == 12;
                EXPECT_EQ(row[at("IDITEMPEDCOLALT")].toString(),
                          changed ? QLatin1String("S") : QLatin1String("N"));
                EXPECT_EQ(row[at("DSJUSTITPEDCOL")].toString(),
                          changed ? QLatin1String("NEGOCIADO") : QLatin1String(""));
                EXPECT_DOUBLE_EQ(row[at("VRPERDESITM")].toDouble(), changed ? 2.5 : 0.0);
                // That same item is also the only one whose economic price differs: 9 against a
                // unit price of 12.
                EXPECT_DOUBLE_EQ(row[at("PRECOECON")].toDouble(), changed ? 9.0 : e.unit);
                EXPECT_DOUBLE_EQ(row[at("PRECOECONPI")].toDouble(), e.unit);
            }
            tipos.sort();
            // Requires one row of each type. A missing or doubled row shows here with the name of
            // its region, supplier and product in the trace.
            EXPECT_EQ(tipos, (QStringList{QStringLiteral("1PREÇO"), QStringLiteral("2% VAR.")}));
        }
        int pseudo = 0;
        for (const auto &row : p.rows) {
            // These two products have no code of their own and are recognised by their text, which
            // ends in the separator with nothing after it.
            const QString prod = row[at("COCPRODUTO")].toString();
            if (prod != QStringLiteral("Escolhido do Fornecedor¤¤") && prod != QStringLiteral("TOTAL¤¤"))
                continue;
            ++pseudo;
            EXPECT_TRUE(pairs.contains(row[at("COCREGIAO")].toString() + QChar(1) +
                                       row[at("COCFORNECED")].toString()));
            // The region code is the three characters before the separator, so the pseudo-products
            // still carry their region while their product code stays empty.
            EXPECT_EQ(row[at("CDREGITMAP")].toString(), row[at("COCREGIAO")].toString().left(3));
            EXPECT_EQ(row[at("CONTA")].toDouble(), 0.0);
            EXPECT_EQ(row[at("CDPRODITMAP")].toString(), QString());
        }
        // Two pseudo-products with two types each make four rows per pair of region and supplier.
        // For the six orders of request 50 that is 24, and with 14 expected rows counted twice the
        // answer has 52 rows.
        EXPECT_EQ(pseudo, pairs.size() * 4);
        EXPECT_EQ(seen, c.rows.size() * 2);
        // Every row is either an expected one or a pseudo-product; any other row makes this count
        // differ.
        EXPECT_EQ(p.rowCount(), seen + pseudo);
    }
}

TEST_P(EqualizationTest, LongNamesAreCutNeverTheCodes)
{
    // Marks order 52 alone, because it is the one order that contains P4 with the long name.
    for (const char *choice : {"S", "N"}) {
        SCOPED_TRACE(choice);
        const DataPacket p =
            CheckResultServ(stringList(orderList({"00000052"}), QString::fromLatin1(choice)), true, 0)
                .toPacket();
        const int cp = p.fieldIndex(QStringLiteral("COCPRODUTO")),
                  pr = p.fieldIndex(QStringLiteral("CDPRODITMAP"));
        int found = 0;
        for (const auto &row : p.rows) {
            if (row[pr].toString() != QLatin1String("P4"))
                continue;
            ++found;
            const QString coc = row[cp].toString();
            // The tail is "¤¤P4¥¥M3¤¤" plus the 20 letters of the brand, 30 characters, or
            // "¤¤P4¥¥¤¤", 8 characters. It must survive whole, since the codes in it identify the
            // cell.
            const QString tail =
                S + "P4" + Y + (QLatin1String(choice) == QLatin1String("S") ? "M3" + S + kLongBrand : S);
            EXPECT_TRUE(coc.endsWith(tail)) << coc.toStdString();
            // The column is used to the last character: 61 + 30 and 83 + 8 are both 91.
            EXPECT_EQ(coc.size(), 91);
            // What stands before the tail must be the beginning of the name, so nothing was
            // dropped from its middle.
            EXPECT_TRUE(kLongName.toUpper().startsWith(coc.left(coc.size() - tail.size())))
                << coc.toStdString();
            EXPECT_TRUE(coc.startsWith(QStringLiteral("ÓLEO DE SOJA")));
        }
        // The price row and the variation row of the one cell.
        EXPECT_EQ(found, 2);
    }
}

// Each call must come back as an error answer with a message that names the reason; an answer that
// is accepted is itself the failure.
TEST_P(EqualizationTest, RefusedInput)
{
    struct Bad
    {
        const char *name;
        DataPacket orders;
        const char *brand;
        const char *error;
    } bad[] = {
        {"brand choice neither S nor N", orderList(kCurrent), "X", "Escolha de marca inválida"},
        {"empty brand choice", orderList(kCurrent), "", "Escolha de marca inválida"},
        {"order list without the region", orderList(kCurrent, false), "S",
         "A lista de pedidos não tem o campo CDREGIAO."},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        // The call itself lies outside the try block, so what is caught below comes from
        // CheckResultServ unwrapping the answer.
        const Variant r = stringList(b.orders, QString::fromLatin1(b.brand));
        try {
            CheckResultServ(r, true, 0);
            ADD_FAILURE() << "accepted";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(b.error))) << e.what();
        }
    }
}

TEST_P(EqualizationTest, ProductsOfSubgroups)
{
    struct Sub
    {
        // The list holds subgroup codes after underscores, with or without a final one; "T" takes
        // the whole group and an empty list takes nothing. Quotes around a code and blanks around
        // the group are ignored.
        const char *group, *list;
        // In the order of the product codes, whichever way the list is written. The entry with SQL
        // text in the list yields nothing, as it matches no subgroup.
        QStringList products;
    } subs[] = {
        {"01", "_001", {"P1", "P2"}},
        {"01", "_001_002_", {"P1", "P2", "P3"}},
        {"01", "T", {"P1", "P2", "P3"}},
        {" 01 ", "_'002'", {"P3"}},
        {"02", "_001", {"P4"}},
        {"02", "_002", {}},
        {"03", "T", {}},
        {"01", "", {}},
        {"01", "_001' OR '1'='1", {}},
    };
    for (const Sub &s : subs) {
        SCOPED_TRACE(std::string(s.group) + " " + s.list);
        QString list = QString::fromLatin1(s.list);
        const DataPacket p = CheckResultServ(net.call(QStringLiteral("GetPrSubGrProd"),
                                                      {QString::fromLatin1(s.group), VarRef(list)}),
                                             true, 0)
                                 .toPacket();
        // The packet has its one field even when no product is found, so a caller can read the
        // layout of an empty answer.
        ASSERT_EQ(p.fields.size(), 1);
        EXPECT_EQ(p.fields[0].name, QStringLiteral("CDPRODUTO"));
        QStringList got;
        for (const auto &row : p.rows)
            got << row[0].toString();
        EXPECT_EQ(got, s.products);
    }
}

TEST_P(EqualizationTest, SupplyParameters)
{
    // Sets a basis first, because addEqualizationData leaves IDTIPOAPUR unset and an empty value
    // would not show that the field is delivered.
    setBasis("2");
    // The branch is sent with a blank behind it and must still find the row of 0003.
    const DataPacket p =
        CheckResultServ(net.call(QStringLiteral("GetParaSupri"), {QStringLiteral("0003 ")}), true, 0)
            .toPacket();
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.rows[0][p.fieldIndex(QStringLiteral("CDFILIAL"))].toString(), QStringLiteral("0003"));
    EXPECT_EQ(p.rows[0][p.fieldIndex(QStringLiteral("IDUTSTATUSLISPR"))].toString(), QStringLiteral("D"));
    EXPECT_EQ(p.rows[0][p.fieldIndex(QStringLiteral("CDGRUPPROD"))].toString(), QStringLiteral("01"));
    EXPECT_EQ(p.rows[0][p.fieldIndex(QStringLiteral("IDTIPOAPUR"))].toString(), QStringLiteral("2"));
    EXPECT_EQ(p.rows[0][p.fieldIndex(QStringLiteral("NRDIASEXPIRA"))].toInt(), 3);
    // A branch without supply parameters: the packet with its fields and no row.
    const DataPacket none =
        CheckResultServ(net.call(QStringLiteral("GetParaSupri"), {QStringLiteral("0001")}), true, 0)
            .toPacket();
    EXPECT_EQ(none.rowCount(), 0);
    QStringList fields;
    for (const auto &f : none.fields)
        fields << f.name;
    EXPECT_EQ(fields.join(QLatin1Char(',')),
              QStringLiteral("CDFILIAL,IDUTSTATUSLISPR,CDGRUPPROD,IDTIPOAPUR,NRDIASEXPIRA"));
}

// The demo's newest answered request of a central, every order marked: several suppliers per
// product and region with prices, some quoted 0, and each row's lowest price the lowest compared
// price above 0 among the rows of its region and product.
TEST(EqualizationDemo, NewestAnsweredRequestMakesARealEqualization)
{
    // Declared before the store, so it is destroyed after it and the database file is closed by
    // the time the directory is removed.
    QTemporaryDir dir;
    auto st = store::Store::open(store::StoreSettings::from(dir.filePath(QStringLiteral("demo.sqlite")), {}));
    store::DemoOptions o;
    // A fixed day keeps the generated data from depending on when the test is run; the date limit
    // in the query below is chosen to go with it.
    o.today = QDate(2026, 11, 18);
    o.demoPassword = QStringLiteral("senha-demo");
    store::generateDemo(*st, o);
    rdm::InProcessServer server(*st);
    TNetConnection net;
    net.setTransport(server.transport());
    net.login(QStringLiteral("DEMO"), QStringLiteral("senha-demo"));

    DataPacket orders;
    for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "IDMARCADO"})
        orders.fields << FieldDef{QString::fromLatin1(f), FieldType::String, 21, false};
    QString basis;
    {
        // The block ends the query and the connection handle before the server is called on the
        // same store.
        QSqlDatabase db = st->connection();
        const QString request =
            scalar(db,
                   QStringLiteral("SELECT MAX(NRPEDIDOCOL) FROM PEDCOLETA WHERE CDFILIAL = '0001' AND "
                                  "DTFINVALPEDCOL < :D"),
                   {{":D", QDate(2026, 11, 9)}})
                .toString();
        QSqlQuery q =
            exec(db,
                 QStringLiteral("SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO FROM PEDCOLETA WHERE "
                                "CDFILIAL = '0001' AND NRPEDIDOCOL = :P"),
                 {{":P", request}});
        while (q.next())
            orders.rows << QList<Variant>{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                          q.value(3).toString(), QStringLiteral("S")};
        // The basis comes from the demo's own parameters, so the test follows them instead of
        // assuming one kind of price.
        basis =
            scalar(db, QStringLiteral("SELECT IDTIPOAPUR FROM PARASUPRI WHERE CDFILIAL = '0001'")).toString();
    }
    ASSERT_GE(orders.rowCount(), 6);
    QString brand = QStringLiteral("S");
    const DataPacket p =
        CheckResultServ(net.call(QStringLiteral("GetStringList"), {Variant(orders), VarRef(brand)}), true, 0)
            .toPacket();
    auto at = [&](const char *f) { return p.fieldIndex(QLatin1String(f)); };
    // The price column that the server compares under each basis: "1" and "2" select the two
    // economic prices, and anything else the unit price.
    const char *compared = basis == QLatin1String("1")   ? "PRECOECON"
                           : basis == QLatin1String("2") ? "PRECOECONPI"
                                                         : "PRECOUNIT";
    // Both maps are keyed by region and combined product text. The choice "S" puts the brand in
    // that text, so different brands are not compared with each other.
    QHash<QString, QSet<QString>> suppliers;
    QHash<QString, double> lowest;
    int zero = 0, withPrevious = 0;
    for (const auto &row : p.rows) {
        // Skips the pseudo-products, which have no product code, and the variation rows, which
        // repeat the values of the price rows and would count them twice.
        if (row[at("CDPRODITMAP")].toString().isEmpty() ||
            row[at("TIPO")].toString() != QStringLiteral("1PREÇO"))
            continue;
        const QString key = row[at("COCREGIAO")].toString() + QChar(1) + row[at("COCPRODUTO")].toString();
        const double price = row[at(compared)].toDouble();
        // A price of 0 was not quoted. It takes no part in the lowest price and does not count as
        // a supplier with a price.
        if (price > 0) {
            suppliers[key].insert(row[at("CDFORNITMAP")].toString());
            if (!lowest.contains(key) || price < lowest[key])
                lowest[key] = price;
        }
        zero += row[at("PRECOUNIT")].toDouble() == 0 ? 1 : 0;
        withPrevious += row[at("PRECANTERIOR")].toDouble() > 0 ? 1 : 0;
    }
    int compared2 = 0;
    // A second pass is needed because the lowest price of a key is known only after all its rows
    // have been read.
    for (const auto &row : p.rows) {
        if (row[at("CDPRODITMAP")].toString().isEmpty())
            continue;
        const QString key = row[at("COCREGIAO")].toString() + QChar(1) + row[at("COCPRODUTO")].toString();
        // A product that nobody priced is not in the map and must show 0.
        EXPECT_DOUBLE_EQ(row[at("MENORPRECO")].toDouble(), lowest.value(key, 0.0)) << key.toStdString();
        compared2 += suppliers.value(key).size() >= 2 ? 1 : 0;
    }
    // These counts guard the test itself: demo data with one supplier per product, with no zero
    // quote or with no earlier request would pass the comparison above without proving much.
    EXPECT_GT(compared2, 0) << "no product priced by two suppliers of a region";
    EXPECT_GT(zero, 0) << "no supplier quoted 0";
    EXPECT_GT(withPrevious, 0) << "no product with a previous price";
}

// The history panel's two packets. Quotations and purchases of product P1 (see the table), with
// ties on the date to show which one is the last.
TEST_P(EqualizationTest, QuotationAndPurchaseHistory)
{
    fixture->store().inTransaction([](QSqlDatabase &db) {
        // One quotation: its number, supplier and region, the two prices, the day it was made, and
        // the first and last day of its validity.
        struct Q
        {
            const char *nr, *forn, *reg;
            double price, econ;
            QDate at, from, to;
        };
        // Quotations 900 and 1000 share a date. As text "900" would come last, as numbers 1000
        // does, and the expected price 8.4 belongs to 1000. The two newest rows belong to another
        // region and another supplier, so they would win if either were ignored.
        const Q quotes[] = {
            {"00000800", "F1", "001", 7, 6.5, QDate(2026, 10, 1), QDate(2026, 10, 5), QDate(2026, 10, 11)},
            {"900", "F1", "001", 6, 5.5, QDate(2026, 11, 20), QDate(2026, 11, 16), QDate(2026, 11, 22)},
            {"1000", "F1", "001", 8.4, 8.1, QDate(2026, 11, 20), QDate(2026, 11, 23), QDate(2026, 11, 29)},
            {"00000801", "F1", "002", 5.5, 5.25, QDate(2026, 12, 1), QDate(2026, 12, 7), QDate(2026, 12, 13)},
            {"00000802", "F2", "001", 3, 3, QDate(2026, 12, 2), QDate(2026, 12, 7), QDate(2026, 12, 13)},
        };
        for (const Q &q : quotes)
            exec(db,
                 QStringLiteral("INSERT INTO COLEPRECO (CDFILIAL, NRCOLEPRECO, NRPEDIDOCOL, NRPEDCOLETA, "
                                "CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, VRCOLEPRECO, VRECONCOLEPRECO, "
                                "DTCOLEPRECO, DTINIVALCOLE, DTFINVALCOLE) VALUES ('0003', :Q, '00000049', "
                                "'00000057', :F, :R, 'P1', 'M1', :V, :E, :DT, :I, :FI)"),
                 {{":Q", q.nr},
                  {":F", q.forn},
                  {":R", q.reg},
                  {":V", q.price},
                  {":E", q.econ},
                  {":DT", QDateTime(q.at, QTime(9, 0))},
                  {":I", q.from},
                  {":FI", q.to}});
        // One line of purchase history. qty goes to QTCOMPRADA, while QTVENDIDA is 4 in each row,
        // so a line with qty 0 is one of sales alone.
        struct H
        {
            const char *fil, *reg, *brand, *forn;
            QDate at;
            double qty, price;
        };
        // For region 001 the newest line, of 20 October, has nothing bought, so the answer is the
        // one of 15 October with 8.75. It lies in branch 0002, which shows that the branch does
        // not narrow the search.
        const H bought[] = {
            {"0001", "001", "M1", "F1", QDate(2026, 10, 1), 10, 7.25},
            {"0002", "001", "M2", "F2", QDate(2026, 10, 15), 5, 8.75},
            {"0001", "001", "M1", "F3", QDate(2026, 10, 20), 0, 1}, // sold, not bought
            {"0001", "002", "M1", "F1", QDate(2026, 11, 1), 3, 99},
            {"0003", "002", "M3", "F9", QDate(2026, 11, 2), 2, 98}, // F9 is no supplier of the store
        };
        for (const H &h : bought)
            exec(db,
                 QStringLiteral(
                     "INSERT INTO HISTCOMPRA (CDFILIAL, CDREGIAO, CDPRODUTO, CDMARCA, DTHISTCOMPRA, "
                     "CDFORNECED, QTCOMPRADA, QTVENDIDA, VRUNITCOMPRA) VALUES (:FI, :R, 'P1', :M, "
                     ":DT, :F, :Q, 4, :V)"),
                 {{":FI", h.fil},
                  {":R", h.reg},
                  {":M", h.brand},
                  {":DT", h.at},
                  {":F", h.forn},
                  {":Q", h.qty},
                  {":V", h.price}});
    });

    struct Last
    {
        double price, econ;
        QDate from, to;
    };
    struct Bought
    {
        const char *brand, *forn;
        double price;
        const char *fornName, *brandName;
    };
    struct HistCase
    {
        const char *name, *reg, *forn, *prod;
        // An empty optional stands for a packet with its fields and no row, not for an error.
        std::optional<Last> last;
        std::optional<Bought> bought;
    };
    // Expected for F1 and F3 alike although the purchase was from F2: the supplier asked for
    // limits the quotation, not the purchase.
    const Bought region1{"M2", "F2", 8.75, "BETA", "MARCA DOIS"};
    // The region 002 case finds the purchase from F9, which has no master record, so the
    // supplier's name comes back empty and the line is still returned. The last case has quotes
    // inside the codes and must find nothing.
    const HistCase cases[] = {
        {"same date: greater number", "001", "F1", "P1",
         Last{8.4, 8.1, QDate(2026, 11, 23), QDate(2026, 11, 29)}, region1},
        {"blanks around the codes", " 001 ", "F1 ", " P1",
         Last{8.4, 8.1, QDate(2026, 11, 23), QDate(2026, 11, 29)}, region1},
        {"other region", "002", "F1", "P1", Last{5.5, 5.25, QDate(2026, 12, 7), QDate(2026, 12, 13)},
         Bought{"M3", "F9", 98, "", "MARCA DE VINTE LETRA"}},
        {"supplier never quoted it", "001", "F3", "P1", std::nullopt, region1},
        {"nothing at all", "003", "F1", "P2", std::nullopt, std::nullopt},
        {"codes are values, not SQL", "001' OR '1'='1", "F1", "P1' OR '1'='1", std::nullopt, std::nullopt},
    };
    for (const HistCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString reg = QString::fromLatin1(c.reg), forn = QString::fromLatin1(c.forn),
                prod = QString::fromLatin1(c.prod);
        const VariantList r =
            CheckResultServ(
                net.call(QStringLiteral("GetHistorico"), {VarRef(reg), VarRef(forn), VarRef(prod)}), true, 0)
                .toArray();
        // The first packet is the last quotation and the second the last purchase; they are
        // independent, so one can be empty while the other has a row.
        ASSERT_EQ(r.size(), 2);
        const DataPacket last = r[0].toPacket(), bought = r[1].toPacket();
        ASSERT_EQ(last.fields.size(), 4);
        EXPECT_EQ(last.fields[0].name, QStringLiteral("P_VRULTCOT_PRUN"));
        EXPECT_EQ(last.fields[3].name, QStringLiteral("P_DTFINVAL_ULTCOT"));
        // Stops on a wrong count, since the checks below read row 0 directly.
        ASSERT_EQ(last.rows.size(), c.last ? 1 : 0);
        if (c.last) {
            EXPECT_DOUBLE_EQ(last.rows[0][0].toDouble(), c.last->price);
            EXPECT_DOUBLE_EQ(last.rows[0][1].toDouble(), c.last->econ);
            // Only the day is compared, which leaves the time that a date column may come back
            // with out of the test.
            EXPECT_EQ(last.rows[0][2].toDateTime().date(), c.last->from);
            EXPECT_EQ(last.rows[0][3].toDateTime().date(), c.last->to);
        }
        ASSERT_EQ(bought.fields.size(), 5);
        EXPECT_EQ(bought.fields[2].name, QStringLiteral("VRPREUNIAF"));
        ASSERT_EQ(bought.rows.size(), c.bought ? 1 : 0);
        if (c.bought) {
            EXPECT_EQ(bought.rows[0][0].toString(), QString::fromLatin1(c.bought->brand));
            EXPECT_EQ(bought.rows[0][1].toString(), QString::fromLatin1(c.bought->forn));
            EXPECT_DOUBLE_EQ(bought.rows[0][2].toDouble(), c.bought->price);
            EXPECT_EQ(bought.rows[0][3].toString(), QString::fromUtf8(c.bought->fornName));
            EXPECT_EQ(bought.rows[0][4].toString(), QString::fromUtf8(c.bought->brandName));
        }
    }
}

// The price chart's quotations: each listed supplier's last 12 with a price, oldest first, in
// GetHistorico's order of "last"; brand, region and list as given.
TEST_P(EqualizationTest, PriceHistoryPerSupplier)
{
    fixture->store().inTransaction([](QSqlDatabase &db) {
        // Writes one quotation of P1 with an economic price of 0, so the chart must take its
        // values from VRCOLEPRECO. Validity runs from 3 to 9 days after the quotation, and the
        // first of these days is what the chart returns.
        const auto quote = [&](const QString &nr, const char *forn, const char *reg, const char *brand,
                               double price, QDate at) {
            exec(db,
                 QStringLiteral("INSERT INTO COLEPRECO (CDFILIAL, NRCOLEPRECO, NRPEDIDOCOL, NRPEDCOLETA, "
                                "CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, VRCOLEPRECO, VRECONCOLEPRECO, "
                                "DTCOLEPRECO, DTINIVALCOLE, DTFINVALCOLE) VALUES ('0003', :Q, '00000049', "
                                "'00000057', :F, :R, 'P1', :M, :V, 0, :DT, :I, :FI)"),
                 {{":Q", nr},
                  {":F", forn},
                  {":R", reg},
                  {":M", brand},
                  {":V", price},
                  {":DT", QDateTime(at, QTime(9, 0))},
                  {":I", at.addDays(3)},
                  {":FI", at.addDays(9)}});
        };
        // F1: 14 weekly quotations, and a newer one without a price.
        for (int i = 0; i < 14; ++i)
            quote(QString::number(2000 + i), "F1", "001", "M1", 5 + i * 0.25,
                  QDate(2026, 6, 1).addDays(7 * i));
        // The newest row of F1 has the price 0. It must neither appear nor use up one of the 12
        // places.
        quote(QStringLiteral("2100"), "F1", "001", "M1", 0, QDate(2026, 12, 1));
        // F2: one date, numbers compared as numbers; another brand; another region.
        quote(QStringLiteral("1000"), "F2", "001", "M2", 8.4, QDate(2026, 11, 20));
        // Inserted after number 1000 but expected before it: on the same date the lower number
        // counts as the older one.
        quote(QStringLiteral("900"), "F2", "001", "M1", 6, QDate(2026, 11, 20));
        quote(QStringLiteral("2200"), "F2", "002", "M1", 5.5, QDate(2026, 11, 27));
    });

    struct Point
    {
        const char *forn;
        QDate from;
        double price;
    };
    // Starts at 2 because 12 of the 14 quotations remain. The first point is 18 June 2026 with
    // 5.5, the last 3 September with 8.25; the base date is 4 June, three days after the first
    // quotation.
    QList<Point> f1;
    for (int i = 2; i < 14; ++i)
        f1.append({"F1", QDate(2026, 6, 4).addDays(7 * i), 5 + i * 0.25});
    struct Case
    {
        const char *name, *reg, *list, *brand;
        QList<Point> rows;
    };
    // f2a is number 900 and f2b number 1000, both quoted on 20 November and valid from the 23rd.
    const Point f2a{"F2", QDate(2026, 11, 23), 6}, f2b{"F2", QDate(2026, 11, 23), 8.4};
    // Rows come by supplier code, not in the order of the list: "_F2_F1_F3" gives F1 first. F3 has
    // no quotation and adds nothing. An empty brand takes all brands, while an empty list takes no
    // supplier at all.
    const Case cases[] = {
        {"two suppliers, any brand", "001", "_F2_F1_F3", "", f1 + QList<Point>{f2a, f2b}},
        {"one brand", " 001 ", "_F2_F1", "M1", f1 + QList<Point>{f2a}},
        {"other region", "002", "_F1_F2", "", {{"F2", QDate(2026, 11, 30), 5.5}}},
        {"supplier not listed", "001", "_F2", "M2", {f2b}},
        {"empty list", "001", "", "", {}},
        {"codes are values, not SQL", "001' OR '1'='1", "_F1' OR '1'='1", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Variant r = CheckResultServ(net.call(QStringLiteral("GetHistoricoPreco"),
                                                   {QString::fromLatin1(c.reg), QString::fromLatin1(c.list),
                                                    QStringLiteral("P1"), QString::fromLatin1(c.brand)}),
                                          true, 0);
        const DataPacket p = r.toPacket();
        ASSERT_EQ(p.fields.size(), 3);
        EXPECT_EQ(p.fields[0].name, QStringLiteral("CDFORNECED"));
        EXPECT_EQ(p.fields[1].name, QStringLiteral("DTINIVALCOLE"));
        EXPECT_EQ(p.fields[2].name, QStringLiteral("VRCOLEPRECO"));
        // Must hold before the loop, which indexes the answer by the number of expected rows.
        ASSERT_EQ(p.rows.size(), c.rows.size());
        for (int i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(p.rows[i][0].toString(), QString::fromLatin1(c.rows[i].forn));
            EXPECT_EQ(p.rows[i][1].toDateTime().date(), c.rows[i].from);
            EXPECT_DOUBLE_EQ(p.rows[i][2].toDouble(), c.rows[i].price);
        }
    }

    // A chart's suppliers are a region's columns: a longer list is refused.
    QString many;
    // Makes 201 different codes, F0 to F200, one more than the maximum of 200.
    for (int i = 0; i < 201; ++i)
        many += QStringLiteral("_F%1").arg(i);
    try {
        CheckResultServ(net.call(QStringLiteral("GetHistoricoPreco"),
                                 {QStringLiteral("001"), many, QStringLiteral("P1"), QString()}),
                        true, 0);
        ADD_FAILURE() << "accepted";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("A lista tem valores demais (máximo 200)."));
    }
}

// The confirmation's price changes, built as the screen builds them: the "1PREÇO" analysis row
// of a cell as loaded, and the same row with the new price and the justification.
struct PriceChange
{
    // Region, supplier and product select the cell. The brand is not part of it, so a product with
    // several brands resolves to the first matching row.
    const char *reg, *forn, *prod;
    double price;
    const char *justification;
    double loadedPrice = -1; // what the buyer saw, when not the analysis' own (-1)
};

// Adds one Original/Modified pair per change and keeps all fields of the analysis, as the server
// needs the keys in them. A change that matches no row adds nothing and gives no error, which is
// why ConfirmedPriceChanges checks the number of rows.
DataPacket priceDelta(const DataPacket &analysis, const QList<PriceChange> &changes)
{
    DataPacket d;
    d.fields = analysis.fields;
    auto at = [&](const char *n) { return analysis.fieldIndex(QString::fromLatin1(n)); };
    for (const PriceChange &c : changes)
        for (const auto &row : analysis.rows) {
            if (row[at("CDREGITMAP")].toString() != QLatin1String(c.reg) ||
                row[at("CDFORNITMAP")].toString() != QLatin1String(c.forn) ||
                row[at("CDPRODITMAP")].toString() != QLatin1String(c.prod) ||
                row[at("TIPO")].toString() != QStringLiteral("1PREÇO"))
                continue;
            QList<Variant> was = row, now = row;
            // Altering the old image alone imitates a buyer who loaded a different price: 10.75
            // sent as the old price while the store holds 11 must be seen as a conflict.
            if (c.loadedPrice >= 0)
                was[at("PRECOUNIT")] = c.loadedPrice;
            // PRECOUNIT and CONTA are equal in a loaded price row, so both follow the new price.
            now[at("PRECOUNIT")] = c.price;
            now[at("CONTA")] = c.price;
            now[at("IDITEMPEDCOLALT")] = QStringLiteral("S");
            now[at("DSJUSTITPEDCOL")] = QString::fromUtf8(c.justification);
            d.rows << was << now;
            d.kinds << RowKind::Original << RowKind::Modified;
            // Leaves after the first match, so a product with more than one brand gives one pair
            // and not several.
            break;
        }
    return d;
}

// The template of the history line. The server replaces the first %s by the old price and the
// second by the new one, each with five decimals and a comma: "de 12,00000 para 11,25000".
const QString kPriceText = QStringLiteral("Alteração de preço: de %s para %s");

TEST_P(EqualizationTest, ConfirmedPriceChanges)
{
    // Order 52 gets addresses of its own while F1 gets them on the supplier, so that the first
    // case covers both sources in one answer.
    fixture->store().inTransaction([](QSqlDatabase &db) {
        execDirect(
            db, QStringLiteral("UPDATE PEDCOLETA SET DSEMAILPEDCOLFO = 'pedido@beta.test', DSMAILPEDCOLCOP "
                               "= 'a@beta.test;b@beta.test' WHERE NRPEDCOLETA = '00000052'"));
        execDirect(db,
                   QStringLiteral("UPDATE FORNECEDOR SET DSEMAILCOT = 'cotacao@alfa.test', DSMAILCOTCOP = "
                                  "'c@alfa.test' WHERE CDFORNECED = 'F1'"));
    });
    // Loaded once, before the first case changes any price. The later cases work on F3 and on
    // region 002, which the accepted change does not touch; a new case on F1 or F2 in region 001
    // would meet a changed price for P1.
    const DataPacket analysis =
        CheckResultServ(stringList(orderList(kCurrent), QStringLiteral("S")), true, 0).toPacket();

    struct Out
    {
        const char *forn, *nr, *prod;
        double before, after;
        const char *copies, *to;
    };
    struct Case
    {
        const char *name;
        QList<PriceChange> changes;
        const char *error; // nullptr: accepted
        // In the order of the supplier codes: the first case sends F2 before F1 and gets F1 first.
        // The same price sent again is accepted and gives no row.
        QList<Out> rows;   // the result, grouped by supplier
    } cases[] = {
        {"two suppliers, order and supplier addresses",
         {{"001", "F2", "P1", 11.25, "NEGOCIADO POR TELEFONE"}, {"001", "F1", "P1", 9.5, "MESMO PRAZO"}},
         nullptr,
         {{"F1", "00000051", "P1", 10, 9.5, "c@alfa.test", "cotacao@alfa.test"},
          {"F2", "00000052", "P1", 12, 11.25, "a@beta.test;b@beta.test", "pedido@beta.test"}}},
        {"the same price is no change", {{"001", "F3", "P1", 9.5, "IGUAL"}}, nullptr, {}},
        {"negative price", {{"001", "F3", "P1", -1, "X"}}, "Preço unitário inválido", {}},
        {"no justification", {{"001", "F3", "P1", 9, "  "}}, "Justificativa deve ser informada", {}},
        {"a stale price refuses the whole call",
         {{"002", "F3", "P1", 10, "OK"}, {"002", "F1", "P1", 10, "VELHO", 10.75}},
         "O registro item do pedido de coleta (CDFILIAL 0003, NRPEDCOLETA 00000054, CDFORNECED F1, "
         "CDREGIAO 002, CDPRODUTO P1, CDMARCA M1) foi alterado ou excluído por outro usuário",
         {}},
    };
    // Reads the stored price of an item in brand M1, the brand of the items checked with it.
    auto price = [&](const char *nr, const char *prod) {
        double v = -1;
        fixture->store().inTransaction([&](QSqlDatabase &db) {
            v = scalar(db,
                       QStringLiteral("SELECT VRITEMPEDCOL FROM ITPEDCOLETA WHERE NRPEDCOLETA = :N AND "
                                      "CDPRODUTO = :P AND CDMARCA = 'M1'"),
                       {{":N", nr}, {":P", prod}})
                    .toDouble();
        });
        return v;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataPacket d = priceDelta(analysis, c.changes);
        // Makes sure that each change found its row in the analysis; otherwise an empty delta
        // could pass for an accepted call.
        ASSERT_EQ(d.rows.size(), 2 * c.changes.size());
        QString op = QStringLiteral("OP1");
        const Variant r = net.call(QStringLiteral("SetAltAnalise"), {VarRef(d), op, kPriceText});
        if (c.error) {
            try {
                CheckResultServ(r, true, 0);
                ADD_FAILURE() << "accepted";
            } catch (const std::exception &e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(c.error))) << e.what();
            }
            // In the stale case order 56 is the valid first change, from 10.5 to 10, and the
            // conflict comes with the second. The price still being 10.5 shows that the first was
            // undone.
            EXPECT_DOUBLE_EQ(price("00000056", "P1"), 10.5) << "nothing of a refused call is written";
            continue;
        }
        const DataPacket p = CheckResultServ(r, true, 0).toPacket();
        ASSERT_EQ(p.rows.size(), c.rows.size());
        for (int i = 0; i < p.rows.size(); ++i) {
            const Out &o = c.rows[i];
            const auto &row = p.rows[i];
            EXPECT_TRUE(row[p.fieldIndex(QStringLiteral("COCFORNECED"))].toString().startsWith(
                QString::fromLatin1(o.forn) + S));
            EXPECT_EQ(row[p.fieldIndex(QStringLiteral("NRPEDCOLETA"))].toString(), QLatin1String(o.nr));
            EXPECT_EQ(row[p.fieldIndex(QStringLiteral("CDFILIAL"))].toString(), QStringLiteral("0003"));
            EXPECT_TRUE(row[p.fieldIndex(QStringLiteral("COCPRODUTO"))].toString().contains(
                S + QString::fromLatin1(o.prod) + Y));
            EXPECT_TRUE(
                row[p.fieldIndex(QStringLiteral("COCREGIAO"))].toString().startsWith(QStringLiteral("001")));
            EXPECT_DOUBLE_EQ(row[p.fieldIndex(QStringLiteral("PRECOANTES"))].toDouble(), o.before);
            EXPECT_DOUBLE_EQ(row[p.fieldIndex(QStringLiteral("PRECODEPOIS"))].toDouble(), o.after);
            EXPECT_EQ(row[p.fieldIndex(QStringLiteral("DSMAILPEDCOLCOP"))].toString(),
                      QLatin1String(o.copies));
            EXPECT_EQ(row[p.fieldIndex(QStringLiteral("DSEMAILPEDCOLFO"))].toString(), QLatin1String(o.to));
            // The answer alone is not enough: the new price must also stand in the item.
            EXPECT_DOUBLE_EQ(price(o.nr, o.prod), o.after);
        }
    }
    // What the accepted change left on the item: mark, justification, the supplier's own price
    // and one history line by the operator.
    fixture->store().inTransaction([](QSqlDatabase &db) {
        // The join gives one row per history line of the item, so a second line would appear as a
        // second row and fail the last next().
        QSqlQuery q =
            exec(db,
                 QStringLiteral("SELECT I.IDITEMPEDCOLALT, I.DSJUSTITPEDCOL, I.VRITEMPEDCOLORI, "
                                "O.DSOBSRENEGOCIA, O.CDOPERADOR, O.NRPEDIDOCOL FROM ITPEDCOLETA I JOIN "
                                "OBSITPEDCOL O ON O.CDFILIAL = I.CDFILIAL AND O.NRPEDCOLETA = "
                                "I.NRPEDCOLETA AND O.CDPRODUTO = I.CDPRODUTO AND O.CDMARCA = I.CDMARCA "
                                "WHERE I.NRPEDCOLETA = '00000052' AND I.CDPRODUTO = 'P1'"),
                 {});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("S"));
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("NEGOCIADO POR TELEFONE"));
        // VRITEMPEDCOLORI keeps the supplier's 12 after the price went to 11.25.
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 12);
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("Alteração de preço: de 12,00000 para 11,25000"));
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("OP1"));
        EXPECT_EQ(q.value(5).toString(), QStringLiteral("00000050"));
        EXPECT_FALSE(q.next()) << "one history line per change";
        // Order 53 had an unchanged price, a negative price and a missing justification; 54 and 56
        // were the two halves of the stale call.
        const QVariant stale = scalar(db,
                                      QStringLiteral("SELECT COUNT(*) FROM OBSITPEDCOL WHERE NRPEDCOLETA IN "
                                                     "('00000053', '00000054', '00000056')"),
                                      {});
        EXPECT_EQ(stale.toInt(), 0) << "refused and unchanged rows write no history";
    });
}

// Two buyers confirm a change of the same item from the same analysis: the first wins and the
// second is told, with the first's price kept.
TEST_P(EqualizationTest, TwoBuyersChangingOneItem)
{
    // Both deltas are built from this one analysis, so both carry 12 as the old price.
    const DataPacket analysis =
        CheckResultServ(stringList(orderList(kCurrent), QStringLiteral("S")), true, 0).toPacket();
    // A second client on the same server with a login of its own, because the operator's code in
    // the call has to match the login.
    TNetConnection other;
    other.setTransport(server->transport());
    other.login(QStringLiteral("OP2"), QStringLiteral("senha-op2"));

    DataPacket first = priceDelta(analysis, {{"001", "F2", "P1", 11, "PRIMEIRO"}});
    DataPacket second = priceDelta(analysis, {{"001", "F2", "P1", 10, "SEGUNDO"}});
    QString op1 = QStringLiteral("OP1"), op2 = QStringLiteral("OP2");
    EXPECT_EQ(
        CheckResultServ(net.call(QStringLiteral("SetAltAnalise"), {VarRef(first), op1, kPriceText}), true, 0)
            .toPacket()
            .rows.size(),
        1);
    try {
        // By now the store holds 11, while this delta still says 12. The message has to name the
        // order, so that the buyer can find the item again.
        CheckResultServ(other.call(QStringLiteral("SetAltAnalise"), {VarRef(second), op2, kPriceText}), true,
                        0);
        ADD_FAILURE() << "the second buyer overwrote the first";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("NRPEDCOLETA 00000052"))) << e.what();
        EXPECT_TRUE(
            QString::fromUtf8(e.what()).contains(QStringLiteral("alterado ou excluído por outro usuário")));
    }
    // Another operator's code is refused before the method runs.
    QString someoneElse = QStringLiteral("OP1");
    // The change itself would be valid, as F3's price is still 9.5; the operator's code, which is
    // not that of this login, is the one reason for the refusal.
    DataPacket again = priceDelta(analysis, {{"001", "F3", "P1", 9, "OUTRO"}});
    EXPECT_THROW(
        CheckResultServ(other.call(QStringLiteral("SetAltAnalise"), {VarRef(again), someoneElse, kPriceText}),
                        true, 0),
        std::exception);
    fixture->store().inTransaction([](QSqlDatabase &db) {
        QSqlQuery q =
            exec(db,
                 QStringLiteral("SELECT VRITEMPEDCOL, DSJUSTITPEDCOL FROM ITPEDCOLETA WHERE NRPEDCOLETA = "
                                "'00000052' AND CDPRODUTO = 'P1'"),
                 {});
        ASSERT_TRUE(q.next());
        // The price and the justification of the first buyer stay together, and F3's item below
        // keeps 9.5, so neither refused call wrote anything to these items.
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 11);
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("PRIMEIRO"));
        EXPECT_DOUBLE_EQ(scalar(db,
                                QStringLiteral("SELECT VRITEMPEDCOL FROM ITPEDCOLETA WHERE NRPEDCOLETA = "
                                               "'00000053' AND CDPRODUTO = 'P1'"),
                                {})
                             .toDouble(),
                         9.5);
    });
}

// Covers the TEST_P cases; EqualizationDemo is a plain TEST and runs once, on its own SQLite file.
INSTANTIATE_TEST_SUITE_P(Engines, EqualizationTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
