#pragma once

#include "tools/SettingsLocation.h"

#include <string>

namespace device {
class DeviceLibrary;
}

namespace shell {

using tools::SettingsLocation;

// The program: one copy per lock name, the main window on the given library, its event loop.
// The shipped programs hold InstanceLockName and keep their settings machine-wide; tests give
// names and places of their own. A detection note is a line that the detection memo adds after
// its error lines (TMainForm::setDetectionNote). Returns the exit code.
int RunProgram(const char* programPath, device::DeviceLibrary& library,
               const SettingsLocation& settings, const std::string& lockName,
               const std::string& detectionNote = {});

// Where the program keeps its settings machine-wide.
SettingsLocation MachineSettingsLocation();

} // namespace shell
