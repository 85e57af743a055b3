// GetPrecoObjetivo, UpdItem and AutomaticoPrecoObj: the target prices of the marked orders'
// items, shown per product (and brand), changed by the buyer or adjusted by a percentage. Rules
// in docs/server-rules.md ("Target prices").
#include "rdm/locks.h"
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

#include <QLocale>
#include <QSet>
#include <cmath>

namespace sup::rdm {

namespace {

// The marked orders of the order list packet (IDMARCADO "S"), each once.
QList<QStringList> markedOrders(const DataPacket &p)
{
    const int fFil = requiredField(p, "CDFILIAL"), fNr = requiredField(p, "NRPEDCOLETA"),
              fForn = requiredField(p, "CDFORNECED"), fReg = requiredField(p, "CDREGIAO"),
              fMark = requiredField(p, "IDMARCADO");
    // Each key is branch, order number, supplier and region, the sequence in which the callers
    // hand it to the lock and to the order conditions.
    QList<QStringList> out;
    QSet<QString> seen;
    for (int r = 0; r < p.rowCount(); ++r) {
        if (!currentRow(p, r))
            continue;
        const QList<Variant> &row = p.rows.at(r);
        if (row.at(fMark).toString().trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) != 0)
            continue;
        const QStringList key{row.at(fFil).toString(), row.at(fNr).toString(), row.at(fForn).toString(),
                              row.at(fReg).toString()};
        if (firstSeen(seen, key))
            out << key;
    }
    // The limit counts distinct orders, after repeats and unmarked rows are gone: 20000 pass and
    // 20001 are refused.
    if (out.size() > 20000)
        throw RuleError(QStringLiteral("Pedidos marcados demais de uma vez (máximo 20000)."));
    return out;
}

// Item alias i belongs to one of the orders (bound anew at each use).
QString inOrders(SqlBuilder &b, Dialect d, const QList<QStringList> &orders, const QString &i)
{
    return inOrderList(b, d, i, orders);
}

bool consideraMarca(const QString &choice)
{
    // Any other choice, a blank one included, groups by product alone.
    return choice.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

DataPacket precoObjetivoPacket()
{
    DataPacket p;
    // getPrecoObjetivo appends its cells by position, so a field moved here must move there too.
    p.fields = {textField("CDARVPROD", 20),    textField("NMPRODUTO", 50), textField("CDPRODUTO", 10),
                textField("CDMARCA", 5),       textField("NMMARCA", 20),   floatField("VRPRECOOBJETIVO"),
                textField("IDITPEDPRIONEG", 1)};
    return p;
}

// The answer of UpdItem and AutomaticoPrecoObj: one row with the number of items written.
DataPacket countPacket(int n)
{
    DataPacket p;
    p.fields = {integerField("QTITENS")};
    p.rows.append({Variant(n)});
    return p;
}

// Works in two steps: it first stores a target price for items that have none, then reads the
// groups, so the prices shown are those in the database. UpdItem later checks the loaded price
// against the same stored values.
Variant getPrecoObjetivo(CallContext &ctx)
{
    const QList<QStringList> orders = markedOrders(ctx.arg(0).toPacket());
    const bool porMarca = consideraMarca(ctx.text(1));
    DataPacket out = precoObjetivoPacket();
    if (orders.isEmpty())
        return out;
    // The read fills in missing prices, so it takes the same lock as the two methods that write
    // them.
    lockOrders(ctx.db, ctx.dialect, orders);

    // Items without a target price get the group's lowest unit price above 0: the groups' lows
    // read once through the orders' keys, and the items, found by the same keys, look their
    // group up in them (on SQLite "+" keeps the planner from looking every order up again for
    // each group instead).
    {
        // Example: three items of a group cost 12, 10 and 0. The low is 10, as the 0 is left out,
        // and each of the three gets target 10 if it had none; one that already had 11 keeps it. A
        // group without a unit price above 0 has no row in L, so its items stay without a target.
        SqlBuilder b;
        const QString group =
            porMarca ? QStringLiteral("X.CDPRODUTO, X.CDMARCA") : QStringLiteral("X.CDPRODUTO");
        const QString plus = ctx.dialect == Dialect::SQLite ? QStringLiteral("+") : QString();
        QString sameGroup = QStringLiteral("L.CDPRODUTO = %1ITPEDCOLETA.CDPRODUTO").arg(plus);
        if (porMarca)
            sameGroup += QStringLiteral(" AND L.CDMARCA = %1ITPEDCOLETA.CDMARCA").arg(plus);
        const QString lows = QStringLiteral("SELECT %1, MIN(X.VRITEMPEDCOL) AS VR FROM ITPEDCOLETA X WHERE "
                                            "X.VRITEMPEDCOL > 0 AND %2 GROUP BY %1")
                                 .arg(group, inOrders(b, ctx.dialect, orders, QStringLiteral("X")));
        // The subquery and the outer condition belong to one statement, so both bind their orders
        // through the same builder.
        exec(
            ctx.db,
            QStringLiteral("UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = L.VR FROM (%1) L WHERE %2 AND "
                           "(ITPEDCOLETA.VRPRECOOBJETIVO IS NULL OR ITPEDCOLETA.VRPRECOOBJETIVO <= 0) AND %3")
                .arg(lows, sameGroup, inOrders(b, ctx.dialect, orders, QStringLiteral("ITPEDCOLETA"))),
            b.params());
    }

    SqlBuilder b;
    // Without grouping by brand, a product found under a single brand still shows it, and one
    // found under several shows an empty brand. UpdItem takes an empty brand to mean all brands of
    // the product, so either form leads back to the same items.
    const QString brand = porMarca ? QStringLiteral("I.CDMARCA")
                                   : QStringLiteral("CASE WHEN MIN(I.CDMARCA) = MAX(I.CDMARCA) THEN "
                                                    "MIN(I.CDMARCA) ELSE '' END");
    const QString groupBy =
        porMarca ? QStringLiteral("I.CDPRODUTO, I.CDMARCA") : QStringLiteral("I.CDPRODUTO");
    // A group shows its lowest target above 0, and counts as in negotiation if at least one of its
    // items is. The LEFT JOINs keep groups whose product or brand has no master row, among them
    // those with the empty brand.
    QSqlQuery q =
        exec(ctx.db,
             QStringLiteral(
                 "SELECT COALESCE(PR.CDARVPROD, ''), COALESCE(PR.NMPRODUTO, ''), G.CDPRODUTO, G.CDMARCA, "
                 "COALESCE(M.NMMARCA, ''), G.VR, G.NEG FROM (SELECT I.CDPRODUTO AS CDPRODUTO, %1 AS "
                 "CDMARCA, MIN(CASE WHEN I.VRPRECOOBJETIVO > 0 THEN I.VRPRECOOBJETIVO END) AS VR, "
                 "MAX(CASE WHEN I.IDITPEDPRIONEG = 'S' THEN 1 ELSE 0 END) AS NEG FROM ITPEDCOLETA I "
                 "WHERE %2 GROUP BY %3) G LEFT JOIN PRODUTO PR ON PR.CDPRODUTO = G.CDPRODUTO "
                 "LEFT JOIN MARCA M ON M.CDMARCA = G.CDMARCA ORDER BY COALESCE(PR.NMPRODUTO, ''), "
                 "COALESCE(PR.CDARVPROD, ''), COALESCE(M.NMMARCA, ''), G.CDMARCA")
                 .arg(brand, inOrders(b, ctx.dialect, orders, QStringLiteral("I")), groupBy),
             b.params());
    while (q.next()) {
        const QVariant vr = q.value(5);
        // The names are cut to the sizes declared in precoObjetivoPacket. The product name is
        // trimmed after the cut, so a cut that falls on a space leaves no trailing blank.
        out.rows.append({Variant(q.value(0).toString()), Variant(q.value(1).toString().left(50).trimmed()),
                         Variant(q.value(2).toString()), Variant(q.value(3).toString()),
                         Variant(q.value(4).toString().left(20)),
                         vr.isNull() ? Variant() : Variant(vr.toDouble()),
                         Variant(q.value(6).toInt() != 0 ? QStringLiteral("S") : QStringLiteral("N"))});
    }
    return out;
}

bool samePrice(const Variant &a, const Variant &b)
{
    // A missing price equals only another missing price, not 0. The tolerance absorbs
    // floating-point noise and is far below 0.00001, the smallest step of a price with 5 decimals.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return std::fabs(a.toDouble() - b.toDouble()) < 1e-9;
}

// A delta cell as a price: null stays null (an emptied price).
Variant priceOf(const Variant &v)
{
    return v.isNull() ? Variant() : v;
}

// For each changed row it checks the new price, compares the loaded price with the stored one, and
// only then writes the new price to the group's items in the marked orders.
Variant updItem(CallContext &ctx)
{
    const QList<QStringList> orders = markedOrders(ctx.arg(0).toPacket());
    const DataPacket &d = ctx.arg(1).toPacket();
    const int fProd = requiredField(d, "CDPRODUTO"), fMarca = requiredField(d, "CDMARCA"),
              fPreco = requiredField(d, "VRPRECOOBJETIVO");
    // The stored target prices are checked against the loaded ones before they are written.
    lockOrders(ctx.db, ctx.dialect, orders);
    int changed = 0;
    DeltaVisit visit;
    visit.rowName = QStringLiteral("preço objetivo");
    visit.refusal = QStringLiteral("As linhas de preço objetivo não podem ser incluídas nem excluídas.");
    visit.changed = [&](const QList<Variant> &before, const QList<Variant> &after) {
        const Variant oldPrice = priceOf(before.at(fPreco)), newPrice = priceOf(after.at(fPreco));
        // A row changed in other fields alone writes nothing, as the price is the only field taken
        // from the delta.
        if (samePrice(oldPrice, newPrice))
            return;
        // A null price passes and clears the target; 0 and negatives do not. The negated
        // comparison also catches NaN, which "<= 0" would let through.
        if (!newPrice.isNull() && !(newPrice.toDouble() > 0))
            throw RuleError(QStringLiteral("Preço Objetivo deve ser maior que zero."));
        if (orders.isEmpty())
            return;
        // The group is identified by the loaded values, not the edited ones.
        const QString produto = before.at(fProd).toString(), marca = before.at(fMarca).toString().trimmed();

        SqlBuilder g;
        QString group = QStringLiteral("I.CDPRODUTO = %1").arg(g.bind(produto));
        if (!marca.isEmpty())
            group += QStringLiteral(" AND I.CDMARCA = %1").arg(g.bind(marca));
        const QString where =
            group + QStringLiteral(" AND ") + inOrders(g, ctx.dialect, orders, QStringLiteral("I"));
        // This is the same minimum that getPrecoObjetivo showed, so it can be compared with the
        // loaded price. If the screen loaded 10 and an item of the group has since been set to 9,
        // the minimum is 9 and the row is refused as stale.
        QSqlQuery now =
            exec(ctx.db,
                 QStringLiteral("SELECT MIN(CASE WHEN I.VRPRECOOBJETIVO > 0 THEN I.VRPRECOOBJETIVO END), "
                                "COUNT(*) FROM ITPEDCOLETA I WHERE %1")
                     .arg(where),
                 g.params());
        // An aggregate without GROUP BY returns one row even when no item matches.
        now.next();
        const Variant stored = now.value(0).isNull() ? Variant() : Variant(now.value(0).toDouble());
        // The count has its own test because a group that has vanished also gives a null minimum,
        // which would pass as equal to a loaded price that was empty.
        if (now.value(1).toInt() == 0 || !samePrice(stored, oldPrice))
            refuseStale(visit.rowName, {QStringLiteral("CDPRODUTO"), QStringLiteral("CDMARCA")},
                        {produto, marca});

        SqlBuilder u;
        const QString value = newPrice.isNull() ? QStringLiteral("NULL") : u.bind(newPrice.toDouble());
        QString target = QStringLiteral("ITPEDCOLETA.CDPRODUTO = %1").arg(u.bind(produto));
        if (!marca.isEmpty())
            target += QStringLiteral(" AND ITPEDCOLETA.CDMARCA = %1").arg(u.bind(marca));
        // The new price goes to the whole group, not just to the item that had the minimum: items
        // at 10 and 12 are shown as 10, and entering 11 sets both to 11.
        QSqlQuery w =
            exec(ctx.db,
                 QStringLiteral("UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = %1 WHERE %2 AND %3")
                     .arg(value, target, inOrders(u, ctx.dialect, orders, QStringLiteral("ITPEDCOLETA"))),
                 u.params());
        // Adds up items, not edited rows: one row covering three items adds 3.
        changed += w.numRowsAffected();
    };
    forEachChange(d, visit);
    return countPacket(changed);
}

// The largest price a price field holds: 10 integer and 5 decimal digits, as the price dialogs
// accept.
constexpr double kMaxPrice = 9999999999.99999;

// The percentage of a refusal as the buyer gave it: at least the 3 decimals of the screen's
// edit, more when it has more ("-99,9999", not a rounded "-100,000").
QString percentText(double percent)
{
    // From this size on, fixed notation would be a long run of digits, so the exponent form is
    // used: 1e20 reads "1e+20".
    if (std::fabs(percent) >= 1e15)
        return QString::number(percent, 'g', QLocale::FloatingPointShortest)
            .replace(QLatin1Char('.'), QLatin1Char(','));
    // The shortest form has just enough digits to read back as the same number. 10 gives "10",
    // which has no decimals and is redone as "10,000"; -99.9999 has four and stays "-99,9999".
    QString t = QString::number(percent, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const qsizetype decimals = dot < 0 ? 0 : t.size() - dot - 1;
    if (decimals < 3)
        t = QString::number(percent, 'f', 3);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Computes all new prices first and writes them in one statement at the end, so one item that
// breaks a limit stops the adjustment before a price is written.
Variant automaticoPrecoObj(CallContext &ctx)
{
    const double percent = ctx.arg(0).toDouble();
    if (!std::isfinite(percent))
        throw RuleError(QStringLiteral("Reajuste inválido."));
    const ProductRange range = productRange(ctx.text(1), ctx.text(2));
    const QList<QStringList> orders = markedOrders(ctx.arg(3).toPacket());
    if (orders.isEmpty())
        return countPacket(0);
    // The adjustment applies to the prices as the previous writer left them.
    lockOrders(ctx.db, ctx.dialect, orders);
    // 10 gives a factor of 1.1 and -25 gives 0.75. At -100 or below the factor is 0 or less, which
    // the check on each new price refuses.
    const double factor = 1.0 + percent / 100.0;

    SqlBuilder b;
    // Only items that already have a target price are adjusted; an item without one has nothing to
    // apply the percentage to and stays empty.
    QString where =
        QStringLiteral("I.VRPRECOOBJETIVO > 0 AND ") + inOrders(b, ctx.dialect, orders, QStringLiteral("I"));
    const QString inRange = rangeCondition(b, QStringLiteral("PR"), range);
    if (!inRange.isEmpty())
        where += QStringLiteral(" AND ") + inRange;
    // The join supplies the product columns for the range condition. As an inner join it also
    // leaves out items whose product is not in PRODUTO.
    QSqlQuery q =
        exec(ctx.db,
             QStringLiteral("SELECT I.CDFILIAL, I.NRPEDCOLETA, I.CDFORNECED, I.CDREGIAO, I.CDPRODUTO, "
                            "I.CDMARCA, I.VRPRECOOBJETIVO FROM ITPEDCOLETA I JOIN PRODUTO PR ON "
                            "PR.CDPRODUTO = I.CDPRODUTO WHERE %1")
                 .arg(where),
             b.params());
    QList<QStringList> rows;
    while (q.next()) {
        const double current = q.value(6).toDouble();
        // Rounds to the 5 decimals a price holds: 12.34567 raised by 10 % is 13.580237 and becomes
        // 13.58024.
        const double adjusted = std::round(current * factor * 1e5) / 1e5;
        // The test is on the rounded price, so a tiny one can fail with a percentage above -100:
        // 0.00001 lowered by 60 % rounds to 0.
        if (!(adjusted > 0))
            throw RuleError(
                QStringLiteral("O reajuste de %1% deixaria o preço objetivo igual a zero ou negativo; "
                               "nada foi alterado.")
                    .arg(percentText(percent)));
        // Not finite, or more than a price field holds.
        if (!(adjusted <= kMaxPrice))
            throw RuleError(QStringLiteral("O reajuste de %1% deixaria o preço objetivo acima de "
                                           "9.999.999.999,99999; nada foi alterado.")
                                .arg(percentText(percent)));
        // Only the items whose price changes count (0 % changes none).
        if (adjusted == current)
            continue;
        // The six key columns become K0 to K5 of the key table and the price follows as K6, so the
        // column order of the query above matters.
        QStringList row;
        for (int i = 0; i < 6; ++i)
            row << q.value(i).toString();
        // 17 significant digits are enough for a double to survive the trip through text
        // unchanged.
        row << QString::number(adjusted, 'g', 17);
        rows << row;
    }
    if (rows.isEmpty())
        return countPacket(0);

    // One statement for every item: the new prices travel as a bound key table.
    SqlBuilder u;
    // The price travels as text and is cast back. REAL is an 8-byte number in SQLite but only a
    // 4-byte one in PostgreSQL, where it would lose digits of larger prices.
    const char *real = ctx.dialect == Dialect::PostgreSQL ? "DOUBLE PRECISION" : "REAL";
    const QString match = itemKeyMatch(QStringLiteral("ITPEDCOLETA"));
    QSqlQuery w =
        exec(ctx.db,
             QStringLiteral("UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = CAST(K.K6 AS %1) FROM %2 K WHERE %3")
                 .arg(QLatin1String(real), u.rows(ctx.dialect, rows, 7), match),
             u.params());
    return countPacket(w.numRowsAffected());
}

} // namespace

void registerPrecoObjetivo(MethodRegistry &r)
{
    // All three need write access; GetPrecoObjetivo too, because it stores the target prices it
    // fills in.
    r.add(QStringLiteral("GetPrecoObjetivo"), Access::Write, getPrecoObjetivo);
    r.add(QStringLiteral("UpdItem"), Access::Write, updItem);
    r.add(QStringLiteral("AutomaticoPrecoObj"), Access::Write, automaticoPrecoObj);
}

} // namespace sup::rdm
