/*
 * Runs parameterized look-ups on the shared company connection and keeps the rows in a client
 * dataset. Open takes the connection from dtmDBGeral, picks the text for its dialect, binds the
 * parameters stored through ParamByName, reads all rows, works out each column's type and hands
 * the dataset one finished packet. So the connection must be set, and the texts and parameters
 * filled in, before Open, and the fields are read after it. Dados_Produto shows the whole sequence
 * on the product table.
 */
#include "framework/adoibquery.h"

#include "data/datasetmodel.h"
#include "db/sql.h"

#include <QMetaType>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace sup {

TdtmDBGeral::TdtmDBGeral(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dtmDBGeral"));
}

void TdtmDBGeral::setDatabase(Database *database)
{
    m_db = database;
}

Dialect TdtmDBGeral::dialect() const
{
    // Without a connection the dialect is Unknown, for which textFor picks the default SQL.
    return m_db ? m_db->dialect() : Dialect::Unknown;
}

TdtmDBGeral *dtmDBGeral()
{
    // Created on the first call and shared by every caller for the rest of the process. It only
    // points at the Database, which its owner must keep alive while queries can run.
    static TdtmDBGeral module;
    return &module;
}

TADOIBQuery::TADOIBQuery(QObject *parent)
    : QObject(parent), m_ds(new ClientDataSet(this)), m_dts(new DataSource(m_ds, this))
{
}

TADOIBQuery::~TADOIBQuery() = default;

QString TADOIBQuery::textFor(Dialect dialect) const
{
    const QString *own = nullptr;
    switch (dialect) {
    case Dialect::Oracle:
        own = &SQL_ORACLE;
        break;
    case Dialect::MSSQL:
        own = &SQL_MSSQL;
        break;
    case Dialect::InterBase:
        own = &SQL_IB;
        break;
    default:
        break;
    }
    // A dialect text that is empty or only blanks counts as missing, so the default SQL runs
    // instead.
    return own && !own->trimmed().isEmpty() ? *own : SQL;
}

// Scans once, skipping quoted parts. For "A = :p_x AND B = ':no' AND C = :P_X" the colon inside
// the quotes is ignored and both uses of the parameter fold to one entry, so the result is just
// P_X.
QStringList TADOIBQuery::parameterNames(const QString &sql)
{
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            // Only the same quote character ends the part, so a double quote inside a
            // single-quoted literal is plain text. A doubled quote closes and at once reopens the
            // literal, which gives the same result.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char(':'))
            continue;
        // "::" is a PostgreSQL cast, not a parameter.
        if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char(':')) {
            // Steps over the second colon; otherwise the type name after a cast would be read as a
            // parameter.
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
            ++j;
        if (j > i + 1) {
            const QString n = sql.mid(i + 1, j - i - 1).toUpper();
            if (!names.contains(n))
                names << n;
        }
        // The loop's own increment then lands on the character after the name. A colon with no
        // name after it leaves i where it was.
        i = j - 1;
    }
    return names;
}

Field &TADOIBQuery::addField(const QString &name, FieldType type, int size)
{
    return m_ds->addField(name, type, size);
}

QueryParam &TADOIBQuery::ParamByName(const QString &name)
{
    const QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1).toUpper() : name.toUpper();
    // Creates a null parameter when the name is new, so a name missing from the text raises
    // nothing here, and Open ignores it. Use the returned reference at once: adding another
    // parameter may rehash the table and invalidate it.
    QueryParam &p = m_params[key];
    p.m_name = key;
    return p;
}

namespace {

FieldType typeOfColumn(const QSqlField &f, const QVariant &sample)
{
    // A real value decides the type; the column's declared type is used only when there is no
    // non-null value to look at.
    const int id = sample.isValid() && !sample.isNull() ? sample.metaType().id() : f.metaType().id();
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::Bool:
        return FieldType::Boolean;
    default:
        return FieldType::String;
    }
}

Variant toVariant(const QVariant &v, FieldType type)
{
    if (!v.isValid() || v.isNull())
        return Variant();
    switch (type) {
    case FieldType::Integer:
        return Variant(v.toLongLong());
    case FieldType::Float:
        return Variant(v.toDouble());
    case FieldType::Boolean:
        return Variant(v.toBool());
    case FieldType::DateTime: {
        const QDateTime dt = dateTimeFromSql(v);
        // A value that cannot be read as a date becomes null rather than an invalid date.
        return dt.isValid() ? Variant(DateTime::fromQDateTime(dt)) : Variant();
    }
    default:
        return Variant(v.toString());
    }
}

