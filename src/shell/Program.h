#pragma once

#include "device/trace/TransferRecorder.h"
#include "tools/SettingsLocation.h"

#include <string>

namespace device {
class DeviceLibrary;
}
namespace device::replay {
class ReplayTransport;
}

namespace shell {

using tools::SettingsLocation;

// The recorder that the library's transfers go through, if any: the window keeps its most
// recent transfers for "Save transfer trace...", and a stream path gets every transfer, within
// the bounds. With a replay, the board is a capture's: what the replay finds is said on standard
// error and in the debug log as it is found, and the records never asked for at the end.
struct ProgramTrace {
    device::trace::TransferRecorder* recorder = nullptr;
    std::string streamPath;
    device::trace::StreamBounds streamBounds = {};
    device::replay::ReplayTransport* replay = nullptr;
};

// The program: one copy per settings folder (its lock file lives there; lockName names the
// fallback where the folder does not exist), the main window on the given library, its event
// loop, ended by a close of the window or by SIGINT, SIGTERM or SIGHUP. The shipped programs keep
// their settings machine-wide and fall back to InstanceLockName; tests give places and names of
// their own. A detection note is a line that the detection memo adds after its error lines
// (TMainForm::setDetectionNote). Returns the exit code.
int RunProgram(const char* programPath, device::DeviceLibrary& library,
               const SettingsLocation& settings, const std::string& lockName,
               const ProgramTrace& trace = {}, const std::string& detectionNote = {});

// Where the program keeps its settings machine-wide.
SettingsLocation MachineSettingsLocation();

} // namespace shell
