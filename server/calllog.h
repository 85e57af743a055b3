#pragma once
// The call log written off the workers' path: a worker only queues its call's record (and the
// time it ended); one thread of its own formats the lines and hands them to the sink, in the
// order the records were queued. The queue is bounded: when the sink falls behind, records past
// the bound are dropped and counted, and the log says how many were lost, where they were lost.
#include "rdm/dispatcher.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sup::server {

class CallLogWriter
{
public:
    using Sink = std::function<void(const QString &)>;
    explicit CallLogWriter(Sink sink, size_t capacity = 8192);
    // Writes what is queued, then ends the thread.
    ~CallLogWriter();
    CallLogWriter(const CallLogWriter &) = delete;
    CallLogWriter &operator=(const CallLogWriter &) = delete;

    // Replaces the sink; lines queued before go to the new one.
    void setSink(Sink sink);
    // Queues one call's record; never waits for the sink.
    void post(const rdm::CallLog &log);
    // Comes back once every record posted before the call has reached the sink (or was dropped).
    void flush();
    // Writes what is queued and ends the thread; records posted afterwards are written at once
    // on the caller's thread.
    void stop();
    // Records dropped since the writer started, because the queue was full.
    uint64_t dropped() const;

    // The line that says how many records a full queue dropped.
    static QString droppedLine(uint64_t n);

private:
    struct Entry
    {
        rdm::CallLog log;
        qint64 atMsecs = 0;         // when the call ended
        uint64_t droppedBefore = 0; // records lost just before this one (a line of its own)
        bool onlyDropped = false;   // no call: just the count of those lost at the end
    };
    void runWriter();
    void write(const Entry &e);

    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_written;
    std::deque<Entry> m_queue;
    uint64_t m_posted = 0, m_done = 0; // records (and drop notes) queued and written
    uint64_t m_droppedPending = 0, m_droppedTotal = 0;
    bool m_stopping = false, m_stopped = false;
    std::mutex m_sinkMutex;
    Sink m_sink;
    std::thread m_thread;
};

} // namespace sup::server
