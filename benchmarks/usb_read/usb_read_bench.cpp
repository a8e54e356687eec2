// A 64-byte vendor read through the device library on the libusb transport, against the same
// request made with libusb_control_transfer alone, on one board emulated by umockdev. Both
// run in the same process on the same board; the closing line gives the ratio of the
// median times.

#include "UsbEmulation.h"

#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/sim/FirmwareModel.h"
#include "device/usb/UsbBus.h"

#include <benchmark/benchmark.h>
#include <libusb.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kVendorId = 0xFFFF; // no vendor's
constexpr std::uint16_t kProductId = 0x0ABC;
constexpr std::uint32_t kLength = 64;
constexpr std::uint16_t kAddress = device::vendor::UserAreaAddress;

// The emulated bus must exist before either libusb context starts.
struct Bench {
    usbtest::EmulatedUsb usb;
    std::optional<device::usb::UsbBus> bus;
    std::optional<device::TransportDeviceLibrary> library;
    libusb_context* rawContext = nullptr;
    libusb_device_handle* raw = nullptr;

    Bench() {
        if (!usb.available()) {
            return;
        }
        device::BoardDescription description = device::sim::FirmwareModel::DefaultDescription();
        description.productId = kProductId;
        usb.plug(std::make_shared<device::sim::FirmwareModel>(description), kVendorId);
        bus.emplace(kVendorId);
        library.emplace(*bus);
        if (libusb_init(&rawContext) == LIBUSB_SUCCESS) {
            raw = libusb_open_device_with_vid_pid(rawContext, kVendorId, kProductId);
        }
    }
    ~Bench() {
        if (raw) {
            libusb_close(raw);
        }
        if (rawContext) {
            libusb_exit(rawContext);
        }
    }
};

Bench* bench = nullptr;

void LibraryRead(benchmark::State& state) {
    if (!bench->library) {
        state.SkipWithError("umockdev's preload library is not active");
        return;
    }
    std::array<std::uint8_t, kLength> data{};
    for (auto _ : state) {
        std::uint32_t length = kLength;
        const device::ResultCode code = bench->library->GenericVendorRead(
            device::diOnly, device::vendor::EepromRequest, kAddress, kAddress, length, data);
        if (code != 0 || length != kLength) {
            state.SkipWithError(("read failed, code " + std::to_string(code)).c_str());
            return;
        }
        benchmark::DoNotOptimize(data);
    }
}

void RawLibusbRead(benchmark::State& state) {
    if (!bench->raw) {
        state.SkipWithError("the emulated board could not be opened with libusb");
        return;
    }
    std::array<std::uint8_t, kLength> data{};
    for (auto _ : state) {
        const int received =
            libusb_control_transfer(bench->raw, 0xC0, device::vendor::EepromRequest, kAddress,
                                    kAddress, data.data(), kLength, device::usb::TransferTimeoutMs);
        if (received != static_cast<int>(kLength)) {
            state.SkipWithError(("read failed: " + std::to_string(received)).c_str());
            return;
        }
        benchmark::DoNotOptimize(data);
    }
}

// What every library call pays to notice boards come and go, with the board open: the part of
// the library's time that the raw transfer does not have.
void BusChangeCheck(benchmark::State& state) {
    if (!bench->library || bench->library->GetDevices() != 1) {
        state.SkipWithError("the emulated board is not found");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench->bus->busChanges());
    }
}

// Transfers wait on umockdev's thread, so wall-clock time is what counts. The repetitions of
// the two reads are interleaved (see main), so that a slower stretch of the machine falls on
// both.
BENCHMARK(LibraryRead)->UseRealTime()->Repetitions(9)->MinTime(0.2);
BENCHMARK(RawLibusbRead)->UseRealTime()->Repetitions(9)->MinTime(0.2);
BENCHMARK(BusChangeCheck)->UseRealTime();

// Keeps the median of each benchmark's repetitions for the closing ratio.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    Bench state;
    bench = &state;
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data()); // a later option overrides it
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto library = reporter.medians.find("LibraryRead");
    const auto raw = reporter.medians.find("RawLibusbRead");
    if (library != reporter.medians.end() && raw != reporter.medians.end() && raw->second > 0) {
        std::printf("library / raw libusb, median real time: %.3f (goal: at most 1.05)\n",
                    library->second / raw->second);
    }
    return 0;
}
