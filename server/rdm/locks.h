#pragma once
// The row locks of a writing method on PostgreSQL (docs/server-rules.md, "Writing methods").
//
// Writing methods run in READ COMMITTED transactions, so that writers of different orders never
// meet. What a method reads to decide what it writes (an order's situation, whether it has a
// quotation, a target price it checks or adjusts) would otherwise be free to change before it
// writes: the method first locks the orders it decides on, so that writers of the same order
// take turns and each one reads what the one before it wrote. On SQLite both are no-ops: its
// writer holds the whole store for the transaction.
#include "db/dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace sup::rdm {

// Locks the orders (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO; extra values are ignored) in
// key order until the transaction ends; orders that do not exist lock nothing.
void lockOrders(QSqlDatabase &db, Dialect d, const QList<QStringList> &orders);

// Locks the request totals (TOTPEDCOLREG) of the orders' requests and regions, in key order,
// until the transaction ends. For a writer of several orders whose statements change those
// totals (through the store's triggers) row by row in an order of their own: two writers of
// different orders of one request then wait at the first total they share instead of each
// holding one that the other needs. Call it after lockOrders(). No-op on SQLite.
void lockOrderTotals(QSqlDatabase &db, Dialect d, const QList<QStringList> &orders);

// What a SELECT of rows of alias ends with to lock them so (empty on SQLite).
QString lockClause(Dialect d, const QString &alias);

// The ORDER BY list of a SELECT that locks PEDCOLETA rows of alias: the key order in which every
// writer locks orders, so that two writers of overlapping orders queue instead of deadlocking.
QString orderLockOrder(const QString &alias);

// Locks a name until the transaction ends, for a decision no row stands for yet (the price list
// of a branch and validity, before it exists).
void lockName(QSqlDatabase &db, Dialect d, const QString &name);

} // namespace sup::rdm
