// How long "Read PNP+DEF" takes to build its editors and have the window painted again: for a
// typical board (8 PWM channels, 32 MAP operations, a few I/O bytes) and for every count at
// 255, against the time Qt itself needs to make the same widgets bare, in one run, into the
// same containers.
//
// Goals: the typical board within 15 ms; every count at 255 within 1.2 times the bare widgets.
// The goal's comparison comes from BM_RebuildAgainstBare, which takes the two in turns in one
// window so that both see the machine alike; the separate runs show where the time goes.
// Run with the offscreen platform (scripts/bench sets it).

#include "device/TransportDeviceLibrary.h"
#include "device/sim/SimulatedBus.h"
#include "tools/ControlFactory.h"
#include "tools/DebugLog.h"
#include "tools/DeviceConfigPanel.h"
#include "tools/RuntimeFields.h"
#include "tools/ToolContext.h"

#include "common/PaintCounter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>

#include <algorithm>

#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What the panel reaches of the window: nothing of it is used by a rebuild but the fields
// and the key handler, which is an event filter as in the window.
class BenchContext : public tools::ToolContext {
public:
    BenchContext() : log_(&memo_) {}
    device::DeviceLibrary& library() override { return library_; }
    std::uint32_t ShowResult(std::uint32_t code) override { return code; }
    tools::DebugLog& debugLog() override { return log_; }
    tools::RuntimeFields& fields() override { return runtime; }
    void runHandler(const std::function<void()>& body) override { body(); }
    void showError(const QString&) override {}
    void useEditKeyPress(QLineEdit* edit) override { edit->installEventFilter(&keyHook_); }

    tools::RuntimeFields runtime;

private:
    device::sim::SimulatedBus bus_;
    device::TransportDeviceLibrary library_{bus_};
    QPlainTextEdit memo_;
    tools::DebugLog log_;
    QObject keyHook_;
};

// The part of the main window that holds the editors: the DEF and WDG pages, the PWM and
// MAP groups with their scroll boxes, and the DEF settings' edits; shown, as in use.
class EditorWindow {
public:
    EditorWindow() {
        window.resize(1476, 796);
        auto* pages = new QTabWidget(&window);
        pages->setGeometry(8, 32, 441, 489);
        defPage = new QWidget;
        wdgPage = new QWidget;
        pages->addTab(defPage, "DEF IO");
        pages->addTab(wdgPage, "WDG IO");
        auto* pwm = tools::groupBox(&window, "pwmGB", {456, 330, 193, 291}, "PWM");
        auto* map = tools::groupBox(&window, "mapGB", {656, 330, 193, 329}, "MAP");
        pwmSB = tools::scrollBox(pwm, "pwmSB", {8, 64, 177, 219}, false);
        mapSB = tools::scrollBox(map, "mapSB", {8, 64, 177, 257}, false);
        tools::DefSettingEdits settings{
            tools::edit(&window, "globalTickEdit", {900, 35, 65, 21}, "0"),
            tools::edit(&window, "debTickEdit", {900, 60, 41, 21}, "0"),
            tools::edit(&window, "debTimeEdit", {900, 85, 41, 21}, "0"),
            tools::edit(&window, "latchEdit", {900, 110, 41, 21}, "0"),
            tools::edit(pwm, "pwmTickEdit", {16, 28, 49, 21}, "200"),
            tools::edit(pwm, "pwmCountEdit", {120, 28, 49, 21}, "8"),
            tools::edit(map, "mapTickEdit", {16, 30, 49, 21}, "200"),
            tools::edit(map, "mapCountEdit", {120, 30, 41, 21}, "1"),
        };
        panel = std::make_unique<tools::DeviceConfigPanel>(context, &window, defPage, wdgPage,
                                                           pwmSB, mapSB, settings, nullptr);
        window.show();
        settle();
    }

    // Handles what is pending, the paint that follows a change included; returns whether
    // anything was painted.
    bool settle() {
        const long before = paints.paints;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return paints.paints != before;
    }

    QWidget window;
    QWidget* defPage = nullptr;
    QWidget* wdgPage = nullptr;
    QScrollArea* pwmSB = nullptr;
    QScrollArea* mapSB = nullptr;
    BenchContext context;
    std::unique_ptr<tools::DeviceConfigPanel> panel;
    PaintCounter paints;
};

config::PnpDescriptor TypicalBoard() {
    config::PnpDescriptor d;
    d.ADCBytes = 2;
    d.DIOConBytes = 1;
    d.DIOBytes = 4;
    d.CTRBlocks = 1;
    d.DACWords = 2;
    d.PWMMaxChannels = 8;
    d.MAPMaxOps = 32;
    return d;
}

config::PnpDescriptor EveryCountAt255() {
    config::PnpDescriptor d;
    d.ADCBytes = d.DIOConBytes = d.DIOBytes = d.CTRBlocks = d.DACWords = 255;
    d.PWMMaxChannels = d.MAPMaxOps = 255;
    return d;
}

