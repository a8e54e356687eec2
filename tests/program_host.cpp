// The program as tests start it: the window on a simulated bus with the given number of
// boards, holding a lock name and keeping its settings at a place of the test's own, never the
// machine's; with a BOARD-STATE file the first board keeps its state there, as
// trevalon-etest-sim --board-state does. Its transfers go through a recorder as in the shipped
// programs, streamed into FILE with --trace FILE. With --replay CAPTURE the board is the
// capture's, as trevalon-etest-sim --replay has it (--replay-mode=poll for the poll mode).
// Usage: program_host BOARDS LOCK-NAME SETTINGS-PATH [BOARD-STATE] [--trace FILE]
//                     [--trace-size BYTES [--trace-files N]] [--replay CAPTURE
//                     [--replay-mode=poll]]

#include "device/TransportDeviceLibrary.h"
#include "device/replay/ReplayTransport.h"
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
    std::string boardState, tracePath, replayPath;
    auto replayMode = device::replay::ReplayTransport::Mode::InOrder;
    device::trace::StreamBounds traceBounds;
    bool usage = argc < 4;
    for (int n = 4; n < argc && !usage; ++n) {
        if (std::string(argv[n]) == "--trace" && n + 1 < argc)
            tracePath = argv[++n];
        else if (std::string(argv[n]) == "--trace-size" && n + 1 < argc)
            traceBounds.fileBytes = std::strtoull(argv[++n], nullptr, 10);
        else if (std::string(argv[n]) == "--trace-files" && n + 1 < argc)
            traceBounds.fileCount =
                static_cast<std::uint32_t>(std::strtoul(argv[++n], nullptr, 10));
        else if (std::string(argv[n]) == "--replay" && n + 1 < argc)
            replayPath = argv[++n];
        else if (std::string(argv[n]) == "--replay-mode=poll")
            replayMode = device::replay::ReplayTransport::Mode::Poll;
        else if (boardState.empty())
            boardState = argv[n];
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr,
                     "usage: %s BOARDS LOCK-NAME SETTINGS-PATH [BOARD-STATE] [--trace FILE] "
                     "[--replay CAPTURE [--replay-mode=poll]]\n",
                     argv[0]);
        return 2;
    }
    const shell::SettingsLocation settings{QString::fromLocal8Bit(argv[3])};
    if (!replayPath.empty()) {
        std::string error;
        const auto replay = device::replay::ReplayTransport::open(replayPath, error, replayMode);
        if (!replay) {
            std::fprintf(stderr, "%s: --replay: %s\n", argv[0], error.c_str());
            return 2;
        }
        device::trace::TransferRecorder recorder(*replay);
        device::TransportDeviceLibrary library(recorder,
                                               [clock = &replay->clock()] { return clock->now(); });
        return shell::RunProgram(argv[0], library, settings, argv[2],
                                 {&recorder, tracePath, traceBounds, replay.get()});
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
        return shell::RunProgram(argv[0], library, settings, argv[2],
                                 {&recorder, tracePath, traceBounds});
    };
    if (!boardState.empty() && first)
        return device::sim::RunWithBoardState(*first, boardState, argv[0], run,
                                              device::sim::SecondCopyOfTheWindow);
    return run();
}
