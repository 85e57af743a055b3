#pragma once
// Pieces shared by the methods: the screens' product range (initial and final CDARVPROD as
// typed), the fields of a packet argument and date arguments.
#include "rdm/dispatcher.h"
#include "rdm/lists.h"

#include "core/packet.h"

#include <QDate>
#include <QSet>

namespace sup::rdm {

struct ProductRange
{
    QString from;
    QString to;
    bool given() const { return !from.isEmpty() || !to.isEmpty(); }
};

// The picture of the store's product codes CDARVPROD (group, subgroup and sequence). Its
// literals are its characters that are not mask characters: the dots.
inline constexpr const char *kProductPicture = "99.999.9999";

inline bool isProductPictureLiteral(QChar c)
{
    static const QString mask = QStringLiteral("90#LlAaCc");
    return QString::fromLatin1(kProductPicture).contains(c) && !mask.contains(c);
}

// A bound holding nothing but blanks (spaces, or the edit's blank character "_") and the
// picture's own literals (an untouched masked edit gives "  .   .    ") was not typed, so it
// leaves its side of the range open. Any other character makes it a bound.
inline QString productBound(const QString &typed)
{
    for (const QChar c : typed)
        if (c != QLatin1Char(' ') && c != QLatin1Char('_') && !isProductPictureLiteral(c))
            return typed.trimmed();
    return QString();
}

inline ProductRange productRange(const QString &from, const QString &to)
{
    return {productBound(from), productBound(to)};
}

// Conditions on PRODUTO alias pr for the range; empty when the range is open.
inline QString rangeCondition(SqlBuilder &b, const QString &pr, const ProductRange &r)
{
    QStringList c;
    if (!r.from.isEmpty())
        c << QStringLiteral("%1.CDARVPROD >= %2").arg(pr, b.bind(r.from));
    if (!r.to.isEmpty())
        c << QStringLiteral("%1.CDARVPROD <= %2").arg(pr, b.bind(r.to));
    return c.join(QStringLiteral(" AND "));
}

// The six key columns of an item (and of its observations); the first four are an order's.
inline const QStringList &itemKeyNames()
{
    static const QStringList names{QStringLiteral("CDFILIAL"),   QStringLiteral("NRPEDCOLETA"),
                                   QStringLiteral("CDFORNECED"), QStringLiteral("CDREGIAO"),
                                   QStringLiteral("CDPRODUTO"),  QStringLiteral("CDMARCA")};
    return names;
}

// The key columns of an item, alias a, equal to the placeholders.
inline QString itemKey(const QString &a, const QStringList &placeholders)
{
    QStringList w;
    for (int i = 0; i < placeholders.size(); ++i)
        w << QStringLiteral("%1.%2 = %3").arg(a, itemKeyNames().at(i), placeholders.at(i));
    return w.join(QStringLiteral(" AND "));
}

// "K.K0 = a.CDFILIAL AND ... K.K5 = a.CDMARCA": a key table's row names the item a.
inline QString itemKeyMatch(const QString &a)
{
    QStringList w;
    for (int i = 0; i < 6; ++i)
        w << QStringLiteral("K.K%1 = %2.%3").arg(i).arg(a, itemKeyNames().at(i));
    return w.join(QStringLiteral(" AND "));
}

// The order key of alias a (the first four key columns of an item, or an order's own key) is
// one of orders (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO each): found through the key's index.
inline QString inOrderList(SqlBuilder &b, Dialect d, const QString &a, const QList<QStringList> &orders)
{
    QStringList cols;
    for (int i = 0; i < 4; ++i)
        cols << a + QLatin1Char('.') + itemKeyNames().at(i);
    return b.inRows(d, cols, orders);
}

// Binds every value, giving the placeholders in order.
inline QStringList bindAll(SqlBuilder &b, const QStringList &values)
{
    QStringList out;
    for (const QString &v : values)
        out << b.bind(v);
    return out;
}

// The index of a field the method needs in a packet argument; a packet without it is refused,
// naming the field.
inline int requiredField(const DataPacket &p, const char *name)
{
    const int i = p.fieldIndex(QString::fromLatin1(name));
    if (i < 0)
        throw RuleError(
            QStringLiteral("O pacote recebido não tem o campo %1.").arg(QString::fromLatin1(name)));
    return i;
}

// The rows of a packet argument that hold current values: a plain packet's rows, or a delta's
// modified and inserted rows.
inline bool currentRow(const DataPacket &p, int row)
{
    const RowKind k = p.kind(row);
    return k == RowKind::Data || k == RowKind::Modified || k == RowKind::Inserted;
}

// True the first time a key (a row of codes) is seen: lists and packets may repeat a row, and
// a repeated row counts once.
inline bool firstSeen(QSet<QString> &seen, const QStringList &key)
{
    const QString k = key.join(QChar(0));
    if (seen.contains(k))
        return false;
    seen.insert(k);
    return true;
}

// The values without repeats, in their first order.
inline QStringList distinctValues(const QStringList &values)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &v : values)
        if (firstSeen(seen, {v}))
            out << v;
    return out;
}

// The day of a date argument; invalid for a null or empty (day 0) date.
inline QDate dayOf(const Variant &v)
{
    if (v.isNull())
        return QDate();
    const DateTime d = v.toDateTime();
    return d.isZero() ? QDate() : d.date();
}

// A bound date or date-time placed where its column type is not inferred (the select list of
// INSERT ... SELECT): PostgreSQL takes such a parameter as text unless it is cast; SQLite keeps
// the ISO text as it is.
inline QString typedParam(Dialect d, const QString &placeholder, const char *sqlType)
{
    return d == Dialect::PostgreSQL
               ? QStringLiteral("CAST(%1 AS %2)").arg(placeholder, QLatin1String(sqlType))
               : placeholder;
}

} // namespace sup::rdm
