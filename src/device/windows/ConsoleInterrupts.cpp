#include "device/windows/ConsoleInterrupts.h"

#include <windows.h>

namespace device::windows {

namespace {

volatile std::sig_atomic_t* stopFlag = nullptr;
HANDLE wakeHandle = nullptr;

// Runs on a thread the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || !stopFlag)
        return FALSE;
    *stopFlag = 1;
    if (wakeHandle)
        ::SetEvent(wakeHandle);
    return TRUE;
}

} // namespace

ConsoleInterrupts::ConsoleInterrupts(volatile std::sig_atomic_t& stopRequested) {
    wake_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    wakeHandle = wake_;
    stopFlag = &stopRequested;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

ConsoleInterrupts::~ConsoleInterrupts() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    stopFlag = nullptr;
    wakeHandle = nullptr;
    if (wake_)
        ::CloseHandle(wake_);
}

} // namespace device::windows
