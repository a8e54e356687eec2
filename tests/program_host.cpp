// The program as tests start it: the window on a simulated bus with the given number of
// boards, holding a lock name and keeping its settings at a place of the test's own, never the
// machine's; with a BOARD-STATE file the first board keeps its state there, as
// trevalon-etest-sim --board-state does.
// Usage: program_host BOARDS LOCK-NAME SETTINGS-PATH [BOARD-STATE]

#include "device/TransportDeviceLibrary.h"
#include "device/sim/BoardStateFile.h"
#include "device/sim/SimulatedBus.h"
#include "shell/Program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s BOARDS LOCK-NAME SETTINGS-PATH [BOARD-STATE]\n", argv[0]);
        return 2;
    }
    device::sim::SimulatedBus bus;
    std::shared_ptr<device::sim::FirmwareModel> first;
    for (int board = std::atoi(argv[1]); board > 0; --board) {
        const auto plugged = bus.plug();
        if (!first)
            first = plugged;
    }
    device::TransportDeviceLibrary library(bus);
    const auto run = [&] {
        return shell::RunProgram(argv[0], library,
                                 shell::SettingsLocation{QString::fromLocal8Bit(argv[3])}, argv[2]);
    };
    if (argc == 5 && first)
        return device::sim::RunWithBoardState(*first, argv[4], argv[0], run);
    return run();
}
