// Demo data: deterministic (same seed and date, same content hash) and valid (registration
// numbers, situations, previous prices, shared request numbers); the bulk writer it uses.
#include "store/demo.h"
#include "enginefixture.h"
#include "store/bulk.h"
#include "store/schema.h"

#include <QRegularExpression>
#include <QSet>

using namespace sup;
using namespace sup::store;
using storetest::EngineStore;

namespace {

// Fills real stores on both engines with generated demo data and through the bulk writer, then
// checks what ended up in the tables. The Demo fixture opens a fresh store for each of its tests;
// most of them call generateDemo with the fixed values from options() and read the result back
// with SQL through count, exec and scalar. Many checks count the rows that break a rule and expect
// 0, so a failure shows how many rows are wrong. The date is pinned because the generated validity
// weeks are laid out around it, and a moving date would change the content hash.
const QDate kToday(2026, 12, 18);

// Check digits computed the textbook way, independently of the generator: each digit is
// 11 - (weighted sum mod 11), 0 when that gives 10 or 11; CPF weights count down from
// length + 1, CNPJ weights cycle 2..9 from the right.
int mod11Digit(int sum)
{
    // The remainder runs from 0 to 10, so dv runs from 11 down to 1. A sum of 295 leaves 9 and
    // gives 2; a sum of 120 leaves 10 and gives 1. Remainders 0 and 1 give 11 and 10, which do not
    // fit in one digit.
    const int dv = 11 - sum % 11;
    return dv >= 10 ? 0 : dv;
}

bool allDigits(const QString &s, int n)
{
    // The length has to match exactly because the callers index the string up to position n - 1
    // with no bounds check of their own.
    return s.size() == n && QRegularExpression(QStringLiteral("^\\d+$")).match(s).hasMatch();
}

bool validCpf(const QString &s)
{
    if (!allDigits(s, 11))
        return false;
    // The first pass checks the tenth digit against the nine before it, the second the eleventh
    // against ten, the first check digit included. For 529982247 the weights 10 to 2 give 295, so
    // the digit is 2; with that 2 appended the weights 11 to 2 give 347, remainder 6, so the digit
    // is 5.
    for (int n = 9; n <= 10; ++n) {
        int sum = 0;
        for (int i = 0; i < n; ++i)
            sum += s[i].digitValue() * (n + 1 - i);
        if (s[n].digitValue() != mod11Digit(sum))
            return false;
    }
    return true;
}

bool validCnpj(const QString &s)
{
    if (!allDigits(s, 14))
        return false;
    for (int n = 12; n <= 13; ++n) {
        int sum = 0, w = 2;
        // Walking from the right keeps weight 2 on the last digit summed in both passes, though
        // the second has one digit more. For 112223330001 the sum is 102, remainder 3, digit 8;
        // with the 8 appended it is 120, remainder 10, digit 1.
        for (int i = n - 1; i >= 0; --i) {
            sum += s[i].digitValue() * w;
            // There are eight weights for twelve or thirteen digits, so the ninth digit from the
            // right starts again at 2.
            w = w == 9 ? 2 : w + 1;
        }
        if (s[n].digitValue() != mod11Digit(sum))
            return false;
    }
    return true;
}

TEST(CheckDigits, KnownNumbersAndTheGenerator)
{
    // Published examples.
    EXPECT_TRUE(validCpf(QStringLiteral("52998224725")));
    // Differs from the valid number in the last digit alone, so it gets through the first pass and
    // has to be caught by the second.
    EXPECT_FALSE(validCpf(QStringLiteral("52998224724")));
    EXPECT_TRUE(validCnpj(QStringLiteral("11222333000181")));
    EXPECT_FALSE(validCnpj(QStringLiteral("11222333000182")));
    // The generator gets the number without its two check digits and must append the same ones the
    // helpers above accept.
    EXPECT_EQ(cpfWithCheckDigits(QStringLiteral("529982247")), QStringLiteral("52998224725"));
    EXPECT_EQ(cnpjWithCheckDigits(QStringLiteral("112223330001")), QStringLiteral("11222333000181"));
}

// COUNT(*) returns a row even when nothing matches, so the many comparisons with 0 read a real
// result. Values in p are bound by placeholder name.
qint64 count(QSqlDatabase &db, const QString &sql, const SqlParams &p = {})
{
    return scalar(db, sql, p).toLongLong();
}

// Holds one database and the store open on it. The parameter is the engine name, which EngineStore
// turns into connection settings.
class Demo : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        env = std::make_unique<EngineStore>(GetParam());
        // Skipping here returns from SetUp and keeps the test body from running, but TearDown
        // still runs, with store still null.
        if (!env->ok())
            GTEST_SKIP() << env->skip;
        store = Store::open(env->settings);
    }
    void TearDown() override
    {
        // The store goes first: env owns the temporary folder or the PostgreSQL database that the
        // store is connected to.
        store.reset();
        env.reset();
    }
    // Returns the same values on each call, so stores filled from them can be compared by hash. A
    // test that wants different data changes one field of its copy, as the seed test does.
    DemoOptions options()
    {
        DemoOptions o;
        o.today = kToday;
        o.demoPassword = QStringLiteral("demo-senha-teste");
        o.smtpPassword = QStringLiteral("smtp-senha-teste");
        return o;
    }
    std::unique_ptr<EngineStore> env;
    std::unique_ptr<Store> store;
};

