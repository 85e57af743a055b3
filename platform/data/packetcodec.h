#pragma once
// The wire form of values and data packets (documented in docs/protocol.md). The same codec
// serves server calls, the item cache and deltas. Malformed input raises PacketError; it never
// crashes and never yields a half-read packet.
#include "core/error.h"
#include "core/packet.h"
#include "core/variant.h"
#include "data/data_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace sup {

class SUP_DATA_EXPORT PacketError : public Error
{
public:
    explicit PacketError(const std::string &what) : Error(ErrorKind::Failure, what) {}
    explicit PacketError(const char *what) : Error(ErrorKind::Failure, what) {}
};

// Values nested past the limit (docs/protocol.md: 64 levels of arrays and packets): well-formed
// JSON, refused for its depth alone.
class SUP_DATA_EXPORT PacketNestingError : public PacketError
{
public:
    using PacketError::PacketError;
};
inline constexpr int kMaxValueNesting = 64;

// Whole documents, compact UTF-8 JSON, written (by the writer of data/wirewriter.h) and read in
// one pass without a JSON tree (big packets are the common case). The reader takes any JSON layout: blanks,
// any member order, unknown keys. A value is tagged: {"type": "...", "value": ...}; null is {"type": "null"}.
SUP_DATA_EXPORT QByteArray encodePacket(const DataPacket &packet);
SUP_DATA_EXPORT DataPacket decodePacket(QByteArrayView bytes);
SUP_DATA_EXPORT QByteArray encodeVariant(const Variant &value);
// One cell of a packet's row as the codec writes it for its field's type (null as null); raises
// PacketError for a number that is not finite.
SUP_DATA_EXPORT QByteArray encodeCell(const Variant &value, FieldType type);
SUP_DATA_EXPORT Variant decodeVariant(QByteArrayView bytes);

// As decodeVariant, but every packet comes as columns ready for client datasets
// (Variant::packetColumns; toPacket still gives its rows): what a client reads results with.
SUP_DATA_EXPORT Variant decodeVariantColumns(QByteArrayView bytes);

// The values of a successful call reply {"result": ..., "refs": [{"index": n, "value": ...}]},
// read from its body in one pass, its packets straight into columns (as decodeVariantColumns).
// False, or PacketError, for anything else (an error body, a repeated or missing member, a
// malformed value); the caller then reads the body the strict way, which names the fault.
struct ReplyValues
{
    Variant result;
    QList<QPair<int, Variant>> refs;
};
SUP_DATA_EXPORT bool readReplyBody(QByteArrayView bytes, ReplyValues &out);

// A body still arriving, read on another thread while it comes. The receiver writes the bytes
// into memory that does not move and tells arrived(); the reader, at the end of what it has,
// waits in more() for the next bytes up to the end of a whole token (a text or number cut by
// the end of a piece is held back until its rest is here).
class SUP_DATA_EXPORT ArrivingBytes
{
public:
    explicit ArrivingBytes(const char *begin)
        : m_begin(begin), m_arrived(begin), m_scanned(begin), m_whole(begin)
    {
    }
    const char *begin() const { return m_begin; }

    // The receiver: the bytes up to end are written.
    void arrived(const char *end);
    // The receiver: nothing more comes (also when the body was cut off).
    void finish();

    // The reader: waits until there are whole tokens past end, or nothing more comes; gives the
    // new end (end itself once the body is over). The one reader thread only.
    const char *more(const char *end);
    // Whether the body is all here, with its end.
    bool finished(const char **end);

    // Once the reader has ended and nothing more comes: whether the bytes stopped before the
    // value they began was whole (inside a text, or with a bracket or brace still open). That is
    // a body cut off, told apart from a malformed one by the bytes alone, whatever the transport
    // said about how the connection ended and whenever the reader reached the end.
    bool endedInside();

    // For tests: called on the reader's thread each time it has read all that is here and is
    // about to wait for more.
    void onWaiting(std::function<void()> waiting) { m_waiting = std::move(waiting); }

    // Called on the reader's thread, now and then, with a place it will not read below again:
    // the bytes before it may be given back (the rows of a packet already in its columns).
    void onPassed(std::function<void(const char *)> passed) { m_passed = std::move(passed); }
    void passed(const char *p)
    {
        if (m_passed)
            m_passed(p);
    }

private:
    const char *const m_begin;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void(const char *)> m_passed;
    std::function<void()> m_waiting;
    const char *m_arrived; // under m_mutex
    bool m_done = false;   // under m_mutex
    // The reader's own: how far it looked, and whether that was inside a text.
    const char *m_scanned;
    const char *m_whole; // just past the last token boundary seen
    bool m_inText = false;
    bool m_escaped = false;
    int m_depth = 0;       // brackets and braces open
    bool m_opened = false; // a bracket or brace was met
    // Follows the bytes [m_scanned, to) through texts and nesting.
    void scan(const char *to);
};

// A reply read as readReplyBody() reads it, while its bytes arrive.
SUP_DATA_EXPORT bool readReplyBody(ArrivingBytes &bytes, ReplyValues &out);

// The members of a JSON object document as raw texts, in document order, so that an envelope
// can hand a big member to decodeVariant or decodePacket without building a tree.
SUP_DATA_EXPORT QList<QPair<QString, QByteArrayView>> jsonObjectMembers(QByteArrayView bytes);

} // namespace sup
