// Text columns kept compactly (each distinct text once, Latin-1 while it fits) and packets read
// into columns: what a screen sees through the dataset must not change.
#include "data/clientdataset.h"
#include "data/packetcodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace sup;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Texts that differ in case, in accents, in width (Latin-1 or not) and in length.
const char *const kTexts[] = {"Açúcar", "açúcar", "ÁGUA", "água", "Zebra", "",    "€ 5", "日本 🙂", "São",
                              "sao",    "ÿ",      "µ",    "ß",    "SS",    "abc", "ABC", "ab",          "Ω"};

DataPacket textPacket(int copies)
{
    DataPacket p;
    p.fields = {{"T", FieldType::String, 20}, {"N", FieldType::Integer}};
    int n = 0;
    for (int k = 0; k < copies; ++k)
        for (const char *t : kTexts)
            p.rows.append({QString::fromUtf8(t), qint64(n++)});
    p.rows.append({Variant(), qint64(n)});
    return p;
}

// The packet as the client receives it: read from its JSON into columns.
Variant received(const DataPacket &p)
{
    const Variant v = decodeVariantColumns(encodeVariant(Variant(p)));
    EXPECT_NE(v.packetColumns(), nullptr);
    return v;
}

QStringList texts(ClientDataSet &ds, const char *field)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(field).asString();
    return out;
}

enum class Load { Rows, Columns };

class TextColumns : public ::testing::TestWithParam<Load>
{
protected:
    void load(ClientDataSet &ds, const DataPacket &p)
    {
        if (GetParam() == Load::Rows)
            ds.setData(p);
        else
            ds.setData(received(p));
    }
};

} // namespace

