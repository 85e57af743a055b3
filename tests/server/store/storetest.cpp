// The schema migrates on both engines from empty and again on reopen; the look-up texts of the
// screens run as written on both; passwords and stored secrets.
#include "enginefixture.h"
#include "store/schema.h"

#include <QSet>
#include <QSqlRecord>
#include <thread>

using namespace sup;
using namespace sup::store;
using storetest::EngineStore;

namespace {

// Checks the store layer on each engine: migration, the screens' look-up queries, operator
// passwords and numbering, then hashing, sealing and settings on their own without a database.
// SetUp only prepares an empty database; a test calls open() when it wants the schema, which lets
// one test build an older schema first and another start two openers on an empty database. The
// look-up tests share the rows from insertLookupFixture and compare them with the expected rows in
// lookupCases. TearDown releases the store before the database it is connected to.
class StoreEngine : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        env = std::make_unique<EngineStore>(GetParam());
        if (!env->ok())
            GTEST_SKIP() << env->skip;
    }
    void TearDown() override
    {
        store.reset();
        env.reset();
    }
    // Runs Store::open on the test's database and keeps the result in the fixture. The returned
    // reference lasts until store is reset or open() is called again, so tests that reopen reset
    // the store first and take a new reference.
    Store &open()
    {
        store = Store::open(env->settings);
        return *store;
    }
    std::unique_ptr<EngineStore> env;
    std::unique_ptr<Store> store;
};

TEST_P(StoreEngine, MigratesFromEmptyWithEveryTableAndColumn)
{
    Store &s = open();
    EXPECT_EQ(s.schemaVersion(), latestSchemaVersion());
    QSqlDatabase db = s.connection();
    // The expected tables and columns come from the code's own schema description, so a table
    // added there is covered without touching this test.
    for (const Table &t : currentTables()) {
        QStringList cols;
        for (const Column &c : t.columns)
            cols << c.name;
        // Fails when a table or a column is missing on this engine.
        QSqlQuery q = exec(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(cols.join(QStringLiteral(", ")), t.name));
        // WHERE 1 = 0 returns no rows, but the engine still has to resolve each name, and the
        // empty result still describes its columns.
        EXPECT_EQ(q.record().count(), cols.size()) << t.name.toStdString();
    }
}

TEST_P(StoreEngine, ReopenIsIdempotent)
{
    open();
    exec(store->connection(),
         QStringLiteral("INSERT INTO REGIAO (CDREGIAO, NMREGIAO) VALUES ('001', 'Norte')"));
    // Closes the first store, so the second open meets a database that already has the full schema
    // and one row of data.
    store.reset();
    Store &s = open();
    EXPECT_EQ(s.schemaVersion(), latestSchemaVersion());
    QSqlDatabase db2 = s.connection();
    // SCHEMAVERSAO gets one row per migration applied. More rows than migrations would mean that
    // reopening ran or recorded a step again.
    EXPECT_EQ(scalar(db2, QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSAO")).toInt(), migrations().size());
    EXPECT_EQ(scalar(db2, QStringLiteral("SELECT NMREGIAO FROM REGIAO WHERE CDREGIAO = '001'")).toString(),
              QStringLiteral("Norte"));
}

// Looks in each engine's own catalogue. Both sides are put in upper case because PostgreSQL folds
// unquoted names to lower case while SQLite keeps them as they were written.
bool indexExists(QSqlDatabase &db, Dialect d, const QString &name)
{
    const QString sql =
        d == Dialect::SQLite
            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND UPPER(name) = :N")
            : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE UPPER(indexname) = :N");
    return scalar(db, sql, {{":N", name.toUpper()}}).toInt() == 1;
}

TEST_P(StoreEngine, AnOlderStoreIsBroughtUpToDate)
{
    // Starting at version 1, this leaves at least two migrations, 2 and 3, for the open below to
    // apply.
    ASSERT_GE(latestSchemaVersion(), 3);
    {
        // Bypasses Store, which would migrate all the way. The block ends the raw connection
        // before the store opens the same database.
        Database raw(env->settings.connection);
        QSqlDatabase db = raw.connection();
        EXPECT_EQ(migrate(db, raw.dialect(), 1), 1);
        EXPECT_EQ(schemaVersion(db), 1);
        // Shows that the index really is absent at version 1, so finding it after the upgrade
        // proves that a later migration created it.
        EXPECT_FALSE(indexExists(db, raw.dialect(), QStringLiteral("IXPEDCOLETA_REGIAO")));
        exec(db, QStringLiteral("INSERT INTO REGIAO (CDREGIAO, NMREGIAO) VALUES ('001', 'Norte')"));
    }
    Store &s = open();
    QSqlDatabase db = s.connection();
    EXPECT_EQ(s.schemaVersion(), latestSchemaVersion());
    for (const Table &t : currentTables())
        for (const Index &i : t.indexes)
            EXPECT_TRUE(indexExists(db, s.dialect(), i.name)) << i.name.toStdString();
    // NVLSTR and PARAM (version 2) work on the upgraded store.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT NVLSTR(P.PARAM, 'x') FROM PARAM(:P) P"),
                     {{":P", QStringLiteral("")}})
                  .toString(),
              QStringLiteral("x"));
    // The region inserted at version 1 must survive the upgrade, neither lost nor doubled.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM REGIAO")).toInt(), 1);
}

