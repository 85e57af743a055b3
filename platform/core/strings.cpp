/*
 * Trims, pads and repeats text for fixed-width input; nothing here changes its argument.
 */
#include "core/strings.h"

namespace sup {

bool EmptyString(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString AllTrim(const QString &text)
{
    return text.trimmed();
}

QString PadL(const QString &text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    // Keeps the end of the text: "12345" in width 3 gives "345".
    if (text.size() >= width)
        return text.right(width);
    return QString(width - text.size(), fill) + text;
}

QString Replicate(const QString &text, int count)
{
    return count <= 0 ? QString() : text.repeated(count);
}

QString Ajusta(const QString &text, int width)
{
    const QString t = text.trimmed();
    // Cuts from the right, unlike PadL: "123" in width 2 gives "12", not "23".
    if (t.size() >= width)
        return t.left(width);
    return PadL(t, width, QLatin1Char('0'));
}

} // namespace sup
