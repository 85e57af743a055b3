#pragma once
// Hooks of the module's test variant (libsup036-testhooks.so), which tests link or map in place
// of the shipped module: the unit flags and a watch on the sections. The shipped module has
// neither.
#include "package/sup036.h"

extern "C" {

// A module-level flag of a unit: 1 true, 0 false, -1 when the unit has no such flag.
SUP036_EXPORT int Sup036UnitFlag(const char *unit, const char *flag);
// Called with the unit's name and the section whenever a section runs; null stops it. The name
// lives in the module: copy it.
typedef void (*Sup036SectionObserver)(const char *unit, int section, void *context);
SUP036_EXPORT void Sup036SetSectionObserver(Sup036SectionObserver observer, void *context);
}
