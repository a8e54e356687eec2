// How long a click on "Read PNP+DEF" takes in the window, to the next paint: both reads, the
// editors built and filled, the log, for a typical board (8 PWM channels, 32 MAP operations, a
// few I/O bytes) and for every count at 255, against the same reads, texts, log and widgets
// made bare with Qt in the same containers of the same window.
//
// Goals: the typical board at most 1.3 times the bare click, every count at 255 at most 1.2
// times; a second read of an unchanged board with every count at 255 within 20 ms. Each
// comparison takes the click and the bare click in turns in one window, so that both see the
// machine alike, and compares their medians. Run with the offscreen platform (scripts/bench
// sets it).

#include "config/DefLayout.h"
#include "config/DefRecord.h"
#include "config/PnpDescriptor.h"
#include "device/DeviceLibrary.h"
#include "device/VendorRequests.h"
#include "shell/MainUnit.h"
#include "shell/MessageBoxes.h"
#include "tools/DebugLog.h"
#include "tools/DeviceConfigPanel.h"
#include "tools/FeaturePanel.h"
#include "tools/Memo.h"

#include "common/PaintCounter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// A board that answers the two length-prefixed reads from a fixed descriptor and DEF record,
// at once, so that what is timed is the window's work.
class ScriptedBoard : public device::DeviceLibrary {
public:
    ScriptedBoard(const config::PnpDescriptor& descriptor, Bytes record)
        : record_(std::move(record)) {
        const auto reply = config::PnpDescriptorReply(descriptor);
        descriptor_.assign(reply.begin(), reply.end());
    }

    std::uint32_t GetDevices() override { return 1; }
    device::ResultCode QueryDeviceInfo(device::DeviceIndex, std::uint32_t*,
                                       std::uint32_t* nameLength, std::span<char>, std::uint32_t*,
                                       std::uint32_t*) override {
        if (nameLength)
            *nameLength = 0;
        return 0;
    }
    device::ResultCode ClearDevices() override { return 0; }
    device::ResultCode GenericVendorRead(device::DeviceIndex, std::uint8_t request, std::uint16_t,
                                         std::uint16_t, std::uint32_t& length,
                                         std::span<std::uint8_t> data) override {
        const Bytes& reply = request == device::vendor::PnpRequest ? descriptor_ : record_;
        length =
            static_cast<std::uint32_t>(std::min<std::size_t>({length, data.size(), reply.size()}));
        std::copy_n(reply.begin(), length, data.begin());
        return 0;
    }
    device::ResultCode GenericVendorWrite(device::DeviceIndex, std::uint8_t, std::uint16_t,
                                          std::uint16_t, std::span<const std::uint8_t>) override {
        return 0;
    }
    device::ResultCode DIO_ReadAll(device::DeviceIndex, std::span<std::uint8_t>) override {
        return 0;
    }
    device::ResultCode CTR_8254ReadAll(device::DeviceIndex, std::span<std::uint16_t>) override {
        return 0;
    }
    device::ResultCode CTR_StartOutputFreq(device::DeviceIndex, std::uint32_t, double&) override {
        return 0;
    }
    device::ResultCode CTR_8254ModeLoad(device::DeviceIndex, std::uint32_t, std::uint32_t,
                                        std::uint8_t, std::uint16_t) override {
        return 0;
    }
    device::ResultCode CTR_8254Mode(device::DeviceIndex, std::uint32_t, std::uint32_t,
                                    std::uint8_t) override {
        return 0;
    }

private:
    Bytes descriptor_, record_;
};

class SilentBoxes : public shell::MessageBoxes {
public:
    void warning(const QString&, const QString&) override {}
    void error(const QString&) override {}
};

