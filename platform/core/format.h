#pragma once
// Numbers and dates in the pt-BR forms the screens show and parse.
//
// FormatFloat patterns: up to three sections "positive;negative;zero" (an empty or missing
// negative section means the first with a leading "-"; the zero section applies when the value
// rounds to zero). In a section: "0" a digit always shown, "#" a digit shown when significant,
// "." the place of the decimal separator, "," anywhere in the integer part turns on thousands
// grouping, text between ' or " quotes and any other character are copied as they are ("%" is
// such a character: the value is not scaled); text before the first placeholder precedes the
// number, text after it follows the number. Rounding is half away from zero at the last shown
// digit, on the value's 15 significant decimal digits, so 1.005 with "0.00" is "1,01". An empty
// pattern gives FloatToStr.
//
// FormatDateTime patterns (letters in any case): d dd (day), ddd dddd (short, long weekday name),
// ddddd (short date), dddddd (long date), m mm (month, or minute right after an hour), mmm mmmm
// (month name), yy yyyy (year), h hh (hour, 24-hour clock), n nn (minute), s ss (second), z zzz
// (millisecond), t (short time), tt (long time), c (short date, then a blank and the long time
// unless the time is exactly 00:00:00.000), "/" and ":" (the separators), quoted text as it is.
//
// Parsing of typed text: dates d/m/yyyy or d/m/yy, times h:nn[:ss[,zzz]], date-times as a date,
// a date and a time after blanks, or a time alone (date 0). Blanks around the text are ignored.
// The Str* forms raise ConversionError with the text in quotes ("'25:70' não é uma hora válida.");
// the Try* forms return false and leave `out` untouched.
#include "core/core_export.h"
#include "core/datetime.h"
#include "core/formatsettings.h"

#include <QString>

namespace sup {

// General float format: the shortest text (15 significant digits at most) with "," as the
// decimal separator, and an exponent ("1,5E20") only for very large or very small values.
SUP_CORE_EXPORT QString FloatToStr(double value);

SUP_CORE_EXPORT QString FormatFloat(const QString &pattern, double value, const FormatSettings &fs = ptBR());

// A number with the decimal separator and no thousands separator: "-1234,5", "1,5E3".
SUP_CORE_EXPORT double StrToFloat(const QString &text, const FormatSettings &fs = ptBR());
SUP_CORE_EXPORT bool TryStrToFloat(const QString &text, double &out, const FormatSettings &fs = ptBR());

// Reads back a text made by FormatFloat: every thousands separator is removed first, and a
// trailing "%" (of the "#0.00 %" pattern) is allowed. "1.234,56789" is 1234.56789.
SUP_CORE_EXPORT double FormattedToFloat(const QString &text, const FormatSettings &fs = ptBR());
SUP_CORE_EXPORT bool TryFormattedToFloat(const QString &text, double &out, const FormatSettings &fs = ptBR());

SUP_CORE_EXPORT QString FormatDateTime(const QString &pattern, DateTime value,
                                       const FormatSettings &fs = ptBR());

SUP_CORE_EXPORT DateTime StrToDate(const QString &text, const FormatSettings &fs = ptBR());
SUP_CORE_EXPORT bool TryStrToDate(const QString &text, DateTime &out, const FormatSettings &fs = ptBR());
SUP_CORE_EXPORT DateTime StrToTime(const QString &text, const FormatSettings &fs = ptBR());
SUP_CORE_EXPORT bool TryStrToTime(const QString &text, DateTime &out, const FormatSettings &fs = ptBR());
SUP_CORE_EXPORT DateTime StrToDateTime(const QString &text, const FormatSettings &fs = ptBR());
SUP_CORE_EXPORT bool TryStrToDateTime(const QString &text, DateTime &out, const FormatSettings &fs = ptBR());

} // namespace sup
