#pragma once
// A set of byte strings for the big look-ups of a method (every quotation of the store against
// the listed orders' keys). The texts are kept once each in blocks that never move, so a list of
// 100 000 orders costs no allocation per key. The table is open-addressed and keeps each key's
// hash beside its place, so a look-up touches one slot and, on a match, one key: with every
// quotation of the store looked up, a node-based set spent its time in cache misses.
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace sup::rdm {

class KeySet
{
public:
    void insert(std::string_view k);
    bool contains(std::string_view k) const;
    size_t size() const { return m_count; }

private:
    struct Slot
    {
        quint64 hash = 0;
        const char *data = nullptr;
        quint32 size = 0;
    };

    // The slot holding k, or the empty one where it would go.
    size_t indexOf(quint64 h, std::string_view k) const;
    void grow();
    const char *keep(std::string_view k);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = 0, m_size = 0;
    std::vector<Slot> m_slots; // a power of two long, at most half used
    size_t m_count = 0;
};

} // namespace sup::rdm
