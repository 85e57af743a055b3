/*
 * Checks the packet codec from both ends: values are encoded to JSON text and decoded back, and
 * hand-written documents are decoded to see which are taken and which raise PacketError. Two
 * decoding paths run side by side, one building rows and one keeping packets in columns, and the
 * tests hold them to equal values and equal refusals. The packet from everyType() feeds several
 * tests, so a change to its rows or fields reaches the round trips, the rewriting by Qt and the
 * damage test together. A further reader takes a whole reply body and tells a reply of another
 * shape, reported by false, from broken text, reported by an exception.
 */
#include "data/packetcodec.h"
#include "everytype.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace sup;
using sup::test::everyType;

namespace {

// Equality is on the whole packet, fields and rows together, so a null turned into an empty text
// or a double that loses its last digits fails here.
TEST(PacketCodec, RoundTripOfEveryFieldType)
{
    const DataPacket p = everyType();
    const QByteArray bytes = encodePacket(p);
    EXPECT_EQ(decodePacket(bytes), p);
    // The wire is UTF-8 text: accented letters and the separators travel as themselves.
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("¤¤ União ¥¥ ø ¿ « £").toUtf8()));
}

TEST(PacketCodec, RepeatedTextsComeBackAsSent)
{
    // The reader shares the texts a column repeats; what comes back must still be each row's own.
    DataPacket p;
    // The texts are chosen to catch sharing that matches too loosely: "SUL" and "sul" differ only
    // in case, "NOR" is the start of "NORTE", and "a\"b" needs an escape on the wire.
    p.fields = {{"A", FieldType::String, 10}, {"B", FieldType::String, 10}};
    const char *const cycle[] = {"SUL", "NOR", "SUL", "", "sul", "NORTE", "NOR", "a\"b", "a\"b", "São"};
    // Column A walks the cycle in order while B steps by seven, so the two columns repeat the same
    // texts at different rows. Row 1 has "NOR" beside entry 7, "a\"b"; row 3 has "" beside entry
    // 21 % 10 = 1, "NOR". As 7 and 10 share no factor, B also visits all ten entries before
    // starting again.
    for (int i = 0; i < 40; ++i)
        p.rows.append({QString::fromUtf8(cycle[i % 10]), QString::fromUtf8(cycle[(i * 7) % 10])});
    // A null after many repeated texts, and after empty ones, must come back as null and not as a
    // text the column already holds.
    p.rows.append({Variant(), "SUL"});
    EXPECT_EQ(decodePacket(encodePacket(p)), p);
}

TEST(PacketCodec, DeltaKindsTravel)
{
    DataPacket p;
    p.fields = {{"K", FieldType::String, 4}};
    p.rows = {{"a"}, {"b"}, {"c"}, {"d"}};
    // One kind per row, in row order; a kinds array of another length is refused on decoding, as
    // the malformed cases below show.
    p.kinds = {RowKind::Original, RowKind::Modified, RowKind::Inserted, RowKind::Deleted};
    EXPECT_EQ(decodePacket(encodePacket(p)), p);
}

TEST(PacketCodec, DatesTravelAsIsoTextToTheMillisecond)
{
    DataPacket p;
    p.fields = {{"D", FieldType::DateTime}};
    // Hour, minute and second mix one and two digits and the milliseconds are not zero, so missing
    // padding or a dropped fraction would show in the text.
    const DateTime d = DateTime::fromQDateTime(QDateTime(QDate(2026, 12, 18), QTime(17, 5, 9, 123)));
    p.rows = {{d}};
    const QByteArray bytes = encodePacket(p);
    // The quotes are part of the match: nothing may follow the milliseconds, so a zone suffix such
    // as Z would fail here.
    EXPECT_TRUE(bytes.contains("\"2026-12-18T17:05:09.123\"")) << bytes.constData();
    const DataPacket back = decodePacket(bytes);
    // The text check above covers writing; this one covers reading, where a parser that stops at
    // whole seconds would give 17:05:09.000.
    EXPECT_EQ(back.rows[0][0].toDateTime().toQDateTime(), d.toQDateTime());
}

