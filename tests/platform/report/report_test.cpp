// The report parameters and the designer slot, without a window.
#include "report/reportdesigner.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace sup;

namespace {
// One row of the table: the steps build a ReportParams, and the last four members say what it must
// then answer.
struct ParamCase
{
    const char *name;
    // Applied in order: add (value null) or set.
    std::vector<std::pair<bool, std::pair<QString, Variant>>> steps;
    QStringList names;
    QString asked;
    bool exists;
    Variant value;
};
} // namespace

TEST(ReportParams, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling)
{
    const bool add = true, set = false;
    // Adding a name that is already there in another letter case changes nothing: in the first row
    // the later 7 is dropped, so one name remains and its value stays null. setValue does
    // overwrite, as the 12 in the second row shows.
    const ParamCase cases[] = {
        {"add keeps the first spelling",
         {{add, {"L_PEDIDO", {}}}, {add, {"l_pedido", Variant(7)}}},
         {"L_PEDIDO"},
         "l_Pedido",
         true,
         Variant()},
        {"set finds the name in any case",
         {{add, {"P_CDFILIAL", {}}}, {set, {"p_cdfilial", Variant(12)}}},
         {"P_CDFILIAL"},
         "P_CDFILIAL",
         true,
         Variant(12)},
        {"set adds a missing name",
         {{add, {"A", {}}}, {set, {"B", Variant(QStringLiteral("x"))}}},
         {"A", "B"},
         "b",
         true,
         Variant(QStringLiteral("x"))},
        {"a missing name is null", {{add, {"A", Variant(1)}}}, {"A"}, "AB", false, Variant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each row, so that no row sees the names left by the one before.
        ReportParams p;
        for (const auto &[isAdd, nv] : c.steps)
            isAdd ? p.add(nv.first, nv.second) : p.setValue(nv.first, nv.second);
        EXPECT_EQ(p.names(), c.names);
        EXPECT_EQ(ExistParam(p, c.asked), c.exists);
        // value() gives null both for a missing name and for one added without a value; these two
        // checks tell the cases apart.
        EXPECT_EQ(p.contains(c.asked), c.exists);
        EXPECT_EQ(p.value(c.asked), c.value);
    }
}

TEST(ReportDesigner, NewSlotsTakeTheDefaultEngineOfTheirTime)
{
    struct Engine : ReportEngine
    {
        QStringList reportNames(const QString &) override { return {"Pedidos"}; }
        void preview(ReportDesigner &, const QString &) override {}
        void print(ReportDesigner &, const QString &) override {}
        QString saveAs(ReportDesigner &, const QString &) override { return {}; }
        QString edit(ReportDesigner &, const QString &) override { return {}; }
    };
    // Built while no default is set, so its engine stays null even after one is installed.
    ReportDesigner before;
    EXPECT_EQ(before.engine, nullptr);
    auto engine = std::make_shared<Engine>();
    ReportDesigner::setDefaultEngine(engine);
    ReportDesigner after;
    // The default is static and would outlast this test, so it is cleared. This also shows that a
    // slot takes the pointer when it is built and does not look it up later.
    ReportDesigner::setDefaultEngine(nullptr);
    EXPECT_EQ(after.engine, engine);
    EXPECT_EQ(before.engine, nullptr);
    EXPECT_EQ(ReportDesigner::defaultEngine(), nullptr);
}
