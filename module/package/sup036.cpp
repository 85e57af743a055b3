// The module's entry: IniProc and the package sections.
#include "package/sup036.h"

#include "control/Cli_sup03600.h"
#include "package/units.h"

extern "C" {

void IniProc()
{
    Cli_sup03600::CriaCtrlPedColeta();
}

void SupModuleInitialize()
{
    sup036::initializeUnits();
}

void SupModuleFinalize()
{
    sup036::finalizeUnits();
}

const char *Sup036UnitName(int position)
{
    const auto units = sup036::unitsInLoadOrder();
    // The negative test comes first because the cast would turn -1 into a huge index; with 14
    // units, 13 is the last position that gives a name.
    if (position < 0 || static_cast<size_t>(position) >= units.size())
        return nullptr;
    return units[position]->name;
}

int Sup036UnitInitCount(const char *unit)
{
    return sup036::unitInitCount(unit);
}

int Sup036UnitSectionRuns(const char *unit, int section)
{
    // Other numbers stop here, because sectionRuns counts whatever is not Initialization as
    // finalization.
    if (section != static_cast<int>(sup036::Section::Initialization) &&
        section != static_cast<int>(sup036::Section::Finalization))
        return -1;
    return sup036::sectionRuns(unit, static_cast<sup036::Section>(section));
}
}
