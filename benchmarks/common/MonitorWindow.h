#pragma once

// The window on a simulated board as the program makes it, and the measurement of one stretch
// of its event loop: what the monitor benchmarks share.

#include "device/TransportDeviceLibrary.h"
#include "device/sim/FirmwareModel.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "shell/MainUnit.h"
#include "shell/MessageBoxes.h"
#include "tools/MonitorPanel.h"

#include "common/PaintCounter.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace bench {

using namespace std::chrono_literals;

inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline void runEventLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Ticks of a timer, wake-ups of the event loop, wall time, process CPU and widgets painted
// over one stretch of the event loop.
struct Stretch {
    long ticks = 0, wakeups = 0, paints = 0;
    double wall = 0, cpu = 0;
    double ticksPerSecond() const { return double(ticks) / wall; }
    Stretch& operator+=(const Stretch& more) {
        ticks += more.ticks;
        wakeups += more.wakeups;
        paints += more.paints;
        wall += more.wall;
        cpu += more.cpu;
        return *this;
    }
    double cpuMicrosPerTick() const { return ticks ? cpu * 1e6 / double(ticks) : 0; }
};

inline Stretch measure(QTimer* timer, std::chrono::milliseconds time) {
    Stretch stretch;
    const QMetaObject::Connection counting =
        QObject::connect(timer, &QTimer::timeout, [&] { ++stretch.ticks; });
    const QMetaObject::Connection waking =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                         [&] { ++stretch.wakeups; });
    PaintCounter painted;
    const double wall0 = wallSeconds(), cpu0 = processCpuSeconds();
    runEventLoopFor(time);
    stretch.wall = wallSeconds() - wall0;
    stretch.cpu = processCpuSeconds() - cpu0;
    stretch.paints = painted.paints;
    QObject::disconnect(counting);
    QObject::disconnect(waking);
    return stretch;
}

class SilentBoxes : public shell::MessageBoxes {
public:
    void warning(const QString&, const QString&) override {}
    void error(const QString&) override {}
};

enum class Tracing { Off, RingAndStream };

// The window on a simulated board, as the program makes it; traced, its transfers go through
// a recorder that keeps them and streams them into a file.
struct SimulatedWindow {
    device::sim::SimulatedBus bus;
    std::shared_ptr<device::sim::FirmwareModel> board = bus.plug();
    device::trace::TransferRecorder recorder{bus};
    QTemporaryDir files;
    device::TransportDeviceLibrary library;
    SilentBoxes boxes;
    std::unique_ptr<shell::TMainForm> form;

    explicit SimulatedWindow(bool created = true, Tracing tracing = Tracing::Off)
        : library(tracing == Tracing::Off ? static_cast<device::UsbTransport&>(bus) : recorder) {
        if (tracing == Tracing::RingAndStream) {
            recorder.keepRecent();
            if (!recorder.streamTo(files.filePath("trace.pcap").toStdString()).empty())
                std::abort();
        }
        form = std::make_unique<shell::TMainForm>(
            library, shell::SettingsLocation{files.filePath("settings")}, boxes);
        if (created)
            form->FormCreate(form.get());
        form->show();
        runEventLoopFor(200ms); // shown, painted, the board found
    }
    void waitForDetection() {
        for (int waited = 0; form->pnpTimer->Tag != 0 && waited < 100; ++waited)
            runEventLoopFor(20ms);
        if (form->CounterBlockCount == 0)
            std::abort(); // the window found no board: nothing would be measured
    }
    void enableEveryMonitor() {
        tools::MonitorPanel& monitor = *form->monitorPanel;
        for (QCheckBox* box : {monitor.dioCB, monitor.ltchCB, monitor.debCB, monitor.ctrCB})
            box->click();
    }
    // Both "Enabled" boxes, "Latched" and "Debounced" keep their checks; the monitor's timer
    // pauses at its next tick and starts again with either box.
    void switchMonitors(bool on) {
        tools::MonitorPanel& monitor = *form->monitorPanel;
        for (QCheckBox* box : {monitor.dioCB, monitor.ctrCB})
            box->setChecked(on);
        monitor.dioCBClick(monitor.dioCB);
    }
    // Inputs held and every counter stopped: nothing the monitor shows changes.
    void holdEveryValue() {
        board->setDioInputs(std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78});
        for (std::uint32_t counter = 0; counter < 3; ++counter)
            library.CTR_8254Mode(device::diOnly, 0, counter,
                                 static_cast<std::uint8_t>(counter << 6 | 0x34));
    }
};

} // namespace bench
