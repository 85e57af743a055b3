#pragma once
// Load and unload of the module's units. Every unit keeps an initialization counter: loading
// increases it and runs the unit's initialization only on the first load; unloading decreases it
// and runs the finalization only on the last unload. Initialization goes in load order,
// finalization in the reverse order.
#include "shell/unit.h"

#include <span>

namespace sup036 {

// The units in load order.
std::span<const UnitSections *const> unitsInLoadOrder();

void initializeUnits();
void finalizeUnits();

// Initialization counter of a unit (-1 for a name that is no unit).
int unitInitCount(const char *unit);
// How many times a section of the unit has run since the module was mapped.
int sectionRuns(const char *unit, Section section);

using SectionObserver = void (*)(const char *unit, int section, void *context);
void setSectionObserver(SectionObserver observer, void *context);

} // namespace sup036
