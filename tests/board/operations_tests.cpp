/*
 * Checks the board operations from two sides: which requests reach the device library, and what
 * comes back to the caller on success, short replies, failures and refusals. Most tests script a
 * RecordingLibrary with replies or failures keyed by request, run an operation, and compare the
 * recorded calls through SentBy with Write and ReadOf values. The rest run the real
 * TransportDeviceLibrary over a simulated bus, where LimitedTransport notes transfer lengths.
 * RefusalOf turns a thrown board::Refused into text, so that a refusal can be compared and the
 * call list then shown to be empty. State lives inside each test, which is why calls or lengths
 * are cleared between steps.
 */
#include "RecordingLibrary.h"

#include "board/BoardOperations.h"
#include "device/ResultCodes.h"
#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/sim/SimulatedBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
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
    // Compares each field, so comparing two vectors of Sent checks the number, the order and the
    // payload of the calls at once.
    bool operator==(const Sent&) const = default;
};
// GoogleTest finds this operator by argument lookup when it prints a mismatch, so it must stay in
// the same namespace as Sent. Numbers come out in decimal: request 0x3C prints as 60.
std::ostream& operator<<(std::ostream& out, const Sent& s) {
    out << s.function << " " << int(s.request) << " " << s.value << " " << s.index << " "
        << s.length << " [";
    // Each byte goes through int because a uint8_t would be streamed as a character.
    for (const auto b : s.data)
        out << " " << int(b);
    return out << " ]";
}

// Copies the calls in the order they were made and leaves out block, counter, controlWord,
// loadValue and hz. Tests that care about those read library.calls directly.
std::vector<Sent> SentBy(const RecordingLibrary& library) {
    std::vector<Sent> sent;
    for (const auto& c : library.calls)
        sent.push_back({c.function, c.request, c.value, c.index, c.length, c.data});
    return sent;
}

// The expected length follows from the payload, so a write without data expects length 0.
Sent Write(std::uint8_t request, std::uint16_t value, std::uint16_t index, Bytes data) {
    // Taken while data still holds its bytes, since the return moves them out. The cast is needed
    // because braces reject an implicit narrowing from size_t.
    const auto length = static_cast<std::uint32_t>(data.size());
    return {"GenericVendorWrite", request, value, index, length, std::move(data)};
}
// The length is the one asked for, not what arrived, and the payload is empty because a read sends
// none.
Sent ReadOf(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint32_t length) {
    return {"GenericVendorRead", request, value, index, length, {}};
}

} // namespace

namespace {
// Taking a vector lets the table entries pass their values as a plain braced list, one value or
// several.
ResultCode Feature(DeviceLibrary& library, const config::FeatureCommand& command,
                   std::vector<std::uint32_t> values) {
    return board::SendFeatureCommand(library, command, values);
}
} // namespace

