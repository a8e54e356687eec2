/*
 * Plugs simulated boards into a simulated bus, runs card detection through the transport library
 * and compares the facts and the report text with literal values. The table tests build a new bus
 * and library for each row, so that a fault or a board of one row cannot reach the next. The
 * fixture tests instead keep one library over several detections, because what they check is how
 * it follows boards that come and go. The last test puts a wrapper between detection and library
 * to hand back exaggerated values.
 */
#include "board/BoardOperations.h"
#include "config/DetectionReport.h"
#include "device/ResultCodes.h"
#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/sim/SimulatedBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace device;
using config::DetectionFacts;
using config::DetectionReportLines;
using config::DetectionReportText;

namespace {

using Identity = sim::FirmwareModel::Identity;

// BOARD-A, product 0ABC, EEPROM word 1234.
std::shared_ptr<sim::FirmwareModel> MakeBoard(std::uint32_t dioBytes, std::uint32_t blocks,
                                              Identity identity = {0x03, 0x01, 0x03},
                                              std::string name = "BOARD-A") {
    // The DIO byte count comes before the counter block count here and in the tables, while the
    // report names the blocks first.
    auto board = std::make_shared<sim::FirmwareModel>(
        BoardDescription{0x0ABC, std::move(name), dioBytes, blocks});
    // The word is stored low byte first: 0x34 at the address and 0x12 after it read back as 1234.
    board->setEepromByte(vendor::ProductWordAddress, 0x34);
    board->setEepromByte(vendor::ProductWordAddress + 1, 0x12);
    board->setIdentity(identity);
    return board;
}

// GoogleTest builds a new fixture for each test, so boards and library state last for one test
// only, but are shared by all detections within it.
class CardDetectionTest : public ::testing::Test {
protected:
    DetectionFacts detect() { return board::DetectCard(library); }

    // The bus must stay declared before the library, which is constructed from it: members are
    // built in this order and destroyed in reverse.
    sim::SimulatedBus bus;
    TransportDeviceLibrary library{bus};
};

// The lines come out joined by a carriage return, with none after the last, which is why the
// expected texts below contain "\r".
std::string ReportOf(const DetectionFacts& facts) {
    return DetectionReportText(DetectionReportLines(facts));
}

// Product id, name and EEPROM word, both numbers as four hex digits. It is the first line whether
// or not the firmware is compatible.
const std::string kFirstLine = "[0ABC] BOARD-A [1234]";
const std::string kIncompatibleWarning =
    "do not use most of this program or you'll experience lockups and other errors.";

} // namespace

