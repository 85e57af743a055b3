/*
 * Sends rows to one table through the native database handle inside the Qt connection, with a
 * SQLite and a PostgreSQL path behind the same calls. The value calls fill the columns from left
 * to right and advance a shared counter, which endRow() compares with the column count. On SQLite
 * endRow() runs the prepared INSERT at once; on PostgreSQL it only ends a line in a buffer. A row
 * that PostgreSQL refuses can therefore surface in a later endRow() or in finish(), which has to
 * run before the caller commits.
 */
#include "store/bulk.h"

#include "db/database.h"

#include <QSqlDriver>
#include <QVariant>
#include <charconv>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>

namespace sup::store {

struct BulkWriter::Impl
{
    // col is the index of the next value; it equals columns when the row is complete.
    int columns = 0;
    int col = 0;
    QString table;
    // SQLite
    sqlite3 *lite = nullptr;
    // A set stmt selects the SQLite path in the value calls. The statement is owned here, while
    // both connection handles belong to the Qt driver and are not closed.
    sqlite3_stmt *stmt = nullptr;
    // PostgreSQL
    PGconn *pg = nullptr;
    std::string buf;
    QByteArray copySql;

    // One whole COPY per buffer full: several writers may then fill their tables side by side on
    // the same connection, which allows only one COPY at a time.
    void flushPg()
    {
        // A writer without pending rows sends no COPY at all.
        if (buf.empty())
            return;
        PGresult *r = PQexec(pg, copySql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!ok)
            throw DbError("COPY " + table.toStdString() + ": " + PQerrorMessage(pg));
        bool sent = PQputCopyData(pg, buf.data(), static_cast<int>(buf.size())) == 1;
        // A non-null message makes the server abandon the COPY; "&& sent" keeps an earlier send
        // failure from being lost.
        sent = PQputCopyEnd(pg, sent ? nullptr : "send failed") == 1 && sent;
        std::string err = sent ? std::string() : std::string(PQerrorMessage(pg));
        // libpq accepts the next command only after the results have been read up to null. Refused
        // rows are reported here, and the first error is kept.
        while (PGresult *res = PQgetResult(pg)) {
            if (PQresultStatus(res) != PGRES_COMMAND_OK && err.empty())
                err = PQresultErrorMessage(res);
            PQclear(res);
        }
        buf.clear();
        if (!err.empty())
            throw DbError("COPY " + table.toStdString() + ": " + err);
    }
    void sepPg()
    {
        if (col > 0)
            buf += '\t';
    }
    void checkCol()
    {
        if (col >= columns)
            throw DbError("bulk insert into " + table.toStdString() + ": more values than columns");
    }
    // Fits calls that answer SQLITE_OK; a finished step answers SQLITE_DONE, so endRow() tests
    // that itself.
    void liteCheck(int rc)
    {
        if (rc != SQLITE_OK)
            throw DbError("bulk insert into " + table.toStdString() + ": " + sqlite3_errmsg(lite));
    }
};

BulkWriter::BulkWriter(const QSqlDatabase &db, const QString &table, const QStringList &columns)
    : d(std::make_unique<Impl>())
{
    d->columns = static_cast<int>(columns.size());
    d->table = table;
    // The type name of the handle decides the path. PGconn is a typedef of struct pg_conn, so
    // either name can appear.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        d->lite = *static_cast<sqlite3 *const *>(h.constData());
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QByteArray sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                .toUtf8();
        d->liteCheck(sqlite3_prepare_v2(d->lite, sql.constData(), -1, &d->stmt, nullptr));
    } else if (h.isValid() &&
               (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0)) {
        d->pg = *static_cast<PGconn *const *>(h.constData());
        d->copySql =
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
        d->buf.reserve(1 << 20);
    } else {
        throw DbError(std::string("bulk insert: the connection is neither SQLite nor PostgreSQL: ") +
                      (h.isValid() ? h.typeName() : "none"));
    }
}

BulkWriter::~BulkWriter()
{
    // Rows not yet written when the writer is abandoned are dropped; the caller's transaction
    // rolls back anyway.
    if (d->stmt)
        sqlite3_finalize(d->stmt);
}

BulkWriter &BulkWriter::text(std::string_view s)
{
    d->checkCol();
    if (d->stmt) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes; the QString overload passes a temporary
        // that is gone before the step.
        d->liteCheck(
            sqlite3_bind_text(d->stmt, d->col + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
    } else {
        d->sepPg();
        // These four characters have a meaning in COPY text. Escaping the backslash also keeps the
        // text \N apart from the NULL mark.
        for (char c : s) {
            switch (c) {
            case '\\':
                d->buf += "\\\\";
                break;
            case '\t':
                d->buf += "\\t";
                break;
            case '\n':
                d->buf += "\\n";
                break;
            case '\r':
                d->buf += "\\r";
                break;
            default:
                d->buf += c;
            }
        }
    }
    ++d->col;
    return *this;
}

BulkWriter &BulkWriter::text(const QString &s)
{
    const QByteArray u = s.toUtf8();
    return text(std::string_view(u.constData(), static_cast<size_t>(u.size())));
}

BulkWriter &BulkWriter::integer(qint64 v)
{
    d->checkCol();
    if (d->stmt) {
        d->liteCheck(sqlite3_bind_int64(d->stmt, d->col + 1, v));
    } else {
        d->sepPg();
        d->buf += std::to_string(v);
    }
    ++d->col;
    return *this;
}

BulkWriter &BulkWriter::real(double v)
{
    d->checkCol();
    if (d->stmt) {
        d->liteCheck(sqlite3_bind_double(d->stmt, d->col + 1, v));
    } else {
        d->sepPg();
        char tmp[32];
        // Writes the shortest text that reads back as the same double, independent of the locale;
        // at most 24 characters, so 32 are enough.
        const auto res = std::to_chars(tmp, tmp + sizeof tmp, v);
        d->buf.append(tmp, res.ptr);
    }
    ++d->col;
    return *this;
}

BulkWriter &BulkWriter::null()
{
    d->checkCol();
    if (d->stmt) {
        d->liteCheck(sqlite3_bind_null(d->stmt, d->col + 1));
    } else {
        d->sepPg();
        d->buf += "\\N";
    }
    ++d->col;
    return *this;
}

void BulkWriter::endRow()
{
    if (d->col != d->columns)
        throw DbError("bulk insert into " + d->table.toStdString() + ": fewer values than columns");
    d->col = 0;
    ++m_rows;
    if (d->stmt) {
        const int rc = sqlite3_step(d->stmt);
        // Makes the statement ready for the next row; the error text of a failed step can still be
        // read afterwards.
        sqlite3_reset(d->stmt);
        if (rc != SQLITE_DONE)
            throw DbError("bulk insert into " + d->table.toStdString() + ": " + sqlite3_errmsg(d->lite));
    } else {
        d->buf += '\n';
        // Flushes only at a row end, above 1048576 - 4096 = 1044480 bytes, so each COPY holds
        // whole rows.
        if (d->buf.size() > (1 << 20) - 4096)
            d->flushPg();
    }
}

// A second call does nothing. On SQLite no row may follow it, since the statement is gone.
void BulkWriter::finish()
{
    if (d->stmt) {
        sqlite3_finalize(d->stmt);
        d->stmt = nullptr;
        return;
    }
    if (d->pg)
        d->flushPg();
}

} // namespace sup::store
