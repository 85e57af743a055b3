// Writing the wire form: the one writer every encoder and the server's reply body go through.
#include "data/jsonescape.h"
#include "data/packetcodec_p.h"
#include "data/wirewriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace sup {

namespace {

using codec::bad;
using codec::kMaxDepth;

// Written where the sink's pointer stands: room for the worst case first, then plain pointer
// writes, so the loops below cost no call per byte.

// UTF-16 to UTF-8 with JSON escapes. A lone surrogate becomes U+FFFD, as Qt's own conversion
// does.
inline void writeText(WireSink &out, QStringView s)
{
    char *w = out.room(size_t(s.size()) * 6 + 2);
    *w++ = '"';
    const char16_t *p = s.utf16();
    const char16_t *end = p + s.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *w++ = char(c);
                continue;
            }
            w = jsonEscapeAscii(w, static_cast<unsigned char>(c));
            continue;
        }
        // The p < end test has to come before *p is read, as a high surrogate may be the last
        // unit. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        // Example: U+00E9 takes the two-byte form, 0xC0 | 3 = C3 and then 0x80 | 0x29 = A9.
        if (c < 0x800) {
            *w++ = char(0xC0 | (c >> 6));
            *w++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *w++ = char(0xE0 | (c >> 12));
            *w++ = char(0x80 | ((c >> 6) & 0x3F));
            *w++ = char(0x80 | (c & 0x3F));
        } else {
            *w++ = char(0xF0 | (c >> 18));
            *w++ = char(0x80 | ((c >> 12) & 0x3F));
            *w++ = char(0x80 | ((c >> 6) & 0x3F));
            *w++ = char(0x80 | (c & 0x3F));
        }
    }
    *w++ = '"';
    out.commit(w);
}

// Length of the UTF-8 sequence that starts at p (within n bytes), 0 when it is not valid UTF-8
// (overlong forms, surrogates and values above U+10FFFF included).
inline int sequenceLength(const unsigned char *p, size_t n)
{
    const unsigned char c = p[0];
    // The index is tested before the byte is read, so a sequence cut off by the end of the text
    // counts as invalid instead of reading past it.
    auto cont = [&](size_t i) { return i < n && (p[i] & 0xC0) == 0x80; };
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    // They and stray continuation bytes (80 to BF) fall through to the final 0.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        // E0 followed by a byte below A0 would encode a value under 0x800, which is overlong. ED
        // followed by A0 or more would encode D800 to DFFF, the surrogates.
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        // F0 followed by a byte below 90 would encode a value under 0x10000, and F4 followed by 90
        // or more would start at 0x110000, past the last code point.
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

// UTF-8 text as writeText() writes its UTF-16 form, cut to maxUnits UTF-16 units when above 0;
// false, with nothing written, when the bytes are not valid UTF-8.
inline bool writeUtf8Text(WireSink &out, std::string_view utf8, int maxUnits)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    // The bytes written here count only once commit() is called at the end, so returning false
    // halfway leaves the sink's content as it was.
    char *w = out.room(utf8.size() * 6 + 2);
    *w++ = '"';
    qsizetype units = 0;
    const qsizetype limit = maxUnits > 0 ? maxUnits : std::numeric_limits<qsizetype>::max();
    // Bytes behind the cut are not looked at, so only the part that is kept has to be valid UTF-8.
    while (p < end && units < limit) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\')
                *w++ = char(c);
            else
                w = jsonEscapeAscii(w, c);
            ++p;
            ++units;
            continue;
        }
        const int n = sequenceLength(p, size_t(end - p));
        if (n == 0)
            return false; // the caller reads it as Qt does, with replacement characters
        if (n == 4 && units + 1 == limit) {
            // A field cut between the halves of a surrogate pair keeps the lone first half,
            // which writeText() writes as U+FFFD.
            *w++ = char(0xEF);
            *w++ = char(0xBF);
            *w++ = char(0xBD);
            // Example: with maxUnits 3, "ab" and a four-byte character arrive here with units at
            // 2. Only one unit is left, so the character becomes U+FFFD and the text ends.
            ++units;
            break;
        }
        // A valid multi-byte sequence needs no JSON escape and is copied as it is. Four bytes
        // stand for a surrogate pair and so count as two units, the others as one.
        std::memcpy(w, p, size_t(n));
        w += n;
        p += n;
        units += n == 4 ? 2 : 1;
    }
    *w++ = '"';
    out.commit(w);
    return true;
}

