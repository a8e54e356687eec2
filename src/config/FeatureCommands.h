#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The data blocks of the feature commands, built from the texts of their fields, and the
// lines that describe the PWM and MAP tables. Hex and decimal fields are read as their
// kind; a byte keeps the low 8 bits of the number. A text that is not a number throws
// codec::ConversionError before anything is built.
namespace config {

// The tables have room for this many entries, whatever the board supports.
inline constexpr std::size_t PwmTableChannels = 8;
inline constexpr std::size_t MapTableOperations = 32;
// Set in a PWM entry's first byte (bit index), in a MAP entry's second (destination bit).
inline constexpr std::uint8_t InvertFlag = 0x80;

// Tick divisor, two bytes per entry, number of entries in use.
using PwmTable = std::array<std::uint8_t, 2 + 2 * PwmTableChannels>;
using MapTable = std::array<std::uint8_t, 2 + 2 * MapTableOperations>;

// One PWM channel or MAP operation as its row of editors holds it.
struct BitRowText {
    std::string left; // bit index (PWM), source bit (MAP); decimal
    bool invert = false;
    std::string right; // duty cycle (PWM), destination bit (MAP); decimal
};

// The LATCH tick divisor, hex.
std::array<std::uint8_t, 1> LatchBlock(std::string_view tickDivisor);
// The DEB tick divisor, then the DEB time constant; both hex.
std::array<std::uint8_t, 2> DebBlock(std::string_view tickDivisor, std::string_view timeConstant);
// The global tick divisor, hex, as the request's value (16 bits wide).
std::uint16_t GlobalTickValue(std::string_view divisor);
// The PWM or MAP tick divisor alone, decimal.
std::array<std::uint8_t, 1> TickBlock(std::string_view tickDivisor);

// Fields are read in this order: the tick, then per row its left edit, its right edit and
// the count. Only the rows that fit the table are read; entries without a row are 0. With no
// rows the count is not read and the table goes out with count 0.
PwmTable PwmTableFrom(std::string_view tickDivisor, std::span<const BitRowText> rows,
                      std::string_view count);
MapTable MapTableFrom(std::string_view tickDivisor, std::span<const BitRowText> rows,
                      std::string_view count);

// The tick in decimal; per entry its first byte as two hex digits, " @ " (PWM) or " -> "
// (MAP), its second byte in decimal; the count in decimal. When there were more rows than
// entries, one more line tells how many were sent.
std::vector<std::string> PwmTableLines(const PwmTable& table, std::size_t rowCount);
std::vector<std::string> MapTableLines(const MapTable& table, std::size_t rowCount);

} // namespace config