config::PnpDescriptor Board(std::int64_t which) {
    return which == 0 ? TypicalBoard() : EveryCountAt255();
}
const char* BoardName(std::int64_t which) {
    return which == 0 ? "typical" : "all255";
}

// Times of one kind of run, in milliseconds per iteration.
struct Split {
    double build = 0, paint = 0;
    void report(benchmark::State& state) const {
        const auto n = static_cast<double>(state.iterations());
        state.counters["build_ms"] = build / n;
        state.counters["paint_ms"] = paint / n;
    }
};

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// From no editors to the board's, then the next paint. The editors go again between
// iterations, outside the measured time.
void BM_RebuildFromEmpty(benchmark::State& state) {
    EditorWindow w;
    tools::RuntimeFields& f = w.context.runtime;
    const config::PnpDescriptor board = Board(state.range(0));
    Split split;
    for (auto _ : state) {
        f.PNPStruct = board;
        const auto start = Clock::now();
        w.panel->BuildConfigEditors();
        const auto built = Clock::now();
        const bool painted = w.settle();
        const auto end = Clock::now();
        if (!painted) {
            state.SkipWithError("the rebuild was not painted");
            break;
        }
        split.build += Milliseconds(start, built);
        split.paint += Milliseconds(built, end);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        f.PNPStruct = {};
        w.panel->BuildConfigEditors();
        w.settle();
    }
    split.report(state);
    state.SetLabel(BoardName(state.range(0)));
}

