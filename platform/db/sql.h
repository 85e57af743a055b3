#pragma once
// Running SQL with named parameters (":P_X"), and RAII transactions. Every failure raises
// DbError with the driver's text and the SQL text (never the bound values: they may be secrets).
#include "db/database.h"
#include "db/db_export.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

namespace sup {

using SqlParams = QList<std::pair<QString, QVariant>>;

// Value as bound: date-times become the text "yyyy-MM-dd HH:mm:ss" and dates "yyyy-MM-dd" on
// both engines (DateTime's ISO text, years 0001 to 9999). SQLite keeps them so (text order is
// time order); PostgreSQL reads the text into its DATE and TIMESTAMP columns without any
// time-zone shift.
SUP_DB_EXPORT QVariant toSqlValue(Dialect d, const QVariant &v);
// Reads a date-time column on either engine (text as DateTime reads its ISO text, or native);
// null and unreadable text stay invalid.
SUP_DB_EXPORT QDateTime dateTimeFromSql(const QVariant &v);
SUP_DB_EXPORT QDate dateFromSql(const QVariant &v);

// Prepares sql (raises on a syntax error the driver reports at preparation). A query may be
// read while other queries run on the same connection, on both engines.
SUP_DB_EXPORT QSqlQuery prepare(const QSqlDatabase &db, const QString &sql);
// Binds each ":NAME" of params, converting dates and date-times as toSqlValue() does.
SUP_DB_EXPORT void bind(QSqlQuery &q, const SqlParams &params, Dialect d);
// Prepare, bind, execute; the query is positioned before its first row.
SUP_DB_EXPORT QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const SqlParams &params = {});
// Executes a prepared and bound query; raises on failure.
SUP_DB_EXPORT void execPrepared(QSqlQuery &q);
// Runs a statement without parameters (DDL, PRAGMA, SET).
SUP_DB_EXPORT void execDirect(const QSqlDatabase &db, const QString &sql);
// First column of the first row, or an invalid QVariant when there is no row.
SUP_DB_EXPORT QVariant scalar(const QSqlDatabase &db, const QString &sql, const SqlParams &params = {});

// Statements run on the calling thread so far (through exec(), execPrepared(), execDirect() and
// StatementRecorder::note()): the dispatcher tells a read of one statement from one of several.
SUP_DB_EXPORT quint64 statementsRunOnThisThread();

// Field name of a result column in upper case: PostgreSQL folds unquoted names to lower case,
// the screens and packets use the names as written.
SUP_DB_EXPORT QString upperFieldName(const QSqlRecord &rec, int i);

// While one is alive, every statement that exec() runs (on any thread) is recorded with its
// bound values, so that a test can look at the plans of what a call ran. One at a time. Code
// that runs statements through the engines' own calls hands them over with note().
class SUP_DB_EXPORT StatementRecorder
{
public:
    struct Statement
    {
        QString sql;
        SqlParams params;
    };
    StatementRecorder();
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder &) = delete;
    StatementRecorder &operator=(const StatementRecorder &) = delete;
    // The statements recorded since the last take().
    QList<Statement> take();
    // Records a statement when a recorder is alive; otherwise does nothing.
    static void note(const QString &sql, const SqlParams &params);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// A transaction on one connection: commits on commit(), rolls back when destroyed without it.
// On SQLite it begins IMMEDIATE, so that two writers wait for each other at the start instead
// of failing at their first write.
class SUP_DB_EXPORT Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();
    bool active() const { return m_active; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

} // namespace sup
