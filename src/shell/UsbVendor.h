#pragma once

#include "device/trace/TransferRecorder.h"

#include "tools/SettingsLocation.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace shell {

using tools::SettingsLocation;

// The command line of the program for real boards: the vendor id it finds its boards by, and
// what it says without one; the trace.
struct UsbProgramOptions {
    // --trace FILE (see AddTraceOption).
    std::string tracePath;
    // --trace-size, --trace-files (see AddTraceBoundOptions).
    device::trace::StreamBounds traceBounds;
    std::optional<std::uint16_t> vendorId;
    // Without a vendor id: the line the detection memo adds after its error lines.
    std::string detectionNote;
    // Set when the program ends at once with this code: after --help, or for a command line it
    // does not take (the reason is written to the error stream).
    std::optional<int> exitCode;
};

// Reads --trace FILE and --vendor HEX, and takes the first vendor id of: the command line, the
// value "VendorId" of the settings store, the one the program was built with. A stored value
// that is no vendor id is passed over with a warning on the error stream.
UsbProgramOptions ParseUsbProgramOptions(int argc, const char* const* argv,
                                         std::optional<std::uint16_t> builtIn,
                                         const SettingsLocation& settings, std::ostream& out,
                                         std::ostream& error);

} // namespace shell
