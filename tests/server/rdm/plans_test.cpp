// Every statement that a method taking keys or lists runs finds the rows of the store's big
// tables through an index, on both engines: each call of the table below runs on a store whose
// order tables hold thousands of rows with the planner's figures (ANALYZE), its statements are
// recorded as run (with their bound values), and the plan of each is read back (EXPLAIN QUERY
// PLAN on SQLite, EXPLAIN on PostgreSQL). A full scan of a big table fails the case, naming the
// statement.
//
// Why this means something on PostgreSQL: the planner picks a sequential scan whenever it costs
// less, so the key lists are short against the tables (a few orders of thousands, as a call's
// hundreds are of a store's hundred thousand), the planner knows the lists' lengths (bound
// arrays) and the tables' figures are fresh: reading a table whole then loses against the
// index whenever the statement lets the list drive one. A statement whose shape leaves no index to drive (a
// correlated EXISTS over the list, a join on columns no index begins with) still scans, however
// many rows there are. An index scan with no index condition reads the whole index and fails
// too.
#include "methodtest.h"

#include "core/packet.h"
#include "db/sql.h"
#include "rdm/lists.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>

using namespace sup;
using sup::test::Engine;
using sup::test::errorOf;

namespace {

// The tables that grow with the orders.
const QStringList kBig = {"PEDCOLETA",   "ITPEDCOLETA",  "OBSITPEDCOL",  "COLEPRECO",    "HISTCOMPRA",
                          "LISTAPEDIMP", "TOTPEDCOLREG", "COTPEDCOLETA", "INCONSCOTPED", "ERROEMAILPEDCOL"};

constexpr int kOrders = 6000, kItemsPerOrder = 12;

// Orders B000001.. of branch 0001, supplier F1 or F2, region 001 or 002, requests of ten orders,
// each with kItemsPerOrder items of products X01..; history, quotations, observations and print
// lists beside them.
void fillBig(const QSqlDatabase &db, Engine e)
{
    auto run = [&](const QString &sql) { execDirect(db, sql); };
    // A date where PostgreSQL cannot take its type from the column (the arms of a CASE).
    auto day = [&](const char *iso) {
        return (e == Engine::PostgreSQL ? QStringLiteral("DATE '%1'") : QStringLiteral("'%1'"))
            .arg(QLatin1String(iso));
    };
    const QString n =
        QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) ");
    const QString order = QStringLiteral("'B' || CAST(1000000 + I AS VARCHAR(10))");
    run(n.arg(kItemsPerOrder) +
        QStringLiteral(
            "INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE) SELECT 'X' || "
            "CAST(10 + I AS VARCHAR(10)), '09.001.' || CAST(1000 + I AS VARCHAR(10)), 'PRODUTO ' || "
            "CAST(I AS VARCHAR(10)), 'UN' FROM N"));
    run(n.arg(kOrders) +
        QStringLiteral(
            "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
            "DTPEDCOLETA, DTINIVALPEDCOL, DTFINVALPEDCOL, DTEXPIRAPEDCOL, IDSITUPEDCOLETA, CDCOMPRADOR, "
            "CDOPERADOR, CDLEILAO, IDSITUENVPEDMCD) SELECT '0001', %1, CASE WHEN I %% 2 = 0 THEN "
            "'F1' ELSE 'F2' END, CASE WHEN I %% 3 = 0 THEN '002' ELSE '001' END, 'R' || CAST(100000 + "
            "I / 10 AS VARCHAR(10)), '2026-10-30 08:30:00', '2026-11-02', '2026-11-08', "
            "'2026-11-02 18:00:00', 'NA', 'COMP1', 'OP1', 'L1', 'N' FROM N")
            .replace(QStringLiteral("%%"), QStringLiteral("%"))
            .arg(order));
    run(n.arg(kOrders * kItemsPerOrder) +
        QStringLiteral(
            "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
            "NRPEDIDOCOL, QTPRODPEDCOL, VRITEMPEDCOL, VRPRECOOBJETIVO) SELECT P.CDFILIAL, P.NRPEDCOLETA, "
            "P.CDFORNECED, P.CDREGIAO, 'X' || CAST(11 + (N.I - 1) %% %1 AS VARCHAR(10)), 'M1', "
            "P.NRPEDIDOCOL, 1, 2 + N.I %% 7, 3 FROM N JOIN PEDCOLETA P ON P.NRPEDCOLETA = 'B' || "
            "CAST(1000000 + 1 + (N.I - 1) / %1 AS VARCHAR(10))")
            .replace(QStringLiteral("%%"), QStringLiteral("%"))
            .arg(kItemsPerOrder));
    // Four days of history, ten thousand brands a day.
    run(n.arg(40000) +
        QStringLiteral(
            "INSERT INTO HISTCOMPRA (CDFILIAL, CDREGIAO, CDPRODUTO, CDMARCA, DTHISTCOMPRA, QTCOMPRADA) "
            "SELECT '0001', CASE WHEN I % 2 = 0 THEN '001' ELSE '002' END, 'X' || CAST(11 + I % %1 AS "
            "VARCHAR(10)), 'M' || CAST(I % 10000 AS VARCHAR(10)), CASE (I - 1) / 10000 WHEN 0 THEN %2 "
            "WHEN 1 THEN %3 WHEN 2 THEN %4 ELSE %5 END, 4 FROM N")
            .arg(kItemsPerOrder)
            .arg(day("2026-10-01"), day("2026-10-02"), day("2026-09-20"), day("2026-08-01")));
    // New orders and requests are numbered after the fixture's.
    run(QStringLiteral(
        "UPDATE NUMERADOR SET NRULTIMO = 100 WHERE NMNUMERADOR IN ('NRPEDCOLETA', 'NRPEDIDOCOL')"));
    for (const char *sql :
         {"INSERT INTO COLEPRECO (CDFILIAL, NRCOLEPRECO, NRPEDIDOCOL, NRPEDCOLETA, CDFORNECED, CDREGIAO, "
          "CDPRODUTO, CDMARCA, DTCOLEPRECO) SELECT I.CDFILIAL, SUBSTR(I.NRPEDCOLETA, 2) || "
          "SUBSTR(I.CDPRODUTO, 2), "
          "I.NRPEDIDOCOL, "
          "I.NRPEDCOLETA, I.CDFORNECED, I.CDREGIAO, I.CDPRODUTO, I.CDMARCA, '2026-11-03 10:00:00' FROM "
          "ITPEDCOLETA I "
          "WHERE I.NRPEDCOLETA LIKE 'B%' AND I.NRPEDCOLETA > 'B1003000'",
          "INSERT INTO OBSITPEDCOL (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
          "NRSEQOBS, "
          "NRPEDIDOCOL, DSOBSRENEGOCIA) SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
          "CDMARCA, 1, "
          "NRPEDIDOCOL, 'OBS' FROM ITPEDCOLETA WHERE NRPEDCOLETA LIKE 'B%'",
          "INSERT INTO LISTAPEDIMP (NRLISTAPED, CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
          "CDOPERADOR, DTLISTAPED) SELECT 'L' || NRPEDIDOCOL, CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, "
          "NRPEDIDOCOL, 'OP1', '2099-01-01 00:00:00' FROM PEDCOLETA WHERE NRPEDCOLETA LIKE 'B%'",
          "INSERT INTO COTPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, DTCOTPEDCOL) "
          "SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, '2026-11-03 10:00:00' FROM "
          "PEDCOLETA "
          "WHERE NRPEDCOLETA LIKE 'B%' AND NRPEDCOLETA > 'B1003000'",
          "INSERT INTO INCONSCOTPED (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
          "NRPEDIDOCOL, "
          "IDMOTIVOINCONS, DSMOTIVOINCONS) SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
          "CDMARCA, "
          "NRPEDIDOCOL, 'P', 'SEM PRECO' FROM ITPEDCOLETA WHERE NRPEDCOLETA LIKE 'B%' AND NRPEDCOLETA > "
          "'B1003000'"})
        run(QString::fromLatin1(sql));
    run(QStringLiteral("ANALYZE"));
}

