#pragma once
// What the module exports with C linkage. The host loads the module as a package: it maps the
// library, calls SupModuleInitialize (the units' initialization sections, once however often it
// is loaded) and then IniProc whenever the main screen is asked for; before unmapping it calls
// SupModuleFinalize (the finalization sections on the last unload, in reverse order).
//
// The Sup036Unit* functions let the load be checked from outside the module; the test variant
// of the module has more (package/testhooks.h).
#include "shell/export.h"

extern "C" {

SUP036_EXPORT void IniProc();

SUP036_EXPORT void SupModuleInitialize();
SUP036_EXPORT void SupModuleFinalize();

// Name of the unit at a position of the load order; null past the last one.
SUP036_EXPORT const char *Sup036UnitName(int position);
// Initialization counter of a unit; -1 when there is no such unit.
SUP036_EXPORT int Sup036UnitInitCount(const char *unit);
// Times a section (1 initialization, 2 finalization) of a unit has run; -1 for an unknown unit.
SUP036_EXPORT int Sup036UnitSectionRuns(const char *unit, int section);
}
