/*
 * Checks the ring that holds the monitor's samples and the functions that sum it up for a
 * timeline. A sample is opened with add, filled group by group and enters the ring only with keep;
 * a layout has to be set before that. Samples are addressed by sequence numbers that run on when
 * old ones are dropped or the layout changes. The timeline tests share a fixture with a known ramp
 * and step, and check what each column or point in time shows, including where no sample stands.
 */
#include "config/MonitorSamples.h"
#include "config/TimelineColumns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using config::MonitorSamples;
using config::SampleGroup;
using config::SampleLayout;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Two raw bytes, two bytes for each latched group and one counter block, which holds three
// counters.
constexpr SampleLayout kTwoBytesOneBlock{2, 2, 1};

// Adds a sample in which only the raw group was read; its other groups and its counters stay
// empty.
void addRaw(MonitorSamples& ring, std::int64_t micros, Bytes raw) {
    auto sample = ring.add(micros);
    sample.raw(raw);
    sample.keep();
}

} // namespace

TEST(MonitorSamplesTest, KeepsTheNewestSamplesInOrderWithoutGrowing) {
    MonitorSamples ring(4);
    ring.useLayout(kTwoBytesOneBlock);
    // Taken after useLayout, since the layout decides how much one sample needs. Ten samples in a
    // ring of four must not change it.
    const std::size_t allocated = ring.allocatedBytes();
    for (std::uint8_t n = 0; n < 10; ++n)
        addRaw(ring, 1000 * n, {n, std::uint8_t(n + 100)});

    EXPECT_EQ(ring.size(), 4u);
    // Samples 0 to 5 were overwritten. endSequence is one past the newest, so the difference of
    // the two is the size.
    EXPECT_EQ(ring.firstSequence(), 6u);
    EXPECT_EQ(ring.endSequence(), 10u);
    for (std::uint64_t sequence = 6; sequence < 10; ++sequence) {
        const config::MonitorSample sample = ring.at(sequence);
        EXPECT_EQ(sample.micros, std::int64_t(1000 * sequence));
        EXPECT_EQ(
            Bytes(sample.bytes(SampleGroup::Raw).begin(), sample.bytes(SampleGroup::Raw).end()),
            (Bytes{std::uint8_t(sequence), std::uint8_t(sequence + 100)}));
    }
    EXPECT_EQ(ring.allocatedBytes(), allocated) << "sized once, when the layout was set";
    // 7500 lies between samples 7 and 8, and the later one is found. For a time after the newest
    // sample the answer is endSequence, which names no sample.
    EXPECT_EQ(ring.firstAtOrAfter(7500), 8u);
    EXPECT_EQ(ring.firstAtOrAfter(0), 6u) << "dropped samples are not found";
    EXPECT_EQ(ring.firstAtOrAfter(99999), 10u);
}

TEST(MonitorSamplesTest, ASampleHoldsWhatItsTickReadAndZerosForBytesNotDelivered) {
    MonitorSamples ring(8);
    ring.useLayout(kTwoBytesOneBlock);
    auto sample = ring.add(5);
    sample.raw(Bytes{0x12});                                         // short read
    // One reply carries the three latched groups one after the other, two bytes each by the
    // layout: 01 02 raw, 10 20 low, A1 A2 high. The seventh byte belongs to none and is dropped.
    sample.latched(Bytes{0x01, 0x02, 0x10, 0x20, 0xA1, 0xA2, 0xFF}); // more than asked
    // Two of the block's three counters arrive; the third must read 0.
    sample.counters(std::vector<std::uint16_t>{0x1234, 0xFFFF});
    sample.keep();

    const config::MonitorSample kept = ring.at(0);
    const auto bytes = [&](SampleGroup group) {
        return Bytes(kept.bytes(group).begin(), kept.bytes(group).end());
    };
    EXPECT_EQ(bytes(SampleGroup::Raw), (Bytes{0x12, 0x00}));
    EXPECT_EQ(bytes(SampleGroup::LatchedRaw), (Bytes{0x01, 0x02}));
    EXPECT_EQ(bytes(SampleGroup::LatchedLow), (Bytes{0x10, 0x20}));
    EXPECT_EQ(bytes(SampleGroup::LatchedHigh), (Bytes{0xA1, 0xA2}));
    EXPECT_TRUE(kept.bytes(SampleGroup::Debounced).empty()) << "not read in this tick";
    EXPECT_EQ(std::vector<std::uint16_t>(kept.counters.begin(), kept.counters.end()),
              (std::vector<std::uint16_t>{0x1234, 0xFFFF, 0}));

    // A sample that is never kept leaves the ring as it was.
    ring.add(6).raw(Bytes{0x99, 0x99});
    EXPECT_EQ(ring.size(), 1u);
    addRaw(ring, 7, {0x34, 0x56});
    // The abandoned sample used up no number, so this one is number 1. Its counters are empty, not
    // zeros, because the group was not read.
    EXPECT_EQ(ring.at(1).micros, 7);
    EXPECT_TRUE(ring.at(1).counters.empty());
}

