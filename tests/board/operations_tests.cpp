#include "RecordingLibrary.h"

#include "board/BoardOperations.h"
#include "device/ResultCodes.h"
#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/sim/SimulatedBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

using namespace device;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The fields of a call that say what went over the wire.
struct Sent {
    std::string function;
    std::uint8_t request;
    std::uint16_t value, index;
    std::uint32_t length;
    Bytes data;
    bool operator==(const Sent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Sent& s) {
    out << s.function << " " << int(s.request) << " " << s.value << " " << s.index << " "
        << s.length << " [";
    for (const auto b : s.data)
        out << " " << int(b);
    return out << " ]";
}

std::vector<Sent> SentBy(const RecordingLibrary& library) {
    std::vector<Sent> sent;
    for (const auto& c : library.calls)
        sent.push_back({c.function, c.request, c.value, c.index, c.length, c.data});
    return sent;
}

Sent Write(std::uint8_t request, std::uint16_t value, std::uint16_t index, Bytes data) {
    const auto length = static_cast<std::uint32_t>(data.size());
    return {"GenericVendorWrite", request, value, index, length, std::move(data)};
}
Sent ReadOf(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint32_t length) {
    return {"GenericVendorRead", request, value, index, length, {}};
}

} // namespace

TEST(BoardOperationsTest, EachWriteSendsExactlyItsRequest) {
    config::PwmTable pwm{};
    std::iota(pwm.begin(), pwm.end(), std::uint8_t{1});
    config::MapTable map{};
    std::iota(map.begin(), map.end(), std::uint8_t{0x40});
    const Bytes image{0x4F, 0xFB, 0x3C, 0x00};
    const struct {
        const char* operation;
        std::function<ResultCode(DeviceLibrary&)> run;
        Sent sent;
    } cases[] = {
        {"DEF image", [&](auto& l) { return board::WriteDefImage(l, image); },
         Write(0x3C, 0, 0x23, image)},
        {"WDG image", [&](auto& l) { return board::WriteWdgImage(l, image); },
         Write(0x3C, 0, 0x41, image)},
        {"setup into EEPROM", [](auto& l) { return board::WriteSetupIntoEeprom(l); },
         Write(0x3C, vendor::EepromCommandGuard, 0x10, {})},
        {"factory defaults", [](auto& l) { return board::RestoreFactoryDefaults(l); },
         Write(0x3C, vendor::EepromCommandGuard, 0x11, {})},
        {"LATCH", [](auto& l) { return board::ConfigureLatch(l, {0x1F}); },
         Write(0x3C, 0, 0x61, {0x1F})},
        {"DEB",
         [](auto& l) {
             return board::ConfigureDeb(l, {0x0A, 0x10});
         },
         Write(0x3C, 0, 0x51, {0x0A, 0x10})},
        {"global tick in wValue, no data", [](auto& l) { return board::SetGlobalTick(l, 0xFB4F); },
         Write(0x3C, 0xFB4F, 0x8001, {})},
        {"PWM tick", [](auto& l) { return board::SetPwmTick(l, {0xC8}); },
         Write(0x3C, 0, 0x73, {0xC8})},
        {"MAP tick", [](auto& l) { return board::SetMapTick(l, {0x2C}); },
         Write(0x3C, 0, 0x83, {0x2C})},
        {"PWM table", [&](auto& l) { return board::ConfigurePwm(l, pwm); },
         Write(0x3C, 0, 0x71, Bytes(pwm.begin(), pwm.end()))},
        {"MAP table", [&](auto& l) { return board::ConfigureMap(l, map); },
         Write(0x3C, 0, 0x81, Bytes(map.begin(), map.end()))},
        {"EEPROM byte, the address twice",
         [](auto& l) { return board::WriteEepromByte(l, 0x10, 0x3C); },
         Write(0xA2, 0x10, 0x10, {0x3C})},
        {"any vendor write",
         [](auto& l) {
             return board::VendorWrite(l, {0x2E, 1, 1}, Bytes{1, 2, 0xA0});
         },
         Write(0x2E, 1, 1, {1, 2, 0xA0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        RecordingLibrary library;
        EXPECT_EQ(c.run(library), result::Success);
        EXPECT_EQ(SentBy(library), std::vector<Sent>{c.sent});

        RecordingLibrary failing;
        failing.fail(c.sent.request, result::GeneralFailure);
        EXPECT_EQ(c.run(failing), result::GeneralFailure) << "the library's code comes back";
    }
}

TEST(BoardOperationsTest, TablesAreReadLengthFirstAndTellAShortReply) {
    const struct {
        const char* situation;
        Bytes reply;
        std::vector<Sent> sent;
        std::uint32_t received;
        bool empty, cutShort;
    } cases[] = {
        {"whole",
         {3, 0xA, 0xB, 0xC},
         {ReadOf(0x3F, 0, 0, 1), ReadOf(0x3F, 0, 0, 4)},
         4,
         false,
         false},
        {"erased length byte", {0xFF, 1, 2}, {ReadOf(0x3F, 0, 0, 1)}, 0, true, false},
        {"length byte 0", {0}, {ReadOf(0x3F, 0, 0, 1)}, 0, true, false},
        {"no byte at all", {}, {ReadOf(0x3F, 0, 0, 1)}, 0, true, false},
        {"fewer than announced",
         {5, 1, 2},
         {ReadOf(0x3F, 0, 0, 1), ReadOf(0x3F, 0, 0, 6)},
         3,
         false,
         true},
        {"longest",
         Bytes(255, 0xFE),
         {ReadOf(0x3F, 0, 0, 1), ReadOf(0x3F, 0, 0, 255)},
         255,
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        RecordingLibrary library;
        library.reply(vendor::PnpRequest, c.reply);
        const board::DescriptorReply reply = board::ReadDescriptor(library);
        EXPECT_EQ(SentBy(library), c.sent);
        EXPECT_EQ(reply.table.code(), result::Success);
        EXPECT_EQ(reply.table.read.received, c.received);
        EXPECT_EQ(reply.table.empty(), c.empty);
        EXPECT_EQ(reply.table.cutShort(), c.cutShort);
        EXPECT_EQ(reply.valid(), !c.empty);
        for (std::size_t n = c.received; n < reply.table.bytes.size(); ++n)
            ASSERT_EQ(reply.table.bytes[n], 0) << "bytes that did not arrive read as 0: " << n;
    }
}

TEST(BoardOperationsTest, DescriptorAndDefRecordKeepTheirFields) {
    RecordingLibrary library;
    library.reply(vendor::PnpRequest, {13, 5, 2, 1, 4, 12, 2, 3, 0xFF, 1, 8, 32, 31, 30});
    library.reply(vendor::DefRequest, {4, 1, 0x4F, 0xFB, 0x3C});
    const board::DescriptorReply pnp = board::ReadDescriptor(library);
    ASSERT_TRUE(pnp.valid());
    EXPECT_EQ(pnp.descriptor.RevMinor, 5);
    EXPECT_EQ(pnp.descriptor.DIOBytes, 12);
    EXPECT_EQ(pnp.descriptor.CTRBlocks, 2);
    EXPECT_EQ(pnp.descriptor.MAPMaxDstIdx, 30);

    library.calls.clear();
    const board::TableReply def = board::ReadDefRecord(library);
    EXPECT_EQ(SentBy(library), (std::vector<Sent>{ReadOf(0x3C, 0, 0, 1), ReadOf(0x3C, 0, 0, 5)}));
    EXPECT_EQ(Bytes(def.bytes.begin(), def.bytes.begin() + 6), (Bytes{4, 1, 0x4F, 0xFB, 0x3C, 0}));
}

TEST(BoardOperationsTest, AFailedTableReadStopsWithItsCode) {
    RecordingLibrary library;
    library.fail(vendor::DefRequest, result::Timeout);
    const board::TableReply reply = board::ReadDefRecord(library);
    EXPECT_EQ(reply.code(), result::Timeout);
    EXPECT_FALSE(reply.empty());
    EXPECT_FALSE(reply.cutShort());
    EXPECT_EQ(library.calls.size(), 1u) << "no second read after a failed length read";
}

TEST(BoardOperationsTest, EepromTablesAreDumpedFromTheirPlaces) {
    RecordingLibrary library;
    Bytes stored(40);
    std::iota(stored.begin(), stored.end(), std::uint8_t{0x10});
    library.reply(vendor::EepromRequest, stored);

    const board::TableDump user = board::DumpEepromTable(library, board::EepromTable::User);
    EXPECT_EQ(SentBy(library), std::vector<Sent>{ReadOf(0xA2, 0x1E00, 0x1E00, 32)});
    EXPECT_EQ(user.address, 0x1E00);
    EXPECT_EQ(user.readLength, 32u);
    EXPECT_EQ(user.received, Bytes(stored.begin(), stored.begin() + 32));

    library.calls.clear();
    const board::TableDump def = board::DumpEepromTable(library, board::EepromTable::Def);
    EXPECT_EQ(SentBy(library), (std::vector<Sent>{ReadOf(0xA2, 0x1F00, 0x1F00, 1),
                                                  ReadOf(0xA2, 0x1F00, 0x1F00, 17)}));
    EXPECT_EQ(def.readLength, 17u) << "the length byte 0x10 and the bytes it counts";
    EXPECT_EQ(def.received, Bytes(stored.begin(), stored.begin() + 17));

    // A library that reports more bytes read than were asked: the rest were never read.
    library.overstatedReadLength = 256;
    EXPECT_EQ(board::DumpEepromTable(library, board::EepromTable::Def).received,
              Bytes(stored.begin(), stored.begin() + 17));
    EXPECT_EQ(board::DumpEepromTable(library, board::EepromTable::User).received.size(), 32u);
    library.overstatedReadLength = 0;

    library.reply(vendor::EepromRequest, {0xFF});
    EXPECT_EQ(board::DumpEepromTable(library, board::EepromTable::Def).readLength, 0u);

    library.fail(vendor::EepromRequest, result::Timeout);
    const board::TableDump failed = board::DumpEepromTable(library, board::EepromTable::User);
    EXPECT_EQ(failed.code, result::Timeout);
    EXPECT_TRUE(failed.received.empty());
}

TEST(BoardOperationsTest, ReadsGiveWhatArrivedAndNothingAfterAFailure) {
    RecordingLibrary library;
    library.reply(0x2E, {1, 2, 3});
    board::ReceivedBytes reply = board::VendorRead(library, {0x2E, 0x0102, 0x0304}, 8);
    EXPECT_EQ(SentBy(library), std::vector<Sent>{ReadOf(0x2E, 0x0102, 0x0304, 8)});
    EXPECT_EQ(reply.bytes, (Bytes{1, 2, 3}));

    library.reply(vendor::EepromRequest, {0x3C, 0x12});
    EXPECT_EQ(board::ReadEeprom(library, 0x1FFF, 4).bytes, (Bytes{0x3C, 0x12}));
    EXPECT_EQ(board::ReadEepromByte(library, 0x1FFF).value, 0x3C);

    library.fail(0x2E, result::GeneralFailure);
    reply = board::VendorRead(library, {0x2E, 0, 0}, 8);
    EXPECT_EQ(reply.code, result::GeneralFailure);
    EXPECT_TRUE(reply.bytes.empty());
    library.fail(vendor::EepromRequest, result::Timeout);
    const board::EepromByte byte = board::ReadEepromByte(library, 3);
    EXPECT_EQ(byte.code, result::Timeout);
    EXPECT_EQ(byte.value, 0) << "Read Byte shows 00 after a failed read";
}

TEST(BoardOperationsTest, VerifiedEepromWriteFindsTheFirstByteThatDiffers) {
    sim::SimulatedBus bus;
    bus.plug();
    TransportDeviceLibrary library(bus);
    const Bytes bytes{1, 2, 3, 4};
    board::VerifiedWrite outcome = board::WriteEepromVerified(library, 0x0100, bytes);
    EXPECT_TRUE(outcome.verified());
    EXPECT_EQ(outcome.written, 4u);
    EXPECT_EQ(board::ReadEeprom(library, 0x0100, 4).bytes, bytes);

    // A board whose third byte reads back otherwise.
    RecordingLibrary stubborn;
    stubborn.reply(vendor::EepromRequest, {1, 2, 9, 4});
    outcome = board::WriteEepromVerified(stubborn, 0x0100, bytes);
    EXPECT_EQ(outcome.code, result::Success);
    ASSERT_TRUE(outcome.firstDifference);
    EXPECT_EQ(*outcome.firstDifference, 0x0102u);
    const auto writes = stubborn.callsOf("GenericVendorWrite");
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[3].value, 0x0103);
    EXPECT_EQ(writes[3].index, 0x0103);

    RecordingLibrary shortReply;
    shortReply.reply(vendor::EepromRequest, {1, 2});
    EXPECT_EQ(board::WriteEepromVerified(shortReply, 0, bytes).firstDifference, 2u)
        << "a byte that does not come back differs";

    RecordingLibrary failing;
    failing.fail(vendor::EepromRequest, result::Timeout);
    outcome = board::WriteEepromVerified(failing, 0, bytes);
    EXPECT_EQ(outcome.code, result::Timeout);
    EXPECT_EQ(outcome.written, 0u);
    EXPECT_EQ(failing.calls.size(), 1u) << "stops at the first failed write";

    RecordingLibrary wrapping;
    EXPECT_EQ(board::WriteEepromVerified(wrapping, 0xFFFE, bytes).code, result::InvalidParameter);
    EXPECT_TRUE(wrapping.calls.empty()) << "addresses past 0xFFFF are not written at 0";
}

TEST(BoardOperationsTest, MonitorReadsAskForTheirBuffers) {
    RecordingLibrary library;
    library.reply(vendor::LatchedInputsRequest, {1, 2, 3, 4, 5, 6});
    library.counterReadings = {0x1234, 0, 0xFFFF};
    Bytes latched(9, 0xEE), debounced(3);
    const board::Read read = board::ReadLatchedInputs(library, latched);
    EXPECT_EQ(read.received, 6u);
    board::ReadDebouncedInputs(library, debounced);
    Bytes dio(2);
    board::ReadDioInputs(library, dio);
    std::vector<std::uint16_t> readings(6, 0xEEEE);
    EXPECT_EQ(board::ReadCounters(library, readings), result::Success);
    EXPECT_EQ(readings, (std::vector<std::uint16_t>{0x1234, 0, 0xFFFF, 0, 0, 0}));
    EXPECT_EQ(SentBy(library), (std::vector<Sent>{ReadOf(0x14, 0, 0, 9),
                                                  ReadOf(0x15, 0, 0, 3),
                                                  {"DIO_ReadAll", 0, 0, 0, 2, {}},
                                                  {"CTR_8254ReadAll", 0, 0, 0, 6, {}}}));
}

TEST(BoardOperationsTest, CounterToolsPassTheControlWordAndTheActualFrequency) {
    RecordingLibrary library;
    EXPECT_EQ(board::LoadCounter(library, 1, 2, 3, 0xFFFF), result::Success);
    EXPECT_EQ(board::SetCounterMode(library, 0, 0, 2), result::Success);
    library.actualHz = 999.928;
    const board::OutputFrequency started = board::StartOutputFrequency(library, 1, 1000);
    EXPECT_EQ(started.actualHz, 999.928);
    ASSERT_EQ(library.calls.size(), 3u);
    EXPECT_EQ(library.calls[0].block, 1u);
    EXPECT_EQ(library.calls[0].counter, 2u);
    EXPECT_EQ(library.calls[0].controlWord, 0xB6u);
    EXPECT_EQ(library.calls[0].loadValue, 0xFFFFu);
    EXPECT_EQ(library.calls[1].controlWord, 0x34u);
    EXPECT_EQ(library.calls[2].hz, 1000);

    library.failFunction("CTR_StartOutputFreq", result::Timeout);
    const board::OutputFrequency failed = board::StartOutputFrequency(library, 0, 1000);
    EXPECT_EQ(failed.code, result::Timeout);
    EXPECT_EQ(failed.actualHz, 0);
}

TEST(BoardOperationsTest, PresetsStageTheirRequests) {
    RecordingLibrary library;
    library.reply(vendor::EepromRequest, {2});
    EXPECT_EQ(
        board::WatchdogPreset(library, true),
        (config::StagedRequest{"2E", "0001", "0001", "00 00 ", "5", config::SendButton::Write}));
    EXPECT_EQ(SentBy(library), std::vector<Sent>{ReadOf(0xA2, 0x1D80, 0x1D80, 1)});
    library.fail(vendor::EepromRequest, result::Timeout);
    EXPECT_EQ(board::WatchdogPreset(library, false),
              (config::StagedRequest{"2E", "0000", "0000", "", "3", config::SendButton::Write}));
    EXPECT_EQ(board::DioPreset(3), (config::StagedRequest{"10", "0000", "0000", "00 00 00 ", "3",
                                                          config::SendButton::Read}));
    EXPECT_EQ(board::DioConfigPreset(1), (config::StagedRequest{"12", "0000", "0000", "00 00 ", "2",
                                                                config::SendButton::Write}));
}
