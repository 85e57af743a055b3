#pragma once
// A call's answer sent while the method writes it (docs/protocol.md, Answers): the worker hands
// each piece of the body over as it is written, and the front's loop sends them in order, one
// chunk each. The worker never waits for the client: pieces queue here while it is slow, at
// most the whole body, as a body sent at the end would cost. Pieces sent go back to the worker
// to be written into again.
#include "rdm/replybody.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sup::server {

// The size line of a chunk, in hexadecimal.
std::string chunkSize(size_t n);

class ChunkedSender final : public rdm::PieceSink, public std::enable_shared_from_this<ChunkedSender>
{
public:
    static constexpr size_t kPieceBytes = 512 * 1024;
    // Room of a buffer: a piece and the end of the row that takes it past kPieceBytes.
    static constexpr size_t kBufferBytes = kPieceBytes + kPieceBytes / 8;
    static constexpr size_t kSpares = 4;

    // tell: called with the sender when the loop has something new to take (any thread).
    ChunkedSender(int fd, bool close, std::function<void(std::shared_ptr<ChunkedSender>)> tell);
    int fd() const { return m_fd; }

    // --- the worker's side ---

    size_t pieceBytes() const override { return kPieceBytes; }
    // The first piece goes with the head; each piece is one chunk, its size line in the room
    // in front of it. The CRLF that ends a chunk goes in front of the next one.
    void take(rdm::ReplyBody piece) override;
    rdm::ReplyBody fresh() override;
    // True once the head has gone: the answer can only go on as this stream.
    bool started() const { return m_started; }
    // The end of the answer, as its last chunk and then the empty chunk that ends it: whole, the
    // rest of the body; failed midway, a NUL byte and the error body in place of the rest. No
    // JSON text holds a NUL, so no client takes the cut body for a whole one, and a client that
    // knows the mark shows the error. The connection then closes. (Ending the answer by closing
    // alone is not enough: Qt's client waits for its time limit on a chunked answer that stops.)
    void finish(rdm::ReplyBody rest, bool whole);

    // --- the loop's side ---

    struct Taken
    {
        std::deque<rdm::ReplyBody> pieces;
        bool ended = false;
        bool cut = false;
    };
    Taken takeNew();
    // A piece sent: its buffer goes back to the worker while it writes.
    void sent(rdm::ReplyBody piece);
    // The connection is gone: what is queued and whatever comes later is dropped.
    void drop();

private:
    void push(rdm::ReplyBody bytes, bool ended, bool cut);

    const int m_fd;
    const bool m_close;
    const std::function<void(std::shared_ptr<ChunkedSender>)> m_tell;
    bool m_started = false; // the worker's own

    std::mutex m_mutex;
    std::deque<rdm::ReplyBody> m_queue;
    std::vector<rdm::ReplyBody> m_spare;
    bool m_ended = false;
    bool m_cut = false;
    bool m_dropped = false;
    bool m_told = false; // the loop has been told and has not taken the queue since
};

} // namespace sup::server
