#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The texts of the live monitor: the DIO bytes, raw, latched and debounced, and the table of
// every counter reading.
namespace config {

// Every line label is six characters wide.
inline constexpr std::string_view RawLineLabel = " Raw  ";
inline constexpr std::string_view LatchedRawLineLabel = " L Raw";
inline constexpr std::string_view LatchedLowLineLabel = " L Low";
inline constexpr std::string_view LatchedHighLineLabel = " L Hi ";
inline constexpr std::string_view DebouncedLineLabel = " DEB  ";

// Two upper-case hex digits and a blank for each of the first count bytes, the byte with
// the highest index first. A count of 0 or less gives the empty text; a count beyond the
// bytes held shows only those.
std::string FormatDIOBytes(std::span<const std::uint8_t> bytes, std::int64_t count);

// The header, then one line per block with its three readings as four hex digits and a
// blank; every line ends in CR alone. Blocks beyond the readings held are not shown.
std::string FormatCounterTable(std::span<const std::uint16_t> readings, std::int64_t blockCount);

// How much the monitor reads and shows for the counts it was given. Each count is taken as
// it is up to what one control transfer can carry (0xFFFF bytes), so that the buffers,
// sized from these, always hold what is asked for, however large a count a board reports.
struct MonitorSizes {
    std::size_t rawBytes = 0;      // the raw line (DIOBytes of the PNP descriptor)
    std::size_t groupBytes = 0;    // each latched group and the debounced line (DIOByteCount)
    std::size_t counterBlocks = 0; // the lines of the counter table (CounterBlockCount)

    std::size_t latchedReadBytes() const { return 3 * groupBytes; }
    std::size_t dioBufferBytes() const;
    std::size_t counterReadings() const { return 3 * counterBlocks; }
};
MonitorSizes MonitorSizesFor(std::uint32_t dioBytes, std::uint32_t dioByteCount,
                             std::uint32_t counterBlockCount);

// The lines of the DIO label. The first line is the raw one; each further one starts with
// CR LF.
std::string RawDioLine(std::span<const std::uint8_t> raw, std::size_t rawBytes);
// The latched reply's three groups of groupBytes each: raw, low and high.
std::string LatchedDioLines(std::span<const std::uint8_t> reply, std::size_t groupBytes);
std::string DebouncedDioLine(std::span<const std::uint8_t> debounced, std::size_t groupBytes);

// The same texts appended to one the caller keeps: a text kept from tick to tick takes no
// allocation once it has grown to its size.
void AppendDIOBytes(std::string& text, std::span<const std::uint8_t> bytes, std::int64_t count);
void AppendCounterTable(std::string& text, std::span<const std::uint16_t> readings,
                        std::int64_t blockCount);
void AppendRawDioLine(std::string& text, std::span<const std::uint8_t> raw, std::size_t rawBytes);
void AppendLatchedDioLines(std::string& text, std::span<const std::uint8_t> reply,
                           std::size_t groupBytes);
void AppendDebouncedDioLine(std::string& text, std::span<const std::uint8_t> debounced,
                            std::size_t groupBytes);

} // namespace config
