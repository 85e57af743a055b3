/*
 * Runs statements and writes their rows as packet cells, reading from the engine's own result
 * where it can. openRows() picks the RowSource: SQLite's statement, libpq's result behind the
 * query, or plain QSqlQuery. writePacket() steps through it and gives each cell to writeCell(),
 * which writes the raw cell when its kind suits the field and otherwise falls back to value() and
 * cellFromValue(). A source may therefore answer Kind::Other for what it cannot read exactly, as
 * long as its value() is right.
 */
#include "rdm/rowwriter.h"

#include "db/pgdriver.h"
#include "rdm/packets.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <charconv>
#include <libpq-fe.h>
#include <sqlite3.h>

// The result handle of the project's PostgreSQL driver (db/pgdriver.h).
Q_DECLARE_OPAQUE_POINTER(PGresult *)
Q_DECLARE_METATYPE(PGresult *)

namespace sup::rdm {

namespace {

[[noreturn]] void fewerColumns(const QString &sql)
{
    throw DbError(QStringLiteral("fewer columns than fields [%1]").arg(sql.left(500)).toStdString());
}

// --- SQLite ------------------------------------------------------------------------------------

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked because the cast below relies on the variant holding a sqlite3
    // pointer. A null return makes openRows() use QSqlQuery instead.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.data());
}

void bindSqlite(sqlite3_stmt *st, const SqlParams &params, const QString &sql)
{
    for (const auto &[name, raw] : params) {
        // SQLite counts the colon as part of the name, so both "ID" and ":ID" are looked up as
        // ":ID".
        const QByteArray key = name.startsWith(QLatin1Char(':')) ? name.toUtf8() : ':' + name.toUtf8();
        const int at = sqlite3_bind_parameter_index(st, key.constData());
        if (at == 0)
            continue; // as QSqlQuery::bindValue, a name the text does not use is ignored
        const QVariant v = toSqlValue(Dialect::SQLite, raw);
        int rc = SQLITE_OK;
        if (v.isNull())
            rc = sqlite3_bind_null(st, at);
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            rc = sqlite3_bind_double(st, at, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                 v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Bool)
            rc = sqlite3_bind_int64(st, at, v.toLongLong());
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; b is gone at the end
            // of this branch, before the statement is stepped.
            rc = sqlite3_bind_blob(st, at, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, at, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw DbError(QStringLiteral("bind: %1 [%2]")
                              .arg(QString::fromUtf8(sqlite3_errstr(rc)), sql.left(500))
                              .toStdString());
    }
}

// Rows of a statement prepared here and finalized with the object. The connection is borrowed from
// Qt's driver, so it must stay open for as long as the object lives.
class SqliteRows : public RowSource
{
public:
    SqliteRows(sqlite3 *h, const QString &sql, const SqlParams &params) : m_db(h), m_sql(sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), static_cast<int>(text.size()), &m_st, nullptr) !=
            SQLITE_OK)
            fail();
        bindSqlite(m_st, params, sql);
        m_columns = sqlite3_column_count(m_st);
    }
    ~SqliteRows() override { sqlite3_finalize(m_st); }

    bool next() override
    {
        // Callers should stop at the first false: another step on a finished statement would run
        // it again from the start.
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    int columns() const override { return m_columns; }
    RawCell cell(int i) override
    {
        RawCell c;
        switch (sqlite3_column_type(m_st, i)) {
        case SQLITE_NULL:
            c.kind = RawCell::Kind::Null;
            break;
        case SQLITE_INTEGER:
            c.kind = RawCell::Kind::Integer;
            c.integer = sqlite3_column_int64(m_st, i);
            break;
        case SQLITE_FLOAT:
            c.kind = RawCell::Kind::Real;
            c.real = sqlite3_column_double(m_st, i);
            break;
        case SQLITE_TEXT: {
            // The text is fetched before its length, so that sqlite3_column_bytes() counts the
            // UTF-8 form just produced. The view points into SQLite's memory and is not a copy.
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_st, i));
            c.kind = RawCell::Kind::Text;
            c.text = std::string_view(t, size_t(sqlite3_column_bytes(m_st, i)));
            break;
        }
        default:
            break;
        }
        return c;
    }
    // The value Qt's SQLite driver hands over for the column.
    QVariant value(int i) override
    {
        switch (sqlite3_column_type(m_st, i)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_st, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_st, i));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_st, i)),
                                       sqlite3_column_bytes(m_st, i)));
        default: {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_st, i));
            return QVariant(QString::fromUtf8(t, sqlite3_column_bytes(m_st, i)));
        }
        }
    }

