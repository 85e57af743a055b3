/*
 * Runs Qt Sql queries on PostgreSQL through libpq. For a prepared query, PgResult takes the text
 * with its placeholders numbered $1, $2 from the driver's cache, turns the bound values into libpq
 * parameters and passes both to execCached(), which prepares a text once per set of value types
 * and then runs it by name. A direct query goes through reset() as plain text without parameters.
 * Either way the whole result is held in one PGresult, owned by the query, and data() converts its
 * fields by column type. PgDriver owns the connection and the cache, and close() ends both
 * together.
 */
#include "db/pgdriver.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>
#include <cmath>
#include <libpq-fe.h>
#include <string>
#include <unordered_map>
#include <vector>

// libpq leaves these types incomplete, so Qt must be told that they are opaque before handle() can
// put the pointers into a QVariant.
Q_DECLARE_OPAQUE_POINTER(PGconn *)
Q_DECLARE_METATYPE(PGconn *)
Q_DECLARE_OPAQUE_POINTER(PGresult *)
Q_DECLARE_METATYPE(PGresult *)

namespace sup {

namespace {

using namespace pgtype;

// Used by data() for typed nulls and by record() for the field types. A type without a case here
// is passed on as text.
QMetaType metaTypeOf(Oid t, QSql::NumericalPrecisionPolicy policy)
{
    switch (t) {
    case BoolOid:
        return QMetaType::fromType<bool>();
    case ByteaOid:
        return QMetaType::fromType<QByteArray>();
    case Int8Oid:
        return QMetaType::fromType<qlonglong>();
    case Int2Oid:
    case Int4Oid:
        return QMetaType::fromType<int>();
    case OidOid:
        return QMetaType::fromType<uint>();
    case Float4Oid:
    case Float8Oid:
        return QMetaType::fromType<double>();
    case NumericOid:
        // HighPrecision keeps the digits as text, since a double holds about 16 of them.
        return policy == QSql::HighPrecision ? QMetaType::fromType<QString>() : QMetaType::fromType<double>();
    case DateOid:
        return QMetaType::fromType<QDate>();
    case TimeOid:
        return QMetaType::fromType<QTime>();
    case TimestampOid:
    case TimestampTzOid:
        return QMetaType::fromType<QDateTime>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// "2024-03-01 10:00:00.123456[+00]" as PostgreSQL writes it with datestyle ISO.
QDateTime parseTimestamp(const QByteArray &raw, bool withZone)
{
    // data() passes bytes that still lie in libpq's row. Writing s[10] makes a copy first, so the
    // row stays as it was.
    QByteArray s = raw;
    if (s.size() > 10 && s.at(10) == ' ')
        s[10] = 'T';
    QByteArray zone;
    if (withZone) {
        // The date has minus signs too, so a sign counts as the start of the zone past index 10
        // and not before.
        const qsizetype z = std::max(s.lastIndexOf('+'), s.lastIndexOf('-'));
        if (z > 10) {
            zone = s.mid(z);
            s.truncate(z);
        }
    }
    // Cuts the microseconds to the milliseconds that QDateTime holds, without rounding: ".123456"
    // becomes ".123". Shorter fractions stay whole.
    if (const qsizetype dot = s.indexOf('.'); dot > 0 && s.size() > dot + 4)
        s.truncate(dot + 4);
    // A text in another form, such as "infinity", gives an invalid QDateTime.
    QDateTime dt = QDateTime::fromString(QString::fromLatin1(s), Qt::ISODateWithMs);
    if (withZone && dt.isValid()) {
        const int sign = zone.startsWith('-') ? -1 : 1;
        const QList<QByteArray> hm = zone.mid(1).split(':');
        // "-03:30" gives -(3 * 3600 + 30 * 60) = -12600 seconds. For "+00" there is no second
        // part, and value(1) counts as 0.
        const int offset = sign * (hm.value(0).toInt() * 3600 + hm.value(1).toInt() * 60);
        // Setting the offset keeps the clock reading and says where it was read; toLocalTime()
        // then shows the same instant in local time.
        dt.setOffsetFromUtc(offset);
        dt = dt.toLocalTime();
    }
    return dt;
}

// Builds the error from the server's separate fields and not from its full message. The detail
// field, which can hold values of the row, is not taken in.
QSqlError errorOf(const PGresult *r, const PGconn *c, const QString &what, QSqlError::ErrorType type)
{
    // Without a result there are no fields to read, so the text comes from the connection, under
    // the SQLSTATE for a connection failure.
    if (!r)
        return QSqlError(what, pgMaskQuoted(QString::fromUtf8(PQerrorMessage(c)).trimmed()), type,
                         QStringLiteral("08006"));
    const QString state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    QString text = pgMaskQuoted(QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)).trimmed());
    QStringList where;
    auto add = [&](int field, const char *label) {
        // Skips fields the server left out. The two-argument arg() fills both places at once, so a
        // "%1" within a name is not replaced.
        if (const char *v = PQresultErrorField(r, field); v && *v)
            where << QStringLiteral("%1 %2").arg(QLatin1String(label), QString::fromUtf8(v));
    };
    add(PG_DIAG_SCHEMA_NAME, "schema");
    add(PG_DIAG_TABLE_NAME, "table");
    add(PG_DIAG_COLUMN_NAME, "column");
    add(PG_DIAG_CONSTRAINT_NAME, "constraint");
    add(PG_DIAG_STATEMENT_POSITION, "position");
    // A refused duplicate key ends, for example, in " (SQLSTATE 23505; schema public, table t,
    // constraint t_pkey)".
    text += QStringLiteral(" (SQLSTATE %1%2)")
                .arg(state,
                     where.isEmpty() ? QString() : QStringLiteral("; ") + where.join(QStringLiteral(", ")));
    // The SQLSTATE also goes in as the native error code, which is what dbErrorCause() compares.
    return QSqlError(what, text, type, state);
}

class PgResult : public QSqlResult
{
public:
    explicit PgResult(const PgDriver *driver) : QSqlResult(driver), m_driver(driver) {}
    ~PgResult() override { clearResult(); }

protected:
    bool reset(const QString &query) override
    {
        clearResult();
        if (!connected())
            return false;
        // PQexec takes a text of several statements too, and then gives the result of the last one
        // run.
        m_result = PQexec(m_driver->connection(), query.toUtf8().constData());
        return takeResult();
    }

