/*
 * Builds typed field definitions and turns query results into the rows of a data packet. The
 * fields already in the packet drive the reading: column i is converted for field i by
 * cellFromValue(), whichever way the rows are fetched. readRows() walks a QSqlQuery that has been
 * run, while queryRows() runs the statement itself through a RowSource. Both append, so rows
 * already in the packet stay.
 */
#include "rdm/packets.h"

#include "core/datetime.h"
#include "db/sql.h"
#include "rdm/rowwriter.h"

#include <memory>

namespace sup::rdm {

namespace {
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

Variant cellFromValue(const QVariant &v, const FieldDef &f)
{
    if (v.isNull())
        return Variant();
    switch (f.type) {
    case FieldType::String:
    case FieldType::FixedString: {
        QString s = v.toString();
        // The size counts UTF-16 units and 0 means no limit: with size 5, "ABCDEFG" becomes
        // "ABCDE".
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
        // Reached by values that are not text and by text that fromIso() refused; a date that is
        // invalid here too becomes null.
        const QDateTime dt = dateTimeFromSql(v);
        if (!dt.isValid())
            return Variant();
        return DateTime::fromQDateTime(dt);
    }
    }
    return Variant();
}

Variant cellValue(const QSqlQuery &q, int i, const FieldDef &f)
{
    return cellFromValue(q.value(i), f);
}

QString isoText(Dialect d, const QString &column)
{
    // column goes into the SQL as it stands, so it has to be a column or an expression, not a
    // value.
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("TO_CHAR(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(column);
    return column;
}

void readRows(QSqlQuery &q, DataPacket &p)
{
    // The column count is not checked here: QSqlQuery gives an invalid value for a column it
    // lacks, which becomes a null cell.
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
    const std::unique_ptr<RowSource> src = openRows(db, d, sql, params);
    const int n = static_cast<int>(p.fields.size());
    // Checked before the first row, so a statement with too few columns leaves p unchanged.
    if (src->columns() < n)
        throw DbError(QStringLiteral("fewer columns than fields [%1]").arg(sql.left(500)).toStdString());
    while (src->next()) {
        QList<Variant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(cellFromValue(src->value(i), p.fields.at(i)));
        p.rows.append(std::move(row));
    }
}

} // namespace sup::rdm
