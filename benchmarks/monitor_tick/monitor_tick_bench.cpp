// The live monitor on the simulated board, with DIO, latched, debounced and counters all on.
//
// MonitorTick/<values>: ticks per second of the window's 1 ms monitor timer, against the
// ticks per second of a trivial 1 ms timer measured in the same run, and the process CPU per
// tick. The two take turns, half a second at a time, so that a load on the machine that
// comes and goes falls on both alike. Goals: at least 99 % of the trivial timer's rate and at
// most 60 us CPU per tick, with the values changing on every tick. The _traced runs have
// every transfer go through the transfer recorder, kept in its ring and streamed into a trace
// file, as with the programs' --trace; they run next to the untraced ones, with the same goal
// of 97 %.
// IdleWindow: the program's CPU over 20 s with every monitor box unchecked, after the card
// detection found the board, against a bare window of the same controls with no timer
// running; medians of three rounds taken in turns, and the event loop's wake-ups. Goal: at
// most twice the bare window's. For scale, it also reports the bare window with one 500 ms
// timer that does nothing: the wake-ups alone cost this much.

#include "shell/MainUnit.h"
#include "tools/MonitorPanel.h"
#include "tools/ProgramStyle.h"

#include "common/MonitorWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace bench;

constexpr std::chrono::milliseconds kTickStretch = 3s;
constexpr int kTickSlices = 6; // of kTickStretch, taken in turns
constexpr auto kIdleStretch = 20s;
constexpr int kIdleRounds = 3;

void reportTicks(benchmark::State& state, const Stretch& trivial, const Stretch& monitor) {
    state.SetIterationTime(monitor.wall);
    state.counters["trivial_ticks_per_s"] = trivial.ticksPerSecond();
    state.counters["trivial_cpu_us_per_tick"] = trivial.cpuMicrosPerTick();
    state.counters["ticks_per_s"] = monitor.ticksPerSecond();
    state.counters["rate_vs_trivial_pct"] =
        100.0 * monitor.ticksPerSecond() / trivial.ticksPerSecond();
    state.counters["cpu_us_per_tick"] = monitor.cpuMicrosPerTick();
    state.counters["paints_per_tick"] = double(monitor.paints) / double(monitor.ticks);
}

void MonitorTick(benchmark::State& state, bool steady, Tracing tracing) {
    for (auto _ : state) {
        SimulatedWindow window(true, tracing);
        if (steady)
            window.holdEveryValue();
        // The trivial timer: of the monitor timer's kind, doing nothing.
        QTimer trivial;
        trivial.setTimerType(window.form->daqTimer->timerType());
        trivial.setInterval(1);
        // The card detection's first tick is at 500 ms; a counter read before it would end the
        // pending detection, and the monitor would show no counter block.
        window.waitForDetection();
        window.enableEveryMonitor();
        runEventLoopFor(100ms); // debounced view settled, latches read once
        Stretch idle, monitor;
        for (int slice = 0; slice < kTickSlices; ++slice) {
            window.switchMonitors(false);
            runEventLoopFor(20ms); // the monitor's timer paused, its last texts painted
            trivial.start();
            idle += measure(&trivial, kTickStretch / kTickSlices);
            trivial.stop();
            window.switchMonitors(true);
            runEventLoopFor(20ms); // the check boxes repainted
            monitor += measure(window.form->daqTimer, kTickStretch / kTickSlices);
        }
        reportTicks(state, idle, monitor);
    }
}

// A window of the same controls without its create event and with none of its timers
// running; optionally with one idle timer of the given interval.
Stretch bareWindow(std::chrono::milliseconds idleTimerInterval = 0ms) {
    SimulatedWindow window(false);
    for (QTimer* timer : {static_cast<QTimer*>(window.form->pnpTimer),
                          static_cast<QTimer*>(window.form->RestoreTime),
                          static_cast<QTimer*>(window.form->daqTimer)})
        timer->stop();
    QTimer idle;
    idle.setInterval(idleTimerInterval);
    if (idleTimerInterval > 0ms) {
        idle.start();
        return measure(&idle, kIdleStretch);
    }
    return measure(window.form->daqTimer, kIdleStretch);
}

Stretch medianByCpu(std::vector<Stretch> stretches) {
    const auto middle = stretches.begin() + static_cast<std::ptrdiff_t>(stretches.size() / 2);
    std::nth_element(stretches.begin(), middle, stretches.end(),
                     [](const Stretch& a, const Stretch& b) { return a.cpu < b.cpu; });
    return *middle;
}

void IdleWindow(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Stretch> programs, bares;
        double wall = 0;
        bool detectionTimerRunning = false;
        for (int round = 0; round < kIdleRounds; ++round) {
            {
                SimulatedWindow window;
                runEventLoopFor(1s); // the card detection done, the counter tools enabled
                programs.push_back(measure(window.form->daqTimer, kIdleStretch));
                detectionTimerRunning |= window.form->pnpTimer->isActive();
            }
            bares.push_back(bareWindow());
            wall += programs.back().wall + bares.back().wall;
        }
        const Stretch program = medianByCpu(programs), bare = medianByCpu(bares);
        const Stretch bareWithTimer = bareWindow(500ms);
        state.SetIterationTime(wall + bareWithTimer.wall);
        state.counters["idle_cpu_ms"] = program.cpu * 1e3;
        state.counters["idle_wakeups"] = double(program.wakeups);
        state.counters["idle_monitor_ticks"] = double(program.ticks);
        state.counters["idle_paints"] = double(program.paints);
        state.counters["idle_detection_timer_running"] = detectionTimerRunning;
        state.counters["bare_cpu_ms"] = bare.cpu * 1e3;
        state.counters["bare_wakeups"] = double(bare.wakeups);
        state.counters["idle_vs_bare"] = bare.cpu > 0 ? program.cpu / bare.cpu : 0;
        state.counters["bare_with_500ms_timer_cpu_ms"] = bareWithTimer.cpu * 1e3;
        state.counters["bare_with_500ms_timer_wakeups"] = double(bareWithTimer.wakeups);
    }
}

} // namespace

BENCHMARK_CAPTURE(MonitorTick, steady, true, Tracing::Off)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(MonitorTick, steady_traced, true, Tracing::RingAndStream)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(MonitorTick, changing, false, Tracing::Off)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(MonitorTick, changing_traced, false, Tracing::RingAndStream)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(IdleWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(tools::MakeProgramStyle());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
