// The transfer recorder on the simulated board.
//
// RecorderCost/<mode>: a 64-byte vendor read through the recorder against the same read on the
// bare simulated bus, in batches taken in turns, counted as the whole process's CPU time (the
// recorder's writer thread included: each recorded batch ends once the thread has written it);
// off (nothing kept), ring (the most recent 100,000 in memory), stream (into a trace file) and
// ring_and_stream.
// Goal: at most 1 us more per transfer when recording, nothing measurable when off.
// RingMemory: the process's resident memory with the ring on, after the monitor's four reads
// have filled it, and after ten minutes' worth more of them (the monitor's 1 ms tick, four
// transfers a tick). Goal: the ten minutes add nothing beyond the ring's fixed space.

#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 1000;

enum class Mode { Off, Ring, Stream, RingAndStream };

// A scratch trace file, removed at the end.
struct TraceFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("transfer-trace-bench-" + std::to_string(::getpid()) + ".pcap");
    ~TraceFile() { std::filesystem::remove(path); }
};

// The CPU time of the whole process so far, every thread's.
double processCpuSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// The process's CPU seconds for a batch of 64-byte EEPROM reads and then `settle` (which waits
// for the recorder's writer thread to have put the batch into the file, so that its work is
// counted in the batch that caused it); negative if a read did not read 64 bytes.
template <typename Settle> double batchCpuSeconds(device::UsbTransport& transport, Settle settle) {
    std::array<std::uint8_t, 64> data{};
    const device::ControlSetup setup{device::vendor::EepromRequest, 0x0100, 0x0100};
    std::uint32_t whole = 0;
    const double start = processCpuSeconds();
    for (int n = 0; n < kBatch; ++n) {
        std::uint32_t received = 0;
        benchmark::DoNotOptimize(transport.controlIn(0, setup, data, received));
        whole += received == data.size();
    }
    settle();
    const double seconds = processCpuSeconds() - start;
    return whole == kBatch ? seconds : -1;
}

