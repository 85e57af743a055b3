#pragma once
// The turn of one writer at a time on a SQLite store, in arrival order, and the group commit of
// the writing calls that wait for it.
//
// SQLite has one writer per file. Left to themselves, the connections of the server's threads
// would each poll the busy timeout for the file lock, and whichever polled last got it: a writer
// could wait for seconds while later ones went first. Writers of one server process queue here
// in the order they came, so the busy timeout only meets other processes. Readers never queue
// (WAL lets them read beside the writer).
//
// A writing call does not run on its own connection: it is handed to the queue (submit) and run
// by the store's one writer thread, which takes the calls waiting at the head of the queue as one
// batch, runs them one after another in one transaction (the runner puts each in a savepoint of
// its own) and commits once; only then are they answered. One connection writes, so its page
// cache stays valid from one transaction to the next, and a crowd of small writers shares one
// commit and one hand-over instead of paying each for their own.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace sup::store {

class WriteQueue
{
public:
    // One writing call handed to the writer thread.
    struct Job
    {
        std::function<void()> run; // the call's writes; the batch runner calls it
        std::exception_ptr error;  // what the call (or its whole batch) failed with
        int attempts = 0;          // runs of the batch the call was in
        bool taken = false, done = false;
    };
    using Batch = std::vector<Job *>;
    // Runs a batch in one transaction on the writer thread; sets the error of each job that
    // failed (of all of them when the batch failed as a whole). What it raises becomes the error
    // of every job of the batch.
    using BatchRunner = std::function<void(const Batch &)>;

    // At most this many calls share one transaction.
    static constexpr std::size_t kBatchLimit = 64;

    WriteQueue() = default;
    ~WriteQueue();
    WriteQueue(const WriteQueue &) = delete;
    WriteQueue &operator=(const WriteQueue &) = delete;

    // Queues job and returns once its batch has ended (committed or failed: see job.error);
    // false when the job was not taken into a batch within wait (it was left out of the queue
    // and nothing of it ran). The writer thread runs each batch with the runner of its first job.
    bool submit(Job &job, std::chrono::milliseconds wait, const BatchRunner &runner);

    // Waits for the turn at most wait; false when it did not come (the caller was left out of the
    // queue and holds nothing). Every true must be followed by one leave(). While a turn is held
    // no batch runs.
    bool enter(std::chrono::milliseconds wait);
    void leave();

    // Callers waiting for their turn now (the holder and a running batch not counted).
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
        Job *job = nullptr; // null: a caller of enter()
        const BatchRunner *runner = nullptr;
    };

    // With the mutex held: gives the free store to the head of the queue.
    void handOn();
    void writerLoop();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed; // for awaitWaiting()
    std::condition_variable m_batchReady;      // for the writer thread
    std::list<Waiter *> m_queue;               // in arrival order
    bool m_busy = false;
    bool m_stopping = false;
    Batch m_batch; // taken, for the writer thread
    std::vector<Waiter *> m_batchWaiters;
    const BatchRunner *m_batchRunner = nullptr;
    std::thread m_writer; // started by the first submit()
};

} // namespace sup::store
