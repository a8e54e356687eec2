#pragma once

// The board's own records as its firmware lays them out: the PNP table it reports and the DEF
// record it keeps in RAM and commits to EEPROM. Written from the board's side, apart from the
// program's reading of them, so that the two can be checked against each other.

#include <array>
#include <cstddef>
#include <cstdint>

namespace device::sim {

// The PNP table: the shape of the board's I/O record, its firmware revision and its feature
// limits, in the order the board reports them.
struct PnpTable {
    std::uint8_t revisionMinor = 0;
    std::uint8_t revisionMajor = 0;
    std::uint8_t adcBytes = 0;
    std::uint8_t dioControlBytes = 0;
    std::uint8_t dioBytes = 0;
    std::uint8_t counterBlocks = 0;
    std::uint8_t dacWords = 0;
    std::uint8_t debSupport = 0;   // 0xFF: supported
    std::uint8_t latchSupport = 0; // 0xFF: supported
    std::uint8_t pwmChannels = 0;
    std::uint8_t mapOperations = 0;
    std::uint8_t mapHighestSource = 0;
    std::uint8_t mapHighestDestination = 0;

    static constexpr std::size_t ReplySize = 14;
    // The reply to the PNP request: the number of bytes that follow, then the fields above.
    std::array<std::uint8_t, ReplySize> reply() const;

    bool operator==(const PnpTable&) const = default;
};

// The I/O record, twice in the DEF record (the power-on state and the watchdog's state):
//   adc[adcBytes], DIOCon[dioControlBytes], dio[dioBytes],
//   CTR[counterBlocks] of three counters {mode, flagload, LSB, MSB},
//   dac[dacWords] words low byte first, and dacrange_refenabled when there are dac words.
struct IoRecordLayout {
    explicit IoRecordLayout(const PnpTable& pnp);

    static constexpr std::size_t CounterSize = 4;
    static constexpr std::size_t CountersPerBlock = 3;

    std::size_t adc, dioControl, dio, counters, dac, dacRange;
    std::size_t size;

    // Counter j of block b, from the I/O record's start.
    std::size_t counter(std::size_t block, std::size_t j) const {
        return counters + (block * CountersPerBlock + j) * CounterSize;
    }
};

// The DEF record, offsets from its length byte. The DEF image the host writes is the record
// from the global tick on; the WDG image is the watchdog timeout and then the watchdog's I/O
// record.
struct DefRecordLayout {
    explicit DefRecordLayout(const PnpTable& pnp);

    static constexpr std::size_t Length = 0; // the number of record bytes that follow
    static constexpr std::size_t Revision = 1;
    static constexpr std::size_t GlobalTick = 2;      // word
    static constexpr std::size_t WatchdogSeconds = 4; // word
    static constexpr std::size_t DebTick = 6;
    static constexpr std::size_t DebTime = 7;
    static constexpr std::size_t LatchTick = 8;
    static constexpr std::size_t PwmTick = 9;
    static constexpr std::size_t ImageStart = GlobalTick;

    std::size_t pwmChannels, mapOperations;
    IoRecordLayout io;

    // PWM channel i: {bit index | 0x80 when inverted, duty}; MAP operation i: {source,
    // destination | 0x80 when inverted}.
    std::size_t pwmChannel(std::size_t i) const { return PwmTick + 1 + 2 * i; }
    std::size_t pwmCount() const { return PwmTick + 1 + 2 * pwmChannels; }
    std::size_t mapTick() const { return pwmCount() + 1; }
    std::size_t mapOperation(std::size_t i) const { return mapTick() + 1 + 2 * i; }
    std::size_t mapCount() const { return mapTick() + 1 + 2 * mapOperations; }
    std::size_t powerOnIo() const { return mapCount() + 1; }
    std::size_t watchdogIo() const { return powerOnIo() + io.size; }
    std::size_t size() const { return watchdogIo() + io.size; }

    std::size_t imageSize() const { return size() - ImageStart; }
    std::size_t wdgImageSize() const { return 2 + io.size; }
};

} // namespace device::sim
