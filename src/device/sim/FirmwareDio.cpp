#include "FirmwareModel.h"

#include "device/ResultCodes.h"

#include <algorithm>

namespace device::sim {

namespace {
// The walking bit moves on after this many DIO reads, slow enough to follow by eye.
constexpr std::uint32_t kReadsPerStep = 64;
} // namespace

ResultCode FirmwareModel::readDio(const ControlSetup&, std::span<std::uint8_t> data,
                                  std::uint32_t& received) {
    std::vector<std::uint8_t> inputs = dioInputs_;
    if (dioWalking_ && !inputs.empty()) {
        inputs.back() ^= static_cast<std::uint8_t>(1u << (dioReads_ / kReadsPerStep % 8));
    }
    ++dioReads_;
    received = deliver(inputs, data);
    return result::Success;
}

// The latched and debounced views are not modelled yet: they stall.
ResultCode FirmwareModel::readLatched(const ControlSetup&, std::span<std::uint8_t>,
                                      std::uint32_t&) {
    return result::GeneralFailure;
}

ResultCode FirmwareModel::readDebounced(const ControlSetup&, std::span<std::uint8_t>,
                                        std::uint32_t&) {
    return result::GeneralFailure;
}

} // namespace device::sim
