#pragma once
// Silent abort: a handler that throws AbortError (or calls Abort()) cancels the operation that
// called it; the dataset that runs the handler leaves itself as it was and lets nothing through.
// The host's error display ignores it as well.
#include "data/data_export.h"

#include <exception>

namespace sup {

class SUP_DATA_EXPORT AbortError : public std::exception
{
public:
    const char *what() const noexcept override { return "Operação cancelada."; }
};

[[noreturn]] inline void Abort()
{
    throw AbortError();
}

} // namespace sup
