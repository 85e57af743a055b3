#pragma once
// A unit of the module: its initialization and finalization sections and the module-level flags
// they set. The shell runs the sections of all units in load order (package/units.h).
#include <span>

namespace sup036 {

enum class Section { Initialization = 1, Finalization = 2 };

// A module-level flag of a unit, by name, for the checks of the load (package/sup036.h).
struct UnitFlag
{
    const char *name;
    bool *value;
};

struct UnitSections
{
    const char *name;
    void (*initialization)(); // null: the section is empty
    void (*finalization)();   // null: the section is empty
    std::span<const UnitFlag> flags;
};

} // namespace sup036
