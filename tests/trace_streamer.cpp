// Streams transfers into a trace until it is killed, for the test that cuts a trace off.
// Every transfer is a read of TransferLength bytes whose wValue counts the transfers.
// Usage: trace_streamer FILE

#include "device/trace/TransferRecorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr std::uint16_t TransferLength = 6000;
constexpr std::uint16_t MaxTransfers = 5000;

// A board that answers every read in full.
class AnsweringTransport : public device::UsbTransport {
public:
    std::vector<device::BoardDescription> findBoards() override {
        device::BoardDescription board;
        board.busNumber = 3;
        board.address = 7;
        return {board};
    }
    std::uint64_t busChanges() override { return 0; }
    device::ResultCode controlIn(std::size_t, const device::ControlSetup& setup,
                                 std::span<std::uint8_t> data, std::uint32_t& received) override {
        std::fill(data.begin(), data.end(), static_cast<std::uint8_t>(setup.value));
        received = static_cast<std::uint32_t>(data.size());
        return 0;
    }
    device::ResultCode controlOut(std::size_t, const device::ControlSetup&,
                                  std::span<const std::uint8_t>) override {
        return 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    AnsweringTransport board;
    device::trace::TransferRecorder recorder(board);
    if (const std::string error = recorder.streamTo(argv[1]); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    device::Enumerate(recorder);
    std::vector<std::uint8_t> data(TransferLength);
    // Bounded, should the test never kill it: then it waits a while and ends.
    for (std::uint16_t count = 0; count < MaxTransfers; ++count) {
        std::uint32_t received = 0;
        recorder.controlIn(0, {0x42, count, 0}, data, received);
    }
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 0;
}
