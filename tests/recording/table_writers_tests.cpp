/*
 * Feeds two hand-made monitor samples to the CSV and JSON Lines sinks and compares the text that
 * comes out. TwoSamples owns the bytes; written() runs both samples through a sink from MakeSink
 * and collects the pieces in a string, which the tests compare whole or parse again. The last test
 * takes the column list alone, then an output that refuses its first piece, to check the choice of
 * columns and the stop after a failure.
 */
#include "recording/TableWriters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

using config::groupBit;
using config::SampleGroup;
using recording::RecordingShape;

namespace {

// One raw byte, one byte per latched and debounced group, one counter block; a sample that
// read the raw byte and the counters but not the latched and debounced groups, then one that
// read them all.
struct TwoSamples {
    std::vector<std::uint8_t> raw{0x12}, latched{0x01, 0x02, 0xFF}, debounced{0x80};
    std::vector<std::uint16_t> counters{0x1234, 0, 0xFFFF};

    // The sample's groups are views into this struct's vectors, so the struct must outlive every
    // use of the sample.
    config::MonitorSample first() const {
        config::MonitorSample sample;
        sample.micros = 5'000'000;
        sample.groupsRead = groupBit(SampleGroup::Raw) | groupBit(SampleGroup::Counters);
        sample.groups[0] = raw;
        sample.counters = counters;
        return sample;
    }
    config::MonitorSample second() const {
        config::MonitorSample sample = first();
        // 2,500 microseconds after the first sample, which the outputs show as 2 ms; the first
        // sample, at 5,000,000, is their zero.
        sample.micros += 2'500;
        sample.groupsRead = 0x3F;
        // One latched reply holds three groups back to back, so groups 1, 2 and 3 get 0x01, 0x02
        // and 0xFF.
        const std::span<const std::uint8_t> reply(latched);
        for (std::size_t group = 0; group < 3; ++group)
            sample.groups[1 + group] = reply.subspan(group, 1);
        sample.groups[4] = debounced;
        return sample;
    }
};

const RecordingShape everything{{1, 1, 1}, 0x3F};

std::string written(recording::Format format, bool hex = false) {
    std::string text;
    const auto sink = recording::MakeSink(format, everything,
                                          [&](std::string_view piece) {
                                              text += piece;
                                              return true;
                                          },
                                          {.date = {}, .hex = hex});
    const TwoSamples samples;
    sink->write(samples.first());
    sink->write(samples.second());
    EXPECT_TRUE(sink->finish(0));
    return text;
}

} // namespace

TEST(TableWritersTest, CsvHasOneNamedColumnPerValueAndLeavesWhatWasNotReadEmpty) {
    const std::string header = "ms,raw0,latched_raw0,latched_low0,latched_high0,debounced0,"
                               "block0_ctr0,block0_ctr1,block0_ctr2\n";
    EXPECT_EQ(written(recording::Format::Csv),
              header + "0,18,,,,,4660,0,65535\n2,18,1,2,255,128,4660,0,65535\n");
    // Hex gives a byte two digits and a counter four, leading zeros included: 0x12 is 18 above and
    // 12 here, and a counter at 0 is 0000.
    EXPECT_EQ(written(recording::Format::Csv, true),
              header + "0,12,,,,,1234,0000,FFFF\n2,12,01,02,FF,80,1234,0000,FFFF\n");
}

TEST(TableWritersTest, JsonLinesHoldOneObjectPerSampleWithNullForWhatWasNotRead) {
    std::istringstream lines(written(recording::Format::JsonLines));
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], nlohmann::json::parse(R"({"ms":0,"raw0":18,"latched_raw0":null,
        "latched_low0":null,"latched_high0":null,"debounced0":null,"block0_ctr0":4660,
        "block0_ctr1":0,"block0_ctr2":65535})"));
    EXPECT_EQ(objects[1]["ms"], 2);
    EXPECT_EQ(objects[1]["latched_high0"], 255);
    EXPECT_EQ(objects[1]["debounced0"], 128);
}

TEST(TableWritersTest, OnlyTheGroupsOfTheRecordingAreColumnsAndAFailedOutputEndsIt) {
    // The layout has raw, latched and debounced bytes too, but they are outside the recorded
    // groups, so just two blocks of three counters give columns.
    const RecordingShape counters{{4, 4, 2}, groupBit(SampleGroup::Counters)};
    std::vector<std::string> names;
    for (const auto& column : recording::ColumnsOf(counters))
        names.push_back(column.name);
    EXPECT_EQ(names, (std::vector<std::string>{"block0_ctr0", "block0_ctr1", "block0_ctr2",
                                               "block1_ctr0", "block1_ctr1", "block1_ctr2"}));

    int calls = 0;
    const auto sink = recording::MakeSink(recording::Format::Csv, counters, [&](std::string_view) {
        ++calls;
        return false;
    });
    // MakeSink already writes the header, so the refusal shows before any sample is written.
    EXPECT_TRUE(sink->failed()) << "the header could not be written";
    sink->write(TwoSamples().first());
    EXPECT_FALSE(sink->finish(0));
    EXPECT_EQ(calls, 1) << "nothing more after the failure";
}