// Every text reads back as loaded; both index orders are the ones QString gives; key search,
// locate (with and without case, as a prefix) find the row a scan of the texts finds.
TEST_P(TextColumns, ValuesOrderAndSearchAsQStringGivesThem)
{
    const DataPacket p = textPacket(3);
    ClientDataSet ds;
    load(ds, p);
    ASSERT_EQ(ds.recordCount(), p.rowCount());
    EXPECT_EQ(ds.data(), p);

    std::vector<int> rows(size_t(p.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    const auto textOf = [&](int r) { return p.rows[r][0].toString(); };
    for (const bool insensitive : {false, true}) {
        SCOPED_TRACE(insensitive ? "case-insensitive" : "case-sensitive");
        std::vector<int> want = rows;
        std::stable_sort(want.begin(), want.end(), [&](int a, int b) {
            const bool na = p.rows[a][0].isNull(), nb = p.rows[b][0].isNull();
            if (na || nb)
                return na && !nb;
            return insensitive ? textOf(a).toCaseFolded() < textOf(b).toCaseFolded() : textOf(a) < textOf(b);
        });
        QStringList wanted;
        for (int r : want)
            wanted << textOf(r);
        ds.addIndex(insensitive ? "ci" : "cs", "T",
                    insensitive ? IndexOptions(IndexOption::CaseInsensitive) : IndexOptions());
        ds.setIndexName(insensitive ? "ci" : "cs");
        EXPECT_EQ(texts(ds, "T"), wanted);
        for (const char *t : kTexts) {
            SCOPED_TRACE(t);
            const QString text = QString::fromUtf8(t);
            ASSERT_TRUE(ds.findKey({text}));
            const QString found = ds.fieldByName("T").asString();
            EXPECT_TRUE(insensitive ? found.compare(text, Qt::CaseInsensitive) == 0 : found == text);
        }
    }
    ds.setIndexName(QString());
    for (const char *t : kTexts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromUtf8(t);
        ASSERT_TRUE(ds.locate("T", text, LocateOption::CaseInsensitive));
        EXPECT_EQ(ds.fieldByName("T").asString().compare(text, Qt::CaseInsensitive), 0);
        ASSERT_TRUE(ds.locate("T", text));
        EXPECT_EQ(ds.fieldByName("T").asString(), text);
        if (!text.isEmpty()) {
            ASSERT_TRUE(ds.locate("T", text.left(1), LocateOption::PartialKey));
            EXPECT_TRUE(ds.fieldByName("T").asString().startsWith(text.left(1)));
        }
    }
    EXPECT_FALSE(ds.locate("T", QStringLiteral("Açúcar!")));
    EXPECT_FALSE(ds.locate("T", QStringLiteral("日本"))); // a prefix only matches as a partial key
}

// Edits write texts of any width into columns of thousands of distinct texts and of a few
// repeated ones; the other rows, the change log and its undo stay exact.
TEST_P(TextColumns, EditsKeepTheOtherRowsAndTheChangeLog)
{
    DataPacket p;
    p.fields = {{"NOME", FieldType::String, 30}, {"REGIAO", FieldType::String, 3}};
    for (int i = 0; i < 3000; ++i)
        p.rows.append(
            {QStringLiteral("Fornecedor %1 Ação").arg(i), QString::fromLatin1(i % 3 ? "SUL" : "NOR")});
    ClientDataSet ds;
    load(ds, p);
    const struct
    {
        int row;
        const char *field;
        const char *value;
    } edits[] = {
        {10, "NOME", "Fornecedor Ω"},      // wider than Latin-1 in a big column
        {20, "REGIAO", "NES"},             // a new text in a small column
        {21, "REGIAO", "SUL"},             // a text the column has
        {22, "NOME", "Fornecedor 5 Ação"}, // the text of another row
        {23, "REGIAO", "€"},
    };
    DataPacket want = p;
    for (const auto &e : edits) {
        ds.goToRow(e.row);
        ds.edit();
        ds.fieldByName(e.field).setValue(QString::fromUtf8(e.value));
        ds.post();
        want.rows[e.row][std::strcmp(e.field, "NOME") == 0 ? 0 : 1] = QString::fromUtf8(e.value);
    }
    EXPECT_EQ(ds.data(), want);
    const DataPacket delta = ds.delta();
    ASSERT_EQ(delta.rowCount(), 2 * int(std::size(edits)));
    for (int k = 0; k < int(std::size(edits)); ++k) {
        EXPECT_EQ(delta.rows[2 * k], p.rows[edits[k].row]);
        EXPECT_EQ(delta.rows[2 * k + 1], want.rows[edits[k].row]);
    }
    ds.cancelUpdates();
    EXPECT_EQ(ds.data(), p);
    EXPECT_EQ(ds.changeCount(), 0);
}

// Pool numbers widen from one byte to two and four as a column's distinct texts grow, on load and
// on edit, without changing any row's text.
TEST_P(TextColumns, NumbersWidenWithTheDistinctTexts)
{
    DataPacket p;
    p.fields = {{"UNICO", FieldType::String, 10}, {"POUCOS", FieldType::String, 10}};
    for (int i = 0; i < 70000; ++i)
        p.rows.append({QString::number(1000000 + i), QString::number(i % 200)});
    ClientDataSet ds;
    load(ds, p);
    EXPECT_EQ(ds.data(), p);
    ASSERT_TRUE(ds.locate("UNICO", QStringLiteral("1069999")));
    EXPECT_EQ(ds.fieldByName("POUCOS").asString(), QStringLiteral("199"));
    // 200 distinct texts fit a byte; 300 more need two.
    DataPacket want = p;
    ds.disableControls();
    for (int k = 0; k < 300; ++k) {
        ds.goToRow(k * 7);
        ds.edit();
        ds.fieldByName("POUCOS").setValue(QStringLiteral("novo %1").arg(k));
        ds.post();
        want.rows[k * 7][1] = QStringLiteral("novo %1").arg(k);
    }
    ds.enableControls();
    EXPECT_EQ(ds.data(), want);
    ds.cancelUpdates();
    EXPECT_EQ(ds.data(), p);
}

INSTANTIATE_TEST_SUITE_P(Loads, TextColumns, ::testing::Values(Load::Rows, Load::Columns),
                         [](const auto &info) { return info.param == Load::Rows ? "Rows" : "Columns"; });

// Declared fields keep their own types when they load a packet read into columns: values
// convert as from a row packet, and a value that does not convert names its row and leaves the
// dataset as it was.
TEST(ColumnLoad, DeclaredFieldsConvertAndRefuseAsFromRows)
{
    DataPacket p;
    p.fields = {{"A", FieldType::String, 5}, {"B", FieldType::Integer}, {"C", FieldType::String, 5}};
    p.rows = {{"12", qint64(7), "x"}, {"-3", Variant(), "y"}};
    for (const bool columns : {false, true}) {
        SCOPED_TRACE(columns ? "columns" : "rows");
        ClientDataSet ds;
        ds.addField("A", FieldType::Integer);
        ds.addField("B", FieldType::String, 4);
        ds.addCalcField("K", FieldType::String, 4);
        const Variant v = columns ? received(p) : Variant(p);
        ds.setData(v);
        ASSERT_EQ(ds.recordCount(), 2);
        EXPECT_EQ(ds.fieldByName("A").value(), Variant(qint64(12)));
        EXPECT_EQ(ds.fieldByName("B").value(), Variant("7"));
        ds.next();
        EXPECT_EQ(ds.fieldByName("A").value(), Variant(qint64(-3)));
        EXPECT_TRUE(ds.fieldByName("B").isNull());

        DataPacket bad = p;
        bad.rows[1][0] = "doze";
        try {
            ds.setData(columns ? received(bad) : Variant(bad));
            ADD_FAILURE() << "loaded a text into an integer field";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Valor inválido no campo 'A', linha 2"))
                << e.what();
        }
        EXPECT_EQ(ds.recordCount(), 2);
        EXPECT_EQ(ds.fieldByName("A").value(), Variant(qint64(-3)));
    }
}

// Datasets that load the same received packet hold their own rows: an edit of one changes
// neither the other nor the packet.
TEST(ColumnLoad, DatasetsOfOnePacketAreIndependent)
{
    const DataPacket p = textPacket(1);
    const Variant v = received(p);
    ClientDataSet a, b;
    a.setData(v);
    b.setData(v);
    a.edit();
    a.fieldByName("T").setValue(QStringLiteral("mudado"));
    a.post();
    a.last();
    a.deleteRecord();
    EXPECT_EQ(b.data(), p);
    EXPECT_EQ(v.toPacket(), p);
    ClientDataSet c;
    c.setData(v);
    EXPECT_EQ(c.data(), p);
}
