// The module as the ERP client loads it: the built library files, mapped through QLibrary. The
// checks of the sections map the test variant, whose hooks watch them; the shipped module is
// checked for its entries and for having no hooks.
#include "app/modulepackage.h"

#include <gtest/gtest.h>

#include <QLibrary>
#include <string>
#include <vector>

using sup::app::ModulePackage;

namespace {

// The path comes from the build as a macro, so the tests map the library file itself instead of
// calling functions linked into the test program.
const QString kModule = QStringLiteral(SUP036_MODULE_FILE);

using UnitName = const char *(*)(int);
using UnitCount = int (*)(const char *);
using SectionRuns = int (*)(const char *, int);
using UnitFlag = int (*)(const char *, const char *);
using Observer = void (*)(const char *, int, void *);
using SetObserver = void (*)(Observer, void *);

// Collects (unit, section) pairs in the order the module reports them; section 1 is an
// initialization and 2 a finalization.
struct Trace
{
    std::vector<std::pair<std::string, int>> sections;
    // A plain function pointer cannot carry an object, so the trace travels as the context pointer
    // and is cast back here.
    static void record(const char *unit, int section, void *context)
    {
        static_cast<Trace *>(context)->sections.emplace_back(unit, section);
    }
};

// Gives null when the name is not exported. The cast checks nothing, so the type F must match the
// real signature of the entry.
template <class F> F entry(const ModulePackage &p, const char *name)
{
    return reinterpret_cast<F>(p.resolve(name));
}

// Reads names by index until the module answers null. If the entry itself is absent the loop never
// starts and the list is empty, which the caller's size check then reports.
std::vector<std::string> loadOrder(const ModulePackage &p)
{
    std::vector<std::string> r;
    const auto name = entry<UnitName>(p, "Sup036UnitName");
    for (int i = 0; name && name(i); ++i)
        r.emplace_back(name(i));
    return r;
}

} // namespace

TEST(ModuleLoad, TwoLoadsRunTheInitializationsOnceAndTheLastUnloadTheFinalizations)
{
    ModulePackage first(kModule);
    ModulePackage second(kModule);
    ASSERT_TRUE(first.load()) << first.errorString().toStdString();
    const std::vector<std::string> order = loadOrder(first);
    // Must be an assertion: front() and back() on an empty list would be undefined.
    ASSERT_EQ(order.size(), 14u);
    EXPECT_EQ(order.front(), "Cli_sup03604");
    EXPECT_EQ(order.back(), "Decisioncube_sup03600");

    const auto count = entry<UnitCount>(first, "Sup036UnitInitCount");
    const auto runs = entry<SectionRuns>(first, "Sup036UnitSectionRuns");
    const auto flag = entry<UnitFlag>(first, "Sup036UnitFlag");
    ASSERT_TRUE(count && runs && flag);
    // Keeps the number of initialization runs after the first load as a baseline. The second load
    // must raise each load counter from 1 to 2 and leave these run counts as they are.
    std::vector<int> initRuns;
    for (const std::string &u : order) {
        EXPECT_EQ(count(u.c_str()), 1) << u;
        initRuns.push_back(runs(u.c_str(), 1));
        EXPECT_GE(initRuns.back(), 1) << u;
    }
    EXPECT_EQ(flag("Cli_sup03600", "boCtrlAftScroll"), 1);
    EXPECT_EQ(flag("Cli_sup03600", "boStCriado"), 0);

    ASSERT_TRUE(second.load()) << second.errorString().toStdString();
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(count(order[i].c_str()), 2) << order[i];
        EXPECT_EQ(runs(order[i].c_str(), 1), initRuns[i]) << order[i] << ": initialized again";
    }

    Trace trace;
    // Installed only after both loads, so the trace can contain nothing but what the unloads
    // cause. It must outlive the last unload, which still writes to it.
    entry<SetObserver>(first, "Sup036SetSectionObserver")(&Trace::record, &trace);
    second.unload();
    EXPECT_FALSE(second.isLoaded());
    EXPECT_TRUE(trace.sections.empty()) << "finalized while still loaded";
    // The pointer resolved through the first package is still usable, since that package keeps the
    // library mapped after the second lets go.
    EXPECT_EQ(count("Cli_sup03600"), 1);

    // The observer is called from inside the module until the library goes away.
    first.unload();
    EXPECT_FALSE(first.isLoaded());
    std::vector<std::string> finalized;
    for (const auto &s : trace.sections) {
        EXPECT_EQ(s.second, 2) << s.first;
        finalized.push_back(s.first);
    }
    // Finalizations run backwards through the load order: Decisioncube_sup03600 first,
    // Cli_sup03604 last.
    EXPECT_EQ(finalized, std::vector<std::string>(order.rbegin(), order.rend()));
}

