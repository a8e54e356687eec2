/*
 * Checks the conversion of address and data texts for single EEPROM bytes, the log lines for a
 * byte read or written, and the hex dump of a whole table. Expected values are spelled out in
 * full, so a changed blank, digit or line end fails a test. The dump tests build their input as a
 * ramp, in which a byte's value tells its position, and split longer dumps at CR LF to look at
 * single lines. The tests share no state and may run in any order.
 */
#include "config/EepromTools.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

// Values wrap after FF because std::iota increments a std::uint8_t: counting(256, 0x10) runs up to
// FF and ends at 0F.
std::vector<std::uint8_t> counting(std::size_t count, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // start moves past both characters of each CR LF, so it equals the text's size only when
    // nothing follows the last line end. An unfinished last line is not returned, but fails the
    // check after the loop.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

} // namespace

TEST(EepromByteTools, ReadAddressFallsBackToTheLastByteAndKeepsSixteenBits) {
    struct Case {
        const char* text;
        std::uint16_t address;
    };
    // Reading never refuses an address. 12345 converts and keeps its low 16 bits, 2345; 123456789
    // needs more than 32 bits and falls back to 1FFF, as do a leading blank and a 0x prefix.
    for (const Case c : {Case{"1FFF", 0x1FFF}, Case{"", 0x1FFF}, Case{"10", 0x0010},
                         Case{"1e00", 0x1E00}, Case{"12345", 0x2345}, Case{"xyz", 0x1FFF},
                         Case{" 10", 0x1FFF}, Case{"0x10", 0x1FFF}, Case{"123456789", 0x1FFF}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(config::ReadByteAddress(c.text), c.address);
    }
}

TEST(EepromByteTools, WriteFieldsAreHexAndAnUnconvertibleOneIsMarked) {
    EXPECT_EQ(config::HexFieldOrNothing("12345"), 0x12345u);
    EXPECT_EQ(config::HexFieldOrNothing("FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_FALSE(config::HexFieldOrNothing("").has_value());
    EXPECT_FALSE(config::HexFieldOrNothing("$10").has_value());

    // Data is not cut to a byte here: 100 stays 0x100, so a caller can still tell that it does not
    // fit.
    EXPECT_EQ(config::WriteByteData("3c"), 0x3Cu);
    EXPECT_EQ(config::WriteByteData("100"), 0x100u);
    EXPECT_EQ(config::WriteByteData(""), config::UnwritableData);
    EXPECT_EQ(config::WriteByteData("-1"), config::UnwritableData);
    // The mark has to lie outside the byte range, or a text that failed to convert would pass for
    // data.
    EXPECT_GT(config::UnwritableData, 0xFFu);

    // The request's value and index are 16 bits: a wider address would write its low bits.
    struct Case {
        const char* text;
        std::optional<std::uint16_t> address;
    };
    // The value decides, not the number of digits: 0000FFFF fits, while 10000 is one past the
    // range. The low bits of 11E00 would be 1E00, the address the dump tests use for the USER
    // table.
    for (const Case c :
         {Case{"1FFF", 0x1FFF}, Case{"0", 0x0000}, Case{"ffff", 0xFFFF}, Case{"0000FFFF", 0xFFFF},
          Case{"10000", std::nullopt}, Case{"11E00", std::nullopt}, Case{"10003", std::nullopt},
          Case{"FFFFFFFF", std::nullopt}, Case{"", std::nullopt}, Case{"1G", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(config::WriteByteAddress(c.text), c.address);
    }

    EXPECT_EQ(config::BadWriteAddressMessage("1G"),
              "'1G' is not an EEPROM address: give it in hex, 0 to 1FFF. Nothing was written.");
}

TEST(EepromByteTools, LogLinesShowAddressAndByteInUpperCaseHex) {
    EXPECT_EQ(config::ReadByteLine(0x1FFF, 0x3C), "0x1FFF: 3C");
    EXPECT_EQ(config::ReadByteLine(0x0003, 0x0A), "0x0003: 0A");
    EXPECT_EQ(config::WriteByteLine(0x1FFF, 0x3C), "0x1FFF < 3C");
    EXPECT_EQ(config::WriteByteLine(0x10, 0x3C), "0x0010 < 3C");
}

TEST(EepromTableDump, AnEmptyTableIsOneLineNamingIt) {
    EXPECT_EQ(config::TableDumpText(0x1F00, "DEF", 0, {}), "The DEF table is empty");
    EXPECT_EQ(config::TableDumpText(0x1E00, "USER", 0, {}), "The USER table is empty");
}

TEST(EepromTableDump, DumpsSixteenBytesALineFromTheTablesAddress) {
    // Seventeen bytes are one more than a line holds, so the last one, 11, must open a second line
    // at 1F00 + 10.
    std::vector<std::uint8_t> def = counting(17, 1);
    def[0] = 0x10; // the length byte comes first
    EXPECT_EQ(config::TableDumpText(0x1F00, "DEF", 17, def),
              "0x1F00: 10 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 \r\n"
              "0x1F10: 11 \r\n");

    const std::vector<std::string> user =
        linesOf(config::TableDumpText(0x1E00, "USER", 32, counting(32)));
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[0], "0x1E00: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
    EXPECT_EQ(user[1], "0x1E10: 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ");

    const std::vector<std::string> longest =
        linesOf(config::TableDumpText(0x1F00, "DEF", 255, counting(255)));
    // 255 bytes are 15 full lines and one of 15 bytes, which therefore stops at FE.
    ASSERT_EQ(longest.size(), 16u);
    EXPECT_EQ(longest[15], "0x1FF0: F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE ");
}

TEST(EepromTableDump, AShortReplyShowsOnlyTheBytesReceived) {
    EXPECT_EQ(config::TableDumpText(0x1F00, "DEF", 17, counting(3, 0x10)), "0x1F00: 10 11 12 \r\n");
    // More bytes than were asked for are never shown, whatever the read reported.
    EXPECT_EQ(config::TableDumpText(0x1F00, "DEF", 3, counting(256, 0x10)),
              "0x1F00: 10 11 12 \r\n");
    // A table that should be there but came back without a byte is no empty table.
    EXPECT_EQ(config::TableDumpText(0x1F00, "DEF", 17, {}), "0x1F00: \r\n");
}