// A second read of the same board: every editor stays, nothing is made.
void BM_RebuildUnchanged(benchmark::State& state) {
    EditorWindow w;
    w.context.runtime.PNPStruct = Board(state.range(0));
    w.panel->BuildConfigEditors();
    w.settle();
    Split split;
    for (auto _ : state) {
        const auto start = Clock::now();
        w.panel->BuildConfigEditors();
        const auto built = Clock::now();
        w.settle();
        const auto end = Clock::now();
        split.build += Milliseconds(start, built);
        split.paint += Milliseconds(built, end);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    split.report(state);
    state.SetLabel(BoardName(state.range(0)));
}

// The same widgets, texts, places and containers, made straight with Qt in one run, shown,
// then the next paint: what any way of building these editors costs at least.
class BareWidgets {
public:
    BareWidgets(const tools::DeviceConfigPanel& p, const config::PnpDescriptor& d,
                QScrollArea* pwmSB, QScrollArea* mapSB) {
        for (QScrollArea* adc : {p.adcSB, p.WDGadcSB})
            column(adc, d.ADCBytes, "00");
        for (QWidget* group :
             {static_cast<QWidget*>(p.iostructGB), static_cast<QWidget*>(p.WDG_GB)})
            row(group, d.DIOConBytes, 32);
        for (QWidget* group :
             {static_cast<QWidget*>(p.iostructGB), static_cast<QWidget*>(p.WDG_GB)})
            row(group, d.DIOBytes, 72);
        for (QScrollArea* counters : {p._8254SB, p.WDG_8254SB})
            counterRows(counters, d.CTRBlocks);
        for (QScrollArea* dac : {p.dacSB, p.WDGdacSB})
            column(dac, d.DACWords, "0000");
        bitRows(pwmSB, d.PWMMaxChannels);
        bitRows(mapSB, d.MAPMaxOps);
    }
    ~BareWidgets() { qDeleteAll(made_); }
    BareWidgets(const BareWidgets&) = delete;
    BareWidgets& operator=(const BareWidgets&) = delete;

private:
    void column(QScrollArea* box, int n, const char* text) {
        for (int i = 0; i < n; ++i) {
            auto* e = new QLineEdit(text, box->widget());
            e->setGeometry(3, 18 * i + 3, 40, 18);
            e->show();
            made_.push_back(e);
        }
        box->widget()->resize(43, 18 * n + 3);
    }
    void row(QWidget* group, int n, int top) {
        for (int i = 0; i < n; ++i) {
            auto* e = new QLineEdit("00", group);
            e->setGeometry(32 * i + 3, top, 30, 18);
            e->show();
            made_.push_back(e);
        }
    }
    void counterRows(QScrollArea* box, int n) {
        for (int i = 0; i < n; ++i) {
            auto* panel = new QWidget(box->widget());
            panel->setGeometry(0, 96 * i, 193, 96);
            auto* caption = new QLabel(QStringLiteral("8254 #%1").arg(i), panel);
            caption->setGeometry(0, 0, 193, 13);
            for (int j = 0; j < 3; ++j) {
                auto* combo = new QComboBox(panel);
                combo->setGeometry(3, 24 * j + 14, 41, 21);
                combo->addItems({"0", "1", "2", "3", "4", "5"});
                auto* check = new QCheckBox("Load?", panel);
                check->setGeometry(49, 24 * j + 15, 50, 21);
                auto* load = new QLineEdit("0000", panel);
                load->setGeometry(102, 24 * j + 12, 40, 18);
            }
            panel->show();
            made_.push_back(panel);
        }
        box->widget()->resize(193, 96 * n);
    }
    void bitRows(QScrollArea* box, int n) {
        for (int i = 0; i < n; ++i) {
            auto* panel = new QWidget(box->widget());
            panel->setGeometry(0, 24 * i, 193, 24);
            (new QLineEdit("0", panel))->setGeometry(8, 8, 41, 21);
            (new QCheckBox(panel))->setGeometry(72, 8, 25, 17);
            (new QLineEdit("100", panel))->setGeometry(120, 8, 41, 21);
            panel->show();
            made_.push_back(panel);
        }
        box->widget()->resize(193, 24 * n);
    }

    std::vector<QWidget*> made_;
};

void BM_BareWidgets(benchmark::State& state) {
    EditorWindow w;
    const config::PnpDescriptor board = Board(state.range(0));
    Split split;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto bare = std::make_unique<BareWidgets>(*w.panel, board, w.pwmSB, w.mapSB);
        const auto built = Clock::now();
        const bool painted = w.settle();
        const auto end = Clock::now();
        if (!painted) {
            state.SkipWithError("the widgets were not painted");
            break;
        }
        split.build += Milliseconds(start, built);
        split.paint += Milliseconds(built, end);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        bare.reset();
        w.settle();
    }
    split.report(state);
    state.SetLabel(BoardName(state.range(0)));
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Every count at 255: the rebuild from no editors and the bare widgets, each to the next
// paint, in turns (which one goes first alternates); medians of each, and their ratio.
void BM_RebuildAgainstBare(benchmark::State& state) {
    EditorWindow w;
    tools::RuntimeFields& f = w.context.runtime;
    const config::PnpDescriptor board = EveryCountAt255();
    const auto rebuild = [&] {
        f.PNPStruct = board;
        const auto start = Clock::now();
        w.panel->BuildConfigEditors();
        const bool painted = w.settle();
        const double ms = Milliseconds(start, Clock::now());
        f.PNPStruct = {};
        w.panel->BuildConfigEditors();
        w.settle();
        return painted ? ms : -1.0;
    };
    const auto bare = [&] {
        const auto start = Clock::now();
        auto widgets = std::make_unique<BareWidgets>(*w.panel, board, w.pwmSB, w.mapSB);
        const bool painted = w.settle();
        const double ms = Milliseconds(start, Clock::now());
        widgets.reset();
        w.settle();
        return painted ? ms : -1.0;
    };
    std::vector<double> rebuilds, bares;
    bool rebuildFirst = true;
    for (auto _ : state) {
        const double first = rebuildFirst ? rebuild() : bare();
        const double second = rebuildFirst ? bare() : rebuild();
        if (first < 0 || second < 0) {
            state.SkipWithError("the widgets were not painted");
            break;
        }
        rebuilds.push_back(rebuildFirst ? first : second);
        bares.push_back(rebuildFirst ? second : first);
        state.SetIterationTime((first + second) / 1e3);
        rebuildFirst = !rebuildFirst;
    }
    const double rebuildMs = Median(rebuilds), bareMs = Median(bares);
    state.counters["rebuild_median_ms"] = rebuildMs;
    state.counters["bare_median_ms"] = bareMs;
    state.counters["rebuild_vs_bare"] = bareMs > 0 ? rebuildMs / bareMs : 0;
}

BENCHMARK(BM_RebuildFromEmpty)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_RebuildUnchanged)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWidgets)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_RebuildAgainstBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// Prints the runs as usual, then each board's rebuild against the goals.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
                for (const auto& [name, counter] : run.counters)
                    counters_[name] = counter.value;
            }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // A run's name is the benchmark's, its argument, then its options.
        const auto time = [this](const std::string& benchmarkAndArg) {
            for (const auto& [name, ms] : times_)
                if (name.rfind(benchmarkAndArg + "/", 0) == 0 || name == benchmarkAndArg)
                    return ms;
            return -1.0;
        };
        const double typical = time("BM_RebuildFromEmpty/0");
        std::cout << "\nTypical board, rebuild to the next paint: " << typical
                  << " ms (goal: at most 15 ms)"
                  << (typical >= 0 && typical <= 15 ? "  met" : "  NOT met") << "\n";
        if (counters_.count("rebuild_vs_bare")) {
            const double ratio = counters_["rebuild_vs_bare"];
            std::cout << "Every count at 255, medians taken in turns: "
                      << counters_["rebuild_median_ms"] << " ms against "
                      << counters_["bare_median_ms"] << " ms for the bare widgets, " << ratio
                      << " times (goal: at most 1.2)" << (ratio > 0 && ratio <= 1.2 ? "  met" : "  NOT met")
                      << "\n";
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> counters_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
