#pragma once

#include <cstdint>
#include <functional>

class QLineEdit;
class QString;

namespace device {
class DeviceLibrary;
}

namespace tools {

class DebugLog;
struct RuntimeFields;

// All that a tool panel may reach of the window around it.
class ToolContext {
public:
    virtual ~ToolContext() = default;

    virtual device::DeviceLibrary& library() = 0;
    // Shows a device call's result code in the result line and returns it unchanged.
    virtual std::uint32_t ShowResult(std::uint32_t code) = 0;
    // The live monitor's result, a thousand times a second: as ShowResult, except that a
    // success leaves in place the failure of another call, which stays red for its half second
    // and keeps its text after.
    virtual std::uint32_t ShowMonitorResult(std::uint32_t code) { return ShowResult(code); }
    virtual DebugLog& debugLog() = 0;
    // The detection's counts and the PNP descriptor.
    virtual RuntimeFields& fields() = 0;

    // Runs a handler body; a conversion error or any other error that escapes it is shown in
    // the standard error box, and the handler ends there.
    virtual void runHandler(const std::function<void()>& body) = 0;
    // The standard error box, for a refusal that is not a conversion error.
    virtual void showError(const QString& text) = 0;
    // Gives an edit the window's upper-casing key handler.
    virtual void useEditKeyPress(QLineEdit* edit) = 0;
};

} // namespace tools