// Only the first and third identity bytes decide: 03 FF 03 is accepted, while 02 00 01, 03 01 02
// and 0A 01 03 are not. Counts print in hex with at least two digits, so 12 DIO bytes read 0C and
// 16 read 10. A count of zero is left out together with its "and", and with both zero the whole
// line goes.
TEST(CardDetectionReportTest, ReportsTheBoardAndItsFirmware) {
    const struct {
        const char* situation;
        std::uint32_t dioBytes;
        std::uint32_t blocks;
        Identity identity;
        std::string report;
        bool compatible;
    } cases[] = {
        {"2 counter blocks, 3 DIO bytes",
         3,
         2,
         {3, 1, 3},
         kFirstLine + "\rTrevalon detected\r02 Counter Blocks and 03 DIO Bytes",
         true},
        {"no counters, 12 DIO bytes",
         12,
         0,
         {3, 1, 3},
         kFirstLine + "\rTrevalon detected\r0C DIO Bytes",
         true},
        {"1 counter block, no DIO",
         0,
         1,
         {3, 1, 3},
         kFirstLine + "\rTrevalon detected\r01 Counter Blocks",
         true},
        {"no counters, no DIO", 0, 0, {3, 1, 3}, kFirstLine + "\rTrevalon detected", true},
        {"16 DIO bytes", 16, 0, {3, 1, 3}, kFirstLine + "\rTrevalon detected\r10 DIO Bytes", true},
        {"any middle identity byte",
         4,
         0,
         {3, 0xFF, 3},
         kFirstLine + "\rTrevalon detected\r04 DIO Bytes",
         true},
        {"identity 02 00 01",
         3,
         2,
         {2, 0, 1},
         kFirstLine + "\rincompatible firmware detected /@8000 = 02 00 01/\r" +
             kIncompatibleWarning,
         false},
        {"identity 03 01 02",
         3,
         2,
         {3, 1, 2},
         kFirstLine + "\rincompatible firmware detected /@8000 = 03 01 02/\r" +
             kIncompatibleWarning,
         false},
        {"identity 0A 01 03",
         3,
         2,
         {0x0A, 1, 3},
         kFirstLine + "\rincompatible firmware detected /@8000 = 0A 01 03/\r" +
             kIncompatibleWarning,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        sim::SimulatedBus caseBus;
        caseBus.plug(MakeBoard(c.dioBytes, c.blocks, c.identity));
        TransportDeviceLibrary caseLibrary(caseBus);

        const DetectionFacts facts = board::DetectCard(caseLibrary);
        EXPECT_TRUE(facts.found());
        // One bit for each board: a single board at index 0 gives 1.
        EXPECT_EQ(facts.mask, 1u);
        EXPECT_EQ(facts.productId, 0x0ABC);
        EXPECT_EQ(facts.productWord, 0x1234);
        EXPECT_EQ(facts.identity, c.identity);
        EXPECT_EQ(ReportOf(facts), c.report);
        EXPECT_EQ(facts.compatible(), c.compatible);
        // The facts hold the counts even for incompatible firmware, whose report shows the warning
        // in place of the count line.
        EXPECT_EQ(facts.dioByteCount, c.dioBytes);
        EXPECT_EQ(facts.counterBlockCount, c.blocks);
    }

    // The descriptor's count bytes end at FF, but a count past two digits is shown whole.
    sim::SimulatedBus wideBus;
    wideBus.plug(MakeBoard(3, 2));
    TransportDeviceLibrary wideLibrary(wideBus);
    DetectionFacts wide = board::DetectCard(wideLibrary);
    // Set after detection, so that only the report functions see these values: 0x100 must print as
    // 100, not be cut to two digits.
    wide.dioByteCount = 0x100;
    wide.counterBlockCount = 0x1F;
    EXPECT_EQ(ReportOf(wide),
              kFirstLine + "\rTrevalon detected\r1F Counter Blocks and 100 DIO Bytes");
}

// An empty bus still gives a report. The error code is printed in decimal, the device mask as
// eight hex digits.
TEST_F(CardDetectionTest, NoBoardGivesTheTwoErrorLines) {
    const DetectionFacts facts = detect();
    EXPECT_FALSE(facts.found());
    EXPECT_FALSE(facts.compatible());
    EXPECT_EQ(facts.mask, 0u);
    EXPECT_EQ(DetectionReportLines(facts),
              (std::vector<std::string>{"Error: 1167 on trying to use diOnly",
                                        "GetDevices returned 00000000"}));
}

// The first detection runs on an empty bus, and its failure must not stick: the next one finds the
// new board with no ClearDevices call between them. With two boards the mask is 3, bits 0 and 1,
// and detection fails as Busy, since it works only with a single board.
TEST_F(CardDetectionTest, FailureMakesTheLibraryLookAfreshOnTheNextDetection) {
    ASSERT_FALSE(detect().found());
    bus.plug(MakeBoard(3, 2));
    EXPECT_TRUE(detect().compatible());

    // The handle is kept so that this same board can be unplugged below, which leaves one board
    // and lets detection succeed again.
    auto second = bus.plug(MakeBoard(1, 0));
    library.ClearDevices();
    const DetectionFacts two = detect();
    EXPECT_FALSE(two.found());
    EXPECT_EQ(two.mask, 3u);
    EXPECT_EQ(DetectionReportLines(two),
              (std::vector<std::string>{"Error: " + std::to_string(result::Busy) +
                                            " on trying to use diOnly",
                                        "GetDevices returned 00000003"}));

    bus.unplug(second);
    EXPECT_TRUE(detect().found());
}

// A successful detection must not outlive its board: after the unplugging the mask is 0 and the
// result DeviceNotConnected, though the test never calls ClearDevices.
TEST_F(CardDetectionTest, UnpluggedBoardIsGoneForTheVeryNextDetection) {
    auto board = bus.plug(MakeBoard(3, 2));
    ASSERT_TRUE(detect().found());

    // No other call in between: the detection alone must notice the board has gone.
    bus.unplug(board);
    EXPECT_EQ(library.GetDevices(), 0u);
    const DetectionFacts facts = detect();
    EXPECT_FALSE(facts.found());
    EXPECT_EQ(facts.mask, 0u);
    EXPECT_EQ(facts.result, result::DeviceNotConnected);
}

// The reverse case: a board that arrives after a success makes the next detection Busy, with mask
// 3, again without ClearDevices.
TEST_F(CardDetectionTest, SecondBoardPluggedAfterASuccessfulDetectionFailsTheNext) {
    bus.plug(MakeBoard(3, 2));
    ASSERT_TRUE(detect().found());

    bus.plug(MakeBoard(1, 0));
    const DetectionFacts facts = detect();
    EXPECT_FALSE(facts.found());
    EXPECT_EQ(facts.result, result::Busy);
    EXPECT_EQ(facts.mask, 3u);
}

// A failed read does not fail the detection: the board still counts as found, and bytes that did
// not arrive are zero. One EEPROM byte gives 0034, the low half of 1234. Two identity bytes give
// 03 01 00, whose third byte makes the firmware incompatible.
TEST(CardDetectionReportTest, FailedOrShortReadsShowAsZeroBytes) {
    const struct {
        const char* situation;
        std::uint8_t request;
        ResultCode failure;
        std::uint32_t cap; // used when failure is 0
        std::string report;
    } cases[] = {
        {"EEPROM read fails", vendor::EepromRequest, result::IoDeviceError, 0,
         "[0ABC] BOARD-A [0000]\rTrevalon detected\r03 DIO Bytes"},
        {"EEPROM reply of one byte", vendor::EepromRequest, 0, 1,
         "[0ABC] BOARD-A [0034]\rTrevalon detected\r03 DIO Bytes"},
        {"identity read fails", vendor::IdentityRequest, result::GeneralFailure, 0,
         kFirstLine + "\rincompatible firmware detected /@8000 = 00 00 00/\r" +
             kIncompatibleWarning},
        {"identity reply of two bytes", vendor::IdentityRequest, 0, 2,
         kFirstLine + "\rincompatible firmware detected /@8000 = 03 01 00/\r" +
             kIncompatibleWarning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        sim::SimulatedBus caseBus;
        caseBus.plug(MakeBoard(3, 0));
        // A failure code of 0 would mean success, so it marks the rows that shorten the reply
        // instead.
        if (c.failure != 0) {
            caseBus.failRequest(c.request, c.failure);
        } else {
            caseBus.capReply(c.request, c.cap);
        }
        TransportDeviceLibrary caseLibrary(caseBus);
        const DetectionFacts facts = board::DetectCard(caseLibrary);
        EXPECT_TRUE(facts.found());
        EXPECT_EQ(ReportOf(facts), c.report);
    }
}

// The limit of 126 follows from the descriptor's length byte: at most 255, less 2 header bytes, at
// two bytes a character. The name with a NUL inside needs its explicit length 5, or the string
// would already end at "AB" before it reached the board. An empty name leaves two spaces between
// the brackets.
TEST(CardDetectionReportTest, NameIsCutToItsLengthAndAtTheFirstNul) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        // A string descriptor carries at most 126 characters.
        {std::string(300, 'N'), std::string(126, 'N')},
        {std::string("AB\0CD", 5), "AB"},
        {"", ""},
    };
    for (const auto& c : cases) {
        sim::SimulatedBus caseBus;
        caseBus.plug(MakeBoard(3, 0, {3, 1, 3}, c.name));
        TransportDeviceLibrary caseLibrary(caseBus);
        const DetectionFacts facts = board::DetectCard(caseLibrary);
        // The name's size, 300, 5 or 0, tells which row failed.
        EXPECT_EQ(facts.name, c.shown) << c.name.size();
        EXPECT_EQ(DetectionReportLines(facts)[0], "[0ABC] " + c.shown + " [1234]");
    }
}

