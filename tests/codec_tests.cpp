/*
 * Pins down the text conversions of the codec library: bytes and numbers to hex, hex and decimal
 * entries back to values, hex dumps, and floating point text in both directions. Most checks are
 * tables: a row struct holds a case name, an input and the expected result, a parameterised
 * fixture receives one row at a time, and the row's name ends up in the test's name. Refusals have
 * fixtures of their own, which require a ConversionError whose text is the exact entry refused.
 * BadTextRow serves the hex, decimal and float refusals alike, so it has to stay declared ahead of
 * them.
 */
#include "codec/ConversionError.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Bytes 0x00, 0x01, ... so a dump shows which index landed where.
Bytes Ramp(std::size_t n) {
    // The counter that fills the bytes is itself a byte, so a ramp of more than 256 would start
    // again at 0x00. The longest one used here is 32.
    Bytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

// HexDump puts a blank after each byte, the last one included, so the row ends in a blank ahead of
// the line break. BytesToHex places its blank in front instead.
const std::string kRow00 = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";
const std::string kRow10 = "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ";

TEST(ConversionErrorTest, MessageNamesTheText) {
    // Built from the text alone, the error uses the integer wording. The float refusals further
    // down expect another sentence from the same type.
    const codec::ConversionError error("12x");
    EXPECT_EQ(error.text(), "12x");
    EXPECT_STREQ(error.what(), "'12x' is not a valid integer value");

    // The quotes stay when the text is empty, so the message still shows that nothing was entered.
    const codec::ConversionError empty("");
    EXPECT_STREQ(empty.what(), "'' is not a valid integer value");
}

// The upper four bits are dropped, not refused: 0x3C gives 'C' and 0xF0 gives '0'. A caller that
// wants both digits of a byte has to shift the high nibble down itself.
TEST(HexDigitTest, UsesLowNibbleOnly) {
    struct Row {
        std::uint8_t value;
        char digit;
    };
    for (const Row& row : {Row{0x3C, 'C'}, Row{0x05, '5'}, Row{0xF0, '0'}, Row{0x09, '9'},
                           Row{0x0A, 'A'}, Row{0xFF, 'F'}}) {
        // Without the cast the byte would be streamed as a character and the trace could be
        // unreadable.
        SCOPED_TRACE(static_cast<int>(row.value));
        EXPECT_EQ(codec::HexDigit(row.value), row.digit);
    }
}

// Each byte becomes a blank and two upper-case digits, so n bytes give 3 * n characters with the
// blank leading: 0x01, 0xAB becomes " 01 AB". No bytes give an empty string, not a lone blank.
TEST(BytesToHexTest, ThreeCharactersPerByte) {
    EXPECT_EQ(codec::BytesToHex({}), "");
    EXPECT_EQ(codec::BytesToHex(Bytes{0x00}), " 00");
    EXPECT_EQ(codec::BytesToHex(Bytes{0x01, 0xAB}), " 01 AB");
    EXPECT_EQ(codec::BytesToHex(Bytes{0xFF, 0x10, 0x7E}), " FF 10 7E");
}

TEST(ReplaceCharTest, ReplacesEveryMatchAndKeepsLength) {
    // Neighbouring and trailing matches are replaced one for one and never merged, so the seven
    // characters here stay seven.
    EXPECT_EQ(codec::ReplaceChar("a,b,,c,", ',', '\r'), "a\rb\r\rc\r");
    EXPECT_EQ(codec::ReplaceChar("abc", 'x', 'y'), "abc");
    EXPECT_EQ(codec::ReplaceChar("", 'x', 'y'), "");
    // The length is explicit: characters after a NUL are still copied.
    EXPECT_EQ(codec::ReplaceChar("a\0a"s, 'a', 'b'), "b\0b"s);
}

// ---- ParseHexBytes ----

struct ParseRow {
    // Goes into the GoogleTest name, so it may hold only letters, digits and underscores and must
    // be unique within its table.
    const char* name;
    // A std::string and not a plain pointer, because two rows carry a NUL inside the text and the
    // part behind it must reach the parser.
    std::string text;
    Bytes bytes;
};

class ParseHexBytesValid : public testing::TestWithParam<ParseRow> {};

// An entry is read as a number of up to 32 bits and then cut to its low eight: "1FF" passes and
// gives 0xFF, "100" gives 0x00. A large value is therefore not an error here, only one with too
// many digits.
TEST_P(ParseHexBytesValid, GivesOneLowBytePerEntry) {
    EXPECT_EQ(codec::ParseHexBytes(GetParam().text), GetParam().bytes);
}

// Blank, comma, CR and LF all separate entries, and a run of them counts as one, so no empty entry
// arises between or around them. Digits are counted after the leading zeros, which is why eighteen
// digits ending in AB still pass. A NUL ends the text: the "zz" behind it would be refused if it
// were looked at.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseHexBytesValid,
    testing::Values(ParseRow{"Empty", "", {}}, ParseRow{"BlanksAndCommasOnly", " ,, , ", {}},
                    ParseRow{"BlankAndComma", "01 02,03", {0x01, 0x02, 0x03}},
                    ParseRow{"MixedCaseAndSeparatorRuns", " 0a,,ff ", {0x0A, 0xFF}},
                    ParseRow{"SingleDigits", "1,2", {0x01, 0x02}},
                    ParseRow{"ValueAboveByteKeepsLowBits", "100", {0x00}},
                    ParseRow{"NineBitValue", "1FF", {0xFF}},
                    ParseRow{"FullThirtyTwoBits", "FFFFFFFF", {0xFF}},
                    ParseRow{"LeadingZerosDoNotCount", "000000001", {0x01}},
                    ParseRow{"ManyLeadingZeros", "0000000000000000AB", {0xAB}},
                    ParseRow{"CrLf", "01\r\n02\r\n", {0x01, 0x02}},
                    ParseRow{"LfOnly", "01\n02", {0x01, 0x02}},
                    ParseRow{"CrOnly", "01\r02", {0x01, 0x02}},
                    ParseRow{"LfCrIsTwoBreaks", "01\n\r02", {0x01, 0x02}},
                    ParseRow{"MixedSeparators", "\r\n ,01,\n 02 \r", {0x01, 0x02}},
                    ParseRow{"NulEndsText", "01 02\0 zz"s, {0x01, 0x02}},
                    ParseRow{"NulInsideEntry", "0A\0B"s, {0x0A}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadParseRow {
    const char* name;
    std::string text;
    std::string entry; // the entry the error must name
};

class ParseHexBytesInvalid : public testing::TestWithParam<BadParseRow> {};

// The error carries the one entry that failed and not the whole text, so that a user can find it
// in a long list. Entries before it may be valid; they do not prevent the exception.
TEST_P(ParseHexBytesInvalid, NamesFirstBadEntry) {
    try {
        codec::ParseHexBytes(GetParam().text);
        // Reached only when the call accepts the text. An exception of another type is not caught
        // below, so it fails the test as well.
        FAIL() << "no ConversionError";
    } catch (const codec::ConversionError& error) {
        EXPECT_EQ(error.text(), GetParam().entry);
    }
}

// Entries are bare hex digits: a sign, "$" or "0x" makes them invalid, although DecimalFieldValue
// takes such forms. Tab and semicolon do not separate, so they stay inside the entry and the error
// names "01\t02" in one piece. With "01,zz,0x1 02" two entries are bad, and the leftmost one must
// be reported.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseHexBytesInvalid,
    testing::Values(BadParseRow{"HexPrefix", "0x10", "0x10"},
                    BadParseRow{"DollarPrefix", "$10", "$10"},
                    BadParseRow{"NonHexLetter", "01 G1", "G1"}, BadParseRow{"Sign", "-1", "-1"},
                    BadParseRow{"PlusSign", "+1", "+1"},
                    BadParseRow{"TabIsNoSeparator", "01\t02", "01\t02"},
                    BadParseRow{"SemicolonIsNoSeparator", "01;02", "01;02"},
                    BadParseRow{"NineSignificantDigits", "01 123456789", "123456789"},
                    BadParseRow{"FirstOfSeveralBadEntries", "01,zz,0x1 02", "zz"},
                    BadParseRow{"BadEntryBeforeNul", "01 q\0 02"s, "q"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- HexFieldValue ----

struct HexFieldRow {
    const char* name;
    std::string text;
    std::uint32_t value;
};

class HexFieldValid : public testing::TestWithParam<HexFieldRow> {};

// In contrast to ParseHexBytes the result is not cut to a byte: "DeadBeef" comes back as
// 0xDEADBEEF.
TEST_P(HexFieldValid, GivesWholeValue) {
    EXPECT_EQ(codec::HexFieldValue(GetParam().text), GetParam().value);
}

// The limit of eight digits applies after leading zeros are dropped, so twelve digits ending in 1
// give 1 and ten zeros give 0.
INSTANTIATE_TEST_SUITE_P(Rows, HexFieldValid,
                         testing::Values(HexFieldRow{"Zero", "0", 0},
                                         HexFieldRow{"LowerCase", "ff", 0xFF},
                                         HexFieldRow{"MixedCase", "DeadBeef", 0xDEADBEEF},
                                         HexFieldRow{"Max", "FFFFFFFF", 0xFFFFFFFF},
                                         HexFieldRow{"LeadingZeros", "000000000001", 1},
                                         HexFieldRow{"AllZeros", "0000000000", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Needs no member for the expected error: these fields convert their text as one entry, so the
// error must repeat the input unchanged.
struct BadTextRow {
    const char* name;
    std::string text;
};

class HexFieldInvalid : public testing::TestWithParam<BadTextRow> {};

// The text in the error keeps its blanks: for " 1" it must be " 1", not the trimmed "1".
TEST_P(HexFieldInvalid, ThrowsNamingText) {
    try {
        codec::HexFieldValue(GetParam().text);
        FAIL() << "no ConversionError";
    } catch (const codec::ConversionError& error) {
        EXPECT_EQ(error.text(), GetParam().text);
    }
}

// A single field is stricter than a byte list. Blanks on either side are refused, and so is an
// empty text, for which ParseHexBytes gives no bytes and no error. "100000000" is nine digits, one
// more than FFFFFFFF, the largest value that fits.
INSTANTIATE_TEST_SUITE_P(Rows, HexFieldInvalid,
                         testing::Values(BadTextRow{"Empty", ""}, BadTextRow{"LeadingBlank", " 1"},
                                         BadTextRow{"TrailingBlank", "1 "},
                                         BadTextRow{"ZeroXPrefix", "0x1"},
                                         BadTextRow{"DollarPrefix", "$1"},
                                         BadTextRow{"Minus", "-1"}, BadTextRow{"Plus", "+1"},
                                         BadTextRow{"NineDigits", "100000000"},
                                         BadTextRow{"NonHex", "1g"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- DecimalFieldValue ----

struct DecimalRow {
    const char* name;
    std::string text;
    // Signed, so a hex entry with its top bit set is expected as a negative number.
    std::int32_t value;
};

class DecimalFieldValid : public testing::TestWithParam<DecimalRow> {};

TEST_P(DecimalFieldValid, GivesValue) {
    EXPECT_EQ(codec::DecimalFieldValue(GetParam().text), GetParam().value);
}

// Both limits must be accepted exactly. The refusal table holds their neighbours one step outside,
// 2147483648 and -2147483649.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Two notations share this field, both after optional leading blanks. A decimal number may have a
// sign and must fit in 32 signed bits. A marker, "$", "x" or "0x" in either case, switches to hex,
// and the digits are then taken as a 32-bit pattern: $7FFFFFFF is the maximum, 0x80000000 the
// minimum and $FFFFFFFF gives -1. Leading zeros do not count towards the length in either
// notation.
INSTANTIATE_TEST_SUITE_P(
    Rows, DecimalFieldValid,
    testing::Values(DecimalRow{"Zero", "0", 0}, DecimalRow{"Plain", "42", 42},
                    DecimalRow{"PlusSign", "+42", 42}, DecimalRow{"MinusSign", "-42", -42},
                    DecimalRow{"MinusZero", "-0", 0}, DecimalRow{"LeadingBlanks", "   7", 7},
                    DecimalRow{"BlanksThenSign", "  -5", -5},
                    DecimalRow{"LeadingZeros", "0000000000123", 123},
                    DecimalRow{"Int32Max", "2147483647", kMax},
                    DecimalRow{"Int32Min", "-2147483648", kMin},
                    DecimalRow{"DollarHex", "$FF", 255}, DecimalRow{"DollarLowerCase", "$ff", 255},
                    DecimalRow{"LowerX", "x10", 16}, DecimalRow{"UpperX", "X10", 16},
                    DecimalRow{"ZeroLowerX", "0x10", 16}, DecimalRow{"ZeroUpperX", "0X1f", 31},
                    DecimalRow{"BlanksThenHex", "  $1F", 31},
                    DecimalRow{"HexAllBitsIsMinusOne", "$FFFFFFFF", -1},
                    DecimalRow{"HexTopBitIsInt32Min", "0x80000000", kMin},
                    DecimalRow{"HexInt32Max", "$7FFFFFFF", kMax},
                    DecimalRow{"HexLeadingZerosDoNotCount", "$0000000001", 1}),
    [](const auto& info) { return std::string(info.param.name); });

class DecimalFieldInvalid : public testing::TestWithParam<BadTextRow> {};

// The error holds the text as entered, with leading blanks, sign and marker, and not just the part
// where the conversion stopped.
TEST_P(DecimalFieldInvalid, ThrowsNamingWholeText) {
    try {
        codec::DecimalFieldValue(GetParam().text);
        FAIL() << "no ConversionError";
    } catch (const codec::ConversionError& error) {
        EXPECT_EQ(error.text(), GetParam().text);
    }
}

// Leading blanks are skipped, but a tab is not a blank, and nothing may follow the number, not
// even a blank or a line feed. Sign and marker exclude each other in both orders, so "-$10" and
// "$-1" fail. Hex digits without a marker are read as decimal, which makes "1F" an error here
// while HexFieldValue accepts such text. Overlong input such as twenty nines must be refused, not
// wrapped.
INSTANTIATE_TEST_SUITE_P(
    Rows, DecimalFieldInvalid,
    testing::Values(
        BadTextRow{"Empty", ""}, BadTextRow{"BlanksOnly", "   "}, BadTextRow{"TabOnly", "\t"},
        BadTextRow{"LeadingTab", "\t5"}, BadTextRow{"TabAmongBlanks", " \t -5"},
        BadTextRow{"AboveInt32Max", "2147483648"}, BadTextRow{"BelowInt32Min", "-2147483649"},
        BadTextRow{"FarTooLong", "99999999999999999999"}, BadTextRow{"SignOnly", "-"},
        BadTextRow{"PlusOnly", "+"}, BadTextRow{"DoubleSign", "--5"},
        BadTextRow{"BlankAfterSign", "- 5"}, BadTextRow{"TrailingBlank", "12 "},
        BadTextRow{"TrailingLetter", "12a"}, BadTextRow{"TrailingLineFeed", "12\n"},
        BadTextRow{"Fraction", "1.5"}, BadTextRow{"Exponent", "1e3"}, BadTextRow{"MarkerOnly", "$"},
        BadTextRow{"ZeroXOnly", "0x"}, BadTextRow{"NineHexDigits", "$100000000"},
        BadTextRow{"NonHexAfterMarker", "$G"}, BadTextRow{"BlankAfterMarker", "0x 10"},
        BadTextRow{"SignBeforeMarker", "-$10"}, BadTextRow{"SignAfterMarker", "$-1"},
        BadTextRow{"DoubleZeroBeforeX", "00x10"}, BadTextRow{"HexDigitsWithoutMarker", "1F"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- ToHex ----

TEST(ToHexTest, PadsToMinimumAndGrowsBeyondIt) {
    struct Row {
        std::uint32_t value;
        // A minimum, not a fixed width: 0xABC with 2 keeps its three digits. With 0 the value zero
        // still gives one digit, and 10 pads beyond the eight digits that a 32-bit value can need.
        int minDigits;
        const char* text;
    };
    for (const Row& row :
         {Row{0x7, 2, "07"}, Row{0x0, 4, "0000"}, Row{0xABC, 2, "ABC"}, Row{0x10000, 4, "10000"},
          Row{0xFFFFFFFF, 8, "FFFFFFFF"}, Row{0xAB, 1, "AB"}, Row{0x0, 1, "0"}, Row{0x0, 0, "0"},
          Row{0x1, 10, "0000000001"}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(codec::ToHex(row.value, row.minDigits), row.text);
    }
}

// ---- HexDump ----

struct DumpRow {
    const char* name;
    std::uint32_t start;
    // An upper bound only. The dump ends at the smaller of this and the block's size, so 40 over a
    // block of 20 bytes shows 20.
    std::uint32_t count;
    Bytes block;
    // Text that the dump is appended to. It comes back unchanged at the front of the result.
    std::string prefix;
    std::string expected;
};

class HexDumpTest : public testing::TestWithParam<DumpRow> {};

TEST_P(HexDumpTest, AppendsLines) {
    const DumpRow& row = GetParam();
    EXPECT_EQ(codec::HexDump(row.start, row.count, row.block, row.prefix), row.expected);
}

// A line is "0x", the address with at least four digits, a colon and a blank, then up to sixteen
// bytes and CR LF. Lines break every sixteen bytes counted from the start address, not at
// multiples of sixteen: a dump from 0xFFF8 continues at 0xFFF8 + 0x10 = 0x10008. Sixteen bytes
// give one line without an empty second one, while no bytes at all still give one line with the
// bare address.
INSTANTIATE_TEST_SUITE_P(
    Rows, HexDumpTest,
    testing::Values(DumpRow{"CountZeroGivesOneEmptyLine", 0x1F00, 0, Ramp(4), "", "0x1F00: \r\n"},
                    DumpRow{"OneByte", 0x12, 1, Bytes{0xBE}, "", "0x0012: BE \r\n"},
                    DumpRow{"ExactlySixteen", 0, 16, Ramp(16), "", "0x0000: " + kRow00 + "\r\n"},
                    DumpRow{"SeventeenStartsSecondLine", 0, 17, Ramp(17), "",
                            "0x0000: " + kRow00 + "\r\n0x0010: 10 \r\n"},
                    DumpRow{"TwoFullLines", 0x1E00, 32, Ramp(32), "",
                            "0x1E00: " + kRow00 + "\r\n0x1E10: " + kRow10 + "\r\n"},
                    DumpRow{"AddressGrowsToFiveDigits", 0xFFF8, 24, Ramp(24), "",
                            "0xFFF8: " + kRow00 + "\r\n0x10008: 10 11 12 13 14 15 16 17 \r\n"},
                    DumpRow{"EightDigitAddress", 0x12345678, 2, Bytes{0xDE, 0xAD}, "",
                            "0x12345678: DE AD \r\n"},
                    DumpRow{"CountBelowBlockSize", 0, 3, Ramp(32), "", "0x0000: 00 01 02 \r\n"},
                    DumpRow{"CountAboveBlockDumpsOnlyHeldBytes", 0x100, 40, Ramp(20), "",
                            "0x0100: " + kRow00 + "\r\n0x0110: 10 11 12 13 \r\n"},
                    DumpRow{"HugeCountOverEmptyBlock", 0, 0xFFFFFFFF, Bytes{}, "", "0x0000: \r\n"},
                    DumpRow{"AppendsToGivenText", 0x20, 1, Bytes{0x5A}, "head\r\n",
                            "head\r\n0x0020: 5A \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// ---- FloatFieldValue and FloatToText ----

#include "codec/FloatText.h"

namespace {

struct FloatRow {
    const char* name;
    std::string text;
    double value;
};

class FloatFieldValid : public testing::TestWithParam<FloatRow> {};

// EXPECT_DOUBLE_EQ allows four units in the last place, so the table does not insist on the very
// nearest double.
TEST_P(FloatFieldValid, GivesValue) {
    EXPECT_DOUBLE_EQ(codec::FloatFieldValue(GetParam().text), GetParam().value);
}

// Digits may be absent on one side of the point. Blanks are allowed on both sides here, whereas
// the integer fields refuse a trailing one.
INSTANTIATE_TEST_SUITE_P(
    Rows, FloatFieldValid,
    testing::Values(FloatRow{"Default", "100000.0", 100000.0}, FloatRow{"Whole", "42", 42},
                    FloatRow{"Fraction", "3000.3", 3000.3}, FloatRow{"NoWholeDigits", ".5", 0.5},
                    FloatRow{"NoFractionDigits", "5.", 5}, FloatRow{"Minus", "-2.5", -2.5},
                    FloatRow{"Plus", "+2.5", 2.5}, FloatRow{"Exponent", "1e3", 1000},
                    FloatRow{"SignedExponent", "2.5E-3", 0.0025},
                    FloatRow{"BlanksAround", "  7.25 ", 7.25}),
    [](const auto& info) { return std::string(info.param.name); });

class FloatFieldInvalid : public testing::TestWithParam<BadTextRow> {};

// Callers can catch one type for integer and float fields; the sentence alone tells the user which
// kind of number was expected.
TEST_P(FloatFieldInvalid, ThrowsAConversionErrorWithTheFloatingPointWording) {
    try {
        codec::FloatFieldValue(GetParam().text);
        FAIL() << "no ConversionError";
    } catch (const codec::ConversionError& error) {
        EXPECT_EQ(error.text(), GetParam().text);
        EXPECT_EQ(std::string(error.what()),
                  "'" + GetParam().text + "' is not a valid floating point value");
    }
}

// Hex, "inf" and "nan" are forms that the C function strtod accepts, so a parser built on it has
// to turn them away itself. "1e400" lies beyond the largest double, about 1.8e308, and must be an
// error and not infinity. The point is the decimal separator, and a comma is refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, FloatFieldInvalid,
    testing::Values(BadTextRow{"Empty", ""}, BadTextRow{"Blanks", "   "},
                    BadTextRow{"Letters", "abc"}, BadTextRow{"TrailingLetter", "100k"},
                    BadTextRow{"PointAlone", "."}, BadTextRow{"TwoPoints", "1.2.3"},
                    BadTextRow{"Comma", "1,5"}, BadTextRow{"Hex", "0x10"},
                    BadTextRow{"Infinity", "inf"}, BadTextRow{"NotANumber", "nan"},
                    BadTextRow{"ExponentWithoutDigits", "1e"}, BadTextRow{"TwoSigns", "+-1"},
                    BadTextRow{"BlankInside", "1 000"}, BadTextRow{"BeyondDouble", "1e400"}),
    [](const auto& info) { return std::string(info.param.name); });

struct GeneralRow {
    const char* name;
    double value;
    std::string text;
};

class FloatToTextTest : public testing::TestWithParam<GeneralRow> {};

TEST_P(FloatToTextTest, GeneralNotationWithFifteenDigits) {
    EXPECT_EQ(codec::FloatToText(GetParam().value), GetParam().text);
}

// Rounding to fifteen significant digits comes first, then trailing zeros and a bare point are
// dropped: 2.9999999999999996 rounds to 3.00000000000000 and prints as "3". Values from 0.00001 to
// 999999999999999 appear in full here; smaller and larger ones get an "E" with no plus sign and no
// padding. For 123456789012345678 the digits after the fifteenth are 678, so the last kept digit
// goes from 5 to 6.
INSTANTIATE_TEST_SUITE_P(
    Rows, FloatToTextTest,
    testing::Values(GeneralRow{"WholeHasNoPoint", 100000.0, "100000"}, GeneralRow{"Zero", 0.0, "0"},
                    GeneralRow{"NoTrailingZeros", 3000.3, "3000.3"},
                    GeneralRow{"SmallFraction", 0.002, "0.002"},
                    GeneralRow{"FifteenDigitsRounded", 1.0 / 3.0, "0.333333333333333"},
                    GeneralRow{"RoundsUpIntoAWholeNumber", 2.9999999999999996, "3"},
                    GeneralRow{"Negative", -12.5, "-12.5"},
                    GeneralRow{"LargestInFull", 999999999999999.0, "999999999999999"},
                    GeneralRow{"LargeWithExponent", 1e20, "1E20"},
                    GeneralRow{"ManyDigitsWithExponent", 123456789012345678.0,
                               "1.23456789012346E17"},
                    GeneralRow{"SmallestInFull", 0.00001, "0.00001"},
                    GeneralRow{"TinyWithExponent", 1.5e-6, "1.5E-6"},
                    GeneralRow{"Infinite", std::numeric_limits<double>::infinity(), "INF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Shares its name with the fixture above without a clash, because the table's tests are registered
// under Rows/FloatToTextTest.
TEST(FloatToTextTest, ReadsBackAsTheSameFifteenDigits) {
    for (const double value : {3000.3000300030003, 2.3283064365386963e-3, 2500000.0, 0.1}) {
        const std::string text = codec::FloatToText(value);
        // Compares texts and not doubles, since formatting may already have lost digits:
        // 3000.3000300030003 becomes "3000.300030003", which reads back as a slightly different
        // number but has to print the same again.
        EXPECT_EQ(codec::FloatToText(codec::FloatFieldValue(text)), text) << text;
    }
}

} // namespace
