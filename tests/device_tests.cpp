#include "device/ResultCodes.h"
#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/sim/SimulatedBus.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace device;

namespace {

// One control transfer as the library asked for it. length is the size of the buffer offered, not
// the number of bytes that came back, and sent stays empty for reads.
struct Transfer {
    bool in = false;
    std::size_t board = 0;
    ControlSetup setup;
    std::size_t length = 0;
    std::vector<std::uint8_t> sent;
};

// Passes transfers on to the bus and remembers every one. Requests given an answer are
// served here instead, for the ones the simulated firmware does not know yet.
class RecordingTransport final : public UsbTransport {
public:
    explicit RecordingTransport(UsbTransport& inner) : inner_(inner) {}

    // Takes a request away from the bus for both directions: reads get these bytes, writes just
    // succeed. The answer holds for later transfers until the same request is given another one.
    void answer(std::uint8_t request, std::vector<std::uint8_t> reply) {
        answers_[request] = std::move(reply);
    }

    std::vector<BoardDescription> findBoards() override {
        ++enumerations;
        return inner_.findBoards();
    }

    std::uint64_t busChanges() override { return inner_.busChanges(); }

    ResultCode controlIn(std::size_t board, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received) override {
        // The transfer is noted before it is served, so a transfer that fails is recorded too.
        transfers.push_back({true, board, setup, data.size(), {}});
        if (const auto found = answers_.find(setup.request); found != answers_.end()) {
            // Like a device with a short reply: two bytes of answer to a read of eight report 2,
            // and a longer answer is cut to the buffer.
            received = static_cast<std::uint32_t>(std::min(data.size(), found->second.size()));
            std::copy_n(found->second.begin(), received, data.begin());
            return result::Success;
        }
        return inner_.controlIn(board, setup, data, received);
    }

    ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                          std::span<const std::uint8_t> data) override {
        transfers.push_back({false, board, setup, data.size(), {data.begin(), data.end()}});
        if (answers_.contains(setup.request)) {
            return result::Success;
        }
        return inner_.controlOut(board, setup, data);
    }

    std::vector<Transfer> transfers;
    int enumerations = 0;

private:
    UsbTransport& inner_;
    std::map<std::uint8_t, std::vector<std::uint8_t>> answers_;
};

std::shared_ptr<sim::FirmwareModel> MakeBoard(std::uint16_t productId, std::string name,
                                              std::uint32_t dioBytes, std::uint32_t blocks) {
    return std::make_shared<sim::FirmwareModel>(
        BoardDescription{productId, std::move(name), dioBytes, blocks});
}

class LibraryTest : public ::testing::Test {
protected:
    // Plugs the board and lets the library enumerate it, so that the transfers recorded from
    // then on are the test's own.
    std::shared_ptr<sim::FirmwareModel>
    plugEnumerated(std::shared_ptr<sim::FirmwareModel> board = nullptr) {
        board = bus.plug(std::move(board));
        library.GetDevices();
        transport.transfers.clear();
        return board;
    }

    // The order of these members matters: the transport takes the bus and the library takes the
    // transport by reference, and they are destroyed in the reverse order, the library first.
    sim::SimulatedBus bus;
    RecordingTransport transport{bus};
    TransportDeviceLibrary library{transport};
};

} // namespace

TEST(SystemErrorTextTest, EveryKnownCodeHasItsOwnSentence) {
    std::vector<std::string> seen;
    for (const ResultCode code : result::ProgramCodes) {
        const std::string text = SystemErrorText(code);
        SCOPED_TRACE(code);
        EXPECT_EQ(text.rfind("Unknown error", 0), std::string::npos);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '.');
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), text), seen.end());
        seen.push_back(text);
    }
    EXPECT_EQ(SystemErrorText(result::DeviceNotConnected), "The device is not connected.");
}

TEST(SystemErrorTextTest, UnknownCodeIsNamedInUnsignedDecimal) {
    EXPECT_EQ(SystemErrorText(12345), "Unknown error (code 12345).");
    EXPECT_EQ(SystemErrorText(4294967295u), "Unknown error (code 4294967295).");
}

TEST(GetDevicesTest, SetsOneBitPerBoardUpToThirtyTwo) {
    const struct {
        int boards;
        std::uint32_t mask;
    } cases[] = {{0, 0x0}, {1, 0x1}, {2, 0x3}, {32, 0xFFFFFFFF}, {33, 0xFFFFFFFF}};
    // Board n sets bit n, so two boards give 0x3. The mask has room for 32; the 33rd board must
    // leave it as it is and not wrap round to another value.
    for (const auto& c : cases) {
        sim::SimulatedBus fresh;
        for (int n = 0; n < c.boards; ++n) {
            fresh.plug();
        }
        TransportDeviceLibrary freshLibrary(fresh);
        EXPECT_EQ(freshLibrary.GetDevices(), c.mask) << c.boards << " boards";
    }
}

