#include "Program.h"

#include "MainUnit.h"
#include "MessageBoxes.h"
#include "RuntimeDirectory.h"
#include "SingleInstance.h"
#include "tools/ProgramStyle.h"

#include <QApplication>

#include <optional>

namespace shell {

int RunProgram(const char* programPath, device::DeviceLibrary& library,
               const SettingsLocation& settings, const std::string& lockName,
               const std::string& detectionNote) {
    SingleInstanceLock lock(lockName);
    if (lock.heldElsewhere())
        return 0;

    ProvideRuntimeDirectory();
    // Qt sees only the program's path: the command line is the program's own.
    int argc = 1;
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    QApplication application(argc, argv);
    QApplication::setStyle(tools::MakeProgramStyle());

    DialogMessageBoxes boxes;
    std::optional<TMainForm> form;
    form.emplace(library, settings, boxes);
    form->setDetectionNote(QString::fromStdString(detectionNote));
    form->FormCreate(&*form);
    form->show();
    QApplication::exec();

    // The lock goes before the window, whose destruction saves the settings.
    lock.release();
    form.reset();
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
