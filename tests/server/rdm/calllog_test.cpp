// The call log's writer: every record reaches the sink, in each caller's order, off the callers'
// threads; a full queue drops records, counts them and says so in the log where they were lost.
#include "server/calllog.h"

#include <QStringList>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace sup;
using namespace sup::server;

namespace {

// The number n travels as the operator, so each line shows its place in its caller's sequence as
// "operador=n".
rdm::CallLog record(const QString &method, int n)
{
    rdm::CallLog l;
    l.kind = QStringLiteral("call");
    l.method = method;
    l.operador = QString::number(n);
    l.outcome = QStringLiteral("ok");
    return l;
}

// The writer calls the sink off the test's thread, so add() locks. The tests read lines without
// the lock, and only after flush(), stop() or the writer's end.
struct Lines
{
    std::mutex mutex;
    QStringList lines;
    void add(const QString &l)
    {
        std::lock_guard lock(mutex);
        lines << l;
    }
};

TEST(CallLogWriter, EveryLineArrivesInEachCallersOrder)
{
    Lines out;
    constexpr int kThreads = 8, kEach = 400;
    {
        // The queue has room for all 3200 records, so none can be dropped even if the writer's
        // thread gets no time before the callers finish.
        CallLogWriter w([&](const QString &l) { out.add(l); }, kThreads * kEach);
        std::vector<std::thread> callers;
        for (int t = 0; t < kThreads; ++t)
            callers.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    w.post(record(QStringLiteral("M%1").arg(t), i));
            });
        for (auto &c : callers)
            c.join();
        w.flush();
        EXPECT_EQ(out.lines.size(), kThreads * kEach) << "flush comes back once all have arrived";
        EXPECT_EQ(w.dropped(), 0u);
    }
    // Holds the next number expected from each caller. The callers may mix in any way, but the
    // lines of one must run 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);
    for (const QString &line : out.lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        ASSERT_GE(parts.size(), 4) << line.toStdString();
        // The third word is the method: "M3" without its first letter gives caller 3. The range is
        // checked before it is used as an index.
        const int t = parts[2].mid(1).toInt();
        ASSERT_TRUE(t >= 0 && t < kThreads) << line.toStdString();
        EXPECT_EQ(parts[3], QStringLiteral("operador=%1").arg(next[size_t(t)])) << line.toStdString();
        ++next[size_t(t)];
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[size_t(t)], kEach);
}

TEST(CallLogWriter, AFullQueueCountsItsDropsAndSaysSoWhereTheyWereLost)
{
    Lines out;
    std::mutex gateMutex;
    std::condition_variable gate;
    bool entered = false, released = false;
    constexpr int kCapacity = 4;
    CallLogWriter w(
        [&](const QString &l) {
            // The first line marks entered and then blocks the writer's thread until released is
            // set; later lines pass straight through.
            std::unique_lock lock(gateMutex);
            if (!entered) {
                entered = true;
                gate.notify_all();
                gate.wait(lock, [&] { return released; }); // the sink stalls on the first line
            }
            lock.unlock();
            out.add(l);
        },
        kCapacity);
    w.post(record(QStringLiteral("First"), 0));
    {
        std::unique_lock lock(gateMutex);
        // Waits until the writer has taken "First" out of the queue; otherwise it could still fill
        // one of the four places and the number of drops would vary.
        gate.wait(lock, [&] { return entered; });
    }
    // Records 1 to 4 fill the queue, and 5, 6 and 7 are dropped.
    for (int i = 1; i <= kCapacity + 3; ++i) // the last three find the queue full
        w.post(record(QStringLiteral("Queued"), i));
    EXPECT_EQ(w.dropped(), 3u);
    {
        std::lock_guard lock(gateMutex);
        released = true;
    }
    gate.notify_all();
    // Empties the queue before "After" is posted, so that this record finds room and comes behind
    // the notice of the drops.
    w.flush();
    w.post(record(QStringLiteral("After"), 99));
    w.stop();

    // Seven lines: "First", the four queued, one notice for the three drops, and "After".
    ASSERT_EQ(out.lines.size(), 1 + kCapacity + 1 + 1);
    EXPECT_TRUE(out.lines[0].contains(QStringLiteral(" First ")));
    for (int i = 1; i <= kCapacity; ++i)
        EXPECT_TRUE(out.lines[i].contains(QStringLiteral("operador=%1 ").arg(i)))
            << out.lines[i].toStdString();
    EXPECT_TRUE(out.lines[kCapacity + 1].endsWith(QStringLiteral("fila cheia: 3 linha(s) descartada(s)")))
        << out.lines[kCapacity + 1].toStdString();
    EXPECT_TRUE(out.lines[kCapacity + 2].contains(QStringLiteral(" After ")));
    EXPECT_EQ(w.dropped(), 3u);
}

TEST(CallLogWriter, StopWritesWhatIsQueuedAndTheDropsAtTheEnd)
{
    Lines out;
    std::mutex gateMutex;
    std::condition_variable gate;
    bool entered = false, released = false;
    // Held by pointer so that the test can end the writer at a chosen point, while out is still
    // there to be read.
    auto w = std::make_unique<CallLogWriter>(
        [&](const QString &l) {
            std::unique_lock lock(gateMutex);
            if (!entered) {
                entered = true;
                gate.notify_all();
                gate.wait(lock, [&] { return released; });
            }
            lock.unlock();
            out.add(l);
        },
        2);
    w->post(record(QStringLiteral("A"), 0));
    {
        std::unique_lock lock(gateMutex);
        gate.wait(lock, [&] { return entered; });
    }
    // With two places, records 1 and 2 are queued and 3 and 4 are dropped.
    for (int i = 1; i <= 4; ++i)
        w->post(record(QStringLiteral("B"), i));
    {
        // The sink must be let go before reset(), since the writer cannot finish while its thread
        // is blocked in it.
        std::lock_guard lock(gateMutex);
        released = true;
    }
    gate.notify_all();
    w.reset(); // stopped by its end: nothing queued is lost
    // No record follows the drops here, so their notice has to be written by the ending itself,
    // after A and the two queued lines.
    ASSERT_EQ(out.lines.size(), 4);
    EXPECT_TRUE(out.lines[1].contains(QStringLiteral("operador=1 ")));
    EXPECT_TRUE(out.lines[2].contains(QStringLiteral("operador=2 ")));
    EXPECT_TRUE(out.lines[3].endsWith(QStringLiteral("fila cheia: 2 linha(s) descartada(s)")));
}

} // namespace
