/*
 * Runs SQL text with bound values on a connection and turns the driver's errors into DbError.
 * exec() is the main path: it records the statement, prepares it, binds the converted values and
 * executes, and scalar() builds on it. Callers may also take prepare(), bind() and execPrepared()
 * one by one, in that order. Two things are shared between calls: a per-thread count of statements
 * and one process-wide pointer to the live recorder. Transaction brackets such calls and rolls
 * back unless told to commit.
 */
#include "db/sql.h"

#include "core/datetime.h"

#include <QSqlDriver>
#include <QSqlError>

#include <atomic>
#include <mutex>

namespace sup {

namespace {

[[noreturn]] void fail(const QSqlError &e, const QString &sql, Dialect d)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the error text stays
    // as it is. The SQL is cut to 500 characters.
    throw DbError(QStringLiteral("%1 [%2]").arg(e.text().trimmed(), sql.left(500)).toStdString(),
                  dbErrorCause(d, e.nativeErrorCode()));
}

// Finds the dialect from the query alone, since execPrepared() is given no database.
Dialect dialectOfQuery(const QSqlQuery &q)
{
    const QSqlDriver *driver = q.driver();
    if (!driver)
        return Dialect::Unknown;
    switch (driver->dbmsType()) {
    case QSqlDriver::SQLite:
        return Dialect::SQLite;
    case QSqlDriver::PostgreSQL:
        return Dialect::PostgreSQL;
    default:
        return dialectFromDriverName(driver->objectName());
    }
}

} // namespace

struct StatementRecorder::State
{
    std::mutex mutex;
    QList<Statement> statements;
};

namespace {
std::atomic<StatementRecorder::State *> g_recorder{nullptr};
thread_local quint64 t_statements = 0;

void record(const QString &sql, const SqlParams &params)
{
    if (StatementRecorder::State *r = g_recorder.load()) {
        // Statements may come from several threads, so the list is only touched under the mutex.
        std::lock_guard lock(r->mutex);
        r->statements.append({sql, params});
    }
}
} // namespace

quint64 statementsRunOnThisThread()
{
    return t_statements;
}

StatementRecorder::StatementRecorder() : m_state(std::make_unique<State>())
{
    State *none = nullptr;
    // Registers only if no recorder is set. When this throws, the destructor does not run, so the
    // earlier recorder stays registered.
    if (!g_recorder.compare_exchange_strong(none, m_state.get()))
        throw std::logic_error("a statement recorder is already recording");
}

StatementRecorder::~StatementRecorder()
{
    g_recorder.store(nullptr);
}

QList<StatementRecorder::Statement> StatementRecorder::take()
{
    std::lock_guard lock(m_state->mutex);
    return std::exchange(m_state->statements, {});
}

void StatementRecorder::note(const QString &sql, const SqlParams &params)
{
    // Counts even when no recorder is alive. exec() calls record() instead, because execPrepared()
    // already counts its statement.
    ++t_statements;
    record(sql, params);
}

QVariant toSqlValue(Dialect, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // An invalid date-time is bound as a null text, so the column gets NULL.
        return dt.isValid() ? QVariant(DateTime::fromQDateTime(dt).toIso(DateTime::IsoForm::Seconds))
                            : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(DateTime::fromQDate(d).toIso(DateTime::IsoForm::Date))
                           : QVariant(QMetaType::fromType<QString>());
    }
    default:
        return v;
    }
}

QDateTime dateTimeFromSql(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    // Text as the stores keep it; finer fractions and a zone an engine appends are ignored,
    // since every stored time is a local one.
    const QString s = v.toString().trimmed();
    DateTime dt;
    // A result of 0 means no leading date could be read.
    if (DateTime::readIsoPrefix(s, dt) == 0)
        return {};
    return dt.toQDateTime();
}

QDate dateFromSql(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return dateTimeFromSql(v).date();
}

QSqlQuery prepare(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    // Forward-only on PostgreSQL streams the rows, and the next query on the same connection
    // then discards them; so there the whole result is fetched at once and queries may nest.
    q.setForwardOnly(dialectOf(db) == Dialect::SQLite);
    if (!q.prepare(sql))
        fail(q.lastError(), sql, dialectOfQuery(q));
    return q;
}

void bind(QSqlQuery &q, const SqlParams &params, Dialect d)
{
    for (const auto &[name, value] : params)
        q.bindValue(name, toSqlValue(d, value));
}

void execPrepared(QSqlQuery &q)
{
    ++t_statements;
    if (!q.exec())
        fail(q.lastError(), q.lastQuery(), dialectOfQuery(q));
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const SqlParams &params)
{
    // Recorded before preparation, so a statement that then fails is in the list too.
    record(sql, params);
    QSqlQuery q = prepare(db, sql);
    bind(q, params, dialectOf(db));
    execPrepared(q);
    return q;
}

void execDirect(const QSqlDatabase &db, const QString &sql)
{
    ++t_statements;
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError(), sql, dialectOf(db));
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const SqlParams &params)
{
    QSqlQuery q = exec(db, sql, params);
    if (!q.next())
        return {};
    return q.value(0);
}

QString upperFieldName(const QSqlRecord &rec, int i)
{
    return rec.fieldName(i).toUpper();
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    if (dialectOf(m_db) == Dialect::SQLite) {
        // Sent as SQL because transaction() has no way to ask for IMMEDIATE.
        execDirect(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    } else if (!m_db.transaction()) {
        fail(m_db.lastError(), QStringLiteral("BEGIN"), dialectOf(m_db));
    }
    m_active = true;
}

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_active)
        throw DbError("commit without an open transaction");
    // Cleared first, so that the destructor does not roll back again after a failed commit.
    m_active = false;
    if (!m_db.commit()) {
        // The error is copied before the rollback, which may replace the connection's last error.
        const QSqlError e = m_db.lastError();
        m_db.rollback();
        fail(e, QStringLiteral("COMMIT"), dialectOf(m_db));
    }
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_db.rollback();
}

} // namespace sup
