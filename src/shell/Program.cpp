#include "Program.h"

#include "MainUnit.h"
#include "MessageBoxes.h"
#include "RuntimeDirectory.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "tools/DebugLog.h"
#include "tools/ProgramStyle.h"

#include "device/trace/TransferRecorder.h"

#include <QApplication>
#include <QEvent>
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

// What an engineer's close does, for a close asked by a signal: the boxes open over the window
// go first, as the engineer would have to close them, then the window.
void CloseAsTheEngineerWould(TMainForm& form) {
    for (int box = 0; box < 16; ++box) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == &form || !modal->close())
            break;
    }
    form.close();
}

// Once the program is to end, a box that opens after the signal (the start-up goes on to the
// settings' error box, a handler to its message) is closed as soon as it shows, so that no
// box holds up the end however many follow.
class BoxesCloseOnShow final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->isModal())
                QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int RunProgram(const char* programPath, device::DeviceLibrary& library,
               const SettingsLocation& settings, const std::string& lockName,
               const ProgramTrace& trace, const std::string& detectionNote) {
    // From here on Ctrl+C, a kill or a hang-up ends the program as a close of its window does,
    // with the autosave.
    TerminationSignals terminationSignals;
    SingleInstanceLock lock(SettingsFolderOf(settings), lockName);
    if (lock.heldElsewhere())
        return 0;
    if (!lock.problem().empty())
        std::fprintf(stderr, "%s: %s; running without the single-instance lock.\n",
                     QFileInfo(QFile::decodeName(programPath)).fileName().toLocal8Bit().constData(),
                     lock.problem().c_str());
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
    // Qt sees only the program's path: the command line is the program's own.
    int argc = 1;
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    QApplication application(argc, argv);
    QApplication::setStyle(tools::MakeProgramStyle());

    DialogMessageBoxes boxes;
    std::optional<TMainForm> form;
    form.emplace(library, settings, boxes);
    form->setDetectionNote(QString::fromStdString(detectionNote));
    if (trace.recorder)
        new tools::TraceSaving(form->ListData, *trace.recorder);
    // A signal may come while the start-up box is open, before the window is shown.
    bool endAsked = false;
    BoxesCloseOnShow boxesClose;
    terminationSignals.deliverTo(&*form, [&] {
        if (!endAsked)
            application.installEventFilter(&boxesClose);
        endAsked = true;
        CloseAsTheEngineerWould(*form);
    });
    form->FormCreate(&*form);
    if (!endAsked) {
        form->show();
        QApplication::exec();
    }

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
