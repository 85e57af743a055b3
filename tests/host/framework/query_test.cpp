// TADOIBQuery: the dialect text it picks, and the default texts of the screens' look-ups
// running on SQLite and PostgreSQL through dtmDBGeral's connection.
#include "framework/adoibquery.h"

#include "db/sql.h"
#include "support/pgtest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace sup;

// Checks which SQL text a TADOIBQuery picks for a dialect and which parameter names it finds, then
// runs look-ups on real engines. The queries reach their database through the shared dtmDBGeral(),
// so whoever installs one there has to take it out again. The QueryEngine fixture does so: SetUp
// creates the engine's database and sample rows and installs it, and TearDown detaches it before
// closing. Each TEST_P body runs once for SQLite and once for PostgreSQL.
TEST(TADOIBQuery, PicksTheTextOfTheConnectedDialect)
{
    TADOIBQuery q;
    q.SQL = "SELECT NVLSTR(A, B) FROM T";
    q.SQL_ORACLE = "SELECT NVL(A, B) FROM T";
    q.SQL_MSSQL = "SELECT ISNULL(A, B) FROM T";
    struct Case
    {
        Dialect dialect;
        const char *text;
    };
    const Case cases[] = {
        {Dialect::SQLite, "SELECT NVLSTR(A, B) FROM T"},
        {Dialect::PostgreSQL, "SELECT NVLSTR(A, B) FROM T"},
        {Dialect::Oracle, "SELECT NVL(A, B) FROM T"},
        {Dialect::MSSQL, "SELECT ISNULL(A, B) FROM T"},
        {Dialect::InterBase, "SELECT NVLSTR(A, B) FROM T"}, // no text of its own: the default
        {Dialect::Unknown, "SELECT NVLSTR(A, B) FROM T"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(q.textFor(c.dialect), c.text) << dialectName(c.dialect).toStdString();
    // The same object gives the default for InterBase above and this text now, so the choice is
    // made at each call.
    q.SQL_IB = "SELECT COALESCE(A, B) FROM T";
    EXPECT_EQ(q.textFor(Dialect::InterBase), "SELECT COALESCE(A, B) FROM T");
}

TEST(TADOIBQuery, ParameterNames)
{
    // Names come back in upper case, once each, in order of first use. The ':NAO' inside a string
    // literal and the ::text cast are not parameters.
    EXPECT_EQ(
        TADOIBQuery::parameterNames("SELECT * FROM P WHERE (CDARVPROD= :P_CDPRODUTO OR :p_tcdproduto = 'T') "
                                    "AND X = ':NAO' AND Y::text = :P_CDPRODUTO"),
        QStringList({"P_CDPRODUTO", "P_TCDPRODUTO"}));
}

TEST(TADOIBQuery, OpenWithoutAConnectionRaises)
{
    // Removes any shared connection, so the result doesn't depend on the tests run earlier.
    dtmDBGeral()->setDatabase(nullptr);
    TADOIBQuery q;
    q.SQL = "SELECT 1";
    EXPECT_THROW(q.Open(), DbError);
    EXPECT_TRUE(q.IsEmpty());
}

namespace {

// Created for PostgreSQL only. NVLSTR gives its second argument when the first is null or empty;
// PARAM turns a value into a one-row table with a column PARAM, so that a query can join it.
const char *kPgFunctions[] = {
    "CREATE OR REPLACE FUNCTION NVLSTR(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE AS "
    "$$ SELECT CASE WHEN $1 IS NULL OR $1 = '' THEN $2 ELSE $1 END $$",
    "CREATE OR REPLACE FUNCTION PARAM(x text) RETURNS TABLE (PARAM text) LANGUAGE sql IMMUTABLE AS $$ SELECT "
    "$1 $$",
};

// ANA and CAIO are buyers, while BIA is an operator only. The blanks after "Arroz tipo 1" are
// there for the trimming check on Dados_Produto.
const char *kTables[] = {
    "CREATE TABLE OPERADOR (CDOPERADOR VARCHAR(12) PRIMARY KEY, NMOPERADOR VARCHAR(40), IDOPERATIVO "
    "VARCHAR(1))",
    "CREATE TABLE COMPRADOR (CDOPERADOR VARCHAR(12) PRIMARY KEY)",
    "CREATE TABLE PRODUTO (CDPRODUTO VARCHAR(10) PRIMARY KEY, CDARVPROD VARCHAR(20), NMPRODUTO VARCHAR(100), "
    "CDNVPRODUTO VARCHAR(2), SGUNIDADE VARCHAR(5))",
    "INSERT INTO OPERADOR VALUES ('ANA', 'Ana Souza', 'A'), ('BIA', 'Beatriz Lima', 'A'), ('CAIO', 'Caio "
    "Reis', 'I')",
    "INSERT INTO COMPRADOR VALUES ('ANA'), ('CAIO')",
    "INSERT INTO PRODUTO VALUES ('P1', '01.01.001-1', 'Arroz tipo 1   ', '4', 'KG'), "
    "('P2', '01.01.002-2', 'Feijão carioca', '4', 'KG')",
};

class QueryEngine : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (GetParam() == "sqlite") {
            m_dir = std::make_unique<QTemporaryDir>();
            m_db = std::make_unique<Database>(ConnectionSettings::sqlite(m_dir->filePath("empresa.db")));
        } else {
            m_pg = std::make_unique<test::PgDatabase>("framework_query");
            // This skip leaves m_db null; TearDown still runs and copes with that.
            if (!m_pg->ok())
                GTEST_SKIP() << m_pg->skipReason();
            m_db = std::make_unique<Database>(
                ConnectionSettings::postgres(QString::fromStdString(m_pg->connInfo())));
            for (const char *f : kPgFunctions)
                execDirect(m_db->connection(), QString::fromLatin1(f));
        }
        for (const char *t : kTables)
            execDirect(m_db->connection(), QString::fromUtf8(t));
        dtmDBGeral()->setDatabase(m_db.get());
    }
    void TearDown() override
    {
        // The order counts: the shared module lets go of the database first, then the connection
        // closes, then the PostgreSQL database behind it is given up.
        dtmDBGeral()->setDatabase(nullptr);
        m_db.reset();
        m_pg.reset();
    }
    // Members are destroyed in reverse order, so the connection goes before the folder that holds
    // its file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<test::PgDatabase> m_pg;
    std::unique_ptr<Database> m_db;
};

} // namespace