TEST(PacketCodec, VariantsRoundTrip)
{
    // The list holds a whole packet and another list beside the plain values, so encoding and
    // decoding must both recurse through the tagged form.
    const VariantList nested{Variant(),
                             "texto ¿",
                             qint64(7),
                             2.5,
                             true,
                             DateTime::fromDate(2020, 1, 1),
                             Variant(everyType()),
                             Variant(VariantList{qint64(1), "dois"})};
    const Variant v(nested);
    EXPECT_EQ(decodeVariant(encodeVariant(v)), v);
}

TEST(PacketCodec, NonFiniteNumbersAreRefusedOnEncode)
{
    DataPacket p;
    p.fields = {{"R", FieldType::Float}};
    // JSON has no number for infinity or NaN, so the encoder has to raise rather than write a text
    // that no JSON reader would take.
    p.rows = {{std::numeric_limits<double>::infinity()}};
    EXPECT_THROW(encodePacket(p), PacketError);
    EXPECT_THROW(encodeVariant(Variant(std::nan(""))), PacketError);
    // The infinity is the second item of a list, which shows that the check is made on nested
    // values too, after part of the text has been produced.
    EXPECT_THROW(encodeVariant(Variant(VariantList{qint64(1), -std::numeric_limits<double>::infinity()})),
                 PacketError);
}

TEST(PacketCodec, MalformedPacketsRaiseAClearError)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Some entries pin rules that are easy to lose. Fields "A" and "a" count as repeated, so names
    // are compared without case. The bytes C0 AF are a two-byte spelling of "/", which UTF-8
    // forbids. The long runs of "[" must end in PacketError and not in an exhausted stack; the one
    // under "x" sends the nesting through the skipping of an unknown key.
    const Case cases[] = {
        {"empty", ""},
        {"not json", "{fields"},
        {"array", "[]"},
        {"number", "12"},
        {"no rows", R"({"fields":[]})"},
        {"fields not array", R"({"fields":{},"rows":[]})"},
        {"field not object", R"({"fields":[1],"rows":[]})"},
        {"unnamed field", R"({"fields":[{"type":"string"}],"rows":[]})"},
        {"unknown type", R"({"fields":[{"name":"A","type":"blob"}],"rows":[]})"},
        {"negative size", R"({"fields":[{"name":"A","type":"string","size":-1}],"rows":[]})"},
        {"huge size", R"({"fields":[{"name":"A","type":"string","size":1e300}],"rows":[]})"},
        {"repeated field",
         R"({"fields":[{"name":"A","type":"string"},{"name":"a","type":"string"}],"rows":[]})"},
        {"row not array", R"({"fields":[{"name":"A","type":"string"}],"rows":[{}]})"},
        {"short row", R"({"fields":[{"name":"A","type":"string"}],"rows":[[]]})"},
        {"long row", R"({"fields":[{"name":"A","type":"string"}],"rows":[["a","b"]]})"},
        {"text as number", R"({"fields":[{"name":"A","type":"integer"}],"rows":[["1"]]})"},
        {"fraction as integer", R"({"fields":[{"name":"A","type":"integer"}],"rows":[[1.5]]})"},
        {"integer too big", R"({"fields":[{"name":"A","type":"integer"}],"rows":[[1e300]]})"},
        {"number as text", R"({"fields":[{"name":"A","type":"string"}],"rows":[[1]]})"},
        {"bad date", R"({"fields":[{"name":"A","type":"datetime"}],"rows":[["2024-13-45T00:00:00.000"]]})"},
        {"date as number", R"({"fields":[{"name":"A","type":"datetime"}],"rows":[[45000]]})"},
        {"bool as text", R"({"fields":[{"name":"A","type":"boolean"}],"rows":[["true"]]})"},
        {"kinds not matching", R"({"fields":[{"name":"A","type":"string"}],"rows":[["a"]],"kinds":[]})"},
        {"unknown kind", R"({"fields":[{"name":"A","type":"string"}],"rows":[["a"]],"kinds":["changed"]})"},
        {"kinds not array", R"({"fields":[{"name":"A","type":"string"}],"rows":[["a"]],"kinds":"data"})"},
        {"truncated", R"({"fields":[{"name":"A","type":"string"}],"rows":[["a")"},
        {"bad utf8", QByteArray("{\"fields\":[{\"name\":\"\xff\xfe\",\"type\":\"string\"}],\"rows\":[]}")},
        {"deep nesting", QByteArray(100000, '[')},
        {"deep object", R"({"fields":[],"rows":[],"x":)" + QByteArray(5000, '[')},
        {"trailing text", R"({"fields":[],"rows":[]} x)"},
        {"control character", "{\"fields\":[{\"name\":\"A\x01\",\"type\":\"string\"}],\"rows\":[]}"},
        {"lone surrogate", R"({"fields":[{"name":"\ud800","type":"string"}],"rows":[]})"},
        {"overlong utf8",
         QByteArray("{\"fields\":[{\"name\":\"\xc0\xaf\",\"type\":\"string\"}],\"rows\":[]}")},
        {"repeated rows", R"({"fields":[],"rows":[],"rows":[]})"},
        {"leading zero", R"({"fields":[{"name":"A","type":"integer"}],"rows":[[01]]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // EXPECT_THROW would not give access to the message, hence the explicit try.
            // ADD_FAILURE does not leave the test, so the column reader below is still tried on
            // the same bytes.
            decodePacket(c.bytes);
            ADD_FAILURE() << "decoded without error";
        } catch (const PacketError &e) {
            // The message is Portuguese with accents, so what() is read as UTF-8 before its
            // opening words are compared.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Pacote de dados inválido")) << e.what();
        }
        // The reader into columns refuses the same packets, whole.
        try {
            // The bytes are pasted unchanged into a tagged value, so a fault may be met at another
            // level. With "trailing text" the x now stands inside the outer object, where a comma
            // or a brace is due, and must still be refused.
            decodeVariantColumns(R"({"type":"packet","value":)" + c.bytes + "}");
            ADD_FAILURE() << "decoded into columns without error";
        } catch (const PacketError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Pacote de dados inválido")) << e.what();
        }
    }
}

