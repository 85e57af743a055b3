// A big reply's outer array is read on two threads (its first item here, the rest beside it),
// and a reply still arriving is read while it comes: the values must be the ones a single pass
// over the whole body gives, in order, and every fault anywhere in the body must still raise
// PacketError.
#include "data/packetcodec.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

using namespace sup;

namespace {

// Texts that a bracket scan must not take for structure: brackets, braces, commas, quotes and
// backslashes inside texts, and multi-byte UTF-8.
const char *const kTricky[] = {"a]b", "{x}", "[[", "\"q\"", "c:\\", "\\\"", ",", "ação €", "]}],{"};

DataPacket bigPacket(int rows, int salt)
{
    DataPacket p;
    p.fields = {{"K", FieldType::Integer}, {"T", FieldType::String, 60}, {"D", FieldType::DateTime}};
    for (int i = 0; i < rows; ++i)
        p.rows.append({qint64(i * 7 + salt),
                       QString::fromUtf8(kTricky[(i + salt) % std::size(kTricky)]) +
                           QStringLiteral(" linha %1 do pacote %2").arg(i).arg(salt),
                       i % 5 ? Variant(DateTime::fromQDateTime(
                                   QDateTime(QDate(2026, 1 + i % 12, 1 + i % 28), QTime(8, 30))))
                             : Variant()});
    return p;
}

VariantList replyItems()
{
    DataPacket small;
    small.fields = {{"N", FieldType::Integer}};
    small.rows = {{qint64(1)}, {qint64(2)}};
    DataPacket empty;
    empty.fields = {{"X", FieldType::String, 3}};
    return {Variant(bigPacket(40000, 1)),
            Variant(small),
            Variant(QStringLiteral("a],\"b")),
            Variant(VariantList{Variant(qint64(3)), Variant()}),
            Variant(empty),
            Variant(),
            Variant(bigPacket(30000, 2))};
}

QByteArray replyOf(const QByteArray &result)
{
    return R"({"result":)" + result + R"(,"refs":[{"index":1,"value":{"type":"integer","value":9}}]})";
}

} // namespace

TEST(BigReply, ReadAcrossThreadsGivesTheItemsOfOnePass)
{
    const VariantList items = replyItems();
    const QByteArray result = encodeVariant(Variant(items));
    ASSERT_GT(result.size(), 4 << 20); // big enough to be read beside
    const QByteArray body = replyOf(result);

    ReplyValues r;
    ASSERT_TRUE(readReplyBody(body, r));
    ASSERT_EQ(r.result.type(), Variant::Type::Array);
    const VariantList got = r.result.toArray();
    ASSERT_EQ(got.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i], items[i]);
    }
    EXPECT_NE(got.first().packetColumns(), nullptr);
    EXPECT_NE(got.last().packetColumns(), nullptr);
    ASSERT_EQ(r.refs.size(), 1);
    EXPECT_EQ(r.refs[0].second, Variant(qint64(9)));

    // The same array with blanks around its items, and as a whole document of columns.
    QByteArray spaced = result;
    spaced.replace("},{\"type\"", "} ,\n {\"type\"");
    EXPECT_EQ(decodeVariantColumns(spaced), Variant(items));

    // An empty outer array with a big value after it.
    const QByteArray big = encodeVariant(items.first());
    ReplyValues e;
    ASSERT_TRUE(readReplyBody(
        R"({"result":{"type":"array","value":[ ]},"refs":[{"index":0,"value":)" + big + "}]}", e));
    EXPECT_EQ(e.result, Variant(VariantList{}));
    ASSERT_EQ(e.refs.size(), 1);
    EXPECT_EQ(e.refs[0].second, items.first());
}

TEST(BigReply, FaultsAnywhereRaiseAcrossThreads)
{
    const QByteArray result = encodeVariant(Variant(replyItems()));
    const qsizetype secondItem = result.indexOf("},{\"type\"") + 1;
    const qsizetype lastText = result.lastIndexOf("linha");
    const qsizetype firstText = result.indexOf("linha");
    ASSERT_GT(secondItem, 0);
    const struct
    {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"cut inside the last item", result.left(result.size() - 100)},
        {"cut before the closing bracket", result.left(result.size() - 1)},
        {"no separator between items", QByteArray(result).remove(secondItem, 1)},
        {"garbage after an item", QByteArray(result).insert(secondItem, " x")},
        {"empty item", QByteArray(result).insert(secondItem, ",")},
        {"invalid UTF-8 in the last packet", QByteArray(result).replace(lastText, 1, "\xff")},
        {"invalid UTF-8 in the first packet", QByteArray(result).replace(firstText, 1, "\xc3")},
        {"content after the array", result + " ]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decodeVariantColumns(c.body), PacketError);
        ReplyValues r;
        EXPECT_THROW(readReplyBody(replyOf(c.body), r), PacketError);
    }
}

