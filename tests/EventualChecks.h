#pragma once

// Checks of a state that the event loop brings about: they process events until it holds, for
// at most the given milliseconds, and fail the test if it never does. QtTest's QTRY_ macros
// report to a QtTest run, which a GoogleTest binary has none of: there a timed-out QTRY_ only
// returns, and the test passes.
//
// A test without QtTest (the Qt-free tests, built with the window or without it) has no event
// loop to run: there the condition is polled, and another thread brings it about.

#ifdef QT_TESTLIB_LIB
#include <QTest>
#else
#include <chrono>
#include <thread>
#endif

#include <gtest/gtest.h>

namespace eventually {

// True as soon as condition() holds, false if it still does not after timeoutMs.
template <typename Condition> bool WaitFor(Condition&& condition, int timeoutMs) {
#ifdef QT_TESTLIB_LIB
    return QTest::qWaitFor(condition, timeoutMs);
#else
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
#endif
}

} // namespace eventually

#define ASSERT_EVENTUALLY(condition, timeoutMs)                                                    \
    ASSERT_TRUE(eventually::WaitFor([&] { return bool(condition); }, timeoutMs))                   \
        << "still false after " << (timeoutMs) << " ms: " #condition

#define ASSERT_EVENTUALLY_EQ(actual, expected, timeoutMs)                                          \
    do {                                                                                           \
        (void)eventually::WaitFor([&] { return (actual) == (expected); }, timeoutMs);              \
        ASSERT_EQ(actual, expected) << "after waiting " << (timeoutMs) << " ms";                   \
    } while (false)
