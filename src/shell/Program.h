#pragma once

#include "tools/SettingsLocation.h"

namespace device {
class DeviceLibrary;
}

namespace shell {

using tools::SettingsLocation;

// The program: one copy per machine, the main window on the given library, its event loop.
// Returns the exit code.
int RunProgram(const char* programPath, device::DeviceLibrary& library,
               const SettingsLocation& settings);

// Where the program keeps its settings machine-wide.
SettingsLocation MachineSettingsLocation();

} // namespace shell