TEST_P(StoreEngine, TwoOpenersAtOnceBothSucceed)
{
    std::string e1, e2;
    // An exception that escapes a std::thread function ends the whole process, so each opener
    // turns its failure into text. The strings are compared only after both joins.
    auto opener = [&](std::string &err) {
        try {
            auto s = Store::open(env->settings);
            if (s->schemaVersion() != latestSchemaVersion())
                err = "wrong version";
        } catch (const std::exception &ex) {
            err = ex.what();
        }
    };
    // std::thread copies its arguments; std::ref passes the caller's own string, so the error
    // written by the thread is visible here.
    std::thread a(opener, std::ref(e1)), b(opener, std::ref(e2));
    a.join();
    b.join();
    EXPECT_EQ(e1, "");
    EXPECT_EQ(e2, "");
    // Both openers may find the database empty. One row per migration shows that the steps were
    // not recorded twice.
    EXPECT_EQ(scalar(open().connection(), QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSAO")).toInt(),
              migrations().size());
}

TEST_P(StoreEngine, RefusesANewerSchema)
{
    open();
    // Stands for a database already migrated by a later program: 999 is above the latest version
    // known here, and the next open must raise instead of working on a schema it does not know.
    exec(store->connection(),
         QStringLiteral("INSERT INTO SCHEMAVERSAO (NRVERSAO, DSVERSAO) VALUES (999, 'futura')"));
    store.reset();
    EXPECT_THROW(open(), DbError);
}

// The company rows the look-ups read.
void insertLookupFixture(QSqlDatabase &db)
{
    // Branch 0001 has a null central and 0003 an empty one, so both forms of "none" are covered.
    // Several rows go in against key order, such as OP3 before OP1 and region 002 before 001, so
    // the ORDER BY clauses have sorting to do. Subgroup 001 of group 02 is there to be filtered
    // out, and the trailing spaces of one product name to be trimmed or kept. Changing a row means
    // changing the expected rows in lookupCases.
    const char *rows[] = {
        "INSERT INTO FILIAL (CDFILIAL, NMFILIAL, CDFILCENTCMP, IDCENTCMP) VALUES ('0001', 'Central Um', "
        "NULL, 'S')",
        "INSERT INTO FILIAL (CDFILIAL, NMFILIAL, CDFILCENTCMP) VALUES ('0002', 'Loja Dois', '0001')",
        "INSERT INTO FILIAL (CDFILIAL, NMFILIAL, CDFILCENTCMP) VALUES ('0003', 'Loja Tres', '')",
        "INSERT INTO ENDEFILI (CDFILIAL, IDTPENDEFILI, DSEMAILFILI, DSSMTPEMAILF, CDSENHEMAILF) "
        "VALUES ('0002', 'P', 'loja2@x.test', 'smtp.x.test:587', 'sb1:AAAA')",
        "INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, IDOPERATIVO, DSEMAILOPER) VALUES ('OP1', 'Ana', 'A', "
        "'ana@x.test')",
        "INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, IDOPERATIVO) VALUES ('OP2', 'Bruno', 'I')",
        "INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, IDOPERATIVO) VALUES ('OP3', 'Carla', 'A')",
        "INSERT INTO COMPRADOR (CDOPERADOR, CDFILIAL) VALUES ('OP3', '0001')",
        "INSERT INTO COMPRADOR (CDOPERADOR, CDFILIAL) VALUES ('OP1', '0001')",
        "INSERT INTO REGIAO (CDREGIAO, NMREGIAO) VALUES ('002', 'Sul')",
        "INSERT INTO REGIAO (CDREGIAO, NMREGIAO) VALUES ('001', 'Norte')",
        "INSERT INTO FORNECEDOR (CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMFANTFORN, NMRAZSOCFORN, "
        "DSEMAILCOT, "
        "DSMAILCOTCOP, IDUTILZIPAF) VALUES ('F2', 'J', '11222333000181', 'Beta', 'Beta Ltda', 'b@x.test', "
        "'c@x.test;d@x.test', 'N')",
        "INSERT INTO FORNECEDOR (CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMFANTFORN, NMRAZSOCFORN) "
        "VALUES ('F1', 'F', '52998224725', 'Alfa', 'Alfa da Silva')",
        "INSERT INTO GRUPPROD (CDGRUPPROD, NMGRUPPROD) VALUES ('01', 'Mercearia')",
        "INSERT INTO SUBGRUPPROD (CDGRUPPROD, CDSUBGRPROD, NMSUBGRPROD) VALUES ('01', '002', 'Massas')",
        "INSERT INTO SUBGRUPPROD (CDGRUPPROD, CDSUBGRPROD, NMSUBGRPROD) VALUES ('01', '001', 'Graos')",
        "INSERT INTO SUBGRUPPROD (CDGRUPPROD, CDSUBGRPROD, NMSUBGRPROD) VALUES ('02', '001', 'Outro')",
        "INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, CDNVPRODUTO, SGUNIDADE, CDGRUPPROD, "
        "CDSUBGRPROD) "
        "VALUES ('100002', '01.002.0001', 'Macarrao Espaguete 500g   ', '3', 'PC', '01', '002')",
        "INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, CDNVPRODUTO, SGUNIDADE, CDGRUPPROD, "
        "CDSUBGRPROD) "
        "VALUES ('100001', '01.001.0001', 'Arroz Tipo 1 5kg', '3', 'FD', '01', '001')",
    };
    for (const char *r : rows)
        execDirect(db, QString::fromUtf8(r));
}

// One query run with its parameters and the exact rows it must return. Row order and column order
// both count, since the lists are compared as they are.
struct LookupCase
{
    const char *name;
    const char *sql; // as the screens hold it
    SqlParams params;
    QList<QStringList> want; // rows, every column as text (null = "<null>")
};

// Reads the query forward to its end, so q has no rows left afterwards. Nulls get a visible marker
// because toString() would make them look the same as empty text.
QList<QStringList> rowsOf(QSqlQuery &q)
{
    QList<QStringList> out;
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < q.record().count(); ++i)
            r << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out << r;
    }
    return out;
}

