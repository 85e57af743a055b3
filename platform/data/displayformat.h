#pragma once
// Display formatting of field values (internal): the one place where fields meet the pt-BR
// number and date formats.
#include "core/datetime.h"

#include <QString>

namespace sup::detail {

QString formatFloatField(const QString &pattern, double value);
QString formatDateTimeField(const QString &pattern, DateTime value);

} // namespace sup::detail
