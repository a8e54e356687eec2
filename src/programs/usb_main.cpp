// The program on real boards attached by USB.

#include "device/TransportDeviceLibrary.h"
#include "device/trace/TransferRecorder.h"
#include "device/usb/UsbBus.h"
#include "shell/Program.h"
#include "shell/ProgramOptions.h"
#include "shell/SingleInstance.h"

#include <cstdio>
#include <optional>

namespace {

// Set at build time from the CMake setting TREVALON_USB_VENDOR_ID.
#ifdef TREVALON_USB_VENDOR_ID
constexpr std::optional<std::uint16_t> kVendorId = TREVALON_USB_VENDOR_ID;
#else
constexpr std::optional<std::uint16_t> kVendorId;
#endif

} // namespace

int main(int argc, char** argv) {
    const shell::ProgramOptions options = shell::ParseProgramOptions(argc, argv);
    if (!kVendorId) {
        std::fprintf(stderr, "trevalon-etest: built without a USB vendor id "
                             "(TREVALON_USB_VENDOR_ID), so it finds no board.\n");
    }
    device::usb::UsbBus bus(kVendorId);
    if (bus.startResult() != 0) {
        std::fprintf(stderr, "trevalon-etest: libusb did not start (code %u); no board is found.\n",
                     static_cast<unsigned>(bus.startResult()));
    }
    device::trace::TransferRecorder recorder(bus);
    device::TransportDeviceLibrary library(recorder);
    return shell::RunProgram(argv[0], library, shell::MachineSettingsLocation(),
                             shell::InstanceLockName, {&recorder, options.tracePath});
}
