// Reading the wire form into values and rows of packets, in one pass without a JSON tree.
#include "data/packetcodec_p.h"

namespace sup {

namespace codec {

namespace {

// Per cell: kept inside this file so that the rows loop inlines it.
Variant readCell(Reader &in, FieldType type, const QString &field, Reader::TextCache *cache)
{
    // A null is accepted for a column of any type, before the type is looked at, and becomes an
    // empty Variant.
    if (in.takeNull())
        return Variant();
    switch (type) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        // Tested before reading so that the fault names the field; string() alone would only
        // report malformed JSON at a byte offset.
        if (in.peek() != '"')
            expected(field, Variant::Type::String);
        return in.string(cache);
    case FieldType::Integer:
        return integerCell(in, field);
    case FieldType::Float:
        return floatCell(in, field);
    case FieldType::DateTime:
        return dateTimeCell(in, field);
    case FieldType::Boolean:
        return booleanCell(in, field);
    }
    return Variant();
}

} // namespace

// Keys may come in any order, so the loop only collects them, and what depends on several of them
// (name present, type known, no repeat) is checked after the closing '}'. `before` holds the
// fields already accepted in the same packet. The reader is left just past the object, where
// readPacketInto looks for ',' or ']'.
FieldDef readFieldDef(Reader &in, const QList<FieldDef> &before)
{
    if (in.peek() != '{')
        bad(QStringLiteral("definição de campo inválida"));
    in.expect('{');
    FieldDef d;
    bool haveType = false;
    QString typeName;
    if (!in.take('}')) {
        do {
            const QString key = in.string();
            in.expect(':');
            if (key == QLatin1String("name")) {
                if (in.peek() != '"')
                    bad(QStringLiteral("campo sem nome"));
                d.name = in.string();
            } else if (key == QLatin1String("type")) {
                if (in.peek() != '"')
                    bad(QStringLiteral("tipo de campo inválido"));
                typeName = in.string();
                haveType = true;
            } else if (key == QLatin1String("size")) {
                const char c = in.peek();
                if (c != '-' && (c < '0' || c > '9'))
                    bad(QStringLiteral("tamanho inválido"));
                const Reader::Number n = in.number();
                // Only plain digits pass: 10.0 and 1e2 are not integral and are refused like a
                // negative size. The upper bound keeps the cast to int in range. The name in the
                // message is empty when "size" comes before "name".
                if (!n.integral || n.i < 0 || n.i > 1000000000)
                    bad(QStringLiteral("tamanho inválido no campo %1").arg(d.name));
                d.size = int(n.i);
            } else if (key == QLatin1String("required")) {
                const char c = in.peek();
                if (c != 't' && c != 'f')
                    bad(QStringLiteral("\"required\" deve ser lógico"));
                d.required = in.boolean();
            } else {
                in.skipValue(); // keys of later versions
            }
        } while (in.take(','));
        in.expect('}');
    }
    // A missing "name" and an empty one both end here.
    if (d.name.isEmpty())
        bad(QStringLiteral("campo sem nome"));
    // The type's name is resolved only now, so the message can give the field's name even when
    // "type" came first.
    if (!haveType || !fieldTypeFromName(typeName, d.type))
        bad(QStringLiteral("tipo desconhecido no campo %1").arg(d.name));
    // Names differing only in case count as repeated: "Code" after "CODE" is refused.
    for (const FieldDef &f : before)
        if (f.name.compare(d.name, Qt::CaseInsensitive) == 0)
            bad(QStringLiteral("campo repetido %1").arg(d.name));
    return d;
}

void readRows(Reader &in, DataPacket &p)
{
    const qsizetype width = p.fields.size();
    // One cache per column, because values repeat within a column; a single cache of eight entries
    // for the whole row would be overwritten by the neighbouring columns.
    std::vector<Reader::TextCache> caches(static_cast<size_t>(width));
    QList<Variant> row;
    readRowsWith(
        in, width,
        [&](qsizetype c) {
            // endRow leaves a new list behind, so the space is reserved again at each row's first
            // cell. In a packet without fields this is never called, and each [] still adds an
            // empty row.
            if (c == 0)
                row.reserve(width);
            const FieldDef &f = p.fields.at(c);
            row.append(readCell(in, f.type, f.name, &caches[size_t(c)]));
        },
        [&] {
            p.rows.append(std::move(row));
            // A moved-from list has no guaranteed content, so the next row starts from a new one.
            row = QList<Variant>();
        });
}

// Reads from '{' to its '}' and stops there; whatever may follow the packet is for the caller to
// check.
DataPacket readPacket(Reader &in)
{
    DataPacket p;
    readPacketInto(in, p);
    return p;
}

// The value of a tagged value whose type is known, read where the reader stands.
Variant readTyped(Reader &in, const QString &type, int depth, bool columns)
{
    // Each branch looks at the first character before reading, so a value of the wrong type is
    // reported by type name and not as malformed JSON.
    Variant out;
    const char c = in.peek();
    if (type == QLatin1String("string")) {
        if (c != '"')
            expected(Variant::Type::String);
        out = in.string();
    } else if (type == QLatin1String("integer")) {
        if (c != '-' && (c < '0' || c > '9'))
            expected(Variant::Type::Integer);
        // Whole numbers written otherwise are accepted too: 5.0 and 1e3 give 5 and 1000, while 5.5
        // is refused. Digits too long for 64 bits also arrive here as a double. The 9.2e18 bound
        // lies just under 2^63 (about 9.223e18), so the cast cannot overflow.
        const Reader::Number n = in.number();
        if (n.integral)
            out = n.i;
        else if (n.d == std::trunc(n.d) && std::fabs(n.d) < 9.2e18)
            out = static_cast<qint64>(n.d);
        else
            expected(Variant::Type::Integer);
    } else if (type == QLatin1String("double")) {
        if (c != '-' && (c < '0' || c > '9'))
            expected(Variant::Type::Double);
        const Reader::Number n = in.number();
        // Both sides are double, so a 5 on the wire still gives a Double value and not an Integer.
        out = n.integral ? double(n.i) : n.d;
    } else if (type == QLatin1String("boolean")) {
        if (c != 't' && c != 'f')
            expected(Variant::Type::Boolean);
        out = in.boolean();
    } else if (type == QLatin1String("datetime")) {
        DateTime d;
        if (c != '"' || !DateTime::fromIso(in.string(), d))
            expected(Variant::Type::DateTime);
        out = d;
    } else if (type == QLatin1String("packet")) {
        out = columns ? readPacketColumns(in) : Variant(readPacket(in));
    } else if (type == QLatin1String("array")) {
        if (c != '[')
            expected(Variant::Type::Array);
        // Only the outermost array, read into columns, is split. remainingWhole() gives 0 while
        // bytes still arrive, so such an array is read in place below. The size counts everything
        // left in the text, not just this array. The '[' must still be unread here, since the scan
        // for items starts on it.
        if (columns && depth == 0 && in.remainingWhole() >= kSplitFrom) {
            out = readArrayBeside(in, depth);
            return out;
        }
        in.expect('[');
        VariantList list;
        if (!in.take(']')) {
            do
                list.append(readVariant(in, depth + 1, columns));
            while (in.take(','));
            in.expect(']');
        }
        out = std::move(list);
    } else {
        // The name comes from the input, so only its first 20 characters go into the message.
        bad(QStringLiteral("tipo de valor desconhecido \"%1\"").arg(type.left(20)));
    }
    return out;
}

// The writer puts "type" before "value", so the value is read in place, in the one pass over
// the text; a value met before its type is skipped and read again once the type is known.
Variant readVariant(Reader &in, int depth, bool columns)
{
    // The outermost value has depth 0 and each array adds one, so this check bounds the recursion
    // between readVariant and readTyped.
    if (depth > kMaxDepth)
        tooDeep();
    if (in.peek() != '{')
        bad(QStringLiteral("valor sem tipo"));
    in.expect('{');
    QString type;
    bool haveType = false, haveValue = false;
    const char *valueAt = nullptr; // a value met before the type
    Variant out;
    if (!in.take('}')) {
        do {
            const QString key = in.string();
            in.expect(':');
            if (key == QLatin1String("type")) {
                if (haveType || in.peek() != '"')
                    bad(QStringLiteral("valor sem tipo"));
                type = in.string();
                haveType = true;
            } else if (key == QLatin1String("value")) {
                if (haveValue)
                    bad(QStringLiteral("\"value\" repetido"));
                haveValue = true;
                // With type "null" the value is skipped whatever it is: {"type":"null","value":5}
                // gives an empty Variant, but the 5 must still be valid JSON.
                if (haveType && type != QLatin1String("null")) {
                    out = readTyped(in, type, depth, columns);
                } else {
                    // Moves past blanks, so that valueAt is the value's first byte.
                    in.peek();
                    valueAt = in.pos();
                    in.skipValue();
                }
            } else {
                in.skipValue();
            }
        } while (in.take(','));
        in.expect('}');
    }
    if (!haveType)
        bad(QStringLiteral("valor sem tipo"));
    // Comes before the check for "value", which a null may leave out.
    if (type == QLatin1String("null"))
        return Variant();
    if (!haveValue)
        bad(QStringLiteral("valor do tipo \"%1\" sem \"value\"").arg(type.left(20)));
    // In {"value":5,"type":"integer"} the 5 was only skipped. The reader goes back to it, reads it
    // as an integer, then returns to just past the '}' so that the caller continues after the
    // whole object.
    if (valueAt) {
        const char *after = in.pos();
        in.seek(valueAt);
        out = readTyped(in, type, depth, columns);
        in.seek(after);
    }
    return out;
}

void finish(Reader &in)
{
    if (!in.atEnd())
        in.fail(QStringLiteral("conteúdo após o fim"));
}

// Returns false when the body does not have the shape of a successful reply, but malformed JSON or
// a bad tagged value still throws PacketError. "refs" is optional and "result" is not. `out` is
// filled along the way, so after false or an exception it may hold part of a reply.
bool readReply(Reader &in, ReplyValues &out)
{
    if (in.peek() != '{')
        return false;
    in.expect('{');
    bool haveResult = false, haveRefs = false;
    if (!in.take('}')) {
        do {
            const QString key = in.string();
            in.expect(':');
            if (key == QLatin1String("result")) {
                if (haveResult)
                    return false;
                haveResult = true;
                out.result = readVariant(in, 0, true);
            } else if (key == QLatin1String("refs")) {
                if (haveRefs || in.peek() != '[')
                    return false;
                haveRefs = true;
                in.expect('[');
                if (!in.take(']')) {
                    do {
                        if (in.peek() != '{')
                            return false;
                        in.expect('{');
                        // -1 means no index met yet; it also lets the check below refuse a second
                        // "index" in the same item.
                        int index = -1;
                        bool haveValue = false;
                        Variant value;
                        if (!in.take('}')) {
                            do {
                                const QString k = in.string();
                                in.expect(':');
                                if (k == QLatin1String("index")) {
                                    const char c = in.peek();
                                    if (index >= 0 || (c != '-' && (c < '0' || c > '9')))
                                        return false;
                                    const Reader::Number n = in.number();
                                    if (!n.integral || n.i < 0 || n.i > 10000)
                                        return false;
                                    index = int(n.i);
                                } else if (k == QLatin1String("value")) {
                                    if (haveValue)
                                        return false;
                                    value = readVariant(in, 0, true);
                                    haveValue = true;
                                } else {
                                    in.skipValue();
                                }
                            } while (in.take(','));
                            in.expect('}');
                        }
                        if (index < 0 || !haveValue)
                            return false;
                        // Kept in the order of the text; two items with the same index are both
                        // added.
                        out.refs.append({index, std::move(value)});
                    } while (in.take(','));
                    in.expect(']');
                }
            } else if (key == QLatin1String("error")) {
                // The key alone decides, whatever its value, even after a "result" was read.
                return false;
            } else {
                in.skipValue();
            }
        } while (in.take(','));
        in.expect('}');
    }
    // Content after the closing '}' throws here, even when "result" is missing.
    finish(in);
    return haveResult;
}

} // namespace codec