TEST_F(LibraryTest, EnumerationIsKeptUntilTheBusChangesOrClearDevices) {
    // An empty list is kept as well: the second call with no board must not enumerate again.
    EXPECT_EQ(library.GetDevices(), 0u);
    EXPECT_EQ(library.GetDevices(), 0u);
    EXPECT_EQ(transport.enumerations, 1) << "an unchanged bus is not enumerated again";

    auto first = bus.plug();
    EXPECT_EQ(library.GetDevices(), 1u);
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
              result::Success);
    EXPECT_EQ(transport.enumerations, 2);

    // The bus has not changed here, so the third enumeration comes from ClearDevices alone.
    EXPECT_EQ(library.ClearDevices(), result::Success);
    EXPECT_EQ(library.GetDevices(), 1u);
    EXPECT_EQ(transport.enumerations, 3);

    bus.unplug(first);
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
              result::DeviceNotConnected);
    EXPECT_EQ(library.GetDevices(), 0u);
    EXPECT_EQ(transport.enumerations, 4);
}

TEST_F(LibraryTest, SecondBoardPluggedWhileOneIsKnownMakesTheOneBoardAmbiguous) {
    bus.plug(MakeBoard(0x1111, "FIRST", 1, 0));
    ASSERT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
              result::Success);

    // No ClearDevices follows: the library has to notice the change itself through busChanges.
    auto second = bus.plug(MakeBoard(0x2222, "SECOND", 2, 0));
    std::uint32_t productId = 0;
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, &productId, nullptr, {}, nullptr, nullptr),
              result::Busy);
    std::array<std::uint8_t, 1> data{};
    std::uint32_t length = 1;
    EXPECT_EQ(vendor::EEPROMRead(library, 0, length, data), result::Busy)
        << "diOnly must not keep reaching the first board";
    EXPECT_EQ(library.GetDevices(), 0x3u);

    bus.unplug(second);
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, &productId, nullptr, {}, nullptr, nullptr),
              result::Success);
    EXPECT_EQ(productId, 0x1111u);
}

TEST_F(LibraryTest, QueryDeviceInfoFillsEveryOutputOfTheOneBoard) {
    bus.plug(MakeBoard(0x0ABC, "BOARD-A", 3, 2));
    // nameLength goes in as the room for the name and comes out as the number of characters
    // written. The name is rebuilt from that length, not from a terminator.
    std::uint32_t productId = 0, nameLength = 255, dio = 0, counters = 0;
    std::array<char, 256> name{};
    ASSERT_EQ(library.QueryDeviceInfo(diOnly, &productId, &nameLength, name, &dio, &counters),
              result::Success);
    EXPECT_EQ(productId, 0x0ABCu);
    EXPECT_EQ(std::string(name.data(), nameLength), "BOARD-A");
    EXPECT_EQ(dio, 3u);
    EXPECT_EQ(counters, 2u);

    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
              result::Success);
}

TEST_F(LibraryTest, QueryDeviceInfoResultDependsOnHowManyBoardsAnswer) {
    std::uint32_t productId = 0;
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, &productId, nullptr, {}, nullptr, nullptr),
              result::DeviceNotConnected);

    bus.plug(MakeBoard(0x1111, "FIRST", 1, 0));
    bus.plug(MakeBoard(0x2222, "SECOND", 2, 0));
    library.ClearDevices();
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, &productId, nullptr, {}, nullptr, nullptr),
              result::Busy);
    EXPECT_EQ(productId, 0u) << "no output written on failure";

    // A board can also be named by its index, counted from 0, which works where diOnly is
    // ambiguous. Index 2 is one past the last of two boards.
    EXPECT_EQ(library.QueryDeviceInfo(1, &productId, nullptr, {}, nullptr, nullptr),
              result::Success);
    EXPECT_EQ(productId, 0x2222u);
    EXPECT_EQ(library.QueryDeviceInfo(2, &productId, nullptr, {}, nullptr, nullptr),
              result::DeviceNotConnected);
}

