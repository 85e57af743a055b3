#pragma once
// Database connections on SQLite (a file, WAL mode, busy timeout) and PostgreSQL (a libpq
// connection string), through Qt Sql: Qt's SQLite driver, and for PostgreSQL our libpq driver
// (db/pgdriver.h), which sends every bound value as a parameter, never as SQL text. A Database hands every
// thread its own connection, opened on first use and closed when the thread ends or the Database goes away;
// Qt connections must not cross threads.
//
// Both engines get the functions NVLSTR and PARAM, so that look-up texts run unchanged:
//   NVLSTR(a, b)  gives b when a is null or the empty text, a otherwise (the empty text counts
//                 as "not given", as a blank field does in the screens);
//   PARAM(x)      a table of one row and one column PARAM holding x, so that a query can name a
//                 parameter once as a row source: "FROM T, PARAM(:P_X) P_X WHERE ... P_X.PARAM".
// On SQLite they are registered on every connection this class opens; on PostgreSQL the store's
// migrations create them (see dialectFunctionsSql()).
#include "core/error.h"
#include "db/db_export.h"
#include "db/dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace sup {

class SUP_DB_EXPORT DbError : public Error
{
public:
    // What the engine's error code says, as far as callers act on it (db/dberror.cpp reads the
    // codes of each engine).
    enum class Cause {
        Other,
        Contention, // the store is busy or the transaction lost a race: run it again
        Unique,     // a unique key (or primary key) refused a second row
    };
    explicit DbError(const std::string &what, Cause cause = Cause::Other)
        : Error(ErrorKind::Database, what), m_cause(cause)
    {
    }
    Cause cause() const { return m_cause; }

private:
    Cause m_cause;
};

// The cause behind an engine's native error code (QSqlError::nativeErrorCode(): the SQLite
// result code, the PostgreSQL SQLSTATE). The one place that knows the codes of each engine.
SUP_DB_EXPORT DbError::Cause dbErrorCause(Dialect d, const QString &nativeCode);

struct SUP_DB_EXPORT ConnectionSettings
{
    enum class Engine { SQLite, PostgreSQL };
    Engine engine = Engine::SQLite;
    QString sqlitePath;        // file of the SQLite store
    QString pgConnInfo;        // "host=127.0.0.1 port=5433 dbname=x user=y [password=...]"
    int busyTimeoutMs = 10000; // SQLite: how long a writer waits for the file lock

    static ConnectionSettings sqlite(const QString &path);
    static ConnectionSettings postgres(const QString &conninfo);
    // The connection string without its password, for logs and messages.
    QString describe() const;
};

// Splits a libpq connection string into its key/value pairs (values may be single-quoted, with
// \' and \\ escapes). Raises DbError on a malformed text.
SUP_DB_EXPORT QList<std::pair<QString, QString>> parseConnInfo(const QString &conninfo);
// True when the connection string holds a password; one that does not parse is left to the
// store, which refuses it with its own text. Programs refuse such a text on their command line,
// which every local user can read.
SUP_DB_EXPORT bool connInfoHoldsPassword(const QString &conninfo);

class SUP_DB_EXPORT Database
{
public:
    explicit Database(ConnectionSettings settings);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const ConnectionSettings &settings() const { return m_settings; }
    Dialect dialect() const;

    // The calling thread's connection, opened on first use. Raises DbError when it cannot open.
    QSqlDatabase connection() const;
    // Closes the calling thread's connection (the next connection() opens a new one).
    void closeThreadConnection() const;

    // Hook run on every newly opened connection (after the built-in set-up).
    void setOnOpen(std::function<void(QSqlDatabase &)> hook);

    struct Private;

private:
    ConnectionSettings m_settings;
    std::shared_ptr<Private> d;
};

// Registers NVLSTR and PARAM on an open QSQLITE connection (done by Database for its own).
void registerSqliteFunctions(QSqlDatabase &db);

} // namespace sup
