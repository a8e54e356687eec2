// The monitor's wait between samples on Windows: a fine timer that a console interrupt's event
// ends at once.
#include "device/windows/WaitableTimer.h"

#include <gtest/gtest.h>

#include <chrono>

#include <windows.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(WaitableTimer, SleepsToItsTimeUnlessTheWakeEventIsSetThenReturnsAtOnce) {
    device::windows::WaitableTimer timer;
    const HANDLE wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(wake, nullptr);

    auto before = Clock::now();
    EXPECT_FALSE(timer.sleepUntil(before + milliseconds(20), wake));
    EXPECT_GE(Clock::now() - before, milliseconds(20)) << "never before its time";
    EXPECT_FALSE(timer.sleepUntil(before, wake)) << "a time gone by returns at once";

    ::SetEvent(wake);
    before = Clock::now();
    EXPECT_TRUE(timer.sleepUntil(before + std::chrono::seconds(30), wake));
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(5)) << "woken, not slept out";

    // The timer cancelled by the wake does not fire into the next sleep.
    ::ResetEvent(wake);
    before = Clock::now();
    EXPECT_FALSE(timer.sleepUntil(before + milliseconds(20), wake));
    EXPECT_GE(Clock::now() - before, milliseconds(20));
    ::CloseHandle(wake);
}

} // namespace