TEST_F(LibraryTest, NameIsCutToTheSmallestOfRoomSpanAndName) {
    bus.plug(MakeBoard(1, "USB-DIO-32", 4, 1));
    // The name has 10 characters. Room 255 and span 4 give 4, room 3 and span 8 give 3, room 255
    // and span 64 give all 10, and room 0 gives none.
    const struct {
        std::uint32_t room;
        std::size_t span;
        std::uint32_t written;
    } cases[] = {{255, 4, 4}, {3, 8, 3}, {255, 64, 10}, {0, 8, 0}};
    for (const auto& c : cases) {
        std::array<char, 80> buffer;
        buffer.fill('#');
        std::uint32_t nameLength = c.room;
        ASSERT_EQ(library.QueryDeviceInfo(diOnly, nullptr, &nameLength,
                                          std::span(buffer).first(c.span), nullptr, nullptr),
                  result::Success);
        EXPECT_EQ(nameLength, c.written) << "room " << c.room << ", span " << c.span;
        EXPECT_EQ(std::string(buffer.data(), c.written), std::string("USB-DIO-32", c.written));
        // Each character not written must still be '#'. With 4 written, 76 of the 80 remain; a
        // terminator after the name would leave 75.
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '#'),
                  static_cast<std::ptrdiff_t>(buffer.size() - c.written));
    }

    std::array<char, 16> untouched;
    untouched.fill('#');
    library.QueryDeviceInfo(diOnly, nullptr, nullptr, untouched, nullptr, nullptr);
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), '#'), 16);
}

TEST_F(LibraryTest, VendorReadLongerThanItsBufferIsRefusedUnsent) {
    bus.plug();
    std::array<std::uint8_t, 4> data{};
    // Five bytes are asked for with room for four. The library refuses this before any transfer
    // and sets length to 0, so the caller does not take old data for a reply.
    std::uint32_t length = 5;
    EXPECT_EQ(library.GenericVendorRead(diOnly, vendor::EepromRequest, 0, 0, length, data),
              result::InvalidParameter);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(transport.transfers.empty());
}

TEST_F(LibraryTest, VendorReadAsksForExactlyTheLengthAndReportsWhatCame) {
    plugEnumerated();
    std::array<std::uint8_t, 64> data{};
    std::uint32_t length = 4;
    ASSERT_EQ(library.GenericVendorRead(diOnly, vendor::IdentityRequest, vendor::IdentityValue,
                                        vendor::IdentityIndex, length, data),
              result::Success);
    EXPECT_EQ(length, 3u) << "the identity area holds three bytes";
    ASSERT_EQ(transport.transfers.size(), 1u);
    EXPECT_EQ(transport.transfers[0].length, 4u);
    EXPECT_EQ(data[0], 0x03);
    EXPECT_EQ(data[2], 0x03);

    bus.capReply(vendor::EepromRequest, 1);
    length = 2;
    EXPECT_EQ(vendor::EEPROMRead(library, vendor::ProductWordAddress, length, data),
              result::Success);
    EXPECT_EQ(length, 1u);
}

TEST_F(LibraryTest, EepromReadRunningPastTheEndDeliversTheRest) {
    auto board = bus.plug();
    // 0x1FFF is the last address, so a read of 8 bytes from 0x1FFE delivers 2. A start beyond the
    // end, 0x2100, still succeeds and delivers none.
    board->setEepromByte(0x1FFF, 0x42);
    std::array<std::uint8_t, 8> data{};
    std::uint32_t length = 8;
    ASSERT_EQ(vendor::EEPROMRead(library, 0x1FFE, length, data), result::Success);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(data[1], 0x42);

    length = 8;
    EXPECT_EQ(vendor::EEPROMRead(library, 0x2100, length, data), result::Success);
    EXPECT_EQ(length, 0u);
}

TEST_F(LibraryTest, FailuresReachTheCallerWithNothingReceived) {
    auto board = bus.plug();
    std::array<std::uint8_t, 8> data{};
    std::uint32_t length = 0;

    bus.failRequest(vendor::EepromRequest, result::IoDeviceError);
    length = 2;
    EXPECT_EQ(vendor::EEPROMRead(library, 0, length, data), result::IoDeviceError);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(vendor::EEPROMWrite(library, 0, 1), result::IoDeviceError);
    bus.clearFaults();

    length = 2;
    EXPECT_EQ(library.GenericVendorRead(diOnly, 0x77, 0, 0, length, data), result::GeneralFailure)
        << "unknown requests stall";
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(library.GenericVendorWrite(diOnly, 0x77, 0, 0, {}), result::GeneralFailure);

    bus.unplug(board);
    length = 2;
    EXPECT_EQ(vendor::EEPROMRead(library, 0, length, data), result::DeviceNotConnected)
        << "a board unplugged after enumeration is gone";
}

TEST_F(LibraryTest, EepromByteRoundTripsWithTheAddressInValueAndIndex) {
    auto board = plugEnumerated();
    ASSERT_EQ(vendor::EEPROMWrite(library, 0x1E05, 0x5C), result::Success);
    EXPECT_EQ(board->eepromByte(0x1E05), 0x5C);

    std::array<std::uint8_t, 1> data{};
    std::uint32_t length = 1;
    ASSERT_EQ(vendor::EEPROMRead(library, 0x1E05, length, data), result::Success);
    EXPECT_EQ(data[0], 0x5C);

    ASSERT_EQ(transport.transfers.size(), 2u);
    for (const Transfer& t : transport.transfers) {
        EXPECT_EQ(t.setup.request, 0xA2);
        EXPECT_EQ(t.setup.value, 0x1E05);
        EXPECT_EQ(t.setup.index, 0x1E05);
        EXPECT_EQ(t.length, 1u);
    }
    EXPECT_FALSE(transport.transfers[0].in);
    EXPECT_EQ(transport.transfers[0].sent, std::vector<std::uint8_t>{0x5C});
    EXPECT_TRUE(transport.transfers[1].in);
}

