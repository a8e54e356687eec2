/*
 * Formats bytes and counter readings as fixed-width hex text and works out how much of each the
 * monitor handles. MonitorSizesFor caps the reported counts first, and the sizes it returns serve
 * both for the reads and as arguments of the line functions. Those functions clamp once more
 * against the data they are handed, so a short reply shortens a line instead of being read past
 * its end.
 */
#include "config/MonitorText.h"

#include "codec/HexCodec.h"

#include <algorithm>

namespace config {

namespace {

constexpr std::size_t kMaxTransferBytes = 0xFFFF;
constexpr std::size_t kCountersPerBlock = 3;

// Works from the highest digit down and drops bits above the digits asked for. For 0xA5 and two
// digits HexDigit gets 0x0A, then 0xA5, so the low four bits of its argument are what counts.
void appendHex(std::string& text, std::uint32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += codec::HexDigit(static_cast<std::uint8_t>(value >> shift));
}

// Clamping the start as well as the length keeps subspan within its precondition. With groups of 2
// bytes, a reply of 5 gives group 2 one byte, and a reply of 3 gives it none.
std::span<const std::uint8_t> group(std::span<const std::uint8_t> reply, std::size_t number,
                                    std::size_t groupBytes) {
    const std::size_t start = std::min(reply.size(), number * groupBytes);
    return reply.subspan(start, std::min(groupBytes, reply.size() - start));
}

} // namespace

std::string FormatDIOBytes(std::span<const std::uint8_t> bytes, std::int64_t count) {
    // Must come before the cast below, which would turn a negative count into a huge one.
    if (count <= 0)
        return {};
    const std::size_t shown = std::min(bytes.size(), static_cast<std::size_t>(count));
    std::string text;
    text.reserve(3 * shown);
    // The index is unsigned, so it is tested before it is decremented; a test for n >= 0 would
    // never end. The bytes 01 A0 come out as "A0 01 ".
    for (std::size_t n = shown; n-- > 0;) {
        appendHex(text, bytes[n], 2);
        text += ' ';
    }
    return text;
}

std::string FormatCounterTable(std::span<const std::uint16_t> readings, std::int64_t blockCount) {
    std::string text = "        ctr0 ctr1 ctr2\r";
    if (blockCount <= 0)
        return text;
    // The division drops an incomplete last block: 7 readings make 2 blocks.
    const std::size_t blocks =
        std::min(readings.size() / kCountersPerBlock, static_cast<std::size_t>(blockCount));
    for (std::size_t block = 0; block < blocks; ++block) {
        text += "block " + std::to_string(block) + ": ";
        for (std::size_t counter = 0; counter < kCountersPerBlock; ++counter) {
            appendHex(text, readings[block * kCountersPerBlock + counter], 4);
            text += ' ';
        }
        text += '\r';
    }
    return text;
}

// Large enough for either the raw or the latched read: 4 raw bytes and groups of 2 give max(4, 6)
// = 6.
std::size_t MonitorSizes::dioBufferBytes() const {
    return std::max(rawBytes, latchedReadBytes());
}

MonitorSizes MonitorSizesFor(std::uint32_t dioBytes, std::uint32_t dioByteCount,
                             std::uint32_t counterBlockCount) {
    MonitorSizes sizes;
    sizes.rawBytes = std::min<std::size_t>(dioBytes, kMaxTransferBytes);
    // The latched reply is three groups in one transfer.
    sizes.groupBytes = std::min<std::size_t>(dioByteCount, kMaxTransferBytes / 3);
    // A block takes 6 bytes, so the cap is 65535 / 6 = 10922 blocks, or 65532 bytes.
    sizes.counterBlocks = std::min<std::size_t>(
        counterBlockCount, kMaxTransferBytes / (kCountersPerBlock * sizeof(std::uint16_t)));
    return sizes;
}

std::string RawDioLine(std::span<const std::uint8_t> raw, std::size_t rawBytes) {
    return FormatDIOBytes(raw, static_cast<std::int64_t>(rawBytes)) + std::string(RawLineLabel);
}

std::string LatchedDioLines(std::span<const std::uint8_t> reply, std::size_t groupBytes) {
    const auto count = static_cast<std::int64_t>(groupBytes);
    std::string text;
    // All three labels appear even when the reply is too short to fill their groups.
    for (std::size_t number = 0; number < 3; ++number) {
        static constexpr std::string_view labels[] = {LatchedRawLineLabel, LatchedLowLineLabel,
                                                      LatchedHighLineLabel};
        text += "\r\n";
        text += FormatDIOBytes(group(reply, number, groupBytes), count);
        text += labels[number];
    }
    return text;
}

std::string DebouncedDioLine(std::span<const std::uint8_t> debounced, std::size_t groupBytes) {
    return "\r\n" + FormatDIOBytes(debounced, static_cast<std::int64_t>(groupBytes)) +
           std::string(DebouncedLineLabel);
}

} // namespace config
