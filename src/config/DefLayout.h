#pragma once

#include "PnpDescriptor.h"

#include <cstddef>

namespace config {

// Where each part of one I/O record lies, from the record's start.
struct IoStructLayout {
    std::size_t adc = 0, dioCon = 0, dio = 0, ctr = 0, dac = 0, dacRange = 0;
    bool hasDacRange = false; // only when the board has dac words
    std::size_t size = 0;

    static constexpr std::size_t CounterBlockBytes = 12; // three counters of four bytes
    static constexpr std::size_t CounterBytes = 4;       // mode, flagload, LSB, MSB
    static constexpr std::size_t CountersPerBlock = 3;

    // Counter j (0 to 2) of counter block b: mode, flagload, LSB, MSB.
    std::size_t counter(std::size_t block, std::size_t j) const {
        return ctr + CounterBlockBytes * block + CounterBytes * j;
    }
};

// Where each field of the DEF image lies, from the image's start; the board's DEF record is
// the image behind a length byte and a revision byte. Sized by the PNP descriptor alone.
struct DefLayout {
    std::size_t pwmChannels = 0, mapOperations = 0;
    IoStructLayout io;

    static constexpr std::size_t GlobalTick = 0;      // 2 bytes
    static constexpr std::size_t WatchdogSeconds = 2; // 2 bytes
    static constexpr std::size_t DebTick = 4;
    static constexpr std::size_t DebTime = 5;
    static constexpr std::size_t LatchTick = 6;
    static constexpr std::size_t PwmTick = 7;
    static constexpr std::size_t PwmEntries = 8; // two bytes each

    std::size_t pwmEntry(std::size_t i) const { return PwmEntries + 2 * i; }
    std::size_t pwmCount() const { return PwmEntries + 2 * pwmChannels; }
    std::size_t mapTick() const { return pwmCount() + 1; }
    std::size_t mapEntry(std::size_t i) const { return mapTick() + 1 + 2 * i; }
    std::size_t mapCount() const { return mapTick() + 1 + 2 * mapOperations; }
    std::size_t defIo() const { return mapCount() + 1; }
    std::size_t wdgIo() const { return defIo() + io.size; }
    std::size_t size() const { return wdgIo() + io.size; }

    // The record read from the board puts the length and revision bytes first.
    static constexpr std::size_t RecordHeader = 2;
    std::size_t recordSize() const { return RecordHeader + size(); }

    // The WDG image: the watchdog timeout, then the WDG I/O record.
    static constexpr std::size_t WdgImageSeconds = 0; // 2 bytes
    static constexpr std::size_t WdgImageIo = 2;
    std::size_t wdgImageSize() const { return WdgImageIo + io.size; }
};

IoStructLayout IoStructLayoutOf(const PnpDescriptor& pnp);
DefLayout DefLayoutOf(const PnpDescriptor& pnp);

} // namespace config