TEST_F(LibraryTest, LengthPrefixedTableReadsLengthThenWholeTable) {
    const struct {
        std::uint8_t lengthByte;
        std::uint32_t tableLength;
        std::uint32_t received;
        std::size_t transfers;
    } cases[] = {{0xFF, 0, 0, 1}, {0x00, 0, 0, 1}, {0x03, 3, 4, 2}, {0xFE, 254, 255, 2}};
    auto board = plugEnumerated();
    for (std::uint16_t n = 1; n < 256; ++n) {
        board->setEepromByte(vendor::DefTableAddress + n, static_cast<std::uint8_t>(n));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lengthByte);
        board->setEepromByte(vendor::DefTableAddress, c.lengthByte);
        transport.transfers.clear();
        vendor::TableBuffer table{};
        const vendor::TableRead read =
            vendor::ReadLengthPrefixed(library, vendor::StoredDefTableRead, table);
        EXPECT_EQ(read.code, result::Success);
        EXPECT_EQ(read.tableLength, c.tableLength);
        EXPECT_EQ(read.received, c.received);
        ASSERT_EQ(transport.transfers.size(), c.transfers);
        EXPECT_EQ(transport.transfers[0].length, 1u);
        if (c.transfers == 2) {
            EXPECT_EQ(transport.transfers[1].length, c.tableLength + 1);
            EXPECT_EQ(transport.transfers[1].setup.value, vendor::DefTableAddress);
            EXPECT_EQ(table[0], c.lengthByte);
            EXPECT_EQ(table[c.tableLength], c.tableLength);
        }
    }
}

TEST_F(LibraryTest, LengthPrefixedTableStopsAtAFailedOrEmptyLengthRead) {
    auto board = plugEnumerated();
    board->setEepromByte(vendor::DefTableAddress, 0x05);

    bus.failRequest(vendor::EepromRequest, result::IoDeviceError);
    vendor::TableBuffer table{};
    vendor::TableRead read = vendor::ReadLengthPrefixed(library, vendor::StoredDefTableRead, table);
    EXPECT_EQ(read.code, result::IoDeviceError);
    EXPECT_EQ(read.tableLength, 0u);
    EXPECT_EQ(transport.transfers.size(), 1u);

    bus.clearFaults();
    bus.capReply(vendor::EepromRequest, 0);
    transport.transfers.clear();
    read = vendor::ReadLengthPrefixed(library, vendor::StoredDefTableRead, table);
    EXPECT_EQ(read.code, result::Success);
    EXPECT_EQ(read.tableLength, 0u) << "no byte came, so the table is empty";
    EXPECT_EQ(transport.transfers.size(), 1u);
}

TEST_F(LibraryTest, DioReadAllReadsTheBoardsDioBytesAtMostTheBuffer) {
    auto board = bus.plug(MakeBoard(1, "DIO", 4, 0));
    const std::uint8_t inputs[] = {0x12, 0x34, 0x56, 0x78};
    board->setDioInputs(inputs);

    // The buffer is larger than the board's 4 bytes. The fill value 0xEE in the fifth place shows
    // that nothing was written there.
    std::array<std::uint8_t, 81> data;
    data.fill(0xEE);
    ASSERT_EQ(library.DIO_ReadAll(diOnly, data), result::Success);
    EXPECT_EQ(std::vector(data.begin(), data.begin() + 5),
              (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78, 0xEE}));
    EXPECT_EQ(transport.transfers.back().setup.request, vendor::DioRequest);
    EXPECT_EQ(transport.transfers.back().length, 4u);

    std::array<std::uint8_t, 2> small{};
    ASSERT_EQ(library.DIO_ReadAll(diOnly, small), result::Success);
    EXPECT_EQ(transport.transfers.back().length, 2u);

    // Here a short reply does count as a failure: 3 bytes came where the board has 4.
    // GenericVendorRead, in contrast, succeeds and reports the smaller length.
    bus.capReply(vendor::DioRequest, 3);
    EXPECT_EQ(library.DIO_ReadAll(diOnly, data), result::GeneralFailure);
}

