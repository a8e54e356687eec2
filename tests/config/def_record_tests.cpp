/*
 * Checks how a DEF record from the board becomes editor texts and lines of description, and that
 * BuildDefImage turns the texts back into bytes. A record opens with a length and a revision byte,
 * so an image offset is the record offset less two. The hand-written kSmallRecord fits the counts
 * of SmallBoard, and the two have to change together; other tests set single bytes in a zeroed
 * Record. The reader goes by the descriptor's layout, not by the length of the reply, and takes
 * zero for what lies past the end.
 */
#include "config/DefImages.h"
#include "config/DefRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

namespace {

std::string padded(const std::string& label, std::size_t width) {
    // The label must not be longer than the width, since the unsigned difference would wrap to a
    // huge count.
    return label + std::string(width - label.size(), ' ');
}

// A board with one of everything, two dac words, one PWM channel and two MAP operations:
// I/O records of 1 + 1 + 1 + 12 + 4 + 1 = 20 bytes.
config::PnpDescriptor SmallBoard() {
    // The record is the header of 2, settings of 11, one PWM row of 2, two MAP rows of 4 and two
    // I/O records of 20 each: 59 bytes.
    config::PnpDescriptor d;
    d.ADCBytes = 1;
    d.DIOConBytes = 1;
    d.DIOBytes = 1;
    d.CTRBlocks = 1;
    d.DACWords = 2;
    d.PWMMaxChannels = 1;
    d.MAPMaxOps = 2;
    return d;
}

// Its DEF record as the board sends it, 59 bytes.
const Bytes kSmallRecord = {
    58,   0x01,                   // length (bytes that follow), revision
    0x4F, 0xFB,                   // global tick divisor
    0x3C, 0x00,                   // watchdog timeout
    0x0A, 0x64, 0x10, 0xC8,       // DEB tick, DEB time constant, LATCH tick, PWM tick
    0x83, 0x32,                   // PWM[0]: bit 3 inverted, duty 50
    0x05, 0x07,                   // PWM active count, MAP tick
    0x04, 0x85, 0x04, 0x05,       // MAP[0] inverted, MAP[1] not
    0x02,                         // MAP active count
    0x11, 0x22, 0x33,             // DEF: adc, DIOCon, dio
    0x36, 0x00, 0x34, 0x12,       // counter 0: mode 3, no load, 1234
    0x3C, 0x05, 0xCD, 0xAB,       // counter 1: mode 6, load, ABCD
    0xBA, 0x01, 0x00, 0x00,       // counter 2: mode 5, load
    0x34, 0x12, 0x78, 0x56, 0x1F, // dac words, dacrange_refenabled
    0x44, 0x55, 0x66,             // WDG: adc, DIOCon, dio
    0x30, 0x00, 0x00, 0x00, 0x70, 0x00, 0x00, 0x00, 0xB0,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x2A, //
};

// A record of the given layout, zero but for the bytes set.
Bytes Record(const config::PnpDescriptor& d,
             std::initializer_list<std::pair<std::size_t, int>> set) {
    // Counts the header, the settings and the PWM and MAP rows but no I/O records; the loop adds
    // those bytes when an offset reaches them. The length byte stays zero unless a caller sets it.
    Bytes record(2 + 11 + 2 * d.PWMMaxChannels + 2 * d.MAPMaxOps, 0);
    for (const auto& [offset, value] : set) {
        // An offset at or past the end extends the record with zeros, so the pairs may come in any
        // order.
        if (offset >= record.size())
            record.resize(offset + 1, 0);
        record[offset] = static_cast<std::uint8_t>(value);
    }
    return record;
}

const std::string& LineStartingWith(const Lines& lines, const std::string& start) {
    // Static because a reference to it is returned. A found line is returned by reference as well,
    // so the caller's list has to outlive the result.
    static const std::string none = "(no such line)";
    for (const std::string& line : lines)
        if (line.starts_with(start))
            return line;
    return none;
}

} // namespace

