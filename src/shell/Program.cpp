#include "Program.h"

#include "MainUnit.h"
#include "MessageBoxes.h"
#include "RuntimeDirectory.h"
#include "SingleInstance.h"
#include "tools/DebugLog.h"
#include "tools/ProgramStyle.h"

#include "device/trace/TransferRecorder.h"

#include <QApplication>

#include <cstdio>

#include <optional>

namespace shell {

int RunProgram(const char* programPath, device::DeviceLibrary& library,
               const SettingsLocation& settings, const std::string& lockName,
               const ProgramTrace& trace) {
    SingleInstanceLock lock(lockName);
    if (lock.heldElsewhere())
        return 0;
    // Only the copy that runs opens the trace: a second start must not empty the first's file.
    if (trace.recorder) {
        trace.recorder->keepRecent();
        if (!trace.streamPath.empty()) {
            if (const std::string error = trace.recorder->streamTo(trace.streamPath);
                !error.empty()) {
                std::fprintf(stderr, "%s: cannot write the trace: %s\n", programPath,
                             error.c_str());
                return 1;
            }
        }
    }

    ProvideRuntimeDirectory();
    // The program reads no command line: Qt sees only the program's path.
    int argc = 1;
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    QApplication application(argc, argv);
    QApplication::setStyle(tools::MakeProgramStyle());

    DialogMessageBoxes boxes;
    std::optional<TMainForm> form;
    form.emplace(library, settings, boxes);
    if (trace.recorder)
        new tools::TraceSaving(form->ListData, *trace.recorder);
    form->FormCreate(&*form);
    form->show();
    QApplication::exec();

    // The lock goes before the window, whose destruction saves the settings.
    lock.release();
    form.reset();
    if (trace.recorder && !trace.recorder->streamProblem().empty())
        std::fprintf(stderr, "%s: the trace %s ends early: %s\n", programPath,
                     trace.streamPath.c_str(), trace.recorder->streamProblem().c_str());
    return 0;
}

SettingsLocation MachineSettingsLocation() {
#ifdef _WIN32
    return {QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\MIRVAK\\USBTrevalon_ETest\\1.0\\")};
#else
    return {QStringLiteral(TREVALON_SETTINGS_DIR "/settings.json")};
#endif
}

} // namespace shell