TEST_F(LibraryTest, CounterReadAllDecodesLittleEndianCountsAndZeroesTheRest) {
    bus.plug(MakeBoard(1, "CTR", 0, 1));
    transport.answer(vendor::CounterReadAllRequest, {0x34, 0x12, 0xCD, 0xAB, 0x01, 0x00});

    // One block has three counters of two bytes each, so 6 bytes are read and fill three readings:
    // 0x34, 0x12 gives 0x1234. The fill with 0xFFFF makes visible that the other twelve are set to
    // 0.
    std::array<std::uint16_t, 15> readings;
    readings.fill(0xFFFF);
    ASSERT_EQ(library.CTR_8254ReadAll(diOnly, readings), result::Success);
    EXPECT_EQ(readings[0], 0x1234);
    EXPECT_EQ(readings[1], 0xABCD);
    EXPECT_EQ(readings[2], 0x0001);
    EXPECT_TRUE(std::all_of(readings.begin() + 3, readings.end(), [](auto r) { return r == 0; }));
    EXPECT_EQ(transport.transfers.back().length, 6u);

    std::array<std::uint16_t, 2> two{};
    ASSERT_EQ(library.CTR_8254ReadAll(diOnly, two), result::Success);
    EXPECT_EQ(transport.transfers.back().length, 4u);
}

TEST_F(LibraryTest, CounterReadAllFailureLeavesReadingsZero) {
    bus.plug(MakeBoard(1, "CTR", 0, 1));
    bus.failRequest(vendor::CounterReadAllRequest, result::Timeout);
    std::array<std::uint16_t, 15> readings;
    // The old values must go even when the read fails, so that a caller does not mistake them for
    // new counts.
    readings.fill(0xFFFF);
    EXPECT_EQ(library.CTR_8254ReadAll(diOnly, readings), result::Timeout);
    EXPECT_TRUE(std::all_of(readings.begin(), readings.end(), [](auto r) { return r == 0; }));
}

TEST_F(LibraryTest, CounterModeCallsCarryBlockCounterAndControlWord) {
    bus.plug(MakeBoard(1, "CTR", 0, 2));
    transport.answer(vendor::CounterModeLoadRequest, {});
    transport.answer(vendor::CounterModeRequest, {});

    ASSERT_EQ(library.CTR_8254ModeLoad(diOnly, 1, 2, 0xB4, 0x1234), result::Success);
    const Transfer load = transport.transfers.back();
    EXPECT_FALSE(load.in);
    EXPECT_EQ(load.setup.request, vendor::CounterModeLoadRequest);
    EXPECT_EQ(load.setup.value, 1);
    // The control word is the high byte of index and the counter the low byte: 0xB4 and 2 give
    // 0xB402. The block goes into value and the load value into the data, low byte first.
    EXPECT_EQ(load.setup.index, 0xB402);
    EXPECT_EQ(load.sent, (std::vector<std::uint8_t>{0x34, 0x12}));

    ASSERT_EQ(library.CTR_8254Mode(diOnly, 0, 1, 0x76), result::Success);
    const Transfer mode = transport.transfers.back();
    EXPECT_EQ(mode.setup.request, vendor::CounterModeRequest);
    EXPECT_EQ(mode.setup.value, 0);
    EXPECT_EQ(mode.setup.index, 0x7601);
    EXPECT_TRUE(mode.sent.empty());
}

TEST_F(LibraryTest, CounterCallsRefuseBadIndicesUnsent) {
    plugEnumerated(MakeBoard(1, "CTR", 0, 2));
    double hz = 100.0;
    double negative = -1.0;
    double notANumber = std::numeric_limits<double>::quiet_NaN();
    const ResultCode codes[] = {
        library.CTR_8254ModeLoad(diOnly, 2, 0, 0x30, 1),
        library.CTR_8254ModeLoad(diOnly, 0, 3, 0x30, 1),
        library.CTR_8254Mode(diOnly, 2, 0, 0x30),
        library.CTR_8254Mode(diOnly, 0, 3, 0x30),
        library.CTR_StartOutputFreq(diOnly, 2, hz),
        library.CTR_StartOutputFreq(diOnly, 0, negative),
        library.CTR_StartOutputFreq(diOnly, 0, notANumber),
    };
    for (std::size_t n = 0; n < std::size(codes); ++n) {
        EXPECT_EQ(codes[n], result::InvalidParameter) << "case " << n;
    }
    EXPECT_TRUE(transport.transfers.empty());
    EXPECT_EQ(hz, 100.0);
}