// Another program writes the same documents with its own JSON library: the one-pass text must
// be plain JSON to such a library, and what it writes back (indented, members in its own order)
// must decode to the same values.
QByteArray rewrittenByQt(const QByteArray &json)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // A non-fatal check, so the caller goes on with whatever was parsed. The malformed variants
    // further down also pass through here, so they must be valid JSON whose fault lies in the
    // values or tags.
    EXPECT_EQ(err.error, QJsonParseError::NoError) << err.errorString().toStdString();
    // QJsonObject keeps its keys sorted, so "type" comes before "value" and "fields" before
    // "rows", whatever order the text had.
    return doc.toJson(QJsonDocument::Indented);
}

TEST(PacketCodec, DocumentsRewrittenByAnotherJsonLibraryDecodeTheSame)
{
    // The integer limits in this packet are plus and minus 2^53 - 1, which a double holds exactly,
    // so a library that keeps numbers as doubles does not alter them.
    const DataPacket p = everyType();
    const QByteArray fast = encodePacket(p);
    const QByteArray tree = rewrittenByQt(fast);
    // Makes sure the rewritten text really differs; otherwise the decoding below would only repeat
    // the plain round trip.
    EXPECT_NE(tree, fast);
    EXPECT_EQ(decodePacket(tree), p);
    const Variant v(VariantList{Variant(p), "x", qint64(-3), Variant()});
    // Checked before the rewriting so that a failure of the next line alone points to the layout
    // and not to the values.
    EXPECT_EQ(decodeVariant(encodeVariant(v)), v);
    EXPECT_EQ(decodeVariant(rewrittenByQt(encodeVariant(v))), v);
}