// A null that still carries the string type, which makes it a different parameter value from the
// empty string used in other cases.
const QVariant kNull = QVariant(QMetaType::fromType<QString>());

QList<LookupCase> lookupCases()
{
    // Finds the central purchasing branch and its name. Branch 0002 names 0001 and gives Central
    // Um; 0003 has an empty central, so NVLSTR returns 0003 and the branch joins to itself; 9999
    // matches no branch and gives no row.
    const char *centCmp =
        "SELECT CAST(NVLSTR(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) AS VARCHAR(4)) AS CDFILIAL, "
        "FIL.NMFILIAL AS NMFILIAL_CENTRAL FROM FILIAL FIL, FILIAL WHERE FILIAL.CDFILIAL = :P_CDFILIAL "
        "AND NVLSTR(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) = FIL.CDFILIAL";
    // PARAM(:P_CDOPERADOR) serves as a table whose PARAM column holds the bound value. When that
    // is null, NVLSTR returns the row's own code, the condition compares the code with itself and
    // each buyer is listed. With OP3 one row remains. OP2 is an operator but has no COMPRADOR row,
    // so the join leaves nothing.
    const char *pesqComp = "SELECT COMPRADOR.CDOPERADOR, OPERADOR.NMOPERADOR FROM COMPRADOR, OPERADOR, "
                           "PARAM(:P_CDOPERADOR) P_CDOPERADOR WHERE (OPERADOR.CDOPERADOR = "
                           "NVLSTR(P_CDOPERADOR.PARAM, OPERADOR.CDOPERADOR)) AND OPERADOR.CDOPERADOR = "
                           "COMPRADOR.CDOPERADOR ORDER BY COMPRADOR.CDOPERADOR";
    // The second parameter is a switch: T makes the condition true for each row whatever the code
    // is, while N leaves the comparison with CDARVPROD to decide.
    const char *prodFin =
        "SELECT CDARVPROD, CDPRODUTO, NMPRODUTO FROM PRODUTO WHERE (CDARVPROD= :P_CDPRODUTO OR "
        ":P_TCDPRODUTO = 'T') ORDER BY CDARVPROD";
    const char *centCmpRel =
        "SELECT CAST(NVLSTR(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) AS VARCHAR(4)) AS CDFILIAL, "
        "FILCENT.NMFILIAL AS NMFILIAL_CENTRAL FROM FILIAL FILCENT, FILIAL WHERE FILIAL.CDFILIAL = "
        ":P_CDFILIAL AND NVLSTR(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) = FILCENT.CDFILIAL";
    // Returns the code alone and needs no join: 0003 gives itself and 0002 gives 0001.
    const char *centComp =
        "SELECT CAST(NVLSTR(CDFILCENTCMP, CDFILIAL) AS VARCHAR(4)) AS CDFILIAL FROM FILIAL WHERE "
        "(CDFILIAL = :P_CDFILIAL)";
    // The cases cover both outcomes where a query has a fallback or a filter. qryPesqOperador
    // leaves out OP2, whose IDOPERATIVO is I. The product name appears without its trailing spaces
    // only where the text calls RTRIM; elsewhere the three spaces must come back unchanged.
    return {
        {"qryPesqFornecedor",
         "SELECT CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMFANTFORN, NMRAZSOCFORN FROM FORNECEDOR ORDER BY "
         "IDTPIJURFORN, NRINSJURFORN",
         {},
         {{"F1", "F", "52998224725", "Alfa", "Alfa da Silva"},
          {"F2", "J", "11222333000181", "Beta", "Beta Ltda"}}},
        {"qryPesqRegiao",
         "SELECT CDREGIAO, NMREGIAO FROM REGIAO ORDER BY CDREGIAO",
         {},
         {{"001", "Norte"}, {"002", "Sul"}}},
        {"qryPesqComp null lists every buyer",
         pesqComp,
         {{":P_CDOPERADOR", kNull}},
         {{"OP1", "Ana"}, {"OP3", "Carla"}}},
        {"qryPesqComp one buyer", pesqComp, {{":P_CDOPERADOR", QStringLiteral("OP3")}}, {{"OP3", "Carla"}}},
        {"qryPesqComp an operator who is no buyer", pesqComp, {{":P_CDOPERADOR", QStringLiteral("OP2")}}, {}},
        {"qryPesqOperador",
         "SELECT CDOPERADOR, NMOPERADOR FROM OPERADOR WHERE IDOPERATIVO = 'A' ORDER BY CDOPERADOR",
         {},
         {{"OP1", "Ana"}, {"OP3", "Carla"}}},
        {"qryCentCmp branch with a central",
         centCmp,
         {{":P_CDFILIAL", QStringLiteral("0002")}},
         {{"0001", "Central Um"}}},
        {"qryCentCmp central itself (null)",
         centCmp,
         {{":P_CDFILIAL", QStringLiteral("0001")}},
         {{"0001", "Central Um"}}},
        {"qryCentCmp empty central is its own",
         centCmp,
         {{":P_CDFILIAL", QStringLiteral("0003")}},
         {{"0003", "Loja Tres"}}},
        {"qryCentCmp unknown branch", centCmp, {{":P_CDFILIAL", QStringLiteral("9999")}}, {}},
        {"qrySubGrupo",
         "SELECT CDSUBGRPROD, NMSUBGRPROD FROM SUBGRUPPROD WHERE (SUBGRUPPROD.CDGRUPPROD = :P_CDGRUPPROD) "
         "ORDER BY CDSUBGRPROD",
         {{":P_CDGRUPPROD", QStringLiteral("01")}},
         {{"001", "Graos"}, {"002", "Massas"}}},
        {"qryProdIni trims the name",
         "SELECT CDPRODUTO, CDARVPROD, CAST(RTRIM(NMPRODUTO) AS VARCHAR(50))AS NMPRODUTO, CDNVPRODUTO, "
         "SGUNIDADE FROM "
         "PRODUTO WHERE CDARVPROD = :P_CDPRODUTO",
         {{":P_CDPRODUTO", QStringLiteral("01.002.0001")}},
         {{"100002", "01.002.0001", "Macarrao Espaguete 500g", "3", "PC"}}},
        {"qryProdFin all",
         prodFin,
         {{":P_CDPRODUTO", QStringLiteral("")}, {":P_TCDPRODUTO", QStringLiteral("T")}},
         {{"01.001.0001", "100001", "Arroz Tipo 1 5kg"},
          {"01.002.0001", "100002", "Macarrao Espaguete 500g   "}}},
        {"qryProdFin one",
         prodFin,
         {{":P_CDPRODUTO", QStringLiteral("01.001.0001")}, {":P_TCDPRODUTO", QStringLiteral("N")}},
         {{"01.001.0001", "100001", "Arroz Tipo 1 5kg"}}},
        {"qryProduto (target price)",
         "SELECT CDARVPROD, NMPRODUTO FROM PRODUTO ORDER BY CDARVPROD",
         {},
         {{"01.001.0001", "Arroz Tipo 1 5kg"}, {"01.002.0001", "Macarrao Espaguete 500g   "}}},
        {"qryComp (report)",
         "SELECT COMP.CDOPERADOR, OPER.NMOPERADOR FROM OPERADOR OPER, COMPRADOR COMP WHERE COMP.CDOPERADOR = "
         "OPER.CDOPERADOR ORDER BY COMP.CDOPERADOR",
         {},
         {{"OP1", "Ana"}, {"OP3", "Carla"}}},
        {"qryRegiao (report)",
         "SELECT REGIAO.CDREGIAO, REGIAO.NMREGIAO FROM REGIAO ORDER BY CDREGIAO",
         {},
         {{"001", "Norte"}, {"002", "Sul"}}},
        {"qryFornecedor (report)",
         "SELECT CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMRAZSOCFORN FROM FORNECEDOR ORDER BY IDTPIJURFORN, "
         "NRINSJURFORN",
         {},
         {{"F1", "F", "52998224725", "Alfa da Silva"}, {"F2", "J", "11222333000181", "Beta Ltda"}}},
        {"qryProduto (report)",
         "SELECT CDPRODUTO, CDARVPROD, NMPRODUTO FROM PRODUTO ORDER BY CDARVPROD",
         {},
         {{"100001", "01.001.0001", "Arroz Tipo 1 5kg"},
          {"100002", "01.002.0001", "Macarrao Espaguete 500g   "}}},
        {"qryCentCmp (report)",
         centCmpRel,
         {{":P_CDFILIAL", QStringLiteral("0002")}},
         {{"0001", "Central Um"}}},
        {"qryCentComp (report)", centComp, {{":P_CDFILIAL", QStringLiteral("0003")}}, {{"0003"}}},
        {"qryCentComp (report, with central)",
         centComp,
         {{":P_CDFILIAL", QStringLiteral("0002")}},
         {{"0001"}}},
        {"qryVerProduto (equalization)",
         "SELECT CDPRODUTO, CDARVPROD, NMPRODUTO, CDNVPRODUTO FROM PRODUTO WHERE CDPRODUTO = :P_CDPRODUTO",
         {{":P_CDPRODUTO", QStringLiteral("100001")}},
         {{"100001", "01.001.0001", "Arroz Tipo 1 5kg", "3"}}},
        {"qryOperador (price-change notice)",
         "SELECT DSEMAILOPER, CDSENEMAILOP FROM OPERADOR WHERE CDOPERADOR = :P_CDOPERADOR",
         {{":P_CDOPERADOR", QStringLiteral("OP1")}},
         {{"ana@x.test", "<null>"}}},
        {"qryFilial (price-change notice)",
         "SELECT DSEMAILFILI, CDSENHEMAILF, DSSMTPEMAILF FROM ENDEFILI WHERE CDFILIAL = :P_CDFILIAL AND "
         "IDTPENDEFILI = 'P'",
         {{":P_CDFILIAL", QStringLiteral("0002")}},
         {{"loja2@x.test", "sb1:AAAA", "smtp.x.test:587"}}},
        {"qryFornecedor (price-change notice)",
         "SELECT NMFANTFORN, DSEMAILCOT, DSMAILCOTCOP, IDUTILZIPAF FROM FORNECEDOR WHERE CDFORNECED = "
         ":P_CDFORNECED",
         {{":P_CDFORNECED", QStringLiteral("F2")}},
         {{"Beta", "b@x.test", "c@x.test;d@x.test", "N"}}},
    };
}

