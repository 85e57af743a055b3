#include "operations/Cli_sup03603.h"

namespace Cli_sup03603 {

TfrmErroEmailForn *frmErroEmailForn = nullptr;

const sup036::UnitSections sections{
    "Cli_sup03603",
    nullptr,
    nullptr,
    {},
};

} // namespace Cli_sup03603
