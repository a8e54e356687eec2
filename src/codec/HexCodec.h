#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

// The low nibble as one upper-case hex digit.
char HexDigit(std::uint8_t value);

// Three characters per byte: a blank and two upper-case hex digits.
std::string BytesToHex(std::span<const std::uint8_t> bytes);

std::string ReplaceChar(std::string_view text, char find, char replacement);

// A list of hex numbers separated by blanks, commas and line breaks; each gives its low byte.
// Throws ConversionError naming the first entry that is not a hex number.
std::vector<std::uint8_t> ParseHexBytes(std::string_view text);

// Appends lines of sixteen bytes, each line "0x<address>: " then "XX " per byte, then CR LF.
// Only the bytes that block really holds are dumped, whatever count says.
std::string HexDump(std::uint32_t startAddress, std::uint32_t count,
                    std::span<const std::uint8_t> block, std::string text);

} // namespace codec
