/*
 * Frames a reply as HTTP chunks on the producing side and queues them for the sending side. take()
 * and finish() add pieces, takeNew() collects them, and sent() returns used buffers for fresh() to
 * hand out again. m_mutex guards the queue, the spares and the end flags, but not m_started, so
 * take() must not run on two threads at once.
 */
#include "server/chunkedsender.h"

#include "server/httpanswer.h"

#include <cstdio>

namespace sup::server {

std::string chunkSize(size_t n)
{
    char hex[32];
    return std::string(hex, static_cast<size_t>(std::snprintf(hex, sizeof hex, "%zx", n)));
}

ChunkedSender::ChunkedSender(int fd, bool close, std::function<void(std::shared_ptr<ChunkedSender>)> tell)
    : m_fd(fd), m_close(close), m_tell(std::move(tell))
{
}

void ChunkedSender::take(rdm::ReplyBody piece)
{
    const std::string size = chunkSize(piece.bodySize()) + "\r\n";
    // Each piece leaves its closing line break to the next one: 26 bytes go out as "1a", a break
    // and the data. A piece must not be empty, as size 0 would end the reply.
    piece.prepend(m_started ? "\r\n" + size : headOf(200, "Transfer-Encoding: chunked", m_close) + size);
    m_started = true;
    push(std::move(piece), false, false);
}

rdm::ReplyBody ChunkedSender::fresh()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_spare.empty()) {
            rdm::ReplyBody b = std::move(m_spare.back());
            m_spare.pop_back();
            return b;
        }
    }
    rdm::ReplyBody b;
    b.reserve(kBufferBytes);
    return b;
}

void ChunkedSender::finish(rdm::ReplyBody rest, bool whole)
{
    // A cut reply is marked by a zero byte at the start of its last chunk. finish() writes no
    // head, so a take() must come first.
    if (!whole) {
        rdm::ReplyBody marked;
        marked.append('\0');
        marked.append(rest.body(), rest.bodySize());
        rest = std::move(marked);
    }
    if (rest.bodySize() > 0)
        rest.prepend("\r\n" + chunkSize(rest.bodySize()) + "\r\n");
    rest.append(std::string_view("\r\n0\r\n\r\n"));
    push(std::move(rest), true, !whole);
}

ChunkedSender::Taken ChunkedSender::takeNew()
{
    std::lock_guard lock(m_mutex);
    Taken t;
    t.pieces.swap(m_queue);
    t.ended = m_ended;
    t.cut = m_cut;
    m_told = false;
    return t;
}

void ChunkedSender::sent(rdm::ReplyBody piece)
{
    std::lock_guard lock(m_mutex);
    if (!m_ended && !m_dropped && m_spare.size() < kSpares) {
        piece.reuse();
        m_spare.push_back(std::move(piece));
    }
}

void ChunkedSender::drop()
{
    std::lock_guard lock(m_mutex);
    m_dropped = true;
    m_queue.clear();
    m_spare.clear();
}

void ChunkedSender::push(rdm::ReplyBody bytes, bool ended, bool cut)
{
    bool tell = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_dropped)
            return;
        m_queue.push_back(std::move(bytes));
        m_ended = ended;
        m_cut = cut;
        // One notice is enough until takeNew() clears m_told. m_tell runs outside the lock, so it
        // may call takeNew() directly.
        tell = !m_told;
        m_told = true;
    }
    if (tell)
        m_tell(shared_from_this());
}

} // namespace sup::server
