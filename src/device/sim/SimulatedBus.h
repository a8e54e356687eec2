#pragma once

#include "device/UsbTransport.h"
#include "device/sim/FirmwareModel.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

    // Every transfer with this bRequest, either way, fails with code without reaching a board;
    // the first `passing` of them from now on still go through, so that a test can fail the
    // second of two reads.
    void failRequest(std::uint8_t request, ResultCode code, std::uint32_t passing = 0);
    // Replies to this bRequest deliver at most maxBytes; the first `passing` replies from now
    // on are whole.
    void capReply(std::uint8_t request, std::uint32_t maxBytes, std::uint32_t passing = 0);
    // The board leaves the bus once `transfers` more transfers have reached it (0: at once),
    // as a board pulled out between two calls of one handler does.
    void unplugAfter(const std::shared_ptr<FirmwareModel>& board, std::uint32_t transfers);
    // Every transfer waits this long and then fails with Timeout, as on a hung board whose
    // transport gives up after its time-out.
    void stopAnswering(std::chrono::milliseconds wait);
    void clearFaults();

    std::vector<BoardDescription> findBoards() override;
    std::uint64_t busChanges() override;
    // A board unplugged since the last enumeration answers DeviceNotConnected.
    ResultCode controlIn(std::size_t board, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received) override;
    ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                          std::span<const std::uint8_t> data) override;

private:
    // Called with mutex_ held. The board at place n of the last enumeration, if it is still
    // plugged; the fault for the request, if any.
    std::shared_ptr<FirmwareModel> target(std::size_t board, const ControlSetup& setup,
                                          ResultCode& fault);
    // What the board answers to a standard request.
    static ResultCode standardIn(const FirmwareModel& board, const ControlSetup& setup,
                                 std::span<std::uint8_t> data, std::uint32_t& received);
    // Called with mutex_ held, after a transfer reached board.
    void countTransfer(const std::shared_ptr<FirmwareModel>& board);
    void unplugLocked(const std::shared_ptr<FirmwareModel>& board);
    // Called unlocked with a transfer's fault: a hung board's transfer takes its time.
    ResultCode waitIfHung(ResultCode fault);

    template <typename T> struct Fault {
        T value;
        std::uint32_t passing;
    };

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<FirmwareModel>> plugged_;
    std::vector<std::shared_ptr<FirmwareModel>> enumerated_;
    std::map<std::uint8_t, Fault<ResultCode>> failures_;
    std::map<std::uint8_t, Fault<std::uint32_t>> caps_;
    std::map<std::shared_ptr<FirmwareModel>, std::uint32_t> leaving_;
    std::optional<std::chrono::milliseconds> hangingFor_;
    // Each board keeps the address it got when plugged, as on a real bus; 1 is the root hub's.
    std::map<std::shared_ptr<FirmwareModel>, std::uint8_t> addresses_;
    std::uint8_t nextAddress_ = 2;
    std::atomic<std::uint64_t> changes_{0};
};

// The bus number simulated boards report.
inline constexpr std::uint16_t SimulatedBusNumber = 1;

// The bus the program runs on without hardware: one default board.
std::unique_ptr<SimulatedBus> MakeDemoBus();

} // namespace device::sim
