#include "data/packetcodec.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace sup;

namespace {

DataPacket everyType()
{
    DataPacket p;
    p.fields = {{"S", FieldType::String, 40, true}, {"F", FieldType::FixedString, 2},
                {"I", FieldType::Integer},          {"R", FieldType::Float},
                {"D", FieldType::DateTime},         {"B", FieldType::Boolean},
                {"M", FieldType::Memo}};
    p.rows = {
        {"Açúcar ¤¤ União ¥¥ ø ¿ « £", "SA", qint64(-9007199254740991), -1234.56789, DateTime::fromDate(2024, 2, 29).addDays(0.5),
         true, "linha 1\r\nlinha 2\t\"aspas\" \\ barra"},
        {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant()},
        {"", "  ", qint64(0), 0.1, DateTime(), false, QString::fromUtf8("日本 🙂")},
        {"x", "NN", qint64(9007199254740991), 1e-300, DateTime::fromDate(1899, 12, 30), false, "m"},
    };
    return p;
}

TEST(PacketCodec, RoundTripOfEveryFieldType)
{
    const DataPacket p = everyType();
    const QByteArray bytes = encodePacket(p);
    EXPECT_EQ(decodePacket(bytes), p);
    // The wire is UTF-8 text: accented letters and the separators travel as themselves.
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("¤¤ União ¥¥ ø ¿ « £").toUtf8()));
}

TEST(PacketCodec, DeltaKindsTravel)
{
    DataPacket p;
    p.fields = {{"K", FieldType::String, 4}};
    p.rows = {{"a"}, {"b"}, {"c"}, {"d"}};
    p.kinds = {RowKind::Original, RowKind::Modified, RowKind::Inserted, RowKind::Deleted};
    EXPECT_EQ(decodePacket(encodePacket(p)), p);
}

TEST(PacketCodec, DatesTravelAsIsoTextToTheMillisecond)
{
    DataPacket p;
    p.fields = {{"D", FieldType::DateTime}};
    const DateTime d = DateTime::fromQDateTime(QDateTime(QDate(2026, 12, 18), QTime(17, 5, 9, 123)));
    p.rows = {{d}};
    const QByteArray bytes = encodePacket(p);
    EXPECT_TRUE(bytes.contains("\"2026-12-18T17:05:09.123\"")) << bytes.constData();
    const DataPacket back = decodePacket(bytes);
    EXPECT_EQ(back.rows[0][0].toDateTime().toQDateTime(), d.toQDateTime());
}

TEST(PacketCodec, VariantsRoundTrip)
{
    const VariantList nested{Variant(), "texto ¿", qint64(7), 2.5, true, DateTime::fromDate(2020, 1, 1),
                             Variant(everyType()), Variant(VariantList{qint64(1), "dois"})};
    const Variant v(nested);
    EXPECT_EQ(variantFromJson(variantToJson(v)), v);
}

TEST(PacketCodec, NonFiniteNumbersAreRefusedOnEncode)
{
    DataPacket p;
    p.fields = {{"R", FieldType::Float}};
    p.rows = {{std::numeric_limits<double>::infinity()}};
    EXPECT_THROW(encodePacket(p), PacketError);
    EXPECT_THROW(variantToJson(Variant(std::nan(""))), PacketError);
}

TEST(PacketCodec, MalformedPacketsRaiseAClearError)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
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
        {"repeated field", R"({"fields":[{"name":"A","type":"string"},{"name":"a","type":"string"}],"rows":[]})"},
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decodePacket(c.bytes);
            ADD_FAILURE() << "decoded without error";
        } catch (const PacketError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Pacote de dados inválido")) << e.what();
        }
    }
}

TEST(PacketCodec, MalformedVariantsRaiseAClearError)
{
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
        const QJsonDocument doc = QJsonDocument::fromJson(c);
        const QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        EXPECT_THROW(variantFromJson(v), PacketError);
    }
}

} // namespace
