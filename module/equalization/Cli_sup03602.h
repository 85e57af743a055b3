#pragma once
// Unit Cli_sup03602: unit-price dialog `TfrmPrecoUnit` ("SUP03602"); no created flag: the instance
// variable being set is the flag.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "framework/basescreens.h"
#include "shell/export.h"
#include "shell/unit.h"

// The dialog's screen; its controls and rules come with the work on the price change.
class SUP036_EXPORT TfrmPrecoUnit : public sup::TfrmRotiGeral
{
public:
    using sup::TfrmRotiGeral::TfrmRotiGeral;
};

namespace Cli_sup03602 {

SUP036_EXPORT extern TfrmPrecoUnit *frmPrecoUnit;

// Frees the dialog if it exists: it lives while the equalization screen is open.
SUP036_EXPORT void LiberaPrecoUnit();

extern const sup036::UnitSections sections;

} // namespace Cli_sup03602
