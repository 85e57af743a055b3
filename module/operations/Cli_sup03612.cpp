#include "operations/Cli_sup03612.h"

namespace Cli_sup03612 {

TfrmObservProd *frmObservProd = nullptr;

const sup036::UnitSections sections{
    "Cli_sup03612",
    nullptr,
    nullptr,
    {},
};

} // namespace Cli_sup03612
