/*
 * Exercises an in-memory dataset whose rows arrive as a packet, change through edit, insert and
 * delete, and leave as a full copy or as a delta. The fixture loads the same four orders for each
 * of its tests, and results are compared as packets, key lists and counts, so row order matters.
 * Changes need an edit state and reach the log on post; cancel drops the pending ones. Indexes and
 * filters alter the visible rows and not the loaded data. Handlers can stop an operation midway,
 * and calculated fields are refreshed as rows load, move or change.
 */
#include "data/clientdataset.h"
#include "data/datasource.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sup;

// Readable failure output for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// GoogleTest finds PrintTo by argument-dependent lookup, so it must sit in the namespace of
// QString, which these macros open and close when Qt is built inside one.
QT_END_NAMESPACE

namespace {

// A small order list: key, supplier name, region, mark, price.
DataPacket orders()
{
    // Keys rise in load order, so a list of keys shows a row order at a glance. The two suppliers
    // that differ only in letter case, the accented name and the null price feed the sorting,
    // search and filter cases.
    DataPacket p;
    p.fields = {{"NRPEDCOLETA", FieldType::String, 10},
                {"NMFANTFORN", FieldType::String, 40},
                {"CDREGIAO", FieldType::String, 3},
                {"IDMARCADO", FieldType::FixedString, 1},
                {"VRITEM", FieldType::Float}};
    p.rows = {
        {"0001", "Açúcar União", "SUL", "N", 10.5},
        {"0002", "beta Ltda", "NOR", "N", 3.0},
        {"0003", "Gama SA", "SUL", "S", Variant()},
        {"0004", "Beta Ltda", "SUL", "N", 7.25},
    };
    return p;
}

// Reads one field over the visible rows as texts, in index order and without the filtered ones.
// Rows are addressed by number, so the cursor need not move.
QStringList column(ClientDataSet &ds, const QString &name)
{
    QStringList out;
    const int keep = ds.currentRow();
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.valueAt(r, ds.fieldByName(name).index()).toString();
    (void)keep;
    return out;
}

class DataSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name is expected in error texts, as the failed locate below checks.
        ds.setObjectName("cdsPedColeta");
        ds.setData(orders());
    }
    // The field belongs to the dataset and reads the current row, so the same reference gives
    // another value once the cursor moves.
    Field &f(const char *name) { return ds.fieldByName(QString::fromUtf8(name)); }
    ClientDataSet ds;
};

// --- change log -------------------------------------------------------------------------------

TEST_F(DataSetTest, EditPostLogsOneModifiedRowWithBeforeAndAfterValues)
{
    // Record numbers start at 1, so this is key "0002".
    ds.setRecNo(2);
    ds.edit();
    f("IDMARCADO").setValue("S");
    ds.post();
    ds.edit(); // a second change of the same row stays one entry
    f("VRITEM").setValue(4.0);
    ds.post();
    EXPECT_EQ(ds.changeCount(), 1);
    const DataPacket delta = ds.delta();
    // One changed row takes two packet rows, before and after, whereas changeCount counts it once.
    ASSERT_EQ(delta.rowCount(), 2);
    EXPECT_EQ(delta.kinds, (QList<RowKind>{RowKind::Original, RowKind::Modified}));
    // The before row holds the loaded values and not those of the first post; the after row holds
    // the result of both edits.
    EXPECT_EQ(delta.rows[0], (QList<Variant>{"0002", "beta Ltda", "NOR", "N", 3.0}));
    EXPECT_EQ(delta.rows[1], (QList<Variant>{"0002", "beta Ltda", "NOR", "S", 4.0}));
    EXPECT_EQ(delta.fields, orders().fields);
}

TEST_F(DataSetTest, CancelLeavesNoTraceInTheLog)
{
    ds.setRecNo(3);
    ds.edit();
    f("NMFANTFORN").setValue("Outro");
    ds.cancel();
    EXPECT_EQ(f("NMFANTFORN").asString(), "Gama SA");
    ds.append();
    f("NRPEDCOLETA").setValue("0009");
    // Cancelling an append removes the new row itself, while cancelling an edit puts the old
    // values back.
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.delta().rowCount(), 0);
    EXPECT_EQ(ds.data(), orders());
}

TEST_F(DataSetTest, EditsOfAnInsertedRowStayOneInsertedRow)
{
    ds.append();
    f("NRPEDCOLETA").setValue("0005");
    ds.post();
    ds.edit();
    f("NMFANTFORN").setValue("Delta");
    ds.post();
    EXPECT_EQ(ds.changeCount(), 1);
    const DataPacket delta = ds.delta();
    ASSERT_EQ(delta.rowCount(), 1);
    // A row that was never loaded has no before values, so later edits are folded into its single
    // Inserted entry.
    EXPECT_EQ(delta.kinds.at(0), RowKind::Inserted);
    // Fields that were never set travel as null, not as empty text or zero.
    EXPECT_EQ(delta.rows[0], (QList<Variant>{"0005", "Delta", Variant(), Variant(), Variant()}));
}

TEST_F(DataSetTest, DeletingAnInsertedRowDropsItFromTheLog)
{
    ds.append();
    f("NRPEDCOLETA").setValue("0005");
    ds.post();
    ASSERT_EQ(ds.changeCount(), 1);
    // The posted row is still current, so this deletes it. Insert and delete cancel out, and the
    // delta must not mention a row that was never loaded.
    ds.deleteRecord();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.delta().rowCount(), 0);
    EXPECT_EQ(ds.recordCount(), 4);
}

TEST_F(DataSetTest, DeletedRowCarriesItsLoadedValuesEvenAfterAnEdit)
{
    ds.setRecNo(1);
    ds.edit();
    f("VRITEM").setValue(99.0);
    ds.post();
    ds.deleteRecord();
    EXPECT_EQ(ds.changeCount(), 1);
    const DataPacket delta = ds.delta();
    ASSERT_EQ(delta.rowCount(), 1);
    // The earlier edit vanishes from the log: there is one Deleted row with the loaded price 10.5
    // and no trace of 99.0.
    EXPECT_EQ(delta.kinds.at(0), RowKind::Deleted);
    EXPECT_EQ(delta.rows[0], orders().rows[0]);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(f("NRPEDCOLETA").asString(), "0002"); // the next row becomes current
}

