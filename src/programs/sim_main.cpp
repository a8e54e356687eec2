// The program on a simulated board, for demonstrations and for work without hardware, or on the
// board of a capture.
// Usage: trevalon-etest-sim [--board-state FILE] [--trace FILE [--trace-size MB [--trace-files N]]]
//                           [--replay FILE [--replay-mode=order|poll]]

#include "device/TransportDeviceLibrary.h"
#include "device/replay/ReplayTransport.h"
#include "device/sim/BoardStateFile.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "shell/Program.h"
#include "shell/ProgramOptions.h"
#include "shell/SingleInstance.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    CLI::App app{"The Trevalon engineering test program on a simulated board."};
    // A path that starts with "/" is a path, on Windows too.
    app.allow_windows_style_options(false);
    std::filesystem::path boardState;
    CLI::Option* boardStateOption =
        app.add_option("--board-state", boardState,
                       "Keeps the board's state (EEPROM, DEF record, DIO configuration, counters) "
                       "in FILE: taken up at the start if FILE exists, saved at the end, as a "
                       "board that stays plugged in keeps it. Without it the board starts from "
                       "its factory state.")
            ->option_text("FILE");
    std::string tracePath;
    device::trace::StreamBounds traceBounds;
    shell::AddTraceBoundOptions(app, shell::AddTraceOption(app, tracePath), traceBounds);
    shell::ReplayChoice replayChoice;
    shell::AddReplayOptions(app, replayChoice);
    app.get_option("--replay")->excludes(boardStateOption);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help ends well; a usage error ends with 2, as the command-line program's do.
        return app.exit(error) == 0 ? 0 : 2;
    }

    if (!replayChoice.path.empty()) {
        std::string error;
        const auto replay = device::replay::ReplayTransport::open(
            replayChoice.path, error,
            replayChoice.polling ? device::replay::ReplayTransport::Mode::Poll
                                 : device::replay::ReplayTransport::Mode::InOrder);
        if (!replay) {
            std::fprintf(stderr, "%s: --replay: %s\n", argv[0], error.c_str());
            return 2;
        }
        device::trace::TransferRecorder recorder(*replay);
        // A replayed time-out's pause stands still: the capture's answers alone decide.
        device::TransportDeviceLibrary library(recorder,
                                               [clock = &replay->clock()] { return clock->now(); });
        return shell::RunProgram(argv[0], library, shell::MachineSettingsLocation(),
                                 shell::InstanceLockName,
                                 {&recorder, tracePath, traceBounds, replay.get()});
    }
    device::sim::SimulatedBus bus;
    const auto board = bus.plug();
    device::trace::TransferRecorder recorder(bus);
    device::TransportDeviceLibrary library(recorder);
    return device::sim::RunWithBoardState(
        *board, boardState, argv[0],
        [&] {
            return shell::RunProgram(argv[0], library, shell::MachineSettingsLocation(),
                                     shell::InstanceLockName, {&recorder, tracePath, traceBounds});
        },
        device::sim::SecondCopyOfTheWindow);
}
