/*
 * Runs store writes in transactions that are repeated while the store is busy, and turns a
 * client's change log into SQL. runWrite() opens the transaction, calls the body and commits;
 * runWriteBatch() puts a whole batch of queued jobs inside one such call, with a savepoint around
 * each job. applyDelta() belongs inside a body: it resolves the packet's columns once, then lets
 * forEachChange() hand the rows to its three handlers. Errors steer the flow: a DbError caused by
 * contention leads to another run, while other exceptions roll back and reach the caller or, in a
 * batch, the job.
 */
#include "rdm/writepath.h"

#include "rdm/ruleerror.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <thread>

namespace sup::rdm {

namespace {

const char *kBusy =
    "O banco de dados está ocupado com outras gravações; nada foi gravado. Tente novamente em instantes.";

// A read-write transaction opened with raw statements on both engines, so that every failure,
// the commit's included, reaches the caller as a DbError with its cause.
class WriteTransaction
{
public:
    WriteTransaction(QSqlDatabase &db, Dialect d, std::chrono::milliseconds lockWait) : m_db(db), m_dialect(d)
    {
        if (d == Dialect::SQLite) {
            // Takes the write lock at once: two writers queue here instead of failing later.
            execDirect(m_db, QStringLiteral("BEGIN IMMEDIATE"));
            m_active = true;
        } else {
            // READ COMMITTED: writers of different orders never meet; writers of the same rows
            // meet on the row locks the methods take for what they decide on (rdm/locks.h) and
            // on the loaded-value checks (docs/server-rules.md, "Writing methods").
            execDirect(m_db, QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
            m_active = true;
            // SET LOCAL ends with the transaction, so the limit does not stick to the connection.
            // The number is in milliseconds, PostgreSQL's default unit for this setting.
            if (lockWait.count() > 0)
                execDirect(m_db, QStringLiteral("SET LOCAL lock_timeout = %1").arg(lockWait.count()));
        }
    }
    ~WriteTransaction()
    {
        // Reached when the body raised. The rollback goes through a plain QSqlQuery whose result
        // is ignored, because an exception leaving a destructor during unwinding would end the
        // process.
        if (m_active) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    void commit()
    {
        // Cleared first so that the destructor does not roll back a second time. A COMMIT refused
        // by a busy SQLite leaves the transaction open, so it is rolled back here; otherwise the
        // next BEGIN on this connection would fail.
        m_active = false;
        try {
            execDirect(m_db, QStringLiteral("COMMIT"));
        } catch (...) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }

private:
    QSqlDatabase &m_db;
    Dialect m_dialect;
    bool m_active = false;
};

// Names reach SQL text only from the methods; this keeps a slip from becoming SQL.
const QString &checkedName(const QString &name)
{
    // Names cannot be bound as parameters, so they are checked before they are joined into SQL. A
    // mismatch is a mistake in the calling method, hence logic_error and not a RuleError for the
    // user.
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    if (!re.match(name).hasMatch())
        throw std::logic_error("not a store name: " + name.toStdString());
    return name;
}

// Where the table's columns sit in the packet, looked up once per delta and then used for each of
// its rows.
struct Columns
{
    QList<int> keys;                         // packet index of each key column
    QList<int> checked;                      // packet index of each checked column
    QList<std::pair<QString, int>> writable; // declared name, packet index (present ones only)
    QList<std::pair<QString, int>> fixed;    // the same for the columns only an insert writes
};

QStringList keyValues(const QList<Variant> &row, const QList<int> &index)
{
    QStringList out;
    for (int i : index)
        out << row.at(i).toString();
    return out;
}

QString rowLabel(const QString &rowName, const QStringList &keys, const QStringList &values)
{
    // values.value(i) gives an empty text where a value is lacking, so a short list still yields a
    // label. Keys K1, K2 with values 7, 3 become "name (K1 7, K2 3)".
    QStringList parts;
    for (int i = 0; i < keys.size(); ++i)
        parts << keys.at(i) + QLatin1Char(' ') + values.value(i);
    return QStringLiteral("%1 (%2)").arg(rowName, parts.join(QStringLiteral(", ")));
}

// "A = :W0 AND B IS NULL ..." for the loaded values of cols; binds into params.
QString whereLoaded(const QStringList &names, const QList<int> &index, const QList<Variant> &row,
                    SqlParams &params, int &n)
{
    // A null needs IS NULL, because "= NULL" matches no row in SQL. For A = 5 and B null the text
    // is "A = :W0 AND B IS NULL" with one parameter. The counter n belongs to the caller, so a
    // second call goes on with :W1 and no placeholder is used twice.
    QStringList conds;
    for (int i = 0; i < names.size(); ++i) {
        const Variant &v = row.at(index.at(i));
        if (v.isNull()) {
            conds << names.at(i) + QStringLiteral(" IS NULL");
        } else {
            const QString p = QStringLiteral(":W%1").arg(n++);
            conds << names.at(i) + QStringLiteral(" = ") + p;
            params.append({p, sqlValue(v)});
        }
    }
    return conds.join(QStringLiteral(" AND "));
}

} // namespace

QString storeBusyMessage()
{
    return QString::fromUtf8(kBusy);
}

QVariant sqlValue(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Null:
        return {};
    case Variant::Type::String:
        return v.toString();
    case Variant::Type::Integer:
        return v.toInt();
    case Variant::Type::Double:
        return v.toDouble();
    case Variant::Type::Boolean:
        return v.toBool();
    case Variant::Type::DateTime:
        return v.toDateTime().toQDateTime();
    // Nested values have no column form; they leave the switch and are refused below as bad client
    // data.
    case Variant::Type::Packet:
    case Variant::Type::Array:
        break;
    }
    throw RuleError(QStringLiteral("Valor de campo inválido no pacote de alterações (%1).")
                        .arg(Variant::typeName(v.type())));
}

void refuseStale(const QString &rowName, const QStringList &keys, const QStringList &values)
{
    throw RuleError(
        QStringLiteral("O registro %1 foi alterado ou excluído por outro usuário depois de carregado; "
                       "nada foi gravado. Atualize os dados e tente novamente.")
            .arg(rowLabel(rowName, keys, values)));
}

void forEachChange(const DataPacket &delta, const DeltaVisit &visit)
{
    auto malformed = [&](const char *what) {
        throw RuleError(QStringLiteral("Pacote de alterações de %1 inválido: %2.")
                            .arg(visit.rowName, QString::fromUtf8(what)));
    };
    auto single = [&](const std::function<void(const QList<Variant> &)> &handler, const QList<Variant> &row) {
        if (handler)
            handler(row);
        else if (!visit.refusal.isEmpty())
            throw RuleError(visit.refusal);
    };
    for (int r = 0; r < delta.rowCount(); ++r) {
        const QList<Variant> &row = delta.rows.at(r);
        switch (delta.kind(r)) {
        case RowKind::Original:
            // Looks one row ahead; an Original in last place has no partner either. When not
            // strict, just this row is dropped and the next is judged by its own kind.
            if (r + 1 >= delta.rowCount() || delta.kind(r + 1) != RowKind::Modified) {
                if (visit.strict)
                    malformed("registro original sem o alterado");
                break;
            }
            // Steps over the Modified row just paired, so one that reaches the switch by itself
            // has no Original before it.
            ++r;
            // The refusal text covers inserted and deleted rows; a pair without a handler is
            // passed over.
            if (visit.changed)
                visit.changed(row, delta.rows.at(r));
            break;
        case RowKind::Inserted:
            single(visit.inserted, row);
            break;
        case RowKind::Deleted:
            single(visit.deleted, row);
            break;
        case RowKind::Modified:
        case RowKind::Data:
            if (visit.strict)
                malformed("registro sem o tipo de alteração");
            break;
        }
    }
}

Variant runWrite(QSqlDatabase &db, Dialect d, const std::function<Variant()> &body, const WriteRetry &retry,
                 int *attempts)
{
    // Zero or negative attempts still give one run.
    const int limit = std::max(1, retry.attempts);
    auto pause = retry.pause;
    for (int attempt = 1;; ++attempt) {
        if (attempts)
            *attempts = attempt;
        try {
            // Lives inside the try block, so a failed run is rolled back before the catch clause
            // and the pause; no lock is held while sleeping.
            WriteTransaction tx(db, d, retry.lockWait);
            Variant result = body();
            // A commit that fails with contention is handled like a failing body: the result is
            // dropped and the body runs again.
            tx.commit();
            return result;
        } catch (const DbError &e) {
            // Repeating would not cure other database errors. Exceptions that are not DbError pass
            // this clause altogether, after the rollback.
            if (e.cause() != DbError::Cause::Contention)
                throw;
            if (attempt >= limit)
                throw StoreBusy(storeBusyMessage());
        }
        if (retry.onRetry)
            retry.onRetry(attempt);
        // A random part keeps two losers of the same race from meeting again in step.
        const auto jitter =
            std::chrono::milliseconds(QRandomGenerator::global()->bounded(qint64(pause.count()) + 1));
        // Sleeps between one and two times the current pause: 20 to 40 ms after the first run,
        // then 40 to 80, 80 to 160 and 160 to 320 with the default five attempts.
        std::this_thread::sleep_for(pause + jitter);
        pause *= 2;
    }
}

void runWriteBatch(QSqlDatabase &db, Dialect d, const store::WriteQueue::Batch &batch,
                   const WriteRetry &retry)
{
    int attempts = 0;
    try {
        // The one writing connection's pages stay valid from one batch to the next (nobody else
        // writes): a cache that holds the indexes the writers walk saves reading them again.
        // Its checkpoints are the store's checkpointer's (Store::logWritten), not its commits'.
        if (d == Dialect::SQLite) {
            execDirect(db, QStringLiteral("PRAGMA cache_size = -65536"));
            execDirect(db, QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        }
        runWrite(
            db, d,
            [&] {
                for (store::WriteQueue::Job *job : batch) {
                    // The batch may be on a later run; an error left from the one before would
                    // roll back a call that now succeeds.
                    job->error = nullptr;
                    execDirect(db, QStringLiteral("SAVEPOINT sup_call"));
                    try {
                        job->run();
                    } catch (const DbError &e) {
                        // A busy store is the batch's, not the call's: it runs again as a whole.
                        if (e.cause() == DbError::Cause::Contention)
                            throw;
                        job->error = std::current_exception();
                    } catch (...) {
                        // Anything a job throws is kept for that job alone, so one bad call does
                        // not cost the others their writes.
                        job->error = std::current_exception();
                    }
                    // ROLLBACK TO undoes the job's writes but leaves the savepoint open, so
                    // RELEASE follows in both cases; without it the savepoints of the batch would
                    // nest.
                    if (job->error)
                        execDirect(db, QStringLiteral("ROLLBACK TO sup_call"));
                    execDirect(db, QStringLiteral("RELEASE sup_call"));
                }
                return Variant();
            },
            retry, &attempts);
    } catch (...) {
        // Nothing of the batch was committed: no call of it may be answered as written.
        for (store::WriteQueue::Job *job : batch)
            job->error = std::current_exception();
    }
    // Set after success and failure alike, and shared by the batch, since its jobs are repeated
    // together.
    for (store::WriteQueue::Job *job : batch)
        job->attempts = attempts;
}

void execUnique(const QSqlDatabase &db, const QString &sql, const SqlParams &params,
                const QString &duplicateMessage)
{
    // PostgreSQL refuses further statements in a transaction after such an error, so a body should
    // let the RuleError go on to runWrite() and not catch it to continue.
    try {
        exec(db, sql, params);
    } catch (const DbError &e) {
        if (e.cause() == DbError::Cause::Unique)
            throw RuleError(duplicateMessage);
        throw;
    }
}

DeltaCounts applyDelta(QSqlDatabase &db, const DataPacket &delta, const DeltaTable &t)
{
    checkedName(t.table);
    Columns c;
    // Keys and checked columns are required, since without them a row could not be matched to what
    // was loaded. The test comes before the rows are walked, so even an empty delta must carry
    // these fields.
    auto need = [&](const QString &name) {
        const int i = delta.fieldIndex(checkedName(name));
        if (i < 0)
            throw RuleError(
                QStringLiteral("O pacote de alterações de %1 não traz o campo %2.").arg(t.rowName, name));
        return i;
    };
    for (const QString &k : t.keys)
        c.keys << need(k);
    for (const QString &k : t.checked)
        c.checked << need(k);
    for (const QString &col : t.columns) {
        // A column the packet leaves out is no error: updates do not touch it and inserts do not
        // name it.
        const int i = delta.fieldIndex(checkedName(col));
        if (i >= 0)
            c.writable.append({col, i});
    }
    for (const QString &col : t.fixed) {
        const int i = delta.fieldIndex(checkedName(col));
        if (i >= 0)
            c.fixed.append({col, i});
    }
    auto writable = [&](int field) {
        for (const auto &w : c.writable)
            if (w.second == field)
                return true;
        return false;
    };

    auto stale = [&](const QList<Variant> &row) { refuseStale(t.rowName, t.keys, keyValues(row, c.keys)); };
    // Matches on the loaded values of the keys and then of the checked columns, under one running
    // :W number.
    auto loadedWhere = [&](const QList<Variant> &row, SqlParams &params) {
        int n = 0;
        QString where = whereLoaded(t.keys, c.keys, row, params, n);
        if (!t.checked.isEmpty())
            where += QStringLiteral(" AND ") + whereLoaded(t.checked, c.checked, row, params, n);
        return where;
    };

    DeltaCounts counts;
    DeltaVisit visit;
    visit.rowName = t.rowName;
    visit.strict = true;
    visit.changed = [&](const QList<Variant> &row, const QList<Variant> &now) {
        QStringList sets;
        SqlParams params;
        // Goes through all the packet's fields before any SQL for this row, so a change to a
        // fixed, unknown or key column is refused rather than dropped. A key may change only if it
        // is also listed in columns.
        for (int f = 0; f < delta.fields.size(); ++f) {
            if (row.at(f) == now.at(f))
                continue;
            if (!writable(f))
                throw RuleError(QStringLiteral("O campo %1 de %2 não pode ser alterado.")
                                    .arg(delta.fields.at(f).name.left(40), t.rowName));
        }
        for (const auto &[name, f] : c.writable) {
            if (row.at(f) == now.at(f))
                continue;
            // The :S names keep new values apart from the loaded ones in :W. If B goes from 3 to 4
            // in the row with key A = 7, the statement is "SET B = :S0 WHERE A = :W0", with 4 and
            // 7 bound.
            const QString p = QStringLiteral(":S%1").arg(sets.size());
            sets << name + QStringLiteral(" = ") + p;
            params.append({p, sqlValue(now.at(f))});
        }
        // Built from the row as loaded, not from its new values, or a changed key or checked
        // column would not be found.
        const QString where = loadedWhere(row, params);
        // A pair without a change still promises the row is as loaded.
        QSqlQuery q =
            sets.isEmpty()
                ? exec(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(t.table, where), params)
                : exec(db,
                       QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                           .arg(t.table, sets.join(QStringLiteral(", ")), where),
                       params);
        const int found = sets.isEmpty() ? (q.next() ? q.value(0).toInt() : 0) : q.numRowsAffected();
        // Zero means that the row vanished or a checked value differs. More than one means that
        // the keys did not single out a row, which is refused too.
        if (found != 1)
            stale(row);
        if (!sets.isEmpty())
            ++counts.updated;
    };
    visit.deleted = [&](const QList<Variant> &row) {
        SqlParams params;
        const QString where = loadedWhere(row, params);
        QSqlQuery q = exec(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.table, where), params);
        // A row already deleted by someone else counts as stale, not as done.
        if (q.numRowsAffected() != 1)
            stale(row);
        ++counts.deleted;
    };
    visit.inserted = [&](const QList<Variant> &row) {
        QStringList names, values;
        SqlParams params;
        auto add = [&](const QString &name, int f) {
            // The size is read before the name is added, so placeholders run from :I0 in step with
            // the names.
            const QString p = QStringLiteral(":I%1").arg(names.size());
            names << name;
            values << p;
            params.append({p, sqlValue(row.at(f))});
        };
        for (int i = 0; i < t.keys.size(); ++i)
            add(t.keys.at(i), c.keys.at(i));
        // Keys were added above; one that is also listed in columns is skipped here, as SQL
        // rejects a column named twice.
        for (const auto &cols : {c.writable, c.fixed})
            for (const auto &[name, f] : cols)
                if (!t.keys.contains(name))
                    add(name, f);
        execUnique(db,
                   QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(t.table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                   params,
                   QStringLiteral("Já existe o registro %1; nada foi gravado.")
                       .arg(rowLabel(t.rowName, t.keys, keyValues(row, c.keys))));
        ++counts.inserted;
    };
    // A refusal midway leaves the earlier rows written in the open transaction; the exception must
    // reach its owner to undo them. The counts are returned only when the whole log went through.
    forEachChange(delta, visit);
    return counts;
}

} // namespace sup::rdm