TEST_P(Demo, SameSeedSameContent)
{
    const DemoReport r = generateDemo(*store, options());
    EXPECT_GT(r.orders, 0);
    const QString h1 = contentHash(*store);

    // Each further store gets a database of its own. The EngineStore is declared before the store
    // opened on it, so at the end of the scope the store is destroyed first.
    EngineStore other(GetParam());
    // The fixture already got a database of this engine, so failing to get another is an error
    // here and not a reason to skip.
    ASSERT_TRUE(other.ok()) << other.skip;
    auto s2 = Store::open(other.settings);
    generateDemo(*s2, options());
    EXPECT_EQ(contentHash(*s2), h1);

    EngineStore third(GetParam());
    ASSERT_TRUE(third.ok()) << third.skip;
    auto s3 = Store::open(third.settings);
    DemoOptions o = options();
    o.seed = 7;
    generateDemo(*s3, o);
    EXPECT_NE(contentHash(*s3), h1) << "another seed must give other data";
}

TEST_P(Demo, RefusesAStoreWithData)
{
    generateDemo(*store, options());
    // The first run left rows behind, so the second must raise although its options are identical.
    EXPECT_THROW(generateDemo(*store, options()), DbError);
}

TEST_P(Demo, CompanyDataIsValid)
{
    const DemoReport r = generateDemo(*store, options());
    QSqlDatabase db = store->connection();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM FORNECEDOR")), 40);
    EXPECT_EQ(r.suppliers, 40);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM REGIAO")), 8);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PRODUTO")), 500);
    EXPECT_GE(count(db, QStringLiteral("SELECT COUNT(*) FROM MARCA")), 10);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM FILIAL WHERE IDCENTCMP = 'S'")), 3);

    // Every supplier's registration number has valid check digits for its legal type.
    QSet<QString> types;
    // The legal type decides which check applies: F numbers are read as an 11-digit CPF, the
    // others as a 14-digit CNPJ.
    QSqlQuery q = exec(db, QStringLiteral("SELECT CDFORNECED, IDTPIJURFORN, NRINSJURFORN FROM FORNECEDOR"));
    while (q.next()) {
        const QString type = q.value(1).toString(), nr = q.value(2).toString();
        types << type;
        if (type == QLatin1String("F"))
            EXPECT_TRUE(validCpf(nr)) << nr.toStdString();
        else
            EXPECT_TRUE(validCnpj(nr)) << type.toStdString() << " " << nr.toStdString();
    }
    // Comparing whole sets fails both when a type is absent from the data and when an unexpected
    // one appears.
    EXPECT_EQ(types, (QSet<QString>{"F", "I", "J", "O"}));

    // Every branch resolves to a central purchasing branch through the screens' own text.
    QSqlQuery b = exec(db, QStringLiteral("SELECT CDFILIAL FROM FILIAL"));
    int branches = 0;
    while (b.next()) {
        ++branches;
        // NVLSTR falls back to the branch's own code when no central is set, so the join finds
        // either the named central or the branch itself. A central code that matches no branch
        // gives no row.
        QSqlQuery c =
            exec(db,
                 QStringLiteral(
                     "SELECT CAST(NVLSTR(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) AS VARCHAR(4)) AS CDFILIAL, "
                     "FIL.NMFILIAL AS NMFILIAL_CENTRAL FROM FILIAL FIL, FILIAL WHERE FILIAL.CDFILIAL = "
                     ":P_CDFILIAL AND NVLSTR(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) = FIL.CDFILIAL"),
                 {{":P_CDFILIAL", b.value(0)}});
        // Fatal, because the next check reads the central's code from this row.
        ASSERT_TRUE(c.next()) << b.value(0).toString().toStdString();
        // Resolving to some branch is not enough; the one found must itself be flagged as a
        // central.
        EXPECT_EQ(count(db,
                        QStringLiteral("SELECT COUNT(*) FROM FILIAL WHERE CDFILIAL = :C AND IDCENTCMP = 'S'"),
                        {{":C", c.value(0)}}),
                  1);
    }
    EXPECT_GE(branches, 9);

    // Tree codes follow the picture and start with the product's group.
    QSqlQuery p =
        exec(db, QStringLiteral("SELECT CDARVPROD, CDGRUPPROD, CDSUBGRPROD, SGUNIDADE FROM PRODUTO"));
    // Two digits of group, three of subgroup and four more, with dots between. In 01.002.0001,
    // left(2) gives group 01 and mid(3, 3) skips the first dot and gives subgroup 002.
    const QRegularExpression pic(QStringLiteral("^\\d{2}\\.\\d{3}\\.\\d{4}$"));
    while (p.next()) {
        const QString tree = p.value(0).toString();
        EXPECT_TRUE(pic.match(tree).hasMatch()) << tree.toStdString();
        EXPECT_EQ(tree.left(2), p.value(1).toString());
        EXPECT_EQ(tree.mid(3, 3), p.value(2).toString());
        EXPECT_FALSE(p.value(3).toString().isEmpty());
    }
    EXPECT_EQ(count(db, QStringLiteral(
                            "SELECT COUNT(*) FROM PRODUTO WHERE CDSUBGRPROD IS NULL OR CDGRUPPROD NOT IN "
                            "(SELECT CDGRUPPROD FROM GRUPPROD)")),
              0);

    // The demo buyer logs in with the demo's password only, and is a buyer.
    EXPECT_TRUE(checkOperatorPassword(db, QStringLiteral("DEMO"), QStringLiteral("demo-senha-teste")));
    EXPECT_FALSE(checkOperatorPassword(db, QStringLiteral("DEMO"), QStringLiteral("demo")));
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM COMPRADOR WHERE CDOPERADOR = 'DEMO'")), 1);

    // SMTP passwords are stored sealed and open with the store's key.
    const QString sealed =
        scalar(db, QStringLiteral(
                       "SELECT CDSENHEMAILF FROM ENDEFILI WHERE CDFILIAL = '0001' AND IDTPENDEFILI = 'P'"))
            .toString();
    EXPECT_TRUE(SecretBox::isSealed(sealed));
    // Opening the value proves that generateDemo sealed the password from the options with this
    // store's key. The LIKE search that follows looks for any row still holding it in clear.
    EXPECT_EQ(store->secrets().open(sealed), QStringLiteral("smtp-senha-teste"));
    EXPECT_EQ(
        count(db, QStringLiteral("SELECT COUNT(*) FROM ENDEFILI WHERE CDSENHEMAILF LIKE '%smtp-senha%'")), 0);
}

