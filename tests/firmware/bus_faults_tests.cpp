// The faults a test can put between the library and a simulated board: a request failing
// with a code, a reply cut short, a board pulled out after a number of transfers.

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "device/sim/SimulatedBus.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace device;
namespace vendor = device::vendor;

namespace {

class BusFaultTest : public ::testing::Test {
protected:
    BusFaultTest() : board(bus.plug()) { bus.findBoards(); }

    struct In {
        ResultCode code;
        std::uint32_t received;
    };
    // Reads wanted bytes of EEPROM from the USER area, which counts up from 00.
    In readUser(std::size_t wanted) {
        std::vector<std::uint8_t> data(wanted);
        std::uint32_t received = 99;
        const ResultCode code = bus.controlIn(
            0, {vendor::EepromRequest, vendor::UserAreaAddress, vendor::UserAreaAddress}, data,
            received);
        return {code, received};
    }
    ResultCode writeUser(std::uint8_t value) {
        const std::array<std::uint8_t, 1> byte{value};
        return bus.controlOut(
            0, {vendor::EepromRequest, vendor::UserAreaAddress, vendor::UserAreaAddress}, byte);
    }
    ResultCode readIdentity() {
        std::array<std::uint8_t, 3> data{};
        std::uint32_t received = 0;
        return bus.controlIn(
            0, {vendor::IdentityRequest, vendor::IdentityValue, vendor::IdentityIndex}, data,
            received);
    }

    sim::SimulatedBus bus;
    std::shared_ptr<sim::FirmwareModel> board;
};

} // namespace

TEST_F(BusFaultTest, AFailingRequestLetsThePassingTransfersThroughEitherWayThenFails) {
    bus.failRequest(vendor::EepromRequest, result::Timeout, 2);
    EXPECT_EQ(readUser(4).code, result::Success);
    EXPECT_EQ(writeUser(0x5A), result::Success);
    EXPECT_EQ(board->eepromByte(vendor::UserAreaAddress), 0x5A);

    const In failed = readUser(4);
    EXPECT_EQ(failed.code, result::Timeout);
    EXPECT_EQ(failed.received, 0u);
    EXPECT_EQ(writeUser(0x11), result::Timeout);
    EXPECT_EQ(board->eepromByte(vendor::UserAreaAddress), 0x5A) << "never reached the board";
    EXPECT_EQ(readIdentity(), result::Success) << "other requests are not touched";

    bus.clearFaults();
    EXPECT_EQ(readUser(4).code, result::Success);
}

TEST_F(BusFaultTest, ACappedReplyIsCutAfterThePassingOnes) {
    struct Case {
        std::uint32_t cap, passing;
        std::vector<std::uint32_t> received; // of four reads of 8 bytes
    };
    const Case cases[] = {
        {3, 0, {3, 3, 3, 3}},
        {0, 0, {0, 0, 0, 0}},
        {5, 1, {8, 5, 5, 5}},
        {20, 0, {8, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        bus.capReply(vendor::EepromRequest, c.cap, c.passing);
        // Writes do not use up the replies that pass.
        EXPECT_EQ(writeUser(0x00), result::Success);
        std::vector<std::uint32_t> received;
        for (int n = 0; n < 4; ++n)
            received.push_back(readUser(8).received);
        EXPECT_EQ(received, c.received) << "cap " << c.cap << ", passing " << c.passing;
        bus.clearFaults();
    }
}

TEST_F(BusFaultTest, ABoardLeavesAfterTheTransfersItWasGiven) {
    bus.unplugAfter(board, 2);
    EXPECT_EQ(readUser(1).code, result::Success);
    EXPECT_EQ(bus.busChanges(), 1u) << "only the plug so far";
    EXPECT_EQ(writeUser(0x22), result::Success);
    EXPECT_EQ(bus.busChanges(), 2u) << "the removal is a bus change";
    EXPECT_EQ(readUser(1).code, result::DeviceNotConnected);
    EXPECT_EQ(writeUser(0x33), result::DeviceNotConnected);
    EXPECT_TRUE(bus.findBoards().empty());

    // Failed transfers do not count: the board is still there after one that never reached it.
    bus.plug(board);
    bus.findBoards();
    bus.failRequest(vendor::IdentityRequest, result::Timeout);
    bus.unplugAfter(board, 1);
    EXPECT_EQ(readIdentity(), result::Timeout);
    EXPECT_EQ(readUser(1).code, result::Success);
    EXPECT_EQ(readUser(1).code, result::DeviceNotConnected);

    bus.plug(board);
    bus.findBoards();
    bus.unplugAfter(board, 0);
    EXPECT_EQ(readUser(1).code, result::DeviceNotConnected) << "0 pulls it out at once";
}