config::PnpDescriptor TypicalBoard() {
    config::PnpDescriptor d;
    d.RevMinor = 0x05;
    d.RevMajor = 0x02;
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

// As long as the board's layout, up to the 255 bytes a record can have, with something in
// every field, so that the editors show other texts than their first ones.
Bytes RecordFor(const config::PnpDescriptor& d) {
    const std::size_t length = std::min<std::size_t>(255, config::DefLayoutOf(d).recordSize());
    Bytes record(length);
    record[0] = static_cast<std::uint8_t>(length - 1);
    record[1] = 0x01;
    for (std::size_t i = 2; i < length; ++i)
        record[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return record;
}

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The program's window on the scripted board, shown, as in use.
class Bench {
public:
    explicit Bench(const config::PnpDescriptor& d)
        : descriptor(d), board(d, RecordFor(d)),
          form(board, tools::SettingsLocation{settingsDir.filePath("settings")}, boxes) {
        form.show();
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

    // The click, to the next paint; in milliseconds, or -1 when nothing was painted.
    double click() {
        const auto start = Clock::now();
        form.deviceConfigPanel->ReadPNP->click();
        const bool painted = settle();
        const double ms = Milliseconds(start, Clock::now());
        return painted ? ms : -1;
    }

    // Back to no editors and an empty log, untimed.
    void reset() {
        form.PNPStruct = {};
        form.deviceConfigPanel->BuildConfigEditors();
        tools::clearMemo(form.ListData);
        settle();
    }

    QTemporaryDir settingsDir;
    config::PnpDescriptor descriptor;
    ScriptedBoard board;
    SilentBoxes boxes;
    shell::TMainForm form;
    PaintCounter paints;
};

// The click's work made bare: the same two reads each way, the same parse and log lines, and
// the same widgets made straight with Qt into the same containers, with the texts read.
class BareClick {
public:
    explicit BareClick(Bench& bench) : bench_(bench) {}
    ~BareClick() { qDeleteAll(made_); }
    BareClick(const BareClick&) = delete;
    BareClick& operator=(const BareClick&) = delete;

    void run() {
        tools::DebugLog log(bench_.form.ListData);
        device::vendor::TableBuffer pnp{};
        read(device::vendor::PnpRequest, pnp);
        const config::PnpDescriptor d = config::PnpDescriptorFromReply(pnp);
        appendLines(log, config::PnpDescriptionLines(d));
        device::vendor::TableBuffer record{};
        read(device::vendor::DefRequest, record);
        const config::DefReading reading = config::ReadDefRecord(d, record, '.');
        const config::DefEditorTexts& t = reading.editors;

        tools::DeviceConfigPanel& p = *bench_.form.deviceConfigPanel;
        tools::FeaturePanel& f = *bench_.form.featurePanel;
        for (const auto& [edit, text] : {std::pair{f.globalTickEdit, &t.globalTick},
                                         {p.wdgSecondsEdit, &t.wdgSeconds},
                                         {f.debTickEdit, &t.debTick},
                                         {f.debTimeEdit, &t.debTime},
                                         {f.latchEdit, &t.latchTick},
                                         {f.pwmTickEdit, &t.pwmTick},
                                         {f.pwmCountEdit, &t.pwmCount},
                                         {f.mapTickEdit, &t.mapTick},
                                         {f.mapCountEdit, &t.mapCount}})
            edit->setText(QString::fromStdString(*text));
        page(p.adcSB, p.dioSB, p._8254SB, p.dacSB, t.defIo);
        page(p.WDGadcSB, p.WDGdioSB, p.WDG_8254SB, p.WDGdacSB, t.wdgIo);
        bitRows(f.pwmSB, t.pwm);
        bitRows(f.mapSB, t.map);
        appendLines(log, reading.lines);
    }

private:
    void read(std::uint8_t request, device::vendor::TableBuffer& table) {
        std::uint32_t length = 1;
        bench_.board.GenericVendorRead(device::diOnly, request, 0, 0, length, table);
        length = table[0] + 1u;
        bench_.board.GenericVendorRead(device::diOnly, request, 0, 0, length, table);
    }
    static void appendLines(tools::DebugLog& log, const std::vector<std::string>& lines) {
        QStringList joined;
        for (const std::string& line : lines)
            joined << QString::fromStdString(line);
        log.append(joined.join("\r\n"));
    }
    QLineEdit* edit(QWidget* parent, const std::string& text, const QRect& place) {
        auto* e = new QLineEdit(QString::fromStdString(text), parent);
        e->setGeometry(place);
        e->show();
        made_.push_back(e);
        return e;
    }
    void page(QScrollArea* adc, QScrollArea* dio, QScrollArea* counters, QScrollArea* dac,
              const config::IoStructTexts& io) {
        for (std::size_t i = 0; i < io.adc.size(); ++i)
            edit(adc->widget(), io.adc[i], {3, 18 * int(i) + 3, 40, 18});
        adc->widget()->resize(43, 18 * int(io.adc.size()) + 3);
        for (std::size_t i = 0; i < io.dioCon.size(); ++i)
            edit(dio->widget(), io.dioCon[i], {32 * int(i) + 1, 18, 30, 18});
        for (std::size_t i = 0; i < io.dio.size(); ++i)
            edit(dio->widget(), io.dio[i], {32 * int(i) + 1, 58, 30, 18});
        dio->widget()->resize(32 * int(std::max(io.dio.size(), io.dioCon.size())) + 1, 76);
        for (std::size_t b = 0; b < io.ctr.size(); ++b) {
            auto* panel = new QWidget(counters->widget());
            panel->setGeometry(0, 96 * int(b), 193, 96);
            auto* caption = new QLabel(QStringLiteral("8254 #%1").arg(b), panel);
            caption->setGeometry(0, 0, 193, 13);
            for (int j = 0; j < 3; ++j) {
                const config::CounterTexts& counter = io.ctr[b][j];
                auto* combo = new QComboBox(panel);
                combo->setGeometry(3, 24 * j + 14, 41, 21);
                combo->addItems({"0", "1", "2", "3", "4", "5"});
                combo->setCurrentIndex(counter.mode < 6 ? counter.mode : -1);
                auto* check = new QCheckBox("Load?", panel);
                check->setGeometry(49, 24 * j + 15, 50, 21);
                check->setChecked(counter.load);
                auto* load = new QLineEdit(QString::fromStdString(counter.loadValue), panel);
                load->setGeometry(102, 24 * j + 12, 40, 18);
            }
            panel->show();
            made_.push_back(panel);
        }
        counters->widget()->resize(193, 96 * int(io.ctr.size()));
        for (std::size_t i = 0; i < io.dac.size(); ++i)
            edit(dac->widget(), io.dac[i], {3, 18 * int(i) + 3, 40, 18});
        dac->widget()->resize(43, 18 * int(io.dac.size()) + 3);
    }
    void bitRows(QScrollArea* box, const std::vector<config::BitRowTexts>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* panel = new QWidget(box->widget());
            panel->setGeometry(0, 24 * int(i), 193, 24);
            (new QLineEdit(QString::fromStdString(rows[i].left), panel))->setGeometry(8, 8, 41, 21);
            auto* check = new QCheckBox(panel);
            check->setGeometry(72, 8, 25, 17);
            check->setChecked(rows[i].invert);
            (new QLineEdit(QString::fromStdString(rows[i].right), panel))
                ->setGeometry(120, 8, 41, 21);
            panel->show();
            made_.push_back(panel);
        }
        box->widget()->resize(193, 24 * int(rows.size()));
    }

    Bench& bench_;
    std::vector<QWidget*> made_;
};

// The click from no editors and the bare click, each to the next paint, in turns (which one
// goes first alternates); the medians of each and their ratio.
void BM_ClickAgainstBare(benchmark::State& state) {
    Bench bench(Board(state.range(0)));
    const auto click = [&] {
        bench.reset();
        return bench.click();
    };
    const auto bare = [&] {
        bench.reset();
        auto widgets = std::make_unique<BareClick>(bench);
        const auto start = Clock::now();
        widgets->run();
        const bool painted = bench.settle();
        const double ms = Milliseconds(start, Clock::now());
        widgets.reset();
        return painted ? ms : -1.0;
    };
    std::vector<double> clicks, bares;
    bool clickFirst = true;
    for (auto _ : state) {
        const double first = clickFirst ? click() : bare();
        const double second = clickFirst ? bare() : click();
        if (first < 0 || second < 0) {
            state.SkipWithError("nothing was painted");
            break;
        }
        clicks.push_back(clickFirst ? first : second);
        bares.push_back(clickFirst ? second : first);
        state.SetIterationTime((first + second) / 1e3);
        clickFirst = !clickFirst;
    }
    bench.reset();
    const double clickMs = Median(clicks), bareMs = Median(bares);
    state.counters["click_median_ms"] = clickMs;
    state.counters["bare_median_ms"] = bareMs;
    state.counters["click_vs_bare"] = bareMs > 0 ? clickMs / bareMs : 0;
    state.SetLabel(BoardName(state.range(0)));
}

// A second read of the same board: every editor stays, and shows what it showed.
void BM_ClickUnchanged(benchmark::State& state) {
    Bench bench(Board(state.range(0)));
    bench.click();
    std::vector<double> clicks;
    for (auto _ : state) {
        tools::clearMemo(bench.form.ListData);
        bench.settle();
        const auto start = Clock::now();
        bench.form.deviceConfigPanel->ReadPNP->click();
        bench.settle();
        const double ms = Milliseconds(start, Clock::now());
        clicks.push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["click_median_ms"] = Median(clicks);
    state.SetLabel(BoardName(state.range(0)));
}

// The typical board's click is short, so it takes more turns for a steady median.
BENCHMARK(BM_ClickAgainstBare)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(61);
BENCHMARK(BM_ClickAgainstBare)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);
BENCHMARK(BM_ClickUnchanged)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

// Prints the runs as usual, then each measurement against its goal.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                for (const auto& [name, counter] : run.counters)
                    counters_[run.benchmark_name().substr(0, run.benchmark_name().find('/', 3)) +
                              "/" + run.report_label + "/" + name] = counter.value;
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto value = [this](const std::string& key) {
            const auto found = counters_.find(key);
            return found == counters_.end() ? -1.0 : found->second;
        };
        const auto met = [](bool ok) { return ok ? "  met" : "  NOT met"; };
        for (const auto& [board, goal] : {std::pair{"typical", 1.3}, std::pair{"all255", 1.2}}) {
            const std::string key = std::string("BM_ClickAgainstBare/") + board + "/";
            const double ratio = value(key + "click_vs_bare");
            std::cout << "\n"
                      << board
                      << " board, click from no editors: " << value(key + "click_median_ms")
                      << " ms against " << value(key + "bare_median_ms") << " ms bare, " << ratio
                      << " times (goal: at most " << goal << ")" << met(ratio > 0 && ratio <= goal);
        }
        for (const char* board : {"typical", "all255"}) {
            const double ms = value(std::string("BM_ClickUnchanged/") + board + "/click_median_ms");
            std::cout << "\n" << board << " board, unchanged re-read: " << ms << " ms";
            if (std::strcmp(board, "all255") == 0)
                std::cout << " (goal: under 20 ms)" << met(ms >= 0 && ms < 20);
        }
        std::cout << "\n";
    }

private:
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
