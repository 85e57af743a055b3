#pragma once
// The one writer of the wire form (docs/protocol.md): tagged values, data packets, their cells
// and the envelope of an ok call reply, the same bytes wherever they go. It writes into a
// WireSink, a window of memory filled through a pointer and made again by the sink when it is
// full: a growing buffer handed over as a QByteArray (ByteArraySink), or the server's reply body,
// which leaves in pieces at row ends while it is written.
#include "core/packet.h"
#include "core/variant.h"
#include "data/data_export.h"

#include <QByteArray>
#include <QList>
#include <QStringView>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace sup {

class SUP_DATA_EXPORT WireSink
{
public:
    // n bytes of room where writing goes on, written through the pointer and then kept with
    // commit(); nothing before the pointer moves when room is made.
    char *room(size_t n)
    {
        if (!m_put || size_t(m_limit - m_put) < n)
            makeRoom(n);
        return m_put;
    }
    void commit(char *end) { m_put = end; }
    void append(const char *s, size_t n)
    {
        char *w = room(n);
        if (n)
            std::memcpy(w, s, n);
        m_put = w + n;
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    void append(char c)
    {
        *room(1) = c;
        ++m_put;
    }
    // A packet's row ends here: a sink that sends while it is written may hand over what it has.
    void rowEnd()
    {
        if (m_rowEnds)
            rowEnded();
    }

protected:
    WireSink() = default;
    ~WireSink() = default;
    WireSink(const WireSink &) = delete;
    WireSink &operator=(const WireSink &) = delete;

    // At least n bytes of room from m_put on; m_put and m_limit then point into the new window.
    virtual void makeRoom(size_t n) = 0;
    virtual void rowEnded() {}

    char *m_put = nullptr;   // where the next byte goes
    char *m_limit = nullptr; // end of the room
    bool m_rowEnds = false;  // rowEnded() wants to hear of row ends
};

// Wire bytes gathered in memory and handed over as a QByteArray.
class SUP_DATA_EXPORT ByteArraySink final : public WireSink
{
public:
    ByteArraySink() = default;
    QByteArray take() const;

private:
    void makeRoom(size_t n) override;
    std::unique_ptr<char[]> m_data;
};

class SUP_DATA_EXPORT WireWriter
{
public:
    explicit WireWriter(WireSink &out) : m_out(out) {}

    // A tagged value, whole; inside an open array, as its next item. Raises PacketError for a
    // number that is not finite, a value nested past the limit or a packet whose rows do not fit
    // its fields.
    void value(const Variant &v);
    // A data packet object (the "value" of a tagged packet), whole.
    void packet(const DataPacket &p);

    // An array written item by item: values, or packets filled row by row.
    void beginArray();
    void endArray();
    // Items already written in the innermost open array.
    int itemsWritten() const { return m_items.isEmpty() ? 0 : m_items.last(); }
    // A tagged packet without delta kinds: its fields now, then rows through
    // beginRow()/cells/endRow().
    void beginPacket(const QList<FieldDef> &fields);
    void endPacket();
    void beginRow();
    // Before each cell of a row; the caller writes the cell after it.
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

    // Cells as a packet holds them for their field's type.
    void nullCell() { m_out.append(std::string_view("null")); }
    void integerCell(qint64 v);
    // Raises PacketError for a value that is not finite.
    void realCell(double v);
    void dateTimeCell(DateTime v);
    // UTF-8 text, escaped; false (nothing written) when it is not valid UTF-8. The text is cut
    // to maxUnits UTF-16 units when maxUnits > 0, as a field of that size holds it.
    bool textCell(std::string_view utf8, int maxUnits);
    // Any cell value, converted for its field's type (null as null).
    void variantCell(const Variant &v, FieldType type);

    // The envelope of an ok call reply: {"result": before the result, then the by-reference
    // values (position from 0, value) and the closing brace.
    void beginReply();
    void endReply(const QList<std::pair<int, Variant>> &refs);

private:
    void item();

    WireSink &m_out;
    QList<int> m_items; // per open array: items written
    bool m_firstRow = true;
};

} // namespace sup
