#pragma once
// The body of a reply written once, in place: it is a sink of the wire writer (data/wirewriter.h),
// methods that answer with big packets write their values straight into it (ValueWriter), the
// dispatcher writes the call reply's envelope around them with the same writer, and the HTTP
// front puts the status line and headers into the room kept in front of it, so the bytes that
// leave the socket are the ones the method wrote, never copied into a second body. A big body
// can leave while it is written: at row ends it goes in pieces to a PieceSink, each piece its
// own buffer with the same room in front (for the chunk's size line).
#include "core/packet.h"
#include "core/variant.h"
#include "data/wirewriter.h"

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

class ReplyBody final : public WireSink
{
public:
    // Room kept in front of the body for the HTTP head.
    static constexpr size_t kHeadRoom = 256;

    ReplyBody() = default;
    explicit ReplyBody(QByteArrayView bytes) { WireSink::append(bytes.data(), size_t(bytes.size())); }
    ReplyBody(ReplyBody &&other) noexcept { takeFrom(other); }
    ReplyBody &operator=(ReplyBody &&other) noexcept
    {
        if (this != &other)
            takeFrom(other);
        return *this;
    }
    ~ReplyBody() = default;

    // Writing: room(), commit() and append() of the sink.
    using WireSink::append;
    void append(QByteArrayView s) { WireSink::append(s.data(), size_t(s.size())); }

    // The body alone.
    const char *body() const { return m_data ? m_data.get() + m_begin : ""; }
    size_t bodySize() const { return end() - m_begin; }
    QByteArray toByteArray() const { return QByteArray(body(), qsizetype(bodySize())); }
    // Drops what was written after the first n bytes of the body.
    void truncate(size_t n)
    {
        if (m_data && end() > m_begin + n)
            m_put = m_data.get() + m_begin + n;
    }

    // Puts head in front of the body (in the room kept for it when it fits); from then on
    // data() and size() cover head and body.
    void prepend(std::string_view head);
    const char *data() const { return m_data ? m_data.get() + m_front : ""; }
    size_t size() const { return end() - m_front; }
    bool empty() const { return size() == 0; }
    void clear() { *this = ReplyBody(); }
    // Room for n bytes of body in all, so that writing up to them moves nothing.
    void reserve(size_t n);
    // Empty again, keeping the buffer (with its pages) for the next body.
    void reuse()
    {
        m_begin = m_front = kHeadRoom;
        if (m_data)
            m_put = m_data.get() + kHeadRoom;
    }

    // From now on a row end (rowEnd()) with at least sink->pieceBytes() bytes of body hands
    // them to sink as one piece, and writing goes on in sink->fresh(); the bytes written so
    // far go on there too. A null sink stops it: the rest stays here. truncate() and body()
    // then concern the part not handed over.
    void sendWhileWriting(PieceSink *sink);
    // Bytes of the body handed over as pieces.
    size_t handedOver() const { return m_handed; }

private:
    size_t end() const { return m_data ? size_t(m_put - m_data.get()) : kHeadRoom; }
    void makeRoom(size_t n) override { grow(n); }
    void rowEnded() override
    {
        if (bodySize() >= m_pieceBytes)
            handOver();
    }
    void grow(size_t n);
    void handOver();
    // Exchanges the buffers and what they hold, not the sink.
    void swapBuffer(ReplyBody &other);
    void takeFrom(ReplyBody &other);

    std::unique_ptr<char[]> m_data;
    size_t m_cap = 0;
    size_t m_begin = kHeadRoom; // start of the body
    size_t m_front = kHeadRoom; // start of what is sent (the head, once prepended)
    PieceSink *m_sink = nullptr;
    size_t m_pieceBytes = 0;
    size_t m_handed = 0;
};

// Tagged values and packets written into a body as they come (data/wirewriter.h): arrays
// opened and closed around their items, packets opened with their fields and filled row by row.
using ValueWriter = WireWriter;

} // namespace sup::rdm
