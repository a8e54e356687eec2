#pragma once

#include "recording/SampleSink.h"

#include <optional>
#include <string>
#include <vector>

// One named value per column of a table recording (CSV, JSON Lines): each DIO byte of each
// group the recording declares, byte 0 first ("raw0", "latched_low1", "debounced0"), then each
// counter ("block0_ctr0", "block0_ctr1", ...).
namespace recording {

struct Column {
    config::SampleGroup group;
    std::size_t index; // DIO byte or counter
    std::string name;

    // The value in this sample; none where the sample did not read it.
    std::optional<std::uint16_t> valueIn(const config::MonitorSample& sample) const;
};

std::vector<Column> ColumnsOf(const RecordingShape& shape);

// The name of a sample's time column, in milliseconds from the first sample.
inline constexpr std::string_view TimeColumn = "ms";

} // namespace recording
