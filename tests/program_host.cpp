// The program as tests start it: the window on a simulated bus with the given number of
// boards, holding a lock name and keeping its settings at a place of the test's own, never the
// machine's; with a BOARD-STATE file the first board keeps its state there, as
// trevalon-etest-sim --board-state does. Its transfers go through a recorder as in the shipped
// programs, streamed into FILE with --trace FILE.
// Usage: program_host BOARDS LOCK-NAME SETTINGS-PATH [BOARD-STATE] [--trace FILE]

#include "device/TransportDeviceLibrary.h"
#include "device/sim/BoardStateFile.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "shell/Program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    std::string boardState, tracePath;
    bool usage = argc < 4;
    for (int n = 4; n < argc && !usage; ++n) {
        if (std::string(argv[n]) == "--trace" && n + 1 < argc)
            tracePath = argv[++n];
        else if (boardState.empty())
            boardState = argv[n];
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr,
                     "usage: %s BOARDS LOCK-NAME SETTINGS-PATH [BOARD-STATE] [--trace FILE]\n",
                     argv[0]);
        return 2;
    }
    device::sim::SimulatedBus bus;
    std::shared_ptr<device::sim::FirmwareModel> first;
    for (int board = std::atoi(argv[1]); board > 0; --board) {
        const auto plugged = bus.plug();
        if (!first)
            first = plugged;
    }
    device::trace::TransferRecorder recorder(bus);
    device::TransportDeviceLibrary library(recorder);
    const auto run = [&] {
        return shell::RunProgram(argv[0], library,
                                 shell::SettingsLocation{QString::fromLocal8Bit(argv[3])}, argv[2],
                                 {&recorder, tracePath});
    };
    if (!boardState.empty() && first)
        return device::sim::RunWithBoardState(*first, boardState, argv[0], run,
                                              device::sim::SecondCopyOfTheWindow);
    return run();
}
