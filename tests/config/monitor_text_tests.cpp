/*
 * Pins down, character by character, the monitor text made from raw byte and counter readings, and
 * the buffer sizes worked out from a board's counts. Two parameterised suites feed rows of input
 * and expected text through the formatters. The later tests build on the same formats: labelled
 * lines, the Append functions that must add exactly what their returning counterparts give, and
 * sizes capped to one transfer. The tests share no mutable state, so their order does not matter.
 */
#include "config/MonitorText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using Readings = std::vector<std::uint16_t>;

namespace {

// One case of the byte formatter. The name becomes part of the test's name, so it must be unique
// within the suite and hold only characters GoogleTest accepts there. The count is signed and
// independent of the number of bytes, which lets rows ask for fewer than none or for more than
// there are.
struct DioRow {
    const char* name;
    Bytes bytes;
    std::int64_t count;
    std::string text;
};

class FormatDIOBytesTest : public testing::TestWithParam<DioRow> {};

TEST_P(FormatDIOBytesTest, HighestByteFirstEachFollowedByABlank) {
    EXPECT_EQ(config::FormatDIOBytes(GetParam().bytes, GetParam().count), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FormatDIOBytesTest,
    testing::Values(DioRow{"TwoBytes", {0x12, 0x34}, 2, "34 12 "},
                    DioRow{"UpperCaseHex", {0xab, 0x0c, 0xf0}, 3, "F0 0C AB "},
                    DioRow{"FirstCountBytesOnly", {1, 2, 3, 4}, 2, "02 01 "},
                    DioRow{"CountZero", {1, 2}, 0, ""}, DioRow{"CountNegative", {1, 2}, -5, ""},
                    DioRow{"CountBeyondTheBytesShowsThoseHeld", {0xEE}, 81, "EE "},
                    DioRow{"NoBytes", {}, 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Readings lie block after block, three to a block. With four readings and five blocks asked for,
// only block 0 is complete, so the fourth reading does not appear.
struct TableRow {
    const char* name;
    Readings readings;
    std::int64_t blocks;
    std::string text;
};

class FormatCounterTableTest : public testing::TestWithParam<TableRow> {};

TEST_P(FormatCounterTableTest, HeaderThenOneLinePerBlockEachEndingInCR) {
    EXPECT_EQ(config::FormatCounterTable(GetParam().readings, GetParam().blocks), GetParam().text);
}

const std::string kHeader = "        ctr0 ctr1 ctr2\r";

INSTANTIATE_TEST_SUITE_P(
    Rows, FormatCounterTableTest,
    testing::Values(TableRow{"TwoBlocks",
                             {0x1234, 0, 0xFFFF, 1, 2, 3},
                             2,
                             kHeader + "block 0: 1234 0000 FFFF \rblock 1: 0001 0002 0003 \r"},
                    TableRow{"NoBlocksGivesTheHeaderAlone", {1, 2, 3}, 0, kHeader},
                    TableRow{"NegativeCountGivesTheHeaderAlone", {1, 2, 3}, -1, kHeader},
                    TableRow{"LowerCaseNever",
                             {0xabcd, 0x0a0b, 0x00c0},
                             1,
                             kHeader + "block 0: ABCD 0A0B 00C0 \r"},
                    TableRow{"BlockNumbersInDecimal", Readings(36, 0), 12,
                             [] {
                                 // Twelve blocks take 36 readings. Blocks 10 and 11 are the ones
                                 // that matter: they prove that the block number is decimal while
                                 // the readings beside it are hexadecimal.
                                 std::string text = kHeader;
                                 for (int b = 0; b < 12; ++b)
                                     text += "block " + std::to_string(b) + ": 0000 0000 0000 \r";
                                 return text;
                             }()},
                    TableRow{"BlocksBeyondTheReadingsAreNotShown",
                             {1, 2, 3, 4},
                             5,
                             kHeader + "block 0: 0001 0002 0003 \r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DioLines, RawLatchedAndDebouncedLinesWithTheirLabels) {
    EXPECT_EQ(config::RawDioLine(Bytes{0x12, 0x34}, 2), "34 12  Raw  ");
    EXPECT_EQ(config::RawDioLine(Bytes{0x12, 0x34}, 0), " Raw  ") << "no descriptor read yet";

    // Three groups of three: raw, low, high.
    const Bytes reply{0x01, 0x02, 0x03, 0x10, 0x20, 0x30, 0xA1, 0xA2, 0xA3};
    // With a group size of 3, bytes 0 to 2, 3 to 5 and 6 to 8 form the groups, and the order is
    // reversed within a group, not across the reply.
    EXPECT_EQ(config::LatchedDioLines(reply, 3), "\r\n03 02 01  L Raw"
                                                 "\r\n30 20 10  L Low"
                                                 "\r\nA3 A2 A1  L Hi ");
    EXPECT_EQ(config::DebouncedDioLine(Bytes{0x5A, 0xC3}, 2), "\r\nC3 5A  DEB  ");

    // Fewer bytes than the groups need: each group shows what it holds, nothing beyond.
    EXPECT_EQ(config::LatchedDioLines(Bytes{1, 2, 3, 4}, 3), "\r\n03 02 01  L Raw"
                                                             "\r\n04  L Low"
                                                             "\r\n L Hi ");
}

// The monitor keeps one text from tick to tick and appends each line to it.
TEST(DioLines, AppendingAddsToWhatTheTextHolds) {
    const Bytes reply{0x01, 0x02, 0x03, 0x10, 0x20, 0x30};
    // Starting from text that is not empty makes an Append function that overwrites instead of
    // adding fail.
    std::string text = "kept";
    config::AppendRawDioLine(text, reply, 2);
    config::AppendLatchedDioLines(text, reply, 2);
    config::AppendDebouncedDioLine(text, reply, 1);
    config::AppendCounterTable(text, std::vector<std::uint16_t>{1, 2, 3}, 1);
    EXPECT_EQ(text, "kept" + config::RawDioLine(reply, 2) + config::LatchedDioLines(reply, 2) +
                        config::DebouncedDioLine(reply, 1) +
                        config::FormatCounterTable(std::vector<std::uint16_t>{1, 2, 3}, 1));
}

TEST(MonitorSizes, BuffersHoldWhatTheCountsAskForUpToOneTransfer) {
    // Latched data comes as three groups, so 3 x 4 = 12 bytes outweigh the 4 raw bytes and set the
    // buffer size. One block gives three readings.
    const config::MonitorSizes usual = config::MonitorSizesFor(4, 4, 1);
    EXPECT_EQ(usual.rawBytes, 4u);
    EXPECT_EQ(usual.latchedReadBytes(), 12u);
    EXPECT_EQ(usual.dioBufferBytes(), 12u);
    EXPECT_EQ(usual.counterReadings(), 3u);

    // Beyond the 81 bytes and 5 blocks of a small buffer: sized to the counts.
    const config::MonitorSizes large = config::MonitorSizesFor(200, 30, 6);
    EXPECT_EQ(large.rawBytes, 200u);
    EXPECT_EQ(large.groupBytes, 30u);
    // Here the raw read is the larger one: 200 bytes against 3 x 30 = 90.
    EXPECT_EQ(large.dioBufferBytes(), 200u);
    EXPECT_EQ(large.latchedReadBytes(), 90u);
    EXPECT_EQ(large.counterBlocks, 6u);

    // Counts no board can deliver in one control transfer are cut to what one can.
    const config::MonitorSizes absurd = config::MonitorSizesFor(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_LE(absurd.rawBytes, 0xFFFFu);
    EXPECT_LE(absurd.latchedReadBytes(), 0xFFFFu);
    // The group size is cut before it is tripled: 0xFFFF / 3 = 21845, and three groups of that
    // make exactly 65535 bytes.
    EXPECT_EQ(absurd.groupBytes, 0xFFFFu / 3);
    // A reading takes two bytes, so the limit applies to twice the number of readings.
    EXPECT_LE(absurd.counterReadings() * 2, 0xFFFFu);
    // One buffer serves both reads, so it must still hold the larger of them after the cut.
    EXPECT_GE(absurd.dioBufferBytes(), absurd.rawBytes);
    EXPECT_GE(absurd.dioBufferBytes(), absurd.latchedReadBytes());
}

} // namespace
