/*
 * Keeps texts back to back in one character buffer and numbers them in the order they were added,
 * with an offset list marking where each starts and ends. Interning hashes the text, looks it up
 * in an open-addressing table and, on a miss, appends the characters, then the end offset, then
 * the table entry. The buffer changes from Latin-1 to UTF-16 at most once, and hashes do not
 * depend on the form, so numbers, offsets and table entries outlive the change. The table is only
 * an aid: once dropped it is not rebuilt, and texts are then added without a search.
 */
#include "data/textpool.h"

#include "core/hashbytes.h"

#include <QLatin1StringView>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace sup::detail {

namespace {

std::uint64_t hashLatin1(const char *p, qsizetype n)
{
    return hashBytes(p, size_t(n));
}

// One hash for a text whichever form holds it: over its Latin-1 bytes when every character
// fits, over its UTF-16 code units otherwise (such a text has no Latin-1 form to meet).
std::uint64_t hashText(QStringView s, bool *fits = nullptr)
{
    // Texts of up to 256 characters are narrowed on the stack, and only longer ones need the heap.
    char small[256];
    std::string big;
    char *out = small;
    if (s.size() > qsizetype(sizeof small)) {
        big.resize(size_t(s.size()));
        out = big.data();
    }
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c > 0xFF) {
            if (fits)
                *fits = false;
            // The complement keeps this hash apart from that of a Latin-1 text that happens to
            // have the same bytes.
            return ~hashBytes(reinterpret_cast<const char *>(s.utf16()), size_t(s.size()) * 2);
        }
        out[i] = char(c);
    }
    if (fits)
        *fits = true;
    return hashBytes(out, size_t(s.size()));
}

// A quarter more room at each growth (see the packet reader): pools of unique texts grow with
// the rows.
template <typename T> void roomFor(std::vector<T> &v, size_t more)
{
    if (v.size() + more > 0xFFFFFFFFu) // texts are found by 32-bit offsets
        throw std::length_error("texts of one column above 4 GiB");
    // Example: a full vector of 1000 elements that needs one more gets room for 1000 + 250 + 64 =
    // 1314.
    if (v.size() + more > v.capacity())
        v.reserve(std::max(v.size() + more, v.size() + v.size() / 4 + 64));
}

} // namespace

// The leading 0 is the start of the first text. It makes size() 0 for an empty pool and lets the
// end of text i be read at i + 1, the last text included.
TextPool::TextPool() : m_offsets{0} {}

int TextPool::compare(quint32 a, quint32 b, Qt::CaseSensitivity cs) const
{
    if (a == b)
        return 0;
    const std::uint32_t ba = m_offsets[a], na = m_offsets[a + 1] - ba;
    // The operands are swapped to reuse the other overload, so its sign is turned back.
    if (m_wide)
        return compare(b, QStringView(m_utf16.data() + ba, qsizetype(na)), cs) * -1;
    if (cs == Qt::CaseInsensitive) // folded as a UTF-16 text is, so every path orders alike
        return compare(a, QStringView(text(b)), cs);
    const std::uint32_t bb = m_offsets[b], nb = m_offsets[b + 1] - bb;
    const int c = QLatin1StringView(m_latin1.data() + ba, qsizetype(na))
                      .compare(QLatin1StringView(m_latin1.data() + bb, qsizetype(nb)), cs);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int TextPool::compare(quint32 a, QStringView s, Qt::CaseSensitivity cs, bool prefix) const
{
    const std::uint32_t b = m_offsets[a];
    // Example: with prefix, "ABCDEF" against "ABC" compares three characters and gives 0, while
    // the shorter "AB" still sorts before "ABC".
    qsizetype n = qsizetype(m_offsets[a + 1] - b);
    if (prefix)
        n = std::min(n, s.size());
    int c;
    if (m_wide)
        c = QStringView(m_utf16.data() + b, n).compare(s, cs);
    else
        c = QLatin1StringView(m_latin1.data() + b, n).compare(s, cs);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::uint64_t TextPool::hashOf(quint32 id) const
{
    const std::uint32_t b = m_offsets[id], n = m_offsets[id + 1] - b;
    // Has to give the hash that intern() and internLatin1() compute for the same text, which is
    // why a wide pool goes through hashText() and its narrowing.
    return m_wide ? hashText(QStringView(m_utf16.data() + b, qsizetype(n)))
                  : hashLatin1(m_latin1.data() + b, qsizetype(n));
}

quint32 TextPool::find(std::uint64_t hash, QStringView s) const
{
    if (m_slots.empty())
        return quint32(-1);
    // The slot count is a power of two, so the mask wraps the probe around. The search ends at an
    // empty slot, and there is one because indexNew() keeps the table at most half full.
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(hash) & mask; m_slots[i].id1 != 0; i = (i + 1) & mask) {
        const quint32 id = m_slots[i].id1 - 1;
        // Stored hash and length rule out most candidates cheaply. The comparison of characters
        // decides, as different texts may share a hash.
        if (m_slots[i].hash == quint32(hash) && length(id) == s.size() &&
            compare(id, s, Qt::CaseSensitive) == 0)
            return id;
    }
    return quint32(-1);
}

quint32 TextPool::findLatin1(std::uint64_t hash, const char *s, qsizetype n) const
{
    if (m_slots.empty())
        return quint32(-1);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(hash) & mask; m_slots[i].id1 != 0; i = (i + 1) & mask) {
        const quint32 id = m_slots[i].id1 - 1;
        if (m_slots[i].hash != quint32(hash) || length(id) != n)
            continue;
        const std::uint32_t b = m_offsets[id];
        if (m_wide) {
            bool same = true;
            // The cast through unsigned char matters where char is signed: byte E9 would otherwise
            // widen to FFE9 and never match.
            for (qsizetype k = 0; k < n && same; ++k)
                same = m_utf16[b + size_t(k)] == char16_t(static_cast<unsigned char>(s[k]));
            if (same)
                return id;
        } else if (std::memcmp(m_latin1.data() + b, s, size_t(n)) == 0) {
            return id;
        }
    }
    return quint32(-1);
}