// Each operation runs twice, once against a library that succeeds and once against one that fails
// its request, so the wire format and the passing on of the result code are checked together.
TEST(BoardOperationsTest, EachWriteSendsExactlyItsRequest) {
    config::PwmTable pwm{};
    // Counting bytes differ from one another, so a swapped, dropped or repeated table byte shows
    // up in the comparison.
    std::iota(pwm.begin(), pwm.end(), std::uint8_t{1});
    config::MapTable map{};
    std::iota(map.begin(), map.end(), std::uint8_t{0x40});
    const Bytes image{0x4F, 0xFB, 0x3C, 0x00};
    const struct {
        const char* operation;
        // std::function lets lambdas of different types share one table; their auto& parameter
        // becomes DeviceLibrary&, so the operations run through the base interface.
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
        {"LATCH", [](auto& l) { return Feature(l, config::LatchCommand, {0x1F}); },
         Write(0x3C, 0, 0x61, {0x1F})},
        {"DEB",
         [](auto& l) {
             // The two values travel as two data bytes in the order given, while wValue stays 0.
             // The global tick below is the other form: its one value goes into wValue and the
             // data is empty.
             return Feature(l, config::DebCommand, {0x0A, 0x10});
         },
         Write(0x3C, 0, 0x51, {0x0A, 0x10})},
        {"global tick in wValue, no data",
         [](auto& l) { return Feature(l, config::GlobalTickCommand, {0xFB4F}); },
         Write(0x3C, 0xFB4F, 0x8001, {})},
        {"PWM tick", [](auto& l) { return Feature(l, config::PwmTickCommand, {0xC8}); },
         Write(0x3C, 0, 0x73, {0xC8})},
        {"MAP tick", [](auto& l) { return Feature(l, config::MapTickCommand, {0x2C}); },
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
             // The braces hold request, value and index in that order, the same order Write takes
             // them.
             return board::VendorWrite(l, {0x2E, 1, 1}, Bytes{1, 2, 0xA0});
         },
         Write(0x2E, 1, 1, {1, 2, 0xA0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        RecordingLibrary library;
        EXPECT_EQ(c.run(library), result::Success);
        // A one-element vector also demands that nothing else was called, so an added read or a
        // second write would fail here.
        EXPECT_EQ(SentBy(library), std::vector<Sent>{c.sent});

        RecordingLibrary failing;
        // The failure is tied to the request number the case expects, so the code comes back only
        // if the operation really sends that request.
        failing.fail(c.sent.request, result::GeneralFailure);
        EXPECT_EQ(c.run(failing), result::GeneralFailure) << "the library's code comes back";
    }
}

// A table read first asks for 1 byte, the length, and then for the whole table including that
// byte: length 3 leads to a read of 4, and 0xFE (254) to one of 255. A length of 0 or 0xFF means
// an empty table and ends after the first read.
TEST(BoardOperationsTest, TablesAreReadLengthFirstAndTellAShortReply) {
    const struct {
        const char* situation;
        Bytes reply;
        std::vector<Sent> sent;
        std::uint32_t received;
        // No case sets both: an empty table is a successful answer, a cut one is a failure.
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
        // Without its length byte a reply announces nothing: it is cut short, not empty.
        {"no byte at all", {}, {ReadOf(0x3F, 0, 0, 1)}, 0, false, true},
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
        // One scripted reply serves both reads. Each starts at its front and takes at most what it
        // asked for, so the first gets the length byte and the second gets that byte again with
        // the rest.
        library.reply(vendor::PnpRequest, c.reply);
        const board::DescriptorReply reply = board::ReadDescriptor(library);
        EXPECT_EQ(SentBy(library), c.sent);
        // A table cut short has failed with 38, decided here for every front end.
        EXPECT_EQ(reply.table.code(), c.cutShort ? result::ShortRead : result::Success);
        EXPECT_EQ(reply.table.read.received, c.received);
        EXPECT_EQ(reply.table.empty(), c.empty);
        EXPECT_EQ(reply.table.cutShort(), c.cutShort);
        // The descriptor's fields may be used only after a complete table, so valid() must be
        // false both for an empty one and for a cut one.
        EXPECT_EQ(reply.valid(), !c.empty && !c.cutShort);
        // The buffer has a fixed size, so stale bytes past received would look like data. For an
        // empty table received is 0, so even the length byte 0xFF must not be left at the front.
        for (std::size_t n = c.received; n < reply.table.bytes.size(); ++n)
            ASSERT_EQ(reply.table.bytes[n], 0) << "bytes that did not arrive read as 0: " << n;
    }
}

TEST(BoardOperationsTest, DescriptorAndDefRecordKeepTheirFields) {
    RecordingLibrary library;
    // The length byte 13 counts the bytes after it, 14 in all. The values 5, 12 and 30 each occur
    // once, so a field read from a shifted offset would not match.
    library.reply(vendor::PnpRequest, {13, 5, 2, 1, 4, 12, 2, 3, 0xFF, 1, 8, 32, 31, 30});
    library.reply(vendor::DefRequest, {4, 1, 0x4F, 0xFB, 0x3C});
    const board::DescriptorReply pnp = board::ReadDescriptor(library);
    // Stops the test here, since the field checks below mean nothing without a valid table.
    ASSERT_TRUE(pnp.valid());
    EXPECT_EQ(pnp.descriptor.RevMinor, 5);
    EXPECT_EQ(pnp.descriptor.DIOBytes, 12);
    EXPECT_EQ(pnp.descriptor.CTRBlocks, 2);
    EXPECT_EQ(pnp.descriptor.MAPMaxDstIdx, 30);

    // Drops the descriptor's two reads so that the next comparison sees the DEF record's alone.
    library.calls.clear();
    const board::TableReply def = board::ReadDefRecord(library);
    EXPECT_EQ(SentBy(library), (std::vector<Sent>{ReadOf(0x3C, 0, 0, 1), ReadOf(0x3C, 0, 0, 5)}));
    // Takes one byte more than the 5 that arrived: the sixth must be 0. The length byte itself
    // stays at the front of the table.
    EXPECT_EQ(Bytes(def.bytes.begin(), def.bytes.begin() + 6), (Bytes{4, 1, 0x4F, 0xFB, 0x3C, 0}));
}

// A failed read is neither empty nor cut short. Callers must look at code() first, because both
// flags are false although no table arrived.
TEST(BoardOperationsTest, AFailedTableReadStopsWithItsCode) {
    RecordingLibrary library;
    library.fail(vendor::DefRequest, result::Timeout);
    const board::TableReply reply = board::ReadDefRecord(library);
    EXPECT_EQ(reply.code(), result::Timeout);
    EXPECT_FALSE(reply.empty());
    EXPECT_FALSE(reply.cutShort());
    EXPECT_EQ(library.calls.size(), 1u) << "no second read after a failed length read";
}

// The two tables are read differently: User is one read of a fixed 32 bytes at 0x1E00, while Def
// at 0x1F00 starts with a length byte and is read in two steps.
TEST(BoardOperationsTest, EepromTablesAreDumpedFromTheirPlaces) {
    RecordingLibrary library;
    // 40 bytes are more than either dump reads, so the tests can see where each stops. The first,
    // 0x10, doubles as the Def table's length byte: 16 bytes after it, 17 in all.
    Bytes stored(40);
    std::iota(stored.begin(), stored.end(), std::uint8_t{0x10});
    library.reply(vendor::EepromRequest, stored);

    const board::TableDump user = board::DumpEepromTable(library, board::EepromTable::User);
    // EEPROM requests carry the address in both value and index, as the byte write does.
    EXPECT_EQ(SentBy(library), std::vector<Sent>{ReadOf(0xA2, 0x1E00, 0x1E00, 32)});
    EXPECT_EQ(user.address, 0x1E00);
    EXPECT_EQ(user.readLength, 32u);
    EXPECT_EQ(user.received, Bytes(stored.begin(), stored.begin() + 32));

    // The scripted reply is keyed by the request, not by the address, so the same stored bytes
    // answer the Def reads too.
    library.calls.clear();
    const board::TableDump def = board::DumpEepromTable(library, board::EepromTable::Def);
    EXPECT_EQ(SentBy(library), (std::vector<Sent>{ReadOf(0xA2, 0x1F00, 0x1F00, 1),
                                                  ReadOf(0xA2, 0x1F00, 0x1F00, 17)}));
    EXPECT_EQ(def.readLength, 17u) << "the length byte 0x10 and the bytes it counts";
    EXPECT_EQ(def.received, Bytes(stored.begin(), stored.begin() + 17));

    // A library that reports more bytes read than were asked: the rest were never read.
    library.overstatedReadLength = 256;
    // The claimed 256 must be cut to the 17 bytes asked for; trusting it would copy from beyond
    // the buffer.
    EXPECT_EQ(board::DumpEepromTable(library, board::EepromTable::Def).received,
              Bytes(stored.begin(), stored.begin() + 17));
    EXPECT_EQ(board::DumpEepromTable(library, board::EepromTable::User).received.size(), 32u);
    // Back to true counts, or the checks that follow would run with the inflated length.
    library.overstatedReadLength = 0;

    // An erased Def table has no length to read by, so readLength stays 0 although one byte was
    // fetched to find that out.
    library.reply(vendor::EepromRequest, {0xFF});
    EXPECT_EQ(board::DumpEepromTable(library, board::EepromTable::Def).readLength, 0u);

    // A failure set for a request wins over the reply scripted for it before.
    library.fail(vendor::EepromRequest, result::Timeout);
    const board::TableDump failed = board::DumpEepromTable(library, board::EepromTable::User);
    EXPECT_EQ(failed.code, result::Timeout);
    EXPECT_TRUE(failed.received.empty());
}

TEST(BoardOperationsTest, ReadsGiveWhatArrivedAndNothingAfterAFailure) {
    RecordingLibrary library;
    library.reply(0x2E, {1, 2, 3});
    // 8 bytes are asked for and 3 arrive, so the result must shrink to 3. Value and index differ
    // so that a swap of the two would show.
    board::ReceivedBytes reply = board::VendorRead(library, {0x2E, 0x0102, 0x0304}, 8);
    EXPECT_EQ(SentBy(library), std::vector<Sent>{ReadOf(0x2E, 0x0102, 0x0304, 8)});
    EXPECT_EQ(reply.bytes, (Bytes{1, 2, 3}));

    library.reply(vendor::EepromRequest, {0x3C, 0x12});
    // 0x1FFF is the last EEPROM address, yet 4 bytes are asked for: ReadEeprom sends its one
    // request without checking the end, unlike ReadEepromRange, which refuses such a span.
    EXPECT_EQ(board::ReadEeprom(library, 0x1FFF, 4).bytes, (Bytes{0x3C, 0x12}));
    EXPECT_EQ(board::ReadEepromByte(library, 0x1FFF).value, 0x3C);

    library.fail(0x2E, result::GeneralFailure);
    // Asked again with the earlier reply still scripted, so the empty result shows that a failure
    // leaves no old bytes behind.
    reply = board::VendorRead(library, {0x2E, 0, 0}, 8);
    EXPECT_EQ(reply.code, result::GeneralFailure);
    EXPECT_TRUE(reply.bytes.empty());
    library.fail(vendor::EepromRequest, result::Timeout);
    const board::EepromByte byte = board::ReadEepromByte(library, 3);
    EXPECT_EQ(byte.code, result::Timeout);
    EXPECT_EQ(byte.value, 0) << "Read Byte shows 00 after a failed read";
}

// Writes go out one byte per request, then the span is read back and compared. The simulated bus
// shows a round trip that succeeds; the recording libraries then script a wrong, a short and a
// failed answer.
TEST(BoardOperationsTest, VerifiedEepromWriteFindsTheFirstByteThatDiffers) {
    sim::SimulatedBus bus;
    // The bus starts with a board only once one is plugged in, and the library needs it to have
    // something to talk to.
    bus.plug();
    TransportDeviceLibrary library(bus);
    const Bytes bytes{1, 2, 3, 4};
    board::VerifiedWrite outcome = board::WriteEepromVerified(library, 0x0100, bytes);
    EXPECT_TRUE(outcome.verified());
    EXPECT_EQ(outcome.written, 4u);
    EXPECT_EQ(board::ReadEeprom(library, 0x0100, 4).bytes, bytes);

    // A board whose third byte reads back otherwise.
    RecordingLibrary stubborn;
    // The recording library does not store what is written, so the read back gets these bytes.
    // They first differ at index 2, which is reported as the EEPROM address 0x0100 + 2 = 0x0102.
    stubborn.reply(vendor::EepromRequest, {1, 2, 9, 4});
    outcome = board::WriteEepromVerified(stubborn, 0x0100, bytes);
    // A mismatch is not a transfer error: the code stays Success, so callers have to look at
    // firstDifference or verified() as well.
    EXPECT_EQ(outcome.code, result::Success);
    // Asserted because the next line dereferences the optional.
    ASSERT_TRUE(outcome.firstDifference);
    EXPECT_EQ(*outcome.firstDifference, 0x0102u);
    const auto writes = stubborn.callsOf("GenericVendorWrite");
    // All four bytes are written before the comparison, even though the third will differ. The
    // assertion also guards the index 3 below.
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[3].value, 0x0103);
    EXPECT_EQ(writes[3].index, 0x0103);

    RecordingLibrary shortReply;
    // The two bytes that arrive match what was written, so a comparison of just those would find
    // no difference; the missing ones must still fail the operation.
    shortReply.reply(vendor::EepromRequest, {1, 2});
    outcome = board::WriteEepromVerified(shortReply, 0, bytes);
    EXPECT_EQ(outcome.code, result::ShortRead) << "a read back that brings fewer bytes fails";
    EXPECT_FALSE(outcome.verified());

    RecordingLibrary failing;
    // Reads and writes of the EEPROM share one request number, so this failure already hits the
    // first write.
    failing.fail(vendor::EepromRequest, result::Timeout);
    outcome = board::WriteEepromVerified(failing, 0, bytes);
    EXPECT_EQ(outcome.code, result::Timeout);
    EXPECT_EQ(outcome.written, 0u);
    EXPECT_EQ(failing.calls.size(), 1u) << "stops at the first failed write";

    RecordingLibrary wrapping;
    // Four bytes from 0x1FFE would end at 0x2002, past the 0x2000 bytes of the EEPROM.
    EXPECT_THROW(board::WriteEepromVerified(wrapping, 0x1FFE, bytes), board::Refused);
    // 0xFFFE + 4 is 0x10002, which cut to 16 bits would be 2 and seem to fit. The end has to be
    // computed in a wider type.
    EXPECT_THROW(board::WriteEepromVerified(wrapping, 0xFFFE, bytes), board::Refused);
    EXPECT_TRUE(wrapping.calls.empty()) << "nothing past the EEPROM's end is written";
}

// The caller's buffer sets the length of each request, so the sizes 9, 3, 2 and 6 chosen below are
// the ones expected on the wire.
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
    // The 0xEEEE fill proves that each element is overwritten: three get the scripted readings and
    // the other three become 0.
    std::vector<std::uint16_t> readings(6, 0xEEEE);
    EXPECT_EQ(board::ReadCounters(library, readings), result::Success);
    EXPECT_EQ(readings, (std::vector<std::uint16_t>{0x1234, 0, 0xFFFF, 0, 0, 0}));
    // DIO_ReadAll and CTR_8254ReadAll are library functions of their own, so request, value and
    // index are recorded as 0. The length of the counter read is 6 readings, not their 12 bytes.
    EXPECT_EQ(SentBy(library), (std::vector<Sent>{ReadOf(0x14, 0, 0, 9),
                                                  ReadOf(0x15, 0, 0, 3),
                                                  {"DIO_ReadAll", 0, 0, 0, 2, {}},
                                                  {"CTR_8254ReadAll", 0, 0, 0, 6, {}}}));
}

