// The program on a simulated board, for demonstrations and for work without hardware.
// Usage: trevalon-etest-sim [--board-state FILE] [--trace FILE]

#include "device/TransportDeviceLibrary.h"
#include "device/sim/BoardStateFile.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "shell/Program.h"
#include "shell/ProgramOptions.h"
#include "shell/SingleInstance.h"

#include <CLI/CLI.hpp>

#include <filesystem>

int main(int argc, char** argv) {
    CLI::App app{"The Trevalon engineering test program on a simulated board."};
    // A path that starts with "/" is a path, on Windows too.
    app.allow_windows_style_options(false);
    std::filesystem::path boardState;
    app.add_option("--board-state", boardState,
                   "Keeps the board's state (EEPROM, DEF record, DIO configuration, counters) in "
                   "FILE: taken up at the start if FILE exists, saved at the end, as a board "
                   "that stays plugged in keeps it. Without it the board starts from its factory "
                   "state.")
        ->option_text("FILE");
    std::string tracePath;
    shell::AddTraceOption(app, tracePath);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help ends well; a usage error ends with 2, as the command-line program's do.
        return app.exit(error) == 0 ? 0 : 2;
    }

    device::sim::SimulatedBus bus;
    const auto board = bus.plug();
    device::trace::TransferRecorder recorder(bus);
    device::TransportDeviceLibrary library(recorder);
    return device::sim::RunWithBoardState(
        *board, boardState, argv[0],
        [&] {
            return shell::RunProgram(argv[0], library, shell::MachineSettingsLocation(),
                                     shell::InstanceLockName, {&recorder, tracePath});
        },
        device::sim::SecondCopyOfTheWindow);
}
