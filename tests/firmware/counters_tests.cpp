// The simulated board's 8254 counters: counting down in their mode from their load value, the
// cascade of counters 1 and 2, and the nearest output frequency the two dividers give.

#include "device/ResultCodes.h"
#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/sim/FirmwareModel.h"
#include "device/sim/SimulatedBus.h"
#include "device/sim/SimulatedCounters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vendor = device::vendor;
using device::sim::SimulatedCounters;
using Readings = std::vector<std::uint16_t>;
using namespace std::chrono_literals;

namespace {

// Two blocks start at a fixed t0, and each test passes its own time points, so no real time is
// involved. Readings are a function of the moment asked for: readAll is usable on a const object,
// and a test may read ahead and then program the counter at an earlier moment.
class SimulatedCountersTest : public ::testing::Test {
protected:
    const SimulatedCounters::Clock::time_point t0{};
    SimulatedCounters counters{2, t0};

    // Readings come as three per block, so counter 2 of block 1 is at 3 * 1 + 2 = 5; at() throws
    // for a counter the blocks do not have.
    std::uint16_t reading(std::size_t block, std::size_t counter,
                          SimulatedCounters::Clock::duration at) const {
        return counters.readAll(t0 + at).at(3 * block + counter);
    }
};

} // namespace

TEST_F(SimulatedCountersTest, EveryBlockStartsAsASlowDemonstration) {
    // 11.0592 MHz: counter 0 square wave of 11059, counter 1 rate generator of 55296 (200 Hz),
    // counter 2 square wave of 200 on counter 1's output (1 Hz).
    EXPECT_EQ(counters.readAll(t0), (Readings{11059, 55296, 200, 11059, 55296, 200}));
    // 1 ms is 11059 whole input clocks. Counter 1 shows 55296 - 11059 = 44237. Counter 0 counts by
    // two through half periods of 5530 clocks: 5529 clocks into the second half it shows 11059 - 2
    // * 5529 = 1.
    EXPECT_EQ(counters.readAll(t0 + 1ms), (Readings{1, 44237, 200, 1, 44237, 200}));
    // 2764800 clocks are 50 full periods of counter 1, which is back at its load. Counter 2 has
    // counted those 50 pulses by two: 200 - 2 * 50 = 100.
    EXPECT_EQ(counters.readAll(t0 + 250ms), (Readings{399, 55296, 100, 399, 55296, 100}));
    EXPECT_EQ(counters.outputMillihertz(0), 1000u);
}

TEST_F(SimulatedCountersTest, AProgrammedCounterCountsDownInItsModeFromItsLoad) {
    struct Case {
        const char* name;
        std::uint8_t controlWord;
        std::uint16_t load;
        // Worked from 11059 clocks: mode 0 wraps, 1000 - 11059 + 65536 = 55477; a load of 16
        // leaves 11059 % 16 = 3, so 16 - 3 = 13; the square wave of 100 is 9 clocks into a half of
        // 50, so 100 - 2 * 9 = 82.
        std::uint16_t atOnce, after1ms; // 11059 input clocks later
    };
    for (const Case& c : {
             Case{"mode 0 down through 0 and on from FFFF", 0x30, 1000, 1000, 55477},
             Case{"mode 2 rate generator", 0x34, 16, 16, 13},
             Case{"mode 3 square wave counts by two", 0x36, 100, 100, 82},
             Case{"mode 4 with load 0 counts 65536", 0x38, 0, 0, 54477},
             Case{"mode 1 waits for a gate trigger", 0x32, 1234, 1234, 1234},
             Case{"mode 5 waits for a gate trigger", 0x3A, 1234, 1234, 1234},
             Case{"mode 6 is mode 2", 0x3C, 16, 16, 13},
             Case{"low byte only", 0x14, 0x1234, 0x34, 17},
             Case{"high byte only", 0x24, 0x1234, 0x1200, 2765},
             Case{"the BCD bit is not looked at", 0x35, 16, 16, 13},
         }) {
        SCOPED_TRACE(c.name);
        // Every case reprograms the same counter at the same moment, so nothing carries over from
        // the case before. The control words all have 0 in their top two bits, for counter 0.
        counters.setModeAndLoad(1, 0, c.controlWord, c.load, t0 + 1s);
        EXPECT_EQ(reading(1, 0, 1s), c.atOnce);
        EXPECT_EQ(reading(1, 0, 1001ms), c.after1ms);
        // 11070259 clocks leave 4729 in a half period of 5530, and 11059 - 2 * 4729 = 1601: the
        // value of a block 0 that was never reprogrammed.
        EXPECT_EQ(reading(0, 0, 1001ms), 1601) << "block 0 counts on as it did";
    }
}