TEST(BoardOperationsTest, CounterToolsPassTheControlWordAndTheActualFrequency) {
    RecordingLibrary library;
    // The arguments are block 1, counter 2, mode 3 and the load value. The 8254 control word has
    // the counter in bits 7 and 6, both access bits (0x30) for low then high byte, and the mode
    // from bit 1: 0x80 + 0x30 + 0x06 = 0xB6.
    EXPECT_EQ(board::LoadCounter(library, 1, 2, 3, 0xFFFF), result::Success);
    // Counter 0 in mode 2 gives 0x30 + 0x04 = 0x34.
    EXPECT_EQ(board::SetCounterMode(library, 0, 0, 2), result::Success);
    library.actualHz = 999.928;
    const board::OutputFrequency started = board::StartOutputFrequency(library, 1, 1000);
    // An exact comparison of doubles is right here, because the library's figure is passed on
    // without any arithmetic.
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
    // The library still has 999.928 scripted, so the 0 shows that no frequency is reported after a
    // failure.
    EXPECT_EQ(failed.actualHz, 0);
}

// Presets fill in the texts of a request and leave the sending to the user. The watchdog preset
// does read one EEPROM byte, but it writes nothing.
TEST(BoardOperationsTest, PresetsStageTheirRequests) {
    RecordingLibrary library;
    // With 2 read from the EEPROM, two zero bytes are staged; after a failed read none are. The
    // length text is 3 more than the data bytes in both cases, 5 and 3.
    library.reply(vendor::EepromRequest, {2});
    EXPECT_EQ(
        board::WatchdogPreset(library, true),
        (config::StagedRequest{"2E", "0001", "0001", "00 00 ", "5", config::SendButton::Write}));
    EXPECT_EQ(SentBy(library), std::vector<Sent>{ReadOf(0xA2, 0x1D80, 0x1D80, 1)});
    library.fail(vendor::EepromRequest, result::Timeout);
    // A failed read is not reported: the preset falls back to a request without data. The flag
    // shows in value and index, 0001 for true and 0000 for false.
    EXPECT_EQ(board::WatchdogPreset(library, false),
              (config::StagedRequest{"2E", "0000", "0000", "", "3", config::SendButton::Write}));
    // The DIO presets take no library, so they cannot touch the board.
    EXPECT_EQ(board::DioPreset(3), (config::StagedRequest{"10", "0000", "0000", "00 00 00 ", "3",
                                                          config::SendButton::Read}));
    EXPECT_EQ(board::DioConfigPreset(1), (config::StagedRequest{"12", "0000", "0000", "00 00 ", "2",
                                                                config::SendButton::Write}));
}

