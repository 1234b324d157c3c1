#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

// Ends the test program when the scope it guards has not finished within its limit, so a deadlock
// fails the test at once instead of holding the run until ctest's own timeout and saying nothing.
// Before it ends the program it writes what it was given to say about the stuck threads.
class Watchdog
{
public:
    Watchdog (std::chrono::seconds limitToUse, std::function<void()> reportStuckToUse)
        : limit (limitToUse), reportStuck (std::move (reportStuckToUse))
    {
        watcher = std::thread ([this] { watch(); });
    }

    ~Watchdog()
    {
        {
            const std::lock_guard lock (mutex);
            finished = true;
        }
        woken.notify_one();
        watcher.join();
    }

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

private:
    void watch()
    {
        std::unique_lock lock (mutex);

        if (woken.wait_for (lock, limit, [this] { return finished; }))
            return;

        reportStuck();
        std::fflush (stderr);
        std::_Exit (EXIT_FAILURE);
    }

    const std::chrono::seconds limit;
    const std::function<void()> reportStuck;
    std::mutex mutex;
    std::condition_variable woken;
    bool finished = false;
    std::thread watcher;
};
