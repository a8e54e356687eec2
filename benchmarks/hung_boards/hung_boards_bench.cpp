// The window on boards that never answer, as the libusb transport meets them: enumerating
// asks each board and waits out its 1 s time-out, and so does every transfer.
//
// WindowStall/<hung boards>: the window's event loop over 12 s with its detection running,
// a 10 ms timer beside it; the longest gap between two of its ticks is the longest stall a
// click could meet. One hung board beside three, in one run. Goal: under 1.2 s for any number.

#include "common/MonitorWindow.h"

#include "device/ResultCodes.h"
#include "tools/ProgramStyle.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

using namespace bench;

constexpr auto kTimeOut = 1000ms;

class HungBoards final : public device::UsbTransport {
public:
    explicit HungBoards(int boards) : boards_(boards) {}

    std::vector<device::BoardDescription> enumerate() override {
        std::vector<device::BoardDescription> found;
        for (int board = 0; board < boards_; ++board) {
            std::this_thread::sleep_for(kTimeOut);
            device::BoardDescription hung{0x0ABC, "HUNG", 1, 1};
            hung.openResult = device::result::Timeout;
            found.push_back(hung);
        }
        ++enumerations;
        return found;
    }
    std::uint64_t busChanges() override { return 0; }
    device::ResultCode controlIn(std::size_t, const device::ControlSetup&, std::span<std::uint8_t>,
                                 std::uint32_t& received) override {
        received = 0;
        return transfer();
    }
    device::ResultCode controlOut(std::size_t, const device::ControlSetup&,
                                  std::span<const std::uint8_t>) override {
        return transfer();
    }

    std::atomic<long> enumerations{0}, transfers{0};

private:
    device::ResultCode transfer() {
        ++transfers;
        std::this_thread::sleep_for(kTimeOut);
        return device::result::Timeout;
    }
    const int boards_;
};

void WindowStall(benchmark::State& state) {
    for (auto _ : state) {
        HungBoards transport(int(state.range(0)));
        device::TransportDeviceLibrary library(transport);
        QTemporaryDir files;
        SilentBoxes boxes;
        shell::TMainForm form(library, shell::SettingsLocation{files.filePath("settings")}, boxes);
        form.FormCreate(&form);
        form.show();

        using Clock = std::chrono::steady_clock;
        Clock::time_point last = Clock::now();
        Clock::duration longest{};
        long stallsOver100ms = 0;
        QTimer tenMilliseconds;
        tenMilliseconds.setTimerType(Qt::PreciseTimer);
        tenMilliseconds.setInterval(10);
        QObject::connect(&tenMilliseconds, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, now - last);
            stallsOver100ms += now - last > 100ms;
            last = now;
        });
        tenMilliseconds.start();
        const double wall0 = wallSeconds();
        runEventLoopFor(12s);
        state.SetIterationTime(wallSeconds() - wall0);
        state.counters["longest_stall_ms"] =
            std::chrono::duration<double, std::milli>(longest).count();
        state.counters["stalls_over_100ms"] = double(stallsOver100ms);
        state.counters["enumerations"] = double(transport.enumerations);
        state.counters["transfers"] = double(transport.transfers);
    }
}

} // namespace

BENCHMARK(WindowStall)->Arg(1)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
