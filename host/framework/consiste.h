#pragma once
// The host's validation routines that screens call by name, with the pure routines of the
// platform (format, strings, weeks) and the server result check CheckResultServ re-exported so
// that a screen needs only this header. IndiceCol comes with the grid
// (framework/dbgrid.h).
#include "core/editmask.h"
#include "core/format.h"
#include "core/strings.h"
#include "core/variant.h"
#include "core/weeks.h"
#include "framework/dbgrid.h"
#include "framework/framework_export.h"
#include "net/checkresult.h"

#include <QChar>
#include <QString>

namespace sup {

// Shows the error box with the text. With stop, ends the operation silently afterwards (throws
// the silent abort that the handler dispatch swallows: the remaining steps of the handler do not
// run and nothing else is reported). Moves no focus: the caller puts it first.
SUP_FRAMEWORK_EXPORT void MensErro(const QString &text, bool stop = true);

// PictPess, the registration mask of a legal type, is in core/editmask.h.

// A number as the screens show it ("1.234,56", "12,5 %", "-3"): thousands separators removed,
// "," as the decimal separator, a trailing "%" allowed; an empty text is 0. Raises
// ConversionError on any other text.
SUP_FRAMEWORK_EXPORT double FloatMaskOut(const QString &text);

// Digit-limit check of number edits: whether typing key into text, whose selection starts at
// selStart and is selLength long, keeps at most intDigits digits before the decimal separator
// "," and decDigits after it. Control keys (backspace and the like) pass; a second "," or a ","
// when no decimals are allowed, a "-" anywhere but at the start, and any other character are
// refused. Thousands separators "." are not counted.
SUP_FRAMEWORK_EXPORT bool MaxNumber(QChar key, const QString &text, int selStart, int selLength,
                                    int intDigits, int decDigits);

// The largest value with those digit limits: 999,99 for 3 and 2.
SUP_FRAMEWORK_EXPORT double MaxNumberValue(int intDigits, int decDigits);

} // namespace sup
