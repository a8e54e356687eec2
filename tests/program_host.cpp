// The program as tests start it: the window on a simulated bus with the given number of
// boards, holding a lock name and keeping its settings at a place of the test's own, never the
// machine's; its transfers go through a recorder as in the shipped programs, streamed into
// TRACE-FILE when one is given. Usage: program_host BOARDS LOCK-NAME SETTINGS-PATH [TRACE-FILE]

#include "device/TransportDeviceLibrary.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "shell/Program.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s BOARDS LOCK-NAME SETTINGS-PATH [TRACE-FILE]\n", argv[0]);
        return 2;
    }
    device::sim::SimulatedBus bus;
    for (int board = std::atoi(argv[1]); board > 0; --board)
        bus.plug();
    device::trace::TransferRecorder recorder(bus);
    device::TransportDeviceLibrary library(recorder);
    return shell::RunProgram(argv[0], library,
                             shell::SettingsLocation{QString::fromLocal8Bit(argv[3])}, argv[2],
                             {&recorder, argc == 5 ? argv[4] : ""});
}
