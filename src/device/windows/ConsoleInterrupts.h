#pragma once

// Ctrl+C and Ctrl+Break in a Windows console, taken as a request to stop: while an object
// lives they set a flag and an event (for a wait to end at once) instead of ending the
// program. Windows only.

#include <csignal>

namespace device::windows {

class ConsoleInterrupts {
public:
    explicit ConsoleInterrupts(volatile std::sig_atomic_t& stopRequested);
    ~ConsoleInterrupts();
    ConsoleInterrupts(const ConsoleInterrupts&) = delete;
    ConsoleInterrupts& operator=(const ConsoleInterrupts&) = delete;

    // A manual-reset event handle, set with the flag; null if the system gave none.
    void* wakeEvent() const { return wake_; }

private:
    void* wake_ = nullptr;
};

} // namespace device::windows
