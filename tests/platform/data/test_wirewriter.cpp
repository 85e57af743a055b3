// The one writer of the wire form: what it writes piece by piece is the whole value's encoding,
// over any sink, whatever the size of the windows the sink gives.
#include "data/packetcodec.h"
#include "data/wirewriter.h"
#include "everytype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace sup;
using sup::test::everyType;

namespace {

Variant mixed()
{
    DataPacket delta = everyType();
    delta.kinds = {RowKind::Original, RowKind::Modified, RowKind::Inserted, RowKind::Deleted};
    return Variant(VariantList{Variant(everyType()), Variant(QStringLiteral("fim \"aspas\" \x01\x1f")),
                               Variant(qint64(42)), Variant(1.5), Variant(true),
                               Variant(DateTime::fromDate(2026, 12, 18)), Variant(),
                               Variant(VariantList{Variant(delta), Variant(VariantList{})})});
}

// A sink that gives exactly the room asked for plus `extra` bytes, each time in a new buffer,
// and keeps what was written before: a writer that wrote past the room it asked for would
// write outside the buffer (the sanitizers' build stops it) or lose bytes.
class SmallWindows final : public WireSink
{
public:
    explicit SmallWindows(size_t extra) : m_extra(extra) {}
    std::string take()
    {
        keep();
        return m_bytes;
    }
    int windows = 0;

private:
    void keep()
    {
        if (m_window)
            m_bytes.append(m_window.get(), size_t(m_put - m_window.get()));
        m_window.reset();
        m_put = m_limit = nullptr;
    }
    void makeRoom(size_t n) override
    {
        keep();
        const size_t size = n + m_extra;
        m_window = std::make_unique<char[]>(size ? size : 1);
        m_put = m_window.get();
        m_limit = m_put + size;
        ++windows;
    }

    size_t m_extra;
    std::unique_ptr<char[]> m_window;
    std::string m_bytes;
};

// The mixed array written item by item and row by row, each packet's cells one at a time.
void writeStreamed(WireWriter &w, const Variant &array)
{
    w.beginArray();
    for (const Variant &item : array.toArray()) {
        if (!item.isPacket() || item.toPacket().isDelta()) {
            w.value(item);
            continue;
        }
        const DataPacket &p = item.toPacket();
        w.beginPacket(p.fields);
        for (const QList<Variant> &row : p.rows) {
            w.beginRow();
            for (int c = 0; c < row.size(); ++c) {
                w.cellSeparator(c);
                w.variantCell(row.at(c), p.fields.at(c).type);
            }
            w.endRow();
        }
        w.endPacket();
    }
    w.endArray();
}

TEST(WireWriter, ValuesWrittenPieceByPieceAreTheWholeValuesEncoding)
{
    const Variant v = mixed();
    const QByteArray whole = encodeVariant(v);
    ByteArraySink bytes;
    WireWriter w(bytes);
    writeStreamed(w, v);
    EXPECT_EQ(bytes.take(), whole);
    EXPECT_EQ(decodeVariant(whole), v);
}

TEST(WireWriter, AnySizeOfWindowGivesTheSameBytes)
{
    const Variant v = mixed();
    const std::string whole = encodeVariant(v).toStdString();
    for (const size_t extra : {size_t(0), size_t(1), size_t(7), size_t(100)}) {
        SCOPED_TRACE(extra);
        SmallWindows sink(extra);
        WireWriter w(sink);
        w.value(v);
        EXPECT_EQ(sink.take(), whole);
        EXPECT_GT(sink.windows, 10); // the writer met the end of a window many times

        SmallWindows streamed(extra);
        WireWriter s(streamed);
        writeStreamed(s, v);
        EXPECT_EQ(streamed.take(), whole);
    }
}

// UTF-8 cells of the server's rows are the texts a packet holds for a field of that size.
TEST(WireWriter, Utf8CellsAreTheTextsCutToTheirFieldSize)
{
    struct Case
    {
        const char *utf8;
        int size;
    };
    const Case cases[] = {
        {"", 0},       {"abc", 0},    {"abc", 2},    {"ação \"x\" \\ \t", 0}, {"ação", 2},     {"日本語", 2},
        {"a🙂b", 0}, {"a🙂b", 2}, {"a🙂b", 3}, {"\x01\x1f", 0},         {"¤¤ ¥¥ øø", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        const QString text = QString::fromUtf8(c.utf8);
        ByteArraySink a, b;
        WireWriter wa(a), wb(b);
        ASSERT_TRUE(wa.textCell(c.utf8, c.size));
        wb.variantCell(Variant(c.size > 0 ? text.left(c.size) : text), FieldType::String);
        EXPECT_EQ(a.take(), b.take());
    }
    // Not UTF-8: nothing is written and the caller takes the driver's way.
    ByteArraySink none;
    WireWriter w(none);
    EXPECT_FALSE(w.textCell("a\xff", 0));
    EXPECT_FALSE(w.textCell("\xc0\x80", 0));
    EXPECT_TRUE(none.take().isEmpty());
}

TEST(WireWriter, TheReplyEnvelopeHoldsTheResultAndTheReferences)
{
    ByteArraySink out;
    WireWriter w(out);
    w.beginReply();
    w.value(Variant(qint64(7)));
    w.endReply({{2, Variant(QStringLiteral("x"))}, {5, Variant()}});
    EXPECT_EQ(out.take(), QByteArray(R"({"result":{"type":"integer","value":7},"refs":[)"
                                     R"({"index":2,"value":{"type":"string","value":"x"}},)"
                                     R"({"index":5,"value":{"type":"null"}}]})"));
}

TEST(WireWriter, CountsTheItemsOfTheOpenArray)
{
    ByteArraySink out;
    WireWriter w(out);
    EXPECT_EQ(w.itemsWritten(), 0);
    w.beginArray();
    w.value(Variant(qint64(1)));
    w.beginArray();
    EXPECT_EQ(w.itemsWritten(), 0);
    w.value(Variant());
    w.value(Variant());
    EXPECT_EQ(w.itemsWritten(), 2);
    w.endArray();
    EXPECT_EQ(w.itemsWritten(), 2);
    w.beginPacket({{"S", FieldType::String, 4}});
    w.endPacket();
    EXPECT_EQ(w.itemsWritten(), 3);
    w.endArray();
    EXPECT_EQ(decodeVariant(out.take()).arraySize(), 3);
}

TEST(WireWriter, ValuesThatCannotTravelAreRefused)
{
    ByteArraySink out;
    WireWriter w(out);
    EXPECT_THROW(w.value(Variant(std::nan(""))), PacketError);
    EXPECT_THROW(w.realCell(HUGE_VAL), PacketError);
    Variant deep(QStringLiteral("x"));
    for (int i = 0; i <= kMaxValueNesting; ++i)
        deep = Variant(VariantList{deep});
    EXPECT_THROW(w.value(deep), PacketNestingError);
}

} // namespace