TEST(DefRecordRead, EveryFieldIntoItsEditorAndTheDescription) {
    const config::DefReading reading = config::ReadDefRecord(SmallBoard(), kSmallRecord, '.');

    // Bytes are described in hex. The revision line joins the revision byte and the length, 58 =
    // 0x3A. The frequency for FB4F is 12000000 / (65535 - 64335) = 10000. An inverted PWM channel,
    // 0x83, is shown as bit index 03 with start = 0. Two labels, the watchdog's and the MAP active
    // count's, are padded to 23 and not 24.
    const Lines expected = {
        padded("Revision:", 24) + "01.3A",
        padded("Global Tick Divisor:", 24) + "FB4F   (10000 Hz)",
        padded("Watchdog Timeout:", 23) + "003C 60 Seconds",
        padded("DEB Tick Divisor:", 24) + "0A",
        padded("DEB Time Constant:", 24) + "64",
        padded("DEB Time Constant:", 24) + "0.186523665190021 Seconds",
        padded("LATCH Tick Divisor:", 24) + "10",
        padded("PWM Tick Divisor:", 24) + "C8",
        "PWM[00] = bit index 03 @ 32 ticks, start = 0",
        padded("PWM Active Count:", 24) + "05",
        padded("MAP Tick Divisor:", 24) + "07",
        "MAP[00] = ( 04, 05 ) inverted = 1",
        "MAP[01] = ( 04, 05 ) inverted = 0",
        padded("MAP Active Count:", 23) + "02",
        "parsed DEFBuf data amounted to 3B Bytes. Confirm first byte of RAW DEF matches...",
    };
    EXPECT_EQ(reading.lines, expected);

    // The PWM and MAP settings and the PWM tick appear in decimal in the editors although the
    // lines show hex: C8 becomes "200" and a duty of 32 becomes "50". The remaining numbers keep
    // fixed-width hex, so both forms go straight back into BuildDefImage.
    config::DefEditorTexts t;
    t.globalTick = "FB4F";
    t.wdgSeconds = "003C";
    t.debTick = "0A";
    t.debTime = "64";
    t.latchTick = "10";
    t.pwmTick = "200";
    t.pwm = {{"3", true, "50"}};
    t.pwmCount = "5";
    t.mapTick = "7";
    t.map = {{"4", true, "5"}, {"4", false, "5"}};
    t.mapCount = "2";
    t.defIo.adc = {"11"};
    t.defIo.dioCon = {"22"};
    t.defIo.dio = {"33"};
    // The mode is bits 1 to 3 of the control byte: 0x36 gives 3, 0x3C gives 6 and 0xBA gives 5.
    // The counter-select bits are ignored, since the position in the block already tells which
    // counter is meant.
    t.defIo.ctr = {{{{3, false, "1234"}, {6, true, "ABCD"}, {5, true, "0000"}}}};
    t.defIo.dac = {"1234", "5678"};
    t.defIo.dacRange = "1F";
    t.wdgIo.adc = {"44"};
    t.wdgIo.dioCon = {"55"};
    t.wdgIo.dio = {"66"};
    t.wdgIo.ctr = {{{{0, false, "0000"}, {0, false, "0000"}, {0, false, "0000"}}}};
    t.wdgIo.dac = {"0001", "0002"};
    t.wdgIo.dacRange = "2A";
    EXPECT_EQ(reading.editors, t);
}

TEST(DefRecordRead, WrittenBackItGivesTheBytesReadButTheRebuiltCounterBytes) {
    const config::DefReading reading = config::ReadDefRecord(SmallBoard(), kSmallRecord, '.');
    // Skips the length and revision bytes, which the built image does not contain.
    Bytes expected(kSmallRecord.begin() + 2, kSmallRecord.end());
    // DEF counter 1 (image offset 24): mode 6 is kept and gets its counter's select bits; its
    // flagload 5 becomes 1.
    expected[24] = 0x7C;
    expected[25] = 0x01;
    EXPECT_EQ(config::BuildDefImage(SmallBoard(), reading.editors), expected);
}