TEST_P(StoreEngine, LookupTextsRunAsWritten)
{
    QSqlDatabase db = open().connection();
    insertLookupFixture(db);
    for (const LookupCase &c : lookupCases()) {
        // Adds the case name to any failure in this pass of the loop, since all cases share the
        // same few lines.
        SCOPED_TRACE(c.name);
        QSqlQuery q;
        try {
            // An engine that refuses a text raises DbError. It is recorded as a failure and the
            // loop goes on, so one run reports each text that does not work.
            q = exec(db, QString::fromUtf8(c.sql), c.params);
        } catch (const DbError &e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const QList<QStringList> got = rowsOf(q);
        EXPECT_EQ(got, c.want) << "got " << got.size() << " rows";
    }
}

// PostgreSQL reports unquoted result names in lower case, so code that looks columns up by their
// upper-case names depends on upperFieldName. One column here is an alias and the other a plain
// column.
TEST_P(StoreEngine, ResultNamesReadInUpperCase)
{
    QSqlDatabase db = open().connection();
    insertLookupFixture(db);
    QSqlQuery q =
        exec(db,
             QStringLiteral("SELECT CAST(NVLSTR(CDFILCENTCMP, CDFILIAL) AS VARCHAR(4)) AS CDFILIAL, "
                            "NMFILIAL FROM FILIAL WHERE CDFILIAL = :P"),
             {{":P", QStringLiteral("0002")}});
    EXPECT_EQ(upperFieldName(q.record(), 0), QStringLiteral("CDFILIAL"));
    EXPECT_EQ(upperFieldName(q.record(), 1), QStringLiteral("NMFILIAL"));
}

TEST_P(StoreEngine, OperatorPasswords)
{
    QSqlDatabase db = open().connection();
    insertLookupFixture(db);
    setOperatorPassword(db, QStringLiteral("OP1"), QStringLiteral("s3nha-forte"));
    setOperatorPassword(db, QStringLiteral("OP2"), QStringLiteral("outra"));
    const QString stored =
        scalar(db, QStringLiteral("SELECT DSSENHAHASH FROM OPERADOR WHERE CDOPERADOR = 'OP1'")).toString();
    // The stored text starts with the Argon2id marker, so the algorithm can be told from the hash
    // itself. The clear password must not appear anywhere in it.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("s3nha-forte")));
    struct Case
    {
        const char *op, *pw;
        // The expected answer. OP2 has the right password but is inactive, OP3 has no hash and
        // must not be let in with an empty password, and an unknown operator gives false and not
        // an exception.
        bool ok;
    } cases[] = {
        {"OP1", "s3nha-forte", true}, {"OP1", "s3nha-fortE", false},
        {"OP1", "", false},           {"OP2", "outra", false}, // inactive operator
        {"OP3", "", false},                                    // no password set
        {"NOBODY", "x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkOperatorPassword(db, QString::fromLatin1(c.op), QString::fromLatin1(c.pw)), c.ok)
            << c.op << "/" << c.pw;
    // Setting is stricter than checking: with no operator to update it raises, so a mistyped code
    // cannot pass unnoticed.
    EXPECT_THROW(setOperatorPassword(db, QStringLiteral("NOBODY"), QStringLiteral("x")), DbError);
}

// Numbers are handed out inside a transaction, as text padded to eight digits. The test takes one,
// abandons one, then has four threads draw ten each from the same store and checks the exact
// range.
TEST_P(StoreEngine, NumberingNeverRepeatsAcrossThreads)
{
    open();
    EXPECT_EQ(
        store->inTransaction([](QSqlDatabase &db) { return nextNumber(db, QStringLiteral("NRPEDCOLETA")); }),
        QStringLiteral("00000001"));
    // A rolled-back transaction gives its number back.
    try {
        // Draws 00000002 and then throws, which makes inTransaction roll back. The catch below
        // drops the exception, because only the effect on the next number matters.
        store->inTransaction([](QSqlDatabase &db) {
            nextNumber(db, QStringLiteral("NRPEDCOLETA"));
            throw DbError("abandon");
        });
    } catch (const DbError &) {
    }
    constexpr int kThreads = 4, kEach = 10;
    // Both vectors get their full size before any thread starts, and each thread writes only to
    // its own slot, so no lock is needed.
    std::vector<QStringList> got(kThreads);
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            try {
                for (int i = 0; i < kEach; ++i)
                    got[t] << store->inTransaction(
                        [](QSqlDatabase &db) { return nextNumber(db, QStringLiteral("NRPEDCOLETA")); });
            } catch (const std::exception &e) {
                errors[t] = e.what();
            }
        });
    for (auto &th : threads)
        th.join();
    QSet<QString> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(errors[t], "");
        for (const QString &n : got[t])
            all << n;
    }
    // A set drops repeats, so 40 distinct entries mean that no two draws gave the same number.
    EXPECT_EQ(all.size(), kThreads * kEach);
    // With 1 used and 2 given back, the 40 draws must be 2 to 41. Had the rollback lost its
    // number, they would run from 3 to 42 and this check would fail.
    EXPECT_TRUE(all.contains(QStringLiteral("00000002")));
    EXPECT_TRUE(all.contains(QStringLiteral("00000041")));
    EXPECT_THROW(
        store->inTransaction([](QSqlDatabase &db) { return nextNumber(db, QStringLiteral("NADA")); }),
        DbError);
}

