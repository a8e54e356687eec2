#include "UsbBus.h"

#include "device/ResultCodes.h"

namespace device::usb {

std::vector<BoardDescription> UsbBus::enumerate() {
    return {};
}

ResultCode UsbBus::controlIn(std::size_t, const ControlSetup&, std::span<std::uint8_t>,
                             std::uint32_t& received) {
    received = 0;
    return result::DeviceNotConnected;
}

ResultCode UsbBus::controlOut(std::size_t, const ControlSetup&, std::span<const std::uint8_t>) {
    return result::DeviceNotConnected;
}

} // namespace device::usb