QString bigOrder(int i)
{
    return QStringLiteral("B%1").arg(1000000 + i);
}

// An order list packet as the screens send it (IDMARCADO "S" for every row).
DataPacket orderList(const QList<QStringList> &orders)
{
    DataPacket p;
    for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL", "IDMARCADO"})
        p.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 21});
    for (const QStringList &o : orders) {
        QList<Variant> row;
        for (const QString &v : o)
            row << Variant(v);
        row << Variant(QStringLiteral("S"));
        p.rows.append(row);
    }
    return p;
}

// The stored keys (branch, number, supplier, region, request) of big orders first..last.
QList<QStringList> bigOrders(const QSqlDatabase &db, int first, int last)
{
    QSqlQuery q =
        exec(db,
             QStringLiteral("SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL FROM PEDCOLETA "
                            "WHERE NRPEDCOLETA >= :A AND NRPEDCOLETA <= :B ORDER BY NRPEDCOLETA"),
             {{QStringLiteral(":A"), bigOrder(first)}, {QStringLiteral(":B"), bigOrder(last)}});
    QList<QStringList> out;
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString(), q.value(4).toString()};
    return out;
}

// The "_A_B" list of one column of the orders.
QString listOf(const QList<QStringList> &orders, int column)
{
    QString out;
    for (const QStringList &o : orders)
        out += QLatin1Char('_') + o.at(column);
    return out;
}