TEST(DefRecordRead, SettingsLinesForTheirSpecialValues) {
    const config::PnpDescriptor none{};
    struct Row {
        const char* name;
        Bytes record;
        // Two lines carry the label "DEB Time Constant:", the raw hex byte and the seconds. The
        // rows for the seconds therefore include the first digit in the start, 1 or 0, which the
        // hex byte of those rows, 64 or FF, does not share.
        const char* start;
        std::string line; // empty: no line starts so
    };
    // Offsets count from the start of the record: the global tick divisor is at 2 and 3, the
    // watchdog timeout at 4 and 5, the DEB tick at 6 and its time constant at 7. Thus 2C 01 at
    // offset 4 is 0x012C = 300 seconds.
    const Row rows[] = {
        {"divisor 0 is disabled", Record(none, {}),
         "Global Tick Divisor:", padded("Global Tick Divisor:", 24) + "Disabled"},
        {"divisor 1", Record(none, {{2, 0x01}}), "Global Tick Divisor:",
         padded("Global Tick Divisor:", 24) + "0001   (183.111056855983 Hz)"},
        {"divisor FFFF has no frequency", Record(none, {{2, 0xFF}, {3, 0xFF}}),
         "Global Tick Divisor:",
         padded("Global Tick Divisor:", 24) + "FFFF   (out of range, no frequency)"},
        {"watchdog 0 is disabled", Record(none, {}),
         "Watchdog Timeout:", padded("Watchdog Timeout:", 24) + "Disabled"},
        {"watchdog in hex and decimal", Record(none, {{4, 0x2C}, {5, 0x01}}),
         "Watchdog Timeout:", padded("Watchdog Timeout:", 23) + "012C 300 Seconds"},
        {"DEB time constant in seconds", Record(none, {{2, 0xB0}, {3, 0x04}, {6, 10}, {7, 100}}),
         "DEB Time Constant:      1", padded("DEB Time Constant:", 24) + "10 Seconds"},
        {"no DEB seconds without a global tick", Record(none, {{6, 10}, {7, 100}}),
         "DEB Time Constant:      1", ""},
        {"no DEB seconds without a DEB divisor", Record(none, {{2, 0xB0}, {3, 0x04}, {7, 100}}),
         "DEB Time Constant:      1", ""},
        {"the DEB seconds follow the divisor FFFF too",
         Record(none, {{2, 0xFF}, {3, 0xFF}, {6, 255}, {7, 255}}), "DEB Time Constant:      0",
         padded("DEB Time Constant:", 24) + "0.00281596713203163 Seconds"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const config::DefReading reading = config::ReadDefRecord(none, row.record, '.');
        EXPECT_EQ(LineStartingWith(reading.lines, row.start),
                  row.line.empty() ? "(no such line)" : row.line);
        // 0x0D is 13, the header of two and the eleven settings bytes. Finding this last line
        // shows that a special value did not end the reading early.
        EXPECT_EQ(reading.lines.back(), "parsed DEFBuf data amounted to 0D Bytes. Confirm first "
                                        "byte of RAW DEF matches...")
            << "the rest is read on";
    }
    // "Disabled" appears in the description only; the editor keeps a number that can be built
    // again.
    const config::DefReading disabled = config::ReadDefRecord(none, Record(none, {}), '.');
    EXPECT_EQ(disabled.editors.globalTick, "0000");
}

TEST(DefRecordRead, TheClosingCountFollowsTheLayoutInHex) {
    config::PnpDescriptor d;
    d.PWMMaxChannels = 8;
    d.MAPMaxOps = 32;
    d.DIOConBytes = 4;
    d.DIOBytes = 12;
    // The reply holds just its header, yet the count is that of the full layout: 2 + 11 + 16 + 64
    // + 2 * 16 = 125 = 0x7D.
    const config::DefReading reading = config::ReadDefRecord(d, Bytes{0x7C, 0x01}, '.');
    EXPECT_EQ(reading.lines.back(),
              "parsed DEFBuf data amounted to 7D Bytes. Confirm first byte of RAW DEF matches...");
    EXPECT_EQ(reading.editors.defIo.dio, Lines(12, "00")) << "a short reply reads as zeros";
}

TEST(DefRecordRead, CounterModesAndDacWords) {
    config::PnpDescriptor d;
    d.CTRBlocks = 1;
    d.DACWords = 2;
    // DEF I/O record from offset 13: counters, then the dac words and the dacrange byte.
    const Bytes record = Record(d, {{13, 0x36},
                                    {17, 0x3C},
                                    {18, 0x80},
                                    {19, 0xFF},
                                    {21, 0x7F},
                                    {25, 0x01},
                                    {26, 0x02},
                                    {27, 0x03},
                                    {28, 0x04},
                                    {29, 0x05}});
    // With no PWM or MAP rows the three counters start at 13, 17 and 21, and the dac words at 25.
    // Words are low byte first, so FF 00 at 19 reads as 00FF and 01 02 at 25 as 0201.
    const config::IoStructTexts io = config::ReadDefRecord(d, record, '.').editors.defIo;
    EXPECT_EQ(io.ctr[0][0].mode, 3) << "0x36";
    EXPECT_EQ(io.ctr[0][1].mode, 6) << "0x3C, which the combo cannot show";
    EXPECT_TRUE(io.ctr[0][1].load) << "any flagload but 0";
    EXPECT_EQ(io.ctr[0][1].loadValue, "00FF");
    EXPECT_EQ(io.ctr[0][2].mode, 7) << "0x7F";
    EXPECT_EQ(io.dac, Lines({"0201", "0403"}));
    EXPECT_EQ(io.dacRange, "05");

    // The same bytes are read again with a smaller layout. The missing byte must come out as an
    // empty optional, distinct from a "00" that was really read.
    d.DACWords = 0;
    EXPECT_EQ(config::ReadDefRecord(d, record, '.').editors.defIo.dacRange, std::nullopt)
        << "no dac words, no dacrange byte";
}

TEST(DefRecordRead, ALayoutPastTheBufferReadsZeroThereAndCountsInFull) {
    config::PnpDescriptor d;
    d.PWMMaxChannels = 255;
    d.MAPMaxOps = 255;
    d.DIOBytes = 255;
    Bytes buffer(256, 0xAA); // on the heap, so that a read past it is caught
    buffer[0] = 0xFE;
    const config::DefReading reading = config::ReadDefRecord(d, buffer, '.');
    // PWM rows start at record offset 10, so row 122 covers 254 and 255, and 0xAA is 170 in
    // decimal. Row 123 would start at 256 and reads as zero.
    EXPECT_EQ(reading.editors.pwm[122].right, "170") << "byte 255 is the buffer's last";
    EXPECT_EQ(reading.editors.pwm[123].left, "0");
    EXPECT_EQ(reading.editors.map[254].right, "0");
    // The lists keep the lengths the descriptor asks for, even where no byte of the buffer backs
    // them.
    EXPECT_EQ(reading.editors.wdgIo.dio.back(), "00");
    // 13 + 2 * 255 + 2 * 255 + 2 * 255 bytes.
    EXPECT_EQ(reading.lines.back(), "parsed DEFBuf data amounted to 607 Bytes. Confirm first byte "
                                    "of RAW DEF matches...");
}

TEST(DefRecordRead, NumbersInTheUsersDecimalForm) {
    struct Row {
        long double value;
        char separator;
        const char* text;
    };
    // DecimalText rounds to fifteen significant digits and drops trailing zeros, so
    // 99.99999999999999999 prints as "100" and 12000000 / 7 as "1714285.71428571". The separator
    // changes nothing but the character between whole part and fraction.
    const Row rows[] = {
        {config::GlobalTickFrequency(0xFB4F), '.', "10000"},
        {config::GlobalTickFrequency(1), '.', "183.111056855983"},
        {config::GlobalTickFrequency(1), ',', "183,111056855983"},
        {config::GlobalTickFrequency(0xFFFE), '.', "12000000"},
        {config::GlobalTickFrequency(65535 - 7), '.', "1714285.71428571"},
        {config::DebTimeConstant(1200, 10, 100), '.', "10"},
        {config::DebTimeConstant(0xFFFF, 255, 255), ',', "0,00281596713203163"},
        {1000.0L, '.', "1000"},
        {0.1L, '.', "0.1"},
        {99.99999999999999999L, '.', "100"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(config::DecimalText(row.value, row.separator), row.text);
    }
    // At 0xFFFF the difference 65535 - divisor is zero, so there is no frequency to compute;
    // 0xFFFE leaves 1 and gives the highest, 12000000.
    EXPECT_FALSE(config::HasGlobalTickFrequency(0xFFFF));
    EXPECT_TRUE(config::HasGlobalTickFrequency(0xFFFE));

    // Values far outside what a board gives still come out whole, never as a cut-off buffer.
    const std::string large = config::DecimalText(1e70L, '.');
    // There is no exponent form here, unlike in codec::FloatToText: 1e70 is a one and seventy
    // zeros, 71 characters. The content is compared for the first fifteen digits only.
    EXPECT_EQ(large.size(), 71u);
    EXPECT_EQ(large.substr(0, 15), "100000000000000");
    // The one stands in the sixtieth decimal place, behind 59 zeros, so small values are written
    // out in full too.
    EXPECT_EQ(config::DecimalText(-1e-60L, '.'), "-0." + std::string(59, '0') + "1");
}
