#pragma once
// A gate for test methods on a live server: each call that passes it holds its worker until the
// test opens it, and the test can wait until a number of calls have reached it.
#include <condition_variable>
#include <mutex>

namespace sup::test {

struct Gate
{
    std::mutex m;
    std::condition_variable cv;
    int entered = 0;
    bool open = false;
    void pass()
    {
        std::unique_lock lock(m);
        ++entered;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    void waitEntered(int n)
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered >= n; });
    }
    void release()
    {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

} // namespace sup::test