TEST(PacketCodec, ReaderTakesAnyMemberOrderAndIgnoresUnknownKeys)
{
    // The rows come before the fields, so their types are not yet known when they are met. Unknown
    // keys appear both in the packet ("extra", with nested content) and in a field ("future"), and
    // both must be passed over.
    const QByteArray json = R"( { "rows" : [ ["a\u00e7\u00e3o \ud83d\ude42", 1.5e2, null] ],
        "extra": {"x": [1, 2, {"y": null}]},
        "fields": [ {"type": "string", "name": "S", "future": true}, {"name": "N", "type": "integer"},
                    {"name": "B", "type": "boolean"} ] } )";
    const DataPacket p = decodePacket(json);
    // Fatal, because the lines below index row 0.
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.rows[0][0], Variant(QString::fromUtf8("ação 🙂")));
    // An integer is judged by its value and not its spelling: 1.5e2 is 150 and is taken, while 1.5
    // is refused in the malformed cases.
    EXPECT_EQ(p.rows[0][1], Variant(qint64(150)));
    EXPECT_TRUE(p.rows[0][2].isNull());
    EXPECT_EQ(decodeVariant(R"({"value": 5, "type": "integer"})"), Variant(qint64(5)));
}

TEST(PacketCodec, ObjectMembersAsRawTexts)
{
    const QByteArray body = R"({"result": {"type":"integer","value":7}, "refs": [ ], "n": "t"})";
    const auto members = jsonObjectMembers(body);
    ASSERT_EQ(members.size(), 3);
    EXPECT_EQ(members[0].first, "result");
    // A member's raw text is a complete document of its own, so it can go straight to
    // decodeVariant.
    EXPECT_EQ(decodeVariant(members[0].second), Variant(qint64(7)));
    // Blanks inside the value are kept as written, while the one between the colon and the value
    // is left out.
    EXPECT_EQ(members[1].second, QByteArrayView("[ ]"));
    EXPECT_THROW(jsonObjectMembers(R"({"a": 1} x)"), PacketError);
    EXPECT_THROW(jsonObjectMembers(R"({"a": })"), PacketError);
}

TEST(PacketCodec, DamagedBytesNeverCrashTheReader)
{
    // Every single-byte change and every cut of a valid document either decodes or raises
    // PacketError; the suite runs this under the sanitizers.
    DataPacket p = everyType();
    // Adds a kinds array, one entry for each of the four rows, so that its bytes are damaged as
    // well.
    p.kinds = {RowKind::Original, RowKind::Modified, RowKind::Inserted, RowKind::Deleted};
    const QByteArray good = encodeVariant(Variant(VariantList{Variant(p), "¤¥ø¿«£"}));
    // Structural characters, pieces of numbers, a blank, a NUL and a byte that cannot occur in
    // UTF-8: each may change how the rest of the document is parsed.
    const char replacements[] = {'"', '\\', '[', ']', '{', '}', ',', ':', '0', '-', 'e', '\xff', '\0', ' '};
    int raised = 0;
    for (qsizetype i = 0; i < good.size(); ++i) {
        for (char c : replacements) {
            QByteArray bad = good;
            bad[i] = c;
            try {
                // The result is ignored because some changes leave a valid document, for instance
                // a blank put over a letter inside a text. An exception of another type is not
                // caught and fails the test.
                decodeVariant(bad);
            } catch (const PacketError &) {
                ++raised;
            }
        }
        try {
            // The longest cut still lacks the last byte, the closing brace of the outer value, so
            // unlike a replaced byte a cut must raise every time.
            decodeVariant(good.left(i));
            ADD_FAILURE() << "a cut document decoded at " << i;
        } catch (const PacketError &) {
        }
    }
    // Guards against a loop that proves nothing; it counts replacements only, not cuts.
    EXPECT_GT(raised, 0);
}

