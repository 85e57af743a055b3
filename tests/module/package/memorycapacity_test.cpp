/*
 * Checks how the cube's memory limit is derived from the machine's free memory. ParseMemInfo turns
 * meminfo text into byte counts, CapacidadeMemoria turns those counts into a capacity, and loading
 * the module hands the result to the cube. The first two are tested as pure functions with tables;
 * the load is tested by replacing the memory source and forcing a fresh initialization. That
 * replacement is global state, so it has to be withdrawn afterwards.
 */
#include "cube/memorycapacity.h"
#include "equalization/Decisioncube_sup03600.h"
#include "package/sup036.h"

#include <gtest/gtest.h>

using namespace Decisioncube_sup03600;

namespace {

// The upper bound of the capacity, 2^31 - 1, the largest signed 32-bit value.
constexpr quint64 M = 2147483647;
// The ull suffix makes the arithmetic 64-bit; products such as 64 * GiB would not fit in 32 bits.
constexpr quint64 GiB = 1024ull * 1024 * 1024;

struct CapacityCase
{
    const char *name;
    quint64 phys;
    quint64 pageFile;
    qint64 capacity;
};

void PrintTo(const CapacityCase &c, std::ostream *os)
{
    *os << c.name;
}

class MemoryCapacity : public ::testing::TestWithParam<CapacityCase>
{
};

} // namespace

// Each input is first cut to M, the page file is then halved with the remainder dropped, and the
// sum is cut to M again.
TEST_P(MemoryCapacity, Formula)
{
    EXPECT_EQ(CapacidadeMemoria(GetParam().phys, GetParam().pageFile), GetParam().capacity);
}

// The cases sit on both sides of each cut. With M - 10 free and a page file of 20 the sum is
// exactly M; with 18 it is M - 1. For 2000000000 and 400000000 the sum would be 2200000000, so the
// result is M.
INSTANTIATE_TEST_SUITE_P(
    Table, MemoryCapacity,
    ::testing::Values(CapacityCase{"Nothing", 0, 0, 0}, CapacityCase{"PhysOnly", 1000, 0, 1000},
                      CapacityCase{"HalfOfThePageFile", 1000, 501, 1250}, // 501 div 2 = 250
                      CapacityCase{"OddPageFileHalvedDown", 0, 3, 1},
                      CapacityCase{"PhysAtTheLimit", M, 0, static_cast<qint64>(M)},
                      CapacityCase{"PhysAboveTheLimit", 3 * GiB, 0, static_cast<qint64>(M)},
                      CapacityCase{"PhysFarAbove32Bits", 64 * GiB, 0, static_cast<qint64>(M)},
                      CapacityCase{"PageFileAboveTheLimit", 0, 5 * GiB,
                                   static_cast<qint64>(M / 2)}, // cut to M, then halved
                      CapacityCase{"PageFileAboveWithSmallPhys", 1000, 8 * GiB,
                                   static_cast<qint64>(1000 + M / 2)},
                      CapacityCase{"SumAboveTheLimit", 2000000000, 400000000, static_cast<qint64>(M)},
                      CapacityCase{"SumAtTheLimit", M - 10, 20, static_cast<qint64>(M)},
                      CapacityCase{"SumBelowTheLimit", M - 10, 18, static_cast<qint64>(M - 1)},
                      CapacityCase{"BothAboveTheLimit", 16 * GiB, 16 * GiB, static_cast<qint64>(M)},
                      CapacityCase{"Largest64Bit", ~0ull, ~0ull, static_cast<qint64>(M)}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// The text is in kB as the kernel writes it, while the expected amounts are in bytes.
struct MemInfoCase
{
    const char *name;
    const char *text;
    bool valid;
    quint64 phys;
    quint64 pageFile;
};

void PrintTo(const MemInfoCase &c, std::ostream *os)
{
    *os << c.name;
}

class MemInfo : public ::testing::TestWithParam<MemInfoCase>
{
};

} // namespace

TEST_P(MemInfo, Parse)
{
    const auto s = ParseMemInfo(GetParam().text);
    ASSERT_EQ(s.has_value(), GetParam().valid);
    // Refused text yields no value, so there is nothing to compare; the assertion above has
    // already settled that this was expected.
    if (s) {
        EXPECT_EQ(s->availPhys, GetParam().phys);
        EXPECT_EQ(s->availPageFile, GetParam().pageFile);
    }
}

// MemAvailable wins over MemFree when both are present, as in "Usual", and MemFree is the
// fallback. An absent SwapFree counts as 0, but text with neither memory line is refused. Example:
// 4 kB gives 4096 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, MemInfo,
    ::testing::Values(
        MemInfoCase{"Usual",
                    "MemTotal:       16314564 kB\nMemFree:          512000 kB\nMemAvailable:    8000000 kB\n"
                    "SwapTotal:       2097148 kB\nSwapFree:        1048576 kB\n",
                    true, 8000000ull * 1024, 1048576ull * 1024},
        MemInfoCase{"NoSwap", "MemAvailable:    100 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n", true, 102400, 0},
        MemInfoCase{"SwapLineMissing", "MemAvailable: 4 kB\n", true, 4096, 0},
        MemInfoCase{"OldKernelWithoutMemAvailable", "MemFree: 10 kB\nSwapFree: 2 kB\n", true, 10240, 2048},
        MemInfoCase{"AboveThirtyTwoBits", "MemAvailable: 67108864 kB\nSwapFree: 8388608 kB\n", true, 64 * GiB,
                    8 * GiB},
        MemInfoCase{"NotMemInfo", "hello\n", false, 0, 0}, MemInfoCase{"Empty", "", false, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

MemoryStatus bigMachine()
{
    return {32 * GiB, 4 * GiB};
}
MemoryStatus smallMachine()
{
    return {600000000, 300000000};
}

// Runs the module's unload and load again, so that the units' initialization runs afresh.
void reload()
{
    // Finalizations run only when the load counter reaches 0, so earlier loads are drained first;
    // one unload could leave the old capacity in force.
    while (Sup036UnitInitCount("Decisioncube_sup03600") > 0)
        SupModuleFinalize();
    SupModuleInitialize();
}

} // namespace

TEST(MemoryCapacityAtLoad, TheCubeGetsTheCapacityOfTheMachine)
{
    // The source must be set before the reload, because the capacity is taken during
    // initialization.
    SetMemoryStatusSource(&bigMachine);
    reload();
    EXPECT_EQ(sup::cube::GetMemoryCapacity(), static_cast<qint64>(M));

    SetMemoryStatusSource(&smallMachine);
    reload();
    // 600000000 plus half of 300000000, that is 150000000; the sum is below the limit and stays
    // uncut.
    EXPECT_EQ(sup::cube::GetMemoryCapacity(), 750000000);

    // Withdraws the replaced source and balances the one load that the last reload left open.
    SetMemoryStatusSource(nullptr);
    SupModuleFinalize();
}

TEST(MemoryCapacityAtLoad, TheMachineReportsItsMemory)
{
    // Whatever the machine has free, its status reads and gives a capacity within the bounds.
    const MemoryStatus s = ReadMemoryStatus();
    // Only bounds can be checked, as the real amounts differ from one machine and moment to the
    // next.
    EXPECT_GT(s.availPhys, 0u);
    const qint64 c = CapacidadeMemoria(s.availPhys, s.availPageFile);
    EXPECT_GT(c, 0);
    EXPECT_LE(c, static_cast<qint64>(M));
}