TEST_F(LibraryTest, OutputFrequencyIsSentInMillihertzAndReadBack) {
    plugEnumerated(MakeBoard(1, "CTR", 0, 1));
    // 999.000 Hz actually set.
    transport.answer(vendor::CounterOutputFrequencyRequest,
                     {0x58, 0x3E, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00});
    double hz = 1000.5;
    ASSERT_EQ(library.CTR_StartOutputFreq(diOnly, 0, hz), result::Success);
    EXPECT_EQ(hz, 999.0);
    ASSERT_EQ(transport.transfers.size(), 2u);
    EXPECT_FALSE(transport.transfers[0].in);
    EXPECT_EQ(transport.transfers[0].sent,
              (std::vector<std::uint8_t>{0x34, 0x44, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(transport.transfers[1].in);
    EXPECT_EQ(transport.transfers[1].length, 8u);

    transport.answer(vendor::CounterOutputFrequencyRequest, {0x01, 0x02});
    hz = 50.0;
    EXPECT_EQ(library.CTR_StartOutputFreq(diOnly, 0, hz), result::GeneralFailure);
    EXPECT_EQ(hz, 50.0) << "a short reply sets nothing";
}

namespace {

// A bus whose one board claims to have delivered far more than it was given room for.
class OverclaimingTransport final : public UsbTransport {
public:
    std::vector<BoardDescription> findBoards() override {
        return {BoardDescription{0x1234, "BIG", 0xFFFFFFFFu, 0xFFFFFFFFu}};
    }
    std::uint64_t busChanges() override { return 0; }
    ResultCode controlIn(std::size_t, const ControlSetup&, std::span<std::uint8_t> data,
                         std::uint32_t& received) override {
        std::fill(data.begin(), data.end(), std::uint8_t{0xAB});
        received = 0xFFFFFFFFu;
        return result::Success;
    }
    ResultCode controlOut(std::size_t, const ControlSetup&,
                          std::span<const std::uint8_t>) override {
        return result::Success;
    }
};

} // namespace

TEST(LibraryOverBadBoard, CountsFromTheBoardNeverReachPastTheCallersBuffers) {
    OverclaimingTransport transport;
    TransportDeviceLibrary library(transport);

    std::array<std::uint8_t, 4> bytes{};
    // Asks for 3 of the 4 bytes, so the last one stays 0. The claimed count is cut to 3 as well.
    std::uint32_t length = 3;
    EXPECT_EQ(library.GenericVendorRead(diOnly, 0x01, 0, 0, length, bytes), result::Success);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(bytes[3], 0) << "the byte beyond the length asked for was written";

    std::array<std::uint8_t, 81> dio{};
    library.DIO_ReadAll(diOnly, dio);
    std::array<std::uint16_t, 15> readings{};
    library.CTR_8254ReadAll(diOnly, readings);
    EXPECT_EQ(readings[14], 0xABAB);

    std::array<char, 2> name{};
    std::uint32_t nameLength = 255;
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, &nameLength, name, nullptr, nullptr),
              result::Success);
    EXPECT_EQ(nameLength, 2u);
}

TEST_F(LibraryTest, PnpDescriptorCarriesTheBoardsDioBytesAndCounterBlocks) {
    bus.plug(MakeBoard(1, "PNP", 6, 2));
    vendor::TableBuffer table{};
    const vendor::TableRead read =
        vendor::ReadLengthPrefixed(library, vendor::PnpDescriptorRead, table);
    ASSERT_EQ(read.code, result::Success);
    EXPECT_EQ(read.tableLength, 13u);
    EXPECT_EQ(read.received, 14u);
    // The length byte is byte 0 and not counted in the 13, which is why 14 bytes are received and
    // the fields start at byte 1.
    EXPECT_EQ(table[5], 6) << "DIOBytes";
    EXPECT_EQ(table[6], 2) << "CTRBlocks";
}

namespace {

// A bus with one board that is there but cannot be opened, as without the access rights.
class LockedBoardTransport final : public UsbTransport {
public:
    std::vector<BoardDescription> findBoards() override {
        BoardDescription board{0x0ABC, "", 0, 0};
        board.openResult = result::AccessDenied;
        return {board};
    }
    std::uint64_t busChanges() override { return 0; }
    ResultCode controlIn(std::size_t, const ControlSetup&, std::span<std::uint8_t>,
                         std::uint32_t& received) override {
        received = 0;
        ++transfers;
        return result::AccessDenied;
    }
    ResultCode controlOut(std::size_t, const ControlSetup&,
                          std::span<const std::uint8_t>) override {
        ++transfers;
        return result::AccessDenied;
    }
    int transfers = 0;
};

} // namespace

TEST(LibraryOverLockedBoard, BoardThatCannotBeOpenedIsCountedButDoesNotAnswer) {
    LockedBoardTransport transport;
    TransportDeviceLibrary library(transport);
    EXPECT_EQ(library.GetDevices(), 1u);
    std::uint32_t productId = 0;
    // The board's own error comes back and not DeviceNotConnected, since there is a board;
    // productId is left as it was.
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, &productId, nullptr, {}, nullptr, nullptr),
              result::AccessDenied);
    EXPECT_EQ(productId, 0u);
    std::array<std::uint8_t, 1> data{};
    std::uint32_t length = 1;
    EXPECT_EQ(vendor::EEPROMRead(library, 0, length, data), result::AccessDenied);
    EXPECT_EQ(transport.transfers, 0) << "refused before reaching the bus";
}

