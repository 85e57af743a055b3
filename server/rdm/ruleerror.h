#pragma once
// A method refused its input: the text goes to the user as it is. Raised by the methods, the
// list helpers and the write path; the dispatcher turns it into the call's error reply.
#include "core/error.h"
#include <QString>
#include <stdexcept>

namespace sup::rdm {

class RuleError : public Error
{
public:
    explicit RuleError(const QString &message) : Error(ErrorKind::Rule, message) {}
    const QString &message() const { return text(); }
};

} // namespace sup::rdm
