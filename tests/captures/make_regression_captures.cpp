// Makes the regression captures kept beside this file: the window on the simulated board, a
// fault injected, its transfers streamed into a capture as `trevalon-etest-sim --trace` streams
// them. Run it again only when the program's requests change on purpose:
//   build-tests/tests/make_regression_captures tests/captures
//
// short-pnp-descriptor.pcap: "Read PNP+DEF" after the start, the descriptor's second read
//   delivering fewer bytes than its length byte announces.
// incompatible-firmware.pcap: the start and the first detection, on a board whose identity bytes
//   are not a Trevalon build's.

#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "shell/MainUnit.h"
#include "shell/MessageBoxes.h"
#include "tools/DeviceConfigPanel.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>

namespace {

class NoBoxes final : public shell::MessageBoxes {
public:
    void warning(const QString&, const QString&) override {}
    void error(const QString&) override {}
};

// Runs the window on a fresh simulated board, the fault set by prepare, streaming into path.
bool Capture(
    const std::string& path,
    const std::function<void(device::sim::SimulatedBus&, device::sim::FirmwareModel&)>& prepare,
    const std::function<void(shell::TMainForm&)>& steps) {
    device::sim::SimulatedBus bus;
    const auto board = bus.plug();
    prepare(bus, *board);
    device::trace::TransferRecorder recorder(bus);
    device::TransportDeviceLibrary library(recorder);
    if (const std::string error = recorder.streamTo(path); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    QTemporaryDir settings;
    NoBoxes boxes;
    {
        shell::TMainForm form(library, {settings.filePath("settings.json")}, boxes);
        form.FormCreate(&form);
        steps(form);
    }
    recorder.flushStream();
    return recorder.streamProblem().empty();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const std::string folder = argv[1];
    const bool shortPnp = Capture(
        folder + "/short-pnp-descriptor.pcap",
        [](device::sim::SimulatedBus& bus, device::sim::FirmwareModel&) {
            // Enumeration reads the descriptor twice; the click's second read comes up short.
            bus.capReply(device::vendor::PnpRequest, 6, 3);
        },
        [](shell::TMainForm& form) { form.deviceConfigPanel->ReadPNPClick(nullptr); });
    const bool incompatible = Capture(
        folder + "/incompatible-firmware.pcap",
        [](device::sim::SimulatedBus&, device::sim::FirmwareModel& board) {
            board.setIdentity({0x02, 0x00, 0x01});
        },
        [](shell::TMainForm& form) { form.pnpTimerTimer(form.pnpTimer); });
    return shortPnp && incompatible ? 0 : 1;
}
