/*
 * Defines the null instance pointer and a section record without load routines.
 */
#include "equalization/Cli_sup03602.h"

namespace Cli_sup03602 {

TfrmPrecoUnit *frmPrecoUnit = nullptr;

const sup036::UnitSections sections{
    "Cli_sup03602",
    nullptr,
    nullptr,
    {},
};

} // namespace Cli_sup03602