namespace {

// The simulated bus with a small transfer limit, remembering the length of every transfer.
class LimitedTransport final : public UsbTransport {
public:
    // Plugs the board in at construction, so a test can build a library on the transport straight
    // away.
    explicit LimitedTransport(std::size_t limit) : limit_(limit) { bus.plug(); }

    std::vector<BoardDescription> findBoards() override { return bus.findBoards(); }
    std::uint64_t busChanges() override { return bus.busChanges(); }
    // Reports the limit but does not enforce it: the transfers below pass on any length. An
    // oversized request would therefore appear in lengths instead of being stopped here.
    std::size_t maxTransferLength() const override { return limit_; }
    ResultCode controlIn(std::size_t board, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received) override {
        // Noted before the bus is called, so a transfer that fails counts too. For a read this is
        // the length asked for, not the bytes received.
        lengths.push_back(data.size());
        return bus.controlIn(board, setup, data, received);
    }
    ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                          std::span<const std::uint8_t> data) override {
        lengths.push_back(data.size());
        return bus.controlOut(board, setup, data);
    }

    sim::SimulatedBus bus;
    // Reads and writes share this list in the order they were made, so a test must know how many
    // writes come before its reads.
    std::vector<std::size_t> lengths;

private:
    std::size_t limit_;
};