TEST(BoardSetNotices, TheObserverHearsOfBoardsThatComeGoOrStopAndStartAnswering) {
    sim::SimulatedBus bus;
    auto now = std::chrono::steady_clock::now();
    TransportDeviceLibrary library(bus, [&] { return now; });
    int notices = 0;
    BusFactsOf(library)->onBoardSetChange([&] { ++notices; });
    std::array<std::uint8_t, 1> data{};
    std::uint32_t length = 0;
    const auto read = [&] {
        length = 1;
        return vendor::EEPROMRead(library, 0, length, data);
    };

    auto board = bus.plug();
    EXPECT_EQ(library.GetDevices(), 1u);
    EXPECT_EQ(notices, 0) << "GetDevices answers with the boards: its caller knows";
    EXPECT_EQ(read(), result::Success);
    EXPECT_EQ(notices, 0);

    bus.unplug(board);
    EXPECT_EQ(read(), result::DeviceNotConnected);
    EXPECT_EQ(notices, 1) << "gone";
    bus.plug(board);
    EXPECT_EQ(read(), result::Success);
    EXPECT_EQ(notices, 2) << "back";
    bus.unplugAfter(board, 0);
    bus.plug(MakeBoard(2, "OTHER", 1, 0));
    EXPECT_EQ(read(), result::Success);
    EXPECT_EQ(notices, 3) << "another in its place, between two calls";

    bus.failRequest(vendor::EepromRequest, result::Timeout);
    EXPECT_EQ(read(), result::Timeout);
    EXPECT_EQ(read(), result::Timeout);
    EXPECT_EQ(notices, 4) << "stopped answering, once";
    bus.clearFaults();
    now += TransportDeviceLibrary::FirstPause;
    EXPECT_EQ(read(), result::Success);
    EXPECT_EQ(notices, 5) << "answers again";

    BusFactsOf(library)->onBoardSetChange({});
    bus.plug();
    library.ClearDevices();
    EXPECT_EQ(read(), result::Busy);
    EXPECT_EQ(notices, 5) << "no observer any more";
}

namespace {

// One board whose descriptor read failed while it was enumerated; it answers now.
class UncountedBoardTransport final : public UsbTransport {
public:
    std::vector<BoardDescription> findBoards() override {
        BoardDescription board{0x0ABC, "UNCOUNTED", 0, 0};
        board.countsKnown = false;
        return {board};
    }
    std::uint64_t busChanges() override { return 0; }
    ResultCode controlIn(std::size_t, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received) override {
        ++reads;
        received = 0;
        if (setup.request != vendor::PnpRequest || failure != result::Success) {
            return failure;
        }
        const std::uint8_t descriptor[] = {13, 1, 0, 0, 0, 7, 3, 0, 0, 0, 0, 0, 0, 0};
        received = static_cast<std::uint32_t>(std::min(data.size(), sizeof descriptor));
        std::copy_n(descriptor, received, data.begin());
        return result::Success;
    }
    ResultCode controlOut(std::size_t, const ControlSetup&,
                          std::span<const std::uint8_t>) override {
        return result::Success;
    }
    ResultCode failure = result::IoDeviceError;
    int reads = 0;
};

} // namespace

TEST(LibraryOverUncountedBoard, CountsAreReadAgainWhileTheyAreUnknown) {
    UncountedBoardTransport transport;
    TransportDeviceLibrary library(transport);
    std::uint32_t dio = 99, blocks = 99;
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, &dio, &blocks),
              result::IoDeviceError)
        << "unknown counts are not given as 0";
    EXPECT_EQ(transport.reads, 2) << "once while enumerating, once more when asked";

    transport.failure = result::Success;
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, &dio, &blocks),
              result::Success);
    EXPECT_EQ(dio, 7u);
    EXPECT_EQ(blocks, 3u);
    const int readsWhenKnown = transport.reads;
    EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, &dio, &blocks),
              result::Success);
    EXPECT_EQ(transport.reads, readsWhenKnown) << "known counts are not read again";

    // A board that refuses the descriptor (it stalls) has none: counts of 0, known.
    UncountedBoardTransport refusing;
    refusing.failure = result::GeneralFailure;
    TransportDeviceLibrary refusingLibrary(refusing);
    EXPECT_EQ(refusingLibrary.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, &dio, &blocks),
              result::Success);
    EXPECT_EQ(dio, 0u);
    EXPECT_EQ(blocks, 0u);
}

