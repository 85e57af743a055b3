#pragma once
// Unit Cli_sup03605: expiry dialog `TfrmDtExpiracao` ("SUP03605"), one instance at a time.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

class TfrmDtExpiracao;

namespace Cli_sup03605 {

SUP036_EXPORT extern TfrmDtExpiracao *frmDtExpiracao;

extern const sup036::UnitSections sections;

} // namespace Cli_sup03605
