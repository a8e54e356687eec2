// The simulated board's answers to the requests the preset buttons stage: the watchdog
// setup and the DIO requests.

#include "config/DefLayout.h"
#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "device/sim/FirmwareModel.h"

#include "ProgramView.h"

#include <gtest/gtest.h>

#include <vector>

namespace vendor = device::vendor;
namespace result = device::result;
using config::DefLayout;
using device::sim::FirmwareModel;
using Bytes = std::vector<std::uint8_t>;

namespace {

class StagedRequestTest : public ::testing::Test {
protected:
    // Sends the same number as wValue and wIndex, and cuts the buffer to the bytes received, so
    // that a short reply compares unequal to a full one. A wrong result code is reported without
    // stopping the test.
    Bytes read(std::uint8_t request, std::uint16_t valueAndIndex, std::uint32_t length,
               device::ResultCode expected = result::Success) {
        Bytes data(length);
        std::uint32_t received = 0;
        EXPECT_EQ(board.controlIn({request, valueAndIndex, valueAndIndex}, data, received),
                  expected);
        data.resize(received);
        return data;
    }
    device::ResultCode write(std::uint8_t request, std::uint16_t valueAndIndex, const Bytes& data) {
        return board.controlOut({request, valueAndIndex, valueAndIndex}, data);
    }
    // Reads as many bytes as a record has, so the result can be compared directly with
    // defRecord().
    Bytes storedTable() const {
        Bytes table;
        for (std::size_t n = 0; n < layout.recordSize(); ++n)
            table.push_back(
                board.eepromByte(static_cast<std::uint16_t>(vendor::DefTableAddress + n)));
        return table;
    }
    std::size_t watchdogCount() const { return board.eepromByte(vendor::WatchdogLengthAddress); }
    // A setup of the board's size: a timeout, then I/O bytes counting up from first.
    Bytes watchdogSetup(std::uint16_t seconds, std::uint8_t first) const {
        // The timeout goes low byte first, 60 giving 0x3C, 0x00. Byte n then holds first + n, so
        // with first = 0x10 the I/O bytes start at 0x12.
        Bytes setup(layout.wdgImageSize());
        setup[0] = static_cast<std::uint8_t>(seconds);
        setup[1] = static_cast<std::uint8_t>(seconds >> 8);
        for (std::size_t n = 2; n < setup.size(); ++n)
            setup[n] = static_cast<std::uint8_t>(first + n);
        return setup;
    }
    // The reply is the running flag, the stored flag, the setup's byte count and the setup: 3 + 26
    // = 29 bytes, the length the later reads ask for.
    static Bytes status(std::uint8_t running, std::uint8_t stored, const Bytes& setup) {
        Bytes reply{running, stored, static_cast<std::uint8_t>(setup.size())};
        reply.insert(reply.end(), setup.begin(), setup.end());
        return reply;
    }

    FirmwareModel board;
    const DefLayout layout = config::DefLayoutOf(ProgramsDescriptor(board.pnpTable()));
};

} // namespace

TEST_F(StagedRequestTest, TheWatchdogByteCountIsTheSizeOfTheWdgImage) {
    EXPECT_EQ(watchdogCount(), layout.wdgImageSize());
    EXPECT_EQ(watchdogCount(), 26u) << "2 timeout bytes and the 24-byte I/O record";

    // The reply of the staged read, n + 3 bytes: the factory setup, disabled, not stored.
    const Bytes factory = FirmwareModel::FactoryDefImage(board.pnpTable());
    // The image keeps the two timeout bytes apart from the I/O record, which runs from wdgIo() to
    // the image's end; joined, they form the setup as the request carries it.
    Bytes setup(factory.begin() + DefLayout::WatchdogSeconds,
                factory.begin() + DefLayout::WatchdogSeconds + 2);
    setup.insert(setup.end(), factory.begin() + static_cast<std::ptrdiff_t>(layout.wdgIo()),
                 factory.end());
    EXPECT_EQ(read(vendor::WatchdogRequest, 0, static_cast<std::uint32_t>(watchdogCount() + 3)),
              status(0, 0, setup));
    // A shorter read is answered with the first bytes of the same reply, here the two flags.
    EXPECT_EQ(read(vendor::WatchdogRequest, 1, 2), (Bytes{0, 0}));
}

