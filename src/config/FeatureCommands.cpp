#include "FeatureCommands.h"

#include "codec/NumberText.h"

#include <algorithm>

namespace config {

namespace {

std::uint8_t HexByte(std::string_view text) {
    return static_cast<std::uint8_t>(codec::HexFieldValue(text));
}

std::uint8_t DecimalByte(std::string_view text) {
    return static_cast<std::uint8_t>(codec::DecimalFieldValue(text));
}

// Which byte of an entry carries the invert flag.
enum class InvertIn { first, second };

// Both tables: the tick at byte 0, entry k at 1 + 2k and 2 + 2k, the count in the last byte.
// The count is read with each row, so without rows the table says that none is in use: a
// count without channels would switch on outputs nobody set up.
template <std::size_t Size>
std::array<std::uint8_t, Size> TableFrom(std::string_view tickDivisor,
                                         std::span<const BitRowText> rows, std::string_view count,
                                         InvertIn invertIn) {
    std::array<std::uint8_t, Size> table{};
    constexpr std::size_t entries = (Size - 2) / 2;
    table[0] = DecimalByte(tickDivisor);
    const std::size_t used = std::min(rows.size(), entries);
    for (std::size_t k = 0; k < used; ++k) {
        const std::uint8_t flag = rows[k].invert ? InvertFlag : 0;
        std::uint8_t first = DecimalByte(rows[k].left);
        std::uint8_t second = DecimalByte(rows[k].right);
        (invertIn == InvertIn::first ? first : second) |= flag;
        table[1 + 2 * k] = first;
        table[2 + 2 * k] = second;
        table[Size - 1] = DecimalByte(count);
    }
    return table;
}

template <std::size_t Size>
std::vector<std::string> TableLines(const std::array<std::uint8_t, Size>& table,
                                    std::size_t rowCount, std::string_view between) {
    constexpr std::size_t entries = (Size - 2) / 2;
    std::vector<std::string> lines;
    lines.push_back(std::to_string(table[0]));
    for (std::size_t k = 0; k < entries; ++k)
        lines.push_back(codec::ToHex(table[1 + 2 * k], 2) + std::string(between) +
                        std::to_string(table[2 + 2 * k]));
    lines.push_back(std::to_string(table[Size - 1]));
    // The rows past the table are not sent; the engineer should know.
    if (rowCount > entries)
        lines.push_back(std::to_string(rowCount) + " rows, " + std::to_string(entries) + " sent");
    return lines;
}

} // namespace

std::array<std::uint8_t, 1> LatchBlock(std::string_view tickDivisor) {
    return {HexByte(tickDivisor)};
}

std::array<std::uint8_t, 2> DebBlock(std::string_view tickDivisor, std::string_view timeConstant) {
    const std::uint8_t tick = HexByte(tickDivisor);
    return {tick, HexByte(timeConstant)};
}

std::uint16_t GlobalTickValue(std::string_view divisor) {
    return static_cast<std::uint16_t>(codec::HexFieldValue(divisor));
}

std::array<std::uint8_t, 1> TickBlock(std::string_view tickDivisor) {
    return {DecimalByte(tickDivisor)};
}

PwmTable PwmTableFrom(std::string_view tickDivisor, std::span<const BitRowText> rows,
                      std::string_view count) {
    return TableFrom<std::tuple_size_v<PwmTable>>(tickDivisor, rows, count, InvertIn::first);
}

MapTable MapTableFrom(std::string_view tickDivisor, std::span<const BitRowText> rows,
                      std::string_view count) {
    return TableFrom<std::tuple_size_v<MapTable>>(tickDivisor, rows, count, InvertIn::second);
}

std::vector<std::string> PwmTableLines(const PwmTable& table, std::size_t rowCount) {
    return TableLines(table, rowCount, " @ ");
}

std::vector<std::string> MapTableLines(const MapTable& table, std::size_t rowCount) {
    return TableLines(table, rowCount, " -> ");
}

} // namespace config
