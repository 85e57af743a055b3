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
    // The listed orders with their branch, found by their numbers' index.
    QList<QStringList> orders;
    {
        SqlBuilder k;
        QSqlQuery q =
            exec(ctx.db,
                 QStringLiteral("SELECT P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO FROM PEDCOLETA P "
                                "WHERE %1")
                     .arg(k.inRows(ctx.dialect,
                                   {QStringLiteral("P.NRPEDCOLETA"), QStringLiteral("P.CDFORNECED"),
                                    QStringLiteral("P.CDREGIAO")},
                                   orderRows)),
                 k.params());
        while (q.next())
            orders << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                  q.value(3).toString()};
    }
    if (orders.isEmpty())
        return out;

    // The listed orders' items of the listed products: I over ITPEDCOLETA. The orders drive the
    // item key's index; the products only filter (on SQLite "+" keeps them from becoming a
    // look-up of every order with every product).
    const QString product =
        ctx.dialect == Dialect::SQLite ? QStringLiteral("+%1.CDPRODUTO") : QStringLiteral("%1.CDPRODUTO");
    const auto itemsOfTheList = [&](SqlBuilder &b, const QString &i) {
        return QStringLiteral("%1 AND %2 IN %3")
            .arg(inOrderList(b, ctx.dialect, i, orders), product.arg(i), b.values(ctx.dialect, products));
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

    // Every item of those products in the listed orders of the region, one statement: the items
    // are listed first, and the update finds each by its key.
    QHash<QString, QString> quantityOf;
    for (const QStringList &g : quantities)
        quantityOf.insert(g.mid(0, 3).join(QChar(0)), g.at(3));
    QList<QStringList> items6;
    {
        SqlBuilder k;
        QSqlQuery i =
            exec(ctx.db,
                 QStringLiteral("SELECT I.CDFILIAL, I.NRPEDCOLETA, I.CDFORNECED, I.CDREGIAO, I.CDPRODUTO, "
                                "I.CDMARCA FROM ITPEDCOLETA I WHERE %1 AND NOT %2")
                     .arg(itemsOfTheList(k, QStringLiteral("I")), orderHasQuotation(QStringLiteral("I"))),
                 k.params());
        while (i.next()) {
            QStringList key;
            for (int c = 0; c < 6; ++c)
                key << i.value(c).toString();
            const auto qty =
                quantityOf.constFind(QStringList{key.at(0), key.at(3), key.at(4)}.join(QChar(0)));
            if (qty != quantityOf.constEnd())
                items6 << key + QStringList{*qty};
        }
    }
    if (items6.isEmpty())
        return out;
    SqlBuilder u;
    const char *real = ctx.dialect == Dialect::PostgreSQL ? "DOUBLE PRECISION" : "REAL";
    exec(ctx.db,
         QStringLiteral(
             "UPDATE ITPEDCOLETA SET QTPRODPEDCOL = CAST(K.K6 AS %1), QTACOMPRAR = CAST(K.K6 AS %1) "
             "FROM %2 K WHERE %3")
             .arg(QLatin1String(real), u.rows(ctx.dialect, items6, 7),
                  itemKeyMatch(QStringLiteral("ITPEDCOLETA"))),
         u.params());
    return out;
}

} // namespace

void registerGetQtdAComprar(MethodRegistry &r)
{
    r.add(QStringLiteral("GetQtdAComprar"), Access::Write, getQtdAComprar);
}

} // namespace sup::rdm