TEST_F(StagedRequestTest, AWatchdogSetupGoesIntoRamAndWithValueOneIntoEepromToo) {
    const Bytes erased = storedTable();
    const Bytes oneMinute = watchdogSetup(60, 0x10);
    ASSERT_EQ(write(vendor::WatchdogRequest, 0, oneMinute), result::Success);
    const Bytes image = board.defImage();
    EXPECT_EQ(image[DefLayout::WatchdogSeconds], 60);
    EXPECT_EQ(Bytes(image.begin() + static_cast<std::ptrdiff_t>(layout.wdgIo()), image.end()),
              Bytes(oneMinute.begin() + 2, oneMinute.end()));
    EXPECT_EQ(storedTable(), erased) << "RAM only";
    // Running is 1 because the timeout is not 0; stored is 0 because the EEPROM holds no setup
    // yet.
    EXPECT_EQ(read(vendor::WatchdogRequest, 0, 29), status(1, 0, oneMinute));

    // Over an erased table the whole record is stored, so the table is a valid one.
    ASSERT_EQ(write(vendor::WatchdogRequest, 1, oneMinute), result::Success);
    EXPECT_EQ(storedTable(), board.defRecord());
    EXPECT_EQ(read(vendor::WatchdogRequest, 1, 29), status(1, 1, oneMinute));

    // Over a table of the board's own: only the watchdog's part; the rest stays as stored.
    ASSERT_EQ(board.controlOut({vendor::DefRequest, 0x1234, vendor::GlobalTickIndex}, {}),
              result::Success);
    // The global tick was changed in RAM alone, so RAM and the stored table now differ outside the
    // watchdog's part.
    const Bytes before = storedTable();
    const Bytes disabled = watchdogSetup(0, 0x40);
    ASSERT_EQ(write(vendor::WatchdogRequest, 1, disabled), result::Success);
    // The board's record follows RAM and so carries the tick 0x1234. Putting the two stored tick
    // bytes back leaves what the EEPROM must hold: the new watchdog part and the old rest.
    Bytes expected = board.defRecord();
    expected[DefLayout::RecordHeader + DefLayout::GlobalTick] =
        before[DefLayout::RecordHeader + DefLayout::GlobalTick];
    expected[DefLayout::RecordHeader + DefLayout::GlobalTick + 1] =
        before[DefLayout::RecordHeader + DefLayout::GlobalTick + 1];
    EXPECT_EQ(storedTable(), expected);
    EXPECT_EQ(read(vendor::WatchdogRequest, 0, 29), status(0, 1, disabled));

    // A RAM-only change leaves the stored setup behind.
    ASSERT_EQ(write(vendor::WatchdogRequest, 0, oneMinute), result::Success);
    // The stored flag tells whether the EEPROM holds the setup now in RAM, so it falls back to 0
    // while the disabled setup stays in the table.
    EXPECT_EQ(read(vendor::WatchdogRequest, 0, 29), status(1, 0, oneMinute));
}

TEST_F(StagedRequestTest, AWatchdogSetupOfAnotherSizeOrValueIsRefusedWhole) {
    const Bytes image = board.defImage();
    struct Row {
        const char* name;
        std::uint16_t value;
        std::size_t size;
    };
    // The right size is 26, so the first two rows miss it by one either way. Value 2 comes with 26
    // bytes, which leaves the value as the one reason to refuse.
    for (const Row& row : {Row{"one byte short", 0, 25}, Row{"one byte over", 1, 27},
                           Row{"no data", 0, 0}, Row{"value 2", 2, 26}}) {
        SCOPED_TRACE(row.name);
        Bytes setup = watchdogSetup(60, 0x10);
        setup.resize(row.size, 0x77);
        EXPECT_EQ(write(vendor::WatchdogRequest, row.value, setup), result::GeneralFailure);
        EXPECT_EQ(board.defImage(), image);
        // A store into a blank table writes the whole record, so its first byte would no longer
        // read 0xFF.
        EXPECT_EQ(board.eepromByte(vendor::DefTableAddress), 0xFF);
    }
}

TEST_F(StagedRequestTest, TheDioConfigurationMakesBytesOutputsThatReadWhatTheyDrive) {
    const std::size_t d = board.description().dioByteCount;
    ASSERT_EQ(d, 4u);
    const Bytes inputs{0x11, 0x22, 0x33, 0x44};
    board.setDioInputs(inputs);
    EXPECT_EQ(read(vendor::DioConfigRequest, 0, 5), (Bytes{0, 0, 0, 0, 0}))
        << "every byte an input at power-on";

    // Outputs then the control byte: bytes 0 and 2 drive, 1 and 3 stay inputs.
    ASSERT_EQ(write(vendor::DioConfigRequest, 0, {0xA0, 0xA1, 0xA2, 0xA3, 0b0101}),
              result::Success);
    EXPECT_EQ(read(vendor::DioConfigRequest, 0, 5), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0b0101}));
    // Bit n of the control byte makes byte n an output. Bytes 1 and 3 therefore read the inputs
    // 0x22 and 0x44, while their output values 0xA1 and 0xA3 are held without showing.
    EXPECT_EQ(read(vendor::DioRequest, 0, 4), (Bytes{0xA0, 0x22, 0xA2, 0x44}));
    EXPECT_EQ(read(vendor::DioRequest, 0, 2), (Bytes{0xA0, 0x22}));

    // The DIO request's write sets the output bytes alone.
    ASSERT_EQ(write(vendor::DioRequest, 0, {0x01, 0x02, 0x03, 0x04}), result::Success);
    EXPECT_EQ(read(vendor::DioRequest, 0, 4), (Bytes{0x01, 0x22, 0x03, 0x44}));

    // The staged configuration, all zero: inputs again.
    ASSERT_EQ(write(vendor::DioConfigRequest, 0, Bytes(d + 1, 0)), result::Success);
    EXPECT_EQ(read(vendor::DioRequest, 0, 4), inputs);
}

TEST_F(StagedRequestTest, DioWritesOfAnotherSizeAreRefused) {
    ASSERT_EQ(write(vendor::DioConfigRequest, 0, {1, 2, 3, 4, 0xFF}), result::Success);
    struct Row {
        std::uint8_t request;
        std::size_t size;
    };
    // A configuration takes 5 bytes and a DIO write 4, so 4 and 5 are each tried on the request
    // they do not fit.
    for (const Row& row : {Row{vendor::DioConfigRequest, 4}, Row{vendor::DioConfigRequest, 6},
                           Row{vendor::DioConfigRequest, 0}, Row{vendor::DioRequest, 3},
                           Row{vendor::DioRequest, 5}}) {
        SCOPED_TRACE(testing::Message() << int(row.request) << " with " << row.size);
        EXPECT_EQ(write(row.request, 0, Bytes(row.size, 0x99)), result::GeneralFailure);
        // This read returns the outputs and the control byte together, so a partly applied write
        // would show.
        EXPECT_EQ(read(vendor::DioConfigRequest, 0, 5), (Bytes{1, 2, 3, 4, 0xFF}));
    }
}