inline void writeInteger(WireSink &out, qint64 v)
{
    // The longest qint64, -9223372036854775808, has 20 characters, so to_chars() cannot run out of
    // room and its error code is not looked at.
    char *w = out.room(24);
    out.commit(std::to_chars(w, w + 24, v).ptr);
}

// The shortest text that reads back to the same double.
inline void writeReal(WireSink &out, double v)
{
    // JSON has no form for NaN or infinity, and to_chars() would write them as words.
    if (!std::isfinite(v))
        bad(QStringLiteral("número não finito"));
    // The shortest form of a double needs at most 24 characters. It may be an exponent form:
    // 100000.0 is written as 1e+05, which is still a JSON number.
    char *w = out.room(32);
    out.commit(std::to_chars(w, w + 32, v).ptr);
}

inline void writeDateTime(WireSink &out, DateTime v)
{
    char *w = out.room(DateTime::kIsoMaxLength + 2);
    *w++ = '"';
    // writeIso() returns the number of characters written, which puts the closing quote right
    // behind them.
    w += v.writeIso(w);
    *w++ = '"';
    out.commit(w);
}

inline void writeBoolean(WireSink &out, bool v)
{
    out.append(v ? std::string_view("true") : std::string_view("false"));
}

inline void writeCell(WireSink &out, const Variant &v, FieldType type)
{
    // Tested before the type, so a null in a String field goes out as null and not as quoted text.
    if (v.isNull()) {
        out.append(std::string_view("null"));
        return;
    }
    // The field's type decides the form, not the type the value has: an integer held in a String
    // field goes out in quotes. A new FieldType needs a case here, because nothing after the
    // switch writes and the row would be left with an empty place between commas.
    switch (type) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        writeText(out, v.toString());
        return;
    case FieldType::Integer:
        writeInteger(out, v.toInt());
        return;
    case FieldType::Float:
        writeReal(out, v.toDouble());
        return;
    case FieldType::DateTime:
        writeDateTime(out, v.toDateTime());
        return;
    case FieldType::Boolean:
        writeBoolean(out, v.toBool());
        return;
    }
}

// A packet object up to the opening bracket of its rows.
void writePacketHead(WireSink &out, const QList<FieldDef> &fields)
{
    // The rows bracket and the object are left open: writePacket() and WireWriter::endPacket()
    // each write the closing part.
    out.append(std::string_view("{\"fields\":["));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields.at(i);
        if (i)
            out.append(',');
        out.append(std::string_view("{\"name\":"));
        writeText(out, f.name);
        out.append(std::string_view(",\"type\":\""));
        // The temporary std::string lives until the end of this statement, and append() has copied
        // it by then. The name is not escaped, so type names must need no escaping.
        out.append(std::string_view(fieldTypeName(f.type).toStdString()));
        out.append('"');
        if (f.size > 0) {
            out.append(std::string_view(",\"size\":"));
            writeInteger(out, f.size);
        }
        if (f.required)
            out.append(std::string_view(",\"required\":true"));
        out.append('}');
    }
    out.append(std::string_view("],\"rows\":["));
}