namespace {

// Reads body as it arrives: another thread hands it over in pieces of the given sizes (in turn),
// up to `upTo` bytes, then says it is over. Gives whether the reply was read; a PacketError
// counts as not read.
bool readArriving(const QByteArray &body, const std::vector<qsizetype> &pieces, ReplyValues &out,
                  qsizetype upTo = -1)
{
    const qsizetype total = upTo < 0 ? body.size() : upTo;
    ArrivingBytes arriving(body.constData());
    std::thread sender([&] {
        qsizetype at = 0;
        for (size_t k = 0; at < total; ++k) {
            at = std::min(total, at + pieces[k % pieces.size()]);
            arriving.arrived(body.constData() + at);
            if (k % 3 == 0)
                std::this_thread::yield();
        }
        arriving.finish();
    });
    bool ok = false;
    try {
        ok = readReplyBody(arriving, out);
    } catch (const PacketError &) {
    }
    sender.join();
    return ok;
}

// A reply whose texts hold escapes and multi-byte characters, with numbers, nulls and booleans,
// small enough to be handed over a byte at a time.
QByteArray smallReply()
{
    DataPacket p = bigPacket(300, 3);
    p.fields.append({"V", FieldType::Float});
    p.fields.append({"B", FieldType::Boolean});
    for (qsizetype i = 0; i < p.rows.size(); ++i) {
        p.rows[i].append(i % 4 ? Variant(-12345.0625 * double(i)) : Variant());
        p.rows[i].append(Variant(i % 2 == 0));
    }
    p.rows[7][1] = QStringLiteral("tab\t aspas \" barra \\ nova\nlinha \x01 fim");
    return replyOf(encodeVariant(Variant(VariantList{Variant(p), Variant(QStringLiteral("\\\"")),
                                                     Variant(qint64(-987654321)), Variant(true)})));
}

} // namespace

// Wherever the pieces end (inside a text, an escape, a UTF-8 sequence, a number or a literal),
// the reply read while it arrives is the reply read whole.
TEST(BigReply, ReadWhileArrivingGivesTheWholeRead)
{
    const struct
    {
        const char *name;
        QByteArray body;
        std::vector<qsizetype> pieces;
    } cases[] = {
        {"a byte at a time", smallReply(), {1}},
        {"odd pieces", smallReply(), {2, 3, 5, 7, 11}},
        {"big reply, pages", replyOf(encodeVariant(Variant(replyItems()))), {4093, 65536, 17}},
        {"big reply, at once", replyOf(encodeVariant(Variant(replyItems()))), {qsizetype(1) << 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReplyValues whole;
        ASSERT_TRUE(readReplyBody(c.body, whole));
        ReplyValues r;
        ASSERT_TRUE(readArriving(c.body, c.pieces, r));
        EXPECT_EQ(r.result, whole.result);
        ASSERT_EQ(r.refs.size(), 1);
        EXPECT_EQ(r.refs[0].second, Variant(qint64(9)));
        EXPECT_NE(r.result[0].packetColumns(), nullptr);
    }
}

// A body that stops short, wherever it stops, is never read as a reply.
TEST(BigReply, CutWhileArrivingIsNotAReply)
{
    const QByteArray body = smallReply();
    for (qsizetype at = 0; at < body.size(); at += 211) {
        SCOPED_TRACE(at);
        ReplyValues r;
        EXPECT_FALSE(readArriving(body, {64}, r, at));
    }
    ReplyValues r;
    EXPECT_FALSE(readArriving(body, {64}, r, body.size() - 1));
}

// A body cut off and a malformed one are told apart by their bytes, whichever comes first: the
// end of the bytes (the transport's word that nothing more comes) or the reader reaching the end
// of what it has. Each order is forced: the end before the reader starts, or the reader waiting
// at the end of what arrived when the last bytes and the end come.
TEST(BigReply, CutOffOrMalformedWhileArrivingWhicheverEndsFirst)
{
    const QByteArray whole = smallReply();
    QByteArray bad = whole;
    const qsizetype badAt = bad.lastIndexOf("-12345");
    bad[badAt + 2] = 'x'; // a number that is not one
    const struct
    {
        const char *name;
        QByteArray body;  // what arrives in all
        qsizetype waitAt; // where the reader waits in the second order
        bool cutOff;
    } cases[] = {
        {"cut inside a text", whole.left(whole.indexOf("aspas") + 2), whole.indexOf("aspas") + 2, true},
        {"cut between rows", whole.left(whole.indexOf("],[", 500) + 2), whole.indexOf("],[", 500) + 2, true},
        {"cut before the last brace", whole.left(whole.size() - 1), whole.size() - 1, true},
        {"malformed number", bad, badAt - 1, false},
    };
    for (const auto &c : cases) {
        for (const bool endFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (endFirst ? ", end first" : ", reader first"));
            ArrivingBytes arriving(c.body.constData());
            std::promise<void> waiting;
            bool told = false;
            arriving.onWaiting([&] {
                if (!std::exchange(told, true))
                    waiting.set_value();
            });
            if (endFirst) {
                arriving.arrived(c.body.constData() + c.body.size());
                arriving.finish();
            } else {
                arriving.arrived(c.body.constData() + c.waitAt);
            }
            bool read = false;
            std::thread reader([&] {
                ReplyValues out;
                try {
                    read = readReplyBody(arriving, out);
                } catch (const PacketError &) {
                }
            });
            if (!endFirst) {
                waiting.get_future().wait(); // the reader has all that came and waits for more
                arriving.arrived(c.body.constData() + c.body.size());
                arriving.finish();
            }
            reader.join();
            EXPECT_FALSE(read);
            EXPECT_EQ(arriving.endedInside(), c.cutOff);
        }
    }
    // The whole body is not cut off.
    ArrivingBytes arriving(whole.constData());
    arriving.arrived(whole.constData() + whole.size());
    arriving.finish();
    ReplyValues out;
    EXPECT_TRUE(readReplyBody(arriving, out));
    EXPECT_FALSE(arriving.endedInside());
}
