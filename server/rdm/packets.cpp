/*
 * Turns query results into packet rows, converting each value by the type of the packet's field
 * and not by how the engine stored it. Both reading paths meet in cellFrom(): readRows() feeds it
 * from a QSqlQuery, queryRows() on SQLite from the raw statement through sqliteValue(). Columns
 * are matched to fields by position alone, so the SELECT list and the field list must be kept in
 * step. Errors on the raw path are thrown as DbError.
 */
#include "rdm/packets.h"

#include "core/datetime.h"
#include "data/packetcodec.h"
#include "db/sql.h"

#include <QSqlDriver>
#include <memory>
#include <sqlite3.h>

namespace sup::rdm {

namespace {
// Types without a length pass size 0, which cellFrom() takes as "do not cut".
FieldDef def(const char *name, FieldType t, int size)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = t;
    f.size = size;
    return f;
}
} // namespace

FieldDef textField(const char *name, int size)
{
    return def(name, FieldType::String, size);
}
FieldDef fixedField(const char *name, int size)
{
    return def(name, FieldType::FixedString, size);
}
FieldDef floatField(const char *name)
{
    return def(name, FieldType::Float, 0);
}
FieldDef integerField(const char *name)
{
    return def(name, FieldType::Integer, 0);
}
FieldDef dateTimeField(const char *name)
{
    return def(name, FieldType::DateTime, 0);
}

namespace {
Variant cellFrom(const QVariant &v, const FieldDef &f)
{
    // Must come before the conversions: a null would otherwise turn into 0, false or an empty text
    // and could no longer be told from a real value.
    if (v.isNull())
        return Variant();
    switch (f.type) {
    case FieldType::String:
    case FieldType::FixedString: {
        QString s = v.toString();
        // Size counts QString's UTF-16 units, not bytes: with size 4, "ABCDE" becomes "ABCD".
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        return s;
    }
    case FieldType::Memo:
        return v.toString();
    case FieldType::Integer:
        return static_cast<qint64>(v.toLongLong());
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::DateTime: {
        // Stored dates come as text on SQLite (and through isoText() on PostgreSQL): read
        // them by their digits. Going through QDateTime would ask the time-zone rules for
        // every value.
        if (v.typeId() == QMetaType::QString) {
            DateTime out;
            if (DateTime::fromIso(v.toString(), out))
                return out;
        }
        // Reached by native date values and also by text that fromIso() did not accept; what still
        // gives no valid date becomes null instead of an error.
        const QDateTime dt = dateTimeFromSql(v);
        if (!dt.isValid())
            return Variant();
        return DateTime::fromQDateTime(dt);
    }
    }
    return Variant();
}

// Column i of st's current row as Qt's SQLite driver hands it over, without its cached result.
QVariant sqliteValue(sqlite3_stmt *st, int i)
{
    // The storage type is asked before any value is fetched, because fetching may convert the
    // column and make the type unreliable.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    // QByteArray copies the bytes here, which is needed since SQLite's buffer lasts only until the
    // next step or finalize.
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    // The explicit byte count keeps text after an embedded zero character, where a plain C string
    // would end.
    default: {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        return QVariant(QString::fromUtf8(t, sqlite3_column_bytes(st, i)));
    }
    }
}

