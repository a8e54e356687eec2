// The live monitor's timeline on the simulated board.
//
// MonitorWithTimeline: ticks per second of a trivial 1 ms timer, then of the monitor with
// all four boxes on, with the timeline closed and with it open on 10 s of samples, in turns
// (two rounds each, medians), with the process CPU of each. Goals: with the timeline open at
// least 97 % of the trivial timer's rate, and at most twice the CPU of the closed timeline.
// TimelineFrame/<inputs>: one frame of 32 lanes at full width (1920 pixels) over 10 s of
// samples at 1 kHz, drawn into an image: the walking bit, and every bit changing at every
// sample (the most there can be to draw); BlankFrame is the same view and lanes over a time
// before the samples, with nothing to draw in them.
// Goal: at most 4 ms a frame.
// TimelineSpan/<span>: one frame of the same 32 lanes, every bit changing at every sample, over
// ten minutes of samples at 1 kHz, for each span from 10 ms to 10 minutes, side by side with
// BlankSpan/<span>, the same view before the samples. Goal: at most 4 ms a frame at every span.
// RingMemory: the process's resident memory over twenty minutes of ticks at 1 kHz (run
// back to back, every box on), against the ring's own size. Goal: no growth once the ring is
// there.

#include "config/MonitorSamples.h"
#include "tools/DeviceConfigPanel.h"
#include "tools/MonitorHistory.h"
#include "tools/ProgramStyle.h"
#include "tools/TimelineWindow.h"

#include "common/MonitorWindow.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>

#include <unistd.h>