TEST(PacketCodec, WrongValuesNameTheWantedTypeAsConversionsDo)
{
    struct Case
    {
        QByteArray bytes;
        Variant::Type wanted;
        const char *field; // nullptr for a tagged value
    };
    // These are valid JSON with a value that does not fit its type. There is no lenient
    // conversion: 0 is not a boolean, "1" is not a float, and 30 February is not a date.
    const Case cases[] = {
        {R"({"fields":[{"name":"A","type":"string"}],"rows":[[1]]})", Variant::Type::String, "A"},
        {R"({"fields":[{"name":"QT","type":"integer"}],"rows":[[1.5]]})", Variant::Type::Integer, "QT"},
        {R"({"fields":[{"name":"VL","type":"float"}],"rows":[["1"]]})", Variant::Type::Double, "VL"},
        {R"({"fields":[{"name":"DT","type":"datetime"}],"rows":[["ontem"]]})", Variant::Type::DateTime, "DT"},
        {R"({"fields":[{"name":"ID","type":"boolean"}],"rows":[[0]]})", Variant::Type::Boolean, "ID"},
        {R"({"type":"double","value":"x"})", Variant::Type::Double, nullptr},
        {R"({"type":"datetime","value":"2026-02-30"})", Variant::Type::DateTime, nullptr},
        {R"({"type":"array","value":{}})", Variant::Type::Array, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.constData());
        // With a field, the message names it and the wanted type; a tagged value has no field, so
        // only the type is named. The type's name comes from Variant::typeName, so renaming a type
        // there does not break this test.
        const QString want = c.field ? QStringLiteral("o campo %1 espera %2.")
                                           .arg(QLatin1String(c.field), Variant::typeName(c.wanted))
                                     : QStringLiteral("esperado %1.").arg(Variant::typeName(c.wanted));
        try {
            if (c.field)
                decodePacket(c.bytes);
            else
                decodeVariant(c.bytes);
            ADD_FAILURE() << "decoded without error";
        } catch (const PacketError &e) {
            // Only the end is compared, which leaves the opening words free here.
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(want)) << e.what();
        }
    }
}

TEST(PacketCodec, MalformedVariantsRaiseAClearError)
{
    // The tag decides what the value must be: a packet needs an object, and an array needs tagged
    // items, so [1] is refused though it is a JSON array. A missing or unknown tag is refused as
    // well.
    const char *cases[] = {
        R"([])",
        R"({"value":1})",
        R"({"type":"integer","value":"1"})",
        R"({"type":"integer","value":1e300})",
        R"({"type":"double","value":"x"})",
        R"({"type":"boolean","value":0})",
        R"({"type":"datetime","value":"ontem"})",
        R"({"type":"packet","value":[]})",
        R"({"type":"array","value":{}})",
        R"({"type":"array","value":[1]})",
        R"({"type":"object"})",
    };
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        EXPECT_THROW(decodeVariant(c), PacketError);
        // The same fault must be found when the text is indented and its members are sorted.
        EXPECT_THROW(decodeVariant(rewrittenByQt(c)), PacketError);
    }
}

// Values read in place (type first) and values read after their type (value first) give the same
// result at every nesting level; texts that are only skipped are still checked.
TEST(PacketCodec, NestedValuesInEitherMemberOrder)
{
    const Variant want(VariantList{Variant(qint64(1)),
                                   Variant(VariantList{Variant(QStringLiteral("a\"b")), Variant()}),
                                   Variant(QStringLiteral("ç"))});
    // All three spell the same list. In the second, the null carries a value of 7, which must not
    // turn it into a number; in the third, unknown members surround the type, one of them with an
    // escaped quote in its key.
    const char *same[] = {
        R"({"type":"array","value":[{"type":"integer","value":1},{"type":"array","value":[{"type":"string","value":"a\"b"},{"type":"null"}]},{"type":"string","value":"ç"}]})",
        R"({"value":[{"value":1,"type":"integer"},{"value":[{"value":"a\"b","type":"string"},{"type":"null","value":7}],"type":"array"},{"type":"string","value":"ç"}],"type":"array"})",
        R"({"x":"\u00e7\n","type":"array","y":{"k\"":["é",1]},"value":[{"type":"integer","value":1},{"value":[{"type":"string","value":"a\"b"},{"type":"null"}],"type":"array"},{"value":"ç","type":"string"}]})",
    };
    for (const char *c : same) {
        SCOPED_TRACE(c);
        EXPECT_EQ(decodeVariant(c), want);
    }
    // The first entries are ordinary literals because they need raw bytes such as FF in the text;
    // the raw literals keep their backslashes and quotes for the JSON reader.
    const char *bad[] = {
        "{\"x\":\"\xff\",\"type\":\"null\"}",        // not UTF-8 in a skipped text
        "{\"type\":\"null\",\"value\":\"\xc3\"}",    // cut UTF-8 in a skipped value
        "{\"x\":\"a\x01\",\"type\":\"null\"}",       // control character in a skipped text
        "{\"x\":\"\\q\",\"type\":\"null\"}",         // bad escape in a skipped text
        "{\"x\":{\"\xff\":1},\"type\":\"null\"}",    // not UTF-8 in a skipped key
        "{\"x\":{5:1},\"type\":\"null\"}",           // a key that is not a text
        R"({"x":"open,"type":"null"})",              // a text without its end
        R"({"type":"integer","value":1,"value":2})", // value twice, in place
        R"({"value":1,"value":2,"type":"integer"})", // value twice, before the type
    };
    for (const char *c : bad) {
        SCOPED_TRACE(c);
        EXPECT_THROW(decodeVariant(c), PacketError);
    }
}

} // namespace