TEST_P(Demo, OrdersCoverWhatTheScreensShow)
{
    const DemoReport r = generateDemo(*store, options());
    QSqlDatabase db = store->connection();
    // The report's counters are compared with the tables themselves, since later thresholds are
    // computed from r.items.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA")), r.orders);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA")), r.items);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM COLEPRECO")), r.quotations);
    EXPECT_GT(r.quotations, 0);

    // Every situation code.
    QSet<QString> situations;
    QSqlQuery s = exec(db, QStringLiteral("SELECT DISTINCT IDSITUPEDCOLETA FROM PEDCOLETA"));
    while (s.next())
        situations << s.value(0).toString();
    // An exact set again: a missing situation fails as much as an unknown one.
    EXPECT_EQ(situations, (QSet<QString>{"NA", "NR", "NN", "SN", "SS", "SA", "SR"}));

    // Twelve weeks of validity around the reference date.
    const QDate monday = kToday.addDays(1 - kToday.dayOfWeek());
    // Eight weeks before that Monday is 19 October 2026. The last validity ends 27 days after it,
    // on Sunday 10 January 2027. Both ends included, that makes 84 days, the twelve weeks counted
    // below.
    EXPECT_EQ(dateFromSql(scalar(db, QStringLiteral("SELECT MIN(DTINIVALPEDCOL) FROM PEDCOLETA"))),
              monday.addDays(-56));
    EXPECT_EQ(dateFromSql(scalar(db, QStringLiteral("SELECT MAX(DTFINVALPEDCOL) FROM PEDCOLETA"))),
              monday.addDays(27));
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(DISTINCT DTINIVALPEDCOL) FROM PEDCOLETA")), 12);

    // Several suppliers and regions share each request number.
    EXPECT_EQ(count(db, QStringLiteral(
                            "SELECT COUNT(*) FROM (SELECT NRPEDIDOCOL FROM PEDCOLETA GROUP BY NRPEDIDOCOL "
                            "HAVING COUNT(DISTINCT CDFORNECED) < 2 OR COUNT(DISTINCT CDREGIAO) < 2) X")),
              0);

    // Prices: some 0, most above; a few target prices and negotiation flags; items in
    // negotiation only on orders in negotiation.
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE VRITEMPEDCOL = 0")), 0);
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE VRITEMPEDCOL > 0")),
              r.items / 3);
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE VRPRECOOBJETIVO IS NOT NULL")),
              0);
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE IDITPEDPRIONEG = 'S'")), 0);
    // An order is matched on branch, order number, supplier and region together, because a request
    // is spread over several suppliers and regions. The pattern S% covers SN, SS, SA and SR.
    EXPECT_EQ(
        count(db, QStringLiteral(
                      "SELECT COUNT(*) FROM ITPEDCOLETA I, PEDCOLETA P WHERE I.IDITPEDPRIONEG = 'S' AND "
                      "P.CDFILIAL = I.CDFILIAL AND P.NRPEDCOLETA = I.NRPEDCOLETA AND P.CDFORNECED = "
                      "I.CDFORNECED AND P.CDREGIAO = I.CDREGIAO AND P.IDSITUPEDCOLETA NOT LIKE 'S%'")),
        0);
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE IDSELELEILAO = 'S'")), 0);
    // Unanswered orders carry no prices.
    EXPECT_EQ(
        count(db, QStringLiteral(
                      "SELECT COUNT(*) FROM ITPEDCOLETA I, PEDCOLETA P WHERE I.VRITEMPEDCOL > 0 AND "
                      "P.CDFILIAL = I.CDFILIAL AND P.NRPEDCOLETA = I.NRPEDCOLETA AND P.CDFORNECED = "
                      "I.CDFORNECED AND P.CDREGIAO = I.CDREGIAO AND P.IDSITUPEDCOLETA IN ('NN', 'SN')")),
        0);

    // Previous prices: for many items the region's previous request holds a price of the same
    // supplier for the same product and brand.
    const qint64 withPrevious = count(
        db, QStringLiteral(
                "SELECT COUNT(*) FROM ITPEDCOLETA I WHERE EXISTS (SELECT 1 FROM ITPEDCOLETA A WHERE "
                "A.CDFILIAL = I.CDFILIAL "
                "AND A.CDREGIAO = I.CDREGIAO AND A.CDFORNECED = I.CDFORNECED AND A.CDPRODUTO = I.CDPRODUTO "
                "AND A.CDMARCA = "
                "I.CDMARCA AND A.VRITEMPEDCOL > 0 AND A.NRPEDIDOCOL = (SELECT MAX(P.NRPEDIDOCOL) FROM "
                "PEDCOLETA P WHERE "
                "P.CDFILIAL = I.CDFILIAL AND P.CDREGIAO = I.CDREGIAO AND P.NRPEDIDOCOL < I.NRPEDIDOCOL))"));
    // The inner MAX picks the latest earlier request of the same branch and region, whichever
    // suppliers it had, so an older price further back does not count. Items of a region's first
    // request get a null there and drop out, hence a threshold of one fifth and not all items.
    EXPECT_GT(withPrevious, r.items / 5) << withPrevious << " of " << r.items;

    // Quotations belong to accepted orders' items with a price.
    EXPECT_EQ(
        count(db, QStringLiteral(
                      "SELECT COUNT(*) FROM COLEPRECO C WHERE NOT EXISTS (SELECT 1 FROM ITPEDCOLETA I "
                      "WHERE I.CDFILIAL = C.CDFILIAL AND I.NRPEDCOLETA = C.NRPEDCOLETA AND I.CDFORNECED = "
                      "C.CDFORNECED AND I.CDREGIAO = C.CDREGIAO AND I.CDPRODUTO = C.CDPRODUTO AND "
                      "I.CDMARCA = C.CDMARCA AND I.VRITEMPEDCOL > 0)")),
        0);
    // Items name products and brands that exist; every order has items.
    EXPECT_EQ(count(db, QStringLiteral(
                            "SELECT COUNT(*) FROM ITPEDCOLETA I WHERE NOT EXISTS (SELECT 1 FROM PRODMARCA M "
                            "WHERE M.CDPRODUTO = I.CDPRODUTO AND M.CDMARCA = I.CDMARCA)")),
              0);
    // The reverse direction: an order header without a single item would show up here.
    EXPECT_EQ(
        count(db, QStringLiteral(
                      "SELECT COUNT(*) FROM PEDCOLETA P WHERE NOT EXISTS (SELECT 1 FROM ITPEDCOLETA I "
                      "WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDCOLETA = P.NRPEDCOLETA AND I.CDFORNECED = "
                      "P.CDFORNECED AND I.CDREGIAO = P.CDREGIAO)")),
        0);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM LISTAPRECO WHERE IDSTATUSLISPR = 'D'")) > 0,
              true);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PARAMGERAL")), 1);
}

