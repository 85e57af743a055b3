#pragma once
// PostgreSQL for Qt Sql through libpq with real parameters. QSqlQuery and QSqlDatabase work on
// it as on any driver, but a prepared query runs as PQexecParams: the SQL text keeps its
// placeholders ($1, $2, ... in place of ":NAME" and "?") and every bound value travels apart
// from it, so no value ever becomes SQL text, and a value's quotes, backslashes or "$1" reach
// the store byte for byte. Texts go as parameters of unknown type (PostgreSQL types them from
// their place, as it does a quoted literal), integers as int4/int8, numbers as numeric,
// booleans as bool, byte arrays as bytea.
//
// A text holding the NUL character cannot travel (libpq texts end at a NUL, and PostgreSQL
// refuses NUL in text): such a value fails the statement before anything is sent.
//
// Errors carry the SQLSTATE as native code and a text without values: the primary message with
// every quoted part masked, the names of the constraint, table and column involved, and the
// statement with its placeholders. The detail, which quotes the values of a row, is dropped.
#include "db/db_export.h"

#include <QSqlDriver>
#include <memory>

struct pg_conn;
struct pg_result;

namespace sup {

// Type OIDs of the pg_type catalogue (fixed since PostgreSQL 7), as PQftype gives them.
namespace pgtype {
enum : unsigned int {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    UnknownOid = 705,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
};
} // namespace pgtype

// The SQL text with its ":NAME" and "?" placeholders numbered $1, $2, ... in order of
// appearance (outside quoted texts, quoted names and comments; "::" casts stay), and the
// placeholder of each number (":NAME", or "?" for a positional one).
struct PgStatement
{
    QString sql;
    QStringList holders;
    QByteArray utf8; // sql as sent (filled by PgDriver::numbered())
};
SUP_DB_EXPORT PgStatement pgNumberPlaceholders(const QString &sql);

class SUP_DB_EXPORT PgDriver : public QSqlDriver
{
    Q_OBJECT
public:
    explicit PgDriver(QObject *parent = nullptr);
    ~PgDriver() override;

    // A libpq connection string, used as given (user and password of open() are ignored).
    void setConnInfo(const QString &conninfo) { m_connInfo = conninfo; }

    bool hasFeature(DriverFeature f) const override;
    bool open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
              const QString &connOpts) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    // The PGconn* (as QVariant of type "PGconn*"), for COPY. A query's result handle is its
    // PGresult* (QSqlResult::handle()), for readers that take the rows from it.
    QVariant handle() const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    // Tables and views outside the system schemas; those of "public" without the schema name.
    QStringList tables(QSql::TableType type) const override;

    pg_conn *connection() const { return m_conn; }

    // A statement's text with its placeholders numbered (pgNumberPlaceholders), worked out once
    // per text on this connection.
    const std::shared_ptr<const PgStatement> &numbered(const QString &sql) const;
    // Runs sql with the given values as a prepared statement of this connection: prepared on the
    // server on its first run with these value types, then only executed, so the server parses
    // and plans it once per connection. The result is the caller's (PQclear).
    pg_result *execCached(const QByteArray &sql, int n, const unsigned int *types, const char *const *values,
                          const int *lengths, const int *formats) const;
    // Statements prepared on the server for this connection (for tests and the bench).
    int cachedStatements() const;

private:
    bool command(const char *sql, const QString &what);

    QString m_connInfo;
    pg_conn *m_conn = nullptr;
    // Both belong to the open connection and go when it closes (its server statements go with it).
    struct Cache;
    mutable std::unique_ptr<Cache> m_cache;
};

// The primary message of a PostgreSQL error with its quoted parts (values, and names, which
// travel apart) masked: "invalid input syntax for type integer: \"…\"".
SUP_DB_EXPORT QString pgMaskQuoted(const QString &message);

} // namespace sup