void TextPool::place(quint32 hash, quint32 id)
{
    // Expects a free slot and an id not yet in the table, and checks neither.
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].id1 != 0)
        i = (i + 1) & mask;
    m_slots[i] = {id + 1, hash};
}

void TextPool::grow()
{
    // The slots keep each text's hash, so growing moves them without reading a text.
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(std::max<size_t>(16, old.size() * 2), Slot());
    // With no old slots to move, every text in the pool is hashed anew, the one just added
    // included.
    if (old.empty()) {
        for (quint32 id = 0; id < size(); ++id)
            place(quint32(hashOf(id)), id);
        return;
    }
    for (const Slot &o : old)
        if (o.id1 != 0)
            place(o.hash, o.id1 - 1);
}

void TextPool::indexNew(std::uint64_t hash, quint32 id)
{
    if (!m_indexed)
        return;
    // Gives up when more than half of the texts asked for were new. Example: 65536 texts after
    // 100000 requests drop the index, after 200000 they keep it.
    if (size() >= kUniqueCheck && quint64(size()) * 2 > m_added) {
        dropIndex();
        return;
    }
    // size() already counts the new text. Example: 16 slots serve 8 texts, and the ninth makes 18
    // > 16 and doubles them to 32.
    if (size_t(size()) * 2 > m_slots.size()) {
        if (m_slots.empty()) {
            grow(); // places the new text too
            return;
        }
        grow();
    }
    place(quint32(hash), id);
}

void TextPool::widen()
{
    m_utf16.assign(m_latin1.begin(), m_latin1.end());
    // Rewrites what assign() copied, since a signed char would have been sign-extended. One byte
    // becomes one unit, so the offsets stay right.
    for (size_t i = 0; i < m_latin1.size(); ++i)
        m_utf16[i] = char16_t(static_cast<unsigned char>(m_latin1[i]));
    m_latin1 = std::vector<char>();
    m_wide = true;
}

quint32 TextPool::intern(QStringView s)
{
    bool fits = true;
    const std::uint64_t h = hashText(s, &fits);
    // Without the index a repeated text gets a second number: equal numbers then still mean equal
    // texts, but different numbers no longer mean different ones.
    if (m_indexed) {
        ++m_added;
        const quint32 found = find(h, s);
        if (found != quint32(-1))
            return found;
    }
    // Comes before anything is appended, because a pool holds all its texts in one form.
    if (!m_wide && !fits)
        widen();
    // Room for the offset is made before any character is added, so the push_back() below cannot
    // fail and leave characters without an end.
    roomFor(m_offsets, 1);
    if (m_wide) {
        const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
        roomFor(m_utf16, size_t(s.size()));
        m_utf16.insert(m_utf16.end(), p, p + s.size());
        m_offsets.push_back(std::uint32_t(m_utf16.size()));
    } else {
        roomFor(m_latin1, size_t(s.size()));
        for (QChar c : s)
            m_latin1.push_back(char(c.unicode()));
        m_offsets.push_back(std::uint32_t(m_latin1.size()));
    }
    const quint32 id = size() - 1;
    indexNew(h, id);
    return id;
}

quint32 TextPool::internLatin1(const char *s, qsizetype n)
{
    const std::uint64_t h = hashLatin1(s, n);
    if (m_indexed) {
        ++m_added;
        const quint32 found = findLatin1(h, s, n);
        if (found != quint32(-1))
            return found;
    }
    roomFor(m_offsets, 1);
    // Latin-1 fits either form, so this path never has to widen the pool.
    if (m_wide) {
        roomFor(m_utf16, size_t(n));
        for (qsizetype k = 0; k < n; ++k)
            m_utf16.push_back(char16_t(static_cast<unsigned char>(s[k])));
        m_offsets.push_back(std::uint32_t(m_utf16.size()));
    } else {
        roomFor(m_latin1, size_t(n));
        m_latin1.insert(m_latin1.end(), s, s + n);
        m_offsets.push_back(std::uint32_t(m_latin1.size()));
    }
    const quint32 id = size() - 1;
    indexNew(h, id);
    return id;
}

size_t TextPool::bytes() const
{
    // Counts the room reserved, not only the part in use.
    return m_latin1.capacity() + m_utf16.capacity() * 2 + m_offsets.capacity() * 4 +
           m_slots.capacity() * sizeof(Slot);
}

void TextPool::dropIndex()
{
    m_indexed = false;
    m_slots = std::vector<Slot>();
}

void TextPool::loaded(bool keepRoom)
{
    // Texts added after this drop are no longer matched with those already in the pool.
    if (size() > kKeepIndex)
        dropIndex();
    if (keepRoom)
        return;
    m_latin1.shrink_to_fit();
    m_utf16.shrink_to_fit();
    m_offsets.shrink_to_fit();
}

} // namespace sup::detail