namespace {

using namespace bench;

constexpr auto kTickStretch = 3s;
constexpr int kRounds = 2;

// Counts the paints of one widget.
class WidgetPaints : public QObject {
public:
    explicit WidgetPaints(QWidget* widget) { widget->installEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

Stretch median(std::vector<Stretch> stretches, double Stretch::*by) {
    const auto middle = stretches.begin() + static_cast<std::ptrdiff_t>(stretches.size() / 2);
    std::nth_element(stretches.begin(), middle, stretches.end(),
                     [by](const Stretch& a, const Stretch& b) { return a.*by < b.*by; });
    return *middle;
}

void MonitorWithTimeline(benchmark::State& state) {
    for (auto _ : state) {
        SimulatedWindow window;
        runEventLoopFor(1s); // the card detection done: the counts of DIO bytes and counters
        window.form->deviceConfigPanel->ReadPNP->click(); // the raw bytes get their lanes
        QTimer trivial;
        trivial.setTimerType(window.form->daqTimer->timerType());
        trivial.setInterval(1);
        trivial.start();
        const Stretch bare = measure(&trivial, kTickStretch);
        trivial.stop();

        window.enableEveryMonitor();
        runEventLoopFor(10s); // ten seconds of samples for the timeline to show
        tools::MonitorHistory& history = *window.form->monitorPanel->history;
        history.showTimeline();
        tools::TimelineWindow& timeline = *history.timeline();
        WidgetPaints frames(timeline.view);
        std::vector<Stretch> closed, open;
        long openFrames = 0;
        double openWall = 0;
        for (int round = 0; round < kRounds; ++round) {
            timeline.hide();
            runEventLoopFor(100ms);
            closed.push_back(measure(window.form->daqTimer, kTickStretch));
            timeline.show();
            runEventLoopFor(100ms);
            const long framesBefore = frames.paints;
            open.push_back(measure(window.form->daqTimer, kTickStretch));
            openFrames += frames.paints - framesBefore;
            openWall += open.back().wall;
        }
        const Stretch closedMedian = median(closed, &Stretch::cpu);
        const Stretch openMedian = median(open, &Stretch::cpu);
        state.SetIterationTime(openWall);
        state.counters["trivial_ticks_per_s"] = bare.ticksPerSecond();
        state.counters["closed_ticks_per_s"] = closedMedian.ticksPerSecond();
        state.counters["open_ticks_per_s"] = openMedian.ticksPerSecond();
        state.counters["open_rate_vs_trivial_pct"] =
            100.0 * openMedian.ticksPerSecond() / bare.ticksPerSecond();
        state.counters["closed_cpu_pct"] = 100.0 * closedMedian.cpu / closedMedian.wall;
        state.counters["open_cpu_pct"] = 100.0 * openMedian.cpu / openMedian.wall;
        state.counters["open_cpu_vs_closed"] =
            (openMedian.cpu / openMedian.wall) / (closedMedian.cpu / closedMedian.wall);
        state.counters["open_frames_per_s"] = double(openFrames) / openWall;
        state.counters["lanes"] = double(timeline.view->lanes().size());
        state.counters["lanes_in_view"] = timeline.view->lanesThatFit();
    }
}

// Ten seconds of samples at 1 kHz of four raw DIO bytes: 32 lanes.
enum class Inputs { WalkingBitOutOfView, WalkingBit, EveryBitEverySample };

config::MonitorSamples tenSeconds(Inputs inputs) {
    config::MonitorSamples samples(20'000);
    samples.useLayout({4, 0, 0});
    for (std::int64_t tick = 0; tick < 10'000; ++tick) {
        std::vector<std::uint8_t> raw{0xFF, 0xA5, 0x0F, 0x00};
        if (inputs != Inputs::EveryBitEverySample) {
            std::int64_t step = tick / 250;
            if (tick % 250 == 1 && step > 0)
                --step; // the input chatters once after each change
            raw[std::size_t(step % 32) / 8] ^= std::uint8_t(1u << (step % 8));
        } else if (tick % 2) {
            raw = {0, 0, 0, 0};
        } else {
            raw = {0xFF, 0xFF, 0xFF, 0xFF};
        }
        auto sample = samples.add(1000 * tick);
        sample.raw(raw);
        sample.keep();
    }
    return samples;
}

void TimelineFrame(benchmark::State& state, Inputs inputs) {
    const config::MonitorSamples samples = tenSeconds(inputs);
    tools::TimelineView view(samples);
    view.resize(1920, 32 * tools::TimelineView::BitLaneHeight + tools::TimelineView::AxisHeight);
    view.setFollowing(false);
    view.showTime(inputs == Inputs::WalkingBitOutOfView ? -10'000'000 : 10'000'000, 10'000'000);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["lanes"] = double(view.lanes().size());
    state.counters["columns"] = view.width() - tools::TimelineView::LabelWidth;
}

// Ten minutes at 1 kHz of four raw DIO bytes whose every bit changes at every sample.
const config::MonitorSamples& tenMinutesChanging() {
    static const config::MonitorSamples samples = [] {
        config::MonitorSamples made(600'000);
        made.useLayout({4, 0, 0});
        for (std::int64_t tick = 0; tick < 600'000; ++tick) {
            const std::uint8_t level = tick % 2 ? 0x00 : 0xFF;
            const std::uint8_t raw[] = {level, level, level, level};
            auto sample = made.add(1000 * tick);
            sample.raw(raw);
            sample.keep();
        }
        return made;
    }();
    return samples;
}

void SpanFrame(benchmark::State& state, bool blank) {
    const config::MonitorSamples& samples = tenMinutesChanging();
    const std::int64_t span = state.range(0) * 1000;
    tools::TimelineView view(samples);
    view.resize(1920 + tools::TimelineView::LabelWidth,
                32 * tools::TimelineView::BitLaneHeight + tools::TimelineView::AxisHeight);
    view.setFollowing(false);
    // The last stretch of the ten minutes, or as long a stretch before the first sample.
    const std::int64_t newest = samples.micros(samples.endSequence() - 1);
    view.showTime(blank ? -span : newest, span);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["lanes"] = double(view.lanes().size());
    state.counters["samples_in_view"] = double(span / 1000);
}

void TimelineSpan(benchmark::State& state) {
    SpanFrame(state, false);
}
void BlankSpan(benchmark::State& state) {
    SpanFrame(state, true);
}

// Spans in milliseconds, each drawn and blank in turn.
void Spans(benchmark::internal::Benchmark* benchmark) {
    for (const long milliseconds : {10L, 100L, 500L, 1000L, 2000L, 10'000L, 60'000L, 600'000L})
        benchmark->Arg(milliseconds);
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void RingMemory(benchmark::State& state) {
    constexpr long kTenMinutes = 600'000;
    for (auto _ : state) {
        SimulatedWindow window;
        runEventLoopFor(1s);
        window.form->deviceConfigPanel->ReadPNP->click();
        window.enableEveryMonitor();
        tools::MonitorPanel& monitor = *window.form->monitorPanel;
        const auto ticks = [&](long count) {
            for (long tick = 0; tick < count; ++tick)
                monitor.daqTimerTimer(window.form->daqTimer);
        };
        ticks(1000); // the ring is there
        const double start = residentMegabytes();
        ticks(kTenMinutes - 1000);
        const double tenMinutes = residentMegabytes();
        ticks(kTenMinutes);
        const double twentyMinutes = residentMegabytes();
        const config::MonitorSamples& samples = monitor.history->samples();
        state.counters["ring_mb"] = double(samples.allocatedBytes()) / (1 << 20);
        state.counters["ring_samples"] = double(samples.capacity());
        state.counters["resident_at_start_mb"] = start;
        state.counters["growth_first_ten_minutes_mb"] = tenMinutes - start;
        state.counters["growth_next_ten_minutes_mb"] = twentyMinutes - tenMinutes;
    }
}

} // namespace

BENCHMARK(MonitorWithTimeline)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(TimelineFrame, BlankFrame, Inputs::WalkingBitOutOfView)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TimelineFrame, WalkingBit, Inputs::WalkingBit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TimelineFrame, EveryBitEverySample, Inputs::EveryBitEverySample)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TimelineSpan)->Apply(Spans)->Unit(benchmark::kMillisecond);
BENCHMARK(BlankSpan)->Apply(Spans)->Unit(benchmark::kMillisecond);
BENCHMARK(RingMemory)->Iterations(1)->Unit(benchmark::kSecond);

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
