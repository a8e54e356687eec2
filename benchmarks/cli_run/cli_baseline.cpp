// The baseline of trevalon-cli's start: the same libraries linked in, nothing done. With
// "ticks N" it sleeps N times to the next millisecond instead, as a bare 1 ms timer does.

#include "cli/CommandLine.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    // Taken, never called, so that the linker keeps the program's code and libraries.
    volatile auto keep = &cli::RunCommandLine;
    if (argc == 3 && std::strcmp(argv[1], "ticks") == 0) {
        const auto start = std::chrono::steady_clock::now();
        const long ticks = std::atol(argv[2]);
        for (long n = 0; n < ticks; ++n)
            std::this_thread::sleep_until(start + n * std::chrono::milliseconds(1));
    }
    return keep == nullptr;
}
