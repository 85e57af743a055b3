#include "equalization/Cli_sup03602.h"

#include <utility>

namespace Cli_sup03602 {

TfrmPrecoUnit *frmPrecoUnit = nullptr;

void LiberaPrecoUnit()
{
    if (TfrmPrecoUnit *f = std::exchange(frmPrecoUnit, nullptr))
        f->free();
}

const sup036::UnitSections sections{
    "Cli_sup03602",
    nullptr,
    nullptr,
    {},
};

} // namespace Cli_sup03602
