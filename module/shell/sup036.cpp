// The module's entry: IniProc and the package sections.
#include "shell/sup036.h"

#include "control/Cli_sup03600.h"
#include "shell/units.h"

#include <cstring>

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
    // The sign is tested before the cast, since a negative position would turn into a huge size_t.
    // Positions start at 0: with three units, 2 gives the last name and 3 gives null.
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
    // Only 1 and 2 are sections; another number returns -1 before it is cast to the enum.
    if (section != static_cast<int>(sup036::Section::Initialization)
        && section != static_cast<int>(sup036::Section::Finalization))
        return -1;
    return sup036::sectionRuns(unit, static_cast<sup036::Section>(section));
}

int Sup036UnitFlag(const char *unit, const char *flag)
{
    if (!unit || !flag)
        return -1;
    // The flag is read through its pointer at the time of the call. An unknown unit or flag name
    // ends in -1, distinct from 0 for a flag that is false.
    for (const sup036::UnitSections *u : sup036::unitsInLoadOrder()) {
        if (std::strcmp(u->name, unit) != 0)
            continue;
        for (const sup036::UnitFlag &f : u->flags) {
            if (std::strcmp(f.name, flag) == 0)
                return *f.value ? 1 : 0;
        }
    }
    return -1;
}

void Sup036SetSectionObserver(Sup036SectionObserver observer, void *context)
{
    sup036::setSectionObserver(observer, context);
}
}
