// The test variant's hooks (package/testhooks.h).
#include "package/testhooks.h"

#include "package/units.h"

#include <cstring>

extern "C" {

int Sup036UnitFlag(const char *unit, const char *flag)
{
    if (!unit || !flag)
        return -1;
    for (const sup036::UnitSections *u : sup036::unitsInLoadOrder()) {
        if (std::strcmp(u->name, unit) != 0)
            continue;
        for (const sup036::UnitFlag &f : u->flags) {
            // The flag is read through its pointer, so the answer is its value at this moment.
            if (std::strcmp(f.name, flag) == 0)
                return *f.value ? 1 : 0;
        }
    }
    // Reached for an unknown unit as well as for a known unit without that flag.
    return -1;
}

void Sup036SetSectionObserver(Sup036SectionObserver observer, void *context)
{
    sup036::setSectionObserver(observer, context);
}
}
