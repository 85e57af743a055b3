/*
 * Runs the start and end functions of the module's units in a fixed order and counts the runs. The
 * order table and the state array share their indexes, so a position found by name in one is valid
 * in the other. Each load must be matched by one unload, since only the first load and the last
 * unload run a section.
 */
#include "package/units.h"

#include "control/Cli_sup03600.h"
#include "equalization/Cli_sup03601.h"
#include "equalization/Cli_sup03602.h"
#include "equalization/Cli_sup03604.h"
#include "equalization/Decisioncube_sup03600.h"
#include "operations/Cli_sup03603.h"
#include "operations/Cli_sup03605.h"
#include "operations/Cli_sup03607.h"
#include "operations/Cli_sup03612.h"
#include "operations/Cli_sup03613.h"
#include "reports/Cli_sup03606.h"
#include "reports/Cli_sup03608.h"
#include "targetprice/Cli_sup03609.h"
#include "targetprice/Cli_sup03610.h"

#include <array>
#include <cstring>

namespace sup036 {

namespace {

// A unit's place decides when it starts and, read backwards, when it ends. The state array takes
// its size from this table, but the count in the type has to change with the list.
const std::array<const UnitSections *, 14> kLoadOrder{
    &Cli_sup03604::sections, &Cli_sup03602::sections,          &Cli_sup03603::sections,
    &Cli_sup03606::sections, &Cli_sup03601::sections,          &Cli_sup03605::sections,
    &Cli_sup03607::sections, &Cli_sup03608::sections,          &Cli_sup03610::sections,
    &Cli_sup03612::sections, &Cli_sup03609::sections,          &Cli_sup03613::sections,
    &Cli_sup03600::sections, &Decisioncube_sup03600::sections,
};

struct UnitState
{
    int initCount = 0;
    int initializations = 0;
    int finalizations = 0;
};
std::array<UnitState, kLoadOrder.size()> g_state;

SectionObserver g_observer = nullptr;
void *g_observerContext = nullptr;

int indexOf(const char *unit)
{
    if (!unit)
        return -1;
    for (size_t i = 0; i < kLoadOrder.size(); ++i) {
        if (std::strcmp(kLoadOrder[i]->name, unit) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void notify(const UnitSections &unit, Section section)
{
    if (g_observer)
        g_observer(unit.name, static_cast<int>(section), g_observerContext);
}

} // namespace

std::span<const UnitSections *const> unitsInLoadOrder()
{
    return kLoadOrder;
}

void initializeUnits()
{
    for (size_t i = 0; i < kLoadOrder.size(); ++i) {
        const UnitSections &unit = *kLoadOrder[i];
        // The old value is tested: the first load sees 0 and runs the section, a second one sees 1
        // and only counts.
        if (g_state[i].initCount++ != 0)
            continue;
        if (unit.initialization)
            unit.initialization();
        // Counted and reported even when the unit has no function for the section, and only after
        // that function has returned.
        ++g_state[i].initializations;
        notify(unit, Section::Initialization);
    }
}

void finalizeUnits()
{
    // The index is unsigned, so it is compared before it is lowered: 14 enters the body as 13, and
    // the loop ends after 0.
    for (size_t i = kLoadOrder.size(); i-- > 0;) {
        const UnitSections &unit = *kLoadOrder[i];
        // A counter at 0 stays there, so an extra unload changes nothing. After two loads the
        // first unload goes from 2 to 1 and skips; the second reaches 0 and finalizes.
        if (g_state[i].initCount == 0 || --g_state[i].initCount != 0)
            continue;
        if (unit.finalization)
            unit.finalization();
        ++g_state[i].finalizations;
        notify(unit, Section::Finalization);
    }
}

int unitInitCount(const char *unit)
{
    const int i = indexOf(unit);
    return i < 0 ? -1 : g_state[i].initCount;
}

int sectionRuns(const char *unit, Section section)
{
    const int i = indexOf(unit);
    if (i < 0)
        return -1;
    return section == Section::Initialization ? g_state[i].initializations : g_state[i].finalizations;
}

void setSectionObserver(SectionObserver observer, void *context)
{
    g_observer = observer;
    g_observerContext = context;
}

} // namespace sup036
