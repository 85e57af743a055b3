/*
 * Takes PostgreSQL locks by running SELECTs whose rows are thrown away. Lists of orders are first
 * cut to their keys, sorted and made unique, then matched by plain conditions for one key or
 * joined as a bound table for several. The ORDER BY of each row-locking statement sets the order
 * in which its rows are locked. The locks last as long as the caller's transaction, so one must be
 * open.
 */
#include "rdm/locks.h"

#include "db/sql.h"
#include "rdm/lists.h"

#include <algorithm>

namespace sup::rdm {

namespace {

// The order keys (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO) of orders, sorted, each once.
QList<QStringList> orderKeys(const QList<QStringList> &orders)
{
    QList<QStringList> keys;
    keys.reserve(orders.size());
    for (const QStringList &o : orders)
        keys << o.mid(0, 4);
    // std::unique drops only equal neighbours, so the sort has to come first. Two orders that
    // differ only after the fourth value end as one key.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

} // namespace

void lockOrders(QSqlDatabase &db, Dialect d, const QList<QStringList> &orders)
{
    if (orders.isEmpty() || d != Dialect::PostgreSQL)
        return;
    // The same order for every caller, so that two writers of the same orders do not deadlock.
    const QList<QStringList> keys = orderKeys(orders);
    SqlBuilder b;
    QString source = QStringLiteral("PEDCOLETA P");
    QString where;
    // One key needs no joined table. Its four values must all be there, as at() does not fill in a
    // short row the way rows() does.
    if (keys.size() == 1) {
        const QStringList &k = keys.constFirst();
        where = QStringLiteral(" WHERE P.CDFILIAL = %1 AND P.NRPEDCOLETA = %2 AND P.CDFORNECED = %3 AND "
                               "P.CDREGIAO = %4")
                    .arg(b.bind(k.at(0)), b.bind(k.at(1)), b.bind(k.at(2)), b.bind(k.at(3)));
    } else {
        source += QStringLiteral(" JOIN %1 K ON P.CDFILIAL = K.K0 AND P.NRPEDCOLETA = K.K1 AND "
                                 "P.CDFORNECED = K.K2 AND P.CDREGIAO = K.K3")
                      .arg(b.rows(d, keys, 4));
    }
    QSqlQuery q =
        exec(db,
             QStringLiteral("SELECT 1 FROM %1%2 ORDER BY %3%4")
                 .arg(source, where, orderLockOrder(QStringLiteral("P")), lockClause(d, QStringLiteral("P"))),
             b.params());
    // PostgreSQL locks a row as the SELECT returns it, so the result is read to its end.
    while (q.next()) {
    }
}

void lockOrderTotals(QSqlDatabase &db, Dialect d, const QList<QStringList> &orders)
{
    if (orders.isEmpty() || d != Dialect::PostgreSQL)
        return;
    SqlBuilder b;
    // PEDCOLETA only leads from the order's key to its request number; the clause names T, so no
    // order is locked here. Two orders of one request and region reach the same total twice, which
    // is harmless within one transaction.
    QSqlQuery q = exec(
        db,
        QStringLiteral("SELECT 1 FROM PEDCOLETA P JOIN %1 K ON P.CDFILIAL = K.K0 AND P.NRPEDCOLETA = K.K1 "
                       "AND P.CDFORNECED = K.K2 AND P.CDREGIAO = K.K3 JOIN TOTPEDCOLREG T ON "
                       "T.CDFILIAL = P.CDFILIAL AND T.NRPEDIDOCOL = P.NRPEDIDOCOL AND T.CDREGIAO = "
                       "P.CDREGIAO ORDER BY T.CDFILIAL, T.NRPEDIDOCOL, T.CDREGIAO%2")
            .arg(b.rows(d, orderKeys(orders), 4), lockClause(d, QStringLiteral("T"))),
        b.params());
    while (q.next()) {
    }
}

QString lockClause(Dialect d, const QString &alias)
{
    // NO KEY UPDATE: the foreign-key checks (KEY SHARE) of other writers' item rows go on.
    return d == Dialect::PostgreSQL ? QStringLiteral(" FOR NO KEY UPDATE OF %1").arg(alias) : QString();
}

QString orderLockOrder(const QString &alias)
{
    // A single arg() replaces every %1. The columns follow the order of the keys that orderKeys
    // sorts.
    return QStringLiteral("%1.CDFILIAL, %1.NRPEDCOLETA, %1.CDFORNECED, %1.CDREGIAO").arg(alias);
}

void lockName(QSqlDatabase &db, Dialect d, const QString &name)
{
    if (d != Dialect::PostgreSQL)
        return;
    // The name is hashed to the 64-bit key that the advisory lock takes. Two names with the same
    // hash would merely wait for each other.
    exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(:N, 0))"),
         {{QStringLiteral(":N"), name}});
}

} // namespace sup::rdm
