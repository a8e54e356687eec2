#pragma once

#include "config/MonitorSamples.h"

#include <cstdint>
#include <optional>
#include <span>

// What one lane of the timeline shows in each pixel column of a stretch of time: a frame costs
// one pass over the samples in view, however many there are per column.
namespace config {

// The stretch of time in view, cut into equal columns.
struct TimelineSpan {
    std::int64_t startMicros = 0;
    double microsPerColumn = 1;
    std::size_t columns = 0;

    double columnAt(std::int64_t micros) const {
        return double(micros - startMicros) / microsPerColumn;
    }
    std::int64_t microsAt(double column) const {
        return startMicros + static_cast<std::int64_t>(column * microsPerColumn);
    }
};

// A sample's values stand until the next sample, but not across a pause of the monitor
// longer than this: there the lanes show nothing.
inline constexpr std::int64_t SampleHoldMicros = 1'000'000;

// One DIO byte over a column: every bit that was 1 at some time in it, every bit that was 0.
// A bit in both changed within the column.
// notRead: a sample stood in the column that did not read the byte's group.
struct ByteColumn {
    bool present = false;
    bool notRead = false;
    std::uint8_t ones = 0, zeros = 0;
};

// One counter over a column: the least and greatest reading, the last one.
struct ValueColumn {
    bool present = false;
    bool notRead = false;
    std::uint16_t least = 0, greatest = 0, last = 0;
};

// The columns of one DIO byte of a group, or of one counter (lane.byte is the counter).
// Each column counts the value standing at its start and every sample read within it.
void SummariseByte(const MonitorSamples& ring, SampleGroup group, std::size_t byte,
                   const TimelineSpan& span, std::span<ByteColumn> columns);
// The columns of count bytes of a group from firstByte on, in one pass over the samples:
// byte after byte, span.columns each.
void SummariseBytes(const MonitorSamples& ring, SampleGroup group, std::size_t firstByte,
                    std::size_t count, const TimelineSpan& span, std::span<ByteColumn> columns);
void SummariseCounter(const MonitorSamples& ring, std::size_t counter, const TimelineSpan& span,
                      std::span<ValueColumn> columns);

// The value of a lane standing at a time: the bit (0 or 1) or the counter's reading. None
// before the first sample, after a pause, or where the sample did not read the lane's group.
std::optional<std::uint16_t> LaneValueAt(const MonitorSamples& ring, const SampleLane& lane,
                                         std::int64_t micros);

} // namespace config
