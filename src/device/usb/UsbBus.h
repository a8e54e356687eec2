#pragma once

#include "device/UsbTransport.h"

namespace device::usb {

// The bus of real boards. It does not talk USB yet, so it finds no board, and every
// transfer answers that the device is not connected.
class UsbBus final : public UsbTransport {
public:
    std::vector<BoardDescription> enumerate() override;
    std::uint64_t busChanges() override { return 0; }
    ResultCode controlIn(std::size_t board, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received) override;
    ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                          std::span<const std::uint8_t> data) override;
};

} // namespace device::usb
