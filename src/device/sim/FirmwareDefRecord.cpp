#include "FirmwareModel.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

namespace device::sim {

// The descriptor and the DEF record are not modelled yet: their requests stall.
ResultCode FirmwareModel::readPnp(const ControlSetup&, std::span<std::uint8_t>, std::uint32_t&) {
    return result::GeneralFailure;
}

ResultCode FirmwareModel::readDefRecord(const ControlSetup&, std::span<std::uint8_t>,
                                        std::uint32_t&) {
    return result::GeneralFailure;
}

ResultCode FirmwareModel::writeDef(const ControlSetup& setup, std::span<const std::uint8_t> data) {
    switch (setup.index) {
    case vendor::DefImageIndex:
        return loadDefImage(data);
    case vendor::WdgImageIndex:
        return loadWdgImage(data);
    default:
        return featureCommand(setup, data);
    }
}

ResultCode FirmwareModel::loadDefImage(std::span<const std::uint8_t>) {
    return result::GeneralFailure;
}

ResultCode FirmwareModel::loadWdgImage(std::span<const std::uint8_t>) {
    return result::GeneralFailure;
}

} // namespace device::sim
