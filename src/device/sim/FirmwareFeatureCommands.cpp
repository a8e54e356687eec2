#include "FirmwareModel.h"

#include "device/ResultCodes.h"

namespace device::sim {

// The feature commands are not modelled yet: they stall.
ResultCode FirmwareModel::featureCommand(const ControlSetup&, std::span<const std::uint8_t>) {
    return result::GeneralFailure;
}

} // namespace device::sim
