// The simulated board's DIO inputs: a walking bit that chatters when it changes, the latches
// that record its edges, and the debounced view. Time is stepped by the tests.

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "device/sim/FirmwareModel.h"
#include "device/sim/SimulatedDio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vendor = device::vendor;
using device::sim::SimulatedDio;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

namespace {

// The pattern the board starts from, before the walking bit is applied.
const Bytes kBase{0xFF, 0xA5, 0x0F, 0x00};

Bytes withBit(Bytes bytes, unsigned bit) {
    bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    return bytes;
}

class SimulatedDioTest : public ::testing::Test {
protected:
    const SimulatedDio::Clock::time_point t0{};
    SimulatedDio dio{4, t0};

    // The latched report in its three groups.
    struct Latched {
        Bytes raw, fell, rose;
    };
    Latched latched(SimulatedDio::Clock::time_point at) {
        const Bytes report = dio.readLatched(at);
        EXPECT_EQ(report.size(), 12u);
        return {Bytes(report.begin(), report.begin() + 4),
                Bytes(report.begin() + 4, report.begin() + 8), Bytes(report.begin() + 8, report.end())};
    }
    static Bytes only(std::uint8_t byte0) { return {byte0, 0, 0, 0}; }
};

} // namespace

TEST_F(SimulatedDioTest, OneBitWalksThroughTheInputsAndChattersWhenItChanges) {
    const auto step = SimulatedDio::StepTime;
    struct Case {
        const char* when;
        std::chrono::microseconds at;
        Bytes raw;
    };
    for (const Case& c : {
             Case{"start: bit 0 inverted", 0us, withBit(kBase, 0)},
             Case{"just before step 1", step - 1us, withBit(kBase, 0)},
             Case{"step 1 begins: bit 1 inverted", step, withBit(kBase, 1)},
             Case{"chatter: the old state for a moment", step + 1500us, withBit(kBase, 0)},
             Case{"settled", step + 2ms, withBit(kBase, 1)},
             Case{"bit 9 lives in byte 1", 9 * step + 5ms, withBit(kBase, 9)},
             Case{"after all 32 bits the walk starts again", 32 * step + 5ms, withBit(kBase, 0)},
         }) {
        SCOPED_TRACE(c.when);
        EXPECT_EQ(dio.raw(t0 + c.at), c.raw);
    }
}

TEST_F(SimulatedDioTest, DebouncedViewShowsOnlyWhatHasSettledForTheDebounceTime) {
    const auto step = SimulatedDio::StepTime;
    const auto settle = SimulatedDio::ChatterTime + SimulatedDio::DebounceTime;
    EXPECT_EQ(dio.debounced(t0 + step + 1ms), withBit(kBase, 0)) << "still chattering";
    EXPECT_EQ(dio.debounced(t0 + step + settle - 1us), withBit(kBase, 0));
    EXPECT_EQ(dio.debounced(t0 + step + settle), withBit(kBase, 1));
}

TEST_F(SimulatedDioTest, LatchesRecordEveryEdgeUntilTheyAreRead) {
    const auto step = SimulatedDio::StepTime;
    latched(t0 + step - 1ms); // clears whatever the start left

    // Step 1 begins: byte 0 goes from FE to FD, bit 0 back up and bit 1 down.
    Latched first = latched(t0 + step + 500us);
    EXPECT_EQ(first.raw, withBit(kBase, 1));
    EXPECT_EQ(first.fell, only(0x02));
    EXPECT_EQ(first.rose, only(0x01));

    // The chatter after it sends both bits back and forth again.
    Latched second = latched(t0 + step + 5ms);
    EXPECT_EQ(second.fell, only(0x03));
    EXPECT_EQ(second.rose, only(0x03));

    // Read again with nothing in between: the latches were cleared.
    Latched third = latched(t0 + step + 6ms);
    EXPECT_EQ(third.fell, only(0));
    EXPECT_EQ(third.rose, only(0));
    EXPECT_EQ(third.raw, withBit(kBase, 1));
}

TEST_F(SimulatedDioTest, LatchesAfterALongSilenceHoldEveryBitThatWalked) {
    // A day unread: every bit has been inverted and restored many times over; the report
    // comes at once.
    const Latched report = latched(t0 + 24h);
    EXPECT_EQ(report.fell, Bytes(4, 0xFF));
    EXPECT_EQ(report.rose, Bytes(4, 0xFF));
}

TEST_F(SimulatedDioTest, HeldInputsStopTheWalkAndAreAnEdgeLikeAnyOther) {
    const auto at = t0 + 10ms;
    latched(at);
    dio.hold(Bytes{0x0F, 0xA5}, at);
    const Bytes held{0x0F, 0xA5, 0, 0};
    EXPECT_EQ(dio.raw(at + 1h), held) << "missing bytes read 0; the walk has stopped";
    EXPECT_EQ(dio.debounced(at + 1ms), withBit(kBase, 0)) << "not yet debounced";
    EXPECT_EQ(dio.debounced(at + SimulatedDio::DebounceTime), held);

    const Latched report = latched(at + 1ms);
    // Byte 0: 0xFE -> 0x0F; byte 2: 0x0F -> 0x00.
    EXPECT_EQ(report.fell, (Bytes{0xF0, 0x00, 0x0F, 0x00}));
    EXPECT_EQ(report.rose, (Bytes{0x01, 0x00, 0x00, 0x00}));

    dio.hold(Bytes{1, 2, 3, 4, 5, 6}, at + 2ms);
    EXPECT_EQ(dio.raw(at + 3ms), (Bytes{1, 2, 3, 4})) << "extra bytes are dropped";
}

TEST(SimulatedDioSizes, ABoardWithoutDioBytesAnswersNothing) {
    SimulatedDio none{0, {}};
    EXPECT_TRUE(none.raw(SimulatedDio::Clock::time_point{} + 1s).empty());
    EXPECT_TRUE(none.readLatched(SimulatedDio::Clock::time_point{} + 1h).empty());
}

TEST(FirmwareDio, TheThreeReadsDeliverAsMuchAsTheHostAsksFor) {
    device::sim::FirmwareModel board; // 4 DIO bytes
    board.setDioInputs(Bytes{0x12, 0x34, 0x56, 0x78});
    struct Case {
        std::uint8_t request;
        std::size_t room;
        std::uint32_t delivered;
    };
    for (const Case c : {Case{vendor::DioRequest, 4, 4}, Case{vendor::DioRequest, 81, 4},
                         Case{vendor::DioRequest, 2, 2}, Case{vendor::LatchedInputsRequest, 12, 12},
                         Case{vendor::LatchedInputsRequest, 81, 12},
                         Case{vendor::LatchedInputsRequest, 5, 5},
                         Case{vendor::DebouncedInputsRequest, 4, 4}}) {
        SCOPED_TRACE(testing::Message() << int(c.request) << " into " << c.room);
        Bytes data(c.room, 0xEE);
        std::uint32_t received = 0;
        ASSERT_EQ(board.controlIn({c.request, 0, 0}, data, received), device::result::Success);
        EXPECT_EQ(received, c.delivered);
        // The raw state leads the DIO and latched replies; the debounced view has not
        // caught up with the inputs just set.
        EXPECT_EQ(data[0], c.request == vendor::DebouncedInputsRequest ? 0xFE : 0x12);
        if (c.room > c.delivered) {
            EXPECT_EQ(data[c.delivered], 0xEE) << "nothing written past the reply";
        }
    }
}
