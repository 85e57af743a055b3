#pragma once
// Unit Cli_sup03603: e-mail failure dialog `TfrmErroEmailForn` ("SUP03603"), a new instance at
// every call.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

class TfrmErroEmailForn;

namespace Cli_sup03603 {

SUP036_EXPORT extern TfrmErroEmailForn *frmErroEmailForn;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03603
