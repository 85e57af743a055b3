/*
 * Runs posted jobs on threads that share one locked queue, oldest first, and empties that queue
 * before shutdown ends.
 */
#include "server/workpool.h"

namespace sup::server {

WorkPool::WorkPool(int threads, int maxQueue) : m_maxQueue(maxQueue)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

WorkPool::~WorkPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    for (auto &t : m_threads)
        t.join();
}

bool WorkPool::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        // Running jobs have left the queue and do not count.
        if (m_maxQueue > 0 && static_cast<int>(m_jobs.size()) >= m_maxQueue)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_cv.notify_one();
    return true;
}

void WorkPool::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // Tests the queue, not m_stop, so jobs left at shutdown still run.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs unlocked, so other threads can post and take jobs meanwhile.
        job();
    }
}

} // namespace sup::server
