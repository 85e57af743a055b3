#pragma once
// Numbers and dates in the pt-BR forms the screens show and parse.
#include <QString>

namespace sup {

// General float format: the shortest text (15 significant digits at most) with "," as the
// decimal separator, and an exponent ("1,5E20") only for very large or very small values.
QString FloatToStr(double value);

} // namespace sup
