/*
 * Checks how the texts of a feature command's fields become a control request, and how rows of
 * texts become the PWM and MAP tables. Single commands go from texts to field values and on to a
 * setup, of which the helpers take either the data block or wValue. Tables are compared twice, as
 * the raw bytes sent and as the lines that show them. Further tests fix the order in which texts
 * are read, visible through the text a conversion error names, and the rules that entries of the
 * command table must keep.
 */
#include "config/FeatureCommands.h"

#include "codec/ConversionError.h"
#include "device/VendorRequests.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using config::BitRowTexts;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Turns the fixed-size arrays of both tables into one vector type, so that they compare with
// expected bytes that a test builds step by step.
template <std::size_t N> Bytes bytesOf(const std::array<std::uint8_t, N>& block) {
    return Bytes(block.begin(), block.end());
}

// The data block the window's texts give a command of the feature table.
Bytes blockOf(const config::FeatureCommand& command, std::vector<std::string> texts) {
    return config::FeatureSetupOf(command, config::FieldValuesFromTexts(command, texts)).data;
}

// Takes wValue from the same setup that blockOf takes the data from. A command without a field for
// wValue gives 0 there, or its guard if it has one.
std::uint16_t valueOf(const config::FeatureCommand& command, std::vector<std::string> texts) {
    return config::FeatureSetupOf(command, config::FieldValuesFromTexts(command, texts)).value;
}

// One such row adds the bytes 00 64 to a table: bit index 0 without the invert flag, then decimal
// 100.
std::vector<BitRowTexts> freshRows(std::size_t count) {
    return std::vector<BitRowTexts>(count, BitRowTexts{"0", false, "100"});
}

// The text a conversion error names, or "(converted)" when the call converts.
std::string failingText(const std::function<void()>& call) {
    // Only a ConversionError is turned into a text. Another exception leaves the helper and fails
    // the test, so it cannot pass for a refusal.
    try {
        call();
    } catch (const codec::ConversionError& error) {
        return error.text();
    }
    return "(converted)";
}

} // namespace

