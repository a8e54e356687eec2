// Starts a console program on a console of its own and, once the program has written so many
// lines, sends it Ctrl+C or Ctrl+Break as the console does when the keys are pressed. The
// program's standard output passes through unchanged; what happened goes to standard error:
//   console_interrupt ctrl-c|ctrl-break LINES PROGRAM [ARGUMENT...]
// Exit status: the program's; 77 when the system refused to send the event; 124 when the
// program was still running 10 s after it (it is then ended); 2 for a wrong call.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD kLimitAfterEvent = 10'000; // ms

// The launcher itself stays. A handler rather than SetConsoleCtrlHandler(nullptr, TRUE): the
// latter is inherited, and would make the program ignore Ctrl+C as well.
BOOL WINAPI StayOnEvent(DWORD) {
    return TRUE;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

HANDLE Inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

DWORD WINAPI EndIfStillRunning(void* process) {
    if (::WaitForSingleObject(process, kLimitAfterEvent) == WAIT_TIMEOUT)
        ::TerminateProcess(process, 124);
    return 0;
}

} // namespace

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const bool ctrlC = count >= 4 && std::wcscmp(arguments[1], L"ctrl-c") == 0;
    const bool ctrlBreak = count >= 4 && std::wcscmp(arguments[1], L"ctrl-break") == 0;
    if (!ctrlC && !ctrlBreak) {
        std::fputs("usage: console_interrupt ctrl-c|ctrl-break LINES PROGRAM [ARGUMENT...]\n",
                   stderr);
        return 2;
    }
    const long lines = std::wcstol(arguments[2], nullptr, 10);
    std::wstring command;
    for (int n = 3; n < count; ++n)
        command += (command.empty() ? L"" : L" ") + Quoted(arguments[n]);

    // The standard handles as given, before a console of our own takes their place.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE in = Inheritable(::GetStdHandle(STD_INPUT_HANDLE));
    const HANDLE err = Inheritable(::GetStdHandle(STD_ERROR_HANDLE));
    ::FreeConsole();
    if (!::AllocConsole()) {
        std::fprintf(stderr, "console_interrupt: no console (error %lu)\n", ::GetLastError());
        return 2;
    }
    ::SetConsoleCtrlHandler(StayOnEvent, TRUE);

    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE fromProgram = nullptr, programOut = nullptr;
    if (!::CreatePipe(&fromProgram, &programOut, &inherited, 0) ||
        !::SetHandleInformation(fromProgram, HANDLE_FLAG_INHERIT, 0)) {
        std::fprintf(stderr, "console_interrupt: no pipe (error %lu)\n", ::GetLastError());
        return 2;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = programOut;
    startup.hStdError = err;
    PROCESS_INFORMATION program{};
    // Ctrl+Break goes to a process group: the program's own, apart from the launcher's.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                          ctrlBreak ? CREATE_NEW_PROCESS_GROUP : 0, nullptr, nullptr, &startup,
                          &program)) {
        std::fprintf(stderr, "console_interrupt: cannot start the program (error %lu)\n",
                     ::GetLastError());
        return 2;
    }
    ::CloseHandle(programOut); // the pipe ends when the program's copy closes

    long seen = 0;
    bool sent = false;
    ULONGLONG sentAt = 0;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(fromProgram, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        DWORD put = 0;
        ::WriteFile(out, buffer, got, &put, nullptr);
        for (DWORD n = 0; n < got; ++n)
            seen += buffer[n] == '\n';
        if (sent || seen < lines)
            continue;
        sent = true;
        sentAt = ::GetTickCount64();
        // Ctrl+C goes to every process of the console (group 0): the launcher stays by its
        // handler.
        if (!::GenerateConsoleCtrlEvent(ctrlC ? CTRL_C_EVENT : CTRL_BREAK_EVENT,
                                        ctrlC ? 0 : program.dwProcessId)) {
            std::fprintf(stderr, "console_interrupt: the system sends no %ls (error %lu)\n",
                         arguments[1], ::GetLastError());
            ::TerminateProcess(program.hProcess, 77);
            return 77;
        }
        if (HANDLE watchdog =
                ::CreateThread(nullptr, 0, EndIfStillRunning, program.hProcess, 0, nullptr))
            ::CloseHandle(watchdog);
    }
    ::WaitForSingleObject(program.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(program.hProcess, &status);
    if (!sent) {
        std::fprintf(stderr,
                     "console_interrupt: the program ended after %ld lines, before the "
                     "event, with exit status %lu\n",
                     seen, status);
        return 2;
    }
    std::fprintf(stderr,
                 "console_interrupt: %ls after %ld lines; the program ended %llu ms later with "
                 "exit status %lu\n",
                 arguments[1], lines, ::GetTickCount64() - sentAt, status);
    return static_cast<int>(status);
}
