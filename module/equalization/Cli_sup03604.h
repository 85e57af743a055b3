#pragma once
// Unit Cli_sup03604: justification dialog `TfrmObservJust` ("SUP03604"), a new instance at every
// call.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

class TfrmObservJust;

namespace Cli_sup03604 {

SUP036_EXPORT extern TfrmObservJust *frmObservJust;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03604
