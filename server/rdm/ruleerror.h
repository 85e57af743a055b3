#pragma once
// A method refused its input: the text goes to the user as it is. Raised by the methods, the
// list helpers and the write path; the dispatcher turns it into the call's error reply.
#include <QString>
#include <stdexcept>

namespace sup::rdm {

class RuleError : public std::runtime_error
{
public:
    explicit RuleError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace sup::rdm