TEST_F(DataSetTest, DeltaListsLoadedRowsInLoadOrderThenInsertedRows)
{
    // The changes are made in the order insert, delete, edit, so a delta listed in the order of
    // the actions would fail here.
    ds.append();
    f("NRPEDCOLETA").setValue("0005");
    ds.post();
    ds.setRecNo(4);
    ds.deleteRecord();
    ds.first();
    ds.edit();
    f("IDMARCADO").setValue("S");
    ds.post();
    const DataPacket delta = ds.delta();
    // Three changes give four packet rows, because the edit of "0001" contributes a pair.
    EXPECT_EQ(delta.kinds,
              (QList<RowKind>{RowKind::Original, RowKind::Modified, RowKind::Deleted, RowKind::Inserted}));
    EXPECT_EQ(delta.rows[2].at(0), Variant("0004"));
    EXPECT_EQ(delta.rows[3].at(0), Variant("0005"));
    EXPECT_EQ(ds.changeCount(), 3);
}

TEST_F(DataSetTest, MergeMakesTheChangesTheBase)
{
    ds.first();
    ds.edit();
    f("IDMARCADO").setValue("S");
    ds.post();
    ds.append();
    f("NRPEDCOLETA").setValue("0005");
    ds.post();
    ds.setRecNo(2);
    ds.deleteRecord();
    // Taken before the merge: merging must clear the log without altering the visible rows.
    const DataPacket before = ds.data();
    ds.mergeChangeLog();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.delta().rowCount(), 0);
    EXPECT_EQ(ds.data(), before);
    ds.cancelUpdates(); // nothing left to undo
    EXPECT_EQ(ds.data(), before);
    // A change after the merge is logged against the merged values.
    ds.first();
    ds.edit();
    f("IDMARCADO").setValue("N");
    ds.post();
    const DataPacket delta = ds.delta();
    ASSERT_EQ(delta.rowCount(), 2);
    // The before value is "S" from the merged edit; the originally loaded "N" is gone as a base.
    EXPECT_EQ(delta.rows[0].at(3), Variant("S"));
    EXPECT_EQ(delta.rows[1].at(3), Variant("N"));
}

TEST_F(DataSetTest, CancelUpdatesRestoresTheLoadedRows)
{
    // The index stays in force through cancelUpdates, so the restored rows must be placed by it
    // once more.
    ds.setIndexFieldNames("NMFANTFORN");
    ds.first();
    ds.edit();
    f("NMFANTFORN").setValue("Zeta");
    ds.post();
    ds.insert();
    f("NRPEDCOLETA").setValue("0007");
    ds.post();
    ds.locate("NRPEDCOLETA", "0003");
    ds.deleteRecord();
    ds.locate("NRPEDCOLETA", "0002");
    ds.edit(); // a pending edit is dropped too
    f("CDREGIAO").setValue("XXX");
    ds.cancelUpdates();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.changeCount(), 0);
    // data() keeps load order even under an index, whereas the column read on the last line
    // follows the index. There "beta Ltda" comes last because capitals sort first.
    EXPECT_EQ(ds.data(), orders());
    EXPECT_EQ(column(ds, "NRPEDCOLETA"), (QStringList{"0001", "0004", "0003", "0002"})); // index order again
}

// --- search ------------------------------------------------------------------------------------

TEST_F(DataSetTest, LocateOnTwoFieldsIgnoringCase)
{
    struct Case
    {
        QString fields;
        VariantList values;
        LocateOptions options;
        QString expected; // NRPEDCOLETA, or "" when not found
    };
    // Without options the match is exact, so "BETA LTDA" finds nothing. A partial key matches the
    // start of the text, null finds the null price, and the text "7,25" is converted to the number
    // 7.25 for comparison.
    const Case cases[] = {
        {"NMFANTFORN;CDREGIAO", {"BETA LTDA", "sul"}, LocateOption::CaseInsensitive, "0004"},
        {"nmfantforn;cdregiao", {"beta ltda", "NOR"}, LocateOption::CaseInsensitive, "0002"},
        {"NMFANTFORN;CDREGIAO", {"BETA LTDA", "sul"}, {}, ""},
        {"NMFANTFORN;CDREGIAO", {"Beta Ltda", "SUL"}, {}, "0004"},
        {"NMFANTFORN", {"açúcar"}, LocateOption::CaseInsensitive | LocateOption::PartialKey, "0001"},
        {"VRITEM", {7.25}, {}, "0004"},
        {"VRITEM", {Variant()}, {}, "0003"},
        {"VRITEM", {"7,25"}, {}, "0004"},
        {"IDMARCADO;CDREGIAO", {"s", "sul"}, LocateOption::CaseInsensitive, "0003"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields.toStdString() + " " + c.values.at(0).toString().toStdString());
        // Starts each search from "0004", so a failed locate must leave that row current.
        ds.last();
        const bool found = ds.locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, !c.expected.isEmpty());
        EXPECT_EQ(f("NRPEDCOLETA").asString(), c.expected.isEmpty() ? QString("0004") : c.expected);
    }
}

TEST_F(DataSetTest, LocateRunsAfterScrollAndRaisesOnUnknownField)
{
    int scrolls = 0;
    ds.afterScroll = [&](ClientDataSet &) { ++scrolls; };
    EXPECT_TRUE(ds.locate("NRPEDCOLETA", "0003"));
    EXPECT_FALSE(ds.locate("NRPEDCOLETA", "9999"));
    // The failed search did not move the cursor, so it did not fire the event.
    EXPECT_EQ(scrolls, 1);
    try {
        ds.locate("NAOEXISTE", "x");
        FAIL() << "no error";
    } catch (const DataSetError &e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("NAOEXISTE"), -1);
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("cdsPedColeta"), -1);
    }
    // An unknown name gives null here instead of an error. Names match in any letter case, and
    // both lookups below return the same Field object.
    EXPECT_EQ(ds.findField("naoexiste"), nullptr);
    EXPECT_EQ(&ds.fieldByName("nmfantforn"), &ds.field(1));
}

