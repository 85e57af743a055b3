/*
 * Checks the load counting of the module's units from within the process, calling
 * SupModuleInitialize and SupModuleFinalize directly. Each load raises a counter per unit, but the
 * initializations run only on the first load and the finalizations only on the last unload, in
 * reverse order. An observer records the sections as they run, and other hooks read counters and
 * flags. Counters, flags and strings are global, so the UnitSections fixture brings the module
 * back to unloaded around every test.
 */
#include "control/Cli_sup03600.h"
#include "equalization/Cli_sup03601.h"
#include "operations/Cli_sup03613.h"
#include "package/testhooks.h"
#include "reports/Cli_sup03606.h"
#include "reports/Cli_sup03608.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The expected order is a fixed list, not a sorted one: Cli_sup03604 comes first and Cli_sup03609
// follows Cli_sup03612. A unit added to the module or moved within it must be changed here too.
const std::vector<std::string> kLoadOrder = {
    "Cli_sup03604", "Cli_sup03602", "Cli_sup03603", "Cli_sup03606",          "Cli_sup03601",
    "Cli_sup03605", "Cli_sup03607", "Cli_sup03608", "Cli_sup03610",          "Cli_sup03612",
    "Cli_sup03609", "Cli_sup03613", "Cli_sup03600", "Decisioncube_sup03600",
};

struct Trace
{
    std::vector<std::pair<std::string, int>> sections;
    static void record(const char *unit, int section, void *context)
    {
        static_cast<Trace *>(context)->sections.emplace_back(unit, section);
    }
    // Filters the trace by section, 1 for initialization and 2 for finalization, keeping the order
    // in which the units ran.
    std::vector<std::string> units(int section) const
    {
        std::vector<std::string> r;
        for (const auto &s : sections) {
            if (s.second == section)
                r.push_back(s.first);
        }
        return r;
    }
};

// Each test starts with the module unloaded (every counter at 0) and leaves it so.
class UnitSections : public ::testing::Test
{
protected:
    void SetUp() override { unloadAll(); }
    void TearDown() override
    {
        // The observer goes first: the trace it points to is a local of the test body and no
        // longer exists here, while unloadAll may still run finalizations that would report to it.
        Sup036SetSectionObserver(nullptr, nullptr);
        unloadAll();
    }
    // One unit's counter stands for the whole module, since loads and unloads move all units
    // together. The loop ends at 0.
    static void unloadAll()
    {
        while (Sup036UnitInitCount("Cli_sup03600") > 0)
            SupModuleFinalize();
    }
};

} // namespace

TEST_F(UnitSections, LoadOrderOfTheUnits)
{
    std::vector<std::string> order;
    // The hook marks the end of the list with null, and it must answer a negative index the same
    // way.
    for (int i = 0; Sup036UnitName(i); ++i)
        order.emplace_back(Sup036UnitName(i));
    EXPECT_EQ(order, kLoadOrder);
    EXPECT_EQ(Sup036UnitName(-1), nullptr);
}

TEST_F(UnitSections, LoadingTwiceRunsTheInitializationsOnceInLoadOrder)
{
    Trace trace;
    Sup036SetSectionObserver(&Trace::record, &trace);
    SupModuleInitialize();
    SupModuleInitialize();
    // The trace covers both loads, so a second round of initializations would make the list twice
    // as long as expected.
    EXPECT_EQ(trace.units(1), kLoadOrder);
    EXPECT_TRUE(trace.units(2).empty());
    for (const std::string &u : kLoadOrder)
        EXPECT_EQ(Sup036UnitInitCount(u.c_str()), 2) << u;
}