TEST(MonitorSamplesTest, ANewLayoutEmptiesTheRingAndTheBudgetBoundsItsSize) {
    MonitorSamples ring(1000, 64 * 1024);
    // Without a layout the size of a sample is unknown, so there is no room yet and keep has no
    // effect.
    EXPECT_EQ(ring.capacity(), 0u);
    ring.add(1).keep(); // no layout yet: nothing kept
    EXPECT_TRUE(ring.empty());

    ring.useLayout(kTwoBytesOneBlock);
    addRaw(ring, 1, {1, 2});
    ring.useLayout(kTwoBytesOneBlock);
    EXPECT_EQ(ring.size(), 1u) << "the same layout keeps the samples";

    // 20000 bytes per latched group: far more than the budget gives a thousand samples.
    ring.useLayout({0, 20000, 0});
    EXPECT_TRUE(ring.empty());
    // Just one sample was ever kept, number 0; the one tried before the first layout did not
    // count.
    EXPECT_EQ(ring.firstSequence(), 1u) << "numbers run on";
    EXPECT_LT(ring.capacity(), 1000u);
    EXPECT_GE(ring.capacity(), 1u);
    // At least one sample has to fit however large the layout is, so the size is held against the
    // budget plus a margin, not the budget alone.
    EXPECT_LE(ring.allocatedBytes(), 64u * 1024 + 80020);
}

TEST(MonitorSamplesTest, LanesGoBitByBitWithTheGroupsSideBySideThenTheCounters) {
    std::vector<std::string> names;
    const std::uint8_t groups = config::groupBit(SampleGroup::Raw) |
                                config::groupBit(SampleGroup::Debounced) |
                                config::groupBit(SampleGroup::Counters);
    for (const config::SampleLane& lane : config::LanesFor({1, 2, 1}, groups))
        names.push_back(lane.name());
    // Byte 0 is in both groups and gives 16 lanes in pairs, byte 1 is only in the debounced group
    // and gives 8, and the counter block gives 3.
    ASSERT_EQ(names.size(), 8u * 2 + 8 + 3);
    EXPECT_EQ(names[0], "Raw 0.0");
    EXPECT_EQ(names[1], "DEB 0.0");
    EXPECT_EQ(names[15], "DEB 0.7");
    EXPECT_EQ(names[16], "DEB 1.0") << "byte 1 is only in the debounced group";
    EXPECT_EQ(names[23], "DEB 1.7");
    EXPECT_EQ(names[24], "block 0 ctr0");
    EXPECT_EQ(names[26], "block 0 ctr2");

    const auto latched = config::LanesFor({1, 1, 0}, config::LatchedGroups);
    // One byte in three latched groups: for each of the 8 bits the three lanes stand next to each
    // other.
    ASSERT_EQ(latched.size(), 24u);
    EXPECT_EQ(latched[0].name(), "L Raw 0.0");
    EXPECT_EQ(latched[1].name(), "L Low 0.0");
    EXPECT_EQ(latched[2].name(), "L Hi 0.0");
}

// Samples 1 ms apart: byte 0 of the raw group is 0x01 up to 10 ms, then 0x03; counter 0
// counts up by one each sample.
class TimelineColumnsTest : public testing::Test {
protected:
    // Adds 21 samples at 0 to 20 ms to a ring of 100, so none is dropped and a sample's sequence
    // number equals its time in milliseconds.
    TimelineColumnsTest() {
        ring.useLayout({1, 0, 1});
        for (std::int64_t n = 0; n <= 20; ++n) {
            auto sample = ring.add(1000 * n);
            sample.raw(Bytes{std::uint8_t(n < 10 ? 0x01 : 0x03)});
            sample.counters(std::vector<std::uint16_t>{std::uint16_t(n), 7, 7});
            sample.keep();
        }
    }
    MonitorSamples ring{100};
};

TEST_F(TimelineColumnsTest, ZoomedInAColumnHoldsTheValueStandingAndMarksTheChange) {
    // 100 us per column over 0..20 ms.
    const config::TimelineSpan span{0, 100, 200};
    std::vector<config::ByteColumn> columns(200);
    config::SummariseByte(ring, SampleGroup::Raw, 0, span, columns);
    for (std::size_t column = 0; column < 200; ++column) {
        SCOPED_TRACE(column);
        ASSERT_TRUE(columns[column].present);
        // ones and zeros gather the bits seen as 1 and as 0 within a column, so a bit found in
        // both has changed there. Column 100 starts exactly at 10 ms and sees both the old value
        // and the new one.
        const bool changed = (columns[column].ones & columns[column].zeros) != 0;
        EXPECT_EQ(changed, column == 100) << "the change at 10 ms";
        EXPECT_EQ(columns[column].ones & 0x01, 0x01) << "bit 0 is always 1";
        EXPECT_EQ(columns[column].zeros & 0x01, 0x00);
    }
    // Bit 1 is the one that changes: before column 100 it is only 0, after it only 1.
    EXPECT_EQ(columns[99].ones & 0x02, 0);
    EXPECT_EQ(columns[101].zeros & 0x02, 0);
}

