// The program as tests start it: the window on a simulated bus with the given number of
// boards, holding a lock name and keeping its settings at a place of the test's own, never the
// machine's. Usage: program_host BOARDS LOCK-NAME SETTINGS-PATH

#include "device/TransportDeviceLibrary.h"
#include "device/sim/SimulatedBus.h"
#include "shell/Program.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BOARDS LOCK-NAME SETTINGS-PATH\n", argv[0]);
        return 2;
    }
    device::sim::SimulatedBus bus;
    for (int board = std::atoi(argv[1]); board > 0; --board)
        bus.plug();
    device::TransportDeviceLibrary library(bus);
    return shell::RunProgram(argv[0], library,
                             shell::SettingsLocation{QString::fromLocal8Bit(argv[3])}, argv[2]);
}
