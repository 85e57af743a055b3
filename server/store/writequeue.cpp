#include "store/writequeue.h"

namespace sup::store {

WriteQueue::~WriteQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_batchReady.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

void WriteQueue::handOn()
{
    if (m_busy || m_queue.empty())
        return;
    Waiter *front = m_queue.front();
    if (!front->job) {
        front->cv.notify_one();
        return;
    }
    // The calls at the head, in arrival order, up to the first caller of enter().
    m_busy = true;
    m_batchRunner = front->runner;
    while (!m_queue.empty() && m_queue.front()->job && m_batch.size() < kBatchLimit) {
        Waiter *w = m_queue.front();
        m_queue.pop_front();
        w->job->taken = true;
        m_batch.push_back(w->job);
        m_batchWaiters.push_back(w);
    }
    m_changed.notify_all();
    m_batchReady.notify_one();
}

void WriteQueue::writerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_batchReady.wait(lock, [&] { return m_stopping || !m_batch.empty(); });
        if (m_batch.empty())
            return;
        const Batch batch = m_batch;
        const BatchRunner *runner = m_batchRunner;
        lock.unlock();
        try {
            (*runner)(batch);
        } catch (...) {
            // The runner could not even begin (no connection): nothing of the batch ran.
            for (Job *j : batch)
                j->error = std::current_exception();
        }
        lock.lock();
        for (Job *j : batch)
            j->done = true;
        for (Waiter *w : m_batchWaiters)
            w->cv.notify_one();
        m_batch.clear();
        m_batchWaiters.clear();
        m_busy = false;
        handOn();
    }
}

bool WriteQueue::submit(Job &job, std::chrono::milliseconds wait, const BatchRunner &runner)
{
    std::unique_lock lock(m_mutex);
    if (!m_writer.joinable())
        m_writer = std::thread([this] { writerLoop(); });
    job.taken = job.done = false;
    job.error = nullptr;
    Waiter me;
    me.job = &job;
    me.runner = &runner;
    const auto at = m_queue.insert(m_queue.end(), &me);
    m_changed.notify_all();
    handOn();
    if (!me.cv.wait_for(lock, wait, [&] { return job.taken; })) {
        // Not taken: still in the queue, and nothing of it ran.
        m_queue.erase(at);
        m_changed.notify_all();
        return false;
    }
    // Taken into a batch: it ends, committed or not, whatever the wait.
    me.cv.wait(lock, [&] { return job.done; });
    return true;
}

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
    if (turn)
        m_busy = true;
    else
        handOn(); // the turn may have passed to this caller just as it gave up
    m_changed.notify_all();
    return turn;
}

void WriteQueue::leave()
{
    std::lock_guard lock(m_mutex);
    m_busy = false;
    handOn();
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
