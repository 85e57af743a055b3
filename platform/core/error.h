#pragma once
// The one base of the system's exceptions: a text and a kind that tells a caller who does not
// know the class how to treat it. The server's dispatcher answers a call by the kind alone
// (docs/server-rules.md, "Errors"); the classes derived from it keep their own names and values.
#include "core/core_export.h"

#include <QString>
#include <stdexcept>
#include <string>

namespace sup {

enum class ErrorKind {
    Rule,       // the input broke a rule: the text is for the user
    Busy,       // the store stayed busy through every run: the text is for the user
    Database,   // the database failed: the text is for the log, never for the user
    Conversion, // a value is not of the type asked for: the text names the value
    Failure,    // any other failure of a part: the text is for the log
};

class SUP_CORE_EXPORT Error : public std::runtime_error
{
public:
    Error(ErrorKind kind, const QString &text)
        : std::runtime_error(text.toStdString()), m_kind(kind), m_text(text)
    {
    }
    Error(ErrorKind kind, const std::string &what)
        : std::runtime_error(what), m_kind(kind), m_text(QString::fromStdString(what))
    {
    }
    Error(ErrorKind kind, const char *what) : Error(kind, std::string(what)) {}

    ErrorKind kind() const { return m_kind; }
    // The text as raised; what() is its UTF-8.
    const QString &text() const { return m_text; }

private:
    ErrorKind m_kind;
    QString m_text;
};

} // namespace sup
