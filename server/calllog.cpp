/*
 * Moves log writing from the calling threads to one writer thread. post() stamps and queues a
 * record under m_mutex; runWriter() swaps out the whole queue and writes it with that mutex
 * released, so a slow sink does not hold up posting. A separate m_sinkMutex covers the sink, which
 * therefore must not call setSink() itself.
 */
#include "server/calllog.h"

#include "server/httpfront.h"

#include <QDateTime>

namespace sup::server {

CallLogWriter::CallLogWriter(Sink sink, size_t capacity)
    : m_capacity(capacity ? capacity : 1), m_sink(std::move(sink))
{
    m_thread = std::thread([this] { runWriter(); });
}

CallLogWriter::~CallLogWriter()
{
    stop();
}

void CallLogWriter::setSink(Sink sink)
{
    std::lock_guard lock(m_sinkMutex);
    m_sink = std::move(sink);
}

QString CallLogWriter::droppedLine(uint64_t n)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral(" registro fila cheia: %1 linha(s) descartada(s)").arg(n);
}

void CallLogWriter::post(const rdm::CallLog &log)
{
    Entry e{log, QDateTime::currentMSecsSinceEpoch(), 0, false};
    std::unique_lock lock(m_mutex);
    if (m_stopped) {
        lock.unlock();
        write(e);
        return;
    }
    if (m_queue.size() >= m_capacity) {
        ++m_droppedPending;
        ++m_droppedTotal;
        return;
    }
    // The next record that fits carries the count of those lost before it: after three drops it
    // gets 3, and write() puts the dropped line ahead of its own.
    e.droppedBefore = std::exchange(m_droppedPending, 0);
    // The writer takes the whole queue at once: only the first record of a batch wakes it.
    const bool wake = m_queue.empty();
    m_queue.push_back(std::move(e));
    ++m_posted;
    lock.unlock();
    if (wake)
        m_wake.notify_one();
}

void CallLogWriter::flush()
{
    std::unique_lock lock(m_mutex);
    const uint64_t target = m_posted;
    // m_done grows only after a whole batch is written. A sink must not call this from the writer
    // thread, since it would wait for its own batch.
    m_written.wait(lock, [&] { return m_done >= target || m_stopped; });
}

void CallLogWriter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
        if (m_droppedPending) {
            Entry e;
            e.droppedBefore = std::exchange(m_droppedPending, 0);
            e.onlyDropped = true;
            m_queue.push_back(std::move(e));
            ++m_posted;
        }
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

uint64_t CallLogWriter::dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_droppedTotal;
}

void CallLogWriter::write(const Entry &e)
{
    std::lock_guard lock(m_sinkMutex);
    if (!m_sink)
        return;
    if (e.droppedBefore)
        m_sink(droppedLine(e.droppedBefore));
    if (!e.onlyDropped)
        m_sink(formatLogLine(e.log, QDateTime::fromMSecsSinceEpoch(e.atMsecs)));
}

void CallLogWriter::runWriter()
{
    std::deque<Entry> batch;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return !m_queue.empty() || m_stopping; });
        // Stopping alone does not end the loop; the queue must be empty too. m_stopped is then set
        // under the same lock, so a concurrent post() either gets into a batch or writes its
        // record itself.
        if (m_queue.empty() && m_stopping)
            break;
        batch.swap(m_queue);
        lock.unlock();
        for (const Entry &e : batch)
            write(e);
        const uint64_t n = batch.size();
        batch.clear();
        lock.lock();
        m_done += n;
        m_written.notify_all();
    }
    m_stopped = true;
    m_written.notify_all();
}

} // namespace sup::server
