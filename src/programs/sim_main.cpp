// The program on a simulated board, for demonstrations and for work without hardware.

#include "device/TransportDeviceLibrary.h"
#include "device/sim/SimulatedBus.h"
#include "shell/Program.h"
#include "shell/SingleInstance.h"

int main(int, char** argv) {
    auto bus = device::sim::MakeDemoBus();
    device::TransportDeviceLibrary library(*bus);
    return shell::RunProgram(argv[0], library, shell::MachineSettingsLocation(),
                             shell::InstanceLockName);
}
