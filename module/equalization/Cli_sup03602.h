#pragma once
// Unit Cli_sup03602: unit-price dialog `TfrmPrecoUnit` ("SUP03602"); no created flag: the instance
// variable being set is the flag.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

class TfrmPrecoUnit;

namespace Cli_sup03602 {

SUP036_EXPORT extern TfrmPrecoUnit *frmPrecoUnit;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03602