// A change log of the order list: each order's mark from "N" to "S".
DataPacket markedDelta(const QList<QStringList> &orders)
{
    DataPacket d = orderList({});
    for (const QStringList &o : orders) {
        QList<Variant> row;
        for (const QString &v : o)
            row << Variant(v);
        d.rows.append(row + QList<Variant>{Variant(QStringLiteral("N"))});
        d.kinds << RowKind::Original;
        d.rows.append(row + QList<Variant>{Variant(QStringLiteral("S"))});
        d.kinds << RowKind::Modified;
    }
    return d;
}

// The names a statement gives each big table it reads (the table's own and its aliases).
QSet<QString> bigNames(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral(
        "\\b(?:FROM|JOIN|UPDATE|INTO)\\s+([A-Z_][A-Z0-9_]*)(?:\\s+(?:AS\\s+)?([A-Z][A-Z0-9_]*))?"));
    static const QSet<QString> notAlias = {"WHERE",  "SET",   "JOIN",  "ON",    "LEFT",
                                           "INNER",  "GROUP", "ORDER", "USING", "SELECT",
                                           "VALUES", "AND",   "CROSS", "UNION", "LIMIT"};
    QSet<QString> names;
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!kBig.contains(m.captured(1)))
            continue;
        names << m.captured(1);
        if (!m.captured(2).isEmpty() && !notAlias.contains(m.captured(2)))
            names << m.captured(2);
    }
    return names;
}

// What in a statement's plan reads a big table whole; empty when nothing does.
QStringList fullScans(const QSqlDatabase &db, Engine e, const StatementRecorder::Statement &s)
{
    QStringList out;
    if (e == Engine::SQLite) {
        const QSet<QString> names = bigNames(s.sql);
        QSqlQuery q = exec(db, QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params);
        static const QRegularExpression scan(QStringLiteral("^SCAN ([A-Za-z0-9_]+)"));
        while (q.next()) {
            const QString detail = q.value(3).toString();
            const auto m = scan.match(detail);
            if (m.hasMatch() && names.contains(m.captured(1)))
                out << detail;
        }
        return out;
    }
    QSqlQuery q = exec(db, QStringLiteral("EXPLAIN ") + s.sql, s.params);
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    static const QRegularExpression node(
        QStringLiteral("(Seq Scan|Index Scan|Index Only Scan)(?: using \\S+)? on (\\w+)"));
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = node.match(lines.at(i));
        if (!m.hasMatch() || !kBig.contains(m.captured(2).toUpper()))
            continue;
        if (m.captured(1) == QLatin1String("Seq Scan")) {
            out << lines.at(i).trimmed();
            continue;
        }
        // The node's own lines run up to the next node (a line that begins with "->").
        static const QRegularExpression next(QStringLiteral("^\\s*->"));
        bool cond = false;
        for (int j = i + 1; j < lines.size() && !next.match(lines.at(j)).hasMatch(); ++j)
            cond = cond || lines.at(j).contains(QLatin1String("Index Cond:"));
        if (!cond)
            out << lines.at(i).trimmed();
    }
    return out;
}

class PlanTest : public sup::test::MethodTest
{
protected:
    PlanTest() : MethodTest("plans") {}
    void fresh() override
    {
        MethodTest::fresh();
        if (fixture && fixture->ok())
            fillBig(db(), GetParam());
    }