TEST_P(Demo, BulkWriterKeepsTextExactAndChecksRowWidth)
{
    QSqlDatabase db = store->connection();
    // The first 20 characters take in the tab and the line break and end exactly on the backslash,
    // the characters a text-based bulk format has to escape. The quotes and accents come after the
    // cut.
    const QString odd = QStringLiteral("tab\there\nnova linha\\barra 'aspas' \"duplas\" ção");
    store->inTransaction([&](QSqlDatabase &c) {
        BulkWriter w(c, QStringLiteral("MARCA"), {"CDMARCA", "NMMARCA"});
        w.text("00001").text(odd.left(20)).endRow();
        // PostgreSQL's COPY text format writes a null as these two characters, so an unescaped
        // backslash would turn the name into a null.
        w.text("00002").text(QStringLiteral("\\N")).endRow(); // the text, not a null
        w.finish();
        BulkWriter g(c, QStringLiteral("REGIAO"), {"CDREGIAO", "NMREGIAO"});
        // One value for two columns. The exception is caught inside the lambda, so the transaction
        // still commits the two MARCA rows read back below.
        g.text("001");
        EXPECT_THROW(g.endRow(), DbError);
    });
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT NMMARCA FROM MARCA WHERE CDMARCA = '00001'")).toString(),
              odd.left(20));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT NMMARCA FROM MARCA WHERE CDMARCA = '00002'")).toString(),
              QStringLiteral("\\N"));
    // A refused row raises and the transaction leaves nothing behind.
    EXPECT_THROW(store->inTransaction([&](QSqlDatabase &c) {
        // The duplicate key may be reported by endRow or only by finish. Both calls are inside the
        // lambda, so either way the exception leaves inTransaction.
        BulkWriter w(c, QStringLiteral("REGIAO"), {"CDREGIAO", "NMREGIAO"});
        w.text("009").text("Nova").endRow();
        w.text("009").text("Repetida").endRow(); // same key
        w.finish();
    }),
                 DbError);
    // Covers both failed writers: neither the short row nor the first, valid row 009 may remain.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM REGIAO")), 0);
}

// Runs each Demo test once per engine. EngineStore compares the name with "sqlite" and takes
// anything else as PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, Demo, ::testing::Values("sqlite", "postgres"), storetest::engineName);

} // namespace