using namespace codec;

DataPacket decodePacket(QByteArrayView bytes)
{
    Reader in(bytes);
    DataPacket p = readPacket(in);
    finish(in);
    return p;
}

// Packets come out as rows of values, and arrays are read here in sequence whatever their size.
Variant decodeVariant(QByteArrayView bytes)
{
    Reader in(bytes);
    Variant v = readVariant(in, 0);
    finish(in);
    return v;
}

// As decodeVariant, but packets become column tables. The bytes are all here, so an outer array
// with kSplitFrom or more left to read goes to readArrayBeside.
Variant decodeVariantColumns(QByteArrayView bytes)
{
    Reader in(bytes);
    Variant v = readVariant(in, 0, true);
    finish(in);
    return v;
}

// No finish() here: readReply calls it itself before accepting a reply.
bool readReplyBody(QByteArrayView bytes, ReplyValues &out)
{
    Reader in(bytes);
    return readReply(in, out);
}

// Splits an object into its members without decoding the values, though their syntax is checked.
// The views point into `bytes`, which must outlive the list. Repeated keys are all kept, in order.
QList<QPair<QString, QByteArrayView>> jsonObjectMembers(QByteArrayView bytes)
{
    Reader in(bytes);
    if (in.peek() != '{')
        bad(QStringLiteral("esperado um objeto"));
    in.expect('{');
    QList<QPair<QString, QByteArrayView>> out;
    if (!in.take('}')) {
        do {
            const QString key = in.string();
            in.expect(':');
            // Skips blanks first, so {"a": 1 , "b":[2]} gives exactly 1 and [2].
            in.peek();
            const char *start = in.pos();
            in.skipValue();
            out.append({key, QByteArrayView(start, in.pos() - start)});
        } while (in.take(','));
        in.expect('}');
    }
    finish(in);
    return out;
}

} // namespace sup