TEST_F(DataSetTest, IndexOrderKeepsLoadOrderAmongTies)
{
    ds.setIndexFieldNames("CDREGIAO");
    // "NOR" comes first, and the three "SUL" rows keep their load order.
    EXPECT_EQ(column(ds, "NRPEDCOLETA"), (QStringList{"0002", "0001", "0003", "0004"}));
    ds.setIndexFieldNames("CDREGIAO;VRITEM"); // null sorts first
    EXPECT_EQ(column(ds, "NRPEDCOLETA"), (QStringList{"0002", "0003", "0004", "0001"}));
    ds.addIndex("Nome", "NMFANTFORN", IndexOption::CaseInsensitive);
    ds.setIndexName("nome");
    // Ignoring case, "beta Ltda" and "Beta Ltda" tie, so "0002" stays before "0004". Index names
    // are matched without case as well.
    EXPECT_EQ(column(ds, "NRPEDCOLETA"), (QStringList{"0001", "0002", "0004", "0003"}));
    ds.addIndex("NomeDesc", "NMFANTFORN", IndexOption::CaseInsensitive | IndexOption::Descending);
    ds.setIndexName("NomeDesc");
    // Descending reverses the keys but not the ties: "0002" still precedes "0004".
    EXPECT_EQ(column(ds, "NRPEDCOLETA"), (QStringList{"0003", "0002", "0004", "0001"}));
    ds.setIndexFieldNames("NMFANTFORN"); // case-sensitive: "B" before "b"
    // Choosing fields directly drops the named index; the two ways of ordering replace each other.
    EXPECT_EQ(ds.indexName(), QString());
    EXPECT_EQ(column(ds, "NRPEDCOLETA"), (QStringList{"0001", "0004", "0003", "0002"}));
    EXPECT_TRUE(ds.hasIndex("NOME"));
    EXPECT_THROW(ds.addIndex("nome", "CDREGIAO"), DataSetError);
    EXPECT_THROW(ds.setIndexName("Outro"), DataSetError);
    EXPECT_THROW(ds.setIndexFieldNames("CDREGIAO;NADA"), DataSetError);
    EXPECT_EQ(ds.indexFieldNames(), "NMFANTFORN"); // a failed change keeps the old index
}

TEST_F(DataSetTest, PostedRowsTakeTheirPlaceUnderTheIndex)
{
    ds.setIndexFieldNames("NRPEDCOLETA");
    ds.first();
    ds.edit();
    f("NRPEDCOLETA").setValue("0010");
    ds.post();
    // The cursor follows the posted row to its new place: with key "0010" it moves from first to
    // fourth.
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(f("NRPEDCOLETA").asString(), "0010");
    ds.append();
    f("NRPEDCOLETA").setValue("0000");
    ds.post();
    // An appended row does not stay at the end either, as "0000" sorts first.
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(column(ds, "NRPEDCOLETA"), (QStringList{"0000", "0002", "0003", "0004", "0010"}));
}

TEST_F(DataSetTest, FindKeyAndFindNearestOnTheIndexFields)
{
    ds.addIndex("Reg", "CDREGIAO;NMFANTFORN", IndexOption::CaseInsensitive);
    ds.setIndexName("Reg");
    // Under this index the order is "0002", "0001", "0004", "0003", and the keys are compared
    // without case because the index is.
    EXPECT_TRUE(ds.findKey({"sul", "beta ltda"}));
    EXPECT_EQ(f("NRPEDCOLETA").asString(), "0004");
    EXPECT_TRUE(ds.findKey({"SUL"})); // a prefix of the index fields: first of the ties
    EXPECT_EQ(f("NRPEDCOLETA").asString(), "0001");
    // A key that is not found leaves the current row alone.
    EXPECT_FALSE(ds.findKey({"OES"}));
    EXPECT_EQ(f("NRPEDCOLETA").asString(), "0001");
    // Goes to the first row whose key is not below the given one: "P" lies between "NOR" and
    // "SUL", so it lands on the first "SUL", and "A" lands on "NOR".
    ds.findNearest({"P"});
    EXPECT_EQ(f("NRPEDCOLETA").asString(), "0001");
    ds.findNearest({"A"});
    EXPECT_EQ(f("NRPEDCOLETA").asString(), "0002");
    ds.setIndexFieldNames("");
    // These searches take their fields from the index, so without one they raise.
    EXPECT_THROW(ds.findKey({"SUL"}), DataSetError);
}

TEST_F(DataSetTest, LookupReadsWithoutMoving)
{
    ds.setRecNo(2);
    EXPECT_EQ(ds.lookup("NRPEDCOLETA", {"0004"}, "NMFANTFORN"), Variant("Beta Ltda"));
    const Variant two = ds.lookup("NRPEDCOLETA", {"0001"}, "CDREGIAO;VRITEM");
    // Two result fields come back as an array and a single one as its plain value. No match gives
    // null.
    EXPECT_EQ(two, Variant(VariantList{"SUL", 10.5}));
    EXPECT_TRUE(ds.lookup("NRPEDCOLETA", {"9"}, "CDREGIAO").isNull());
    EXPECT_EQ(ds.recNo(), 2);
}

// --- filter ------------------------------------------------------------------------------------