TEST(FeatureCommandBlocks, FieldsKeepTheirLowBitsInTheirOwnNumberForm) {
    struct Case {
        const char* name;
        Bytes block;
        Bytes expected;
    };
    // The blocks are computed while the array is built, so a text that fails to convert ends the
    // test before the loop can name a case. Decimal 300 is 0x12C, of which the byte keeps 2C.
    const Case cases[] = {
        {"LATCH 1F", blockOf(config::LatchCommand, {"1F"}), {0x1F}},
        {"LATCH 1FF keeps FF", blockOf(config::LatchCommand, {"1FF"}), {0xFF}},
        {"LATCH lower-case hex", blockOf(config::LatchCommand, {"a"}), {0x0A}},
        {"DEB tick then time", blockOf(config::DebCommand, {"0A", "10"}), {0x0A, 0x10}},
        {"tick 200 is decimal", blockOf(config::PwmTickCommand, {"200"}), {0xC8}},
        {"tick 300 keeps 2C", blockOf(config::PwmTickCommand, {"300"}), {0x2C}},
        {"tick -1 keeps FF", blockOf(config::PwmTickCommand, {"-1"}), {0xFF}},
        {"tick with a hex marker", blockOf(config::PwmTickCommand, {"$10"}), {0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.block, c.expected);
    }
    EXPECT_EQ(valueOf(config::GlobalTickCommand, {"FB4F"}), 0xFB4F);
    EXPECT_EQ(valueOf(config::GlobalTickCommand, {"0001"}), 0x0001);
    EXPECT_EQ(valueOf(config::GlobalTickCommand, {"1FB4F"}), 0xFB4F) << "wValue keeps 16 bits";
    EXPECT_EQ(valueOf(config::LatchCommand, {"1F"}), 0) << "no field travels in wValue";
    // This command takes no texts at all: its wValue is the guard constant.
    EXPECT_EQ(valueOf(config::CommitSetupCommand, {}), device::vendor::EepromCommandGuard);
    EXPECT_TRUE(blockOf(config::GlobalTickCommand, {"FB4F"}).empty());
}

TEST(FeatureCommandBlocks, ATextThatIsNoNumberOfItsKindIsRefusedNamingIt) {
    EXPECT_EQ(failingText([] { blockOf(config::LatchCommand, {"0x1F"}); }), "0x1F");
    EXPECT_EQ(failingText([] { blockOf(config::DebCommand, {"0A", "1 0"}); }), "1 0");
    EXPECT_EQ(failingText([] {
                  blockOf(config::DebCommand, {"G", "zz"});
              }),
              "G")
        << "tick is read first";
    EXPECT_EQ(failingText([] { valueOf(config::GlobalTickCommand, {"-1"}); }), "-1");
    EXPECT_EQ(failingText([] { blockOf(config::MapTickCommand, {"1F"}); }), "1F")
        << "decimal, not hex";
    EXPECT_EQ(failingText([] { blockOf(config::MapTickCommand, {"20 "}); }), "20 ");
    // An empty text fails too.
    EXPECT_THROW(blockOf(config::MapTickCommand, {""}), codec::ConversionError);
    EXPECT_THROW(blockOf(config::LatchCommand, {""}), codec::ConversionError);
}

TEST(PwmTable, EightFreshRowsWithTheDefaultTickAndCount) {
    const config::PwmTable table = config::PwmTableFrom("200", freshRows(8), "8");
    // The block is 18 bytes: the tick (200 is C8), eight pairs of bit index and count (100 is 64),
    // and the number of entries in use.
    Bytes expected{0xC8};
    for (int k = 0; k < 8; ++k)
        expected.insert(expected.end(), {0x00, 0x64});
    expected.push_back(0x08);
    EXPECT_EQ(bytesOf(table), expected);

    std::vector<std::string> lines{"200"};
    lines.insert(lines.end(), 8, "00 @ 100");
    lines.push_back("8");
    EXPECT_EQ(config::PwmTableLines(table, 8), lines);
}

TEST(PwmTable, TheInvertFlagGoesIntoTheBitIndexAndRowsBeyondTheLastAreZero) {
    std::vector<BitRowTexts> rows = freshRows(4);
    rows[0] = {"3", true, "50"};
    rows[1] = {"300", false, "257"}; // low bits only
    rows[2] = {"5", true, "$FF"};
    const config::PwmTable table = config::PwmTableFrom("1", rows, "4");
    // The invert flag is bit 7 of a pair's first byte, so 3 becomes 83 and 5 becomes 85. In row 1,
    // 300 is 0x12C and keeps 2C, and 257 is 0x101 and keeps 01. Row 3 is a fresh one, the four
    // pairs after it are zeros, and the last byte is the count.
    EXPECT_EQ(bytesOf(table), (Bytes{0x01, 0x83, 0x32, 0x2C, 0x01, 0x85, 0xFF, 0x00, 0x64, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}));
    // Lines show the first byte of a pair in hex and the second in decimal, so FF reads 255. All
    // eight entries are listed, not just the four that came from rows.
    EXPECT_EQ(config::PwmTableLines(table, 4),
              (std::vector<std::string>{"1", "83 @ 50", "2C @ 1", "85 @ 255", "00 @ 100", "00 @ 0",
                                        "00 @ 0", "00 @ 0", "00 @ 0", "4"}));
}

TEST(MapTable, TheInvertFlagGoesIntoTheDestinationAndEntriesWithoutARowAreZero) {
    std::vector<BitRowTexts> rows = freshRows(2);
    rows[0] = {"2", true, "5"};
    const config::MapTable table = config::MapTableFrom("200", rows, "1");
    // 66 bytes are the tick, 32 pairs of source and destination, and the count. Here the flag goes
    // into the second byte of a pair, unlike in the PWM table: 5 with bit 7 set is 85, which the
    // line below shows as decimal 133.
    Bytes expected(66, 0);
    expected[0] = 0xC8;
    expected[1] = 0x02;
    expected[2] = 0x85;
    expected[3] = 0x00;
    expected[4] = 0x64;
    expected[65] = 0x01;
    EXPECT_EQ(bytesOf(table), expected);

    const std::vector<std::string> lines = config::MapTableLines(table, 2);
    // One line for the tick, 32 for the entries and one for the count, however few rows were
    // given.
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[0], "200");
    EXPECT_EQ(lines[1], "02 -> 133");
    EXPECT_EQ(lines[2], "00 -> 100");
    for (std::size_t k = 3; k <= 32; ++k)
        EXPECT_EQ(lines[k], "00 -> 0") << k;
    EXPECT_EQ(lines[33], "1");
}

TEST(FeatureTables, WithoutRowsOnlyTheTickGoesOutAndNoEntryIsInUse) {
    // The count fields hold their defaults; with no rows they are not read.
    const config::PwmTable pwm = config::PwmTableFrom("200", {}, "8");
    // The count byte stays 0 although the text says 8. Sending 8 would declare eight zero entries
    // to be in use.
    Bytes expected(18, 0);
    expected.front() = 0xC8;
    EXPECT_EQ(bytesOf(pwm), expected);
    EXPECT_EQ(config::PwmTableLines(pwm, 0).back(), "0");

    const config::MapTable map = config::MapTableFrom("7", {}, "1");
    Bytes expectedMap(66, 0);
    expectedMap.front() = 0x07;
    EXPECT_EQ(bytesOf(map), expectedMap);
    EXPECT_EQ(config::MapTableLines(map, 0).back(), "0");

    // The count text is no number, yet nothing fails, which proves that it is not read. The tick
    // is converted even without rows, so a bad one still throws.
    EXPECT_EQ(failingText([] { config::PwmTableFrom("200", {}, "x"); }), "(converted)");
    EXPECT_EQ(failingText([] { config::MapTableFrom("x", {}, "1"); }), "x") << "the tick is read";
}

