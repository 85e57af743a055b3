#pragma once
// The turn of one writer at a time on a SQLite store, in arrival order.
//
// SQLite has one writer per file. Left to themselves, the connections of the server's threads
// would each poll the busy timeout for the file lock, and whichever polled last got it: a writer
// could wait for seconds while later ones went first. The write path takes a turn here before it
// begins its transaction, so the writers of one server process queue in the order they came and
// the busy timeout only meets other processes. Readers never take a turn (WAL lets them read
// beside the writer).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>

namespace sup::store {

class WriteQueue
{
public:
    // Waits for the turn at most wait; false when it did not come (the caller was left out of the
    // queue and holds nothing). Every true must be followed by one leave().
    bool enter(std::chrono::milliseconds wait);
    void leave();

    // Callers waiting for their turn now (the holder not counted).
    std::size_t waiting() const;
    // Blocks until at least n callers wait for their turn: lets a watcher line writers up.
    void awaitWaiting(std::size_t n) const;

    // Holds a turn for a scope.
    class Turn
    {
    public:
        Turn(WriteQueue &q, std::chrono::milliseconds wait) : m_q(q), m_held(q.enter(wait)) {}
        ~Turn()
        {
            if (m_held)
                m_q.leave();
        }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        bool held() const { return m_held; }

    private:
        WriteQueue &m_q;
        bool m_held;
    };

private:
    struct Waiter
    {
        std::condition_variable cv;
    };

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed; // for awaitWaiting()
    std::list<Waiter *> m_queue;               // in arrival order
    bool m_busy = false;
};

} // namespace sup::store
