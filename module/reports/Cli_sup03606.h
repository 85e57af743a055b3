#pragma once
// Unit Cli_sup03606: internet collection-order report `TfrmPedColInt` ("SUP03606"), one instance at
// a time.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

#include <QString>

class TfrmPedColInt;

namespace Cli_sup03606 {

SUP036_EXPORT extern TfrmPedColInt *frmPedColInt;
SUP036_EXPORT extern bool boStCriado;
SUP036_EXPORT extern QString stNrListaPed;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03606
