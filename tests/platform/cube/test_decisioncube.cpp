#include "cube/decisioncube.h"
#include "cube/decisionsource.h"
#include "cube/memorycapacity.h"
#include "support/cubefixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <optional>

using namespace sup;
using namespace sup::cube;
using namespace sup::testing;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The analysis cube: columns region, supplier, type; rows product, previous price; sum of CONTA.
class CubeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.setData(cubeFixture());
        defineAnalysisCube(ds, cube, source);
    }
    void TearDown() override { SetMemoryCapacity(kMaxMemoryCapacity); }

    QStringList columnLabels(int level) const
    {
        QStringList out;
        for (int c = 0; c < source.columnCount(); ++c)
            out << source.columnLabel(level, c);
        return out;
    }

    ClientDataSet ds;
    DecisionCube cube;
    DecisionSource source;
};

TEST_F(CubeTest, LaysOutOnlyTheCombinationsThatOccur)
{
    cube.open();
    ASSERT_TRUE(source.active());
    // NORTE: ALFA and BETA with both types; SUL: BETA with the price only, GAMA with both.
    EXPECT_EQ(source.columnCount(), 7);
    EXPECT_EQ(source.rowCount(), 3);
    EXPECT_EQ(columnLabels(0), (QStringList{kNorte, "", "", "", kSul, "", ""}));
    // A supplier's label starts again where the region changes, even for the same supplier.
    EXPECT_EQ(columnLabels(1), (QStringList{kAlfa, "", kBeta, "", kBeta, kGama, ""}));
    EXPECT_EQ(columnLabels(2), (QStringList{kPreco, kVar, kPreco, kVar, kPreco, kPreco, kVar}));
    // Products in name order; the previous-price label starts again on every product.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(source.rowLabel(1, r), "A") << r;
    EXPECT_EQ(source.rowLabel(0, 0), kArroz);
    EXPECT_EQ(source.rowLabel(0, 1), kFeijao);
    EXPECT_EQ(source.rowLabel(0, 2), kSal);
    // The value is there in every cell a label spans.
    EXPECT_EQ(source.columnValue(0, 3), kNorte);
    EXPECT_EQ(source.columnValue(1, 6), kGama);
    EXPECT_EQ(source.columnSpanStart(0, 3), 0);
    EXPECT_EQ(source.columnSpanStart(1, 3), 2);
    EXPECT_EQ(source.columnSpanStart(1, 4), 4);
    EXPECT_EQ(source.columnSpanStart(1, 6), 5);
    EXPECT_EQ(source.rowSpanStart(0, 2), 2);
}

TEST_F(CubeTest, SumsEveryCellAsComputedByHand)
{
    cube.open();
    struct Cell
    {
        int col, row;
        std::optional<double> sum; // nullopt: no record reaches the cell
        int records;
    };
    const Cell cells[] =
        {
            {0, 0, 10.5, 1}, {1, 0, -5.0, 1}, {2, 0, 11.25, 1}, {3, 0, 2.5, 1},
            {4, 0, 12.4, 2},                                  // the doubled record: 12,00 + 0,40
            {5, 0, 9.9, 1},  {6, 0, {}, 0},   {0, 1, 0.0, 1}, // quoted 0: the cell is there and holds 0
            {1, 1, 0.0, 1},  {2, 1, 7.75, 1}, {3, 1, 1.0, 1},   {4, 1, {}, 0},
            {5, 1, {}, 0},   {6, 1, {}, 0},   {0, 2, {}, 0},    {1, 2, {}, 0},
            {2, 2, {}, 0},   {3, 2, {}, 0},   {4, 2, {}, 0},    {5, 2, 3.3, 1},
            {6, 2, -1.5, 1},
        };
    int filled = 0;
    for (const Cell &c : cells) {
        SCOPED_TRACE(::testing::Message() << "cell " << c.col << "," << c.row);
        EXPECT_EQ(source.hasCell(c.col, c.row), c.sum.has_value());
        EXPECT_DOUBLE_EQ(source.sum(c.col, c.row), c.sum.value_or(0.0));
        EXPECT_EQ(source.recordCount(c.col, c.row), c.records);
        filled += c.sum.has_value();
    }
    EXPECT_EQ(source.filledCellCount(), filled);
    // Outside the table nothing is there.
    EXPECT_FALSE(source.hasCell(7, 0));
    EXPECT_FALSE(source.hasCell(0, 3));
    EXPECT_FALSE(source.hasCell(-1, 0));
}

