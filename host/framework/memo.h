#pragma once
// A memo that holds at most a number of characters: typing or pasting past the limit cuts the
// text there and keeps the cursor where it was (within the limit).
#include "framework/framework_export.h"

class QPlainTextEdit;

namespace sup {

SUP_FRAMEWORK_EXPORT void limitaMemo(QPlainTextEdit *memo, int maxChars);

} // namespace sup