    // Runs the call and checks the plan of each statement it ran; returns the call's result.
    Variant checked(const char *method, const QList<Variant> &args)
    {
        SCOPED_TRACE(method);
        QList<StatementRecorder::Statement> statements;
        Variant r;
        {
            StatementRecorder recorder;
            r = call(method, args);
            statements = recorder.take();
        }
        EXPECT_EQ(errorOf(r).toStdString(), "");
        int planned = 0;
        for (const auto &s : statements) {
            const QString head = s.sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
            if (!QStringList{"SELECT", "UPDATE", "DELETE", "INSERT", "WITH"}.contains(head) ||
                bigNames(s.sql).isEmpty())
                continue;
            ++planned;
            const QStringList scans = fullScans(db(), GetParam(), s);
            EXPECT_TRUE(scans.isEmpty())
                << method << " reads a big table whole:\n  " << scans.join("\n  ").toStdString()
                << "\nin: " << s.sql.toStdString();
        }
        EXPECT_GT(planned, 0) << method << " ran no statement on the order tables";
        return r;
    }
};

TEST_P(PlanTest, MethodsTakingListsSeekTheirRows)
{
    // Lists short against the tables, as a call's 300 orders are against a store of 100 000.
    const QList<QStringList> some = bigOrders(db(), 101, 108), others = bigOrders(db(), 201, 208),
                             quoted = bigOrders(db(), 4001, 4003);
    ASSERT_EQ(some.size(), 8);
    ASSERT_EQ(quoted.size(), 3);
    QString products;
    for (int i = 11; i < 11 + kItemsPerOrder; ++i)
        products += QStringLiteral("_X%1").arg(i);

    struct Case
    {
        const char *method;
        std::function<QList<Variant>()> args;
    };
    const Case cases[] = {
        {"GetPrecoObjetivo",
         [&] {
             return QList<Variant>{orderList(some), QStringLiteral("S")};
         }},
        {"GetPrecoObjetivo",
         [&] {
             return QList<Variant>{orderList(some), QStringLiteral("N")};
         }},
        {"AutomaticoPrecoObj",
         [&] {
             return QList<Variant>{10.0, QStringLiteral("09.001.1001"), QStringLiteral("09.001.1009"),
                                   orderList(some)};
         }},
        {"UpdItem",
         [&] {
             DataPacket d;
             d.fields = {FieldDef{QStringLiteral("CDPRODUTO"), FieldType::String, 10},
                         FieldDef{QStringLiteral("CDMARCA"), FieldType::String, 5},
                         FieldDef{QStringLiteral("VRPRECOOBJETIVO"), FieldType::Float, 0}};
             d.rows = {{Variant(QStringLiteral("X12")), Variant(QStringLiteral("M1")), Variant(3.3)},
                       {Variant(QStringLiteral("X12")), Variant(QStringLiteral("M1")), Variant(4.0)}};
             d.kinds = {RowKind::Original, RowKind::Modified};
             return QList<Variant>{orderList(some), d};
         }},
        {"GetQtdAComprar",
         [&] {
             return QList<Variant>{products,
                                   DateTime::fromDate(2026, 11, 2),
                                   DateTime::fromDate(2026, 11, 15),
                                   QStringLiteral("0001"),
                                   listOf(others, 3),
                                   listOf(others, 1),
                                   listOf(others, 2)};
         }},
        {"DuplicaPedido",
         [&] {
             return QList<Variant>{listOf(others.mid(0, 20), 4), DateTime::fromDate(2026, 11, 16),
                                   DateTime::fromDate(2026, 11, 22), DateTime::fromDate(2026, 11, 16)};
         }},
        {"GetListaPed", [&] { return QList<Variant>{orderList(some)}; }},
        {"SetRetSituNRece",
         [&] {
             return QList<Variant>{markedDelta(others.mid(0, 5)), DateTime::fromDate(2026, 11, 20)};
         }},
        {"SetDelPedColeta", [&] { return QList<Variant>{orderList(others)}; }},
        {"GetStringList",
         [&] {
             return QList<Variant>{orderList(some), QStringLiteral("S")};
         }},
        {"GetItemPedCol",
         [&] {
             const QStringList &o = some.at(0);
             return QList<Variant>{o.at(0), o.at(1),   o.at(2),   o.at(3),
                                   o.at(4), QString(), QString(), QStringLiteral("_A_R_N_S")};
         }},
        {"GetObsItmPedCol",
         [&] {
             const QStringList &o = some.at(0);
             return QList<Variant>{
                 o.at(0), o.at(1), o.at(2), o.at(3), QStringLiteral("X12"), QStringLiteral("M1")};
         }},
        {"SetGravaCotWeb",
         [&] {
             const QStringList &o = some.at(1);
             return QList<Variant>{o.at(0),
                                   o.at(1),
                                   o.at(3),
                                   o.at(2),
                                   qint64(45),
                                   qint64(46),
                                   QStringLiteral("N"),
                                   QStringLiteral("P")};
         }},
        {"SetObsItmPedCol",
         [&] {
             DataPacket d;
             for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO",
                                   "CDMARCA", "IDITPEDPRIONEG", "DSOBSRENEGOCIA"})
                 d.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 200});
             const QStringList &o = some.at(2);
             d.rows.append({Variant(o.at(0)), Variant(o.at(1)), Variant(o.at(2)), Variant(o.at(3)),
                            Variant(QStringLiteral("X13")), Variant(QStringLiteral("M1")),
                            Variant(QStringLiteral("S")), Variant(QStringLiteral("RENEGOCIAR"))});
             return QList<Variant>{d, QStringLiteral("OP1")};
         }},
        {"SetAltAnalise",
         [&] {
             DataPacket d;
             for (const char *f : {"CDFILIAL", "NRPEDCOLETA", "CDFORNITMAP", "CDREGITMAP", "CDPRODITMAP",
                                   "CDMARCITMAP", "DSJUSTITPEDCOL", "COCREGIAO", "COCFORNECED", "COCPRODUTO"})
                 d.fields.append(FieldDef{QString::fromLatin1(f), FieldType::String, 100});
             d.fields.append(FieldDef{QStringLiteral("PRECOUNIT"), FieldType::Float, 0});
             const QStringList &o = some.at(3);
             const double loaded =
                 scalar(db(),
                        QStringLiteral("SELECT VRITEMPEDCOL FROM ITPEDCOLETA WHERE NRPEDCOLETA = :N AND "
                                       "CDPRODUTO = 'X14'"),
                        {{QStringLiteral(":N"), o.at(1)}})
                     .toDouble();
             const QList<Variant> was{o.at(0),
                                      o.at(1),
                                      o.at(2),
                                      o.at(3),
                                      QStringLiteral("X14"),
                                      QStringLiteral("M1"),
                                      QString(),
                                      o.at(3),
                                      o.at(2),
                                      QStringLiteral("X14"),
                                      loaded};
             QList<Variant> now = was;
             now[6] = QStringLiteral("NEGOCIADO");
             now[10] = loaded + 1;
             d.rows = {was, now};
             d.kinds = {RowKind::Original, RowKind::Modified};
             return QList<Variant>{d, QStringLiteral("OP1"), QStringLiteral("Preço alterado")};
         }},
        {"DeleteLista", [&] { return QList<Variant>{QStringLiteral("LR100020")}; }},
        {"GetHistorico",
         [&] {
             return QList<Variant>{QStringLiteral("001"), QStringLiteral("F1"), QStringLiteral("X12")};
         }},
        {"GetHistoricoPreco",
         [&] {
             return QList<Variant>{QStringLiteral("001"), QStringLiteral("_F1_F2_F3"), QStringLiteral("X12"),
                                   QStringLiteral("M1")};
         }},
        // The orders of a week without the big ones, filtered by lists of suppliers and regions.
        {"GetPedColeta",
         [&] {
             const QString t = QStringLiteral("T"), f = QStringLiteral("F");
             return QList<Variant>{QStringLiteral("_F2_F3"),
                                   f,
                                   QStringLiteral("_002_003"),
                                   f,
                                   DateTime::fromDate(2026, 11, 9),
                                   DateTime::fromDate(2026, 11, 15),
                                   QStringLiteral("GN"),
                                   QStringLiteral("_A_R_N_S"),
                                   t,
                                   t,
                                   t,
                                   QString(),
                                   QString(),
                                   QStringLiteral("_SA_SR_SN_NA_NR_NN_SS")};
         }},
        {"GetColeta",
         [&] {
             const QString t = QStringLiteral("T");
             return QList<Variant>{QStringLiteral("0001"),
                                   QStringLiteral("_COMP2"),
                                   QStringLiteral("_002"),
                                   QStringLiteral("_F3"),
                                   DateTime::fromDate(2026, 11, 9),
                                   DateTime::fromDate(2026, 11, 15),
                                   t,
                                   QString(),
                                   QString(),
                                   QStringLiteral("_A_N_R_S"),
                                   qint64(1)};
         }},
    };
    for (const Case &c : cases)
        checked(c.method, c.args());
    // A list with a quoted order is refused before anything is deleted, after reading the orders.
    StatementRecorder recorder;
    EXPECT_NE(errorOf(call("SetDelPedColeta", {orderList(quoted)})), QString());
    for (const auto &s : recorder.take()) {
        if (!bigNames(s.sql).isEmpty()) {
            EXPECT_TRUE(fullScans(db(), GetParam(), s).isEmpty()) << s.sql.toStdString();
        }
    }
}