// The first package goes out of scope without an explicit unload, so its destructor has to give up
// the load; otherwise the counter below would read 2 instead of 1.
TEST(ModuleLoad, LoadingAgainAfterTheLastUnloadInitializesAgain)
{
    {
        ModulePackage p(kModule);
        ASSERT_TRUE(p.load()) << p.errorString().toStdString();
    }
    ModulePackage p(kModule);
    ASSERT_TRUE(p.load()) << p.errorString().toStdString();
    EXPECT_EQ(entry<UnitCount>(p, "Sup036UnitInitCount")("Cli_sup03600"), 1);
    EXPECT_EQ(entry<UnitFlag>(p, "Sup036UnitFlag")("Cli_sup03600", "boCtrlAftScroll"), 1);
}

TEST(ModuleLoad, IniProcIsExportedWithCLinkage)
{
    QLibrary lib(kModule);
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    // The lookup is by exact symbol name, so a function exported with C++ name mangling would not
    // be found as plain "IniProc".
    EXPECT_NE(lib.resolve("IniProc"), nullptr);
    EXPECT_NE(lib.resolve("SupModuleInitialize"), nullptr);
    EXPECT_NE(lib.resolve("SupModuleFinalize"), nullptr);
    // The module's inner routines stay inside it.
    EXPECT_EQ(lib.resolve("_ZN7sup03614initializeUnitsEv"), nullptr);
    lib.unload();
}

TEST(ModuleLoad, TheShippedModuleHasTheEntriesButNoTestHooks)
{
    QLibrary lib(QStringLiteral(SUP036_SHIPPED_MODULE_FILE));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    for (const char *entrada : {"IniProc", "SupModuleInitialize", "SupModuleFinalize", "Sup036UnitName",
                                "Sup036UnitInitCount", "Sup036UnitSectionRuns"})
        EXPECT_NE(lib.resolve(entrada), nullptr) << entrada;
    // Here null is the expected result: the hooks must be absent from this build, while the
    // counters checked above are part of it.
    for (const char *gancho : {"Sup036UnitFlag", "Sup036SetSectionObserver"})
        EXPECT_EQ(lib.resolve(gancho), nullptr) << gancho;
    lib.unload();
}

// One file that must be refused. The name becomes the test's suffix, so it may hold only letters,
// digits and underscores and must be unique in the table.
struct BadModule
{
    const char *name;
    QString file;
    const char *errorPart;
};

// GoogleTest finds this by argument lookup and prints the name in failures instead of the raw
// bytes of the struct.
void PrintTo(const BadModule &c, std::ostream *os)
{
    *os << c.name;
}

class ModuleLoadRefused : public ::testing::TestWithParam<BadModule>
{
};

TEST_P(ModuleLoadRefused, WithAClearTextAndNothingLoaded)
{
    ModulePackage p(GetParam().file);
    EXPECT_FALSE(p.load());
    EXPECT_FALSE(p.isLoaded());
    // The expected part holds accented letters, so it is decoded as UTF-8 before the comparison.
    EXPECT_TRUE(p.errorString().contains(QString::fromUtf8(GetParam().errorPart)))
        << p.errorString().toStdString();
    // After a refused load the package must remain usable: resolving gives null and calling the
    // entry is harmless.
    EXPECT_EQ(p.resolve("IniProc"), nullptr);
    p.iniProc(); // does nothing
}

// Two different refusals with different texts: a path that cannot be loaded, and a library that is
// rejected because it is not a module.
INSTANTIATE_TEST_SUITE_P(Table, ModuleLoadRefused,
                         ::testing::Values(BadModule{"MissingFile", "/nonexistent/libsup036.so",
                                                     "Não foi possível carregar o módulo"},
                                           BadModule{"NotAModule", QStringLiteral(SUP_CUBE_FILE),
                                                     "não é um módulo"}),
                         [](const auto &info) { return std::string(info.param.name); });
