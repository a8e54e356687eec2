#include "Connection.h"

#include "Errors.h"

#include "codec/NumberText.h"
#include "device/PickedBoardLibrary.h"
#include "device/ResultCodes.h"
#include "device/sim/SimulatedBus.h"
#ifdef TREVALON_WITH_LIBUSB
#include "device/usb/BuildVendorId.h"
#include "device/usb/UsbBus.h"
#endif

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

std::string BoardList(const std::vector<device::BoardDescription>& boards, bool simulated) {
    std::string text;
    for (std::size_t n = 0; n < boards.size(); ++n)
        text += "\n  " + BoardLine(n, boards[n], simulated);
    return text;
}

} // namespace

Connection::Connection(const BoardChoice& choice)
    : simulated_(choice.simulated), picked_(choice.board), tracePath_(choice.tracePath),
      traceBounds_(choice.traceBounds) {
    if (!choice.replayPath.empty()) {
        std::string error;
        auto replay = device::replay::ReplayTransport::open(
            choice.replayPath, error,
            choice.replayPolling ? device::replay::ReplayTransport::Mode::Poll
                                 : device::replay::ReplayTransport::Mode::InOrder);
        if (!replay)
            throw UsageError("--replay: " + error);
        replay_ = replay.get();
        transport_ = std::move(replay);
    } else if (choice.simulated) {
        auto bus = std::make_unique<device::sim::SimulatedBus>();
        for (std::uint32_t n = 0; n < std::max<std::uint32_t>(choice.simulatedBoards, 1); ++n)
            simulatedBoards_.push_back(bus->plug());
        transport_ = std::move(bus);
    } else {
#ifdef TREVALON_WITH_LIBUSB
        const std::optional<std::uint16_t> vendor =
            choice.vendor ? choice.vendor : device::usb::BuildVendorId;
        if (!vendor)
            throw UsageError("built without a USB vendor id: give it with --vendor HEX, or use "
                             "--sim for the simulated board");
        auto bus = std::make_unique<device::usb::UsbBus>(vendor);
        if (bus->startResult() != 0)
            throw BoardFailure(bus->startResult(), "libusb could not be started");
        transport_ = std::move(bus);
#else
        throw UsageError("built without libusb: only --sim is available");
#endif
    }
    // Idle until the trace's file is made: the transfers only pass through it.
    recorder_ = std::make_unique<device::trace::TransferRecorder>(*transport_);
}

std::string Connection::traceProblem() const {
    return tracing_ ? recorder_->streamProblem() : std::string();
}

std::vector<std::string> Connection::replayNotes() const {
    std::vector<std::string> notes;
    if (!replay_)
        return notes;
    for (const std::string& difference : replay_->differences())
        notes.push_back("replay: data differs at " + difference);
    for (const std::string& record : replay_->unused())
        notes.push_back("replay: never asked for: " + record);
    return notes;
}

std::string Connection::replayProblem() const {
    return replay_ ? replay_->problem() : std::string();
}

void Connection::startTrace() {
    if (tracing_ || tracePath_.empty())
        return;
    if (const std::string error = recorder_->streamTo(tracePath_, traceBounds_); !error.empty())
        throw UsageError("--trace: " + error);
    // Said when it happens, as a long run may go on for hours after.
    recorder_->onStreamProblem([](const std::string& problem) {
        std::fprintf(stderr, "trevalon-cli: --trace: %s\n", problem.c_str());
    });
    tracing_ = true;
}

Connection::~Connection() = default;

std::vector<device::sim::FirmwareModel*> Connection::simulatedBoards() const {
    std::vector<device::sim::FirmwareModel*> boards;
    for (const auto& board : simulatedBoards_)
        boards.push_back(board.get());
    return boards;
}

std::vector<device::BoardDescription> Connection::boards() {
    return device::Enumerate(*recorder_);
}

device::DeviceLibrary& Connection::library() {
    if (pickedLibrary_)
        return *pickedLibrary_;
    if (library_)
        return *library_;
    // Counted without asking the boards anything: the run's trace (and a replay of it) holds
    // the library's own enumeration only. The boards are asked for the refusal's list alone.
    const auto count =
        static_cast<std::uint32_t>(std::min<std::size_t>(transport_->findBoards().size(), 32));
    if (picked_ && *picked_ >= count)
        throw UsageError("there is no board " + std::to_string(*picked_) + "; " +
                         std::to_string(count) + " attached" + BoardList(boards(), simulated_));
    if (!picked_ && count > 1)
        throw UsageError("several boards are attached; pick one with --board N:" +
                         BoardList(boards(), simulated_));
    // The board choice stands, so the command runs: only now is the trace's file made.
    startTrace();
    // A replayed time-out's pause stands still: the replay's answers alone decide what follows.
    library_ = replay_ ? std::make_unique<device::TransportDeviceLibrary>(
                             *recorder_, [clock = &replay_->clock()] { return clock->now(); })
                       : std::make_unique<device::TransportDeviceLibrary>(*recorder_);
    if (!picked_)
        return *library_;
    pickedLibrary_ = std::make_unique<device::PickedBoardLibrary>(*library_, *picked_);
    return *pickedLibrary_;
}

std::string BoardLine(std::size_t index, const device::BoardDescription& board, bool simulated) {
    const std::string place = !board.place.empty() ? board.place : simulated ? "simulated" : "-";
    std::string line = std::to_string(index) + "  " + codec::ToHex(board.productId, 4) + "  " +
                       board.name + "  " + place;
    if (board.openResult != 0)
        line += "  (cannot be opened: " + std::to_string(board.openResult) + ")";
    return line;
}

} // namespace cli