TEST_F(SimulatedCountersTest, ALatchCommandChangesNothingAndAControlWordAloneStopsTheCount) {
    // With bits 4 and 5 of the control word at 0 the call is a latch command, so even the load
    // value 0x1234 has to be ignored.
    counters.setModeAndLoad(0, 0, 0x00, 0x1234, t0 + 1s);
    counters.setMode(0, 0, 0x00, t0 + 1s);
    EXPECT_EQ(reading(0, 0, 1001ms), 1601) << "latch commands";

    // The same bits are now both set, which makes this a real mode change: the count freezes where
    // it stands, at 1601.
    counters.setMode(0, 0, 0x34, t0 + 1001ms);
    EXPECT_EQ(reading(0, 0, 1001ms), 1601);
    EXPECT_EQ(reading(0, 0, 2s), 1601) << "stopped until a count is loaded";
    // The new load counts from this moment and not from the mode change: 1 ms later 11059 % 16 = 3
    // clocks are gone, so 13 is left.
    counters.setModeAndLoad(0, 0, 0x34, 16, t0 + 2s);
    EXPECT_EQ(reading(0, 0, 2001ms), 13);
}

TEST_F(SimulatedCountersTest, CounterTwoCountsCounterOnesOutputAndKeepsItsCountAcrossAChange) {
    // By 1.1 s counter 2 has counted 220 pulses of 200 Hz. Counter 1 then divides by 1000:
    // 11059.2 pulses a second, 110 more in 10 ms.
    counters.setModeAndLoad(0, 1, 0x74, 1000, t0 + 1100ms);
    // 10 ms are 110592 clocks: 110 periods of 1000 and 592 clocks more, so 1000 - 592 = 408.
    EXPECT_EQ(reading(0, 1, 1110ms), 408);
    // 220 + 110 = 330 pulses are 30 into a half period of 100, so 200 - 2 * 30 = 140. Losing the
    // first 220 at the change would give 180 instead.
    EXPECT_EQ(reading(0, 2, 1110ms), 140);

    // Counter 1 stopped: counter 2 stops with it.
    counters.setMode(0, 1, 0x74, t0 + 1110ms);
    EXPECT_EQ(reading(0, 2, 5s), 140);
    EXPECT_EQ(counters.outputMillihertz(0), 0u);
}