TEST_F(DataSetTest, FilterExpressions)
{
    struct Case
    {
        const char *expr;
        bool caseInsensitive;
        QStringList expected;
    };
    // A null price fails both VRITEM > 8 and VRITEM < 4, and is matched only by the null tests.
    // Text order is case-sensitive unless asked otherwise, which puts "beta Ltda" after 'G'. A
    // blank expression lets every row through.
    const Case cases[] = {
        {"[CDREGIAO]= 'SUL'", false, {"0001", "0003", "0004"}},
        {"CDREGIAO = 'sul'", false, {}},
        {"CDREGIAO = 'sul'", true, {"0001", "0003", "0004"}},
        {"[CDREGIAO] <> 'SUL'", false, {"0002"}},
        {"[CDREGIAO] = 'SUL' AND VRITEM > 8", false, {"0001"}},
        {"VRITEM >= 7.25 OR IDMARCADO = 'S'", false, {"0001", "0003", "0004"}},
        {"NOT (CDREGIAO = 'SUL') or VRITEM < 4", false, {"0002"}},
        {"VRITEM = NULL", false, {"0003"}},
        {"VRITEM IS NOT NULL and vritem <= 7.25", false, {"0002", "0004"}},
        {"[NMFANTFORN] = 'Açúcar União'", false, {"0001"}},
        {"NMFANTFORN > 'G'", false, {"0002", "0003"}},
        {"  ", false, {"0001", "0002", "0003", "0004"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        // The filter is switched off while its text and case option change, so the new pair is
        // applied together when it is switched on.
        ds.setFiltered(false);
        ds.setFilterCaseInsensitive(c.caseInsensitive);
        ds.setFilter(QString::fromUtf8(c.expr));
        ds.setFiltered(true);
        EXPECT_EQ(column(ds, "NRPEDCOLETA"), c.expected);
        EXPECT_EQ(ds.recordCount(), c.expected.size());
    }
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 4);
}

TEST_F(DataSetTest, BadFiltersRaiseAndQuotedTextsStayLiterals)
{
    for (const char *bad : {"[CDREGIAO = 'SUL'", "CDREGIAO = 'SUL", "NADA = 1", "CDREGIAO = ",
                            "CDREGIAO 'SUL'", "(CDREGIAO = 'SUL'", "CDREGIAO = 'SUL' AND", "CDREGIAO ~ 1"}) {
        SCOPED_TRACE(bad);
        ds.setFiltered(false);
        ds.setFilter(QString::fromUtf8(bad));
        // With the filter off, a bad text is accepted silently and raises once it is switched on.
        // The flag then stays off and all four rows remain visible.
        EXPECT_THROW(ds.setFiltered(true), DataSetError);
        EXPECT_FALSE(ds.filtered());
        EXPECT_EQ(ds.recordCount(), 4);
    }
    ds.first();
    ds.edit();
    // Holds quotes and an OR, so pasted in unquoted it would change the meaning of the expression.
    // Quoted, it must match just this one row as a single value.
    f("NMFANTFORN").setValue("D'Ávila' OR 'x'='x");
    ds.post();
    ds.setFilter("NMFANTFORN = " + ClientDataSet::quoteFilterText("D'Ávila' OR 'x'='x"));
    ds.setFiltered(true);
    EXPECT_EQ(column(ds, "NRPEDCOLETA"), QStringList{"0001"});
    ds.setFilter("NMFANTFORN = " + ClientDataSet::quoteFilterText("x' OR 'x'='x"));
    // A changed text takes effect at once while the filter is on. Read as an expression, the
    // condition 'x'='x' would have let every row in.
    EXPECT_EQ(ds.recordCount(), 0);
}

TEST_F(DataSetTest, PostedRowThatFailsTheFilterLeavesTheView)
{
    ds.setFilter("[CDREGIAO]= 'SUL'");
    ds.setFiltered(true);
    ds.first();
    ds.edit();
    f("CDREGIAO").setValue("NOR");
    ds.post();
    // The filter is tested again on post, so "0001" leaves the view. The row and its log entry are
    // still there, as the next checks show.
    EXPECT_EQ(column(ds, "NRPEDCOLETA"), (QStringList{"0003", "0004"}));
    EXPECT_EQ(ds.changeCount(), 1);
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 4);
}

// --- cursor and states -------------------------------------------------------------------------

TEST_F(DataSetTest, CursorWalk)
{
    QStringList seen;
    ds.first();
    EXPECT_TRUE(ds.bof());
    while (!ds.eof()) {
        seen << f("NRPEDCOLETA").asString();
        ds.next();
    }
    EXPECT_EQ(seen, (QStringList{"0001", "0002", "0003", "0004"}));
    // The end is flagged by a next() that finds no further row, while the cursor stays on the last
    // one. That lets the loop visit all four rows, and prior() then goes to row 3.
    EXPECT_EQ(ds.recNo(), 4);
    ds.prior();
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.recNo(), 3);
    // Returns the rows really moved: from row 3 only two lie before it, so -10 gives -2.
    EXPECT_EQ(ds.moveBy(-10), -2);
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.moveBy(2), 2);
    EXPECT_EQ(ds.recNo(), 3);
    ds.last();
    EXPECT_TRUE(ds.eof());
    ds.setRecNo(2);
    EXPECT_EQ(f("NRPEDCOLETA").asString(), "0002");
}

TEST_F(DataSetTest, EmptyDataSetHasNoCurrentRow)
{
    ds.emptyDataSet();
    EXPECT_TRUE(ds.isEmpty());
    // With no rows both ends hold at once, so a loop over eof() does not start.
    EXPECT_TRUE(ds.eof() && ds.bof());
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(f("NRPEDCOLETA").isNull());
    EXPECT_EQ(f("NRPEDCOLETA").asString(), "");
    EXPECT_THROW(ds.deleteRecord(), DataSetError);
    // Editing an empty dataset starts its first row.
    ds.edit();
    // There is nothing to edit, so edit() opens a new row and code that fills the fields works
    // unchanged.
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    f("NRPEDCOLETA").setValue("0100");
    ds.post();
    EXPECT_EQ(ds.recordCount(), 1);
    // Emptying leaves no deletions in the log; the new row is the single change.
    EXPECT_EQ(ds.changeCount(), 1);
}

