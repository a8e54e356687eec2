#pragma once

#include "tools/SettingsLocation.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace shell {

using tools::SettingsLocation;

// The vendor id the program for real boards finds its boards by, and what it says without one.
struct UsbVendorChoice {
    std::optional<std::uint16_t> vendorId;
    // Without a vendor id: the line the detection memo adds after its error lines.
    std::string detectionNote;
    // Set when the program ends at once with this code: after --help, or for a command line it
    // does not take (the reason is written to the error stream).
    std::optional<int> exitCode;
};

// Takes the first vendor id of: the command line (--vendor HEX), the value "VendorId" of the
// settings store, the one the program was built with. A stored value that is no vendor id is
// passed over with a warning on the error stream.
UsbVendorChoice ChooseUsbVendor(int argc, const char* const* argv,
                                std::optional<std::uint16_t> builtIn,
                                const SettingsLocation& settings, std::ostream& out,
                                std::ostream& error);

} // namespace shell
