/*
 * Manages the buffer of a reply: growing it, moving it between bodies, handing it over in pieces
 * and putting a head in front. m_begin and m_front are offsets and survive a change of buffer,
 * while m_put and m_limit point into it and must change together with m_data. With a sink set, a
 * body that is big enough at a row end is swapped for an empty one and handed over.
 */
#include "rdm/replybody.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sup::rdm {

void ReplyBody::grow(size_t n)
{
    const size_t used = end();
    // At least doubling keeps the number of copies low. The first grow(0) gives 256 + 0 + 4096 =
    // 4352 bytes, as end() is kHeadRoom without a buffer.
    const size_t cap = std::max<size_t>(m_cap * 2, used + n + 4096);
    auto grown = std::make_unique_for_overwrite<char[]>(cap);
    if (used > m_front)
        std::memcpy(grown.get() + m_front, m_data.get() + m_front, used - m_front);
    m_data = std::move(grown);
    m_cap = cap;
    m_put = m_data.get() + used;
    m_limit = m_data.get() + cap;
}

void ReplyBody::reserve(size_t n)
{
    if (m_begin + n > m_cap)
        grow(m_begin + n - end());
}

void ReplyBody::swapBuffer(ReplyBody &other)
{
    std::swap(m_data, other.m_data);
    std::swap(m_cap, other.m_cap);
    std::swap(m_begin, other.m_begin);
    std::swap(m_front, other.m_front);
    std::swap(m_put, other.m_put);
    std::swap(m_limit, other.m_limit);
}

void ReplyBody::takeFrom(ReplyBody &other)
{
    // other ends up as a new empty body, so its pointers do not reach into the buffer it gave
    // away.
    m_data = std::move(other.m_data);
    m_cap = std::exchange(other.m_cap, 0);
    m_begin = std::exchange(other.m_begin, kHeadRoom);
    m_front = std::exchange(other.m_front, kHeadRoom);
    m_put = std::exchange(other.m_put, nullptr);
    m_limit = std::exchange(other.m_limit, nullptr);
    m_sink = std::exchange(other.m_sink, nullptr);
    m_pieceBytes = std::exchange(other.m_pieceBytes, 0);
    m_handed = std::exchange(other.m_handed, 0);
    m_rowEnds = std::exchange(other.m_rowEnds, false);
}

void ReplyBody::sendWhileWriting(PieceSink *sink)
{
    m_sink = sink;
    m_rowEnds = sink != nullptr;
    m_pieceBytes = sink ? sink->pieceBytes() : 0;
    if (!sink)
        return;
    // Written on in a buffer of the sink's size from the start, so this one never grows.
    ReplyBody next = sink->fresh();
    next.append(body(), bodySize());
    swapBuffer(next);
}

void ReplyBody::handOver()
{
    ReplyBody piece = m_sink->fresh();
    swapBuffer(piece);
    m_handed += piece.bodySize();
    m_sink->take(std::move(piece));
}

void ReplyBody::prepend(std::string_view head)
{
    if (head.size() <= m_front) {
        if (!m_data)
            grow(0);
        m_front -= head.size();
        std::memcpy(m_data.get() + m_front, head.data(), head.size());
        return;
    }
    // A head longer than the room: the one case that moves the body.
    ReplyBody moved;
    moved.append(head);
    moved.append(data(), size());
    // With a 300-byte head and nothing prepended before, m_front is 256 and m_begin becomes 256 +
    // 300 + 0 = 556.
    moved.m_begin = moved.m_front + head.size() + (m_begin - m_front);
    swapBuffer(moved);
}

} // namespace sup::rdm
