#pragma once

// Checks of a state that the event loop brings about: they process events until it holds, for
// at most the given milliseconds, and fail the test if it never does. QtTest's QTRY_ macros
// report to a QtTest run, which a GoogleTest binary has none of: there a timed-out QTRY_ only
// returns, and the test passes.

#include <QTest>

#include <gtest/gtest.h>

#define ASSERT_EVENTUALLY(condition, timeoutMs)                                                    \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, timeoutMs))                       \
        << "still false after " << (timeoutMs) << " ms: " #condition

#define ASSERT_EVENTUALLY_EQ(actual, expected, timeoutMs)                                          \
    do {                                                                                           \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, timeoutMs);                  \
        ASSERT_EQ(actual, expected) << "after waiting " << (timeoutMs) << " ms";                   \
    } while (false)