void RecorderCost(benchmark::State& state, Mode mode) {
    device::sim::SimulatedBus bus;
    bus.plug();
    bus.findBoards();
    device::trace::TransferRecorder recorder(bus);
    recorder.findBoards();
    TraceFile file;
    if (mode == Mode::Ring || mode == Mode::RingAndStream)
        recorder.keepRecent();
    if (mode == Mode::Stream || mode == Mode::RingAndStream) {
        if (const std::string error = recorder.streamTo(file.path.string()); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    // A long run's steady state: the ring full, as after its first 100,000 transfers.
    for (std::size_t n = 0; n < device::trace::TransferRecorder::DefaultRingCapacity / kBatch; ++n)
        batchCpuSeconds(recorder, [] {});
    double bare = 0, recorded = 0;
    long batches = 0;
    for (auto _ : state) {
        const double bareBatch = batchCpuSeconds(bus, [] {});
        // The writer thread flushes the batch on its own within its delay; a sleep takes no CPU.
        const double recordedBatch = batchCpuSeconds(recorder, [] {
            std::this_thread::sleep_for(3 * device::trace::TransferRecorder::FlushDelay);
        });
        if (bareBatch < 0 || recordedBatch < 0) {
            state.SkipWithError("a read did not deliver its 64 bytes");
            return;
        }
        bare += bareBatch;
        recorded += recordedBatch;
        ++batches;
    }
    const double transfers = double(batches) * kBatch;
    state.counters["bare_us_per_transfer"] = bare * 1e6 / transfers;
    state.counters["recorded_us_per_transfer"] = recorded * 1e6 / transfers;
    state.counters["overhead_us_per_transfer"] = (recorded - bare) * 1e6 / transfers;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One tick of the monitor with every box on: DIO, latched, debounced, counters.
void monitorTick(device::DeviceLibrary& library) {
    std::array<std::uint8_t, 81> dio{};
    std::array<std::uint16_t, 15> counters{};
    library.DIO_ReadAll(device::diOnly, dio);
    std::uint32_t length = 12;
    library.GenericVendorRead(device::diOnly, device::vendor::LatchedInputsRequest, 0, 0, length,
                              dio);
    length = 4;
    library.GenericVendorRead(device::diOnly, device::vendor::DebouncedInputsRequest, 0, 0, length,
                              dio);
    library.CTR_8254ReadAll(device::diOnly, counters);
}

void RingMemory(benchmark::State& state) {
    constexpr long kTenMinutesOfTicks = 10 * 60 * 1000;
    for (auto _ : state) {
        device::sim::SimulatedBus bus;
        bus.plug();
        device::trace::TransferRecorder recorder(bus);
        device::TransportDeviceLibrary library(recorder);
        monitorTick(library);
        const double before = residentMegabytes();
        recorder.keepRecent();
        const double empty = residentMegabytes();
        const auto start = Clock::now();
        const long fillTicks = device::trace::TransferRecorder::DefaultRingCapacity / 4;
        for (long tick = 0; tick < fillTicks; ++tick)
            monitorTick(library);
        const double full = residentMegabytes();
        for (long tick = 0; tick < kTenMinutesOfTicks; ++tick)
            monitorTick(library);
        const double later = residentMegabytes();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["rss_mb_without_ring"] = before;
        state.counters["rss_mb_ring_taken"] = empty;
        state.counters["rss_mb_ring_full"] = full;
        state.counters["rss_mb_after_ten_minutes"] = later;
        state.counters["growth_kb_over_ten_minutes"] = (later - full) * 1024.0;
        state.counters["transfers_kept"] = double(recorder.recent().size());
    }
}

// What the ring costs a start of the window: the time of taking the ring up and recording the
// start's few transfers (enumeration and a few monitor ticks), against the same start without
// the recorder keeping anything. RingMemory gives the memory it takes (rss_mb_ring_taken).
void RingAtStart(benchmark::State& state, bool keep) {
    for (auto _ : state) {
        device::sim::SimulatedBus bus;
        bus.plug();
        device::trace::TransferRecorder recorder(bus);
        if (keep)
            recorder.keepRecent();
        device::TransportDeviceLibrary library(recorder);
        for (int tick = 0; tick < 3; ++tick)
            monitorTick(library);
    }
}

// The close of a window that streamed ten minutes of the monitor into a trace with the ring on:
// the recorder's end, which puts the last transfers into the file and closes it.
// Over a new file, and over the trace of an earlier run.
void CloseAfterTenMinutes(benchmark::State& state, bool overEarlierTrace) {
    constexpr long kTenMinutesOfTicks = 10 * 60 * 1000;
    for (auto _ : state) {
        TraceFile file;
        if (overEarlierTrace)
            std::ofstream(file.path) << std::string(1 << 20, 'x');
        device::sim::SimulatedBus bus;
        bus.plug();
        auto recorder = std::make_unique<device::trace::TransferRecorder>(bus);
        recorder->keepRecent();
        if (const std::string error = recorder->streamTo(file.path.string()); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        {
            device::TransportDeviceLibrary library(*recorder);
            for (long tick = 0; tick < kTenMinutesOfTicks; ++tick)
                monitorTick(library);
        }
        const auto start = Clock::now();
        recorder.reset();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["trace_mb"] = double(std::filesystem::file_size(file.path)) / 1e6;
    }
}

} // namespace

// First, while no ring has come and gone: freed memory would stay resident and blur the figures.
BENCHMARK(RingMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(RingAtStart, without_ring, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RingAtStart, with_ring, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CloseAfterTenMinutes, new_file, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CloseAfterTenMinutes, over_earlier_trace, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecorderCost, off, Mode::Off);
BENCHMARK_CAPTURE(RecorderCost, ring, Mode::Ring);
BENCHMARK_CAPTURE(RecorderCost, stream, Mode::Stream);
BENCHMARK_CAPTURE(RecorderCost, ring_and_stream, Mode::RingAndStream);

BENCHMARK_MAIN();
