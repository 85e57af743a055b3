#pragma once
// The body of a reply written once, in place: methods that answer with big packets write their
// values straight into it (ValueWriter), the dispatcher wraps it as the call reply, and the HTTP
// front puts the status line and headers into the room kept in front of it, so the bytes that
// leave the socket are the ones the method wrote, never copied into a second body. A big body
// can leave while it is written: at row ends it goes in pieces to a PieceSink, each piece its
// own buffer with the same room in front (for the chunk's size line).
#include "core/packet.h"
#include "core/variant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstring>
#include <memory>
#include <string_view>

namespace sup::rdm {

class ReplyBody;

// Takes the pieces of a body that is sent while it is written (ReplyBody::sendWhileWriting);
// called on the writing thread.
class PieceSink
{
public:
    // The body written since the last piece, handed over as a body of its own.
    virtual void take(ReplyBody piece) = 0;
    // An empty body to write on in: the buffer of a piece already sent, or a new one.
    virtual ReplyBody fresh() = 0;
    // A piece goes at the first row end with at least this many bytes written.
    virtual size_t pieceBytes() const = 0;

protected:
    ~PieceSink() = default;
};

class ReplyBody
{
public:
    // Room kept in front of the body for the HTTP head.
    static constexpr size_t kHeadRoom = 256;

    ReplyBody() = default;
    explicit ReplyBody(QByteArrayView bytes) { append(bytes.data(), size_t(bytes.size())); }

    // n bytes of room at the end, written through the pointer and then kept with commit().
    char *room(size_t n)
    {
        if (m_end + n > m_cap)
            grow(n);
        return m_data.get() + m_end;
    }
    void commit(char *end) { m_end = size_t(end - m_data.get()); }
    void append(const char *s, size_t n)
    {
        std::memcpy(room(n), s, n);
        m_end += n;
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    void append(QByteArrayView s) { append(s.data(), size_t(s.size())); }
    void append(char c)
    {
        *room(1) = c;
        ++m_end;
    }

    // The body alone.
    const char *body() const { return m_data ? m_data.get() + m_begin : ""; }
    size_t bodySize() const { return m_end - m_begin; }
    QByteArray toByteArray() const { return QByteArray(body(), qsizetype(bodySize())); }
    // Drops what was written after the first n bytes of the body.
    void truncate(size_t n) { m_end = std::min(m_end, m_begin + n); }

    // Puts head in front of the body (in the room kept for it when it fits); from then on
    // data() and size() cover head and body.
    void prepend(std::string_view head);
    const char *data() const { return m_data ? m_data.get() + m_front : ""; }
    size_t size() const { return m_end - m_front; }
    bool empty() const { return size() == 0; }
    void clear() { *this = ReplyBody(); }
    // Room for n bytes of body in all, so that writing up to them moves nothing.
    void reserve(size_t n);
    // Empty again, keeping the buffer (with its pages) for the next body.
    void reuse() { m_begin = m_front = m_end = kHeadRoom; }

    // From now on a row end (rowEnd()) with at least sink->pieceBytes() bytes of body hands
    // them to sink as one piece, and writing goes on in sink->fresh(); the bytes written so
    // far go on there too. A null sink stops it: the rest stays here. truncate() and body()
    // then concern the part not handed over.
    void sendWhileWriting(PieceSink *sink);
    void rowEnd()
    {
        if (m_sink && bodySize() >= m_pieceBytes)
            handOver();
    }
    // Bytes of the body handed over as pieces.
    size_t handedOver() const { return m_handed; }

private:
    void grow(size_t n);
    void handOver();
    // Exchanges the buffers and what they hold, not the sink.
    void swapBuffer(ReplyBody &other);

    std::unique_ptr<char[]> m_data;
    size_t m_cap = 0;
    size_t m_begin = kHeadRoom; // start of the body
    size_t m_front = kHeadRoom; // start of what is sent (the head, once prepended)
    size_t m_end = kHeadRoom;
    PieceSink *m_sink = nullptr;
    size_t m_pieceBytes = 0;
    size_t m_handed = 0;
};

// Tagged values (the wire codec's form, byte for byte) written into a body as they come:
// arrays opened and closed around their items, packets opened with their fields and filled row
// by row, any other value encoded whole.
class ValueWriter
{
public:
    explicit ValueWriter(ReplyBody &out) : m_out(out) {}
    ReplyBody &out() { return m_out; }

    void beginArray();
    void endArray();
    void value(const Variant &v);
    // A packet without delta kinds: its fields now, then rows through beginRow()/cells/endRow().
    void beginPacket(const QList<FieldDef> &fields);
    void endPacket();
    // Starts a row; each cell is written by the caller after cellSeparator().
    void beginRow();
    void cellSeparator(int column)
    {
        if (column)
            m_out.append(',');
    }
    void endRow()
    {
        m_out.append(']');
        m_out.rowEnd();
    }

    // Cells as the codec writes them for their field's type.
    void nullCell() { m_out.append(std::string_view("null")); }
    void integerCell(qint64 v);
    // Raises PacketError for a value that is not finite, as the codec does.
    void realCell(double v);
    void dateTimeCell(DateTime v);
    // UTF-8 text, escaped; false (nothing written) when it is not valid UTF-8. The text is cut
    // to maxUnits UTF-16 units when maxUnits > 0, as a field of that size holds it.
    bool textCell(std::string_view utf8, int maxUnits);
    // Any cell value, converted for its field's type as the codec does.
    void variantCell(const Variant &v, FieldType type);

private:
    void item();

    ReplyBody &m_out;
    QList<bool> m_first; // per open array: no item written yet
    bool m_firstRow = true;
};

} // namespace sup::rdm