// The check itself: a correlated EXISTS over a bound key list, as the methods once wrote it,
// reads the items whole on both engines; the same condition as a row IN over the list does not.
TEST_P(PlanTest, TheCheckSeesAScanOverAKeyList)
{
    rdm::SqlBuilder b;
    const QList<QStringList> keys = {{"0001", "B1000101", "F2", "001"}};
    const QString list =
        b.rows(GetParam() == Engine::SQLite ? Dialect::SQLite : Dialect::PostgreSQL, keys, 4);
    const StatementRecorder::Statement correlated{
        QStringLiteral("SELECT I.CDPRODUTO FROM ITPEDCOLETA I WHERE EXISTS (SELECT 1 FROM %1 K WHERE K.K0 = "
                       "I.CDFILIAL AND K.K1 = I.NRPEDCOLETA AND K.K2 = I.CDFORNECED AND K.K3 = I.CDREGIAO)")
            .arg(list),
        b.params()};
    const Dialect d = GetParam() == Engine::SQLite ? Dialect::SQLite : Dialect::PostgreSQL;
    if (d == Dialect::SQLite) {
        EXPECT_FALSE(fullScans(db(), GetParam(), correlated).isEmpty());
    }
    rdm::SqlBuilder s;
    const StatementRecorder::Statement seeking{
        QStringLiteral("SELECT I.CDPRODUTO FROM ITPEDCOLETA I WHERE %1")
            .arg(s.inRows(d, {"I.CDFILIAL", "I.NRPEDCOLETA", "I.CDFORNECED", "I.CDREGIAO"}, keys)),
        s.params()};
    EXPECT_TRUE(fullScans(db(), GetParam(), seeking).isEmpty());
    // A filter on a column no index begins with reads the table whole.
    const StatementRecorder::Statement unindexed{
        QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE QTACOMPRAR = 1"), {}};
    EXPECT_FALSE(fullScans(db(), GetParam(), unindexed).isEmpty());
}

// A key table gives back every text as bound, whatever it holds (quotes, backslashes, the
// array and JSON punctuation, blanks, nothing, the word NULL).
TEST_P(PlanTest, KeyListsKeepTheirTexts)
{
    const Dialect d = GetParam() == Engine::SQLite ? Dialect::SQLite : Dialect::PostgreSQL;
    const QStringList texts = {"a\"b", "c\\d", "{x,y}", "[1]", " lado ", "", "NULL", "ação", "'", "\\\""};
    QList<QStringList> rows;
    for (qsizetype i = 0; i < texts.size(); ++i)
        rows << QStringList{texts.at(i), QString::number(i)};
    rdm::SqlBuilder b;
    QSqlQuery q =
        exec(db(), QStringLiteral("SELECT K.K0, K.K1 FROM %1 K").arg(b.rows(d, rows, 2)), b.params());
    QStringList back(texts.size());
    while (q.next())
        back[q.value(1).toInt()] = q.value(0).toString();
    EXPECT_EQ(back, texts);
    rdm::SqlBuilder v;
    QSqlQuery one = exec(db(), QStringLiteral("SELECT K.K0 FROM %1 K").arg(v.values(d, texts)), v.params());
    QStringList single;
    while (one.next())
        single << one.value(0).toString();
    std::sort(single.begin(), single.end());
    QStringList sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(single, sorted);
}

INSTANTIATE_TEST_SUITE_P(Engines, PlanTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(sup::test::engineName(info.param)); });

} // namespace