void writePacket(WireSink &out, const DataPacket &p)
{
    // Kinds go out as a separate array matched to the rows by position, so the two counts must
    // agree. The check comes before the first byte is written.
    if (p.isDelta() && p.kinds.size() != p.rows.size())
        bad(QStringLiteral("tipos de linha não correspondem às linhas"));
    writePacketHead(out, p.fields);
    const qsizetype width = p.fields.size();
    for (qsizetype r = 0; r < p.rows.size(); ++r) {
        const QList<Variant> &row = p.rows.at(r);
        // A row of the wrong width is found only when its turn comes: the head and the rows before
        // it are already in the sink when this raises.
        if (row.size() != width)
            bad(QStringLiteral("linha com %1 valores para %2 campos").arg(row.size()).arg(width));
        if (r)
            out.append(',');
        out.append('[');
        for (qsizetype c = 0; c < width; ++c) {
            if (c)
                out.append(',');
            writeCell(out, row.at(c), p.fields.at(c).type);
        }
        out.append(']');
    }
    out.append(']');
    if (p.isDelta()) {
        out.append(std::string_view(",\"kinds\":["));
        for (qsizetype k = 0; k < p.kinds.size(); ++k) {
            if (k)
                out.append(',');
            out.append('"');
            out.append(std::string_view(rowKindName(p.kinds.at(k)).toStdString()));
            out.append('"');
        }
        out.append(']');
    }
    out.append('}');
}

void writeVariant(WireSink &out, const Variant &v, int depth)
{
    // Counting starts at 0 for the outermost value and grows by one per enclosing array, so a
    // value at depth kMaxDepth itself is still accepted.
    if (depth > kMaxDepth)
        codec::tooDeep();
    switch (v.type()) {
    case Variant::Type::Null:
        // This literal already holds its closing brace, hence the return. The other cases break to
        // the shared brace after the switch.
        out.append(std::string_view("{\"type\":\"null\"}"));
        return;
    case Variant::Type::String:
        out.append(std::string_view("{\"type\":\"string\",\"value\":"));
        writeText(out, v.toString());
        break;
    case Variant::Type::Integer:
        out.append(std::string_view("{\"type\":\"integer\",\"value\":"));
        writeInteger(out, v.toInt());
        break;
    case Variant::Type::Double:
        out.append(std::string_view("{\"type\":\"double\",\"value\":"));
        writeReal(out, v.toDouble());
        break;
    case Variant::Type::Boolean:
        out.append(std::string_view("{\"type\":\"boolean\",\"value\":"));
        writeBoolean(out, v.toBool());
        break;
    case Variant::Type::DateTime:
        out.append(std::string_view("{\"type\":\"datetime\",\"value\":"));
        writeDateTime(out, v.toDateTime());
        break;
    case Variant::Type::Packet:
        out.append(std::string_view("{\"type\":\"packet\",\"value\":"));
        // No depth is passed on: cells are written by field type through writeCell(), which does
        // not come back here.
        writePacket(out, v.toPacket());
        break;
    case Variant::Type::Array: {
        out.append(std::string_view("{\"type\":\"array\",\"value\":["));
        const VariantList &a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (i)
                out.append(',');
            writeVariant(out, a.at(i), depth + 1);
        }
        out.append(']');
        break;
    }
    }
    out.append('}');
}

} // namespace

// --- sinks ------------------------------------------------------------------------------------

void ByteArraySink::makeRoom(size_t n)
{
    // Grown without zero-filling, to twice the room or at least what is asked and a bit more.
    const size_t size = m_data ? size_t(m_put - m_data.get()) : 0;
    const size_t cap = m_data ? size_t(m_limit - m_data.get()) : 0;
    // Example: an empty sink asked for 500 bytes gets 1524. When those are full and 10 more are
    // wanted, doubling wins with 3048 over 2558.
    const size_t grownCap = std::max<size_t>(cap * 2, size + n + 1024);
    auto grown = std::make_unique_for_overwrite<char[]>(grownCap);
    if (size)
        std::memcpy(grown.get(), m_data.get(), size);
    // The old block is freed here, so a pointer taken from room() earlier must not be used after
    // another call that may make room.
    m_data = std::move(grown);
    m_put = m_data.get() + size;
    m_limit = m_data.get() + grownCap;
}

QByteArray ByteArraySink::take() const
{
    // The bytes are copied and the sink keeps its own. A sink that was never written to gives an
    // empty array.
    return QByteArray(m_data.get(), m_data ? qsizetype(m_put - m_data.get()) : 0);
}

