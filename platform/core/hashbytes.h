#pragma once
// A hash of a short byte string (codes, names, keys of a few dozen bytes), eight bytes at a time:
// a handful of multiplies, for the open-addressed tables of text pools, the item cache and the
// server's key sets. Not for anything stored or sent: its values may change.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sup {

inline std::uint64_t hashBytes(const char *p, std::size_t n)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    const auto mix = [&h](std::uint64_t w) {
        h ^= w;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        mix(w);
    }
    mix(0);
    return h;
}

} // namespace sup
