#pragma once

#include "device/UsbTransport.h"
#include "device/sim/FirmwareModel.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace device::sim {

// A bus of simulated boards that can be plugged and unplugged at any time, with faults that
// tests inject on the way between the library and the boards.
class SimulatedBus final : public UsbTransport {
public:
    // Plugs a board (a default one when none is given) and returns it. Both count as a bus
    // change, as the arrival and removal notices of a real bus do.
    std::shared_ptr<FirmwareModel> plug(std::shared_ptr<FirmwareModel> board = nullptr);
    void unplug(const std::shared_ptr<FirmwareModel>& board);

    // Every transfer with this bRequest, either way, fails with code without reaching a board.
    void failRequest(std::uint8_t request, ResultCode code);
    // Replies to this bRequest deliver at most maxBytes.
    void capReply(std::uint8_t request, std::uint32_t maxBytes);
    void clearFaults();

    std::vector<BoardDescription> enumerate() override;
    std::uint64_t busChanges() override;
    // A board unplugged since the last enumeration answers DeviceNotConnected.
    ResultCode controlIn(std::size_t board, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received) override;
    ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                          std::span<const std::uint8_t> data) override;

private:
    // The board at place n of the last enumeration, if it is still plugged; the fault for the
    // request, if any.
    std::shared_ptr<FirmwareModel> target(std::size_t board, std::uint8_t request,
                                          ResultCode& fault) const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<FirmwareModel>> plugged_;
    std::vector<std::shared_ptr<FirmwareModel>> enumerated_;
    std::map<std::uint8_t, ResultCode> failures_;
    std::map<std::uint8_t, std::uint32_t> caps_;
    std::atomic<std::uint64_t> changes_{0};
};

// The bus the program runs on without hardware: one default board.
std::unique_ptr<SimulatedBus> MakeDemoBus();

} // namespace device::sim
