#include "rdm/replybody.h"

#include "data/jsonescape.h"
#include "data/packetcodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace sup::rdm {

void ReplyBody::grow(size_t n)
{
    const size_t cap = std::max<size_t>(m_cap * 2, m_end + n + 4096);
    auto grown = std::make_unique_for_overwrite<char[]>(cap);
    if (m_end > m_front)
        std::memcpy(grown.get() + m_front, m_data.get() + m_front, m_end - m_front);
    m_data = std::move(grown);
    m_cap = cap;
}

void ReplyBody::reserve(size_t n)
{
    if (m_begin + n > m_cap)
        grow(m_begin + n - m_end);
}

void ReplyBody::swapBuffer(ReplyBody &other)
{
    std::swap(m_data, other.m_data);
    std::swap(m_cap, other.m_cap);
    std::swap(m_begin, other.m_begin);
    std::swap(m_front, other.m_front);
    std::swap(m_end, other.m_end);
}

void ReplyBody::sendWhileWriting(PieceSink *sink)
{
    m_sink = sink;
    m_pieceBytes = sink ? sink->pieceBytes() : 0;
    if (!sink)
        return;
    // Written on in a buffer of the sink's size from the start, so this one never grows.
    ReplyBody next = sink->fresh();
    next.append(body(), bodySize());
    swapBuffer(next);
}

void ReplyBody::handOver()
{
    ReplyBody piece = m_sink->fresh();
    swapBuffer(piece);
    m_handed += piece.bodySize();
    m_sink->take(std::move(piece));
}

void ReplyBody::prepend(std::string_view head)
{
    if (head.size() <= m_front) {
        if (!m_data)
            room(0);
        m_front -= head.size();
        std::memcpy(m_data.get() + m_front, head.data(), head.size());
        return;
    }
    // A head longer than the room: the one case that moves the body.
    ReplyBody moved;
    moved.append(head);
    moved.append(data(), size());
    moved.m_begin = moved.m_front + head.size() + (m_begin - m_front);
    swapBuffer(moved);
}

namespace {

// Length of the UTF-8 sequence that starts at p (within n bytes), 0 when it is not valid UTF-8
// (overlong forms, surrogates and values above U+10FFFF included).
int sequenceLength(const unsigned char *p, size_t n)
{
    const unsigned char c = p[0];
    auto cont = [&](size_t i) { return i < n && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}
} // namespace

bool ValueWriter::textCell(std::string_view utf8, int maxUnits)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    char *const start = m_out.room(utf8.size() * 6 + 2);
    char *w = start;
    *w++ = '"';
    qsizetype units = 0;
    const qsizetype limit = maxUnits > 0 ? maxUnits : std::numeric_limits<qsizetype>::max();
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
            // which the codec writes as U+FFFD.
            *w++ = char(0xEF);
            *w++ = char(0xBF);
            *w++ = char(0xBD);
            ++units;
            break;
        }
        std::memcpy(w, p, size_t(n));
        w += n;
        p += n;
        units += n == 4 ? 2 : 1;
    }
    *w++ = '"';
    m_out.commit(w);
    return true;
}

void ValueWriter::integerCell(qint64 v)
{
    char *w = m_out.room(24);
    m_out.commit(std::to_chars(w, w + 24, v).ptr);
}

void ValueWriter::realCell(double v)
{
    if (!std::isfinite(v))
        throw PacketError("Pacote de dados inválido: número não finito.");
    char *w = m_out.room(32);
    m_out.commit(std::to_chars(w, w + 32, v).ptr);
}

void ValueWriter::dateTimeCell(DateTime v)
{
    char *w = m_out.room(DateTime::kIsoMaxLength + 2);
    *w++ = '"';
    w += v.writeIso(w);
    *w++ = '"';
    m_out.commit(w);
}

void ValueWriter::variantCell(const Variant &v, FieldType type)
{
    m_out.append(QByteArrayView(encodeCell(v, type)));
}

void ValueWriter::item()
{
    if (m_first.isEmpty())
        return;
    if (!m_first.last())
        m_out.append(',');
    m_first.last() = false;
}

void ValueWriter::beginArray()
{
    item();
    m_out.append(std::string_view("{\"type\":\"array\",\"value\":["));
    m_first.append(true);
}

void ValueWriter::endArray()
{
    m_first.removeLast();
    m_out.append(std::string_view("]}"));
}

void ValueWriter::value(const Variant &v)
{
    item();
    m_out.append(QByteArrayView(encodeVariant(v)));
}

void ValueWriter::beginPacket(const QList<FieldDef> &fields)
{
    item();
    // The codec's own head of a packet with these fields and no rows, without its closing "]}".
    DataPacket empty;
    empty.fields = fields;
    const QByteArray head = encodePacket(empty);
    m_out.append(std::string_view("{\"type\":\"packet\",\"value\":"));
    m_out.append(QByteArrayView(head).chopped(2));
    m_firstRow = true;
}

void ValueWriter::endPacket()
{
    m_out.append(std::string_view("]}}"));
}

void ValueWriter::beginRow()
{
    if (!m_firstRow)
        m_out.append(',');
    m_firstRow = false;
    m_out.append('[');
}

} // namespace sup::rdm