QVariant toQVariant(const Variant &v)
{
    // Dates are bound as QDateTime values, not through the dataset model's conversion that serves
    // the other types.
    if (v.type() == Variant::Type::DateTime)
        return v.toDateTime().toQDateTime();
    return DatasetModel::toQVariant(v);
}

} // namespace

void TADOIBQuery::Open()
{
    Database *db = dtmDBGeral()->database();
    if (!db)
        throw DbError("Não há conexão com o banco de dados da empresa.");
    const QSqlDatabase conn = db->connection();
    const QString sql = textFor(db->dialect());
    SqlParams params;
    // The names come from the text that will run, so parameters used only by another dialect's
    // text are not bound. A name never set is bound as null.
    for (const QString &n : parameterNames(sql)) {
        const auto it = m_params.constFind(n);
        params.append(
            {QLatin1Char(':') + n, it == m_params.constEnd() ? QVariant() : toQVariant(it->value())});
    }
    QSqlQuery q = exec(conn, sql, params);

    // Rows first (SQLite reports a column's type only through its values), then the packet.
    QList<QList<QVariant>> raw;
    const QSqlRecord rec = q.record();
    const int width = rec.count();
    while (q.next()) {
        QList<QVariant> row;
        row.reserve(width);
        for (int i = 0; i < width; ++i)
            row.append(q.value(i));
        raw.append(row);
    }
    DataPacket packet;
    for (int i = 0; i < width; ++i) {
        FieldDef def;
        def.name = upperFieldName(rec, i);
        // A declared field fixes type and size, and the values are converted to it below. A
        // calculated field does not count, so a result column of the same name is typed from its
        // data.
        if (const Field *declared = m_ds->findField(def.name); declared && !declared->calculated()) {
            def.type = declared->dataType();
            def.size = declared->size();
        } else {
            QVariant sample;
            for (const auto &row : raw)
                if (!row.at(i).isNull()) {
                    sample = row.at(i);
                    // The first non-null value is enough; a column with only nulls leaves the
                    // sample invalid.
                    break;
                }
            def.type = typeOfColumn(rec.field(i), sample);
            if (def.type == FieldType::String) {
                int longest = 1;
                for (const auto &row : raw)
                    longest = qMax(longest, int(row.at(i).toString().size()));
                // The size is the larger of the longest value and the reported length. Longest
                // value 12 with length 40 gives 40; with an unknown length of -1 it gives 12; a
                // column with only nulls and no length gives 1.
                def.size = qMax(longest, rec.field(i).length() > 0 ? rec.field(i).length() : 0);
            }
        }
        packet.fields.append(def);
    }
    for (const auto &row : raw) {
        QList<Variant> out;
        out.reserve(width);
        for (int i = 0; i < width; ++i)
            out.append(toVariant(row.at(i), packet.fields.at(i).type));
        packet.rows.append(out);
    }
    // Reached only once the query has run and the packet is complete, so a failing text leaves the
    // earlier rows in place. An open dataset is closed before it takes the new packet.
    if (m_ds->active())
        m_ds->close();
    m_ds->setData(packet);
}

void TADOIBQuery::Close()
{
    if (m_ds->active())
        m_ds->close();
}

bool TADOIBQuery::Active() const
{
    return m_ds->active();
}

bool TADOIBQuery::IsEmpty() const
{
    // A query that is not open counts as empty, so callers can test this without checking Active
    // first.
    return !m_ds->active() || m_ds->isEmpty();
}

Field &TADOIBQuery::FieldByName(const QString &name) const
{
    return m_ds->fieldByName(name);
}

QStringList Dados_Produto(const QString &code)
{
    // The code users type first, then the product's key.
    for (const char *column : {"CDARVPROD", "CDPRODUTO"}) {
        // A fresh query for each column. Only the fixed column name is put into the text; the
        // user's code is bound as a parameter. If one product has the code as CDARVPROD and
        // another as CDPRODUTO, the first is returned and the second query never runs.
        TADOIBQuery q;
        q.SQL = QStringLiteral(
                    "SELECT NMPRODUTO, CDARVPROD, SGUNIDADE, CDPRODUTO FROM PRODUTO WHERE %1 = :P_CODIGO")
                    .arg(QLatin1String(column));
        q.ParamByName(QStringLiteral("P_CODIGO")).setAsString(code);
        q.Open();
        if (!q.IsEmpty())
            return {q.FieldByName(QStringLiteral("NMPRODUTO")).asString().trimmed(),
                    q.FieldByName(QStringLiteral("CDARVPROD")).asString(),
                    q.FieldByName(QStringLiteral("SGUNIDADE")).asString(),
                    q.FieldByName(QStringLiteral("CDPRODUTO")).asString()};
    }
    return {};
}

} // namespace sup
