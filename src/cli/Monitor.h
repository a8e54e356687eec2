#pragma once

#include "config/OutputFile.h"
#include "device/DeviceLibrary.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The live monitor on the command line: samples at a fixed interval, one line each.
namespace cli {

struct MonitorChoice {
    bool dio = false, latched = false, debounced = false, counters = false;
    std::uint64_t count = 0; // 0: until interrupted
    std::uint32_t intervalMs = 100;
    bool json = false; // JSON Lines; otherwise CSV with a header line
};

// One sample's values, as the window's monitor shows them: the DIO bytes highest first.
struct Sample {
    std::uint64_t ms = 0; // from the start
    std::string dio, latchedRaw, latchedLow, latchedHigh, debounced;
    std::vector<std::uint16_t> counters; // three per block, block after block
};

// Where the samples go.
class SampleSink {
public:
    virtual ~SampleSink() = default;
    // False when the output is gone (a closed pipe): the monitor ends.
    virtual bool write(const Sample& sample) = 0;
};

// Runs until count samples, an interrupt (SIGINT, SIGTERM) or a failed read, which it
// returns; what was written stays written. With vcd open, the samples also go there as a
// Value Change Dump.
device::ResultCode RunMonitor(device::DeviceLibrary& library, const MonitorChoice& choice,
                              std::uint32_t dioByteCount, std::uint32_t counterBlockCount,
                              std::ostream& out, config::OutputFile* vcd = nullptr);

} // namespace cli
