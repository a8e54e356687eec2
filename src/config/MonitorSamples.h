#pragma once

#include "config/MonitorText.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The live monitor's values kept over time: every tick's DIO bytes (raw, latched low and high,
// debounced) and counter readings with the time they were read, in a ring of fixed size, for
// the timeline and the VCD recording to read.
namespace config {

// The kinds of values a tick reads. The three latched groups come from one read.
enum class SampleGroup : std::uint8_t {
    Raw,
    LatchedRaw,
    LatchedLow,
    LatchedHigh,
    Debounced,
    Counters
};
inline constexpr std::size_t SampleGroupCount = 6;

constexpr std::uint8_t groupBit(SampleGroup group) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(group));
}
inline constexpr std::uint8_t LatchedGroups = groupBit(SampleGroup::LatchedRaw) |
                                              groupBit(SampleGroup::LatchedLow) |
                                              groupBit(SampleGroup::LatchedHigh);

// How many values of each group one sample holds: the monitor's sizes.
struct SampleLayout {
    std::size_t rawBytes = 0;
    std::size_t groupBytes = 0; // each latched group and the debounced bytes
    std::size_t counterBlocks = 0;

    static SampleLayout of(const MonitorSizes& sizes) {
        return {sizes.rawBytes, sizes.groupBytes, sizes.counterBlocks};
    }
    std::size_t bytes(SampleGroup group) const;
    std::size_t offset(SampleGroup group) const; // within a sample's DIO bytes
    std::size_t dioBytes() const { return rawBytes + 4 * groupBytes; }
    std::size_t counters() const { return 3 * counterBlocks; }
    bool operator==(const SampleLayout&) const = default;
};

// One tick as kept: the groups it did not read are empty and out of groupsRead.
struct MonitorSample {
    std::int64_t micros = 0;
    std::uint8_t groupsRead = 0;                                // a mask of groupBit
    std::span<const std::uint8_t> groups[SampleGroupCount - 1]; // the DIO groups, by SampleGroup
    std::span<const std::uint16_t> counters;

    std::span<const std::uint8_t> bytes(SampleGroup group) const {
        return groups[static_cast<std::size_t>(group)];
    }
    bool wasRead(SampleGroup group) const { return groupsRead & groupBit(group); }
};

class MonitorSamples {
public:
    static constexpr std::size_t TenMinutesAt1kHz = 600'000;
    // What one ring may take, whatever counts a board reports.
    static constexpr std::size_t DefaultByteBudget = 64u << 20;

    explicit MonitorSamples(std::size_t samples = TenMinutesAt1kHz,
                            std::size_t byteBudget = DefaultByteBudget);

    // Makes room for samples of this layout, all of it at once; a layout other than the one
    // held empties the ring first.
    void useLayout(const SampleLayout& layout);
    const SampleLayout& layout() const { return layout_; }
    std::size_t capacity() const { return capacity_; }
    std::size_t allocatedBytes() const;

    // Samples are numbered from the first ever kept; the numbers run on when the ring is
    // emptied, so that a reader can tell which samples it has not seen and which it lost.
    std::uint64_t firstSequence() const { return end_ - count_; }
    std::uint64_t endSequence() const { return end_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The time of the first sample kept since the layout was set, and every group read since.
    std::int64_t originMicros() const { return origin_; }
    std::uint8_t groupsKept() const { return groupsKept_; }

    // For firstSequence() <= sequence < endSequence().
    MonitorSample at(std::uint64_t sequence) const;
    std::int64_t micros(std::uint64_t sequence) const { return times_[slot(sequence)]; }
    std::uint8_t groupsRead(std::uint64_t sequence) const { return groups_[slot(sequence)]; }
    std::uint8_t dioByte(std::uint64_t sequence, std::size_t offset) const {
        return dio_[slot(sequence) * layout_.dioBytes() + offset];
    }
    std::uint16_t counter(std::uint64_t sequence, std::size_t index) const {
        return counters_[slot(sequence) * layout_.counters() + index];
    }
    // The first sample read at or after the time (endSequence() when there is none).
    std::uint64_t firstAtOrAfter(std::int64_t micros) const;

    // Fills the next sample in place: the values a tick reads are copied in as they arrive,
    // and keep() adds it to the ring, dropping the oldest sample when the ring is full.
    // Bytes a read did not deliver are kept as 0.
    class Writer {
    public:
        void raw(std::span<const std::uint8_t> bytes);
        void latched(std::span<const std::uint8_t> reply); // the three groups, in reply order
        void debounced(std::span<const std::uint8_t> bytes);
        void counters(std::span<const std::uint16_t> readings);
        void keep();

    private:
        friend class MonitorSamples;
        Writer(MonitorSamples& ring, std::int64_t micros);
        void copy(SampleGroup group, std::span<const std::uint8_t> bytes, std::size_t from);

        MonitorSamples* ring_;
        std::size_t slot_;
        std::uint8_t groups_ = 0;
    };
    // A ring without a layout keeps nothing (capacity 0): its writer does nothing.
    Writer add(std::int64_t micros);
    // Keeps a whole sample at once: the groups it holds as read, the others as not read.
    void keep(const MonitorSample& sample);

private:
    std::size_t slot(std::uint64_t sequence) const {
        return static_cast<std::size_t>(sequence % capacity_);
    }

    std::size_t samplesWanted_, byteBudget_;
    SampleLayout layout_;
    std::size_t capacity_ = 0;
    std::vector<std::int64_t> times_;
    std::vector<std::uint8_t> groups_;
    std::vector<std::uint8_t> dio_;
    std::vector<std::uint16_t> counters_;
    std::uint64_t end_ = 0;
    std::size_t count_ = 0;
    std::int64_t origin_ = 0;
    std::uint8_t groupsKept_ = 0;
    bool originSet_ = false;
};

// One line of the timeline and one set of variables of a recording: a DIO bit of a group, or
// a counter.
struct SampleLane {
    SampleGroup group;
    std::size_t byte = 0; // DIO: the byte; counters: the counter, 3 per block
    unsigned bit = 0;     // DIO only

    bool isCounter() const { return group == SampleGroup::Counters; }
    // "Raw 0.3", "L Low 1.7", "DEB 0.0", "block 0 ctr2": the monitor's line labels.
    std::string name() const;
    bool operator==(const SampleLane&) const = default;
};

// Every bit of the DIO groups given (a mask of groupBit), bit by bit with the groups side by
// side, byte 0 bit 0 first; then every counter when the mask holds the counters.
std::vector<SampleLane> LanesFor(const SampleLayout& layout, std::uint8_t groups);

} // namespace config
