#include "server/stopsignals.h"

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>

namespace sup::server {

sigset_t blockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}

void serveUntilStopped(HttpFront &front, const sigset_t &stopSignals)
{
    std::atomic<bool> stopping{false};
    std::atomic<bool> finished{false};
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        stopping = true;
        // A stop() that lands before the server loop runs does nothing: repeat it until the
        // loop has ended.
        while (!finished) {
            front.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    front.run();
    finished = true;
    if (!stopping)
        pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
}

} // namespace sup::server
