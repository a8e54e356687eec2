/*
 * Builds the live monitor's texts from raw reply bytes and counter readings, and limits the
 * reported counts to what one transfer carries. The Append functions do the work on a string the
 * caller owns and add to what it already holds; the returning forms call them with an empty one.
 * Short replies are shown as far as they go, without reading past their end.
 */
#include "config/MonitorText.h"

#include "codec/HexCodec.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace config {

namespace {

constexpr std::size_t kMaxTransferBytes = 0xFFFF;
constexpr std::size_t kCountersPerBlock = 3;

// Highest digit first. Each step puts the wanted digit in the low four bits with higher ones still
// above it: 0x3C is passed as 0x03, then as 0x3C.
void appendHex(std::string& text, std::uint32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += codec::HexDigit(static_cast<std::uint8_t>(value >> shift));
}

std::span<const std::uint8_t> group(std::span<const std::uint8_t> reply, std::size_t number,
                                    std::size_t groupBytes) {
    // Clamped so that a short reply gives a shorter or empty group: with 5 bytes and groups of 2,
    // group 2 starts at 4 and has one byte.
    const std::size_t start = std::min(reply.size(), number * groupBytes);
    return reply.subspan(start, std::min(groupBytes, reply.size() - start));
}

} // namespace

void AppendDIOBytes(std::string& text, std::span<const std::uint8_t> bytes, std::int64_t count) {
    // Must precede the cast to an unsigned size, where a negative count would become huge.
    if (count <= 0)
        return;
    const std::size_t shown = std::min(bytes.size(), static_cast<std::size_t>(count));
    // Testing before the decrement lets the unsigned index reach 0 and stop. The bytes 01 A0 come
    // out as "A0 01 ".
    for (std::size_t n = shown; n-- > 0;) {
        appendHex(text, bytes[n], 2);
        text += ' ';
    }
}

std::string FormatDIOBytes(std::span<const std::uint8_t> bytes, std::int64_t count) {
    std::string text;
    AppendDIOBytes(text, bytes, count);
    return text;
}

void AppendCounterTable(std::string& text, std::span<const std::uint16_t> readings,
                        std::int64_t blockCount) {
    text += "        ctr0 ctr1 ctr2\r";
    // The header is already in the text, so a table without blocks still shows it.
    if (blockCount <= 0)
        return;
    // The division drops an incomplete block: 7 readings make 2 blocks.
    const std::size_t blocks =
        std::min(readings.size() / kCountersPerBlock, static_cast<std::size_t>(blockCount));
    for (std::size_t block = 0; block < blocks; ++block) {
        text += "block ";
        // Room for the 20 digits of the largest 64-bit number, so the conversion cannot run out of
        // space.
        char number[20];
        text.append(number, std::to_chars(number, std::end(number), block).ptr);
        text += ": ";
        for (std::size_t counter = 0; counter < kCountersPerBlock; ++counter) {
            appendHex(text, readings[block * kCountersPerBlock + counter], 4);
            text += ' ';
        }
        text += '\r';
    }
}

std::string FormatCounterTable(std::span<const std::uint16_t> readings, std::int64_t blockCount) {
    std::string text;
    AppendCounterTable(text, readings, blockCount);
    return text;
}

std::size_t MonitorSizes::dioBufferBytes() const {
    // Large enough for either the raw or the latched read, not for both at once.
    return std::max(rawBytes, latchedReadBytes());
}

MonitorSizes MonitorSizesFor(std::uint32_t dioBytes, std::uint32_t dioByteCount,
                             std::uint32_t counterBlockCount) {
    MonitorSizes sizes;
    sizes.rawBytes = std::min<std::size_t>(dioBytes, kMaxTransferBytes);
    // The latched reply is three groups in one transfer.
    sizes.groupBytes = std::min<std::size_t>(dioByteCount, kMaxTransferBytes / 3);
    // A block is three 16-bit readings, 6 bytes, which allows at most 10922 blocks.
    sizes.counterBlocks = std::min<std::size_t>(
        counterBlockCount, kMaxTransferBytes / (kCountersPerBlock * sizeof(std::uint16_t)));
    return sizes;
}

void AppendRawDioLine(std::string& text, std::span<const std::uint8_t> raw, std::size_t rawBytes) {
    AppendDIOBytes(text, raw, static_cast<std::int64_t>(rawBytes));
    text += RawLineLabel;
}

void AppendLatchedDioLines(std::string& text, std::span<const std::uint8_t> reply,
                           std::size_t groupBytes) {
    static constexpr std::string_view labels[] = {LatchedRawLineLabel, LatchedLowLineLabel,
                                                  LatchedHighLineLabel};
    for (std::size_t number = 0; number < 3; ++number) {
        text += "\r\n";
        // With groups of 2, the low line takes reply bytes 2 and 3. A group missing from the reply
        // still gets its label.
        AppendDIOBytes(text, group(reply, number, groupBytes),
                       static_cast<std::int64_t>(groupBytes));
        text += labels[number];
    }
}

void AppendDebouncedDioLine(std::string& text, std::span<const std::uint8_t> debounced,
                            std::size_t groupBytes) {
    // The line break comes first, so this text is meant to follow an earlier line.
    text += "\r\n";
    AppendDIOBytes(text, debounced, static_cast<std::int64_t>(groupBytes));
    text += DebouncedLineLabel;
}

std::string RawDioLine(std::span<const std::uint8_t> raw, std::size_t rawBytes) {
    std::string text;
    AppendRawDioLine(text, raw, rawBytes);
    return text;
}

std::string LatchedDioLines(std::span<const std::uint8_t> reply, std::size_t groupBytes) {
    std::string text;
    AppendLatchedDioLines(text, reply, groupBytes);
    return text;
}

std::string DebouncedDioLine(std::span<const std::uint8_t> debounced, std::size_t groupBytes) {
    std::string text;
    AppendDebouncedDioLine(text, debounced, groupBytes);
    return text;
}

} // namespace config