    bool prepare(const QString &query) override
    {
        QSqlResult::prepare(query); // records the named placeholders that bindValue() fills
        // Nothing goes to the server here, so a syntax error or an unknown table shows up in
        // exec().
        m_statement = m_driver->numbered(query);
        return true;
    }

    bool exec() override
    {
        clearResult();
        if (!connected())
            return false;
        if (!m_statement) {
            setLastError(QSqlError(QStringLiteral("Unable to execute statement"),
                                   QStringLiteral("not prepared"), QSqlError::StatementError));
            return false;
        }
        const int n = static_cast<int>(m_statement->holders.size());
        // Owns the bytes that values points into, so it must live until execCached() returns.
        std::vector<QByteArray> buffers(n);
        // A null pointer stands for SQL NULL, and type 0 leaves the type for the server to work
        // out.
        std::vector<const char *> values(n, nullptr);
        std::vector<int> lengths(n, 0), formats(n, 0);
        std::vector<Oid> types(n, 0);
        int positional = 0;
        for (int i = 0; i < n; ++i) {
            const QString &holder = m_statement->holders.at(i);
            // A name used twice has two entries in holders and is looked up for each, so one
            // bindValue() fills both. The counter moves on for "?" alone.
            const QVariant v = holder == QLatin1String("?") ? boundValue(positional++) : boundValue(holder);
            // A null keeps type 0. The types are part of the key in execCached(), so a statement
            // run once with a number and once with null is prepared twice.
            if (!v.isValid() || v.isNull())
                continue;
            switch (v.typeId()) {
            case QMetaType::Bool:
                buffers[i] = v.toBool() ? "t" : "f";
                types[i] = BoolOid;
                break;
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::SChar:
            case QMetaType::UChar:
                buffers[i] = QByteArray::number(v.toInt());
                types[i] = Int4Oid;
                break;
            // UInt is sent as eight bytes wide because 4294967295 does not fit Int4.
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
            case QMetaType::ULongLong: {
                const qlonglong x = v.toLongLong();
                // Unsigned values are written in full: 9223372036854775808 reaches the server as
                // such and is refused as out of range, where the signed form would be a negative
                // number.
                buffers[i] = v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong
                                 ? QByteArray::number(v.toULongLong())
                                 : QByteArray::number(x);
                types[i] = Int8Oid;
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = v.toDouble();
                // 17 significant digits are enough to get the same double back: 0.1 is sent as
                // 0.10000000000000001.
                buffers[i] = std::isnan(d)   ? QByteArray("NaN")
                             : std::isinf(d) ? QByteArray(d > 0 ? "Infinity" : "-Infinity")
                                             : QByteArray::number(d, 'g', 17);
                types[i] = NumericOid;
                break;
            }
            case QMetaType::QByteArray:
                buffers[i] = v.toByteArray();
                types[i] = ByteaOid;
                // Format 1 is binary: the bytes go as they are, zeros included, with their count
                // in lengths. The other values go as text.
                formats[i] = 1;
                break;
            case QMetaType::QDate:
                // Dates and times keep type 0, so the server takes the type from the place where
                // the parameter stands.
                buffers[i] = v.toDate().toString(Qt::ISODate).toLatin1();
                break;
            case QMetaType::QTime:
                buffers[i] = v.toTime().toString(Qt::ISODateWithMs).toLatin1();
                break;
            case QMetaType::QDateTime:
                buffers[i] = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
                break;
            default: {
                const QString s = v.toString();
                // libpq reads a text parameter up to its first NUL, so the rest would be lost
                // without a word. The run is refused instead.
                if (s.contains(QChar(0))) {
                    setLastError(QSqlError(
                        QStringLiteral("Unable to execute statement"),
                        QStringLiteral("parameter %1 holds a NUL character, which a text cannot hold")
                            .arg(i + 1),
                        QSqlError::StatementError, QStringLiteral("22021")));
                    return false;
                }
                buffers[i] = s.toUtf8();
            }
            }
            // For an empty value constData() still gives a pointer, so the empty text arrives as
            // empty and not as NULL.
            values[i] = buffers[i].constData();
            lengths[i] = static_cast<int>(buffers[i].size());
        }
        m_result = m_driver->execCached(m_statement->utf8, n, types.data(), values.data(), lengths.data(),
                                        formats.data());
        return takeResult();
    }