// Binds by name, so the order of params does not matter. A parameter of the text that params does
// not name stays unbound, which SQLite reads as NULL.
void bindSqlite(sqlite3_stmt *st, const SqlParams &params, const QString &sql)
{
    for (const auto &[name, raw] : params) {
        // Both "F" and ":F" find the parameter :F, since SQLite wants the colon as part of the
        // name.
        const QByteArray key = name.startsWith(QLatin1Char(':')) ? name.toUtf8() : ':' + name.toUtf8();
        const int at = sqlite3_bind_parameter_index(st, key.constData());
        if (at == 0)
            continue; // as QSqlQuery::bindValue, a name the text does not use is ignored
        const QVariant v = toSqlValue(Dialect::SQLite, raw);
        int rc = SQLITE_OK;
        // The null test comes first because a null QVariant can still carry a type and would be
        // bound as 0 or an empty text. Booleans go in as integers, so true is stored as 1; types
        // without a branch of their own are bound as text.
        if (v.isNull())
            rc = sqlite3_bind_null(st, at);
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            rc = sqlite3_bind_double(st, at, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                 v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Bool)
            rc = sqlite3_bind_int64(st, at, v.toLongLong());
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(st, at, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        } else {
            // The buffer dies at the end of this block, before the statement runs;
            // SQLITE_TRANSIENT makes SQLite take its own copy.
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, at, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw DbError(QStringLiteral("bind: %1 [%2]")
                              .arg(QString::fromUtf8(sqlite3_errstr(rc)), sql.left(500))
                              .toStdString());
    }
}

// Gives null when the connection has no driver or its handle is not SQLite's, and queryRows() then
// takes the QSqlQuery path. The handle still belongs to the driver and must not be closed here.
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // The type name has to match before the cast below, which reads the QVariant's storage as a
    // sqlite3 pointer.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.data());
}
} // namespace

Variant cellValue(const QSqlQuery &q, int i, const FieldDef &f)
{
    return cellFrom(q.value(i), f);
}

QString isoText(Dialect d, const QString &column)
{
    // For a column DT this gives TO_CHAR(DT, 'YYYY-MM-DD HH24:MI:SS'). The column goes into the
    // SQL text as it is, so it must come from code and not from input.
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("TO_CHAR(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(column);
    return column;
}

void readRows(QSqlQuery &q, DataPacket &p)
{
    // Reading starts with next(), so a row the caller has already stepped onto is not appended.
    const int n = static_cast<int>(p.fields.size());
    while (q.next()) {
        QList<Variant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(cellValue(q, i, p.fields.at(i)));
        p.rows.append(std::move(row));
    }
}

void queryRows(const QSqlDatabase &db, Dialect d, const QString &sql, const SqlParams &params, DataPacket &p)
{
    sqlite3 *h = d == Dialect::SQLite ? sqliteHandle(db) : nullptr;
    if (!h) {
        QSqlQuery q = exec(db, sql, params);
        readRows(q, p);
        return;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    // The message and the extended code belong to the connection's latest call, so they are read
    // before anything else uses the handle.
    if (sqlite3_prepare_v2(h, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK)
        throw DbError(
            QStringLiteral("%1 [%2]").arg(QString::fromUtf8(sqlite3_errmsg(h)), sql.left(500)).toStdString(),
            dbErrorCause(Dialect::SQLite, QString::number(sqlite3_extended_errcode(h))));
    // Finalizes the statement on every way out, including a throw from binding or reading; a
    // statement left open could hold a read lock.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> st(raw, sqlite3_finalize);
    bindSqlite(raw, params, sql);
    const int n = static_cast<int>(p.fields.size());
    // Fetching a column past the last one is undefined in SQLite, hence the check before the first
    // step. Extra columns are allowed and ignored.
    if (sqlite3_column_count(raw) < n)
        throw DbError(QStringLiteral("fewer columns than fields [%1]").arg(sql.left(500)).toStdString());
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        QList<Variant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(cellFrom(sqliteValue(raw, i), p.fields.at(i)));
        p.rows.append(std::move(row));
    }
    // The loop also ends on an error such as a busy database, so only SQLITE_DONE means the result
    // is complete. Rows read before the error remain in p.
    if (rc != SQLITE_DONE)
        throw DbError(
            QStringLiteral("%1 [%2]").arg(QString::fromUtf8(sqlite3_errmsg(h)), sql.left(500)).toStdString(),
            dbErrorCause(Dialect::SQLite, QString::number(sqlite3_extended_errcode(h))));
}

} // namespace sup::rdm