TEST_P(QueryEngine, BuyerLookUpRunsAsWritten)
{
    TADOIBQuery qryPesqComp;
    // With a null parameter NVLSTR yields OPERADOR.CDOPERADOR, the column is compared with itself,
    // and each buyer passes. With 'CAIO' only that code is equal.
    qryPesqComp.SQL =
        "SELECT COMPRADOR.CDOPERADOR, OPERADOR.NMOPERADOR FROM COMPRADOR, OPERADOR, PARAM(:P_CDOPERADOR) "
        "P_CDOPERADOR WHERE (OPERADOR.CDOPERADOR = NVLSTR(P_CDOPERADOR.PARAM, OPERADOR.CDOPERADOR)) AND "
        "OPERADOR.CDOPERADOR = COMPRADOR.CDOPERADOR ORDER BY COMPRADOR.CDOPERADOR";
    // This text can't run on either engine, so picking it by mistake would make Open fail.
    qryPesqComp.SQL_ORACLE = "SELECT nada FROM DUAL";
    // The fields are described before Open; label and width must still be there once the rows are
    // loaded.
    qryPesqComp.addField("CDOPERADOR", FieldType::String, 12).setDisplayLabel("Código");
    qryPesqComp.FieldByName("CDOPERADOR").setDisplayWidth(14);
    qryPesqComp.addField("NMOPERADOR", FieldType::String, 40).setDisplayLabel("Nome");

    qryPesqComp.ParamByName("P_CDOPERADOR").clear(); // null: every buyer
    qryPesqComp.Open();
    ClientDataSet *ds = qryPesqComp.dataSet();
    ASSERT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(qryPesqComp.FieldByName("CDOPERADOR").asString(), "ANA");
    EXPECT_EQ(qryPesqComp.FieldByName("CDOPERADOR").displayLabel(), "Código");
    EXPECT_EQ(qryPesqComp.FieldByName("CDOPERADOR").displayWidth(), 14);
    // Rows are ordered by code: ANA first, then CAIO.
    ds->next();
    EXPECT_EQ(qryPesqComp.FieldByName("NMOPERADOR").asString(), "Caio Reis");
    EXPECT_EQ(qryPesqComp.dataSource()->dataSet(), ds);

    qryPesqComp.Close();
    qryPesqComp.ParamByName("P_CDOPERADOR").setAsString("CAIO");
    qryPesqComp.Open();
    EXPECT_EQ(ds->recordCount(), 1);
    qryPesqComp.ParamByName("P_CDOPERADOR").setAsString("BIA"); // an operator, not a buyer
    // Opened again without a Close: the new value must still take effect, and BIA has no COMPRADOR
    // row.
    qryPesqComp.Open();
    EXPECT_TRUE(qryPesqComp.IsEmpty());
}

TEST_P(QueryEngine, ProductListAndDadosProduto)
{
    TADOIBQuery qryProdFin;
    qryProdFin.SQL = "SELECT CDARVPROD, CDPRODUTO, NMPRODUTO FROM PRODUTO WHERE (CDARVPROD= :P_CDPRODUTO OR "
                     ":P_TCDPRODUTO = 'T') ORDER BY CDARVPROD";
    // The empty code matches no product, but 'T' makes the other side of the OR true for both
    // rows.
    qryProdFin.ParamByName("P_CDPRODUTO").setAsString("");
    qryProdFin.ParamByName("P_TCDPRODUTO").setAsString("T");
    qryProdFin.Open();
    EXPECT_EQ(qryProdFin.dataSet()->recordCount(), 2);
    EXPECT_EQ(qryProdFin.FieldByName("cdarvprod").asString(), "01.01.001-1");
    // An outside text stays a value: it never becomes SQL.
    qryProdFin.ParamByName("P_CDPRODUTO").setAsString("x' OR '1'='1");
    // 'N' switches that side off, so the quoted text is compared with CDARVPROD as a whole and
    // matches nothing.
    qryProdFin.ParamByName("P_TCDPRODUTO").setAsString("N");
    qryProdFin.Open();
    EXPECT_TRUE(qryProdFin.IsEmpty());

    // The look-up accepts either code, CDARVPROD here and CDPRODUTO below. An unknown code gives
    // an empty list.
    const QStringList d = Dados_Produto("01.01.002-2");
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ(d.at(0), "Feijão carioca");
    EXPECT_EQ(Dados_Produto("P1").value(0), "Arroz tipo 1");
    EXPECT_TRUE(Dados_Produto("99").isEmpty());
}

// The engine name becomes the test's suffix, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, QueryEngine, ::testing::Values("sqlite", "postgres"),
                         [](const auto &info) { return info.param; });