TEST(FeatureTables, RowsPastTheTableAreNeitherReadNorSentAndTheLastLineSaysSo) {
    std::vector<BitRowTexts> pwmRows = freshRows(10);
    pwmRows[7] = {"7", false, "70"};
    // Neither text of this row would convert, so the table can be built only if reading stops
    // after row 7.
    pwmRows[8] = {"not read", false, "x"};
    const config::PwmTable pwm = config::PwmTableFrom("200", pwmRows, "8");
    // Row k starts at byte 1 + 2k: row 7, the last that fits, takes bytes 15 and 16, and the count
    // follows at 17.
    EXPECT_EQ(pwm[15], 7);
    EXPECT_EQ(pwm[16], 70);
    EXPECT_EQ(pwm[17], 8);
    const std::vector<std::string> pwmLines = config::PwmTableLines(pwm, pwmRows.size());
    // Tick, eight entries, count and the notice about the rows left out. The notice needs the
    // number of rows passed in, since the table itself holds no trace of the extra ones.
    ASSERT_EQ(pwmLines.size(), 11u);
    EXPECT_EQ(pwmLines[9], "8");
    EXPECT_EQ(pwmLines[10], "10 rows, 8 sent");

    std::vector<BitRowTexts> mapRows = freshRows(40);
    mapRows[31] = {"31", true, "1"};
    const config::MapTable map = config::MapTableFrom("200", mapRows, "32");
    // Row 31 sits at 1 + 2 * 31 = 63. Destination 1 with the flag is 81, or 129 in decimal.
    EXPECT_EQ(map[63], 31);
    EXPECT_EQ(map[64], 0x81);
    EXPECT_EQ(map[65], 32);
    const std::vector<std::string> mapLines = config::MapTableLines(map, mapRows.size());
    ASSERT_EQ(mapLines.size(), 35u);
    EXPECT_EQ(mapLines[32], "1F -> 129");
    EXPECT_EQ(mapLines[34], "40 rows, 32 sent");
    // Exactly as many rows as entries: nothing left out, nothing to say.
    EXPECT_EQ(config::PwmTableLines(config::PwmTableFrom("1", freshRows(8), "8"), 8).size(), 10u);
}

TEST(FeatureTables, FieldsAreReadTickFirstThenEachRowWithTheCount) {
    // The count is read with row 0, so it fails before row 1's bit index is read.
    const std::vector<BitRowTexts> secondBad{{"1", false, "2"}, {"bad", false, "3"}};
    EXPECT_EQ(failingText([&] { config::PwmTableFrom("200", secondBad, "zz"); }), "zz");
    // With a valid count the conversion gets as far as row 1, whose bit index then fails.
    EXPECT_EQ(failingText([&] { config::PwmTableFrom("200", secondBad, "8"); }), "bad");
    const std::vector<BitRowTexts> firstBad{{"1", false, "dst"}};
    // Row 0 and the count are both bad here, and the error names the destination: the row's own
    // fields are converted before the count.
    EXPECT_EQ(failingText([&] { config::MapTableFrom("200", firstBad, "zz"); }), "dst");
    EXPECT_EQ(failingText([&] { config::MapTableFrom("t", firstBad, "zz"); }), "t");
}

// Every front end reads the table: a name used twice would hide a command, a range wider than
// its carrier would be cut silently on the wire.
TEST(FeatureCommandTable, NamesAreUniqueAndRangesFitTheirCarriers) {
    // The key is the pair of group and name, so two groups may use the same name. wIndex has no
    // such scope and must differ between all commands.
    std::set<std::pair<config::FeatureGroup, std::string_view>> names;
    std::set<std::uint16_t> indexes;
    for (const config::FeatureCommand* command : config::FeatureCommandTable()) {
        SCOPED_TRACE(std::string(command->name));
        EXPECT_TRUE(names.insert({command->group, command->name}).second);
        EXPECT_TRUE(indexes.insert(command->index).second) << "wIndex names the feature";
        EXPECT_EQ(command->request, device::vendor::DefRequest);
        int inValue = 0;
        for (const config::FeatureField& field : command->fields) {
            const bool value = field.carrier == config::Carrier::Value;
            inValue += value;
            // wValue carries 16 bits, while a field in the data block has one byte.
            EXPECT_LE(field.max, value ? 0xFFFFu : 0xFFu) << field.name;
        }
        EXPECT_LE(inValue, 1) << "one field at most travels in wValue";
        // A field and the guard would compete for the same 16 bits of wValue, so a command may
        // have one or the other.
        EXPECT_TRUE(inValue == 0 || command->guard == 0);
    }
}
