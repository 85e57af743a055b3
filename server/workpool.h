#pragma once
// A fixed set of threads and a queue of jobs waiting for one of them, bounded when asked: the
// front's pools of call and login workers.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sup::server {

class WorkPool
{
public:
    // maxQueue: jobs that may wait for a thread; 0 for no bound.
    WorkPool(int threads, int maxQueue);
    // Runs the jobs still queued, then joins the threads.
    ~WorkPool();
    WorkPool(const WorkPool &) = delete;
    WorkPool &operator=(const WorkPool &) = delete;

    // False, with the job not taken, when the queue is full.
    bool post(std::function<void()> job);

private:
    void work();

    const int m_maxQueue;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

} // namespace sup::server
