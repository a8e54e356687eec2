#pragma once

// Sleeps to a point in time on a high-resolution waitable timer. Windows' sleeps otherwise end
// on the scheduler's tick (about 15.6 ms, or 1 ms at best), so a 1 ms monitor tick made of
// sleep_until takes some samples twice within one millisecond. Windows only.

#include <chrono>

namespace device::windows {

class WaitableTimer {
public:
    WaitableTimer();
    ~WaitableTimer();
    WaitableTimer(const WaitableTimer&) = delete;
    WaitableTimer& operator=(const WaitableTimer&) = delete;

    // Returns at until or soon after it; at once when until has passed. A wake event (a
    // Windows event handle) set meanwhile ends the sleep early: true then.
    bool sleepUntil(std::chrono::steady_clock::time_point until, void* wake = nullptr);

private:
    void* timer_ = nullptr;
};

} // namespace device::windows
