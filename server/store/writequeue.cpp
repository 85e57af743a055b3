#include "store/writequeue.h"

namespace sup::store {

bool WriteQueue::enter(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    if (!m_busy && m_queue.empty()) {
        m_busy = true;
        return true;
    }
    Waiter me;
    const auto at = m_queue.insert(m_queue.end(), &me);
    m_changed.notify_all();
    const bool turn = me.cv.wait_for(lock, wait, [&] { return !m_busy && m_queue.front() == &me; });
    m_queue.erase(at);
    if (turn) {
        m_busy = true;
    } else if (!m_busy && !m_queue.empty()) {
        // The turn may have passed to this caller just as it gave up: hand it on.
        m_queue.front()->cv.notify_one();
    }
    m_changed.notify_all();
    return turn;
}

void WriteQueue::leave()
{
    std::lock_guard lock(m_mutex);
    m_busy = false;
    if (!m_queue.empty())
        m_queue.front()->cv.notify_one();
}

std::size_t WriteQueue::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void WriteQueue::awaitWaiting(std::size_t n) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_queue.size() >= n; });
}

} // namespace sup::store
