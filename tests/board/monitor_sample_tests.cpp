#include "RecordingLibrary.h"

#include "board/MonitorSample.h"
#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include <gtest/gtest.h>

using config::groupBit;
using config::SampleGroup;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes asBytes(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

} // namespace

// One tick's reads, as both front ends take them: only the groups chosen, each with its own
// code, and a sample that holds what was read and nothing of a read that failed.
TEST(MonitorSampleTest, EachGroupCarriesItsOwnCodeAndTheSampleHoldsOnlyWhatWasRead) {
    RecordingLibrary library;
    library.dioBytes = {0x12, 0x34};
    library.reply(device::vendor::LatchedInputsRequest, {1, 2, 3, 4, 5, 6});
    library.fail(device::vendor::DebouncedInputsRequest, device::result::Timeout);
    library.counterReadings = {7, 8, 9};
    const config::MonitorSizes sizes = config::MonitorSizesFor(2, 2, 1);
    board::MonitorReading reading;
    board::ReadMonitorSample(library, sizes, {true, true, true, true}, reading);

    ASSERT_EQ(library.calls.size(), 4u);
    EXPECT_EQ(library.calls[0].function, "DIO_ReadAll");
    EXPECT_EQ(library.calls[1].length, 6u);
    EXPECT_EQ(library.calls[2].length, 2u);
    EXPECT_EQ(library.calls[3].function, "CTR_8254ReadAll");
    EXPECT_EQ(reading.code(SampleGroup::Raw), 0u);
    EXPECT_EQ(reading.code(SampleGroup::LatchedHigh), 0u);
    EXPECT_EQ(reading.code(SampleGroup::Debounced), device::result::Timeout);
    EXPECT_EQ(reading.groupsRead(), 0x3F & ~groupBit(SampleGroup::Debounced));

    const config::MonitorSample sample = reading.sample(42);
    EXPECT_EQ(sample.micros, 42);
    EXPECT_EQ(asBytes(sample.bytes(SampleGroup::Raw)), (Bytes{0x12, 0x34}));
    EXPECT_EQ(asBytes(sample.bytes(SampleGroup::LatchedLow)), (Bytes{3, 4}));
    EXPECT_EQ(asBytes(sample.bytes(SampleGroup::LatchedHigh)), (Bytes{5, 6}));
    EXPECT_TRUE(sample.bytes(SampleGroup::Debounced).empty());
    EXPECT_FALSE(sample.wasRead(SampleGroup::Debounced));
    EXPECT_EQ(std::vector<std::uint16_t>(sample.counters.begin(), sample.counters.end()),
              (std::vector<std::uint16_t>{7, 8, 9}));

    // The next tick: a short latched reply is code 38 and leaves no byte of the last tick
    // behind; a group not chosen is neither read nor held.
    library = RecordingLibrary{};
    library.reply(device::vendor::LatchedInputsRequest, {0xAA});
    board::ReadMonitorSample(library, sizes, {false, true, false, false}, reading);
    EXPECT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(reading.code(SampleGroup::LatchedRaw), device::result::ShortRead);
    EXPECT_EQ(reading.latched, (Bytes{0xAA, 0, 0, 0, 0, 0}));
    EXPECT_EQ(reading.code(SampleGroup::Raw), 0u) << "not asked for";
    EXPECT_EQ(reading.groupsRead(), 0);
    EXPECT_EQ(reading.sample(0).groupsRead, 0);
}
