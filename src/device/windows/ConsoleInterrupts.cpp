#include "device/windows/ConsoleInterrupts.h"

#include <windows.h>

namespace device::windows {

namespace {

volatile std::sig_atomic_t* stopFlag = nullptr;

// Runs on a thread the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || !stopFlag)
        return FALSE;
    *stopFlag = 1;
    return TRUE;
}

} // namespace

ConsoleInterrupts::ConsoleInterrupts(volatile std::sig_atomic_t& stopRequested) {
    stopFlag = &stopRequested;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

ConsoleInterrupts::~ConsoleInterrupts() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    stopFlag = nullptr;
}

} // namespace device::windows
