#include "data/displayformat.h"

#include "core/format.h"

namespace sup::detail {

QString formatFloatField(const QString &pattern, double value)
{
    return FormatFloat(pattern, value); // an empty pattern gives FloatToStr
}

QString formatDateTimeField(const QString &pattern, DateTime value)
{
    // Without a format a date-time shows as "c": the date, and the time unless it is 00:00.
    return FormatDateTime(pattern.isEmpty() ? QStringLiteral("c") : pattern, value);
}

} // namespace sup::detail
