#pragma once

// How responsive the window stays: runs its event loop for a while with a 10 ms timer, and
// clicks a button from another thread at given moments, as a user's clicks arrive whatever
// the GUI thread is doing.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

struct Responsiveness {
    std::chrono::milliseconds longestGap{0};            // between two events of the 10 ms timer
    std::vector<std::chrono::milliseconds> clickDelays; // from each click to its handler's end
};

inline Responsiveness MeasureResponsiveness(QPushButton* button, std::chrono::milliseconds runFor,
                                            const std::vector<std::chrono::milliseconds>& clicks) {
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> ticks;
    QTimer tenMilliseconds;
    tenMilliseconds.setTimerType(Qt::PreciseTimer);
    tenMilliseconds.setInterval(10);
    QObject::connect(&tenMilliseconds, &QTimer::timeout, [&] { ticks.push_back(Clock::now()); });
    std::mutex mutex;
    std::vector<Clock::time_point> clicked, handled;
    // Connected after the button's own handler, so it runs when that is done.
    const QMetaObject::Connection done = QObject::connect(button, &QPushButton::clicked, [&] {
        std::lock_guard lock(mutex);
        handled.push_back(Clock::now());
    });

    const Clock::time_point start = Clock::now();
    tenMilliseconds.start();
    std::thread clicker([&] {
        for (const auto at : clicks) {
            std::this_thread::sleep_until(start + at);
            std::lock_guard lock(mutex);
            clicked.push_back(Clock::now());
            QMetaObject::invokeMethod(
                button, [button] { button->click(); }, Qt::QueuedConnection);
        }
    });
    const auto handledAll = [&] {
        std::lock_guard lock(mutex);
        return handled.size() == clicks.size();
    };
    while (Clock::now() - start < runFor || !handledAll())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    clicker.join();
    tenMilliseconds.stop();
    QObject::disconnect(done);

    Responsiveness measured;
    for (std::size_t n = 1; n < ticks.size(); ++n)
        measured.longestGap = std::max(
            measured.longestGap,
            std::chrono::duration_cast<std::chrono::milliseconds>(ticks[n] - ticks[n - 1]));
    for (std::size_t n = 0; n < clicked.size(); ++n)
        measured.clickDelays.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(handled[n] - clicked[n]));
    return measured;
}
