#pragma once
// Unit Cli_sup03613: duplication dialog `TfrmDuplica`, an ordinary non-modal window, one instance
// at a time.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

#include <QString>

class TfrmDuplica;

namespace Cli_sup03613 {

SUP036_EXPORT extern TfrmDuplica *frmDuplica;
SUP036_EXPORT extern bool boCriaDup;
SUP036_EXPORT extern QString stPedidos;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03613
