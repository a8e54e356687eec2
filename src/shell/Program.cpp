#include "Program.h"

#include "MainUnit.h"
#include "MessageBoxes.h"
#include "RuntimeDirectory.h"
#include "SingleInstance.h"
#include "tools/ProgramStyle.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace shell {

namespace {

// The folder of a settings file; the lock lives there too.
std::string SettingsFolderOf(const SettingsLocation& settings) {
    return QFile::encodeName(QFileInfo(settings.path).absolutePath()).toStdString();
}

} // namespace

int RunProgram(const char* programPath, device::DeviceLibrary& library,
               const SettingsLocation& settings, const std::string& lockName) {
    SingleInstanceLock lock(SettingsFolderOf(settings), lockName);
    if (lock.heldElsewhere())
        return 0;
    if (!lock.problem().empty())
        std::fprintf(stderr, "%s: %s; running without the single-instance lock.\n",
                     QFileInfo(QFile::decodeName(programPath)).fileName().toLocal8Bit().constData(),
                     lock.problem().c_str());

    ProvideRuntimeDirectory();
    // The program reads no command line: Qt sees only the program's path.
    int argc = 1;
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    QApplication application(argc, argv);
    QApplication::setStyle(tools::MakeProgramStyle());

    DialogMessageBoxes boxes;
    std::optional<TMainForm> form;
    form.emplace(library, settings, boxes);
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