namespace {

// Boards that never answer, as the libusb transport meets them: enumerating asks each one
// and waits out its time-out, and so does every transfer. It counts any use of it while an
// enumeration runs, which the library must not make.
class HungBoardsTransport final : public UsbTransport {
public:
    HungBoardsTransport(int boards, std::chrono::milliseconds timeOut)
        : boards_(boards), timeOut_(timeOut) {}

    std::vector<BoardDescription> findBoards() override {
        overlaps += enumerating_.exchange(true);
        std::vector<BoardDescription> found;
        for (int board = 0; board < boards_; ++board) {
            std::this_thread::sleep_for(timeOut_);
            BoardDescription hung{0x0ABC, "HUNG", 1, 1};
            hung.openResult = result::Timeout;
            found.push_back(hung);
        }
        ++enumerations;
        enumerating_ = false;
        return found;
    }
    std::uint64_t busChanges() override {
        overlaps += enumerating_.load();
        return 0;
    }
    ResultCode controlIn(std::size_t, const ControlSetup&, std::span<std::uint8_t>,
                         std::uint32_t& received) override {
        received = 0;
        return transfer();
    }
    ResultCode controlOut(std::size_t, const ControlSetup&,
                          std::span<const std::uint8_t>) override {
        return transfer();
    }

    std::atomic<int> enumerations{0}, transfers{0}, overlaps{0};

private:
    ResultCode transfer() {
        overlaps += enumerating_.load();
        ++transfers;
        std::this_thread::sleep_for(timeOut_);
        return result::Timeout;
    }

    const int boards_;
    const std::chrono::milliseconds timeOut_;
    std::atomic<bool> enumerating_{false};
};

} // namespace

// However many boards hang, a call waits about one time-out at most: the enumeration that
// asks them all does not hold up the caller for each of them.
TEST(HungBoards, NoCallWaitsMuchLongerThanOneTimeOutHoweverManyHang) {
    using namespace std::chrono_literals;
    constexpr auto timeOut = 700ms;
    for (const int boards : {1, 3}) {
        SCOPED_TRACE(std::to_string(boards) + " hung");
        HungBoardsTransport transport(boards, timeOut);
        std::chrono::steady_clock::duration longest{};
        {
            TransportDeviceLibrary library(transport);
            // As the window's detection asks, a call every 100 ms, for as long as three
            // enumerations of every board would take.
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < 3 * boards * timeOut) {
                const auto before = std::chrono::steady_clock::now();
                const ResultCode code =
                    library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr);
                longest = std::max(longest, std::chrono::steady_clock::now() - before);
                EXPECT_TRUE(code == result::Timeout || code == result::Busy) << code;
                std::this_thread::sleep_for(100ms);
            }
        }
        EXPECT_GE(transport.enumerations, 1) << "the boards were asked";
        EXPECT_EQ(transport.overlaps, 0) << "the transport was used while it enumerated";
        EXPECT_LT(longest, TransportDeviceLibrary::LongestEnumerationWait + 200ms)
            << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
    }
}

namespace {

// One board, noting the thread each enumeration ran on.
class ThreadNotingTransport final : public UsbTransport {
public:
    explicit ThreadNotingTransport(bool neverWait) : neverWait_(neverWait) {}

    bool transfersNeverWait() const override { return neverWait_; }
    std::vector<BoardDescription> findBoards() override {
        enumeratedOn = std::this_thread::get_id();
        return {BoardDescription{0x0ABC, "QUICK", 1, 1}};
    }
    std::uint64_t busChanges() override { return 0; }
    ResultCode controlIn(std::size_t, const ControlSetup&, std::span<std::uint8_t>,
                         std::uint32_t& received) override {
        received = 0;
        return result::Success;
    }
    ResultCode controlOut(std::size_t, const ControlSetup&,
                          std::span<const std::uint8_t>) override {
        return result::Success;
    }

    std::thread::id enumeratedOn;

private:
    const bool neverWait_;
};

} // namespace

// A bus whose transfers never wait cannot hang the caller, so it is enumerated on the caller's
// thread; one that may wait is enumerated on a thread of its own.
TEST(EnumerationThread, OnlyABusThatMayWaitIsEnumeratedOffTheCallersThread) {
    for (const bool neverWait : {true, false}) {
        SCOPED_TRACE(neverWait ? "never waits" : "may wait");
        ThreadNotingTransport transport(neverWait);
        TransportDeviceLibrary library(transport);
        EXPECT_EQ(library.QueryDeviceInfo(diOnly, nullptr, nullptr, {}, nullptr, nullptr),
                  result::Success);
        ASSERT_NE(transport.enumeratedOn, std::thread::id{}) << "the board was found";
        EXPECT_EQ(transport.enumeratedOn == std::this_thread::get_id(), neverWait);
    }
}
