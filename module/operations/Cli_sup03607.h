#pragma once
// Unit Cli_sup03607: inconsistency report `TfrmRelInconsistencia` ("SUP03607"), one instance at a
// time.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

class TfrmRelInconsistencia;

namespace Cli_sup03607 {

SUP036_EXPORT extern TfrmRelInconsistencia *frmRelInconsistencia;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03607