// The names reach EngineStore through GetParam(), and engineName uses them as suffixes of the test
// names.
INSTANTIATE_TEST_SUITE_P(Engines, StoreEngine, ::testing::Values("sqlite", "postgres"),
                         storetest::engineName);

TEST(Passwords, HashVerifiesAndWrongPasswordDoesNot)
{
    const QString h = hashPassword(QStringLiteral("ção-123"));
    EXPECT_TRUE(verifyPassword(h, QStringLiteral("ção-123")));
    // Only the accents differ, so the comparison must not fold ç to c or ã to a.
    EXPECT_FALSE(verifyPassword(h, QStringLiteral("cao-123")));
    // An account with no hash stored must fail even for an empty password.
    EXPECT_FALSE(verifyPassword(QString(), QStringLiteral("")));
    EXPECT_NE(h, hashPassword(QStringLiteral("ção-123"))) << "hashes are salted";
}

TEST(Secrets, SealOpenAndRefusals)
{
    const SecretBox box(QByteArray(32, '\x01'));
    const QString sealed = box.seal(QStringLiteral("senha do smtp"));
    EXPECT_TRUE(SecretBox::isSealed(sealed));
    EXPECT_FALSE(sealed.contains(QStringLiteral("senha")));
    EXPECT_EQ(box.open(sealed), QStringLiteral("senha do smtp"));
    EXPECT_NE(sealed, box.seal(QStringLiteral("senha do smtp"))) << "every seal has its own nonce";
    // The key is the right size but a different one, so opening must raise and not return garbage.
    EXPECT_THROW(SecretBox(QByteArray(32, '\x02')).open(sealed), SecretError);
    QString tampered = sealed;
    // Picks B when the character is already A, so the text is certain to change. A single altered
    // character must be enough for open to refuse.
    tampered[10] = tampered[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_THROW(box.open(tampered), SecretError);
    EXPECT_THROW(box.open(QStringLiteral("clear text")), SecretError);
    // A box built without a key can exist, but it raises on seal instead of returning the text
    // unprotected.
    EXPECT_THROW(SecretBox().seal(QStringLiteral("x")), SecretError);
    // One byte short of the 32 the box needs; the refusal comes from the constructor, before
    // anything is sealed.
    EXPECT_THROW(SecretBox(QByteArray(31, 'x')), SecretError);
    // Two hex characters make one byte, so 64 characters give 32 bytes and each pair aa becomes
    // 0xaa. The refusals below cover a wrong length and a right length with a letter that is not
    // hex.
    EXPECT_EQ(SecretBox::keyFromHex(QString(64, QLatin1Char('a'))), QByteArray(32, '\xaa'));
    EXPECT_THROW(SecretBox::keyFromHex(QStringLiteral("abc")), SecretError);
    EXPECT_THROW(SecretBox::keyFromHex(QString(64, QLatin1Char('g'))), SecretError);
}

TEST(StoreSettingsFrom, NeedsExactlyOneTarget)
{
    // Neither a SQLite file nor a PostgreSQL connection is given, so there is nothing to open; the
    // next check gives both, which leaves the choice unclear.
    EXPECT_THROW(StoreSettings::from({}, {}), DbError);
    EXPECT_THROW(StoreSettings::from(QStringLiteral("a.db"), QStringLiteral("host=x")), DbError);
    // The target is fine here, but the key is valid hex for a single byte. The error comes out as
    // DbError, like the other settings errors, and not as SecretError.
    EXPECT_THROW(StoreSettings::from(QStringLiteral("a.db"), {}, QStringLiteral("12")), DbError);
    const auto s = StoreSettings::from(QStringLiteral("a.db"), {}, QString(64, QLatin1Char('0')));
    EXPECT_EQ(s.connection.engine, ConnectionSettings::Engine::SQLite);
    // The key arrives as 64 hex characters and is kept decoded, hence 32 bytes.
    EXPECT_EQ(s.secretKey.size(), 32);
}

} // namespace
