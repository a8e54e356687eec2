// The program on real boards attached by USB.

#include "device/TransportDeviceLibrary.h"
#include "device/usb/UsbBus.h"
#include "shell/Program.h"
#include "shell/SingleInstance.h"

int main(int, char** argv) {
    device::usb::UsbBus bus;
    device::TransportDeviceLibrary library(bus);
    return shell::RunProgram(argv[0], library, shell::MachineSettingsLocation(),
                             shell::InstanceLockName);
}