TEST_F(DataSetTest, ValuesNeedEditStateAndTextsAreCutToTheirSize)
{
    EXPECT_THROW(f("CDREGIAO").setValue("X"), DataSetError);
    ds.edit();
    f("CDREGIAO").setValue("ABCDEF");
    // Texts longer than the field's size of 3 are cut without an error.
    EXPECT_EQ(f("CDREGIAO").asString(), "ABC");
    f("VRITEM").setAsString("1.234,5");
    EXPECT_DOUBLE_EQ(f("VRITEM").asFloat(), 1234.5);
    // An empty text clears a numeric field to null and not to 0.
    f("VRITEM").setAsString("");
    EXPECT_TRUE(f("VRITEM").isNull());
    EXPECT_THROW(f("VRITEM").setAsString("abc"), ConversionError);
    EXPECT_TRUE(f("VRITEM").isNull()); // a failed conversion keeps the value
    ds.post();
    ds.close();
    EXPECT_FALSE(ds.active());
    EXPECT_EQ(ds.fieldCount(), 0); // fields that came with the packet go with it
}

// --- events and aborts ---------------------------------------------------------------------------

TEST_F(DataSetTest, BeforeInsertAbortLeavesTheDataSetUnchanged)
{
    int afterInserts = 0;
    // Abort raises a silent exception that the dataset catches itself, so the caller sees neither
    // an error nor a new row.
    ds.beforeInsert = [](ClientDataSet &) { Abort(); };
    ds.afterInsert = [&](ClientDataSet &) { ++afterInserts; };
    ds.setRecNo(3);
    const DataPacket before = ds.data();
    EXPECT_NO_THROW(ds.insert());
    EXPECT_NO_THROW(ds.append());
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.data(), before);
    EXPECT_EQ(afterInserts, 0);
}

