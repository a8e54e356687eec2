#pragma once

#include <cstdint>
#include <optional>

namespace device::usb {

// The boards' USB vendor id this build was configured with (the CMake setting
// TREVALON_USB_VENDOR_ID), or none: what a program looks for when it is given no other.
extern const std::optional<std::uint16_t> BuildVendorId;

} // namespace device::usb