// The text of the refusal, or "(sent)" when the operation went ahead.
template <typename Operation> std::string RefusalOf(Operation&& operation) {
    try {
        // The operation's result is ignored. Only board::Refused is caught; any other exception
        // goes on and fails the test.
        operation();
    } catch (const board::Refused& refused) {
        return refused.what();
    }
    // Means no refusal was thrown, not that the device accepted the request: an operation that
    // returned an error code ends here too.
    return "(sent)";
}

} // namespace

TEST(BoardOperationsTest, WhatTheTransportCannotCarryIsRefusedNamingItsLimit) {
    LimitedTransport transport(16);
    TransportDeviceLibrary library(transport);
    ASSERT_EQ(board::CheckOneBoard(library), result::Success);
    // Forgets whatever the board check transferred, so that the list holds the transfers of the
    // tested operations alone.
    transport.lengths.clear();
    const config::RequestFields fields{0x3F, 0, 0};
    // One byte more than the limit of 16, the smallest write that has to be refused.
    const Bytes seventeen(17, 0xAB);
    // Two kinds of limit appear here. Single requests are held to the transport's 16 bytes, while
    // the range operations are held to the EEPROM's end: 0x1FF0 + 17 is 0x2001, one past 0x2000.
    // The verified write sends single bytes, so the transfer limit is not what stops its 17.
    const struct {
        const char* name;
        std::function<void()> operation;
        std::string refusal;
    } cases[] = {
        {"read", [&] { board::VendorRead(library, fields, 17); },
         "The read length 17 is more than one request can read (16 bytes)."},
        {"negative read", [&] { board::VendorRead(library, fields, -1); },
         "The read length -1 is negative: a read needs a length of 0 bytes or more."},
        {"write", [&] { board::VendorWrite(library, fields, seventeen); },
         "The write data has 17 bytes, more than one request can write (16 bytes). Nothing "
         "was sent."},
        {"one EEPROM read", [&] { board::ReadEeprom(library, 0, 17); },
         "An EEPROM read of 17 bytes is more than one request can read (16 bytes)."},
        {"EEPROM range past the end", [&] { board::ReadEepromRange(library, 0x1FF0, 17); },
         "17 bytes from 0x1FF0 go past the end of the EEPROM (0x2000 bytes)"},
        {"verified write past the end",
         [&] { board::WriteEepromVerified(library, 0x1FF0, seventeen); },
         "17 bytes from 0x1FF0 go past the end of the EEPROM (0x2000 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalOf(c.operation), c.refusal);
    }
    EXPECT_TRUE(transport.lengths.empty()) << "nothing was sent";

    // At the limit everything goes.
    EXPECT_EQ(board::VendorRead(library, {0x3F, 0, 0}, 16).code, result::Success);
    // One transfer of exactly 16 bytes: the limit itself is allowed and the read is not split.
    EXPECT_EQ(transport.lengths, std::vector<std::size_t>{16});
}

TEST(BoardOperationsTest, AnEepromRangeTravelsInTransfersTheTransportCarries) {
    LimitedTransport transport(16);
    TransportDeviceLibrary library(transport);
    ASSERT_EQ(board::CheckOneBoard(library), result::Success);
    Bytes bytes(40);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0x40});
    transport.lengths.clear();
    // The first 40 entries in lengths are the single-byte writes. The read back of 40 bytes
    // follows as 16 + 16 + 8.
    const board::VerifiedWrite written = board::WriteEepromVerified(library, 0x1E00, bytes);
    EXPECT_TRUE(written.verified());
    EXPECT_EQ(written.written, 40u);
    // Forty one-byte writes, then the read back in pieces of at most 16.
    const std::vector<std::size_t> readBack(transport.lengths.begin() + 40,
                                            transport.lengths.end());
    EXPECT_EQ(readBack, (std::vector<std::size_t>{16, 16, 8}));
    EXPECT_EQ(board::ReadEepromRange(library, 0x1E00, 40).bytes, bytes);
    // Starts 8 bytes into the written span and needs two pieces, 16 and 4, so joining them at an
    // unaligned start is covered.
    EXPECT_EQ(board::ReadEepromRange(library, 0x1E08, 20).bytes,
              Bytes(bytes.begin() + 8, bytes.begin() + 28));
    // 0x1FF0 + 16 is exactly 0x2000, the largest end that is accepted.
    EXPECT_EQ(board::ReadEepromRange(library, 0x1FF0, 16).bytes.size(), 16u)
        << "up to the last byte";

    // A piece that brings fewer bytes than asked ends the range with 38.
    RecordingLibrary shortReply;
    shortReply.reply(vendor::EepromRequest, Bytes(10, 1));
    const board::ReceivedBytes cut = board::ReadEepromRange(shortReply, 0, 12);
    EXPECT_EQ(cut.code, result::ShortRead);
    // The 10 bytes that did arrive are dropped. VendorRead, in contrast, hands over a short reply
    // as it is.
    EXPECT_TRUE(cut.bytes.empty());
}