TEST_F(CubeTest, FindsPositionsByValues)
{
    cube.open();
    struct Case
    {
        QStringList values;
        int column;
    };
    const Case columns[] = {
        {{kNorte, kAlfa, kPreco}, 0},  {{kNorte, kBeta, kVar}, 3},      {{kSul, kBeta, kPreco}, 4},
        {{kSul, kGama, kVar}, 6},      {{kSul, kBeta, kVar}, -1}, // no record: hidden
        {{kNorte, kGama, kPreco}, -1}, {{"999¤¤X", kAlfa, kPreco}, -1}, {{kNorte, kAlfa}, -1},
    };
    for (const Case &c : columns)
        EXPECT_EQ(source.columnAt(c.values), c.column) << c.values.join('|').toStdString();
    EXPECT_EQ(source.rowAt({kSal, "A"}), 2);
    EXPECT_EQ(source.rowAt({kFeijao, "A"}), 1);
    EXPECT_EQ(source.rowAt({kFeijao, "B"}), -1);
    EXPECT_EQ(source.cellValues(6, 2), (QStringList{kSul, kGama, kSal, "A", kVar}));
    EXPECT_EQ(source.cellValues(4, 0), (QStringList{kSul, kBeta, kArroz, "A", kPreco}));

    // The cube itself: value order and a cell by its coordinates.
    EXPECT_EQ(cube.valueCount(1), 3);
    EXPECT_EQ(cube.value(0, 1), kSul);
    const int coords[] = {cube.valueIndex(0, kSul), cube.valueIndex(1, kBeta), cube.valueIndex(2, kArroz),
                          cube.valueIndex(3, "A"), cube.valueIndex(4, kPreco)};
    const int cell = cube.findCell(coords);
    ASSERT_GE(cell, 0);
    EXPECT_DOUBLE_EQ(cube.cellSum(cell, 0), 12.4);
    EXPECT_EQ(cube.cellRecordCount(cell), 2);
    const int missing[] = {coords[0], coords[1], coords[2], coords[3], cube.valueIndex(4, kVar)};
    EXPECT_EQ(cube.findCell(missing), -1);
    EXPECT_EQ(cube.cellCount(), 12); // 13 records, one coordinate twice
}

TEST_F(CubeTest, WithoutSparsingShowsEveryCombination)
{
    cube.open();
    source.setSparseColumns(false);
    // 2 regions x 3 suppliers x 2 types; NORTE/GAMA is there but empty.
    EXPECT_EQ(source.columnCount(), 12);
    const int col = source.columnAt({kNorte, kGama, kPreco});
    EXPECT_EQ(col, 4);
    for (int r = 0; r < source.rowCount(); ++r)
        EXPECT_FALSE(source.hasCell(col, r));
    EXPECT_DOUBLE_EQ(source.sum(source.columnAt({kSul, kGama, kVar}), 2), -1.5);
    source.setSparseColumns(true);
    EXPECT_EQ(source.columnCount(), 7);
}

TEST_F(CubeTest, DimensionsLeftOutAreSummedOver)
{
    cube.open();
    source.setLayout(QStringList{"COCREGIAO", "COCFORNECED"}, QStringList{"COCPRODUTO"});
    ASSERT_EQ(source.columnCount(), 4); // NORTE ALFA, NORTE BETA, SUL BETA, SUL GAMA
    EXPECT_DOUBLE_EQ(source.sum(0, 0), 10.5 - 5.0);
    EXPECT_DOUBLE_EQ(source.sum(1, 1), 7.75 + 1.0);
    EXPECT_DOUBLE_EQ(source.sum(3, 2), 3.3 - 1.5);
    EXPECT_EQ(source.recordCount(2, 0), 2);
    EXPECT_THROW(source.setLayout(QStringList{"COCREGIAO"}, QStringList{"COCREGIAO"}), CubeError);
    EXPECT_THROW(source.setLayout(QStringList{"NADA"}, QStringList{}), CubeError);
}

TEST_F(CubeTest, FollowsTheCubeAndTheDataset)
{
    QSignalSpy spy(&source, &DecisionSource::layoutChanged);
    EXPECT_FALSE(source.active());
    cube.open();
    EXPECT_TRUE(source.active());
    EXPECT_GE(spy.count(), 1);
    // A changed price shows after the cube is built again.
    ASSERT_TRUE(
        ds.locate("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO", VariantList{kNorte, kAlfa, kArroz, kPreco}));
    ds.edit();
    ds.fieldByName("CONTA").setValue(9.0);
    ds.post();
    EXPECT_DOUBLE_EQ(source.sum(0, 0), 10.5);
    cube.setActive(false);
    EXPECT_FALSE(source.active());
    EXPECT_EQ(source.columnCount(), 0);
    cube.setActive(true);
    EXPECT_DOUBLE_EQ(source.sum(0, 0), 9.0);
    // The filter of the dataset is the cube's too: only SUL.
    ds.setFilter("[COCREGIAO] = " + ClientDataSet::quoteFilterText(kSul));
    ds.setFiltered(true);
    cube.open();
    EXPECT_EQ(source.columnCount(), 3);
    EXPECT_EQ(source.columnLabel(0, 0), kSul);
}

