#pragma once
// The one way a method writes to the store (docs/server-rules.md, "Writing methods"):
//
//  - runWrite() runs the whole call in one read-write transaction: BEGIN IMMEDIATE on SQLite,
//    READ COMMITTED on PostgreSQL (with the row locks of rdm/locks.h). A lock is waited for at most the
//    store's busy timeout; when the store stays busy or PostgreSQL reports a lost race (serialization
//    failure, deadlock, lock timeout) the transaction is rolled back and the call runs again from the start,
//    a bounded number of times with a growing pause. After the last run the caller gets StoreBusy; nothing of
//    the call is written.
//  - applyDelta() writes a client's change log into one table: every modified or deleted row
//    is found by its loaded key values and the loaded values of the columns the method names,
//    so a row that another user changed or removed meanwhile is refused by name, and with it
//    the whole call.
//  - execUnique() runs an insert guarded by a unique key and turns the engine's refusal of a
//    second row into a rule error: what must not exist twice is guarded by the key, never by
//    looking first.
#include "core/error.h"
#include "core/packet.h"
#include "db/dialect.h"
#include "db/sql.h"
#include "store/writequeue.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <stdexcept>

namespace sup::rdm {

// How often a busy call runs again.
struct WriteRetry
{
    int attempts = 5;                      // runs at most, the first one included
    std::chrono::milliseconds pause{20};   // before the second run; doubled for each further one
    std::chrono::milliseconds lockWait{0}; // PostgreSQL lock_timeout; 0 waits without limit
    // Called before each further run with the number of the run that failed (for the log).
    std::function<void(int failedAttempt)> onRetry;
};

// The store stayed busy through every run: the text is for the user.
class StoreBusy : public Error
{
public:
    explicit StoreBusy(const QString &message) : Error(ErrorKind::Busy, message) {}
    const QString &message() const { return text(); }
};

// The user's text of a call refused because the store stayed busy.
QString storeBusyMessage();

// Runs body in one read-write transaction on db, again from the start while the store is busy
// (see above). Committed when body returns; rolled back when it raises, and the exception goes
// on (a busy store after the last run raises StoreBusy). *attempts gets the number of runs.
// body must start from the same input on every run.
Variant runWrite(QSqlDatabase &db, Dialect d, const std::function<Variant()> &body,
                 const WriteRetry &retry = {}, int *attempts = nullptr);

// The group commit of a SQLite store (store/writequeue.h): runs the calls of a batch one after
// another in one runWrite() transaction on db, each in a savepoint of its own. A call that
// raises is rolled back to its savepoint and keeps its exception; the others go on. A busy store
// runs the whole batch again from the start. When the batch fails as a whole (the store stayed
// busy, the commit failed, a savepoint could not be rolled back) nothing of it is written and
// every call gets that failure. Raises nothing.
void runWriteBatch(QSqlDatabase &db, Dialect d, const store::WriteQueue::Batch &batch,
                   const WriteRetry &retry = {});

// One table that a delta is written to. Names are the store's, in upper case; they come from
// the method, never from the packet.
struct DeltaTable
{
    QString table;       // "ITPEDCOLETA"
    QString rowName;     // for messages: "item do pedido de coleta"
    QStringList keys;    // the primary key: rows are found by their loaded values of these
    QStringList columns; // what a delta may change (and, with the keys, what an insert writes)
    QStringList fixed;   // what an insert writes too, but an update may not change
    QStringList checked; // columns whose loaded value must still be stored for an update or delete
};

struct DeltaCounts
{
    int updated = 0, inserted = 0, deleted = 0;
};

// How a method takes the rows of a client's change log (forEachChange). A kind of row whose
// handler is empty is refused with `refusal` or, when that is empty too, passed over.
struct DeltaVisit
{
    QString rowName; // for messages: "item do pedido de coleta"
    std::function<void(const QList<Variant> &before, const QList<Variant> &after)> changed;
    std::function<void(const QList<Variant> &row)> inserted;
    std::function<void(const QList<Variant> &row)> deleted;
    QString refusal; // for an inserted or deleted row the method does not take
    // An original row without its modified one, or a modified one without its original, is
    // refused as a malformed change log; otherwise it is passed over.
    bool strict = false;
};

// The one walk over a change log (docs/protocol.md, deltas): each Original/Modified pair to
// visit.changed, each Inserted and Deleted row to its handler, in the log's order.
void forEachChange(const DataPacket &delta, const DeltaVisit &visit);

// The refusal of a row that another user changed or removed since it was loaded, named by its
// key columns and values: "O registro <rowName> (K1 v1, K2 v2) foi alterado ou excluído por
// outro usuário depois de carregado; nada foi gravado. ...". The whole call rolls back.
[[noreturn]] void refuseStale(const QString &rowName, const QStringList &keys, const QStringList &values);

// Applies delta (Original/Modified pairs, Inserted and Deleted rows; docs/protocol.md) to
// t.table inside the caller's transaction. Raises RuleError, naming the row by its key values,
// when a row changed or vanished since it was loaded, when an inserted row's key exists, when
// a delta changes a field the table does not let it change or lacks a key or checked field.
// The caller's transaction then rolls back, so nothing of the call is written.
DeltaCounts applyDelta(QSqlDatabase &db, const DataPacket &delta, const DeltaTable &t);

// Executes sql (an INSERT or UPDATE) and raises RuleError(duplicateMessage) when a unique key
// refuses it.
void execUnique(const QSqlDatabase &db, const QString &sql, const SqlParams &params,
                const QString &duplicateMessage);

// A delta value as bound to SQL (date-times as QDateTime, which sup::bind() writes as text).
QVariant sqlValue(const Variant &v);

} // namespace sup::rdm
