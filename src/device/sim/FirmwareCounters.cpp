#include "FirmwareModel.h"

#include "device/ResultCodes.h"

namespace device::sim {

// The counters are not modelled yet: their requests stall.
ResultCode FirmwareModel::readCounters(const ControlSetup&, std::span<std::uint8_t>,
                                       std::uint32_t&) {
    return result::GeneralFailure;
}

ResultCode FirmwareModel::counterModeLoad(const ControlSetup&, std::span<const std::uint8_t>) {
    return result::GeneralFailure;
}

ResultCode FirmwareModel::counterMode(const ControlSetup&, std::span<const std::uint8_t>) {
    return result::GeneralFailure;
}

ResultCode FirmwareModel::readOutputFrequency(const ControlSetup&, std::span<std::uint8_t>,
                                              std::uint32_t&) {
    return result::GeneralFailure;
}

ResultCode FirmwareModel::writeOutputFrequency(const ControlSetup&, std::span<const std::uint8_t>) {
    return result::GeneralFailure;
}

} // namespace device::sim
