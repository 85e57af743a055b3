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
            qsizetype k = i;
            while (k < n && text.at(k) != QLatin1Char('_'))
                ++k;
            add(text.mid(i, k - i));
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
    f.values = splitList(list);
    return f;
}

QString SqlBuilder::bind(const QVariant &value)
{
    const QString name = QStringLiteral(":P%1").arg(m_params.size());
    m_params.append({name, value});
    return name;
}

QString SqlBuilder::in(const QString &column, const QStringList &values)
{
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

QString SqlBuilder::rows(Dialect d, const QList<QStringList> &rows, int columns)
{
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
        cols << (d == Dialect::PostgreSQL ? QStringLiteral("J.value->>%1 AS K%1")
                                          : QStringLiteral("json_extract(J.value, '$[%1]') AS K%1"))
                    .arg(i);
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("(SELECT %1 FROM json_array_elements(CAST(%2 AS json)) J)")
            .arg(cols.join(QStringLiteral(", ")), p);
    return QStringLiteral("(SELECT %1 FROM json_each(%2) J)").arg(cols.join(QStringLiteral(", ")), p);
}

QString SqlBuilder::values(Dialect d, const QStringList &values)
{
    QJsonArray all;
    for (const QString &v : values)
        all.append(v);
    const QString p = bind(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("(SELECT J.value AS K0 FROM json_array_elements_text(CAST(%1 AS json)) J)")
            .arg(p);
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
