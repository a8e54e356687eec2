#pragma once

#include "device/UsbTransport.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace device::trace {

// The name of each request the program sends, as `trace show` and the Wireshark dissector
// (wireshark/trevalon.lua, checked against this table by the tests) give it. The first row
// that matches a transfer names it: a row with an index only the transfers with that wIndex.
struct RequestName {
    RequestKind kind = RequestKind::Vendor;
    std::uint8_t request = 0;
    bool in = false;
    std::optional<std::uint16_t> index;
    std::string_view name;
};

std::span<const RequestName> RequestNames();

// The transfer's name, or empty for a request the table does not know.
std::string_view RequestNameOf(bool in, const ControlSetup& setup);

} // namespace device::trace