TEST(BoardOperationsTest, ReadByteThatBringsNothingFailsWithShortRead) {
    RecordingLibrary library;
    library.reply(vendor::EepromRequest, {});
    // The library reports success but brings no byte. ShortRead is what lets a caller tell this
    // from a stored 0. The address is one past the EEPROM's end, and ReadEepromByte does not
    // refuse it.
    const board::EepromByte nothing = board::ReadEepromByte(library, 0x2000);
    EXPECT_EQ(nothing.code, result::ShortRead);
    EXPECT_EQ(nothing.value, 0);
    library.reply(vendor::EepromRequest, {0x5A});
    const board::EepromByte one = board::ReadEepromByte(library, 0x10);
    EXPECT_EQ(one.code, result::Success);
    EXPECT_EQ(one.value, 0x5A);
}

TEST(BoardOperationsTest, AFrequencyTheRequestCannotCarryIsRefusedNeverSentAsStop) {
    RecordingLibrary library;
    // Each value fails in its own way: 0.0004 Hz is 0.4 mHz and rounds to 0, which would mean
    // stop; 1e30 is too large; -1 is negative; and NaN makes every ordered comparison false, so a
    // check that only looks for values outside the range would let it through.
    for (const double hz : {0.0004, 1e30, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(hz);
        EXPECT_THROW(board::StartOutputFrequency(library, 0, hz), board::Refused);
    }
    EXPECT_TRUE(library.calls.empty());
    EXPECT_NE(
        RefusalOf([&] { board::StartOutputFrequency(library, 0, 0.0004); }).find("rounds to 0 mHz"),
        std::string::npos);
    EXPECT_NE(
        RefusalOf([&] { board::StartOutputFrequency(library, 0, 1e30); }).find("out of range"),
        std::string::npos);
    // 0 stops the output; the least frequency that is not a stop goes out.
    for (const double hz : {0.0, 0.0005, 1e15}) {
        SCOPED_TRACE(hz);
        EXPECT_EQ(board::StartOutputFrequency(library, 0, hz).code, result::Success);
        // The library gets the frequency exactly as given: the rounding to mHz serves the check
        // and does not alter the argument.
        EXPECT_EQ(library.calls.back().hz, hz);
    }
}

// The counter tools of the scripting front ends meet the board's own counter blocks, from its
// descriptor: a block beyond them is refused naming the count, before anything is sent; the
// window's unchecked path hands any block to the library, which answers 87 for it.
TEST(BoardOperationsTest, CounterBlocksBeyondTheBoardsAreRefusedNamingItsCount) {
    const struct {
        const char* name;
        std::uint8_t blocks;
        // Wider than the 16 bits of wValue on purpose: the check has to see 0x10000 whole, before
        // its low bits turn into block 0.
        std::uint32_t block;
        std::string refusal;
    } cases[] = {
        {"the one block", 1, 0, "(sent)"},
        {"past the one block", 1, 1,
         "counter block: 1 is out of range (0 to 0, the board's 1 counter block)"},
        {"the last of two", 2, 1, "(sent)"},
        {"past two", 2, 2,
         "counter block: 2 is out of range (0 to 1, the board's 2 counter blocks)"},
        // wValue carries 16 bits: this block would go out as block 0.
        {"a block wValue would cut to 0", 2, 0x10000,
         "counter block: 65536 is out of range (0 to 1, the board's 2 counter blocks)"},
        {"the highest int", 2, 0xFFFFFFFF,
         "counter block: 4294967295 is out of range (0 to 1, the board's 2 counter blocks)"},
        {"a board without counters", 0, 0,
         "counter block: 0 is out of range, as the board has no counter blocks"},
        {"the last block a descriptor can count", 255, 254, "(sent)"},
    };
    const struct {
        const char* function;
        // These overloads take the descriptor and check the block against it; the ones without a
        // descriptor, used in the earlier tests, do not.
        std::function<void(DeviceLibrary&, const config::PnpDescriptor&, std::uint32_t)> run;
    } operations[] = {
        {"CTR_8254ModeLoad",
         [](auto& l, auto& board, auto block) { board::LoadCounter(l, board, block, 1, 3, 9); }},
        {"CTR_8254Mode",
         [](auto& l, auto& board, auto block) { board::SetCounterMode(l, board, block, 1, 3); }},
        {"CTR_StartOutputFreq",
         [](auto& l, auto& board, auto block) {
             board::StartOutputFrequency(l, board, block, 1000);
         }},
    };
    for (const auto& c : cases) {
        for (const auto& operation : operations) {
            SCOPED_TRACE(std::string(c.name) + ", " + operation.function);
            // Everything but CTRBlocks stays 0, so the outcome depends on the block count alone.
            config::PnpDescriptor descriptor{};
            descriptor.CTRBlocks = c.blocks;
            RecordingLibrary library;
            const std::string refusal =
                RefusalOf([&] { operation.run(library, descriptor, c.block); });
            EXPECT_EQ(refusal, c.refusal);
            if (refusal != "(sent)") {
                EXPECT_TRUE(library.calls.empty());
                // A refused operation has no recorded call to look at, so the checks below would
                // fail for it.
                continue;
            }
            ASSERT_EQ(library.calls.size(), 1u);
            EXPECT_EQ(library.calls[0].function, operation.function);
            // The block reaches the library unchanged, up to 254 on a board with 255 blocks.
            EXPECT_EQ(library.calls[0].block, c.block);
        }
    }
    // The frequency's own check needs no descriptor, so that nothing is read first.
    EXPECT_THROW(board::CheckOutputFrequency(-1), board::Refused);
    EXPECT_NO_THROW(board::CheckOutputFrequency(0));
}

// Each value tried is the first beyond its field: 0x100 for one byte, 0x10000 for the 16 bits of
// wValue. Cutting them would send 0 instead. A wrong number of values is refused as well.
TEST(BoardOperationsTest, FeatureValuesBeyondTheirFieldsAreRefusedNamingTheRange) {
    RecordingLibrary library;
    EXPECT_EQ(RefusalOf([&] { Feature(library, config::LatchCommand, {0x100}); }),
              "latch tick 256 is out of range (0 to 255)");
    EXPECT_EQ(RefusalOf([&] { Feature(library, config::GlobalTickCommand, {0x10000}); }),
              "tick divisor 65536 is out of range (0 to 65535)");
    EXPECT_EQ(RefusalOf([&] { Feature(library, config::DebCommand, {1}); }),
              "deb takes 2 values, not 1");
    EXPECT_TRUE(library.calls.empty());
}

namespace {
// A board whose limits are the tables' own: every row the tables take fits it.
config::PnpDescriptor RoomyBoard() {
    config::PnpDescriptor board{};
    // 16 bytes are 128 DIO bits, numbered 0 to 127, the same range a bit number has when it shares
    // its byte with the invert flag.
    board.DIOBytes = 16;
    board.PWMMaxChannels = config::PwmTableChannels;
    board.MAPMaxOps = config::MapTableOperations;
    // A MAP source fills its whole byte without a flag, so it may go up to 255, while the
    // destination below gives up its top bit.
    board.MAPMaxSrcIdx = 255;
    board.MAPMaxDstIdx = config::FlaggedBitMax;
    return board;
}
} // namespace

// The count sent is the number of rows: no zeroed entry is switched on.
TEST(BoardOperationsTest, RowTablesSendTheCountTheirRowsBack) {
    RecordingLibrary library;
    const config::PnpDescriptor roomy = RoomyBoard();
    const config::BitRow pwmRow{3, true, 50};
    const auto pwm = board::ConfigurePwmRows(library, roomy, 200, std::vector{pwmRow});
    EXPECT_EQ(pwm.code, result::Success);
    // The table is one tick byte, 8 rows of 2 bytes and a count byte: 1 + 16 + 1 = 18. The flag is
    // the top bit of the row's first byte, so bit 3 inverted is 0x83.
    Bytes expected(18, 0);
    expected[0] = 200;
    expected[1] = 0x83;
    expected[2] = 50;
    expected[17] = 1;
    EXPECT_EQ(SentBy(library), std::vector<Sent>{Write(0x3C, 0, 0x71, expected)});
    // The caller gets back the very table that was sent.
    EXPECT_EQ(Bytes(pwm.table.begin(), pwm.table.end()), expected);

    library.calls.clear();
    // In a MAP row the flag goes into the second byte, the destination: 5 becomes 0x85, while
    // source 200 keeps all 8 bits. With room for 32 rows the table is 1 + 64 + 1 = 66 bytes, and
    // the count 2 is the last.
    const config::BitRow mapRows[] = {{2, true, 5}, {200, false, 31}};
    board::ConfigureMapRows(library, roomy, 7, mapRows);
    ASSERT_EQ(library.calls.size(), 1u);
    const Bytes& map = library.calls[0].data;
    ASSERT_EQ(map.size(), 66u);
    EXPECT_EQ(Bytes(map.begin(), map.begin() + 5), (Bytes{7, 2, 0x85, 200, 31}));
    EXPECT_EQ(map[65], 2);
    board::ConfigurePwmRows(library, roomy, 200, {});
    EXPECT_EQ(library.calls.back().data.back(), 0) << "no rows, no entry in use";

    library.calls.clear();
    // The board allows 8 channels just as the table does, so the message speaks of the table and
    // not of the board.
    const std::vector<config::BitRow> nine(9);
    EXPECT_EQ(RefusalOf([&] { board::ConfigurePwmRows(library, roomy, 200, nine); }),
              "9 rows, but the table has room for 8");
    EXPECT_EQ(
        RefusalOf([&] {
            board::ConfigurePwmRows(library, roomy, 200, std::vector{config::BitRow{128, 0, 1}});
        }),
        "bit 128 is out of range (0 to 127)");
    EXPECT_EQ(
        RefusalOf([&] {
            board::ConfigureMapRows(library, roomy, 200, std::vector{config::BitRow{1, 0, 200}});
        }),
        "bit 200 is out of range (0 to 127)");
    EXPECT_TRUE(library.calls.empty());
}

namespace {
// Five parameters of the same type follow one another, so a swapped pair compiles without
// complaint; keep the order DIO bytes, PWM channels, MAP operations, source, destination.
config::PnpDescriptor BoardOf(std::uint8_t dioBytes, std::uint8_t pwmChannels, std::uint8_t mapOps,
                              std::uint8_t mapSource, std::uint8_t mapDestination) {
    config::PnpDescriptor board{};
    board.DIOBytes = dioBytes;
    board.PWMMaxChannels = pwmChannels;
    board.MAPMaxOps = mapOps;
    board.MAPMaxSrcIdx = mapSource;
    board.MAPMaxDstIdx = mapDestination;
    return board;
}
} // namespace

// Rows beyond the board's own descriptor are refused naming the side and the limit, before
// anything is sent; rows at the limits go out.
TEST(BoardOperationsTest, RowsBeyondTheBoardsDescriptorAreRefusedNamingItsLimit) {
    const config::PnpDescriptor dio32 = BoardOf(4, 8, 32, 31, 31);
    const config::PnpDescriptor small = BoardOf(4, 2, 3, 31, 31);
    // Exceeds the tables in everything but the source index: 256 DIO bits against 128, 12 channels
    // against 8, 40 operations against 32, destination 200 against 127. The table's own limits
    // must then do the refusing.
    const config::PnpDescriptor wide = BoardOf(32, 12, 40, 255, 200);
    const config::PnpDescriptor noDio = BoardOf(0, 8, 32, 0, 0);
    using board::RowTable;
    using config::BitRow;
    const struct {
        const char* name;
        // A reference, so the descriptors above have to outlive the table of cases.
        const config::PnpDescriptor& board;
        RowTable table;
        // Rows made by count alone are all zero and fit any board with DIO bits, so only their
        // number can cause the refusal.
        std::vector<BitRow> rows;
        std::string refusal;
    } cases[] = {
        {"bit index past the DIO bits",
         dio32,
         RowTable::Pwm,
         {{40, false, 50}},
         "PWM row 0 bit index: 40 is out of range (0 to 31, the last of the board's 32 DIO "
         "bits)"},
        {"the row is named",
         dio32,
         RowTable::Pwm,
         {{0, false, 1}, {32, true, 1}},
         "PWM row 1 bit index: 32 is out of range (0 to 31, the last of the board's 32 DIO "
         "bits)"},
        {"last DIO bit, inverted, full duty", dio32, RowTable::Pwm, {{31, true, 255}}, "(sent)"},
        {"MAP destination",
         dio32,
         RowTable::Map,
         {{0, false, 32}},
         "MAP row 0 destination bit: 32 is out of range (0 to 31, the board's MAPMaxDstIdx)"},
        {"MAP source",
         dio32,
         RowTable::Map,
         {{32, true, 0}},
         "MAP row 0 source bit: 32 is out of range (0 to 31, the board's MAPMaxSrcIdx)"},
        {"MAP at its limits", dio32, RowTable::Map, {{31, true, 31}}, "(sent)"},
        {"more PWM rows than the board's channels", small, RowTable::Pwm, std::vector<BitRow>(3),
         "PWM rows: 3 is out of range (0 to 2, the board's PWMMaxChannels)"},
        {"as many PWM rows as its channels", small, RowTable::Pwm, std::vector<BitRow>(2),
         "(sent)"},
        {"more MAP rows than its operations", small, RowTable::Map, std::vector<BitRow>(4),
         "MAP rows: 4 is out of range (0 to 3, the board's MAPMaxOps)"},
        // Where the table is smaller than the board, the table's check speaks.
        {"a board with more channels than the table", wide, RowTable::Pwm, std::vector<BitRow>(9),
         "9 rows, but the table has room for 8"},
        {"a bit the invert flag leaves no room for",
         wide,
         RowTable::Map,
         {{0, false, 128}},
         "bit 128 is out of range (0 to 127)"},
        {"a wide board at the table's limits", wide, RowTable::Pwm, {{127, true, 0}}, "(sent)"},
        {"a board without DIO bits",
         noDio,
         RowTable::Pwm,
         {{0, false, 0}},
         "PWM row 0 bit index: 0 is out of range (0 to -1, the last of the board's 0 DIO bits)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLibrary library;
        const std::string refusal = RefusalOf([&] {
            if (c.table == RowTable::Pwm)
                board::ConfigurePwmRows(library, c.board, 200, c.rows);
            else
                board::ConfigureMapRows(library, c.board, 200, c.rows);
        });
        EXPECT_EQ(refusal, c.refusal);
        // One call when accepted also shows that the descriptor passed in is used as given and not
        // read from the board again.
        EXPECT_EQ(library.calls.size(), refusal == "(sent)" ? 1u : 0u);
    }
}

// The command line names a limit as the board's only where the board's is the one that binds:
// a board with more than the tables hold meets the tables' own limits.
TEST(BoardOperationsTest, RowLimitsNameTheBoardOnlyWhereItsLimitBinds) {
    // Each limit is the smaller of what the board and the table allow: 8 of 12 PWM channels, 32 of
    // 40 MAP operations, bit 127 instead of 255 or 200. The MAP source is a tie at 255, and there
    // the board is named.
    const config::PnpDescriptor wide = BoardOf(32, 12, 40, 255, 200);
    const board::RowLimits pwm = board::RowLimitsOf(board::RowTable::Pwm, wide);
    const board::RowLimits map = board::RowLimitsOf(board::RowTable::Map, wide);
    // The first half of each pair refers into pwm and map, so both must stay alive through the
    // loop; the expected half is a copy.
    const std::pair<const board::Limit&, board::Limit> limits[] = {
        {pwm.count, {8, ""}},
        {pwm.left, {127, ""}},
        {pwm.right, {255, ""}},
        {map.count, {32, ""}},
        {map.left, {255, "the board's MAPMaxSrcIdx"}},
        {map.right, {127, ""}},
    };
    for (const auto& [limit, expected] : limits) {
        EXPECT_EQ(limit.max, expected.max);
        EXPECT_EQ(limit.whose, expected.whose);
    }
}

TEST(BoardOperationsTest, AnImageTheBoardCannotTakeIsRefused) {
    RecordingLibrary library;
    // One byte over the 255 an image may have.
    const Bytes overlong(256, 0);
    EXPECT_EQ(RefusalOf([&] { board::WriteDefImage(library, overlong); }),
              "The DEF image of this board would be 256 bytes long, more than the 255 bytes the "
              "board takes. Nothing was sent.");
    EXPECT_NE(RefusalOf([&] { board::WriteWdgImage(library, overlong); }).find("The WDG image"),
              std::string::npos);
    config::PnpDescriptor wide{};
    // 254 DIO bytes alone would still fit into 255, so the refusal shows that the size check
    // counts the image's other bytes too. It works from the descriptor, before any image exists.
    wide.DIOBytes = 254;
    EXPECT_NE(RefusalOf([&] { board::CheckImageSize(board::Image::Wdg, wide); }), "(sent)");
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(board::WriteDefImage(library, Bytes(255, 0)), result::Success) << "255 go";
}