// Packets read into columns give the same values as packets read into rows, whatever the layout
// of the document: texts of every kind (Latin-1, wider, escaped, repeated), nulls in every type,
// deltas, rows before fields.
TEST(PacketColumns, SameValuesAsTheRowReader)
{
    DataPacket repeated;
    // B is declared with size 2 yet receives longer texts such as "SUL", and the list comparison
    // at the end expects them back whole: the declared size does not shorten a value.
    repeated.fields = {{"A", FieldType::String, 10}, {"B", FieldType::FixedString, 2}};
    const char *const cycle[] = {"SUL", "NOR", "SUL", "", "sul", "São", "NOR", "a\"b", "a\"b", "€ 5"};
    for (int i = 0; i < 50; ++i)
        repeated.rows.append({QString::fromUtf8(cycle[i % 10]), QString::fromUtf8(cycle[(i * 7) % 10])});
    repeated.rows.append({Variant(), "NA"});
    DataPacket delta;
    delta.fields = {{"K", FieldType::String, 4}, {"N", FieldType::Integer}};
    delta.rows = {{"a", qint64(1)}, {"b", qint64(2)}, {"c", Variant()}};
    delta.kinds = {RowKind::Original, RowKind::Modified, RowKind::Inserted};
    DataPacket empty;
    // Fields without rows must still give a packet held in columns, with its field list kept.
    empty.fields = {{"X", FieldType::Float}};
    // Brackets, quotes and backslashes inside texts do not change how many rows there are.
    DataPacket brackets;
    brackets.fields = {{"A", FieldType::Memo}, {"B", FieldType::String, 5}};
    // The second row's "a\\" ends in a backslash, which is doubled on the wire just before the
    // closing quote. A scan that took that quote as escaped would run into the next text and
    // miscount the rows.
    brackets.rows = {{"[", "]]"}, {"a\\", "\\\""}, {"x\"][\"", "[[["}, {"\\", "]"}};
    const struct
    {
        const char *name;
        QByteArray packet; // the packet document, tagged below
    } cases[] = {
        {"every type", encodePacket(everyType())},
        {"rewritten", rewrittenByQt(encodePacket(everyType()))},
        {"repeated texts", encodePacket(repeated)},
        {"delta", encodePacket(delta)},
        {"no rows", encodePacket(empty)},
        {"brackets in texts", encodePacket(brackets)},
        {"rows first", R"({"rows":[["a\u00e7\u00e3o", 1.5e2, null, "2024-02-29 12:30"]],
           "fields":[{"name":"S","type":"string"},{"name":"N","type":"integer"},{"name":"B","type":"boolean"},
                     {"name":"D","type":"datetime"}]})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray tagged = R"({"type":"packet","value":)" + c.packet + "}";
        const Variant v = decodeVariantColumns(tagged);
        ASSERT_TRUE(v.isPacket());
        // Equal values alone would not show which reader ran; non-null columns show that the
        // packet was not simply built as rows.
        EXPECT_NE(v.packetColumns(), nullptr);
        // toPacket() turns the columns back into rows, and the row reader's result is the
        // reference. It would throw on a refusal, so the date "2024-02-29 12:30", with a blank and
        // no seconds, must be accepted by both.
        EXPECT_EQ(v.toPacket(), decodePacket(c.packet));
        // Also requires equality to work between a packet held in columns and one held in rows.
        EXPECT_EQ(v, decodeVariant(tagged));
        EXPECT_EQ(decodeVariant(encodeVariant(v)), v); // written again from its columns
    }
    // Inside arrays, as GetPedColeta answers its six packets.
    const Variant list(VariantList{Variant(repeated), Variant(delta), "x"});
    const Variant back = decodeVariantColumns(encodeVariant(list));
    ASSERT_EQ(back.arraySize(), 3);
    EXPECT_NE(back[0].packetColumns(), nullptr);
    // Compares with the original values and not with the row reader, so a mistake shared by both
    // readers would show.
    EXPECT_EQ(back, list);
}