TEST_F(DataSetTest, AbortsOfOtherEventsAreSilentAndOtherErrorsGoOn)
{
    ds.beforeDelete = [](ClientDataSet &) { throw AbortError(); };
    EXPECT_NO_THROW(ds.deleteRecord());
    EXPECT_EQ(ds.recordCount(), 4);

    ds.beforePost = [](ClientDataSet &) { Abort(); };
    ds.edit();
    f("CDREGIAO").setValue("NOR");
    EXPECT_NO_THROW(ds.post());
    // A refused post keeps both the state and the typed values, which leaves the user free to
    // correct or cancel.
    EXPECT_EQ(ds.state(), DataSetState::Edit); // the row is still being edited
    EXPECT_NO_THROW(ds.next());                // and cannot be left
    EXPECT_EQ(ds.recNo(), 1);
    ds.cancel();
    EXPECT_EQ(f("CDREGIAO").asString(), "SUL");

    // Any other exception reaches the caller but leaves the same situation behind: the row is
    // still in edit and nothing is logged.
    ds.beforePost = [](ClientDataSet &) { throw std::runtime_error("regra"); };
    ds.edit();
    f("CDREGIAO").setValue("NOR");
    EXPECT_THROW(ds.post(), std::runtime_error);
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    ds.cancel();
    EXPECT_EQ(ds.changeCount(), 0);

    ds.beforeEdit = [](ClientDataSet &) { Abort(); };
    ds.edit();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST_F(DataSetTest, AFailingOnNewRecordLeavesNoRow)
{
    // Runs once with a silent abort and once with an ordinary error, as the dataset must clean up
    // alike in both.
    for (bool abort : {true, false}) {
        ds.onNewRecord = [abort](ClientDataSet &d) {
            // The handler fills a field before it fails, so a half-made row exists that has to be
            // discarded.
            d.fieldByName("IDMARCADO").setValue("S");
            if (abort)
                Abort();
            // Reached only in the second round, because Abort throws.
            throw std::runtime_error("padrão");
        };
        if (abort)
            EXPECT_NO_THROW(ds.append());
        else
            EXPECT_THROW(ds.insert(), std::runtime_error);
        EXPECT_EQ(ds.state(), DataSetState::Browse);
        EXPECT_EQ(ds.recordCount(), 4);
        EXPECT_EQ(ds.data(), orders());
    }
}

TEST_F(DataSetTest, EventOrder)
{
    QStringList log;
    // The returned handler refers to the shared log but copies the name pointer, which points to a
    // literal and so stays valid.
    const auto rec = [&](const char *name) { return [&log, name](ClientDataSet &) { log << name; }; };
    ds.beforeEdit = rec("beforeEdit");
    ds.afterEdit = rec("afterEdit");
    ds.beforePost = rec("beforePost");
    ds.afterPost = rec("afterPost");
    ds.beforeInsert = rec("beforeInsert");
    ds.onNewRecord = [&](ClientDataSet &d) {
        log << "onNewRecord";
        d.fieldByName("IDMARCADO").setValue("N");
    };
    ds.afterInsert = rec("afterInsert");
    ds.beforeScroll = rec("beforeScroll");
    ds.afterScroll = rec("afterScroll");
    ds.afterOpen = rec("afterOpen");
    ds.edit();
    ds.next(); // posts first
    ds.append();
    EXPECT_EQ(f("IDMARCADO").asString(), "N");
    ds.post();
    ds.setData(orders());
    ds.beforeDelete = rec("beforeDelete");
    ds.afterDelete = rec("afterDelete");
    ds.afterCancel = rec("afterCancel");
    ds.deleteRecord();
    ds.append();
    ds.cancel();
    // The next() during an edit posts before the scroll pair. An insert runs beforeInsert,
    // beforeScroll, onNewRecord, afterInsert, afterScroll. Posting the appended row adds no scroll
    // events, while cancelling an insert does, since the current row changes when the new one
    // goes.
    EXPECT_EQ(log, (QStringList{"beforeEdit",   "afterEdit",    "beforePost",   "afterPost",   "beforeScroll",
                                "afterScroll",  "beforeInsert", "beforeScroll", "onNewRecord", "afterInsert",
                                "afterScroll",  "beforePost",   "afterPost",    "afterOpen",   "afterScroll",
                                "beforeDelete", "beforeScroll", "afterDelete",  "afterScroll", "beforeInsert",
                                "beforeScroll", "onNewRecord",  "afterInsert",  "afterScroll", "beforeScroll",
                                "afterCancel",  "afterScroll"}));
}

// --- calculated fields -------------------------------------------------------------------------

TEST(CalcFields, PercentAfterLoadScrollAndPost)
{
    ClientDataSet items;
    items.addField("VRANTITPEDCOL", FieldType::Float);
    items.addField("VRITEMPEDCOL", FieldType::Float);
    Field &pct = items.addCalcField("PERCENTUAL", FieldType::Float);
    pct.setDisplayFormat("#0.000");
    items.onCalcFields = [](ClientDataSet &d) {
        const double p = d.fieldByName("VRANTITPEDCOL").asFloat();
        const double u = d.fieldByName("VRITEMPEDCOL").asFloat();
        // The change against the previous price: 10 to 9 gives (0.9 - 1) * 100 = -10. A previous
        // price of 0 would divide by zero, so it counts as 100 when the unit price is positive and
        // as 0 otherwise.
        d.fieldByName("PERCENTUAL").setValue(p != 0 ? (u / p - 1) * 100 : (u > 0 ? 100.0 : 0.0));
    };
    struct Case
    {
        Variant previous, unit;
        QString shown;
    };
    const Case cases[] = {
        {0.0, 12.5, "100,000"},          {10.0, 9.0, "-10,000"}, {0.0, 0.0, "0,000"},
        {Variant(), Variant(), "0,000"}, {8.0, 10.0, "25,000"},
    };
    DataPacket p;
    // The definitions leave out the calculated field, so each packet row carries two values
    // although the dataset has three fields.
    p.fields = items.fieldDefs();
    for (const Case &c : cases)
        p.rows.append({c.previous, c.unit});
    items.setData(p);
    EXPECT_EQ(items.fieldCount(), 3);
    for (int r = 0; r < int(std::size(cases)); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(items.displayTextAt(r, pct.index()), cases[r].shown); // every row, not just the current
        items.setRecNo(r + 1);
        EXPECT_EQ(pct.displayText(), cases[r].shown);
    }
    // The loop ended on the last row, 8 to 10. With 16 the result doubles the previous price,
    // hence 100 percent.
    items.edit();
    items.fieldByName("VRITEMPEDCOL").setValue(16.0);
    items.post();
    EXPECT_EQ(pct.displayText(), "100,000");
    // Calculated values never travel in packets.
    EXPECT_EQ(items.data().fields.size(), 2);
    // Row 1 of the delta is the after row of the edit, and it too lacks the calculated value.
    EXPECT_EQ(items.delta().rows.at(1).size(), 2);
    // A calculated field takes values only from inside its handler.
    EXPECT_THROW(pct.setValue(1.0), DataSetError);
}

TEST(CalcFields, RecomputedOnEveryScroll)
{
    // The handler reads state outside the row (another dataset's current row, say).
    double factor = 1;
    int calls = 0;
    ClientDataSet ds;
    ds.addField("V", FieldType::Integer);
    ds.addCalcField("W", FieldType::Float);
    ds.onCalcFields = [&](ClientDataSet &d) {
        ++calls;
        d.fieldByName("W").setValue(d.fieldByName("V").asFloat() * factor);
    };
    DataPacket p;
    p.fields = ds.fieldDefs();
    p.rows = {{qint64(1)}, {qint64(2)}, {qint64(3)}};
    ds.setData(p);
    // Loading calculates each of the three rows at least once; the exact number of calls is left
    // open.
    EXPECT_GE(calls, 3);
    // No row changes here, so a result kept from loading would still be 2 on the second row.
    // Moving there must run the handler again and give 2 * 10 = 20.
    factor = 10;
    ds.next();
    EXPECT_DOUBLE_EQ(ds.fieldByName("W").asFloat(), 20);
    ds.first();
    EXPECT_DOUBLE_EQ(ds.fieldByName("W").asFloat(), 10);
    ds.edit();
    ds.fieldByName("V").setValue(5);
    EXPECT_DOUBLE_EQ(ds.fieldByName("W").asFloat(), 50); // while editing too
    ds.cancel();
}

// --- controls ------------------------------------------------------------------------------------

TEST_F(DataSetTest, NotificationsAreHeldWhileControlsAreDisabled)
{
    DataSource src(&ds);
    int dataChanges = 0, scrolls = 0, records = 0, states = 0, afterScrolls = 0;
    QObject::connect(&src, &DataSource::dataChanged, [&] { ++dataChanges; });
    QObject::connect(&src, &DataSource::scrolled, [&](int) { ++scrolls; });
    QObject::connect(&src, &DataSource::recordChanged, [&](int) { ++records; });
    QObject::connect(&src, &DataSource::stateChanged, [&](DataSetState) { ++states; });
    ds.afterScroll = [&](ClientDataSet &) { ++afterScrolls; };

    ds.disableControls();
    // The calls nest and are counted, so notifications resume only after the second
    // enableControls().
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.fieldByName("IDMARCADO").setValue("S");
        ds.post();
    }
    ds.enableControls();
    EXPECT_EQ(dataChanges + scrolls + records + states, 0); // still disabled once
    EXPECT_TRUE(ds.controlsDisabled());
    ds.enableControls();
    // Four posts and the whole walk shrink to one data signal and one scroll signal.
    EXPECT_EQ(dataChanges, 1);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(records, 0);
    // One for first() and three for the moves between rows; the next() that hits the end does not
    // count.
    EXPECT_EQ(afterScrolls, 4); // events run regardless
    EXPECT_FALSE(ds.controlsDisabled());

    dataChanges = scrolls = 0;
    ds.next();
    ds.prior();
    EXPECT_EQ(scrolls, 1); // next at the end does not move
    ds.edit();
    ds.fieldByName("CDREGIAO").setValue("NOR");
    // A field change is announced at once, before any post.
    EXPECT_EQ(records, 1);
    ds.disableControls();
    ds.enableControls(); // nothing happened: nothing to send
    EXPECT_EQ(dataChanges, 0);
}

// --- loading -------------------------------------------------------------------------------------

