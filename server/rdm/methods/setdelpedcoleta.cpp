// SetDelPedColeta: deletes the listed collection orders with their items, observations and
// print-list entries, or nothing when one of them has a quotation. Rules in
// docs/server-rules.md.
#include "rdm/locks.h"
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/methods/quotation.h"
#include "rdm/packets.h"

#include "db/sql.h"

#include <QSet>

namespace sup::rdm {

namespace {

Variant setDelPedColeta(CallContext &ctx)
{
    const DataPacket &p = ctx.arg(0).toPacket();
    // The answer is a packet, which the screen's result check expects: the orders deleted.
    DataPacket out;
    out.fields = {textField("CDFILIAL", 4), textField("NRPEDCOLETA", 10), textField("CDFORNECED", 21),
                  textField("CDREGIAO", 3), textField("NRPEDIDOCOL", 10)};
    const int fFil = requiredField(p, "CDFILIAL"), fNr = requiredField(p, "NRPEDCOLETA"),
              fForn = requiredField(p, "CDFORNECED"), fReg = requiredField(p, "CDREGIAO"),
              fPed = requiredField(p, "NRPEDIDOCOL");

    // The orders as stored: a row whose request is not the order's names no order.
    QList<QStringList> rows;
    QSet<QString> seen;
    for (int r = 0; r < p.rowCount(); ++r) {
        if (!currentRow(p, r))
            continue;
        const QList<Variant> &row = p.rows.at(r);
        const QStringList key{row.at(fFil).toString(), row.at(fNr).toString(), row.at(fForn).toString(),
                              row.at(fReg).toString(), row.at(fPed).toString()};
        if (firstSeen(seen, key))
            rows << key;
    }
    if (rows.isEmpty())
        return out;
    if (rows.size() > 20000)
        throw RuleError(QStringLiteral("Pedidos demais para excluir de uma vez (máximo 20000)."));

    // Whether an order has a quotation decides; a quotation begun meanwhile waits for this call.
    lockOrders(ctx.db, ctx.dialect, rows);
    SqlBuilder found;
    const QString given = found.rows(ctx.dialect, rows, 5);
    QList<QStringList> orders;
    {
        QSqlQuery q =
            exec(ctx.db,
                 QStringLiteral("SELECT P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO, P.NRPEDIDOCOL, "
                                "CASE WHEN %2 THEN 1 ELSE 0 END "
                                "FROM PEDCOLETA P JOIN %1 K ON K.K0 = P.CDFILIAL AND K.K1 = P.NRPEDCOLETA "
                                "AND K.K2 = P.CDFORNECED AND K.K3 = P.CDREGIAO AND K.K4 = P.NRPEDIDOCOL "
                                "ORDER BY P.CDFILIAL, P.NRPEDIDOCOL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO")
                     .arg(given, orderHasQuotation(QStringLiteral("P"))),
                 found.params());
        QStringList firstQuoted;
        int quoted = 0;
        while (q.next()) {
            const QStringList key{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                  q.value(3).toString()};
            if (q.value(5).toInt() != 0) {
                if (quoted++ == 0)
                    firstQuoted = key + QStringList{q.value(4).toString()};
                continue;
            }
            orders << key;
            out.rows.append({Variant(key.at(0)), Variant(key.at(1)), Variant(key.at(2)), Variant(key.at(3)),
                             Variant(q.value(4).toString())});
        }
        if (quoted > 0) {
            QString text =
                QStringLiteral("O pedido de coleta %1 (pedido %2, fornecedor %3, região %4) já tem cotação "
                               "gerada e não pode ser excluído")
                    .arg(firstQuoted.at(1), firstQuoted.at(4), firstQuoted.at(2), firstQuoted.at(3));
            if (quoted > 1)
                text += QStringLiteral(" (e mais %1 pedido(s) com cotação)").arg(quoted - 1);
            throw RuleError(text + QStringLiteral("; nenhum pedido foi excluído."));
        }
    }
    if (orders.isEmpty())
        return out;

    // The deletes change the request totals row by row; they are taken in key order first.
    lockOrderTotals(ctx.db, ctx.dialect, orders);
    // One statement per table, children first.
    for (const char *table : {"OBSITPEDCOL", "ITPEDCOLETA", "LISTAPEDIMP", "PEDCOLETA"}) {
        SqlBuilder b;
        exec(ctx.db,
             QStringLiteral("DELETE FROM %1 WHERE %2")
                 .arg(QLatin1String(table), inOrderList(b, ctx.dialect, QLatin1String(table), orders)),
             b.params());
    }
    return out;
}

} // namespace

void registerSetDelPedColeta(MethodRegistry &r)
{
    r.add(QStringLiteral("SetDelPedColeta"), Access::Write, setDelPedColeta);
}

} // namespace sup::rdm
