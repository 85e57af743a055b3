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


} // namespace sup::rdm
