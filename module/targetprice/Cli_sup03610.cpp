#include "targetprice/Cli_sup03610.h"

namespace Cli_sup03610 {

TfrmAutomaticoPrecoObj *frmAutomaticoPrecoObj = nullptr;

const sup036::UnitSections sections{
    "Cli_sup03610",
    nullptr,
    nullptr,
    {},
};

} // namespace Cli_sup03610
