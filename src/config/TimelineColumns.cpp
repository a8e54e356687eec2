/*
 * Condenses the monitor's samples into what each pixel column of a timeline has to show. A walk
 * finds the first sample in view, takes the one before it as the standing value and then only
 * moves forward through the ring. SummariseCounter walks through walkColumns, while SummariseBytes
 * has the same walk written out, so a change to one belongs in the other. LaneValueAt applies the
 * same hold limit to a single moment. Samples are named by sequence number, from firstSequence()
 * up to but not including endSequence().
 */
#include "config/TimelineColumns.h"

#include <algorithm>

namespace config {

namespace {

// Walks the samples of a span once, column by column, handing each column the sample that
// stands at its start and those read within it.
template <typename Include>
void walkColumns(const MonitorSamples& ring, const TimelineSpan& span, Include include) {
    if (ring.empty() || span.columns == 0)
        return;
    std::uint64_t next = ring.firstAtOrAfter(span.startMicros);
    const std::uint64_t end = ring.endSequence();
    std::optional<std::uint64_t> standing;
    // The sample before the span is used only if the ring still holds it: with a first sequence of
    // 100, a next of 150 gives 149 as standing, but a next of 100 gives none.
    if (next > ring.firstSequence())
        standing = next - 1;
    for (std::size_t column = 0; column < span.columns; ++column) {
        // A column ends where the next one starts, so no sample is counted twice or missed. From
        // 1000 with 2.5 microseconds per column, column 1 takes the times 1002 to 1004, and a
        // sample at 1005 falls into column 2.
        const std::int64_t starts = span.microsAt(double(column));
        const std::int64_t ends = span.microsAt(double(column + 1));
        // The hold is measured at the column's start: a sample at 0 still counts for a column
        // starting at 999,999, but not for one starting at 1,000,000.
        if (standing && ring.micros(*standing) + SampleHoldMicros > starts)
            include(column, *standing);
        while (next < end && ring.micros(next) < ends) {
            include(column, next);
            // The sample just read becomes the one standing at the start of the next column.
            standing = next++;
        }
    }
}

} // namespace

void SummariseByte(const MonitorSamples& ring, SampleGroup group, std::size_t byte,
                   const TimelineSpan& span, std::span<ByteColumn> columns) {
    TimelineSpan shown = span;
    shown.columns = std::min(span.columns, columns.size());
    // All entries are cleared here because the call below sees only the first shown.columns of
    // them; the rest would keep old values.
    std::fill(columns.begin(), columns.end(), ByteColumn{});
    SummariseBytes(ring, group, byte, 1, shown, columns.first(shown.columns));
}

void SummariseBytes(const MonitorSamples& ring, SampleGroup group, std::size_t firstByte,
                    std::size_t count, const TimelineSpan& span, std::span<ByteColumn> columns) {
    std::fill(columns.begin(), columns.end(), ByteColumn{});
    const SampleLayout& layout = ring.layout();
    // Counters have no bytes to summarise here. The test of firstByte also keeps the subtraction
    // below from wrapping.
    if (group == SampleGroup::Counters || firstByte >= layout.bytes(group) || ring.empty())
        return;
    // Cut to the bytes left in the group and to the whole rows that fit: 100 entries at 30 columns
    // hold 3 bytes. The max avoids a division by zero when the span has no columns.
    count = std::min({count, layout.bytes(group) - firstByte,
                      columns.size() / std::max<std::size_t>(1, span.columns)});
    const std::uint8_t wanted = groupBit(group);
    // A few bytes at a time, summed in locals: stores into the columns between the ring's
    // reads would make every read compute its place in the ring again.
    constexpr std::size_t kBytesAtATime = 16;
    // 40 bytes are done as 16, 16 and 8, and each batch walks the samples from the start of the
    // span again.
    for (std::size_t done = 0; done < count; done += kBytesAtATime) {
        const std::size_t bytes = std::min(kBytesAtATime, count - done);
        const std::size_t offset = layout.offset(group) + firstByte + done;
        std::uint64_t next = ring.firstAtOrAfter(span.startMicros);
        const std::uint64_t end = ring.endSequence();
        std::optional<std::uint64_t> standing;
        if (next > ring.firstSequence())
            standing = next - 1;
        for (std::size_t column = 0; column < span.columns; ++column) {
            const std::int64_t starts = span.microsAt(double(column));
            const std::int64_t ends = span.microsAt(double(column + 1));
            bool present = false, notRead = false;
            std::uint8_t ones[kBytesAtATime] = {}, zeros[kBytesAtATime] = {};
            const auto include = [&](std::uint64_t sequence) {
                // A sample reads a group as a whole, so one test serves all bytes of the batch.
                if (!(ring.groupsRead(sequence) & wanted)) {
                    notRead = true;
                    return;
                }
                present = true;
                for (std::size_t byte = 0; byte < bytes; ++byte) {
                    const std::uint8_t value = ring.dioByte(sequence, offset + byte);
                    // The values 05 and then 04 give ones 05 and zeros FB: bit 0 is in both and so
                    // changed, while bit 2 is only in ones and stayed 1.
                    ones[byte] |= value;
                    zeros[byte] |= static_cast<std::uint8_t>(~value);
                }
            };
            if (standing && ring.micros(*standing) + SampleHoldMicros > starts)
                include(*standing);
            while (next < end && ring.micros(next) < ends) {
                include(next);
                standing = next++;
            }
            // Each byte has a row of span.columns entries: with 300 columns, byte 2 at column 5 is
            // entry 605. One sample that read the group is enough to clear notRead for the column.
            for (std::size_t byte = 0; byte < bytes; ++byte)
                columns[(done + byte) * span.columns + column] = {present, notRead && !present,
                                                                  ones[byte], zeros[byte]};
        }
    }
}

void SummariseCounter(const MonitorSamples& ring, std::size_t counter, const TimelineSpan& span,
                      std::span<ValueColumn> columns) {
    std::fill(columns.begin(), columns.end(), ValueColumn{});
    if (counter >= ring.layout().counters())
        return;
    const std::uint8_t wanted = groupBit(SampleGroup::Counters);
    TimelineSpan shown = span;
    shown.columns = std::min(span.columns, columns.size());
    walkColumns(ring, shown, [&](std::size_t column, std::uint64_t sequence) {
        // Unlike in the byte columns, notRead stays set here even when another sample in the
        // column has a reading.
        if (!(ring.groupsRead(sequence) & wanted)) {
            columns[column].notRead = true;
            return;
        }
        const std::uint16_t value = ring.counter(sequence, counter);
        ValueColumn& shownColumn = columns[column];
        if (!shownColumn.present) {
            // The first reading sets all three values; otherwise the initial 0 would always win as
            // the least. A notRead from an earlier sample is carried over.
            shownColumn = {true, shownColumn.notRead, value, value, value};
            return;
        }
        shownColumn.least = std::min(shownColumn.least, value);
        shownColumn.greatest = std::max(shownColumn.greatest, value);
        shownColumn.last = value;
    });
}

std::optional<std::uint16_t> LaneValueAt(const MonitorSamples& ring, const SampleLane& lane,
                                         std::int64_t micros) {
    if (ring.empty())
        return std::nullopt;
    // Searching from micros + 1 makes a sample at exactly this time count: with samples at 10, 20
    // and 30, asking for 20 finds 30, and the one before it is 20.
    const std::uint64_t after = ring.firstAtOrAfter(micros + 1);
    if (after == ring.firstSequence())
        return std::nullopt;
    const std::uint64_t standing = after - 1;
    // The same limit as in the columns: a sample at 0 is gone at 1,000,000.
    if (ring.micros(standing) + SampleHoldMicros <= micros ||
        !(ring.groupsRead(standing) & groupBit(lane.group)))
        return std::nullopt;
    if (lane.isCounter())
        return lane.byte < ring.layout().counters()
                   ? std::optional<std::uint16_t>(ring.counter(standing, lane.byte))
                   : std::nullopt;
    if (lane.byte >= ring.layout().bytes(lane.group))
        return std::nullopt;
    const std::uint8_t value = ring.dioByte(standing, ring.layout().offset(lane.group) + lane.byte);
    return static_cast<std::uint16_t>((value >> lane.bit) & 1u);
}

} // namespace config
