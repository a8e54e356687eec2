/*
 * Turns a recording's shape into a flat list of columns and finds a column's value in a sample, so
 * that a table writer can treat DIO bytes and counters in one loop. The list's order is the order
 * of a table's header and of its cells.
 */
#include "recording/Columns.h"

namespace recording {

using config::SampleGroup;

std::optional<std::uint16_t> Column::valueIn(const config::MonitorSample& sample) const {
    if (!sample.wasRead(group))
        return std::nullopt;
    if (group == SampleGroup::Counters) {
        if (index < sample.counters.size())
            return sample.counters[index];
        return std::nullopt;
    }
    const auto bytes = sample.bytes(group);
    if (index < bytes.size())
        return bytes[index];
    return std::nullopt;
}

std::vector<Column> ColumnsOf(const RecordingShape& shape) {
    static constexpr const char* names[] = {"raw", "latched_raw", "latched_low", "latched_high",
                                            "debounced"};
    std::vector<Column> columns;
    // Stops one group short: the counters are not bytes and get their own loop below.
    for (std::size_t g = 0; g + 1 < config::SampleGroupCount; ++g) {
        const auto group = static_cast<SampleGroup>(g);
        if (shape.groups & config::groupBit(group))
            for (std::size_t byte = 0; byte < shape.layout.bytes(group); ++byte)
                columns.push_back({group, byte, names[g] + std::to_string(byte)});
    }
    // Counters are named three to a block: counter 4 becomes "block1_ctr1".
    if (shape.groups & config::groupBit(SampleGroup::Counters))
        for (std::size_t counter = 0; counter < shape.layout.counters(); ++counter)
            columns.push_back(
                {SampleGroup::Counters, counter,
                 "block" + std::to_string(counter / 3) + "_ctr" + std::to_string(counter % 3)});
    return columns;
}

} // namespace recording
