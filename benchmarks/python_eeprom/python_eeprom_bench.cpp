// What a call from Python adds to a board operation: the same 2,000 EEPROM byte reads and
// writes on the simulated board, from C++ and from Python. The "per_call" counter is the time
// of one read or write. Python's eeprom.read is the range read, so the C++ side reads so too.
#include "board/BoardOperations.h"
#include "device/TransportDeviceLibrary.h"
#include "device/sim/SimulatedBus.h"

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

namespace {

namespace py = pybind11;

constexpr int Bytes = 2000;

void PerCall(benchmark::State& state) {
    state.counters["per_call"] = benchmark::Counter(
        2.0 * Bytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void EepromBytesFromCpp(benchmark::State& state) {
    device::sim::SimulatedBus bus;
    bus.plug();
    device::TransportDeviceLibrary library(bus);
    for (auto _ : state) {
        for (std::uint16_t address = 0; address < Bytes; ++address) {
            const board::ReceivedBytes read = board::ReadEepromRange(library, address, 1);
            benchmark::DoNotOptimize(read);
            benchmark::DoNotOptimize(board::WriteEepromByte(
                library, address, static_cast<std::uint8_t>(read.bytes[0] + 1)));
        }
    }
    PerCall(state);
}
BENCHMARK(EepromBytesFromCpp)->Unit(benchmark::kMicrosecond);

void EepromBytesFromPython(benchmark::State& state) {
    py::module_::import("sys").attr("path").attr("insert")(0, TREVALON_PYTHON_PATH);
    py::dict scope;
    py::exec(R"(
import trevalon
board = trevalon.open(sim=True)

def bytes_read_and_written(count):
    eeprom = board.eeprom
    for address in range(count):
        read = eeprom.read(address, 1)
        eeprom.write(address, bytes([(read[0] + 1) & 0xFF]), verify=False)
)",
             scope);
    const py::object run = scope["bytes_read_and_written"];
    for (auto _ : state)
        run(Bytes);
    scope["board"].attr("close")();
    PerCall(state);
}
BENCHMARK(EepromBytesFromPython)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    const py::scoped_interpreter python;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
