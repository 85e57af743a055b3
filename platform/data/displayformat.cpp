#include "data/displayformat.h"

#include "core/format.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace sup::detail {

namespace {

// Patterns of the "#,##0.00" family: optional thousands grouping, a fixed number of decimals,
// literal text around the digits; rounding half away from zero.
QString formatPattern(const QString &pattern, double value)
{
    int first = -1, last = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return pattern;
    const QString body = pattern.mid(first, last - first + 1);
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const qsizetype dot = body.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : static_cast<int>(body.size() - dot - 1);
    const bool grouping = body.left(dot < 0 ? body.size() : dot).contains(QLatin1Char(','));
    const double scale = std::pow(10.0, decimals);
    double scaled = std::fabs(value) * scale;
    // Nudge by the representation error so 2.675 rounds like the decimal it stands for.
    scaled = std::floor(scaled + 0.5 + scaled * 1e-15);
    const bool negative = value < 0 && scaled != 0;
    QString digits = QString::number(scaled, 'f', 0);
    while (digits.size() <= decimals)
        digits.prepend(QLatin1Char('0'));
    QString intPart = digits.left(digits.size() - decimals);
    const QString fracPart = digits.right(decimals);
    if (grouping)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char('.'));
    QString out = intPart;
    if (decimals > 0)
        out += QLatin1Char(',') + fracPart;
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

} // namespace

QString formatFloatField(const QString &pattern, double value)
{
    if (pattern.isEmpty())
        return FloatToStr(value);
    return formatPattern(pattern, value);
}

QString formatDateTimeField(const QString &pattern, DateTime value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    const QString date = d.toString(QStringLiteral("dd/MM/yyyy"));
    const QString time = t.toString(QStringLiteral("HH:mm:ss"));
    if (pattern.isEmpty() || pattern == QLatin1String("c"))
        return value.timePart().days() != 0 ? date + QLatin1Char(' ') + time : date;
    if (pattern == QLatin1String("ddddd"))
        return date;
    if (pattern == QLatin1String("t") || pattern == QLatin1String("hh:nn"))
        return t.toString(QStringLiteral("HH:mm"));
    if (pattern == QLatin1String("tt"))
        return time;
    // Pascal-style letters into Qt's: "nn" minutes, "mm" months (minutes after "hh").
    QString q = pattern;
    q.replace(QLatin1String("hh:mm"), QLatin1String("HH:nn"));
    q.replace(QLatin1String("mm"), QLatin1String("MM"));
    q.replace(QLatin1String("nn"), QLatin1String("mm"));
    q.replace(QLatin1String("hh"), QLatin1String("HH"));
    return value.toQDateTime().toString(q);
}

} // namespace sup::detail