// The client's one-pass reading of a reply takes the usual answer and hands everything else back
// to the strict reader, which names the fault.
TEST(PacketColumns, ReplyBodyReadInOnePass)
{
    DataPacket p;
    p.fields = {{"A", FieldType::String, 4}};
    p.rows = {{"x"}, {"y"}};
    const QByteArray packet = encodeVariant(Variant(p));
    {
        ReplyValues r;
        // The second ref gives its value before its index, and "extra" is unknown; neither may
        // make the reader give up on the reply.
        ASSERT_TRUE(readReplyBody(R"({"result":)" + packet +
                                      R"(,"refs":[{"index":6,"value":{"type":"string","value":"S"}},
                                                  {"value":{"type":"null"},"index":0}], "extra": [1]})",
                                  r));
        EXPECT_EQ(r.result, Variant(p));
        EXPECT_NE(r.result.packetColumns(), nullptr);
        ASSERT_EQ(r.refs.size(), 2);
        // The refs stay in the order they were sent, 6 before 0, and are not sorted by index.
        EXPECT_EQ(r.refs[0].first, 6);
        EXPECT_EQ(r.refs[0].second, Variant("S"));
        EXPECT_EQ(r.refs[1].first, 0);
        EXPECT_TRUE(r.refs[1].second.isNull());
    }
    // These bodies are well-formed JSON that is not the usual answer, so the reader must return
    // false without throwing, even where a valid result was already read before the bad ref.
    const struct
    {
        const char *name;
        QByteArray body;
    } others[] = {
        {"error body", R"({"error":{"code":"regra","message":"Não pode."}})"},
        {"no result", R"({"refs":[]})"},
        {"repeated result", R"({"result":{"type":"null"},"result":{"type":"null"}})"},
        {"index out of range",
         R"({"result":{"type":"null"},"refs":[{"index":10001,"value":{"type":"null"}}]})"},
        {"index not integral",
         R"({"result":{"type":"null"},"refs":[{"index":1.5,"value":{"type":"null"}}]})"},
        {"ref without value", R"({"result":{"type":"null"},"refs":[{"index":1}]})"},
        {"not an object", R"([1])"},
    };
    for (const auto &c : others) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so nothing read from one body is carried into the next.
        ReplyValues r;
        EXPECT_FALSE(readReplyBody(c.body, r));
    }
    ReplyValues r;
    // Without its last four bytes the packet is left open, and the added brace cannot close every
    // level. That is broken text, so it raises instead of returning false.
    EXPECT_THROW(readReplyBody(R"({"result":)" + packet.left(packet.size() - 4) + "}", r), PacketError);
    // The result itself is complete here; the reader must still look past the closing brace and
    // refuse what follows.
    EXPECT_THROW(readReplyBody(R"({"result":{"type":"null"}} x)", r), PacketError);
}
