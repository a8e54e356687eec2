#pragma once

#include <functional>

class QObject;

namespace shell {

// SIGINT, SIGTERM and SIGHUP, as the shell sends them on Ctrl+C, a kill or a closed terminal,
// turned into a call on the GUI thread, so that the program can end as a close of its window
// ends it. The handler only writes a byte into a pipe, which is all a signal handler may
// safely do; the event loop reads it.
class TerminationSignals {
public:
    // Catches the signals from now on, but those ignored when the program started (as nohup
    // ignores SIGHUP); the previous handlers come back with the destructor.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Calls onSignal in the event loop for each signal caught, those caught before this call
    // as well, while owner lives. Call once the application object exists.
    void deliverTo(QObject* owner, std::function<void()> onSignal);
};

} // namespace shell