// --- the writer -------------------------------------------------------------------------------

void WireWriter::value(const Variant &v)
{
    item();
    writeVariant(m_out, v, 0);
}

// Writes neither tag nor comma and does not count as an item, so inside an open array value() is
// the call to use.
void WireWriter::packet(const DataPacket &p)
{
    writePacket(m_out, p);
}

void WireWriter::item()
{
    if (m_items.isEmpty())
        return;
    // The count is read before it is raised: the first item sees 0 and gets no comma, the second
    // sees 1 and gets one.
    if (m_items.last()++)
        m_out.append(',');
}

void WireWriter::beginArray()
{
    // Must run before the new level is added, so that the array counts as an item of the one
    // around it and not of itself.
    item();
    m_out.append(std::string_view("{\"type\":\"array\",\"value\":["));
    m_items.append(0);
}

void WireWriter::endArray()
{
    // Needs an open beginArray(), as the list must not be empty here.
    m_items.removeLast();
    m_out.append(std::string_view("]}"));
}

void WireWriter::beginPacket(const QList<FieldDef> &fields)
{
    item();
    m_out.append(std::string_view("{\"type\":\"packet\",\"value\":"));
    writePacketHead(m_out, fields);
    m_firstRow = true;
}

void WireWriter::endPacket()
{
    // Closes the rows, the packet object and the tagged value, in that order.
    m_out.append(std::string_view("]}}"));
}

void WireWriter::beginRow()
{
    // The comma goes before a row because the writer cannot know whether another follows, and
    // endRow() may already have let the sink hand over the finished one.
    if (!m_firstRow)
        m_out.append(',');
    m_firstRow = false;
    m_out.append('[');
}

void WireWriter::integerCell(qint64 v)
{
    // Cells are not checked against the fields given to beginPacket(): the caller has to write one
    // per field, in the field's form, with cellSeparator() before each.
    writeInteger(m_out, v);
}

void WireWriter::realCell(double v)
{
    writeReal(m_out, v);
}

void WireWriter::dateTimeCell(DateTime v)
{
    writeDateTime(m_out, v);
}

// After false the cell's place is still open and its separator already written, so the caller has
// to fill it in another way, such as with variantCell().
bool WireWriter::textCell(std::string_view utf8, int maxUnits)
{
    return writeUtf8Text(m_out, utf8, maxUnits);
}

void WireWriter::variantCell(const Variant &v, FieldType type)
{
    writeCell(m_out, v, type);
}

void WireWriter::beginReply()
{
    // Exactly one value has to follow before endReply(), which goes on with a comma.
    m_out.append(std::string_view("{\"result\":"));
}

void WireWriter::endReply(const QList<std::pair<int, Variant>> &refs)
{
    // The list is written even when empty, as "refs":[]. One integer 5 at position 0 gives
    // {"index":0,"value":{"type":"integer","value":5}}.
    m_out.append(std::string_view(",\"refs\":["));
    for (qsizetype i = 0; i < refs.size(); ++i) {
        if (i)
            m_out.append(',');
        m_out.append(std::string_view("{\"index\":"));
        writeInteger(m_out, refs.at(i).first);
        m_out.append(std::string_view(",\"value\":"));
        writeVariant(m_out, refs.at(i).second, 0);
        m_out.append('}');
    }
    m_out.append(std::string_view("]}"));
}

// --- whole documents --------------------------------------------------------------------------

QByteArray encodePacket(const DataPacket &packet)
{
    // The sink is local, so when writing raises, the half-written bytes go with it.
    ByteArraySink out;
    writePacket(out, packet);
    return out.take();
}

QByteArray encodeVariant(const Variant &value)
{
    ByteArraySink out;
    writeVariant(out, value, 0);
    return out.take();
}

// Gives the bare cell without a type tag: an integer 5 is 5 here, while encodeVariant() gives
// {"type":"integer","value":5}.
QByteArray encodeCell(const Variant &value, FieldType type)
{
    ByteArraySink out;
    writeCell(out, value, type);
    return out.take();
}

} // namespace sup
