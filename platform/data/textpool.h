#pragma once
// The texts of a text column (internal), each distinct text kept once: Latin-1 bytes while
// every text of the pool fits in Latin-1 (Portuguese names, codes, the equalization separators
// do), UTF-16 from the first one that does not. Rows hold a text's number instead of the text, so
// a branch or a region name repeated over 100 000 orders takes four bytes a row.
//
// Append-only: a text, once added, keeps its number and its characters, so the columns of one
// dataset can share a pool (a column gathered from another) without copying it. While the pool
// is small (loads of low-cardinality columns, edits) a text is found by content before it is
// added again; a big pool of unique texts drops that index to keep its memory.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace sup::detail {

class TextPool
{
public:
    TextPool();

    quint32 size() const { return quint32(m_offsets.size() - 1); }
    qsizetype length(quint32 i) const { return qsizetype(m_offsets[i + 1] - m_offsets[i]); }
    bool wide() const { return m_wide; }

    QString text(quint32 i) const
    {
        const std::uint32_t b = m_offsets[i], n = m_offsets[i + 1] - b;
        if (m_wide)
            return QString(reinterpret_cast<const QChar *>(m_utf16.data() + b), qsizetype(n));
        return QString::fromLatin1(m_latin1.data() + b, qsizetype(n));
    }

    // -1, 0, 1 against another text of the pool or an outside one; `prefix` compares only the
    // first s.size() characters of the pool's text (partial keys).
    int compare(quint32 a, quint32 b, Qt::CaseSensitivity cs) const;
    int compare(quint32 a, QStringView s, Qt::CaseSensitivity cs, bool prefix = false) const;

    // The number of the text, added when it is new (or when the index was dropped).
    quint32 intern(QStringView s);
    // The same for Latin-1 characters (what the packet reader gives for most texts).
    quint32 internLatin1(const char *s, qsizetype n);

    // Memory held, for the benchmarks' kept-memory figures.
    size_t bytes() const;
    // Releases the look-up index (the pool keeps working, adding texts without looking first).
    void dropIndex();
    // Called once a load has added every text: drops the index when the pool is big, and gives
    // back the room its growth left unused unless `keepRoom` (a pool about to be copied).
    void loaded(bool keepRoom = false);

private:
    static constexpr quint32 kKeepIndex = 1024;
    // A pool this big whose texts were mostly new when added (order numbers, keys) stops looking
    // texts up: its index would cost more than the repeats it finds.
    static constexpr quint32 kUniqueCheck = 65536;

    quint32 find(std::uint64_t hash, QStringView s) const;
    quint32 findLatin1(std::uint64_t hash, const char *s, qsizetype n) const;
    void indexNew(std::uint64_t hash, quint32 id);
    void grow();
    void widen();
    std::uint64_t hashOf(quint32 id) const;

    bool m_wide = false;
    std::vector<char> m_latin1;
    std::vector<char16_t> m_utf16;
    std::vector<std::uint32_t> m_offsets; // size() + 1 starts
    bool m_indexed = true;
    quint64 m_added = 0; // texts asked for while indexed
    struct Slot
    {
        quint32 id1 = 0;  // id + 1; 0 = empty
        quint32 hash = 0; // low half of the text's hash
    };
    void place(quint32 hash, quint32 id);
    std::vector<Slot> m_slots; // a power of two, at most half full
};

} // namespace sup::detail