TEST(Loading, DeclaredFieldsKeepTheirAttributesAndMatchByName)
{
    ClientDataSet ds;
    ds.setObjectName("cdsAltAnalise");
    // Declared in lower case while the packet says "TIPO"; the two must be matched without case.
    Field &tipo = ds.addField("tipo", FieldType::String, 7);
    tipo.setDisplayLabel("Tipo");
    tipo.setVisible(false);
    Field &conta = ds.addField("CONTA", FieldType::Float);
    conta.setDisplayFormat("#,##0.00000");
    DataPacket p;
    // The packet differs from the declarations in order, type and size and has one field more.
    // Declared fields win: CONTA is converted to a float, TIPO keeps size 7, and the undeclared
    // field is dropped.
    p.fields = {{"COCPRODUTO", FieldType::String, 91},
                {"CONTA", FieldType::Integer},
                {"TIPO", FieldType::String, 20}};
    p.rows = {{"X", qint64(1234), "1PREÇO"}, {"Y", Variant(), "2% VAR."}};
    ds.setData(p);
    EXPECT_EQ(ds.fieldCount(), 2);
    EXPECT_EQ(&ds.fieldByName("TIPO"), &tipo);
    EXPECT_EQ(tipo.displayLabel(), "Tipo");
    EXPECT_FALSE(tipo.visible());
    EXPECT_EQ(tipo.size(), 7);
    EXPECT_EQ(tipo.asString(), "1PREÇO");
    EXPECT_EQ(conta.dataType(), FieldType::Float);
    EXPECT_EQ(conta.displayText(), "1.234,00000");
    EXPECT_EQ(ds.findField("COCPRODUTO"), nullptr);

    // A packet without a declared field is refused, and the loaded rows stay.
    DataPacket q;
    // TIPO is missing from this packet.
    q.fields = {{"CONTA", FieldType::Float}};
    q.rows = {{1.0}};
    EXPECT_THROW(ds.setData(q), DataSetError);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(tipo.asString(), "1PREÇO");
    EXPECT_THROW(ds.setData(Variant("texto")), DataSetError);
    // A value that does not convert to the declared type is refused as well.
    DataPacket bad = p;
    // Column 1 of the packet is CONTA, declared as a float. The refusal must come before the old
    // rows are given up.
    bad.rows[0][1] = "abc";
    EXPECT_THROW(ds.setData(bad), DataSetError);
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST(Loading, UndeclaredFieldsComeFromThePacket)
{
    ClientDataSet ds;
    // Without declared fields or a packet there is nothing to build the rows from.
    EXPECT_THROW(ds.createDataSet(), DataSetError);
    DataPacket p = orders();
    ds.setData(Variant(p));
    ASSERT_EQ(ds.fieldCount(), 5);
    EXPECT_EQ(ds.fieldDefs(), p.fields);
    // Other code may hold references to the fields, so a reload of the same shape must not
    // recreate them.
    Field *first = &ds.field(0);
    ds.setData(p); // the same shape keeps the same fields
    EXPECT_EQ(&ds.field(0), first);
    EXPECT_EQ(ds.data(), p);
    DataPacket other;
    other.fields = {{"N", FieldType::Integer}};
    other.rows = {{qint64(1)}, {qint64(2)}};
    // A packet of another shape replaces the fields, so the pointer taken above is not used from
    // here on.
    ds.setData(other);
    EXPECT_EQ(ds.fieldCount(), 1);
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 1);
    DataPacket ragged = other;
    // The row now has two values for one field; a count that does not fit is refused and the old
    // rows stay.
    ragged.rows[1].append(qint64(3));
    EXPECT_THROW(ds.setData(ragged), DataSetError);
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST(Loading, CreateDataSetAndTag)
{
    ClientDataSet ds;
    ds.addField("CDPRODUTO", FieldType::String, 10);
    ds.createDataSet();
    EXPECT_TRUE(ds.active());
    EXPECT_TRUE(ds.isEmpty());
    ds.append();
    ds.fieldByName("CDPRODUTO").setValue("P1");
    ds.post();
    ds.createDataSet(); // recreated empty, fields kept
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.fieldCount(), 1);
    // Creating the dataset anew also clears the log, or the earlier insert would still be
    // reported.
    EXPECT_EQ(ds.changeCount(), 0);
    ds.setTag(99);
    EXPECT_EQ(ds.tag(), 99);
    ds.close();
    // Unlike fields that came with a packet, these outlive close(). Moving and reading values
    // still need an open dataset.
    EXPECT_EQ(ds.fieldCount(), 1); // declared fields stay
    EXPECT_THROW(ds.first(), DataSetError);
    EXPECT_THROW(ds.fieldByName("CDPRODUTO").value(), DataSetError);
}

} // namespace