TEST_F(CubeTest, RefusesWhatItCannotBuild)
{
    // Over the memory capacity: a clear refusal, the cube stays closed.
    SetMemoryCapacity(64);
    try {
        cube.open();
        FAIL() << "opened beyond the capacity";
    } catch (const CubeError &e) {
        EXPECT_TRUE(e.text().contains("64 bytes")) << e.text().toStdString();
    }
    EXPECT_FALSE(cube.active());
    EXPECT_FALSE(source.active());

    // The cube fits but a layout of every combination does not.
    SetMemoryCapacity(kMaxMemoryCapacity);
    cube.open();
    SetMemoryCapacity(cube.bytesUsed() + source.bytesUsed());
    source.rebuild(); // the sparse layout still fits
    EXPECT_TRUE(source.active());
    EXPECT_THROW(source.setSparseColumns(false), CubeError);
    EXPECT_FALSE(source.active());
    EXPECT_EQ(source.columnCount(), 0);

    // Definitions: a missing field, too many dimensions, changes while open.
    SetMemoryCapacity(kMaxMemoryCapacity);
    EXPECT_THROW(cube.addDimension("QTDE", "Qtde"), CubeError); // open
    cube.close();
    cube.addDimension("QTDE", "Qtde");
    EXPECT_THROW(cube.open(), CubeError);
    EXPECT_FALSE(cube.active());
    cube.clearDefinitions();
    cube.setMaxDimensions(2);
    cube.addDimension("COCREGIAO", "Região");
    cube.addDimension("TIPO", "Tipo");
    EXPECT_THROW(cube.addDimension("COCPRODUTO", "Produto"), CubeError);
    DecisionCube lone;
    EXPECT_THROW(lone.open(), CubeError); // no dataset
}

TEST(CubeOrder, ValuesSortWithoutLetterCaseThenByExactText)
{
    ClientDataSet ds;
    DataPacket p;
    p.fields = {{"K", FieldType::String, 30}, {"V", FieldType::Float}};
    p.rows = {{"b", 1.0}, {"ESCOVA", 2.0},  {"A", 3.0}, {"Escolhido do Fornecedor¤¤", 4.0},
              {"a", 5.0}, {Variant(), 6.0}, {"B", 7.0}};
    ds.setData(p);
    DecisionCube cube;
    cube.setDataSet(&ds);
    cube.addDimension("K", "K");
    cube.addSummary("V", "V");
    DecisionSource source;
    source.setCube(&cube);
    source.setLayout(std::vector<int>{}, std::vector<int>{0});
    cube.open();
    QStringList rows;
    for (int r = 0; r < source.rowCount(); ++r)
        rows << source.rowLabel(0, r);
    EXPECT_EQ(rows, (QStringList{"", "A", "a", "B", "b", "Escolhido do Fornecedor¤¤", "ESCOVA"}));
    // With no column dimension there is one column, the total of each row.
    EXPECT_EQ(source.columnCount(), 1);
    EXPECT_DOUBLE_EQ(source.sum(0, 0), 6.0);
    EXPECT_DOUBLE_EQ(source.sum(0, 6), 2.0);
}

// A dimension's own order lays its values out (here: by length, then letter case aside), with the
// values it ties ordered by exact text; the cells and the look-ups follow the new positions. The
// order is part of the definition: an open cube refuses a new one.
TEST(CubeOrder, ADimensionsOwnOrderLaysItsValuesOut)
{
    ClientDataSet ds;
    DataPacket p;
    p.fields = {{"K", FieldType::String, 30}, {"V", FieldType::Float}};
    p.rows = {{"ccc", 1.0}, {"a", 2.0}, {"BB", 3.0}, {"A", 4.0}, {"dd", 5.0}, {"a", 6.0}};
    ds.setData(p);
    DecisionCube cube;
    cube.setDataSet(&ds);
    const int k = cube.addDimension("K", "K");
    cube.addSummary("V", "V");
    cube.setValueOrder(k, [](const QString &a, const QString &b) {
        return a.size() != b.size() ? int(a.size() - b.size()) : a.compare(b, Qt::CaseInsensitive);
    });
    DecisionSource source;
    source.setCube(&cube);
    source.setLayout(std::vector<int>{}, std::vector<int>{0});
    cube.open();
    QStringList rows;
    for (int r = 0; r < source.rowCount(); ++r)
        rows << source.rowLabel(0, r);
    EXPECT_EQ(rows, (QStringList{"A", "a", "BB", "dd", "ccc"}));
    EXPECT_EQ(cube.valueIndex(0, "ccc"), 4);
    EXPECT_DOUBLE_EQ(source.sum(0, 1), 8.0);
    EXPECT_DOUBLE_EQ(source.sum(0, 4), 1.0);
    EXPECT_THROW(cube.setValueOrder(k, {}), CubeError);
    cube.close();
    cube.setValueOrder(k, {});
    cube.open();
    EXPECT_EQ(source.rowLabel(0, 4), QStringLiteral("dd"));
}

} // namespace
