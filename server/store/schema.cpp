#include "store/schema.h"

#include "db/sql.h"

#include <algorithm>
#include <stdexcept>

namespace sup::store {

namespace {

Column V(const char *name, int size, bool notNull = false, const char *def = nullptr)
{
    Column c;
    c.name = QString::fromLatin1(name);
    c.type = ColType::Varchar;
    c.size = size;
    c.notNull = notNull;
    if (def)
        c.defaultValue = QString::fromLatin1(def);
    return c;
}
Column T(const char *name, ColType type, bool notNull = false, const char *def = nullptr)
{
    Column c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.notNull = notNull;
    if (def)
        c.defaultValue = QString::fromLatin1(def);
    return c;
}
Column secretV(const char *name, int size)
{
    Column c = V(name, size);
    c.secret = true;
    return c;
}
Index I(const char *name, QStringList cols, bool unique = false)
{
    return Index{QString::fromLatin1(name), std::move(cols), unique};
}
MigrationStep create(Table t)
{
    MigrationStep s;
    s.kind = MigrationStep::Kind::CreateTable;
    s.table = std::move(t);
    return s;
}
MigrationStep sql(QString sqlite, QString postgres)
{
    MigrationStep s;
    s.kind = MigrationStep::Kind::Sql;
    s.sqliteSql = std::move(sqlite);
    s.postgresSql = std::move(postgres);
    return s;
}

constexpr ColType Int = ColType::Integer;
constexpr ColType Dbl = ColType::Double;
constexpr ColType Dt = ColType::Date;
constexpr ColType DtTm = ColType::DateTime;

// Version 1: the company tables the screens read directly and the server's own tables.
Migration version1()
{
    Migration m;
    m.version = 1;
    m.description = QStringLiteral("tabelas da empresa e dos pedidos de coleta");
    auto &s = m.steps;

    // ---- company tables -------------------------------------------------------------------
    // Branches; a branch without a central purchasing branch is its own central.
    s << create({"FILIAL",
                 {V("CDFILIAL", 4, true), V("NMFILIAL", 30, true), V("CDFILCENTCMP", 4),
                  V("IDCENTCMP", 1, true, "'N'"), V("NRINSJURFILI", 20), V("IDATIVO", 1, true, "'S'")},
                 {"CDFILIAL"},
                 {I("IXFILIAL_CENT", {"CDFILCENTCMP"})}});
    // Addresses of a branch by type; type 'P' carries the branch's outgoing mail settings.
    s << create(
        {"ENDEFILI",
         {V("CDFILIAL", 4, true), V("IDTPENDEFILI", 1, true), V("DSENDEFILI", 60), V("NMBAIRFILI", 40),
          V("NMCIDADE", 40), V("SGESTADO", 2), V("NRCEPFILI", 9), V("NRTELEFILI", 20), V("DSEMAILFILI", 40),
          V("DSSMTPEMAILF", 40), secretV("CDSENHEMAILF", 200)},
         {"CDFILIAL", "IDTPENDEFILI"},
         {}});
    s << create({"REGIAO", {V("CDREGIAO", 3, true), V("NMREGIAO", 30, true)}, {"CDREGIAO"}, {}});
    // Operators of the system; IDOPERATIVO 'A' = active. DSSENHAHASH: argon2id hash of the
    // login password; CDSENEMAILOP: the operator's e-mail password, sealed.
    s << create(
        {"OPERADOR",
         {V("CDOPERADOR", 12, true), V("NMOPERADOR", 40, true), V("IDOPERATIVO", 1, true, "'A'"),
          V("CDFILIAL", 4), V("DSEMAILOPER", 60), secretV("CDSENEMAILOP", 200), secretV("DSSENHAHASH", 255)},
         {"CDOPERADOR"},
         {}});
    // Buyers are operators listed here, each attached to a central purchasing branch.
    s << create({"COMPRADOR",
                 {V("CDOPERADOR", 12, true), V("CDFILIAL", 4), V("IDATIVO", 1, true, "'S'")},
                 {"CDOPERADOR"},
                 {}});
    // Suppliers: IDTPIJURFORN F (CPF), I, J (CNPJ) or O; NRINSJURFORN digits only.
    s << create(
        {"FORNECEDOR",
         {V("CDFORNECED", 21, true), V("IDTPIJURFORN", 1, true), V("NRINSJURFORN", 20),
          V("NMFANTFORN", 40, true), V("NMRAZSOCFORN", 40, true), V("DSEMAILCOT", 40), V("DSMAILCOTCOP", 400),
          V("IDUTILZIPAF", 1, true, "'N'"), V("NMCIDADE", 40), V("SGESTADO", 2)},
         {"CDFORNECED"},
         {I("IXFORNECEDOR_INSC", {"IDTPIJURFORN", "NRINSJURFORN"})}});
    s << create({"GRUPPROD", {V("CDGRUPPROD", 10, true), V("NMGRUPPROD", 40, true)}, {"CDGRUPPROD"}, {}});
    s << create({"SUBGRUPPROD",
                 {V("CDGRUPPROD", 10, true), V("CDSUBGRPROD", 10, true), V("NMSUBGRPROD", 40, true)},
                 {"CDGRUPPROD", "CDSUBGRPROD"},
                 {}});
    s << create({"MARCA", {V("CDMARCA", 5, true), V("NMMARCA", 20, true)}, {"CDMARCA"}, {}});
    // Products: CDPRODUTO is the key, CDARVPROD the tree code users type (with the picture's
    // literals), CDNVPRODUTO the level of the code in the tree.
    s << create(
        {"PRODUTO",
         {V("CDPRODUTO", 10, true), V("CDARVPROD", 20, true), V("NMPRODUTO", 100, true), V("CDNVPRODUTO", 2),
          V("SGUNIDADE", 10), V("CDGRUPPROD", 10), V("CDSUBGRPROD", 10), V("IDATIVO", 1, true, "'S'")},
         {"CDPRODUTO"},
         {I("IXPRODUTO_ARV", {"CDARVPROD"}, true), I("IXPRODUTO_SUBGR", {"CDGRUPPROD", "CDSUBGRPROD"})}});
    // Brands a product is sold under.
    s << create(
        {"PRODMARCA", {V("CDPRODUTO", 10, true), V("CDMARCA", 5, true)}, {"CDPRODUTO", "CDMARCA"}, {}});

    // ---- server tables --------------------------------------------------------------------
    // General parameters of the company (one row, NRPARAMGERAL = 1).
    s << create(
        {"PARAMGERAL",
         {T("NRPARAMGERAL", Int, true), V("IDUTINTMERCADUM", 1, true, "'N'"), V("DSURLMERCADUM", 200)},
         {"NRPARAMGERAL"},
         {}});
    // Supply parameters of a central purchasing branch: list status of generated quotations,
    // product group of the equalization, price basis of the comparison (empty, '1', '2').
    s << create({"PARASUPRI",
                 {V("CDFILIAL", 4, true), V("IDUTSTATUSLISPR", 1, true, "'P'"), V("CDGRUPPROD", 10),
                  V("IDTIPOAPUR", 1), T("NRDIASEXPIRA", Int, true, "2")},
                 {"CDFILIAL"},
                 {}});
    // Collection orders: one supplier and one region of a purchase request (NRPEDIDOCOL).
    // Validity DTINIVALPEDCOL..DTFINVALPEDCOL (dates, inclusive). IDSITUPEDCOLETA: NA NR NN SN SS
    // SA SR. CDCOMPRADOR: buyer in charge; CDOPERADOR: operator who entered the order.
    // IDSITUENVPEDMCD: marketplace update state ('S' done, 'N' not yet).
    s << create({"PEDCOLETA",
                 {V("CDFILIAL", 4, true), V("NRPEDCOLETA", 10, true), V("CDFORNECED", 21, true),
                  V("CDREGIAO", 3, true), V("NRPEDIDOCOL", 10, true), T("DTPEDCOLETA", DtTm, true),
                  T("DTINIVALPEDCOL", Dt, true), T("DTFINVALPEDCOL", Dt, true), T("DTEXPIRAPEDCOL", DtTm),
                  V("IDSITUPEDCOLETA", 2, true, "'NN'"), V("CDLEILAO", 10), V("IDSITUENVPEDMCD", 1),
                  V("CDCOMPRADOR", 12), V("CDOPERADOR", 12), V("DSEMAILPEDCOLFO", 100),
                  V("DSMAILPEDCOLCOP", 400), T("DTRESPPEDCOL", DtTm), T("DTULTALTPEDCOL", DtTm)},
                 {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"},
                 {I("IXPEDCOLETA_VAL", {"DTINIVALPEDCOL", "DTFINVALPEDCOL"}),
                  I("IXPEDCOLETA_PEDIDO", {"CDFILIAL", "NRPEDIDOCOL", "CDREGIAO"})}});
    // Items of an order: product and brand with the supplier's answer. NRPEDIDOCOL repeats the
    // order's request so that the totals per request and region need no join.
    // IDSELELEILAO 'S' = selected as the best price; IDITPEDPRIONEG 'S' = in negotiation;
    // IDITEMPEDCOLALT 'S' = price changed by the buyer, DSJUSTITPEDCOL why, VRITEMPEDCOLORI the
    // supplier's price before the change.
    s << create({"ITPEDCOLETA",
                 {V("CDFILIAL", 4, true),
                  V("NRPEDCOLETA", 10, true),
                  V("CDFORNECED", 21, true),
                  V("CDREGIAO", 3, true),
                  V("CDPRODUTO", 10, true),
                  V("CDMARCA", 5, true),
                  V("NRPEDIDOCOL", 10, true),
                  T("QTPRODPEDCOL", Dbl, true, "0"),
                  T("QTDISPPRODMARC", Dbl, true, "0"),
                  T("VRITEMPEDCOL", Dbl, true, "0"),
                  T("VRECONITPEDCOL", Dbl, true, "0"),
                  T("VRECONPIITPCOL", Dbl, true, "0"),
                  T("VRPERDESITM", Dbl, true, "0"),
                  V("IDSELELEILAO", 1, true, "'N'"),
                  T("VRPRECOOBJETIVO", Dbl),
                  V("IDITPEDPRIONEG", 1, true, "'N'"),
                  V("IDITEMPEDCOLALT", 1, true, "'N'"),
                  V("DSJUSTITPEDCOL", 100),
                  T("VRITEMPEDCOLORI", Dbl),
                  T("QTACOMPRAR", Dbl)},
                 {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA"},
                 {I("IXITPEDCOLETA_PEDIDO", {"CDFILIAL", "NRPEDIDOCOL", "CDREGIAO"}),
                  I("IXITPEDCOLETA_ANT", {"CDFILIAL", "CDREGIAO", "CDFORNECED", "CDPRODUTO", "CDMARCA"})}});
    // Observations of an item for its renegotiation; NRSEQOBS counts them per item.
    s << create(
        {"OBSITPEDCOL",
         {V("CDFILIAL", 4, true), V("NRPEDCOLETA", 10, true), V("CDFORNECED", 21, true),
          V("CDREGIAO", 3, true), V("CDPRODUTO", 10, true), V("CDMARCA", 5, true), T("NRSEQOBS", Int, true),
          V("NRPEDIDOCOL", 10), V("DSOBSRENEGOCIA", 2000), V("CDOPERADOR", 12), T("DTOBSRENEGOCIA", DtTm)},
         {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA", "NRSEQOBS"},
         {}});
    // Price quotations generated from accepted orders: one NRCOLEPRECO per item (product and
    // brand) of an order; the validity and weeks of the quotation; whether it enters the
    // price list (IDENTRALISPR).
    s << create({"COLEPRECO",
                 {V("CDFILIAL", 4, true), V("NRCOLEPRECO", 10, true), V("NRPEDIDOCOL", 10, true),
                  V("NRPEDCOLETA", 10, true), V("CDFORNECED", 21, true), V("CDREGIAO", 3, true),
                  V("CDPRODUTO", 10, true), V("CDMARCA", 5, true), T("VRCOLEPRECO", Dbl, true, "0"),
                  T("VRECONCOLEPRECO", Dbl, true, "0"), T("DTCOLEPRECO", DtTm, true), T("DTINIVALCOLE", Dt),
                  T("DTFINVALCOLE", Dt), T("NRSEMINICOLE", Int), T("NRSEMFINCOLE", Int),
                  V("IDENTRALISPR", 1, true, "'N'"), V("CDOPERADOR", 12)},
                 {"CDFILIAL", "NRCOLEPRECO"},
                 {I("IXCOLEPRECO_PEDIDO", {"CDFILIAL", "NRPEDIDOCOL", "CDREGIAO", "CDFORNECED"}),
                  I("IXCOLEPRECO_ITEM",
                    {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA"}),
                  I("IXCOLEPRECO_HIST", {"CDFORNECED", "CDPRODUTO", "DTCOLEPRECO"})}});
    // Price lists of a central branch per validity; IDSTATUSLISPR 'P' provisional or
    // 'D' definitive; IDJAFOIDEFIN 'S' once it has ever been definitive.
    s << create({"LISTAPRECO",
                 {V("CDFILIAL", 4, true), V("NRLISTAPRECO", 10, true), T("DTINIVALLISPR", Dt, true),
                  T("DTFINVALLISPR", Dt, true), V("IDSTATUSLISPR", 1, true, "'P'"),
                  V("IDJAFOIDEFIN", 1, true, "'N'"), T("DTCRIALISPR", DtTm)},
                 {"CDFILIAL", "NRLISTAPRECO"},
                 {I("IXLISTAPRECO_VAL", {"CDFILIAL", "DTINIVALLISPR", "DTFINVALLISPR"})}});
    s << create({"ITLISTAPRECO",
                 {V("CDFILIAL", 4, true), V("NRLISTAPRECO", 10, true), V("CDREGIAO", 3, true),
                  V("CDPRODUTO", 10, true), V("CDMARCA", 5, true), V("CDFORNECED", 21, true),
                  V("NRCOLEPRECO", 10), T("VRITLISTAPRECO", Dbl, true, "0")},
                 {"CDFILIAL", "NRLISTAPRECO", "CDREGIAO", "CDPRODUTO", "CDMARCA", "CDFORNECED"},
                 {}});
    // Failed supplier e-mails reported by the screens (kind 'R' return notice, 'A' price change).
    s << create(
        {"ERROEMAILPEDCOL",
         {T("NRSEQERRO", ColType::Serial, true), V("CDFILIAL", 4), V("NRPEDIDOCOL", 10), V("CDFORNECED", 21),
          V("IDTIPOEMAILPCOL", 1), V("DSASSUNTOPEDCOL", 500), V("DSMENSPEDCOL", 2000),
          V("DSEMAILPEDCOL", 400), V("CDOPERADOR", 12), T("DTERROEMAIL", DtTm)},
         {"NRSEQERRO"},
         {}});
    // Print lists: the orders chosen for a report, kept until the report drops the list.
    s << create({"LISTAPEDIMP",
                 {V("NRLISTAPED", 10, true), V("CDFILIAL", 4, true), V("NRPEDCOLETA", 10, true),
                  V("CDFORNECED", 21, true), V("CDREGIAO", 3, true), V("NRPEDIDOCOL", 10),
                  V("CDOPERADOR", 12), T("DTLISTAPED", DtTm)},
                 {"NRLISTAPED", "CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"},
                 {}});
    // Purchase history per branch, region, product and brand: what was bought and sold, the
    // base of the quantity to buy.
    s << create(
        {"HISTCOMPRA",
         {V("CDFILIAL", 4, true), V("CDREGIAO", 3, true), V("CDPRODUTO", 10, true), V("CDMARCA", 5, true),
          T("DTHISTCOMPRA", Dt, true), V("CDFORNECED", 21), T("QTCOMPRADA", Dbl, true, "0"),
          T("QTVENDIDA", Dbl, true, "0"), T("QTESTOQUE", Dbl, true, "0"), T("VRUNITCOMPRA", Dbl, true, "0")},
         {"CDFILIAL", "CDREGIAO", "CDPRODUTO", "CDMARCA", "DTHISTCOMPRA"},
         {}});
    // Numbering of orders, requests, quotations, price lists and print lists.
    s << create(
        {"NUMERADOR", {V("NMNUMERADOR", 30, true), T("NRULTIMO", Int, true, "0")}, {"NMNUMERADOR"}, {}});
    const QString seed =
        QStringLiteral("INSERT INTO NUMERADOR (NMNUMERADOR, NRULTIMO) VALUES ('NRPEDCOLETA', 0), "
                       "('NRPEDIDOCOL', 0), ('NRCOLEPRECO', 0), ('NRLISTAPRECO', 0), ('NRLISTAPED', 0)");
    s << sql(seed, seed);
    return m;
}

// Version 2: NVLSTR and PARAM on PostgreSQL (SQLite gets them on every connection).
Migration version2()
{
    Migration m;
    m.version = 2;
    m.description = QStringLiteral("funções NVLSTR e PARAM");
    m.steps << sql({}, QStringLiteral("CREATE OR REPLACE FUNCTION NVLSTR(a text, b text) RETURNS text "
                                      "LANGUAGE sql IMMUTABLE AS "
                                      "$$ SELECT CASE WHEN $1 IS NULL OR $1 = '' THEN $2 ELSE $1 END $$"));
    m.steps << sql({}, QStringLiteral("CREATE OR REPLACE FUNCTION PARAM(x text) RETURNS TABLE (PARAM text) "
                                      "LANGUAGE sql IMMUTABLE AS $$ SELECT $1 $$"));
    return m;
}

// Version 3: the region's previous request (previous prices of the items) and the orders of
// a buyer, found through an index each.
Migration version3()
{
    Migration m;
    m.version = 3;
    m.description = QStringLiteral("índices do pedido anterior da região e do comprador");
    MigrationStep prev;
    prev.kind = MigrationStep::Kind::CreateIndex;
    prev.table.name = QStringLiteral("PEDCOLETA");
    prev.index = I("IXPEDCOLETA_REGIAO", {"CDFILIAL", "CDREGIAO", "NRPEDIDOCOL"});
    MigrationStep buyer = prev;
    buyer.index = I("IXPEDCOLETA_COMPRADOR", {"CDCOMPRADOR", "DTINIVALPEDCOL"});
    m.steps << prev << buyer;
    return m;
}

// Version 4: the item counts of a request per region (totals of the order list) read from the
// index alone, without visiting the item rows.
Migration version4()
{
    Migration m;
    m.version = 4;
    m.description = QStringLiteral("índice de itens por pedido, região e preço");
    MigrationStep totals;
    totals.kind = MigrationStep::Kind::CreateIndex;
    totals.table.name = QStringLiteral("ITPEDCOLETA");
    totals.index = I("IXITPEDCOLETA_TOTAIS", {"CDFILIAL", "NRPEDIDOCOL", "CDREGIAO", "VRITEMPEDCOL"});
    m.steps << totals;
    return m;
}

// Version 6: who put an item in or out of negotiation, and when.
Migration version6()
{
    Migration m;
    m.version = 6;
    m.description = QStringLiteral("quem alterou a negociação do item e quando");
    for (const Column &c : {V("CDOPERPRIONEG", 12), T("DTALTPRIONEG", DtTm)}) {
        MigrationStep s;
        s.kind = MigrationStep::Kind::AddColumn;
        s.table.name = QStringLiteral("ITPEDCOLETA");
        s.column = c;
        m.steps << s;
    }
    return m;
}

// Version 8: the order list's totals kept per request and region by the store itself (orders,
// items, items with a price), so that the list reads one row per region instead of counting
// every item; the quotations in the order they were made read from an index alone; the orders of a period
// selected from an index that holds their keys and the columns the list filters on.
Migration version8()
{
    Migration m;
    m.version = 8;
    m.description = QStringLiteral("totais do pedido por região e índices da lista de pedidos");
    auto &s = m.steps;
    s << create({"TOTPEDCOLREG",
                 {V("CDFILIAL", 4, true), V("NRPEDIDOCOL", 10, true), V("CDREGIAO", 3, true),
                  T("QTPEDCOLETA", Int, true, "0"), T("QTITPEDCOL", Int, true, "0"),
                  T("QTITPEDCOLPRE", Int, true, "0")},
                 {"CDFILIAL", "NRPEDIDOCOL", "CDREGIAO"},
                 {}});
    s << sql(orderTotalsFillSql(), orderTotalsFillSql());
    for (const QString &t : orderTotalsTriggerSql(Dialect::SQLite))
        s << sql(t, {});
    for (const QString &t : orderTotalsTriggerSql(Dialect::PostgreSQL))
        s << sql({}, t);
    MigrationStep quotations;
    quotations.kind = MigrationStep::Kind::CreateIndex;
    quotations.table.name = QStringLiteral("COLEPRECO");
    quotations.index =
        I("IXCOLEPRECO_LISTA", {"DTCOLEPRECO", "CDFILIAL", "NRCOLEPRECO", "NRPEDCOLETA", "CDFORNECED",
                                "CDREGIAO", "NRPEDIDOCOL", "CDMARCA", "CDPRODUTO"});
    MigrationStep period;
    period.kind = MigrationStep::Kind::CreateIndex;
    period.table.name = QStringLiteral("PEDCOLETA");
    period.index = I("IXPEDCOLETA_LISTA",
                     {"DTINIVALPEDCOL", "DTFINVALPEDCOL", "IDSITUPEDCOLETA", "CDFILIAL", "NRPEDIDOCOL",
                      "CDREGIAO", "CDFORNECED", "NRPEDCOLETA", "CDCOMPRADOR", "CDOPERADOR"});
    s << quotations << period;
    // The planner's figures for the new table and indexes.
    for (const char *t : {"TOTPEDCOLREG", "PEDCOLETA", "COLEPRECO"}) {
        const QString text = QStringLiteral("ANALYZE ") + QString::fromLatin1(t);
        s << sql(text, text);
    }
    return m;
}

} // namespace

QString orderTotalsFillSql()
{
    return QStringLiteral(
        "INSERT INTO TOTPEDCOLREG (CDFILIAL, NRPEDIDOCOL, CDREGIAO, QTPEDCOLETA, QTITPEDCOL, QTITPEDCOLPRE) "
        "SELECT K.CDFILIAL, K.NRPEDIDOCOL, K.CDREGIAO, SUM(K.P), SUM(K.I), SUM(K.V) FROM ("
        "SELECT CDFILIAL, NRPEDIDOCOL, CDREGIAO, 1 AS P, 0 AS I, 0 AS V FROM PEDCOLETA UNION ALL "
        "SELECT CDFILIAL, NRPEDIDOCOL, CDREGIAO, 0, 1, CASE WHEN VRITEMPEDCOL > 0 THEN 1 ELSE 0 END "
        "FROM ITPEDCOLETA) K GROUP BY K.CDFILIAL, K.NRPEDIDOCOL, K.CDREGIAO");
}

namespace {
// Adds (or with sign -1 takes away) orders, items and priced items of one request and region.
QString addTotals(const char *row, const QString &orders, const QString &items, const QString &priced)
{
    const QString r = QString::fromLatin1(row);
    return QStringLiteral(
               "INSERT INTO TOTPEDCOLREG (CDFILIAL, NRPEDIDOCOL, CDREGIAO, QTPEDCOLETA, "
               "QTITPEDCOL, QTITPEDCOLPRE) VALUES (%1.CDFILIAL, %1.NRPEDIDOCOL, %1.CDREGIAO, %2, %3, %4) "
               "ON CONFLICT (CDFILIAL, NRPEDIDOCOL, CDREGIAO) DO UPDATE SET "
               "QTPEDCOLETA = TOTPEDCOLREG.QTPEDCOLETA + excluded.QTPEDCOLETA, "
               "QTITPEDCOL = TOTPEDCOLREG.QTITPEDCOL + excluded.QTITPEDCOL, "
               "QTITPEDCOLPRE = TOTPEDCOLREG.QTITPEDCOLPRE + excluded.QTITPEDCOLPRE;")
        .arg(r, orders, items, priced);
}
QString pricedOf(const char *row, const char *sign = "")
{
    return QStringLiteral("%2CASE WHEN %1.VRITEMPEDCOL > 0 THEN 1 ELSE 0 END")
        .arg(QString::fromLatin1(row), QString::fromLatin1(sign));
}
} // namespace

QStringList orderTotalsTriggerSql(Dialect d)
{
    const QString itemKeys = QStringLiteral("CDFILIAL, NRPEDIDOCOL, CDREGIAO, VRITEMPEDCOL");
    const QString orderKeys = QStringLiteral("CDFILIAL, NRPEDIDOCOL, CDREGIAO");
    const QString one = QStringLiteral("1"), minus = QStringLiteral("-1"), zero = QStringLiteral("0");
    const QString addItem = addTotals("NEW", zero, one, pricedOf("NEW"));
    const QString dropItem = addTotals("OLD", zero, minus, pricedOf("OLD", "-"));
    const QString addOrder = addTotals("NEW", one, zero, zero);
    const QString dropOrder = addTotals("OLD", minus, zero, zero);
    if (d == Dialect::PostgreSQL) {
        return {QStringLiteral(
                    "CREATE OR REPLACE FUNCTION FNTOTITPEDCOL() RETURNS trigger LANGUAGE plpgsql AS $$ "
                    "BEGIN IF TG_OP <> 'INSERT' THEN %1 END IF; "
                    "IF TG_OP <> 'DELETE' THEN %2 END IF; RETURN NULL; END $$")
                    .arg(dropItem, addItem),
                QStringLiteral(
                    "CREATE OR REPLACE FUNCTION FNTOTPEDCOLETA() RETURNS trigger LANGUAGE plpgsql AS $$ "
                    "BEGIN IF TG_OP <> 'INSERT' THEN %1 END IF; "
                    "IF TG_OP <> 'DELETE' THEN %2 END IF; RETURN NULL; END $$")
                    .arg(dropOrder, addOrder),
                QStringLiteral("CREATE TRIGGER TRTOTITPEDCOL_INSDEL AFTER INSERT OR DELETE ON ITPEDCOLETA "
                               "FOR EACH ROW EXECUTE FUNCTION FNTOTITPEDCOL()"),
                QStringLiteral(
                    "CREATE TRIGGER TRTOTITPEDCOL_UPD AFTER UPDATE OF %1 ON ITPEDCOLETA FOR EACH ROW "
                    "WHEN (OLD.CDFILIAL IS DISTINCT FROM NEW.CDFILIAL OR OLD.NRPEDIDOCOL IS DISTINCT FROM "
                    "NEW.NRPEDIDOCOL OR OLD.CDREGIAO IS DISTINCT FROM NEW.CDREGIAO OR "
                    "(OLD.VRITEMPEDCOL > 0) IS DISTINCT FROM (NEW.VRITEMPEDCOL > 0)) "
                    "EXECUTE FUNCTION FNTOTITPEDCOL()")
                    .arg(itemKeys),
                QStringLiteral("CREATE TRIGGER TRTOTPEDCOLETA_INSDEL AFTER INSERT OR DELETE ON PEDCOLETA "
                               "FOR EACH ROW EXECUTE FUNCTION FNTOTPEDCOLETA()"),
                QStringLiteral(
                    "CREATE TRIGGER TRTOTPEDCOLETA_UPD AFTER UPDATE OF %1 ON PEDCOLETA FOR EACH ROW "
                    "WHEN (OLD.CDFILIAL IS DISTINCT FROM NEW.CDFILIAL OR OLD.NRPEDIDOCOL IS DISTINCT FROM "
                    "NEW.NRPEDIDOCOL OR OLD.CDREGIAO IS DISTINCT FROM NEW.CDREGIAO) "
                    "EXECUTE FUNCTION FNTOTPEDCOLETA()")
                    .arg(orderKeys)};
    }
    return {
        QStringLiteral("CREATE TRIGGER TRTOTITPEDCOL_INS AFTER INSERT ON ITPEDCOLETA BEGIN %1 END")
            .arg(addItem),
        QStringLiteral("CREATE TRIGGER TRTOTITPEDCOL_DEL AFTER DELETE ON ITPEDCOLETA BEGIN %1 END")
            .arg(dropItem),
        QStringLiteral(
            "CREATE TRIGGER TRTOTITPEDCOL_UPD AFTER UPDATE OF %1 ON ITPEDCOLETA "
            "WHEN OLD.CDFILIAL IS NOT NEW.CDFILIAL OR OLD.NRPEDIDOCOL IS NOT NEW.NRPEDIDOCOL OR "
            "OLD.CDREGIAO IS NOT NEW.CDREGIAO OR (OLD.VRITEMPEDCOL > 0) IS NOT (NEW.VRITEMPEDCOL > 0) "
            "BEGIN %2 %3 END")
            .arg(itemKeys, dropItem, addItem),
        QStringLiteral("CREATE TRIGGER TRTOTPEDCOLETA_INS AFTER INSERT ON PEDCOLETA BEGIN %1 END")
            .arg(addOrder),
        QStringLiteral("CREATE TRIGGER TRTOTPEDCOLETA_DEL AFTER DELETE ON PEDCOLETA BEGIN %1 END")
            .arg(dropOrder),
        QStringLiteral("CREATE TRIGGER TRTOTPEDCOLETA_UPD AFTER UPDATE OF %1 ON PEDCOLETA "
                       "WHEN OLD.CDFILIAL IS NOT NEW.CDFILIAL OR OLD.NRPEDIDOCOL IS NOT NEW.NRPEDIDOCOL OR "
                       "OLD.CDREGIAO IS NOT NEW.CDREGIAO BEGIN %2 %3 END")
            .arg(orderKeys, dropOrder, addOrder)};
}

QStringList dropOrderTotalsTriggerSql(Dialect d)
{
    // PostgreSQL names a trigger within its table.
    const auto drop = [d](const char *trigger, const char *table) {
        return QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QString::fromLatin1(trigger)) +
               (d == Dialect::PostgreSQL ? QStringLiteral(" ON ") + QString::fromLatin1(table) : QString());
    };
    QStringList out;
    for (const char *t :
         {"TRTOTITPEDCOL_INSDEL", "TRTOTITPEDCOL_INS", "TRTOTITPEDCOL_DEL", "TRTOTITPEDCOL_UPD"})
        out << drop(t, "ITPEDCOLETA");
    for (const char *t :
         {"TRTOTPEDCOLETA_INSDEL", "TRTOTPEDCOLETA_INS", "TRTOTPEDCOLETA_DEL", "TRTOTPEDCOLETA_UPD"})
        out << drop(t, "PEDCOLETA");
    return out;
}

namespace {

QString typeSql(const Column &c, Dialect d)
{
    const bool pg = d == Dialect::PostgreSQL;
    switch (c.type) {
    case ColType::Varchar:
        return QStringLiteral("VARCHAR(%1)").arg(c.size);
    case ColType::Integer:
        return pg ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    case ColType::Double:
        return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case ColType::Date:
        return pg ? QStringLiteral("DATE") : QStringLiteral("TEXT");
    case ColType::DateTime:
        return pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("TEXT");
    case ColType::Text:
        return QStringLiteral("TEXT");
    case ColType::Serial:
        return pg ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY") : QStringLiteral("INTEGER");
    }
    return {};
}

} // namespace

const Column *Table::column(const QString &n) const
{
    for (const Column &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Version 5: the failed supplier e-mails as an outbox: the SMTP server's reply or the failure
// text, and whether the message is still to be sent again ('P' pending, 'E' sent again).
Migration version5()
{
    Migration m;
    m.version = 5;
    m.description = QStringLiteral("caixa de saída dos e-mails de fornecedor que falharam");
    MigrationStep reply;
    reply.kind = MigrationStep::Kind::AddColumn;
    reply.table.name = QStringLiteral("ERROEMAILPEDCOL");
    reply.column = V("DSRETORNOEMAIL", 200);
    MigrationStep state = reply;
    state.column = V("IDSITUERROEMAIL", 1, true, "'P'");
    MigrationStep pending;
    pending.kind = MigrationStep::Kind::CreateIndex;
    pending.table.name = QStringLiteral("ERROEMAILPEDCOL");
    pending.index = I("IXERROEMAILPEDCOL_SITU", {"IDSITUERROEMAIL", "DTERROEMAIL"});
    m.steps << reply << state << pending;
    return m;
}

// Version 7: the quotation of an order (one per order, guarded by its key), the items left out
// of it with their reason, and the history of price-list statuses kept by the store itself.
Migration version7()
{
    Migration m;
    m.version = 7;
    m.description = QStringLiteral("cotação do pedido, itens sem cotação e histórico da lista de preços");
    auto &s = m.steps;
    s << create({"COTPEDCOLETA",
                 {V("CDFILIAL", 4, true), V("NRPEDCOLETA", 10, true), V("CDFORNECED", 21, true),
                  V("CDREGIAO", 3, true), V("NRPEDIDOCOL", 10, true), T("DTCOTPEDCOL", DtTm, true),
                  V("IDENTRALISPR", 1, true, "'N'"), V("CDOPERADOR", 12), T("QTITENSCOT", Int, true, "0"),
                  T("QTITENSINCONS", Int, true, "0")},
                 {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"},
                 {}});
    // IDMOTIVOINCONS: 'P' no unit price, 'Q' nothing available, 'B' product blocked.
    s << create({"INCONSCOTPED",
                 {V("CDFILIAL", 4, true), V("NRPEDCOLETA", 10, true), V("CDFORNECED", 21, true),
                  V("CDREGIAO", 3, true), V("CDPRODUTO", 10, true), V("CDMARCA", 5, true),
                  V("NRPEDIDOCOL", 10, true), V("IDMOTIVOINCONS", 1, true), V("DSMOTIVOINCONS", 60, true)},
                 {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA"},
                 {}});
    s << create({"HISTLISTAPRECO",
                 {T("NRSEQHIST", ColType::Serial, true), V("CDFILIAL", 4, true), V("NRLISTAPRECO", 10, true),
                  V("IDSTATUSLISPR", 1, true)},
                 {"NRSEQHIST"},
                 {I("IXHISTLISTAPRECO_LISTA", {"CDFILIAL", "NRLISTAPRECO", "IDSTATUSLISPR"})}});
    // Every status a list is given is recorded, whoever writes it.
    s << sql(QStringLiteral("INSERT INTO HISTLISTAPRECO (CDFILIAL, NRLISTAPRECO, IDSTATUSLISPR) "
                            "SELECT CDFILIAL, NRLISTAPRECO, IDSTATUSLISPR FROM LISTAPRECO"),
             QStringLiteral("INSERT INTO HISTLISTAPRECO (CDFILIAL, NRLISTAPRECO, IDSTATUSLISPR) "
                            "SELECT CDFILIAL, NRLISTAPRECO, IDSTATUSLISPR FROM LISTAPRECO"));
    s << sql(QStringLiteral("INSERT INTO HISTLISTAPRECO (CDFILIAL, NRLISTAPRECO, IDSTATUSLISPR) "
                            "SELECT CDFILIAL, NRLISTAPRECO, 'D' FROM LISTAPRECO WHERE IDJAFOIDEFIN = 'S' "
                            "AND IDSTATUSLISPR <> 'D'"),
             QStringLiteral("INSERT INTO HISTLISTAPRECO (CDFILIAL, NRLISTAPRECO, IDSTATUSLISPR) "
                            "SELECT CDFILIAL, NRLISTAPRECO, 'D' FROM LISTAPRECO WHERE IDJAFOIDEFIN = 'S' "
                            "AND IDSTATUSLISPR <> 'D'"));
    s << sql(
        QStringLiteral("CREATE TRIGGER TRLISTAPRECO_INS AFTER INSERT ON LISTAPRECO BEGIN "
                       "INSERT INTO HISTLISTAPRECO (CDFILIAL, NRLISTAPRECO, IDSTATUSLISPR) "
                       "VALUES (NEW.CDFILIAL, NEW.NRLISTAPRECO, NEW.IDSTATUSLISPR); END"),
        QStringLiteral("CREATE OR REPLACE FUNCTION FNHISTLISTAPRECO() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN INSERT INTO HISTLISTAPRECO (CDFILIAL, NRLISTAPRECO, IDSTATUSLISPR) "
                       "VALUES (NEW.CDFILIAL, NEW.NRLISTAPRECO, NEW.IDSTATUSLISPR); RETURN NEW; END $$"));
    s << sql(QStringLiteral("CREATE TRIGGER TRLISTAPRECO_UPD AFTER UPDATE OF IDSTATUSLISPR ON LISTAPRECO "
                            "WHEN NEW.IDSTATUSLISPR IS NOT OLD.IDSTATUSLISPR BEGIN "
                            "INSERT INTO HISTLISTAPRECO (CDFILIAL, NRLISTAPRECO, IDSTATUSLISPR) "
                            "VALUES (NEW.CDFILIAL, NEW.NRLISTAPRECO, NEW.IDSTATUSLISPR); END"),
             QStringLiteral("CREATE TRIGGER TRLISTAPRECO_INS AFTER INSERT ON LISTAPRECO FOR EACH ROW "
                            "EXECUTE FUNCTION FNHISTLISTAPRECO()"));
    s << sql({}, QStringLiteral("CREATE TRIGGER TRLISTAPRECO_UPD AFTER UPDATE OF IDSTATUSLISPR ON LISTAPRECO "
                                "FOR EACH ROW WHEN (NEW.IDSTATUSLISPR IS DISTINCT FROM OLD.IDSTATUSLISPR) "
                                "EXECUTE FUNCTION FNHISTLISTAPRECO()"));
    return m;
}

// Version 9: the methods that take lists of orders by number (without the branch) or of
// requests, the print lists of an order, the stale print lists and the last purchase of a product
// in a region (of any branch) are found through an index each.
Migration version9()
{
    Migration m;
    m.version = 9;
    m.description = QStringLiteral("índices dos pedidos por número e das listas de impressão por pedido");
    MigrationStep number;
    number.kind = MigrationStep::Kind::CreateIndex;
    number.table.name = QStringLiteral("PEDCOLETA");
    number.index = I("IXPEDCOLETA_NUMERO", {"NRPEDCOLETA", "CDFORNECED", "CDREGIAO"});
    MigrationStep request = number;
    request.index = I("IXPEDCOLETA_NRPEDIDO", {"NRPEDIDOCOL"});
    MigrationStep printed = number;
    printed.table.name = QStringLiteral("LISTAPEDIMP");
    printed.index = I("IXLISTAPEDIMP_PEDIDO", {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"});
    MigrationStep stale = printed;
    stale.index = I("IXLISTAPEDIMP_DATA", {"DTLISTAPED"});
    MigrationStep history;
    history.kind = MigrationStep::Kind::CreateIndex;
    history.table.name = QStringLiteral("HISTCOMPRA");
    history.index = I("IXHISTCOMPRA_PRODUTO", {"CDPRODUTO", "CDREGIAO", "DTHISTCOMPRA"});
    m.steps << number << request << printed << stale << history;
    return m;
}

// Version 10: the outbox's attempts: every resend of a failed notice with its channel ('S' the
// server's SMTP, 'M' the workstation's simple mail), its result ('E' sent, 'F' failed) and the
// failure text; who marked a notice resolved ('R') and when. The outbox is listed per central
// branch and period.
Migration version10()
{
    Migration m;
    m.version = 10;
    m.description = QStringLiteral("tentativas de reenvio da caixa de saída de e-mails");
    m.steps << create({"ERROEMAILTENT",
                       {T("NRSEQERRO", Int, true), T("NRTENTATIVA", Int, true), T("DTTENTATIVA", DtTm, true),
                        V("CDOPERADOR", 12), V("IDCANALEMAIL", 1, true), V("IDRESULTEMAIL", 1, true),
                        V("DSRETORNOEMAIL", 200)},
                       {"NRSEQERRO", "NRTENTATIVA"},
                       {}});
    for (const Column &c : {V("CDOPERRESOL", 12), T("DTRESOLERRO", DtTm)}) {
        MigrationStep s;
        s.kind = MigrationStep::Kind::AddColumn;
        s.table.name = QStringLiteral("ERROEMAILPEDCOL");
        s.column = c;
        m.steps << s;
    }
    MigrationStep central;
    central.kind = MigrationStep::Kind::CreateIndex;
    central.table.name = QStringLiteral("ERROEMAILPEDCOL");
    central.index = I("IXERROEMAILPEDCOL_FILIAL", {"CDFILIAL", "DTERROEMAIL"});
    m.steps << central;
    return m;
}

// Version 11: what every server of a group shares through the store. SESSAO holds the open
// sessions by the SHA-256 of their token (never the token), with the last use as seconds since
// the epoch; TENTLOGIN the failed logins per operator (and per client address) and until when
// they are refused; CHAVEREQ the writing calls done, by the operator's request key, with their
// answer, so that a call sent again is answered without being done twice.
Migration version11()
{
    Migration m;
    m.version = 11;
    m.description = QStringLiteral("sessões, tentativas de login e chaves de requisição no banco");
    m.steps << create({"SESSAO",
                       {V("IDSESSAO", 64, true), V("CDOPERADOR", 12, true), T("NRCRIACAO", Int, true),
                        T("NRULTUSO", Int, true)},
                       {"IDSESSAO"},
                       {I("IXSESSAO_ULTUSO", {"NRULTUSO"})}})
            << create({"TENTLOGIN",
                       {V("CDCHAVE", 80, true), T("NRFALHAS", Int, true, "0"),
                        T("NRULTFALHA", Int, true, "0"), T("NRBLOQUEIO", Int, true, "0")},
                       {"CDCHAVE"},
                       {}})
            << create({"CHAVEREQ",
                       {V("CDOPERADOR", 12, true), V("CDCHAVEREQ", 64, true), V("NMMETODO", 40, true),
                        T("NRGRAVACAO", Int, true), T("DSRESPOSTA", ColType::Text, true)},
                       {"CDOPERADOR", "CDCHAVEREQ"},
                       {I("IXCHAVEREQ_GRAVACAO", {"NRGRAVACAO"})}});
    return m;
}

const QList<Migration> &migrations()
{
    static const QList<Migration> all = {version1(), version2(),  version3(), version4(),
                                         version5(), version6(),  version7(), version8(),
                                         version9(), version10(), version11()};
    return all;
}

int latestSchemaVersion()
{
    return migrations().constLast().version;
}

const QList<Table> &currentTables()
{
    static const QList<Table> tables = [] {
        QList<Table> out;
        auto find = [&](const QString &name) -> Table & {
            for (Table &t : out)
                if (t.name == name)
                    return t;
            throw std::out_of_range("schema: no table " + name.toStdString());
        };
        for (const Migration &m : migrations())
            for (const MigrationStep &s : m.steps) {
                switch (s.kind) {
                case MigrationStep::Kind::CreateTable:
                    out << s.table;
                    break;
                case MigrationStep::Kind::AddColumn:
                    find(s.table.name).columns << s.column;
                    break;
                case MigrationStep::Kind::CreateIndex:
                    find(s.table.name).indexes << s.index;
                    break;
                case MigrationStep::Kind::Sql:
                    break;
                }
            }
        return out;
    }();
    return tables;
}

const Table &currentTable(const QString &name)
{
    for (const Table &t : currentTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    throw std::out_of_range("schema: no table " + name.toStdString());
}

QString columnSql(const Column &c, Dialect d)
{
    QString s = c.name + QLatin1Char(' ') + typeSql(c, d);
    if (c.notNull)
        s += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty())
        s += QStringLiteral(" DEFAULT ") + c.defaultValue;
    return s;
}

QString createTableSql(const Table &t, Dialect d)
{
    QStringList parts;
    bool serialKey = false;
    for (const Column &c : t.columns) {
        if (c.type == ColType::Serial && t.primaryKey == QStringList{c.name}) {
            // SQLite numbers an INTEGER PRIMARY KEY itself; PostgreSQL through the identity.
            parts << columnSql(c, d) + QStringLiteral(" PRIMARY KEY");
            serialKey = true;
        } else {
            parts << columnSql(c, d);
        }
    }
    if (!serialKey)
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(t.primaryKey.join(QStringLiteral(", ")));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, parts.join(QStringLiteral(", ")));
}

QString createIndexSql(const QString &table, const Index &i, Dialect)
{
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), i.name, table,
             i.columns.join(QStringLiteral(", ")));
}

int schemaVersion(const QSqlDatabase &db)
{
    const QStringList tables = db.tables();
    bool has = false;
    for (const QString &t : tables)
        if (t.compare(QLatin1String("SCHEMAVERSAO"), Qt::CaseInsensitive) == 0)
            has = true;
    if (!has)
        return 0;
    const QVariant v = scalar(db, QStringLiteral("SELECT MAX(NRVERSAO) FROM SCHEMAVERSAO"));
    return v.isNull() ? 0 : v.toInt();
}

int migrate(QSqlDatabase &db, Dialect d, int target)
{
    if (target <= 0 || target > latestSchemaVersion())
        target = latestSchemaVersion();
    if (d != Dialect::SQLite && d != Dialect::PostgreSQL)
        throw DbError("store: only SQLite and PostgreSQL stores can be migrated");
    Transaction tx(db);
    if (d == Dialect::PostgreSQL) {
        // Several server processes may open one database at the same time.
        execDirect(db, QStringLiteral("SELECT pg_advisory_xact_lock(3600036)"));
        execDirect(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SCHEMAVERSAO (NRVERSAO BIGINT NOT NULL "
                                      "PRIMARY KEY, DSVERSAO VARCHAR(200), DTAPLICACAO TIMESTAMP(0))"));
    } else {
        execDirect(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SCHEMAVERSAO (NRVERSAO INTEGER NOT NULL "
                                      "PRIMARY KEY, DSVERSAO VARCHAR(200), DTAPLICACAO TEXT)"));
    }
    const QVariant cur = scalar(db, QStringLiteral("SELECT MAX(NRVERSAO) FROM SCHEMAVERSAO"));
    const int current = cur.isNull() ? 0 : cur.toInt();
    if (current > latestSchemaVersion())
        throw DbError(QStringLiteral("store: the database has schema version %1, newer than this "
                                     "program's %2")
                          .arg(current)
                          .arg(latestSchemaVersion())
                          .toStdString());
    for (const Migration &m : migrations()) {
        if (m.version <= current || m.version > target)
            continue;
        for (const MigrationStep &s : m.steps) {
            switch (s.kind) {
            case MigrationStep::Kind::CreateTable:
                execDirect(db, createTableSql(s.table, d));
                for (const Index &i : s.table.indexes)
                    execDirect(db, createIndexSql(s.table.name, i, d));
                break;
            case MigrationStep::Kind::AddColumn:
                execDirect(
                    db,
                    QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(s.table.name, columnSql(s.column, d)));
                break;
            case MigrationStep::Kind::CreateIndex:
                execDirect(db, createIndexSql(s.table.name, s.index, d));
                break;
            case MigrationStep::Kind::Sql: {
                const QString text = d == Dialect::PostgreSQL ? s.postgresSql : s.sqliteSql;
                if (!text.isEmpty())
                    execDirect(db, text);
                break;
            }
            }
        }
        exec(db,
             QStringLiteral("INSERT INTO SCHEMAVERSAO (NRVERSAO, DSVERSAO, DTAPLICACAO) VALUES (:V, :D, :T)"),
             {{QStringLiteral(":V"), m.version},
              {QStringLiteral(":D"), m.description},
              {QStringLiteral(":T"), QDateTime::currentDateTime()}});
    }
    tx.commit();
    return std::max(current, target);
}

} // namespace sup::store
