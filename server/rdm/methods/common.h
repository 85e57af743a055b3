#pragma once
// Pieces shared by the methods that take the screens' product range (initial and final
// CDARVPROD as typed).
#include "rdm/dispatcher.h"
#include "rdm/lists.h"

namespace sup::rdm {

struct ProductRange {
    QString from;
    QString to;
    bool given() const { return !from.isEmpty() || !to.isEmpty(); }
};

// A bound holding nothing but blanks and the picture's literals (an untouched masked edit gives
// "  .   .    ") was not typed, so it leaves its side of the range open.
inline QString productBound(const QString &typed)
{
    for (const QChar c : typed)
        if (c.isLetterOrNumber())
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


} // namespace sup::rdm
