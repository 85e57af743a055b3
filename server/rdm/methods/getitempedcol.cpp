// GetItemPedCol: the items of one collection order. Rules in docs/server-rules.md.
#include "rdm/lists.h"
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

namespace sup::rdm {

namespace {

// Lists the items of one order, each with the price the same supplier had for the same product and
// brand in the region's previous request. That request's number is looked up first, with one query
// or two, and then goes into the item query as a subselect. The lookup goes by branch and region
// and not by supplier, so a supplier without a matching item in that request gets 0 as previous
// price.
Variant getItemPedCol(CallContext &ctx)
{
    const QString fil = ctx.text(0), nrPed = ctx.text(1), forn = ctx.text(2), reg = ctx.text(3),
                  pedido = ctx.text(4);
    const ProductRange range = productRange(ctx.text(5), ctx.text(6));
    const QStringList letters = splitList(ctx.text(7));
    // The filter applies only when S is the sole letter; S together with others leaves the list
    // unfiltered.
    const bool negotiationOnly = letters == QStringList{QStringLiteral("S")};

    // The region's previous request: the greatest number below this one (a shorter number is
    // smaller, so unpadded numbers compare as numbers).
    QVariant previous;
    {
        // The order counts: the fallback query has no :P and takes just the first three entries,
        // so :P must stay last.
        const SqlParams params{{QStringLiteral(":F"), fil},
                               {QStringLiteral(":R"), reg},
                               {QStringLiteral(":L"), static_cast<int>(pedido.size())},
                               {QStringLiteral(":P"), pedido}};
        // Numbers of the same length first: the index on branch, region and request walks
        // back from this one to the previous.
        QSqlQuery q =
            exec(ctx.db,
                 QStringLiteral("SELECT NRPEDIDOCOL FROM PEDCOLETA WHERE CDFILIAL = :F AND CDREGIAO = :R AND "
                                "NRPEDIDOCOL < :P AND LENGTH(NRPEDIDOCOL) = :L "
                                "ORDER BY CDFILIAL DESC, CDREGIAO DESC, NRPEDIDOCOL DESC LIMIT 1"),
                 params);
        if (q.next()) {
            previous = q.value(0);
        } else {
            // Reached when no smaller number of the same length exists. For request 105 with 104
            // and 99 stored, the first query already finds 104; for request 100 with 99 and 98
            // stored, it finds nothing and this one gives 99.
            QSqlQuery s = exec(
                ctx.db,
                QStringLiteral("SELECT NRPEDIDOCOL FROM PEDCOLETA WHERE CDFILIAL = :F AND CDREGIAO = :R AND "
                               "LENGTH(NRPEDIDOCOL) < :L "
                               "ORDER BY LENGTH(NRPEDIDOCOL) DESC, NRPEDIDOCOL DESC LIMIT 1"),
                SqlParams(params.begin(), params.begin() + 3));
            if (s.next())
                previous = s.value(0);
        }
    }

    SqlBuilder b;
    // MAX keeps the subselect to a single value, as the previous request may hold the item in more
    // than one order. With no earlier request the column is simply the constant 0.
    const QString prevPrice =
        previous.isValid()
            ? QStringLiteral(
                  "COALESCE((SELECT MAX(A.VRITEMPEDCOL) FROM ITPEDCOLETA A WHERE A.CDFILIAL = I.CDFILIAL "
                  "AND A.CDREGIAO = I.CDREGIAO AND A.CDFORNECED = I.CDFORNECED AND A.CDPRODUTO = I.CDPRODUTO "
                  "AND A.CDMARCA = I.CDMARCA AND A.NRPEDIDOCOL = %1), 0)")
                  .arg(b.bind(previous.toString()))
            : QStringLiteral("0");
    QStringList w{QStringLiteral("I.CDFILIAL = %1").arg(b.bind(fil)),
                  QStringLiteral("I.NRPEDCOLETA = %1").arg(b.bind(nrPed)),
                  QStringLiteral("I.CDFORNECED = %1").arg(b.bind(forn)),
                  QStringLiteral("I.CDREGIAO = %1").arg(b.bind(reg)),
                  QStringLiteral("I.NRPEDIDOCOL = %1").arg(b.bind(pedido))};
    if (range.given())
        w << rangeCondition(b, QStringLiteral("PR"), range);
    if (negotiationOnly)
        w << QStringLiteral("I.IDITPEDPRIONEG = 'S'");

    DataPacket p;
    // The fields stand in the order of the SELECT columns; the ninth, VRANTITPEDCOL, takes the
    // previous price put in for %1.
    p.fields = {textField("CDPRODUTO", 10),    textField("CDMARCA", 5),        textField("NMPRODUTO", 50),
                textField("NMMARCA", 20),      floatField("QTPRODPEDCOL"),     floatField("VRITEMPEDCOL"),
                textField("IDSELELEILAO", 1),  floatField("QTDISPPRODMARC"),   floatField("VRANTITPEDCOL"),
                floatField("VRPRECOOBJETIVO"), textField("IDITPEDPRIONEG", 10)};
    // Items without a product record stay in the list and sort as if their name were empty; code
    // and brand then settle the order among equal names.
    QSqlQuery q =
        exec(ctx.db,
             QStringLiteral("SELECT I.CDPRODUTO, I.CDMARCA, RTRIM(PR.NMPRODUTO), M.NMMARCA, I.QTPRODPEDCOL, "
                            "I.VRITEMPEDCOL, I.IDSELELEILAO, I.QTDISPPRODMARC, %1, I.VRPRECOOBJETIVO, "
                            "I.IDITPEDPRIONEG "
                            "FROM ITPEDCOLETA I "
                            "LEFT JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO "
                            "LEFT JOIN MARCA M ON M.CDMARCA = I.CDMARCA "
                            "WHERE %2 "
                            "ORDER BY COALESCE(PR.NMPRODUTO, ''), I.CDPRODUTO, I.CDMARCA")
                 .arg(prevPrice, w.join(QStringLiteral(" AND "))),
             b.params());
    readRows(q, p);
    // RTRIM in the query cuts only trailing spaces, so leading ones go here. The check leaves a
    // value that is not text, such as a missing name, as it is.
    for (auto &row : p.rows)
        if (row[2].isString())
            row[2] = row[2].toString().trimmed();
    return p;
}

} // namespace

void registerGetItemPedCol(MethodRegistry &r)
{
    r.add(QStringLiteral("GetItemPedCol"), Access::Read, getItemPedCol);
}

} // namespace sup::rdm
