// The program on real boards attached by USB.

#include "device/TransportDeviceLibrary.h"
#include "device/trace/TransferRecorder.h"
#include "device/usb/BuildVendorId.h"
#include "device/usb/UsbBus.h"
#include "shell/Program.h"
#include "shell/SingleInstance.h"
#include "shell/UsbVendor.h"

#include <cstdio>
#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    const shell::SettingsLocation settings = shell::MachineSettingsLocation();
    const shell::UsbProgramOptions options = shell::ParseUsbProgramOptions(
        argc, argv, device::usb::BuildVendorId, settings, std::cout, std::cerr);
    // A set exit code ends the run here, before the USB bus is started.
    if (options.exitCode)
        return *options.exitCode;
    if (!options.detectionNote.empty())
        std::cerr << "trevalon-etest: " << options.detectionNote << '\n';
    device::usb::UsbBus bus(options.vendorId);
    // Not fatal: the program still opens, just without boards, and the user learns why on stderr.
    if (bus.startResult() != 0) {
        std::fprintf(stderr, "trevalon-etest: libusb did not start (code %u); no board is found.\n",
                     static_cast<unsigned>(bus.startResult()));
    }
    // Transfers pass from the library through the recorder to the bus. The order of declaration
    // matters, since destruction runs in reverse and takes down the library first and the bus
    // last.
    device::trace::TransferRecorder recorder(bus);
    device::TransportDeviceLibrary library(recorder);
    // The detection note is passed on here as well as printed above.
    return shell::RunProgram(argv[0], library, settings, shell::InstanceLockName,
                             {&recorder, options.tracePath, options.traceBounds},
                             options.detectionNote);
}
