/*
 * Carries control transfers from the host side to the plugged board models and applies injected
 * faults on the way. findBoards takes a snapshot of the plugged boards, and transfers name a board
 * by its place in that snapshot, so it has to run before any transfer can reach a board. A
 * transfer picks its board and faults under the mutex, calls the board unlocked, then locks again
 * to count the transfer, which may unplug the board.
 */
#include "SimulatedBus.h"

#include "device/ResultCodes.h"

#include <algorithm>
#include <thread>

namespace device::sim {

std::shared_ptr<FirmwareModel> SimulatedBus::plug(std::shared_ptr<FirmwareModel> board) {
    if (!board) {
        board = std::make_shared<FirmwareModel>();
    }
    std::lock_guard lock(mutex_);
    plugged_.push_back(board);
    // A board plugged in again after an unplug gets a new address, not its old one.
    addresses_[board] = nextAddress_;
    // Addresses run from 2 to 127, the highest USB allows, and then start again at 2.
    nextAddress_ = nextAddress_ == 127 ? 2 : static_cast<std::uint8_t>(nextAddress_ + 1);
    ++changes_;
    return board;
}

void SimulatedBus::unplug(const std::shared_ptr<FirmwareModel>& board) {
    std::lock_guard lock(mutex_);
    unplugLocked(board);
}

void SimulatedBus::unplugLocked(const std::shared_ptr<FirmwareModel>& board) {
    // A pending countdown goes with the board, so that it cannot pull the board out again after a
    // later plug.
    leaving_.erase(board);
    // Unplugging a board that is not on the bus changes nothing and does not count as a bus
    // change.
    if (std::erase(plugged_, board) != 0) {
        addresses_.erase(board);
        ++changes_;
    }
}

void SimulatedBus::failRequest(std::uint8_t request, ResultCode code, std::uint32_t passing) {
    std::lock_guard lock(mutex_);
    // A second call for the same request replaces the first, its passing count included.
    failures_[request] = {code, passing};
}

void SimulatedBus::capReply(std::uint8_t request, std::uint32_t maxBytes, std::uint32_t passing) {
    std::lock_guard lock(mutex_);
    caps_[request] = {maxBytes, passing};
}

void SimulatedBus::unplugAfter(const std::shared_ptr<FirmwareModel>& board,
                               std::uint32_t transfers) {
    std::lock_guard lock(mutex_);
    // Zero is handled here because countTransfer decrements before it compares: a stored 0 would
    // wrap round and not unplug the board.
    if (transfers == 0) {
        unplugLocked(board);
    } else {
        leaving_[board] = transfers;
    }
}

void SimulatedBus::stopAnswering(std::chrono::milliseconds wait) {
    std::lock_guard lock(mutex_);
    hangingFor_ = wait;
}

void SimulatedBus::clearFaults() {
    std::lock_guard lock(mutex_);
    hangingFor_.reset();
    failures_.clear();
    caps_.clear();
    leaving_.clear();
}

std::vector<BoardDescription> SimulatedBus::findBoards() {
    std::lock_guard lock(mutex_);
    // Later plugs and unplugs leave this copy alone, so a board's index keeps its meaning until
    // the next enumeration.
    enumerated_ = plugged_;
    std::vector<BoardDescription> found;
    found.reserve(enumerated_.size());
    for (const auto& board : enumerated_) {
        // What a host learns without asking: the rest the board tells when asked.
        BoardDescription& description = found.emplace_back();
        description.productId = board->description().productId;
        description.openResult = board->description().openResult;
        description.place = board->description().place;
        description.busNumber = SimulatedBusNumber;
        description.address = addresses_[board];
        description.productStringIndex = FirmwareModel::ProductStringIndex;
        description.countsKnown = false;
    }
    return found;
}

std::uint64_t SimulatedBus::busChanges() {
    return changes_.load();
}

std::shared_ptr<FirmwareModel> SimulatedBus::target(std::size_t board, const ControlSetup& setup,
                                                    ResultCode& fault) {
    fault = result::Success;
    if (board >= enumerated_.size() ||
        std::find(plugged_.begin(), plugged_.end(), enumerated_[board]) == plugged_.end()) {
        fault = result::DeviceNotConnected;
        return nullptr;
    }
    // A hang comes before the injected failures, so a transfer that times out here uses up none of
    // their passing counts. It holds for standard requests too.
    if (hangingFor_) {
        fault = result::Timeout;
        return nullptr;
    }
    // Injected failures are the board's own requests': the standard ones always work.
    if (const auto failure =
            setup.kind == RequestKind::Vendor ? failures_.find(setup.request) : failures_.end();
        failure != failures_.end()) {
        // With passing 1, the first request lowers it to 0 and goes through; the second and later
        // ones fail until the fault is replaced or cleared.
        if (failure->second.passing == 0) {
            fault = failure->second.value;
            return nullptr;
        }
        --failure->second.passing;
    }
    return enumerated_[board];
}

void SimulatedBus::countTransfer(const std::shared_ptr<FirmwareModel>& board) {
    const auto leaving = leaving_.find(board);
    // With 2 stored, the first transfer leaves 1 and the second reaches 0 and unplugs the board,
    // after that transfer has already had its answer.
    if (leaving != leaving_.end() && --leaving->second == 0) {
        unplugLocked(board);
    }
}

ResultCode SimulatedBus::controlIn(std::size_t board, const ControlSetup& setup,
                                   std::span<std::uint8_t> data, std::uint32_t& received) {
    received = 0;
    // Refused before the faults are looked at, so an oversized request uses up no passing count
    // and does not count as a transfer.
    if (data.size() > maxTransferLength()) {
        return result::InvalidParameter;
    }
    ResultCode fault = result::Success;
    std::shared_ptr<FirmwareModel> model;
    {
        std::lock_guard lock(mutex_);
        model = target(board, setup, fault);
        const auto cap =
            setup.kind == RequestKind::Vendor ? caps_.find(setup.request) : caps_.end();
        // Only a request that gets through to a board counts against the cap; one stopped by a
        // fault leaves the passing count as it was.
        if (model && cap != caps_.end()) {
            if (cap->second.passing == 0) {
                // The cap works by shrinking the buffer the board is given: a cap of 4 on a
                // 64-byte read hands it 4 bytes, while a smaller buffer stays as it is.
                data = data.first(std::min<std::size_t>(data.size(), cap->second.value));
            } else {
                --cap->second.passing;
            }
        }
    }
    if (!model) {
        return waitIfHung(fault);
    }
    // The board is called unlocked: it has a lock of its own.
    const ResultCode code = setup.kind == RequestKind::Vendor
                                ? model->controlIn(setup, data, received)
                                : standardIn(*model, setup, data, received);
    // The board may have been unplugged during the call; the shared pointer keeps it alive until
    // the transfer is counted.
    std::lock_guard lock(mutex_);
    countTransfer(model);
    return code;
}

ResultCode SimulatedBus::controlOut(std::size_t board, const ControlSetup& setup,
                                    std::span<const std::uint8_t> data) {
    if (data.size() > maxTransferLength()) {
        return result::InvalidParameter;
    }
    ResultCode fault = result::Success;
    std::shared_ptr<FirmwareModel> model;
    {
        std::lock_guard lock(mutex_);
        model = target(board, setup, fault);
    }
    if (!model) {
        return waitIfHung(fault);
    }
    // The board takes no standard request that sends data.
    const ResultCode code =
        setup.kind == RequestKind::Vendor ? model->controlOut(setup, data) : result::GeneralFailure;
    std::lock_guard lock(mutex_);
    countTransfer(model);
    return code;
}

ResultCode SimulatedBus::standardIn(const FirmwareModel& board, const ControlSetup& setup,
                                    std::span<std::uint8_t> data, std::uint32_t& received) {
    constexpr std::uint8_t kGetDescriptor = 6;
    constexpr std::uint8_t kStringType = 3;
    // Only the string descriptors are asked of the board itself; a stall for anything else.
    if (setup.request != kGetDescriptor || setup.value >> 8 != kStringType) {
        return result::GeneralFailure;
    }
    // The low byte of value is the string's index: 0x0302 asks for string 2.
    return board.stringDescriptor(static_cast<std::uint8_t>(setup.value), data, received);
}

ResultCode SimulatedBus::waitIfHung(ResultCode fault) {
    std::optional<std::chrono::milliseconds> wait;
    {
        std::lock_guard lock(mutex_);
        // Empty when no hang is set, so a Timeout injected through failRequest, or a hang cleared
        // in the meantime, returns without waiting.
        wait = hangingFor_;
    }
    // Waited unlocked, so that a test can end the hang meanwhile.
    if (fault == result::Timeout && wait) {
        std::this_thread::sleep_for(*wait);
    }
    return fault;
}

std::unique_ptr<SimulatedBus> MakeDemoBus() {
    auto bus = std::make_unique<SimulatedBus>();
    bus->plug();
    return bus;
}

} // namespace device::sim
