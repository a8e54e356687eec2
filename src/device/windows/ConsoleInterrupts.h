#pragma once

// Ctrl+C and Ctrl+Break in a Windows console, taken as a request to stop: while an object
// lives they set a flag instead of ending the program. Windows only.

#include <csignal>

namespace device::windows {

class ConsoleInterrupts {
public:
    explicit ConsoleInterrupts(volatile std::sig_atomic_t& stopRequested);
    ~ConsoleInterrupts();
    ConsoleInterrupts(const ConsoleInterrupts&) = delete;
    ConsoleInterrupts& operator=(const ConsoleInterrupts&) = delete;
};

} // namespace device::windows