private:
    // Message and code are those of the connection's latest call, so this has to run before
    // anything else uses the connection.
    [[noreturn]] void fail()
    {
        throw DbError(QStringLiteral("%1 [%2]")
                          .arg(QString::fromUtf8(sqlite3_errmsg(m_db)), m_sql.left(500))
                          .toStdString(),
                      dbErrorCause(Dialect::SQLite, QString::number(sqlite3_extended_errcode(m_db))));
    }

    sqlite3 *m_db;
    QString m_sql;
    sqlite3_stmt *m_st = nullptr;
    int m_columns = 0;
};

// --- QSqlQuery, and PostgreSQL's result behind it ------------------------------------------------

class QueryRows : public RowSource
{
public:
    QueryRows(QSqlQuery q) : m_q(std::move(q)) { m_columns = m_q.record().count(); }
    bool next() override { return m_q.next(); }
    int columns() const override { return m_columns; }
    // Kind::Other for every column, even a null one, sends the readers to value().
    RawCell cell(int) override { return {}; }
    QVariant value(int i) override { return m_q.value(i); }

protected:
    QSqlQuery m_q;
    int m_columns = 0;
};

// Reads cells from the PGresult behind m_q, while m_q still does the stepping and its position
// serves as the row number. That needs one result holding all the rows, unchanged while they are
// read.
class PgRows : public QueryRows
{
public:
    PgRows(QSqlQuery q, const PGresult *r) : QueryRows(std::move(q)), m_r(r)
    {
        m_columns = PQnfields(r);
        m_types.reserve(m_columns);
        for (int i = 0; i < m_columns; ++i)
            m_types.push_back(PQftype(r, i));
    }
    RawCell cell(int i) override
    {
        RawCell c;
        const int row = m_q.at();
        if (PQgetisnull(m_r, row, i)) {
            c.kind = RawCell::Kind::Null;
            return c;
        }
        const char *v = PQgetvalue(m_r, row, i);
        const int n = PQgetlength(m_r, row, i);
        switch (m_types[size_t(i)]) {
        case pgtype::TextOid:
        case pgtype::VarcharOid:
        case pgtype::BpcharOid:
        case pgtype::UnknownOid:
            c.kind = RawCell::Kind::Text;
            c.text = std::string_view(v, size_t(n));
            break;
        case pgtype::Int2Oid:
        case pgtype::Int4Oid:
        case pgtype::Int8Oid:
            // The digits must be used up to the last one: "42" ends at v + 2 and becomes Integer
            // 42, while a value read only in part stays Kind::Other.
            if (std::from_chars(v, v + n, c.integer).ptr == v + n)
                c.kind = RawCell::Kind::Integer;
            break;
        case pgtype::Float4Oid:
        case pgtype::Float8Oid:
        case pgtype::NumericOid:
            // NaN and the infinities are left to the driver.
            if (std::from_chars(v, v + n, c.real).ptr == v + n && std::isfinite(c.real))
                c.kind = RawCell::Kind::Real;
            break;
        default:
            break;
        }
        return c;
    }

private:
    const PGresult *m_r;
    std::vector<Oid> m_types;
};

// A date as the digits of ISO text ("yyyy-MM-dd" with an optional time), the form SQLite
// keeps and TO_CHAR gives; false for anything else.
bool isoDate(std::string_view t, DateTime &out)
{
    // Ten characters are the bare date, and 40 is the size of buf, which the loop below fills
    // without another bounds check.
    if (t.size() < 10 || t.size() > 40)
        return false;
    char16_t buf[40];
    for (size_t i = 0; i < t.size(); ++i) {
        if (static_cast<unsigned char>(t[i]) >= 0x80)
            return false;
        buf[i] = char16_t(t[i]);
    }
    return DateTime::fromIso(QStringView(buf, qsizetype(t.size())), out);
}

