#include "rdm/lists.h"

#include "rdm/ruleerror.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace sup::rdm {

QStringList splitList(const QString &text, int maxValues)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto add = [&](const QString &v) {
        const QString t = v.trimmed();
        if (t.isEmpty())
            return;
        if (out.size() >= maxValues)
            throw RuleError(QStringLiteral("A lista tem valores demais (máximo %1).").arg(maxValues));
        out << t;
    };
    while (i < n) {
        if (text.at(i) == QLatin1Char('_')) {
            ++i;
            continue;
        }
        // Skip blanks before a value, so that a quote after them opens a quoted value.
        qsizetype j = i;
        while (j < n && text.at(j).isSpace())
            ++j;
        if (j < n && (text.at(j) == QLatin1Char('\'') || text.at(j) == QLatin1Char('"'))) {
            const QChar q = text.at(j);
            QString v;
            qsizetype k = j + 1;
            bool closed = false;
            while (k < n) {
                if (text.at(k) == q) {
                    if (k + 1 < n && text.at(k + 1) == q) {
                        v += q;
                        k += 2;
                        continue;
                    }
                    closed = true;
                    ++k;
                    break;
                }
                v += text.at(k++);
            }
            if (!closed)
                throw RuleError(QStringLiteral("Lista de códigos inválida: aspas sem fechamento."));
            // Anything after the closing quote up to the next "_" belongs to no value.
            while (k < n && text.at(k) != QLatin1Char('_')) {
                if (!text.at(k).isSpace())
                    throw RuleError(QStringLiteral("Lista de códigos inválida: texto após as aspas."));
                ++k;
            }
            add(v);
            i = k;
        } else {
            // One pass: the value runs from its first non-blank to the next "_", less its
            // trailing blanks; only the value itself is copied.
            qsizetype k = j < n ? text.indexOf(QLatin1Char('_'), j) : n;
            if (k < 0)
                k = n;
            qsizetype end = k;
            while (end > j && text.at(end - 1).isSpace())
                --end;
            if (end > j)
                add(text.mid(j, end - j));
            i = k;
        }
    }
    return out;
}

CodeFilter codeFilter(const QString &flag, const QString &list)
{
    CodeFilter f;
    if (flag.trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
        return f;
    f.all = false;
    // An empty list under any flag but T selects nothing, because in() then gives a false
    // condition.
    f.values = splitList(list);
    return f;
}

QString SqlBuilder::bind(const QVariant &value)
{
    // The number is the count of parameters so far, giving :P0, :P1 and so on, so names stay
    // unique within one builder.
    const QString name = QStringLiteral(":P%1").arg(m_params.size());
    m_params.append({name, value});
    return name;
}

QString SqlBuilder::in(const QString &column, const QStringList &values)
{
    // An empty IN () is not valid on PostgreSQL, so a condition that is always false takes its
    // place.
    if (values.isEmpty())
        return QStringLiteral("1 = 0");
    QStringList names;
    names.reserve(values.size());
    for (const QString &v : values)
        names << bind(v);
    return QStringLiteral("%1 IN (%2)").arg(column, names.join(QStringLiteral(", ")));
}

QString SqlBuilder::filter(const QString &column, const CodeFilter &f)
{
    return f.all ? QStringLiteral("1 = 1") : in(column, f.values);
}

namespace {

// A PostgreSQL array literal of texts: every element quoted, with a backslash before each
// double quote and backslash in it. It is bound, never pasted into SQL.
QString textArray(const QStringList &values)
{
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QLatin1Char('"');
        for (const QChar c : values.at(i)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    }
    return out + QLatin1Char('}');
}

} // namespace

QString SqlBuilder::rows(Dialect d, const QList<QStringList> &rows, int columns)
{
    if (d == Dialect::PostgreSQL) {
        // One text array per column, read side by side: the planner takes the number of rows
        // from the bound arrays, so a short list seeks through the index at any table size (a
        // JSON value counts as 100 rows, and against a table of some thousand rows that
        // chose a scan).
        QStringList arrays, names;
        for (int i = 0; i < columns; ++i) {
            QStringList column;
            column.reserve(rows.size());
            for (const QStringList &r : rows)
                column << (i < r.size() ? r.at(i) : QString());
            arrays << QStringLiteral("CAST(%1 AS text[])").arg(bind(textArray(column)));
            names << QStringLiteral("K%1").arg(i);
        }
        return QStringLiteral("(SELECT * FROM unnest(%1) AS U(%2))")
            .arg(arrays.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
    }
    QJsonArray all;
    for (const QStringList &r : rows) {
        QJsonArray one;
        for (int i = 0; i < columns; ++i)
            one.append(i < r.size() ? r.at(i) : QString());
        all.append(one);
    }
    const QString p = bind(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    QStringList cols;
    for (int i = 0; i < columns; ++i)
        cols << QStringLiteral("json_extract(J.value, '$[%1]') AS K%1").arg(i);
    return QStringLiteral("(SELECT %1 FROM json_each(%2) J)").arg(cols.join(QStringLiteral(", ")), p);
}

QString SqlBuilder::values(Dialect d, const QStringList &values)
{
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("(SELECT * FROM unnest(CAST(%1 AS text[])) AS U(K0))")
            .arg(bind(textArray(values)));
    QJsonArray all;
    for (const QString &v : values)
        all.append(v);
    const QString p = bind(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    return QStringLiteral("(SELECT J.value AS K0 FROM json_each(%1) J)").arg(p);
}

QString SqlBuilder::inRows(Dialect d, const QStringList &columns, const QList<QStringList> &rows)
{
    QStringList keys;
    for (int i = 0; i < columns.size(); ++i)
        keys << QStringLiteral("K.K%1").arg(i);
    return QStringLiteral("(%1) IN (SELECT %2 FROM %3 K)")
        .arg(columns.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")),
             this->rows(d, rows, int(columns.size())));
}

} // namespace sup::rdm
