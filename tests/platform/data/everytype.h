#pragma once
// A packet with a field of every type and the values that try the wire form most: accented
// texts and the separators of encoded values, escapes, characters outside the BMP, nulls, the
// integer and double limits, the empty date.
#include "core/packet.h"

namespace sup::test {

inline DataPacket everyType()
{
    DataPacket p;
    p.fields = {{"S", FieldType::String, 40, true},
                {"F", FieldType::FixedString, 2},
                {"I", FieldType::Integer},
                {"R", FieldType::Float},
                {"D", FieldType::DateTime},
                {"B", FieldType::Boolean},
                {"M", FieldType::Memo}};
    p.rows = {
        {"Açúcar ¤¤ União ¥¥ ø ¿ « £", "SA", qint64(-9007199254740991), -1234.56789,
         DateTime::fromDate(2024, 2, 29).addDays(0.5), true, "linha 1\r\nlinha 2\t\"aspas\" \\ barra"},
        {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant()},
        {"", "  ", qint64(0), 0.1, DateTime(), false, QString::fromUtf8("日本 🙂")},
        {"x", "NN", qint64(9007199254740991), 1e-300, DateTime::fromDate(1899, 12, 30), false, "m"},
    };
    return p;
}

} // namespace sup::test