TEST_F(TimelineColumnsTest, ZoomedOutAColumnSpansManySamplesAndNothingStandsBeforeTheFirst) {
    // 5 ms per column from -10 ms: two empty columns, then 0-5, 5-10, 10-15, 15-20, 20-25.
    const config::TimelineSpan span{-10000, 5000, 7};
    std::vector<config::ByteColumn> bytes(7);
    config::SummariseByte(ring, SampleGroup::Raw, 0, span, bytes);
    std::vector<config::ValueColumn> counter(7);
    config::SummariseCounter(ring, 0, span, counter);

    EXPECT_FALSE(bytes[0].present);
    EXPECT_FALSE(bytes[1].present);
    EXPECT_FALSE(counter[1].present);
    EXPECT_EQ(bytes[2].ones & bytes[2].zeros, 0);
    EXPECT_EQ(bytes[4].ones & bytes[4].zeros, 0x02) << "the 9 ms sample stands at 10 ms";
    // A sample on a boundary belongs to the later column: 0 to 5 ms holds samples 0 to 4, and the
    // one at 5 ms goes to column 3.
    EXPECT_EQ(counter[2].least, 0);
    EXPECT_EQ(counter[2].greatest, 4);
    EXPECT_EQ(counter[3].least, 4) << "the value standing at the column's start counts";
    EXPECT_EQ(counter[3].greatest, 9);
    // Column 6 starts at 20 ms, where 19 still stands, and contains sample 20, so least and last
    // differ.
    EXPECT_EQ(counter[6].least, 19);
    EXPECT_EQ(counter[6].last, 20);

    std::vector<config::ByteColumn> notRead(7);
    config::SummariseByte(ring, SampleGroup::Debounced, 0, span, notRead);
    for (const auto& column : notRead)
        EXPECT_FALSE(column.present);
}

TEST_F(TimelineColumnsTest, AValueDoesNotStandAcrossAPauseOfTheMonitor) {
    // With the hold of one second, the sample at 20 ms stands until 1.02 s, within column 4 (1.0
    // to 1.25 s). Sampling resumes at 1.62 s, within column 6 (1.5 to 1.75 s), so column 5 between
    // them stays empty.
    const std::int64_t resumed = 20000 + config::SampleHoldMicros + 600000;
    addRaw(ring, resumed, {0x00});
    const config::TimelineSpan span{0, 250000, 8}; // 0 .. 2 s
    std::vector<config::ByteColumn> columns(8);
    config::SummariseByte(ring, SampleGroup::Raw, 0, span, columns);
    EXPECT_TRUE(columns[4].present) << "the last sample stands for up to a second";
    EXPECT_FALSE(columns[5].present);
    EXPECT_TRUE(columns[6].present) << "the sample after the pause";
    // The value from before the pause was 03. Had it been carried over, its bits would show up in
    // ones.
    EXPECT_EQ(columns[6].ones, 0);

    const config::SampleLane bit1{SampleGroup::Raw, 0, 1};
    EXPECT_EQ(config::LaneValueAt(ring, bit1, 20000 + 1000), 1);
    // One microsecond past the hold there is no value, rather than the old one.
    EXPECT_EQ(config::LaneValueAt(ring, bit1, 20000 + config::SampleHoldMicros + 1), std::nullopt);
    EXPECT_EQ(config::LaneValueAt(ring, bit1, resumed), 0);
}

TEST_F(TimelineColumnsTest, TheValueAtATimeIsTheSampleStandingThen) {
    const config::SampleLane bit1{SampleGroup::Raw, 0, 1}, counter0{SampleGroup::Counters, 0, 0};
    struct Case {
        std::int64_t micros;
        std::optional<std::uint16_t> bit, count;
    };
    // A sample counts from its own microsecond on: 9999 still gives sample 9, 10000 gives sample
    // 10. Before the first sample there is nothing, while 25000 is 5 ms after the last and still
    // within the hold.
    for (const Case& c : {Case{-1, std::nullopt, std::nullopt}, Case{0, 0, 0}, Case{9999, 0, 9},
                          Case{10000, 1, 10}, Case{25000, 1, 20}}) {
        SCOPED_TRACE(c.micros);
        EXPECT_EQ(config::LaneValueAt(ring, bit1, c.micros), c.bit);
        EXPECT_EQ(config::LaneValueAt(ring, counter0, c.micros), c.count);
    }
    EXPECT_EQ(config::LaneValueAt(ring, {SampleGroup::Debounced, 0, 0}, 5000), std::nullopt)
        << "a group the samples did not read";
}