TEST(OutputFrequency, TheNearestFrequencyTwoDividersOfTheClockGive) {
    struct Case {
        double asked;
        // Only the product is fixed, since the same product can often be split in several ways. It
        // has to split into two factors of 2 to 65536, which is why the prime 11059 gives way to
        // 11060.
        std::uint64_t product; // of the two dividers
        std::uint64_t millihertz;
    };
    for (const Case c : {
             Case{100000, 111, 99'632'432},   // 110.592 wanted; 3 x 37
             Case{1000, 11060, 999'928},      // 11059.2 wanted; 11059 is prime
             Case{1, 11'059'200, 1000},       // exact
             Case{33333.3, 332, 33'310'843},  // 331.78 wanted
             Case{5e6, 4, 2'764'800'000},     // faster than the dividers go: both at 2
             Case{0.001, 65536ull * 65536ull, 3}, // slower: both at 65536 (0.00257 Hz)
         }) {
        SCOPED_TRACE(c.asked);
        const SimulatedCounters::Dividers dividers = SimulatedCounters::NearestDividers(c.asked);
        EXPECT_EQ(std::uint64_t{dividers.first} * dividers.second, c.product);
        for (const std::uint32_t divider : {dividers.first, dividers.second}) {
            EXPECT_GE(divider, 2u);
            EXPECT_LE(divider, 65536u);
        }
        // Millihertz are rounded to the nearest: 11059200000 / 11060 = 999927.67 gives 999928, and
        // the slowest output, 2.57, gives 3.
        EXPECT_EQ(SimulatedCounters::MillihertzOf(dividers), c.millihertz);
    }
}

TEST_F(SimulatedCountersTest, StartingTheOutputRunsCountersOneAndTwoAtTheirDividers) {
    // The frequency is passed in millihertz, so this asks for 100 kHz.
    counters.startOutputFrequency(0, 100'000'000, t0);
    EXPECT_EQ(counters.outputMillihertz(0), 99'632'432u);
    EXPECT_EQ(counters.outputMillihertz(1), 1000u) << "the other block is left alone";
    // Read at the very moment of the start, both counters still show their loads, so the product
    // of the readings is the product of the dividers.
    const Readings readings = counters.readAll(t0);
    EXPECT_EQ(std::uint32_t{readings[1]} * readings[2], 111u);

    counters.startOutputFrequency(0, 0, t0 + 1s);
    EXPECT_EQ(counters.outputMillihertz(0), 0u) << "0 stops it";
}

namespace {

// The counter requests through the device library to the board, as the program makes them.
class CounterRequestTest : public ::testing::Test {
protected:
    // The last number of the description gives the board two counter blocks, hence the six
    // readings in the tests below. The library works on the bus by reference, so bus has to stay
    // declared before it.
    CounterRequestTest() {
        board = bus.plug(std::make_shared<device::sim::FirmwareModel>(
            device::BoardDescription{0x8032, "USB-CTR", 4, 2}));
    }

    device::sim::SimulatedBus bus;
    device::TransportDeviceLibrary library{bus};
    std::shared_ptr<device::sim::FirmwareModel> board;
};

} // namespace

TEST_F(CounterRequestTest, StartOutputFreqWritesBackTheFrequencyTheBoardSet) {
    // hz goes in as the wish and comes back as the result: 11059200 / 111 = 99632.432, to the
    // millihertz.
    double hz = 100000.0;
    ASSERT_EQ(library.CTR_StartOutputFreq(device::diOnly, 1, hz), device::result::Success);
    EXPECT_DOUBLE_EQ(hz, 99632.432);

    // Block 1's counters 1 and 2 now divide by 3 and 37 instead of 55296 and 200.
    Readings readings(6);
    ASSERT_EQ(library.CTR_8254ReadAll(device::diOnly, readings), device::result::Success);
    // These calls take no time point, so the exact counts cannot be foreseen. A count does not
    // exceed its load, and 37 bounds both counters whichever of them got the 3.
    EXPECT_LE(readings[4], 37);
    EXPECT_LE(readings[5], 37);

    // 4 MHz would need a product of 2.76, but two dividers of at least 2 make 4: 11059200 / 4 =
    // 2764800.
    hz = 4e6;
    ASSERT_EQ(library.CTR_StartOutputFreq(device::diOnly, 0, hz), device::result::Success);
    EXPECT_DOUBLE_EQ(hz, 2764800.0);
}

TEST_F(CounterRequestTest, ModeAndLoadReachTheCounterNamed) {
    // Counter 1 of block 1 in mode 1 holds its load and gives counter 2 no pulses, so
    // counter 2, loaded after it in mode 0, stays at its load too.
    ASSERT_EQ(library.CTR_8254ModeLoad(device::diOnly, 1, 1, 0x72, 0x0123),
              device::result::Success);
    // The order matters: loaded before counter 1 was held, counter 2 could already have counted
    // some of its pulses.
    ASSERT_EQ(library.CTR_8254ModeLoad(device::diOnly, 1, 2, 0xB0, 0xBEEF),
              device::result::Success);
    Readings readings(6);
    ASSERT_EQ(library.CTR_8254ReadAll(device::diOnly, readings), device::result::Success);
    EXPECT_EQ(readings[4], 0x0123);
    EXPECT_EQ(readings[5], 0xBEEF);

    // Counter 0 of block 1 was still running its starting square wave, so two equal readings in a
    // row show that the mode stopped it.
    ASSERT_EQ(library.CTR_8254Mode(device::diOnly, 1, 0, 0x34), device::result::Success);
    ASSERT_EQ(library.CTR_8254ReadAll(device::diOnly, readings), device::result::Success);
    const std::uint16_t stopped = readings[3];
    ASSERT_EQ(library.CTR_8254ReadAll(device::diOnly, readings), device::result::Success);
    EXPECT_EQ(readings[3], stopped) << "a mode alone stops the counter";
}

// The value of a request names the block; its index carries the control word in the high byte and
// the counter in the low one, so 0x3403 is control word 0x34 for counter 3. Each case breaks one
// rule only: a mode takes no data, a load takes two bytes and a frequency eight.
TEST(CounterRequests, RequestsForCountersTheBoardLacksOrWithTheWrongDataStall) {
    device::sim::FirmwareModel board; // one block
    const std::vector<std::uint8_t> two{0x34, 0x12};
    const std::vector<std::uint8_t> eight(8, 0);
    struct Case {
        const char* name;
        std::uint8_t request;
        std::uint16_t value, index;
        std::vector<std::uint8_t> data;
    };
    for (const Case& c : {
             Case{"block 1", vendor::CounterModeLoadRequest, 1, 0x3400, two},
             Case{"counter 3", vendor::CounterModeLoadRequest, 0, 0x3403, two},
             Case{"no load value", vendor::CounterModeLoadRequest, 0, 0x3400, {}},
             Case{"mode with data", vendor::CounterModeRequest, 0, 0x3400, two},
             Case{"mode of block 1", vendor::CounterModeRequest, 1, 0x3400, {}},
             Case{"frequency of block 1", vendor::CounterOutputFrequencyRequest, 1, 0, eight},
             Case{"short frequency", vendor::CounterOutputFrequencyRequest, 0, 0, two},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(board.controlOut({c.request, c.value, c.index}, c.data),
                  device::result::GeneralFailure);
    }
    std::vector<std::uint8_t> reply(8);
    std::uint32_t received = 0;
    // Reading the frequency back checks the block too, with a reply buffer of the right eight
    // bytes so that only the block can be at fault.
    EXPECT_EQ(board.controlIn({vendor::CounterOutputFrequencyRequest, 1, 0}, reply, received),
              device::result::GeneralFailure);
}