namespace {

TEST(CalcFields, TheCalculationPassCannotChangeTheDataSet)
{
    ClientDataSet ds;
    ds.addField("V", FieldType::Integer);
    ds.addCalcField("W", FieldType::Integer);
    // Empty at first, so the load below passes. The handler refers to this variable, which lets
    // the test swap the behaviour without installing another handler.
    std::function<void(ClientDataSet &)> misuse;
    ds.onCalcFields = [&](ClientDataSet &d) {
        if (misuse)
            misuse(d);
    };
    DataPacket p;
    p.fields = ds.fieldDefs();
    p.rows = {{qint64(1)}, {qint64(2)}};
    ds.setData(p);
    const std::function<void(ClientDataSet &)> misuses[] = {
        [](ClientDataSet &d) { d.next(); },
        [](ClientDataSet &d) { d.edit(); },
        [](ClientDataSet &d) { d.append(); },
        [](ClientDataSet &d) { d.deleteRecord(); },
        [](ClientDataSet &d) { d.fieldByName("V").setValue(3); },
        [](ClientDataSet &d) { d.close(); },
    };
    for (const auto &m : misuses) {
        misuse = m;
        // Moving to the first row starts a calculation, and the forbidden call inside it must
        // raise out to here.
        EXPECT_THROW(ds.first(), DataSetError);
        // Reset before the checks, so that no later calculation repeats the forbidden call.
        misuse = nullptr;
        EXPECT_EQ(ds.state(), DataSetState::Browse);
        EXPECT_EQ(ds.recordCount(), 2);
        EXPECT_EQ(ds.changeCount(), 0);
    }
    // A calculation that fails while loading leaves the rows loaded and the error on its way.
    misuse = [](ClientDataSet &) { throw std::runtime_error("falha"); };
    EXPECT_THROW(ds.setData(p), std::runtime_error);
    misuse = nullptr;
    // The rows are in place before the calculation runs, so the dataset stays usable after the
    // error.
    EXPECT_EQ(ds.recordCount(), 2);
    ds.last();
    EXPECT_EQ(ds.fieldByName("V").asInteger(), 2);
}

TEST(Filters, OddExpressionsParseOrRaise)
{
    ClientDataSet ds;
    ds.addField("A", FieldType::String, 5);
    ds.addField("N", FieldType::Float);
    ds.addField("B", FieldType::Boolean);
    ds.createDataSet();
    ds.append();
    ds.fieldByName("A").setValue("x");
    ds.fieldByName("N").setValue(2.0);
    ds.fieldByName("B").setValue(true);
    ds.post();
    struct Case
    {
        QString expr;
        int rows; // -1: a DataSetError
    };
    // A boolean field is a condition by itself, a text field is not. The text '2' is converted for
    // the numeric field, but 'abc' cannot be, and then no row matches instead of an error. A
    // doubled quote stays inside its literal, so the OR case compares with one long text. Nesting
    // is limited: 50 levels pass and 300 are refused.
    const Case cases[] = {
        {QString(300, '(') + "A = 'x'" + QString(300, ')'), -1}, // nested too deep
        {QString(50, '(') + "A = 'x'" + QString(50, ')'), 1},
        {"B", 1},
        {"NOT B", 0},
        {"A", -1},
        {"N = '2'", 1},
        {"N > 'abc'", 0},
        {"A = \"x\"", 1},
        {"[ A ] = 'x'", 1},
        {"A = 'x' AND", -1},
        {"A = 'x'' OR ''1''=''1'", 0},
        {"N = -2", 0},
        {"N <> -2", 1},
        {QString::fromUtf8("A = '\xC2\xA4'"), 0},
        {"]", -1},
        {"A = 1.2.3", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr.left(60).toStdString());
        // Switched off first, since the previous case may have left its filter on.
        ds.setFiltered(false);
        ds.setFilter(c.expr);
        if (c.rows < 0) {
            EXPECT_THROW(ds.setFiltered(true), DataSetError);
        } else {
            ds.setFiltered(true);
            EXPECT_EQ(ds.recordCount(), c.rows);
        }
    }
}

} // namespace

namespace {

// Locate answers the same whether or not an index leads with the searched fields.
TEST(Locate, SameRowsWithAndWithoutALeadingIndex)
{
    DataPacket p;
    p.fields = {{"R", FieldType::String, 3},
                {"F", FieldType::String, 10},
                {"N", FieldType::Integer},
                {"V", FieldType::Float}};
    const char *const regions[] = {"SUL", "sul", "NOR", "Çentro", "çentro", ""};
    // Each column cycles through few values with its own step, so 300 rows give many ties. Nulls,
    // an empty text and accented pairs differing in case are mixed in, where an index search could
    // most easily part from a scan.
    for (int i = 0; i < 300; ++i)
        p.rows.append({i % 17 == 0 ? Variant() : Variant(QString::fromUtf8(regions[(i * 7) % 6])),
                       QString("F%1").arg((i * 13) % 23), qint64((i * 31) % 11),
                       i % 5 == 0 ? Variant() : Variant(i % 4 * 0.5)});
    ClientDataSet plain, indexed;
    plain.setData(p);
    indexed.setData(p);
    struct Setup
    {
        const char *indexFields;
        IndexOptions options;
    };
    // The setups cover a mixed-case and an exact index, a descending one, and one with both
    // options. The searched fields lead the index in some combinations and not in others, and the
    // letter case of search and index may disagree.
    const Setup setups[] = {{"R;F;N", IndexOption::CaseInsensitive},
                            {"R;F;N", {}},
                            {"N;V", IndexOption::Descending},
                            {"R", IndexOption::CaseInsensitive | IndexOption::Descending}};
    int ix = 0;
    for (const Setup &su : setups) {
        const QString name = QString("I%1").arg(ix++);
        indexed.addIndex(name, su.indexFields, su.options);
        indexed.setIndexName(name);
        plain.setIndexFieldNames("");
        // Plain gets the same order by sorting without the index: copy the view order.
        DataPacket ordered = indexed.data();
        // Only the field definitions are kept from the copy. Its rows are in load order, so they
        // are read again one by one in view order.
        ordered.rows.clear();
        for (int r = 0; r < indexed.recordCount(); ++r) {
            QList<Variant> row;
            for (int f = 0; f < indexed.fieldCount(); ++f)
                row.append(indexed.valueAt(r, f));
            ordered.rows.append(row);
        }
        // Both datasets now show the same rows at the same positions, so the row numbers found can
        // be compared directly.
        plain.setData(ordered);
        for (LocateOptions lo : {LocateOptions(), LocateOptions(LocateOption::CaseInsensitive)}) {
            // Every seventh row supplies the keys, 43 in all, which keeps the number of searches
            // moderate.
            for (int i = 0; i < 300; i += 7) {
                const VariantList keys[] = {
                    {p.rows[i][0]},
                    {p.rows[i][0], p.rows[i][1]},
                    {p.rows[i][0], p.rows[i][1], p.rows[i][2]},
                    {p.rows[i][2], p.rows[i][3]},
                    {p.rows[i][2]},
                };
                const char *const fieldSets[] = {"R", "R;F", "R;F;N", "N;V", "N"};
                for (int k = 0; k < 5; ++k) {
                    SCOPED_TRACE(std::string(su.indexFields) + " / " + fieldSets[k] + " / " +
                                 std::to_string(i));
                    const int a = indexed.findRow(fieldSets[k], keys[k], lo);
                    const int b = plain.findRow(fieldSets[k], keys[k], lo);
                    EXPECT_EQ(a, b);
                    // The key was taken from an existing row, so it must be found; otherwise two
                    // failed searches would count as agreement.
                    EXPECT_GE(a, 0);
                }
            }
        }
    }
}

} // namespace