TEST_F(UnitSections, TheLastUnloadRunsTheFinalizationsInReverseOrder)
{
    SupModuleInitialize();
    SupModuleInitialize();
    // Registered after the two loads so that only the unloads are recorded: the first takes the
    // counters from 2 to 1 silently, the second runs the finalizations.
    Trace trace;
    Sup036SetSectionObserver(&Trace::record, &trace);
    SupModuleFinalize();
    EXPECT_TRUE(trace.sections.empty()) << "finalization before the last unload";
    for (const std::string &u : kLoadOrder)
        EXPECT_EQ(Sup036UnitInitCount(u.c_str()), 1) << u;
    SupModuleFinalize();
    const std::vector<std::string> reverse(kLoadOrder.rbegin(), kLoadOrder.rend());
    EXPECT_EQ(trace.units(2), reverse);
    EXPECT_TRUE(trace.units(1).empty());
    // An unload too many changes nothing.
    trace.sections.clear();
    // The counter must stop at 0. If it went to -1, the next load would only bring it back to 0
    // and later loads would be counted wrongly.
    SupModuleFinalize();
    EXPECT_TRUE(trace.sections.empty());
    EXPECT_EQ(Sup036UnitInitCount("Cli_sup03600"), 0);
}

TEST_F(UnitSections, SectionRunsCountOnlyFirstLoadAndLastUnload)
{
    // Run counts are not reset by an unload, so earlier tests may have raised them; only the
    // difference is checked. Three loads and three unloads add one run to each section.
    const int init0 = Sup036UnitSectionRuns("Cli_sup03613", 1);
    const int fini0 = Sup036UnitSectionRuns("Cli_sup03613", 2);
    for (int i = 0; i < 3; ++i)
        SupModuleInitialize();
    EXPECT_EQ(Sup036UnitSectionRuns("Cli_sup03613", 1), init0 + 1);
    for (int i = 0; i < 3; ++i)
        SupModuleFinalize();
    EXPECT_EQ(Sup036UnitSectionRuns("Cli_sup03613", 2), fini0 + 1);
    // An unknown unit or a section other than 1 and 2 gives -1, which keeps it apart from a real
    // count of 0.
    EXPECT_EQ(Sup036UnitSectionRuns("Cli_sup03699", 1), -1);
    EXPECT_EQ(Sup036UnitSectionRuns("Cli_sup03613", 3), -1);
    EXPECT_EQ(Sup036UnitInitCount("Cli_sup03699"), -1);
}

namespace {

// One flag, named by unit and variable, with the value it must hold after a load.
struct FlagCase
{
    const char *unit;
    const char *flag;
    bool afterLoad;
};

void PrintTo(const FlagCase &c, std::ostream *os)
{
    *os << c.unit << "." << c.flag;
}

// Takes the unloading SetUp and TearDown from UnitSections. WithParamInterface adds just the
// parameter, as TestWithParam would bring in a second Test base.
class UnitFlags : public UnitSections, public ::testing::WithParamInterface<FlagCase>
{
};

} // namespace

// The initialization sets the flags whatever they held before; boPrimVez and boMarcaTodos are
// not touched by it and start false.
TEST_P(UnitFlags, InitializationSetsTheFlag)
{
    const FlagCase &c = GetParam();
    // Tells a name the hook does not know (-1) from a flag that holds the wrong value.
    ASSERT_NE(Sup036UnitFlag(c.unit, c.flag), -1) << c.unit << "." << c.flag;
    SupModuleInitialize();
    EXPECT_EQ(Sup036UnitFlag(c.unit, c.flag), c.afterLoad ? 1 : 0) << c.unit << "." << c.flag;
}

// Flag names differ in spelling between units, as in boIdCriado and boidCriado, and must match
// exactly what the hook accepts. boCtrlAftScroll is the one flag expected to be true.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitFlags,
    ::testing::Values(
        FlagCase{"Cli_sup03600", "boStCriado", false}, FlagCase{"Cli_sup03600", "boCtrlAftScroll", true},
        FlagCase{"Cli_sup03600", "boPrimVez", false}, FlagCase{"Cli_sup03600", "boMarcaTodos", false},
        FlagCase{"Cli_sup03601", "boIdCriado", false}, FlagCase{"Cli_sup03601", "boAtualiza", false},
        FlagCase{"Cli_sup03605", "boCriado", false}, FlagCase{"Cli_sup03606", "boStCriado", false},
        FlagCase{"Cli_sup03607", "boCriado", false}, FlagCase{"Cli_sup03608", "boidCriado", false},
        FlagCase{"Cli_sup03609", "boIdCriado", false}, FlagCase{"Cli_sup03613", "boCriaDup", false}));

