#pragma once

#include "device/DeviceLibrary.h"
#include "device/TransportDeviceLibrary.h"
#include "device/UsbTransport.h"
#include "device/sim/FirmwareModel.h"
#include "device/trace/TransferRecorder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Which boards the command line talks to.
struct BoardChoice {
    // --sim: the simulated board in its factory state; --board-state keeps its state in a file.
    bool simulated = false;
    std::uint32_t simulatedBoards = 1;   // --sim-boards, for trying list and --board
    std::optional<std::uint16_t> vendor; // --vendor; otherwise the build's vendor id
    std::optional<std::uint32_t> board;  // --board N
    std::string tracePath;               // --trace FILE: every transfer streamed into FILE
};

// The boards' bus and the device library on it. With a board picked, the library's one
// attached board (diOnly) is that board.
class Connection {
public:
    // Throws UsageError when no bus can be had (no vendor id, no libusb in the build).
    explicit Connection(const BoardChoice& choice);
    ~Connection();

    // Every board on the bus, as the bus describes it; the command that asks runs, so the
    // trace's file is made.
    std::vector<device::BoardDescription> boards();
    bool simulated() const { return simulated_; }
    // The (first) simulated board, when the bus is the simulated one.
    device::sim::FirmwareModel* simulatedBoard() const {
        return simulatedBoards_.empty() ? nullptr : simulatedBoards_.front().get();
    }
    // Every simulated board, in bus order (empty on real boards).
    std::vector<device::sim::FirmwareModel*> simulatedBoards() const;

    // The library the commands use. Throws UsageError when several boards are attached and
    // none is picked, or when the one picked is not there; nothing is sent then, and the
    // trace's file is made only after these checks.
    device::DeviceLibrary& library();

    // Why the trace stopped being written before the end, or empty.
    std::string traceProblem() const;

private:
    // The transport the library talks through: the recorder around the bus once the trace's
    // file is made (here, at the first use), the bus itself without --trace.
    device::UsbTransport& openTrace();

    bool simulated_ = false;
    std::optional<std::uint32_t> picked_;
    std::string tracePath_;
    std::vector<std::shared_ptr<device::sim::FirmwareModel>> simulatedBoards_;
    std::unique_ptr<device::UsbTransport> transport_;
    // Between the bus and the library, when the transfers are traced.
    std::unique_ptr<device::trace::TransferRecorder> recorder_;
    std::unique_ptr<device::TransportDeviceLibrary> library_;
    std::unique_ptr<device::DeviceLibrary> pickedLibrary_;
};

// The boards as `list` shows them, one line each.
std::string BoardLine(std::size_t index, const device::BoardDescription& board, bool simulated);

} // namespace cli
