#pragma once

#include "config/PnpDescriptor.h"
#include "device/DeviceLibrary.h"
#include "device/TransportDeviceLibrary.h"
#include "device/UsbTransport.h"
#include "device/replay/ReplayTransport.h"
#include "device/sim/FirmwareModel.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "files/FileLock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// One board as the Python package holds it: the bus, the device library on it, the lock that
// keeps calls from several threads one at a time, and the trace that may be running.
namespace python {

// Which board a session talks to.
struct BoardChoice {
    bool simulated = false;
    std::filesystem::path boardState;    // a simulated board whose state is kept in this file
    std::optional<std::uint16_t> vendor; // the boards' USB vendor id; otherwise the build's
    std::optional<std::uint32_t> board;  // the board's index on the bus; otherwise the one board
    std::string replay;                  // the boards of this capture, answering from it
    device::replay::ReplayTransport::Mode replayMode =
        device::replay::ReplayTransport::Mode::InOrder;
};

// A session that cannot be had or used as asked: nothing was sent.
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A capture that cannot be read to be replayed.
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The replayed run asked a request the capture does not hold: the replay has ended, and the
// text is the replay's problem, naming the request and the record it came after.
class ReplayEnded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A board state that cannot be taken up or saved.
class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A transport that hands every transfer to the trace's recorder while one runs.
class TraceableTransport final : public device::UsbTransport {
public:
    explicit TraceableTransport(device::UsbTransport& bus) : bus_(bus) {}

    // Empty, or why the file cannot be written.
    std::string startTrace(const std::string& path);
    // Why the trace stopped being written before its end, or empty.
    std::string stopTrace();
    bool tracing() const { return recorder_ != nullptr; }

    bool transfersNeverWait() const override { return bus_.transfersNeverWait(); }
    std::vector<device::BoardDescription> findBoards() override;
    std::size_t maxTransferLength() const override { return bus_.maxTransferLength(); }
    std::uint64_t busChanges() override { return bus_.busChanges(); }
    device::ResultCode controlIn(std::size_t board, const device::ControlSetup& setup,
                                 std::span<std::uint8_t> data, std::uint32_t& received) override;
    device::ResultCode controlOut(std::size_t board, const device::ControlSetup& setup,
                                  std::span<const std::uint8_t> data) override;

private:
    device::UsbTransport& now() { return recorder_ ? *recorder_ : bus_; }

    device::UsbTransport& bus_;
    std::unique_ptr<device::trace::TransferRecorder> recorder_;
};

class BoardSession {
public:
    // Throws SessionError when no bus can be had, StateError when the board state file
    // cannot be taken up, CaptureError when the capture to replay cannot be read.
    explicit BoardSession(const BoardChoice& choice);
    ~BoardSession();
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // Runs one board operation on the library, one thread at a time. Throws SessionError
    // when the session is closed, or when the board picked is not there; ReplayEnded, whatever
    // the operation made of its failed requests, once a replay has ended.
    template <typename Operation> auto call(Operation&& operation) {
        std::lock_guard lock(mutex_);
        device::DeviceLibrary& board = library();
        using Result = decltype(operation(board));
        if constexpr (std::is_void_v<Result>) {
            checkedByReplay([&] { operation(board); });
        } else {
            std::optional<Result> result;
            checkedByReplay([&] { result.emplace(operation(board)); });
            return std::move(*result);
        }
    }

    // The board's PNP descriptor as a call last kept it, while the bus keeps its boards: the
    // limits it sets are read once a session, and again only when a board came or went. Null
    // when none is kept. Only inside call(), whose lock guards it.
    const config::PnpDescriptor* keptDescriptor();
    const config::PnpDescriptor& keepDescriptor(const config::PnpDescriptor& descriptor);

    std::vector<device::BoardDescription> boards();
    // The capture's transport when the session replays one, else null: what the replay found,
    // and its clock.
    device::replay::ReplayTransport* replay() const { return replay_; }
    bool simulated() const { return simulatedBoard_ != nullptr; }
    // The simulated bus and its first board, for fault injection; null on a real bus.
    device::sim::SimulatedBus* simulatedBus() const { return simulatedBus_; }
    device::sim::FirmwareModel* simulatedBoard() const { return simulatedBoard_.get(); }

    // Throws SessionError when the file cannot be written or a trace runs already.
    void startTrace(const std::string& path);
    // Why the trace stopped being written before its end, or empty.
    std::string stopTrace();

    // Ends any trace and saves the board state; a closed session refuses every call. Throws
    // StateError when the state cannot be saved. Closing twice does nothing.
    void close();
    bool closed() const;

private:
    device::DeviceLibrary& library();
    // Runs an operation, and throws ReplayEnded when the replay ended before or during it.
    void checkedByReplay(const std::function<void()>& operation);

    mutable std::mutex mutex_;
    bool closed_ = false;
    std::filesystem::path boardState_;
    std::optional<files::FileLock> stateLock_;
    std::vector<std::string> laterStates_; // the file's boards beyond ours
    std::string stateAtOpen_;
    std::optional<std::uint32_t> picked_;
    bool boardCountChecked_ = false;
    std::shared_ptr<device::sim::FirmwareModel> simulatedBoard_;
    device::sim::SimulatedBus* simulatedBus_ = nullptr;
    std::unique_ptr<device::UsbTransport> bus_;
    device::replay::ReplayTransport* replay_ = nullptr; // bus_, when it is a replay
    std::unique_ptr<TraceableTransport> traceable_;
    std::unique_ptr<device::TransportDeviceLibrary> library_;
    std::unique_ptr<device::DeviceLibrary> pickedLibrary_;
    std::optional<config::PnpDescriptor> descriptor_;
    std::uint64_t descriptorAtChange_ = 0; // the bus's change count when it was kept
};

} // namespace python
