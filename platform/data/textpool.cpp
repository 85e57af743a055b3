#include "data/textpool.h"

#include <QLatin1StringView>
#include <algorithm>
#include <cstring>

namespace sup::detail {

namespace {

// One hash for both forms of a text: over its UTF-16 code units, so a Latin-1 run and the same
// characters in UTF-16 hash alike.
inline std::uint64_t step(std::uint64_t h, char16_t c)
{
    return (h ^ c) * 0x100000001B3ull;
}

std::uint64_t hashUtf16(const char16_t *p, qsizetype n)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (qsizetype i = 0; i < n; ++i)
        h = step(h, p[i]);
    return h ^ (h >> 32);
}

std::uint64_t hashLatin1(const char *p, qsizetype n)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (qsizetype i = 0; i < n; ++i)
        h = step(h, char16_t(static_cast<unsigned char>(p[i])));
    return h ^ (h >> 32);
}

bool fitsLatin1(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// A quarter more room at each growth (see the packet reader): pools of unique texts grow with
// the rows.
template <typename T> void roomFor(std::vector<T> &v, size_t more)
{
    if (v.size() + more > v.capacity())
        v.reserve(std::max(v.size() + more, v.size() + v.size() / 4 + 64));
}

} // namespace

TextPool::TextPool() : m_offsets{0} {}

int TextPool::compare(quint32 a, quint32 b, Qt::CaseSensitivity cs) const
{
    if (a == b)
        return 0;
    const std::uint32_t ba = m_offsets[a], na = m_offsets[a + 1] - ba;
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
    return m_wide ? hashUtf16(m_utf16.data() + b, qsizetype(n))
                  : hashLatin1(m_latin1.data() + b, qsizetype(n));
}

quint32 TextPool::find(std::uint64_t hash, QStringView s) const
{
    if (m_slots.empty())
        return quint32(-1);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(hash) & mask; m_slots[i] != 0; i = (i + 1) & mask) {
        const quint32 id = m_slots[i] - 1;
        if (length(id) == s.size() && compare(id, s, Qt::CaseSensitive) == 0)
            return id;
    }
    return quint32(-1);
}

quint32 TextPool::findLatin1(std::uint64_t hash, const char *s, qsizetype n) const
{
    if (m_slots.empty())
        return quint32(-1);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(hash) & mask; m_slots[i] != 0; i = (i + 1) & mask) {
        const quint32 id = m_slots[i] - 1;
        if (length(id) != n)
            continue;
        const std::uint32_t b = m_offsets[id];
        if (m_wide) {
            bool same = true;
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

void TextPool::grow()
{
    m_slots.assign(std::max<size_t>(16, m_slots.size() * 2), 0);
    const size_t mask = m_slots.size() - 1;
    for (quint32 id = 0; id < size(); ++id) {
        size_t i = size_t(hashOf(id)) & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = id + 1;
    }
}

void TextPool::indexNew(std::uint64_t hash, quint32 id)
{
    if (!m_indexed)
        return;
    if (size() >= kUniqueCheck && quint64(size()) * 2 > m_added) {
        dropIndex();
        return;
    }
    if (size_t(size()) * 2 > m_slots.size()) {
        grow(); // places the new text too
        return;
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = size_t(hash) & mask;
    while (m_slots[i] != 0)
        i = (i + 1) & mask;
    m_slots[i] = id + 1;
}

void TextPool::widen()
{
    m_utf16.assign(m_latin1.begin(), m_latin1.end());
    for (size_t i = 0; i < m_latin1.size(); ++i)
        m_utf16[i] = char16_t(static_cast<unsigned char>(m_latin1[i]));
    m_latin1 = std::vector<char>();
    m_wide = true;
}

quint32 TextPool::intern(QStringView s)
{
    const std::uint64_t h = hashUtf16(reinterpret_cast<const char16_t *>(s.utf16()), s.size());
    if (m_indexed) {
        ++m_added;
        const quint32 found = find(h, s);
        if (found != quint32(-1))
            return found;
    }
    if (!m_wide && !fitsLatin1(s))
        widen();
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
    return m_latin1.capacity() + m_utf16.capacity() * 2 + m_offsets.capacity() * 4 + m_slots.capacity() * 4;
}

void TextPool::dropIndex()
{
    m_indexed = false;
    m_slots = std::vector<quint32>();
}

void TextPool::loaded(bool keepRoom)
{
    if (size() > kKeepIndex)
        dropIndex();
    if (keepRoom)
        return;
    m_latin1.shrink_to_fit();
    m_utf16.shrink_to_fit();
    m_offsets.shrink_to_fit();
}

} // namespace sup::detail
