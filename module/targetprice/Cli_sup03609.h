#pragma once
// Unit Cli_sup03609: target-price screen `TfrmPrecoObjetivo` ("SUP03609"), one instance at a time.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

class TfrmPrecoObjetivo;

namespace Cli_sup03609 {

SUP036_EXPORT extern TfrmPrecoObjetivo *frmPrecoObjetivo;
SUP036_EXPORT extern bool boIdCriado;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03609
