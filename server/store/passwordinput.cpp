/*
 * Switches terminal echo off through termios around one blocking line read, then restores the
 * saved settings; piped input skips both.
 */
#include "store/passwordinput.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace sup::store {

QString readPasswordLine(const QString &prompt)
{
    const bool tty = ::isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        // The typed Enter was not echoed either, so later output needs this line break.
        std::fprintf(stderr, "\n");
    }
    // End of input without any text gives an empty string.
    return QString::fromUtf8(line.c_str()).trimmed();
}

} // namespace sup::store