namespace {

// A library that fills the whole name buffer, reports a length far past it and sets the
// product id's high bits, as a careless implementation might.
class OverReportingLibrary final : public DeviceLibrary {
public:
    // Holds the wrapped library by reference, so that one must outlive the wrapper.
    explicit OverReportingLibrary(DeviceLibrary& inner) : inner_(inner) {}

    std::uint32_t GetDevices() override { return inner_.GetDevices(); }
    ResultCode QueryDeviceInfo(DeviceIndex device, std::uint32_t* productId,
                               std::uint32_t* nameLength, std::span<char> name,
                               std::uint32_t* dioByteCount,
                               std::uint32_t* counterBlockCount) override {
        // The real query runs first and its outputs are then overwritten, so detection sees a
        // successful call with wrong values.
        const ResultCode code = inner_.QueryDeviceInfo(device, productId, nameLength, name,
                                                       dioByteCount, counterBlockCount);
        // Filling the whole buffer leaves no NUL in it, so nothing but the buffer's size can end
        // the name.
        std::fill(name.begin(), name.end(), 'Z');
        *nameLength = 100000;
        *productId |= 0xFFFF0000;
        return code;
    }
    ResultCode ClearDevices() override { return inner_.ClearDevices(); }
    ResultCode GenericVendorRead(DeviceIndex device, std::uint8_t request, std::uint16_t value,
                                 std::uint16_t index, std::uint32_t& length,
                                 std::span<std::uint8_t> data) override {
        // The vendor reads go through unchanged, which is why the report still shows the board's
        // own EEPROM word 1234.
        return inner_.GenericVendorRead(device, request, value, index, length, data);
    }
    ResultCode GenericVendorWrite(DeviceIndex device, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t index,
                                  std::span<const std::uint8_t> data) override {
        return inner_.GenericVendorWrite(device, request, value, index, data);
    }
    ResultCode DIO_ReadAll(DeviceIndex device, std::span<std::uint8_t> data) override {
        return inner_.DIO_ReadAll(device, data);
    }
    ResultCode CTR_8254ReadAll(DeviceIndex device, std::span<std::uint16_t> readings) override {
        return inner_.CTR_8254ReadAll(device, readings);
    }
    ResultCode CTR_StartOutputFreq(DeviceIndex device, std::uint32_t blockIndex,
                                   double& hz) override {
        return inner_.CTR_StartOutputFreq(device, blockIndex, hz);
    }
    ResultCode CTR_8254ModeLoad(DeviceIndex device, std::uint32_t blockIndex,
                                std::uint32_t counterIndex, std::uint8_t controlWord,
                                std::uint16_t loadValue) override {
        return inner_.CTR_8254ModeLoad(device, blockIndex, counterIndex, controlWord, loadValue);
    }
    ResultCode CTR_8254Mode(DeviceIndex device, std::uint32_t blockIndex,
                            std::uint32_t counterIndex, std::uint8_t controlWord) override {
        return inner_.CTR_8254Mode(device, blockIndex, counterIndex, controlWord);
    }

private:
    DeviceLibrary& inner_;
};

} // namespace

// The claimed length of 100000 must be cut to the 256 characters of the buffer that detection
// passes, or the name would be read past its end. The product id arrives as FFFF0ABC and only 0ABC
// may remain.
TEST_F(CardDetectionTest, OverReportedNameLengthIsHeldToTheBuffer) {
    bus.plug(MakeBoard(3, 0));
    OverReportingLibrary careless(library);
    const DetectionFacts facts = board::DetectCard(careless);
    EXPECT_EQ(facts.productId, 0x0ABC) << "the low 16 bits";
    EXPECT_EQ(DetectionReportLines(facts)[0], "[0ABC] " + std::string(256, 'Z') + " [1234]");
}
