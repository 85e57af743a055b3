#pragma once
// Unit Cli_sup03608: collection-order control report `TfrmRelCtrlPedColeta` ("SUP03608"), an MDI
// child, one instance at a time; its filter lists outlive the screen until the module is unloaded.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

#include <QString>

class TfrmRelCtrlPedColeta;

namespace Cli_sup03608 {

SUP036_EXPORT extern TfrmRelCtrlPedColeta *frmRelCtrlPedColeta;
SUP036_EXPORT extern bool boidCriado;
SUP036_EXPORT extern QString stComp;
SUP036_EXPORT extern QString stRegiao;
SUP036_EXPORT extern QString stForn;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03608
