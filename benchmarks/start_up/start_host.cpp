// The window program on one simulated board, with its transfers going through a recorder as in
// the shipped programs, or straight to the bus. At the first paint of the main window it notes
// the steady clock; after a settling time it prints that time (nanoseconds of the steady clock)
// and its resident memory (kB), then ends at once.
// Usage: start_host recorder|bare SETTINGS-PATH SETTLE-MS

#include "device/TransportDeviceLibrary.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "shell/Program.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int settleMs = 0;

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->inherits("QMainWindow")) {
            seen_ = true;
            const auto painted = std::chrono::steady_clock::now().time_since_epoch();
            QTimer::singleShot(settleMs, [painted] {
                std::printf(
                    "%lld %ld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(painted).count()),
                    ResidentKilobytes());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

// Runs as the application object is made, inside the program's own start.
void WatchForFirstPaint() {
    qApp->installEventFilter(new FirstPaint(qApp));
}
Q_COREAPP_STARTUP_FUNCTION(WatchForFirstPaint)

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "recorder") != 0 && std::strcmp(argv[1], "bare") != 0)) {
        std::fprintf(stderr, "usage: %s recorder|bare SETTINGS-PATH SETTLE-MS\n", argv[0]);
        return 2;
    }
    settleMs = std::atoi(argv[3]);
    const shell::SettingsLocation settings{QString::fromLocal8Bit(argv[2])};
    device::sim::SimulatedBus bus;
    const auto board = bus.plug();
    if (std::strcmp(argv[1], "bare") == 0) {
        device::TransportDeviceLibrary library(bus);
        return shell::RunProgram(argv[0], library, settings, "trevalon-start-bench-bare");
    }
    device::trace::TransferRecorder recorder(bus);
    device::TransportDeviceLibrary library(recorder);
    shell::ProgramTrace trace;
    trace.recorder = &recorder;
    return shell::RunProgram(argv[0], library, settings, "trevalon-start-bench-recorder", trace);
}
