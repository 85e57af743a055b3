#pragma once
// Unit Cli_sup03610: automatic target-price dialog `TfrmAutomaticoPrecoObj` ("SUP03610"), a new
// instance at every call.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

class TfrmAutomaticoPrecoObj;

namespace Cli_sup03610 {

SUP036_EXPORT extern TfrmAutomaticoPrecoObj *frmAutomaticoPrecoObj;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03610
