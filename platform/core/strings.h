#pragma once
// Text helpers of the screens' validations.
#include "core/core_export.h"

#include <QString>

namespace sup {

// True when the text is empty or only blanks. A masked edit's literal (":" of a time, "/" of a
// date) is not blank: callers check "  :  " themselves.
SUP_CORE_EXPORT bool EmptyString(const QString &text);

// The text without blanks at either end.
SUP_CORE_EXPORT QString AllTrim(const QString &text);

// The text right-aligned in `width` characters, filled on the left with `fill`; a longer text
// keeps its rightmost `width` characters (a number keeps its low-order digits).
SUP_CORE_EXPORT QString PadL(const QString &text, int width, QChar fill = QLatin1Char(' '));

// The text repeated `count` times; empty for a count of 0 or less.
SUP_CORE_EXPORT QString Replicate(const QString &text, int count);

// A number typed in a fixed-width part of a masked edit (the minutes of a time) brought to
// `width` characters: blanks trimmed, then filled on the left with "0" ("5" -> "05", "" -> "00");
// a longer text keeps its first `width` characters.
SUP_CORE_EXPORT QString Ajusta(const QString &text, int width = 2);

} // namespace sup
