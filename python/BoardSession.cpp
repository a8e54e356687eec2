#include "BoardSession.h"

#include "device/PickedBoardLibrary.h"
#include "device/sim/BoardStateFile.h"
#include "files/UserFiles.h"
#ifdef TREVALON_WITH_LIBUSB
#include "device/usb/BuildVendorId.h"
#include "device/usb/UsbBus.h"
#endif

#include <bit>

namespace python {

std::string TraceableTransport::startTrace(const std::string& path) {
    auto recorder = std::make_unique<device::trace::TransferRecorder>(bus_);
    // The recorder learns the boards' bus places from the list of boards.
    recorder->findBoards();
    // The file is made by the rules of every file a user names, as --trace makes it.
    std::string error = recorder->streamTo(path);
    if (error.empty())
        recorder_ = std::move(recorder);
    return error;
}

std::string TraceableTransport::stopTrace() {
    if (!recorder_)
        return {};
    std::string problem = recorder_->streamProblem();
    recorder_.reset();
    return problem;
}

std::vector<device::BoardDescription> TraceableTransport::findBoards() {
    return now().findBoards();
}

device::ResultCode TraceableTransport::controlIn(std::size_t board,
                                                 const device::ControlSetup& setup,
                                                 std::span<std::uint8_t> data,
                                                 std::uint32_t& received) {
    return now().controlIn(board, setup, data, received);
}

device::ResultCode TraceableTransport::controlOut(std::size_t board,
                                                  const device::ControlSetup& setup,
                                                  std::span<const std::uint8_t> data) {
    return now().controlOut(board, setup, data);
}

BoardSession::BoardSession(const BoardChoice& choice)
    : boardState_(choice.boardState), picked_(choice.board) {
    if (!choice.replay.empty()) {
        std::string error;
        auto replay =
            device::replay::ReplayTransport::open(choice.replay, error, choice.replayMode);
        if (!replay)
            throw CaptureError("replay: " + error);
        // As the recorded run chose its board: counted without asking the boards anything,
        // so that the replay meets the library's own enumeration first.
        const std::size_t count = replay->findBoards().size();
        if (!picked_ && count > 1)
            throw SessionError("several boards are in the capture; pick one with board=N");
        if (picked_ && *picked_ >= count)
            throw SessionError("there is no board " + std::to_string(*picked_) + "; " +
                               std::to_string(count) + " in the capture");
        replay_ = replay.get();
        bus_ = std::move(replay);
    } else if (choice.simulated || !choice.boardState.empty()) {
        auto bus = std::make_unique<device::sim::SimulatedBus>();
        simulatedBoard_ = bus->plug();
        simulatedBus_ = bus.get();
        bus_ = std::move(bus);
        if (!boardState_.empty()) {
            // Held until the state is saved, as a command-line run holds it.
            try {
                stateLock_ = files::FileLock::tryTake(device::sim::BoardStateLockFile(boardState_));
            } catch (const files::FileError& error) {
                throw StateError(error.what());
            }
            if (!stateLock_)
                throw StateError(boardState_.string() + " is in use by another run");
            try {
                // The file may hold other boards too, which it keeps.
                device::sim::FirmwareModel* const boards[] = {simulatedBoard_.get()};
                laterStates_ = device::sim::LoadBoardStateFile(boards, boardState_)
                                   .value_or(std::vector<std::string>{});
                const device::sim::FirmwareModel* const kept[] = {simulatedBoard_.get()};
                stateAtOpen_ = device::sim::BoardStateText(kept, laterStates_);
            } catch (const device::sim::BoardStateError& error) {
                throw StateError(error.what());
            }
        }
    } else {
#ifdef TREVALON_WITH_LIBUSB
        const std::optional<std::uint16_t> vendor =
            choice.vendor ? choice.vendor : device::usb::BuildVendorId;
        if (!vendor)
            throw SessionError("built without a USB vendor id: give it with vendor=, or use "
                               "sim=True for the simulated board");
        auto bus = std::make_unique<device::usb::UsbBus>(vendor);
        if (bus->startResult() != 0)
            throw SessionError("libusb could not be started (" +
                               std::to_string(bus->startResult()) + ")");
        bus_ = std::move(bus);
#else
        throw SessionError("built without libusb: only sim=True is available");
#endif
    }
    traceable_ = std::make_unique<TraceableTransport>(*bus_);
    // A replayed time-out's pause stands still until the replay's clock is advanced: the
    // capture's answers alone decide what follows.
    library_ = replay_ ? std::make_unique<device::TransportDeviceLibrary>(
                             *traceable_, [clock = &replay_->clock()] { return clock->now(); })
                       : std::make_unique<device::TransportDeviceLibrary>(*traceable_);
}

BoardSession::~BoardSession() {
    try {
        close();
    } catch (const StateError&) {
        // A state that cannot be saved on the way out has no one left to be told.
    }
}

const config::PnpDescriptor* BoardSession::keptDescriptor() {
    if (descriptor_ && traceable_->busChanges() != descriptorAtChange_)
        descriptor_.reset();
    return descriptor_ ? &*descriptor_ : nullptr;
}

const config::PnpDescriptor& BoardSession::keepDescriptor(const config::PnpDescriptor& descriptor) {
    descriptorAtChange_ = traceable_->busChanges();
    return descriptor_.emplace(descriptor);
}

std::vector<device::BoardDescription> BoardSession::boards() {
    std::lock_guard lock(mutex_);
    return device::Enumerate(*traceable_);
}

void BoardSession::startTrace(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (closed_)
        throw SessionError("the board is closed");
    if (traceable_->tracing())
        throw SessionError("a trace is being written already");
    const std::string error = traceable_->startTrace(path);
    if (!error.empty())
        throw SessionError(error);
}

std::string BoardSession::stopTrace() {
    std::lock_guard lock(mutex_);
    return traceable_->stopTrace();
}

void BoardSession::close() {
    std::lock_guard lock(mutex_);
    if (closed_)
        return;
    closed_ = true;
    traceable_->stopTrace();
    if (!boardState_.empty()) {
        try {
            // As a command-line run, one that changed nothing writes nothing.
            const device::sim::FirmwareModel* const boards[] = {simulatedBoard_.get()};
            if (device::sim::BoardStateText(boards, laterStates_) != stateAtOpen_)
                device::sim::SaveBoardStateFile(boards, laterStates_, boardState_);
        } catch (const device::sim::BoardStateError& error) {
            stateLock_.reset();
            throw StateError(error.what());
        }
        stateLock_.reset();
    }
}

bool BoardSession::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

device::DeviceLibrary& BoardSession::library() {
    if (closed_)
        throw SessionError("the board is closed");
    if (pickedLibrary_)
        return *pickedLibrary_;
    if (!picked_) {
        // As on the command line: with several boards on the bus, none is picked for the
        // script, so nothing reaches a board nobody named. Counted once a session, without asking
        // the boards anything.
        if (!replay_ && !boardCountChecked_) {
            if (bus_->findBoards().size() > 1)
                throw SessionError("several boards are attached; pick one with board=N");
            boardCountChecked_ = true;
        }
        return *library_;
    }
    // A replay's choice was checked when it opened, without a request the recorded run did
    // not make.
    if (!replay_) {
        const int count = std::popcount(library_->GetDevices());
        if (*picked_ >= static_cast<std::uint32_t>(count))
            throw SessionError("there is no board " + std::to_string(*picked_) + "; " +
                               std::to_string(count) + " attached");
    }
    pickedLibrary_ = std::make_unique<device::PickedBoardLibrary>(*library_, *picked_);
    return *pickedLibrary_;
}

void BoardSession::checkedByReplay(const std::function<void()>& operation) {
    const auto check = [this] {
        if (replay_)
            if (std::string problem = replay_->problem(); !problem.empty())
                throw ReplayEnded(problem);
    };
    check();
    try {
        operation();
    } catch (...) {
        // The replay's end is why the operation failed, however it failed.
        check();
        throw;
    }
    // An operation that took a failed request in its stride has still left the capture.
    check();
}

} // namespace python