    // The rows are already in memory, so this just moves the position.
    bool fetch(int i) override
    {
        if (!m_result || i < 0 || i >= PQntuples(m_result))
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    // With no rows this asks for row -1, which fetch() refuses.
    bool fetchLast() override { return m_result ? fetch(PQntuples(m_result) - 1) : false; }

    QVariant data(int field) override
    {
        // Both of Qt's positions outside the rows, before the first and after the last, are
        // negative.
        if (!m_result || field < 0 || field >= PQnfields(m_result) || at() < 0)
            return {};
        const Oid t = PQftype(m_result, field);
        const QMetaType mt = metaTypeOf(t, numericalPrecisionPolicy());
        // A null still carries the type of its column.
        if (PQgetisnull(m_result, at(), field))
            return QVariant(mt);
        const char *raw = PQgetvalue(m_result, at(), field);
        const int len = PQgetlength(m_result, at(), field);
        // Refers to libpq's memory without a copy, valid until clearResult(). Each case below must
        // return data of its own and not these bytes.
        const QByteArray bytes = QByteArray::fromRawData(raw, len);
        switch (t) {
        case BoolOid:
            return QVariant(raw[0] == 't');
        case Int8Oid:
            return QVariant(bytes.toLongLong());
        case Int2Oid:
        case Int4Oid:
            return QVariant(bytes.toInt());
        case OidOid:
            return QVariant(bytes.toUInt());
        case Float4Oid:
        case Float8Oid:
            return QVariant(bytes.toDouble());
        case NumericOid:
            if (numericalPrecisionPolicy() == QSql::HighPrecision)
                return QVariant(QString::fromLatin1(bytes));
            // The two integer policies go through double and drop the fraction: "12.9" gives 12.
            if (numericalPrecisionPolicy() == QSql::LowPrecisionInt32)
                return QVariant(static_cast<int>(bytes.toDouble()));
            if (numericalPrecisionPolicy() == QSql::LowPrecisionInt64)
                return QVariant(static_cast<qlonglong>(bytes.toDouble()));
            return QVariant(bytes.toDouble());
        case DateOid:
            return QVariant(QDate::fromString(QString::fromLatin1(bytes), Qt::ISODate));
        case TimeOid:
            // The first 12 characters are "10:00:00.123", the time down to milliseconds.
            return QVariant(QTime::fromString(QString::fromLatin1(bytes.left(12)), Qt::ISODateWithMs));
        case TimestampOid:
            return QVariant(parseTimestamp(bytes, false));
        case TimestampTzOid:
            return QVariant(parseTimestamp(bytes, true));
        case ByteaOid: {
            size_t n = 0;
            // Results are asked for in text form, so bytea arrives escaped. libpq allocates the
            // decoded bytes; they are copied into out before PQfreemem() releases them.
            unsigned char *u = PQunescapeBytea(reinterpret_cast<const unsigned char *>(raw), &n);
            QByteArray out(reinterpret_cast<const char *>(u), static_cast<qsizetype>(n));
            PQfreemem(u);
            return QVariant(out);
        }
        default:
            return QVariant(QString::fromUtf8(raw, len));
        }
    }

    bool isNull(int field) override
    {
        return !m_result || at() < 0 || field < 0 || field >= PQnfields(m_result) ||
               PQgetisnull(m_result, at(), field);
    }

    int size() override { return m_result && isSelect() ? PQntuples(m_result) : -1; }

    int numRowsAffected() override
    {
        if (!m_result)
            return -1;
        const char *n = PQcmdTuples(m_result);
        // libpq gives an empty text for a command that counts no rows, such as CREATE TABLE; that
        // becomes -1.
        return n && *n ? QByteArray(n).toInt() : -1;
    }

    QSqlRecord record() const override
    {
        QSqlRecord rec;
        if (!m_result || !isSelect())
            return rec;
        for (int i = 0; i < PQnfields(m_result); ++i) {
            QSqlField f(QString::fromUtf8(PQfname(m_result, i)),
                        metaTypeOf(PQftype(m_result, i), numericalPrecisionPolicy()));
            rec.append(f);
        }
        return rec;
    }

    // Frees the rows and keeps m_statement, so the query can run again without a new prepare().
    void detachFromResultSet() override { clearResult(); }

    // The PGresult* of the last run (as QVariant of type "PGresult*"), for readers that take
    // the rows straight from it; it stays the query's own.
    QVariant handle() const override { return QVariant::fromValue(m_result); }

private:
    bool connected()
    {
        // PQstatus() tells what libpq last knew and asks nothing of the server, so a connection
        // lost since then shows up in the run itself.
        if (m_driver->connection() && PQstatus(m_driver->connection()) == CONNECTION_OK)
            return true;
        setLastError(QSqlError(QStringLiteral("Unable to execute statement"), QStringLiteral("no connection"),
                               QSqlError::ConnectionError, QStringLiteral("08003")));
        return false;
    }

    bool takeResult()
    {
        const ExecStatusType s = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
        // An empty query text counts as a success without rows.
        if (s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK || s == PGRES_EMPTY_QUERY) {
            setSelect(s == PGRES_TUPLES_OK);
            setActive(true);
            return true;
        }
        // Must come before clearResult(), as errorOf() reads the fields out of m_result.
        setLastError(errorOf(m_result, m_driver->connection(), QStringLiteral("Unable to execute statement"),
                             QSqlError::StatementError));
        clearResult();
        return false;
    }

    void clearResult()
    {
        if (m_result)
            PQclear(m_result);
        m_result = nullptr;
        setSelect(false);
        // A prepared query run again starts before its first row, not where the last run ended.
        setAt(QSql::BeforeFirstRow);
    }

    const PgDriver *m_driver;
    // Stays valid for this query even when the driver empties its cache of texts.
    std::shared_ptr<const PgStatement> m_statement; // shared with the driver's cache
    PGresult *m_result = nullptr;
};

// Takes the place of libpq's default handler, which writes notices to stderr.
void quietNotices(void *, const char *) {}

} // namespace

// Copies the text in one pass and replaces the placeholders outside quotes and comments. "a = :x
// AND b = '?' OR c = :x" becomes "a = $1 AND b = '?' OR c = $2", with :x twice in holders; entry i
// belongs to $(i + 1).
PgStatement pgNumberPlaceholders(const QString &sql)
{
    PgStatement out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted text or name, with the quote doubled inside it.
            const qsizetype start = i++;
            while (i < n) {
                if (sql.at(i) == c) {
                    // A doubled quote, as in 'it''s', is part of the text and does not end it. A
                    // quote left open runs to the end of the statement.
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.sql += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The line break itself is left for the next round, which copies it and so still ends
            // the comment.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            out.sql += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out.sql += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char(':') && i + 1 < n && isWord(sql.at(i + 1)) &&
                   (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            // Neither colon of a cast such as x::int gets here: the first has no word character
            // after it, and the second has a colon before it.
            qsizetype end = i + 1;
            while (end < n && isWord(sql.at(end)))
                ++end;
            out.holders << sql.mid(i, end - i);
            out.sql += QLatin1Char('$') + QString::number(out.holders.size());
            i = end;
        } else if (c == QLatin1Char('?')) {
            out.holders << QStringLiteral("?");
            out.sql += QLatin1Char('$') + QString::number(out.holders.size());
            ++i;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

// Puts an ellipsis in place of whatever stands between double quotes, as PostgreSQL quotes input
// values there as well as names: 'type integer: "abc"' becomes 'type integer: "…"'.
QString pgMaskQuoted(const QString &message)
{
    QString out;
    out.reserve(message.size());
    bool inside = false;
    for (const QChar c : message) {
        if (c == QLatin1Char('"')) {
            out += c;
            if (!inside)
                out += QChar(0x2026);
            inside = !inside;
        } else if (!inside) {
            out += c;
        }
    }
    // A quote left open is closed here; what followed it has been left out.
    if (inside)
        out += QLatin1Char('"');
    return out;
}

// What one open connection keeps of the statements it has run. Texts and server statements are
// bounded: past the bound a text is numbered anew and run unnamed (dynamic texts, such as IN
// lists of every length, must not grow the cache without end).
struct PgDriver::Cache
{
    static constexpr int kMaxTexts = 1024;
    static constexpr int kMaxPrepared = 512;
    QHash<QString, std::shared_ptr<const PgStatement>> numbered;
    std::unordered_map<std::string, std::string> prepared; // text and value types -> server name
    // Counts up for each name given out, so a name dropped from prepared does not come back on
    // this connection.
    quint64 serial = 0;
};

// The reference points into the hash and holds until the next insert or clear; PgResult copies the
// shared_ptr at once.
const std::shared_ptr<const PgStatement> &PgDriver::numbered(const QString &sql) const
{
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    auto it = m_cache->numbered.constFind(sql);
    if (it != m_cache->numbered.constEnd())
        return *it;
    auto s = std::make_shared<PgStatement>(pgNumberPlaceholders(sql));
    s->utf8 = s->sql.toUtf8();
    // At 1024 texts all are dropped together. Queries that hold a statement keep it through their
    // shared_ptr.
    if (m_cache->numbered.size() >= Cache::kMaxTexts)
        m_cache->numbered.clear();
    return *m_cache->numbered.insert(sql, std::move(s));
}

// The caller owns the PGresult that comes back, be it rows or an error, and must clear it.
PGresult *PgDriver::execCached(const QByteArray &sql, int n, const unsigned int *types,
                               const char *const *values, const int *lengths, const int *formats) const
{
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    // The key is the text, a zero byte and the raw type numbers, since the server fixes the
    // parameter types when it prepares.
    std::string key(sql.constData(), static_cast<size_t>(sql.size()));
    key.push_back('\0');
    key.append(reinterpret_cast<const char *>(types), sizeof(Oid) * static_cast<size_t>(n));
    for (int attempt = 0;; ++attempt) {
        auto it = m_cache->prepared.find(key);
        if (it == m_cache->prepared.end()) {
            // With 512 statements held, a new text runs unnamed with its values in one call; those
            // already held go on being used.
            if (static_cast<int>(m_cache->prepared.size()) >= Cache::kMaxPrepared)
                return PQexecParams(m_conn, sql.constData(), n, types, values, lengths, formats, 0);
            std::string name = "sup_s" + std::to_string(++m_cache->serial);
            PGresult *p = PQprepare(m_conn, name.c_str(), sql.constData(), n, types);
            // Nothing has been cached at this point, so the next run prepares the text again.
            if (!p || PQresultStatus(p) != PGRES_COMMAND_OK)
                return p; // the statement's own error (syntax, unknown table), as a run reports it
            PQclear(p);
            it = m_cache->prepared.emplace(std::move(key), std::move(name)).first;
            // The key was moved into the map; the copy is needed because a second round looks it
            // up again.
            key = it->first;
        }
        PGresult *r = PQexecPrepared(m_conn, it->second.c_str(), n, values, lengths, formats, 0);
        // A table changed under the statement ("cached plan must not change result type"): the
        // statement is dropped from the cache (its name is never used again); outside a
        // transaction it is prepared anew and run once more, inside one the error stands.
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        if (state && qstrcmp(state, "0A000") == 0) {
            m_cache->prepared.erase(it);
            // Inside a transaction the error has already aborted it, and PostgreSQL refuses
            // further statements until the rollback. The attempt count keeps this to one repeat.
            if (attempt == 0 && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
                PQclear(r);
                continue;
            }
        }
        return r;
    }
}

// Counts the statements prepared on the server, not the numbered texts. It gives 0 before the
// first run and after close().
int PgDriver::cachedStatements() const
{
    return m_cache ? static_cast<int>(m_cache->prepared.size()) : 0;
}

PgDriver::PgDriver(QObject *parent) : QSqlDriver(parent)
{
    // dialectOf() and the queries' helpers read the engine from here: a driver object added
    // to QSqlDatabase has no driver name of its own.
    setObjectName(QStringLiteral("QPSQL"));
}

PgDriver::~PgDriver()
{
    close();
}

bool PgDriver::hasFeature(DriverFeature f) const
{
    // Not PreparedQueries: with it Qt rewrites the placeholders before prepare() sees them; this
    // driver numbers them itself and binds every value as a parameter.
    switch (f) {
    case Transactions:
    // Can be promised because libpq loads the whole result, so size() knows the number of rows.
    case QuerySize:
    case BLOB:
    case Unicode:
    case PositionalPlaceholders:
    case LowPrecisionNumbers:
        return true;
    default:
        return false;
    }
}

// Qt's arguments are ignored: everything comes from m_connInfo, which must be set before the call.
bool PgDriver::open(const QString &, const QString &, const QString &, const QString &, int, const QString &)
{
    close();
    m_conn = PQconnectdb(m_connInfo.toUtf8().constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // libpq's text names the host and the reason, never the password.
        setLastError(QSqlError(QStringLiteral("Unable to connect"),
                               QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(),
                               QSqlError::ConnectionError, QStringLiteral("08001")));
        // PQconnectdb() gives an object to free even when it fails. Its error text is read above,
        // before it goes.
        PQfinish(m_conn);
        m_conn = nullptr;
        setOpenError(true);
        return false;
    }
    PQsetNoticeProcessor(m_conn, quietNotices, nullptr);
    // Texts pass through toUtf8() and fromUtf8() in both directions, so a connection in another
    // encoding is refused.
    if (PQsetClientEncoding(m_conn, "UTF8") != 0) {
        setLastError(QSqlError(QStringLiteral("Unable to connect"),
                               QStringLiteral("the server does not speak UTF-8"),
                               QSqlError::ConnectionError));
        close();
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

// May be called again on a closed driver. A PGresult does not depend on its connection, so queries
// can still free theirs afterwards.
void PgDriver::close()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_cache.reset(); // the server's statements ended with the connection
    setOpen(false);
}

QSqlResult *PgDriver::createResult() const
{
    return new PgResult(this);
}

bool PgDriver::command(const char *sql, const QString &what)
{
    if (!m_conn)
        return false;
    PGresult *r = PQexec(m_conn, sql);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    // The error is read from r before it is cleared; PQclear() accepts a null pointer.
    if (!ok)
        setLastError(errorOf(r, m_conn, what, QSqlError::TransactionError));
    PQclear(r);
    return ok;
}

bool PgDriver::beginTransaction()
{
    return command("BEGIN", QStringLiteral("Could not begin transaction"));
}
bool PgDriver::commitTransaction()
{
    return command("COMMIT", QStringLiteral("Could not commit transaction"));
}
bool PgDriver::rollbackTransaction()
{
    return command("ROLLBACK", QStringLiteral("Could not roll back transaction"));
}

QVariant PgDriver::handle() const
{
    // The connection stays the driver's: users of the pointer must not finish it, and it is stale
    // after close().
    return QVariant::fromValue(m_conn);
}

QStringList PgDriver::tables(QSql::TableType type) const
{
    QStringList kinds;
    // The kinds in pg_class: r is an ordinary table and p a partitioned one; below, v is a view
    // and m a materialized view.
    if (type & QSql::Tables)
        kinds << QStringLiteral("'r'") << QStringLiteral("'p'");
    if (type & QSql::Views)
        kinds << QStringLiteral("'v'") << QStringLiteral("'m'");
    QStringList out;
    // A request for system tables alone leaves kinds empty, and "IN ()" would be a syntax error.
    if (!m_conn || kinds.isEmpty())
        return out;
    // The backslash makes the underscore literal in LIKE: pg_toast is left out, while a schema
    // named pgdata stays in.
    const QByteArray sql =
        QStringLiteral("SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                       "c.relnamespace WHERE c.relkind IN (%1) AND n.nspname NOT IN ('pg_catalog', "
                       "'information_schema') AND n.nspname NOT LIKE 'pg\\_%' ORDER BY 1, 2")
            .arg(kinds.join(QLatin1Char(',')))
            .toUtf8();
    PGresult *r = PQexec(m_conn, sql.constData());
    if (r && PQresultStatus(r) == PGRES_TUPLES_OK) {
        for (int i = 0; i < PQntuples(r); ++i) {
            const QString schema = QString::fromUtf8(PQgetvalue(r, i, 0));
            const QString name = QString::fromUtf8(PQgetvalue(r, i, 1));
            // Names in public come bare, others with their schema: "t" but "other.t".
            out << (schema == QLatin1String("public") ? name : schema + QLatin1Char('.') + name);
        }
    }
    PQclear(r);
    return out;
}

QString PgDriver::escapeIdentifier(const QString &identifier, IdentifierType) const
{
    // A name already in quotes is returned as it is, so a second call does not quote it twice. The
    // size test keeps a lone quote from passing as such a name.
    if (identifier.startsWith(QLatin1Char('"')) && identifier.endsWith(QLatin1Char('"')) &&
        identifier.size() > 1)
        return identifier;
    QString s = identifier;
    // An inner quote is doubled: a"b becomes "a""b".
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace sup
