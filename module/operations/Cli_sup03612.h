#pragma once
// Unit Cli_sup03612: item observation dialog `TfrmObservProd` ("SUP03612"), a new instance at every
// call.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

class TfrmObservProd;

namespace Cli_sup03612 {

SUP036_EXPORT extern TfrmObservProd *frmObservProd;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03612
