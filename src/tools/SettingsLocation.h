#pragma once

#include <QString>

namespace tools {

// Where the generic tool's saved settings live: machine-wide for the program, a
// temporary file for tests.
struct SettingsLocation {
    QString path;
};

} // namespace tools