// Each break leads to the last line, the slower way through the driver's value; each return means
// the cell is already written. A new case must end in one of the two with exactly one cell
// written, or the row no longer matches its fields.
void writeCell(ValueWriter &w, RowSource &src, int i, const FieldDef &f)
{
    const RawCell c = src.cell(i);
    if (c.kind == RawCell::Kind::Null) {
        w.nullCell();
        return;
    }
    switch (f.type) {
    case FieldType::String:
    case FieldType::FixedString:
        // A false from textCell() leads to the driver's value, which relies on nothing having been
        // written by then.
        if (c.kind == RawCell::Kind::Text && w.textCell(c.text, f.size))
            return;
        break;
    case FieldType::Memo:
        if (c.kind == RawCell::Kind::Text && w.textCell(c.text, 0))
            return;
        break;
    case FieldType::Integer:
        if (c.kind == RawCell::Kind::Integer) {
            w.integerCell(c.integer);
            return;
        }
        break;
    case FieldType::Float:
        if (c.kind == RawCell::Kind::Real) {
            w.realCell(c.real);
            return;
        }
        // SQLite types each value and not the column, so a Float field can meet an integer: 3 is
        // passed on as the double 3.0.
        if (c.kind == RawCell::Kind::Integer) {
            w.realCell(static_cast<double>(c.integer));
            return;
        }
        break;
    case FieldType::DateTime: {
        DateTime d;
        if (c.kind == RawCell::Kind::Text && isoDate(c.text, d)) {
            w.dateTimeCell(d);
            return;
        }
        break;
    }
    case FieldType::Boolean:
        break;
    }
    // An Integer 12 in a String field of size 1 ends here: value() gives 12, cellFromValue() makes
    // it "12" and cuts it to "1".
    w.variantCell(cellFromValue(src.value(i), f), f.type);
}

} // namespace

std::string RowSource::text(int i)
{
    std::string out;
    appendText(i, out);
    return out;
}

void RowSource::appendText(int i, std::string &out)
{
    const RawCell c = cell(i);
    // Text is added straight from the engine's bytes; other kinds go through the string form of
    // the driver's value, and null adds nothing.
    if (c.kind == RawCell::Kind::Text)
        out.append(c.text);
    else if (c.kind != RawCell::Kind::Null)
        out.append(value(i).toString().toStdString());
}

std::unique_ptr<RowSource> openRows(const QSqlDatabase &db, Dialect d, const QString &sql,
                                    const SqlParams &params)
{
    if (d == Dialect::SQLite)
        if (sqlite3 *h = sqliteHandle(db)) {
            // This way does not pass through exec(), so the statement is noted here.
            StatementRecorder::note(sql, params);
            return std::make_unique<SqliteRows>(h, sql, params);
        }
    QSqlQuery q = exec(db, sql, params);
    if (d == Dialect::PostgreSQL && q.result()) {
        const QVariant h = q.result()->handle();
        // A handle of another type, or a null pointer, leaves the query to QueryRows.
        if (h.metaType() == QMetaType::fromType<PGresult *>())
            if (const auto *r = h.value<PGresult *>())
                return std::make_unique<PgRows>(std::move(q), r);
    }
    return std::make_unique<QueryRows>(std::move(q));
}

qint64 writePacket(ValueWriter &w, RowSource &src, const QList<FieldDef> &fields,
                   const std::function<void(RowSource &)> &onRow)
{
    const int n = static_cast<int>(fields.size());
    // Checked before beginPacket(), so a mismatch writes nothing to w.
    if (src.columns() < n)
        fewerColumns(QStringLiteral("packet of %1 fields").arg(n));
    w.beginPacket(fields);
    qint64 rows = 0;
    while (src.next()) {
        // src already stands on the row, so onRow may read its cells but must not call next(),
        // which would drop this row from the packet.
        if (onRow)
            onRow(src);
        w.beginRow();
        for (int i = 0; i < n; ++i) {
            w.cellSeparator(i);
            writeCell(w, src, i, fields.at(i));
        }
        w.endRow();
        ++rows;
    }
    w.endPacket();
    return rows;
}

} // namespace sup::rdm
