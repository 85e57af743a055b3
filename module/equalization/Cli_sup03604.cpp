/*
 * Holds a null instance pointer and a section record without load routines.
 */
#include "equalization/Cli_sup03604.h"

namespace Cli_sup03604 {

TfrmObservJust *frmObservJust = nullptr;

const sup036::UnitSections sections{
    "Cli_sup03604",
    nullptr,
    nullptr,
    {},
};

} // namespace Cli_sup03604
