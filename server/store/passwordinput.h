#pragma once
// A password typed by an administrator: read from standard input, never from the command line
// (other users of the machine can read command lines); on a terminal the prompt goes to stderr
// and the typing is not echoed. One line, blanks at both ends dropped.
#include <QString>

namespace sup::store {

QString readPasswordLine(const QString &prompt);

} // namespace sup::store
