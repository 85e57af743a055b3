/*
 * Checks that a table model built over a DataSource shows the rows and fields of a ClientDataSet
 * and keeps up as that dataset is edited, sorted, filtered, closed or destroyed. The fixture loads
 * two records and diverts Qt messages into a shared list that must still be empty at teardown.
 * Where a QAbstractItemModelTester is attached, it runs in Warning mode, so a breach of the item
 * model contract lands in that list and fails the test.
 */
#include "data/datasetmodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace sup;

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList g_warnings;
void collect(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << msg;
}

class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_warnings.clear();
        // Installed before the fields are built, so warnings raised during setup count as well.
        m_old = qInstallMessageHandler(collect);
        ds.addField("CDFILIAL", FieldType::String, 4).setVisible(false);
        ds.addField("NMFANTFORN", FieldType::String, 40).setDisplayLabel("Fornecedor");
        ds.addField("VRITEM", FieldType::Float).setDisplayFormat("#,##0.00000");
        ds.addField("DTEXPIRAPEDCOL", FieldType::DateTime).setDisplayFormat("c");
        // The text depends on the value read through f, so the two rows reveal which record the
        // field points at.
        ds.addField("IDSITUPEDCOLETA", FieldType::FixedString, 2).onGetText = [](const Field &f) {
            return f.asString() == "NA" ? QStringLiteral("Aceito") : QStringLiteral("Recusado");
        };
        DataPacket p;
        p.fields = ds.fieldDefs();
        // Values follow the order of the addField calls. Adding 0.75 of a day gives 18:00, while
        // the second row stays at midnight, and its price is null.
        p.rows = {{"0001", "Alfa", 1234.5, DateTime::fromDate(2024, 5, 6).addDays(0.75), "NA"},
                  {"0001", "Beta", Variant(), DateTime::fromDate(2024, 5, 7), "NR"}};
        ds.setData(p);
    }
    void TearDown() override
    {
        // Runs after the test body's locals are destroyed, so warnings from the model's
        // destruction are caught too.
        qInstallMessageHandler(m_old);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    }
    QtMessageHandler m_old = nullptr;
    ClientDataSet ds;
    DataSource src{&ds};
};

TEST_F(ModelTest, ShowsVisibleFieldsWithTheirDisplayText)
{
    DatasetModel model(&src);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Five fields less the hidden CDFILIAL leave four, so column 0 is NMFANTFORN and column 1 is
    // VRITEM.
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Fornecedor");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "VRITEM");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "1.234,50000");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "");
    // A null shows as empty text but comes back as an invalid variant under ValueRole, which keeps
    // it distinct from zero.
    EXPECT_FALSE(model.data(model.index(1, 1), DatasetModel::ValueRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "06/05/2024 18:00:00");
    // With format "c" the time is left out at midnight.
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "07/05/2024");
    // onGetText sees the row being shown, not the current row.
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "Aceito");
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), "Recusado");
    // Painting the second row must not move the dataset's own cursor.
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
}

TEST_F(ModelTest, ColumnsByNameAndTitles)
{
    DatasetModel model(&src);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Names match regardless of case. An unknown name still takes a column, with no field, its own
    // name as title and blank cells.
    model.setColumns({"IDSITUPEDCOLETA", "cdfilial", "NADA"});
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.fieldAt(1), &ds.fieldByName("CDFILIAL")); // hidden fields can be shown by name
    EXPECT_EQ(model.fieldAt(2), nullptr);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "NADA");
    model.setColumnTitle(1, "Central");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Central");
    EXPECT_EQ(model.columnOf("IDSITUPEDCOLETA"), 0);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "");
    // An empty list brings back the default columns, the visible fields.
    model.setColumns({});
    model.setColumnTitle(0, "Nome");
    ds.setData(ds.data()); // a reload keeps the title
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Nome");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "VRITEM");
}

TEST_F(ModelTest, FollowsTheDataSet)
{
    DatasetModel model(&src);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    ds.edit();
    ds.fieldByName("NMFANTFORN").setValue("Gama");
    // The edit must show before post, and the number of signals is left open.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Gama");
    ds.post();
    ds.append();
    ds.fieldByName("NMFANTFORN").setValue("Delta");
    ds.post();
    EXPECT_EQ(model.rowCount(), 3);
    ds.setIndexFieldNames("NMFANTFORN");
    // Sorting turns Gama, Beta, Delta into Beta, Delta, Gama.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Beta");
    ds.setFilter("NMFANTFORN = 'Delta'");
    ds.setFiltered(true);
    EXPECT_EQ(model.rowCount(), 1);
    ds.deleteRecord();
    // The filter is still on, so Beta and Gama stay hidden once Delta is deleted.
    EXPECT_EQ(model.rowCount(), 0);
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_GE(reset.count(), 4);
}

TEST(Model, OutlivesItsDataSet)
{
    g_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(collect);
    // Held by pointer so the dataset can be destroyed while the source and model are still alive.
    auto ds = std::make_unique<ClientDataSet>();
    ds->addField("A", FieldType::String, 3);
    ds->createDataSet();
    ds->append();
    ds->post();
    DataSource src(ds.get());
    DatasetModel model(&src);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(model.rowCount(), 1);
    ds.reset();
    EXPECT_EQ(src.dataSet(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(src.state(), DataSetState::Inactive);
    qInstallMessageHandler(old);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
}

TEST_F(ModelTest, DisabledControlsHoldTheModel)
{
    DatasetModel model(&src);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ds.disableControls();
    for (int i = 0; i < 5; ++i) {
        ds.append();
        ds.fieldByName("NMFANTFORN").setValue(QString("N%1").arg(i));
        ds.post();
    }
    // The dataset already has five more records, but the model keeps reporting the old count until
    // controls are enabled.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(reset.count() + changed.count(), 0);
    ds.enableControls();
    // All the held changes arrive as a single reset, taking the count from 2 to 7.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 7);
}

} // namespace