TEST_F(UnitSections, InitializationResetsFlagsLeftSet)
{
    // Each flag is given the opposite of its initial value while the module is unloaded, so a flag
    // the initialization skipped would keep it and fail below.
    Cli_sup03600::boStCriado = true;
    Cli_sup03600::boCtrlAftScroll = false;
    Cli_sup03601::boIdCriado = true;
    Cli_sup03601::boAtualiza = true;
    Cli_sup03606::boStCriado = true;
    Cli_sup03608::boidCriado = true;
    Cli_sup03613::boCriaDup = true;
    SupModuleInitialize();
    EXPECT_FALSE(Cli_sup03600::boStCriado);
    EXPECT_TRUE(Cli_sup03600::boCtrlAftScroll);
    EXPECT_FALSE(Cli_sup03601::boIdCriado);
    EXPECT_FALSE(Cli_sup03601::boAtualiza);
    EXPECT_FALSE(Cli_sup03606::boStCriado);
    EXPECT_FALSE(Cli_sup03608::boidCriado);
    EXPECT_FALSE(Cli_sup03613::boCriaDup);
}

TEST_F(UnitSections, UnknownFlagsAndUnits)
{
    EXPECT_EQ(Sup036UnitFlag("Cli_sup03600", "boNada"), -1);
    // Cli_sup03611 is not among the loaded units, while Cli_sup03602 is, so the null flag name is
    // tested on a known unit. Null arguments must give -1 as well.
    EXPECT_EQ(Sup036UnitFlag("Cli_sup03611", "boStCriado"), -1);
    EXPECT_EQ(Sup036UnitFlag(nullptr, "boStCriado"), -1);
    EXPECT_EQ(Sup036UnitFlag("Cli_sup03602", nullptr), -1);
}

TEST_F(UnitSections, TheLastUnloadReleasesTheModuleLevelStrings)
{
    SupModuleInitialize();
    SupModuleInitialize();
    Cli_sup03606::stNrListaPed = "00001234";
    Cli_sup03608::stComp = "_001_002_";
    Cli_sup03608::stRegiao = "_01_";
    Cli_sup03608::stForn = "_000123_";
    Cli_sup03613::stPedidos = "_00000001_00000002";
    // The two tables are probed at single elements, one of them at a high index, so a release that
    // cleared only the first rows would be noticed.
    Cli_sup03601::stQtd[1][0] = "0000012345ABC";
    Cli_sup03601::nmColuna[2000][2] = "1";

    SupModuleFinalize();
    EXPECT_EQ(Cli_sup03613::stPedidos, "_00000001_00000002") << "released before the last unload";

    SupModuleFinalize();
    // isNull is stricter than isEmpty: a string set to "" is empty but not null, so this asks for
    // the default-constructed state.
    EXPECT_TRUE(Cli_sup03606::stNrListaPed.isNull());
    EXPECT_TRUE(Cli_sup03608::stComp.isNull());
    EXPECT_TRUE(Cli_sup03608::stRegiao.isNull());
    EXPECT_TRUE(Cli_sup03608::stForn.isNull());
    EXPECT_TRUE(Cli_sup03613::stPedidos.isNull());
    EXPECT_TRUE(Cli_sup03601::stQtd[1][0].isNull());
    EXPECT_TRUE(Cli_sup03601::nmColuna[2000][2].isNull());
}

TEST(TKavrelError, IsAStandardExceptionWithItsMessage)
{
    try {
        throw Cli_sup03600::TKavrelError(QStringLiteral("Operação não permitida"));
    } catch (const std::exception &e) {
        // The message is compared byte by byte with the literal, so what() must give the accented
        // text in the same encoding, not a lossy conversion.
        EXPECT_STREQ(e.what(), "Operação não permitida");
        // Catching by reference keeps the object's real type, which lets the cast recover it from
        // the base class.
        EXPECT_NE(dynamic_cast<const Cli_sup03600::TKavrelError *>(&e), nullptr);
        return;
    }
    ADD_FAILURE() << "not caught as a standard exception";
}
