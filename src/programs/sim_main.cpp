// The program on a simulated board, for demonstrations and for work without hardware.

#include "device/TransportDeviceLibrary.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "shell/Program.h"
#include "shell/ProgramOptions.h"
#include "shell/SingleInstance.h"

int main(int argc, char** argv) {
    const shell::ProgramOptions options = shell::ParseProgramOptions(argc, argv);
    auto bus = device::sim::MakeDemoBus();
    device::trace::TransferRecorder recorder(*bus);
    device::TransportDeviceLibrary library(recorder);
    return shell::RunProgram(argv[0], library, shell::MachineSettingsLocation(),
                             shell::InstanceLockName, {&recorder, options.tracePath});
}
