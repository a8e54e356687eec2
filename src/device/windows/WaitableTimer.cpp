#include "device/windows/WaitableTimer.h"

#include <algorithm>
#include <thread>

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace device::windows {

WaitableTimer::WaitableTimer() {
    timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                      TIMER_ALL_ACCESS);
    // Systems before Windows 10 1803 know no high-resolution timer; an ordinary one still waits
    // better than a sleep of the scheduler's tick.
    if (!timer_)
        timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

WaitableTimer::~WaitableTimer() {
    if (timer_)
        ::CloseHandle(timer_);
}

bool WaitableTimer::sleepUntil(std::chrono::steady_clock::time_point until, void* wake) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return false;
    // A negative due time is relative, in units of 100 ns.
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<LONGLONG>(
        1, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100);
    if (timer_ && ::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
        const HANDLE waits[] = {timer_, wake};
        const DWORD woken = ::WaitForMultipleObjects(wake ? 2 : 1, waits, FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0)
            return false;
        if (woken == WAIT_OBJECT_0 + 1) {
            ::CancelWaitableTimer(timer_);
            return true;
        }
    }
    // Without a timer, the wake event alone with the scheduler's coarser timeout.
    const auto milliseconds =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (wake)
        return ::WaitForSingleObject(wake, static_cast<DWORD>(std::max<long long>(
                                               0, milliseconds.count()))) == WAIT_OBJECT_0;
    std::this_thread::sleep_until(until);
    return false;
}

} // namespace device::windows
