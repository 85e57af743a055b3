/*
 * Finds and stores keys through one probe, indexOf, which walks from the hash's place to the
 * matching slot or the first empty one, told by a null data pointer. insert makes room before it
 * probes, so that walk has an empty slot to end at. Nothing is removed, so no gap can cut a chain.
 */
#include "rdm/keyset.h"

#include "core/hashbytes.h"

#include <algorithm>
#include <cstring>

namespace sup::rdm {

namespace {

quint64 hashOf(std::string_view k)
{
    return hashBytes(k.data(), k.size());
}

} // namespace

void KeySet::insert(std::string_view k)
{
    // A duplicate counts here too. With 1024 slots, the 513th key gives 1026 > 1024 and doubles
    // the table.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const quint64 h = hashOf(k);
    Slot &s = m_slots[indexOf(h, k)];
    if (s.data)
        return;
    s = {h, keep(k), quint32(k.size())};
    ++m_count;
}

bool KeySet::contains(std::string_view k) const
{
    // Before the first insert there are no slots to probe, hence the count test.
    return m_count && m_slots[indexOf(hashOf(k), k)].data;
}

size_t KeySet::indexOf(quint64 h, std::string_view k) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        const Slot &s = m_slots[i];
        if (!s.data || (s.hash == h && s.size == k.size() && std::memcmp(s.data, k.data(), k.size()) == 0))
            return i;
    }
}

void KeySet::grow()
{
    std::vector<Slot> old(std::max<size_t>(1024, m_slots.size() * 2));
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot &s : old)
        if (s.data) {
            // The old keys are distinct, so the stored hash suffices and no text is compared.
            size_t i = size_t(s.hash) & mask;
            while (m_slots[i].data)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
}

const char *KeySet::keep(std::string_view k)
{
    if (m_blocks.empty() || m_used + k.size() > m_size) {
        m_size = std::max<size_t>(64 * 1024, k.size());
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_size));
        m_used = 0;
    }
    char *p = m_blocks.back().get() + m_used;
    std::memcpy(p, k.data(), k.size());
    m_used += k.size();
    return p;
}

} // namespace sup::rdm
