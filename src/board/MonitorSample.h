#pragma once

#include "config/MonitorSamples.h"
#include "config/MonitorText.h"
#include "device/DeviceLibrary.h"

#include <cstdint>
#include <vector>

// One tick of the live monitor: the reads its boxes ask for, each group with its own result
// code, so that every front end tells a group that was read from one that was not.
namespace board {

// The time between two samples of a scripted monitor, in milliseconds: from the window's 1 ms
// timer tick to an hour.
inline constexpr std::uint32_t MonitorIntervalMinMs = 1;
inline constexpr std::uint32_t MonitorIntervalMaxMs = 3'600'000;

// The groups a tick reads.
struct MonitorChoice {
    bool dio = false, latched = false, debounced = false, counters = false;

    // A mask of config::groupBit: the three latched groups come from one read.
    std::uint8_t groups() const;
    bool any() const { return dio || latched || debounced || counters; }
};

// What one tick read. The buffers are kept from tick to tick, so that a tick allocates
// nothing once their sizes are set; each is zeroed before its read, so bytes that did not
// arrive read as 0 (the window's labels show them so).
struct MonitorReading {
    config::MonitorSizes sizes;
    std::uint8_t asked = 0; // mask of config::groupBit
    std::vector<std::uint8_t> raw, latched, debounced;
    std::vector<std::uint16_t> counters;
    device::ResultCode rawCode = 0, latchedCode = 0, debouncedCode = 0, countersCode = 0;

    // The code of a group's read; 0 for a group not asked for.
    device::ResultCode code(config::SampleGroup group) const;
    // The groups asked for whose read succeeded in full.
    std::uint8_t groupsRead() const;
    // The sample as the ring and the recordings keep it: a group that was not read is empty.
    config::MonitorSample sample(std::int64_t micros) const;
};

// Reads the groups chosen, in the window's order (DIO bytes, latched, debounced, counters),
// with the buffers sized as the window's monitor sizes them. A read that delivers fewer bytes
// than asked is code 38; the counters are zeroed first whatever the library does.
void ReadMonitorSample(device::DeviceLibrary& library, const config::MonitorSizes& sizes,
                       const MonitorChoice& choice, MonitorReading& reading);

} // namespace board
