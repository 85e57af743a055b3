// GetQtdAComprar: the quantity to buy per region and product of the listed orders, from the
// purchase history, stored in their items. Rules in docs/server-rules.md.
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/methods/quotation.h"
#include "rdm/packets.h"

#include "db/sql.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace sup::rdm {

namespace {

constexpr int kHistoryWeeks = 8;

// Weekly average over the window times the period's weeks, rounded up to a whole unit; a
// result within a millionth of a whole number is that number (sums of floats are not exact).
double quantityToBuy(double boughtInWindow, int periodWeeks)
{
    if (boughtInWindow <= 0)
        return 0;
    const double q = boughtInWindow / kHistoryWeeks * periodWeeks;
    const double near = std::round(q);
    if (std::abs(q - near) < 1e-6)
        return near;
    return std::ceil(q);
}

Variant getQtdAComprar(CallContext &ctx)
{
    const QStringList products = distinctValues(splitList(ctx.text(0)));
    const QDate ini = dayOf(ctx.arg(1)), fin = dayOf(ctx.arg(2));
    // The branch of the screen's last row: not a filter, since the list may hold the orders of
    // several central branches; order numbers are the store's own.
    (void)ctx.text(3);
    const QStringList regions = splitList(ctx.text(4)), numbers = splitList(ctx.text(5)),
                      suppliers = splitList(ctx.text(6));
    if (regions.size() != numbers.size() || regions.size() != suppliers.size())
        throw RuleError(QStringLiteral(
            "As listas de regiões, pedidos e fornecedores não têm o mesmo número de valores."));
    if (!ini.isValid() || !fin.isValid())
        throw RuleError(QStringLiteral("As datas do período devem ser informadas."));
    if (fin < ini)
        throw RuleError(QStringLiteral("A data final do período é anterior à inicial."));
    const int periodWeeks = static_cast<int>((ini.daysTo(fin) + 1 + 6) / 7);

    DataPacket out;
    out.fields = {textField("CDREGIAO", 3), textField("CDPRODUTO", 10), floatField("QTACOMPRAR"),
                  textField("NRPEDCOTADOS", 2000)};
    QList<QStringList> orderRows;
    {
        QSet<QString> seen;
        for (qsizetype i = 0; i < regions.size(); ++i) {
            const QStringList key{numbers.at(i), suppliers.at(i), regions.at(i)};
            if (firstSeen(seen, key))
                orderRows << key;
        }
    }
    if (orderRows.isEmpty() || products.isEmpty())
        return out;

    // The listed orders' items of the listed products: I over ITPEDCOLETA.
    const auto itemsOfTheList = [&](SqlBuilder &b, const QString &i) {
        return QStringLiteral(
                   "EXISTS (SELECT 1 FROM %2 K WHERE K.K0 = %1.NRPEDCOLETA AND K.K1 = %1.CDFORNECED AND "
                   "K.K2 = %1.CDREGIAO) AND %1.CDPRODUTO IN %3")
            .arg(i, b.rows(ctx.dialect, orderRows, 3), b.values(ctx.dialect, products));
    };

    // Branch, region and product of the listed items with the history of the window (each
    // order's own branch), one statement.
    SqlBuilder b;
    const QString items = itemsOfTheList(b, QStringLiteral("I"));
    const QString from = b.bind(ini.addDays(-7 * kHistoryWeeks)), to = b.bind(ini.addDays(-1));
    QSqlQuery q =
        exec(ctx.db,
             QStringLiteral(
                 "SELECT X.CDFILIAL, X.CDREGIAO, X.CDPRODUTO, (SELECT SUM(H.QTCOMPRADA) FROM HISTCOMPRA H "
                 "WHERE H.CDFILIAL = X.CDFILIAL AND H.CDREGIAO = X.CDREGIAO AND H.CDPRODUTO = X.CDPRODUTO "
                 "AND H.DTHISTCOMPRA >= %2 AND H.DTHISTCOMPRA <= %3) "
                 "FROM (SELECT DISTINCT I.CDFILIAL, I.CDREGIAO, I.CDPRODUTO FROM ITPEDCOLETA I WHERE %1) X "
                 "ORDER BY X.CDREGIAO, X.CDPRODUTO, X.CDFILIAL")
                 .arg(items, from, to),
             b.params());
    // The listed orders with a quotation, per branch, region and product: their items were
    // quoted with the quantity they had, so they are left as they are and named in the answer.
    QHash<QString, QString> leftAlone;
    {
        SqlBuilder c;
        QSqlQuery l =
            exec(ctx.db,
                 QStringLiteral("SELECT DISTINCT I.CDFILIAL, I.CDREGIAO, I.CDPRODUTO, I.NRPEDCOLETA "
                                "FROM ITPEDCOLETA I WHERE %1 AND %2 ORDER BY 4")
                     .arg(itemsOfTheList(c, QStringLiteral("I")), orderHasQuotation(QStringLiteral("I"))),
                 c.params());
        while (l.next())
            leftAlone[QStringList{l.value(0).toString(), l.value(1).toString(), l.value(2).toString()}.join(
                QChar(0))] += QLatin1Char('_') + l.value(3).toString();
    }
    QList<QStringList> quantities;
    while (q.next()) {
        const double qty = quantityToBuy(q.value(3).isNull() ? 0.0 : q.value(3).toDouble(), periodWeeks);
        const QStringList group{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        out.rows.append({Variant(group.at(1)), Variant(group.at(2)), Variant(qty),
                         Variant(leftAlone.value(group.join(QChar(0))))});
        // Without history in the window there is nothing to go by: the items keep their quantity.
        if (!q.value(3).isNull())
            quantities << group + QStringList{QString::number(qty, 'g', 17)};
    }
    if (quantities.isEmpty())
        return out;

    // Every item of those products in the listed orders of the region, one statement.
    SqlBuilder u;
    const QString where = itemsOfTheList(u, QStringLiteral("ITPEDCOLETA")) + QStringLiteral(" AND NOT ") +
                          orderHasQuotation(QStringLiteral("ITPEDCOLETA"));
    // Each column gets its own copy of the quantities: a placeholder is bound once.
    const auto value = [&] {
        return QStringLiteral(
                   "(SELECT CAST(Q.K3 AS DOUBLE PRECISION) FROM %1 Q WHERE Q.K0 = ITPEDCOLETA.CDFILIAL "
                   "AND Q.K1 = ITPEDCOLETA.CDREGIAO AND Q.K2 = ITPEDCOLETA.CDPRODUTO)")
            .arg(u.rows(ctx.dialect, quantities, 4));
    };
    const QString qt = value(), qa = value();
    // Only the groups with a quantity (not those without history).
    const QString computed =
        QStringLiteral("EXISTS (SELECT 1 FROM %1 Q WHERE Q.K0 = ITPEDCOLETA.CDFILIAL AND "
                       "Q.K1 = ITPEDCOLETA.CDREGIAO AND Q.K2 = ITPEDCOLETA.CDPRODUTO)")
            .arg(u.rows(ctx.dialect, quantities, 4));
    exec(ctx.db,
         QStringLiteral("UPDATE ITPEDCOLETA SET QTPRODPEDCOL = %1, QTACOMPRAR = %2 WHERE %3 AND %4")
             .arg(qt, qa, where, computed),
         u.params());
    return out;
}

} // namespace

void registerGetQtdAComprar(MethodRegistry &r)
{
    r.add(QStringLiteral("GetQtdAComprar"), Access::Write, getQtdAComprar);
}

} // namespace sup::rdm
