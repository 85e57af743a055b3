/*
 * Reads a number typed in pt-BR form into a double and writes doubles back in that form.
 * parseDecimal cuts the text at the comma, checks and joins the thousands groups, measures both
 * sides against the rule and only then converts; a failed step returns at once with its message
 * and ok left false. An empty field counts as ok, so callers must look at empty before using the
 * value.
 */
#include "portal/decimal.h"

#include "core/format.h"

namespace sup::portal {

DecimalInput parseDecimal(const QString &text, const DecimalRule &rule)
{
    DecimalInput r;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        r.empty = true;
        r.ok = true;
        return r;
    }
    if (t.startsWith(QLatin1Char('-'))) {
        r.error = QStringLiteral("O valor não pode ser negativo.");
        return r;
    }
    const QString bad =
        QStringLiteral("Valor inválido: use algarismos, com vírgula antes dos decimais (ex.: 1.234,56789).");
    // Both searches agree when there is one comma or none (-1); they differ only when there are
    // several.
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma != t.lastIndexOf(QLatin1Char(','))) {
        r.error = bad;
        return r;
    }
    const QString whole = comma < 0 ? t : t.left(comma);
    const QString fraction = comma < 0 ? QString() : t.mid(comma + 1);
    // Thousands points: groups of exactly three digits after the first group.
    const QStringList groups = whole.split(QLatin1Char('.'));
    QString digits;
    for (int i = 0; i < groups.size(); ++i) {
        const QString &g = groups.at(i);
        const bool allDigits = !g.isEmpty() && std::all_of(g.begin(), g.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        // "1.234" and "1234" pass, while "12.34", "1234.567" and ",5" (an empty first group) are
        // refused.
        if (!allDigits || (i > 0 && g.size() != 3) || (i == 0 && groups.size() > 1 && g.size() > 3)) {
            r.error = bad;
            return r;
        }
        digits += g;
    }
    const bool fractionDigits = std::all_of(fraction.begin(), fraction.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    // An empty fraction is fine without a comma, but "12," is refused.
    if (!fractionDigits || (comma >= 0 && fraction.isEmpty())) {
        r.error = bad;
        return r;
    }
    // Leading zeros do not count against integerDigits: "0012" is measured as "12", and "000"
    // keeps one zero.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > rule.integerDigits || fraction.size() > rule.decimals) {
        r.error = QStringLiteral("%1 com no máximo %2 algarismos antes da vírgula e %3 depois.")
                      .arg(rule.what)
                      .arg(rule.integerDigits)
                      .arg(rule.decimals);
        return r;
    }
    r.value = (digits + QLatin1Char('.') + (fraction.isEmpty() ? QStringLiteral("0") : fraction)).toDouble();
    r.ok = true;
    return r;
}

QString formatDecimal(double value, int decimals)
{
    return FormatFloat(QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0')), value);
}

QString formatQuantity(double value)
{
    // With three places there is a comma to stop at, so 40 goes from "40,000" to "40," to "40" and
    // keeps its own zero.
    QString t = formatDecimal(value, 3);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    return t;
}

} // namespace sup::portal
