/*
 * Reports errors, parses numbers and checks digit limits for edits. The routines keep no state;
 * bad number text surfaces as an exception, while a refused key is only a false result.
 */
#include "framework/consiste.h"

#include "core/variant.h"
#include "data/abort.h"
#include "framework/prompts.h"

#include <cmath>

namespace sup {

void MensErro(const QString &text, bool stop)
{
    Prompts::error(text);
    if (stop)
        Abort();
}

double FloatMaskOut(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    // Trimmed again because chopping the sign off "12,5 %" leaves a space at the end.
    t = t.trimmed();
    if (t.isEmpty())
        return 0.0;
    double v = 0;
    if (!TryFormattedToFloat(t, v))
        throw ConversionError(QStringLiteral("'%1' não é um número válido.").arg(text).toStdString());
    return v;
}

bool MaxNumber(QChar key, const QString &text, int selStart, int selLength, int intDigits, int decDigits)
{
    if (key.unicode() < 0x20 || key.unicode() == 0x7f)
        return true;
    if (!key.isDigit() && key != QLatin1Char(',') && key != QLatin1Char('-') && key != QLatin1Char('.'))
        return false;
    selStart = qBound(0, selStart, static_cast<int>(text.size()));
    selLength = qBound(0, selLength, static_cast<int>(text.size()) - selStart);
    // The limits are tested on the text as the key would leave it: with 3 and 2 digits, "6" typed
    // before "123,45" makes four integer digits and is refused, but typed over a selected "1" it
    // passes.
    QString after = text;
    after.replace(selStart, selLength, key);

    if (after.lastIndexOf(QLatin1Char('-')) > 0)
        return false;
    const qsizetype comma = after.indexOf(QLatin1Char(','));
    if (comma >= 0 && (decDigits <= 0 || after.indexOf(QLatin1Char(','), comma + 1) >= 0))
        return false;
    int intCount = 0;
    int decCount = 0;
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (!after.at(i).isDigit())
            continue;
        if (comma >= 0 && i > comma)
            ++decCount;
        else
            ++intCount;
    }
    return intCount <= intDigits && decCount <= decDigits;
}

double MaxNumberValue(int intDigits, int decDigits)
{
    // For 3 and 0 digits this is 1000 - 1 = 999.
    return std::pow(10.0, intDigits) - std::pow(10.0, -decDigits);
}

} // namespace sup
