// The live monitor's texts, sized by counts a board reports: the DIO lines (raw, latched,
// debounced) and the counter table, built as the monitor builds them at each tick.
// Input: DIOBytes, DIOByteCount and CounterBlockCount as a board reports them (one byte each:
// the descriptor's and the library's counts come from descriptor bytes), the same three as
// any library could give them (four bytes each, for the sizes alone), then the bytes the
// reads delivered (the rest; what did not arrive stays 0, as in the monitor's buffers).
//
// Besides neither crashing nor reading outside a buffer, every line must show exactly the
// bytes it was sized for, highest index first, and the table one line per block.

#include "FuzzInput.h"

#include "config/MonitorText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using fuzz::Require;

int HexValue(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The line is the bytes, highest index first, as "HH " each, then the label.
void RequireDioLine(std::string_view line, std::span<const std::uint8_t> bytes,
                    std::string_view label) {
    Require(line.size() == 3 * bytes.size() + label.size());
    Require(line.substr(3 * bytes.size()) == label);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::string_view pair = line.substr(3 * (bytes.size() - 1 - n), 3);
        Require(pair[2] == ' ');
        Require(HexValue(pair[0]) * 16 + HexValue(pair[1]) == bytes[n]);
    }
}

std::span<const std::uint8_t> Group(std::span<const std::uint8_t> reply, std::size_t number,
                                    std::size_t groupBytes) {
    return reply.subspan(number * groupBytes, groupBytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint32_t dioBytes = input.byte(), dioByteCount = input.byte(),
                        counterBlockCount = input.byte();
    const auto anyDioBytes = static_cast<std::uint32_t>(input.number(4));
    const auto anyDioByteCount = static_cast<std::uint32_t>(input.number(4));
    const auto anyCounterBlockCount = static_cast<std::uint32_t>(input.number(4));
    const std::span<const std::uint8_t> delivered = input.rest();

    // Whatever the counts, each read fits one transfer and the buffers hold what is read.
    const config::MonitorSizes any =
        config::MonitorSizesFor(anyDioBytes, anyDioByteCount, anyCounterBlockCount);
    Require(any.rawBytes <= anyDioBytes && any.groupBytes <= anyDioByteCount &&
            any.counterBlocks <= anyCounterBlockCount);
    Require(any.dioBufferBytes() >= any.rawBytes && any.dioBufferBytes() >= any.latchedReadBytes());
    Require(any.dioBufferBytes() <= 0xFFFF && 2 * any.counterReadings() <= 0xFFFF);

    const config::MonitorSizes sizes =
        config::MonitorSizesFor(dioBytes, dioByteCount, counterBlockCount);
    Require(sizes.rawBytes == dioBytes && sizes.groupBytes == dioByteCount &&
            sizes.counterBlocks == counterBlockCount);

    std::vector<std::uint8_t> buffer(sizes.dioBufferBytes());
    std::copy_n(delivered.begin(), std::min(delivered.size(), buffer.size()), buffer.begin());

    RequireDioLine(config::RawDioLine(buffer, sizes.rawBytes),
                   std::span(buffer).first(sizes.rawBytes), config::RawLineLabel);
    const std::string latched = config::LatchedDioLines(buffer, sizes.groupBytes);
    const std::string_view labels[] = {config::LatchedRawLineLabel, config::LatchedLowLineLabel,
                                       config::LatchedHighLineLabel};
    const std::size_t lineLength = 2 + 3 * sizes.groupBytes + 6;
    Require(latched.size() == 3 * lineLength);
    for (std::size_t number = 0; number < 3; ++number) {
        const std::string_view line =
            std::string_view(latched).substr(number * lineLength, lineLength);
        Require(line.substr(0, 2) == "\r\n");
        RequireDioLine(line.substr(2), Group(buffer, number, sizes.groupBytes), labels[number]);
    }
    const std::string debounced = config::DebouncedDioLine(buffer, sizes.groupBytes);
    Require(debounced.substr(0, 2) == "\r\n");
    RequireDioLine(std::string_view(debounced).substr(2), std::span(buffer).first(sizes.groupBytes),
                   config::DebouncedLineLabel);

    std::vector<std::uint16_t> readings(sizes.counterReadings());
    for (std::size_t n = 0; n < readings.size() && 2 * n + 1 < delivered.size(); ++n)
        readings[n] = static_cast<std::uint16_t>(delivered[2 * n] | delivered[2 * n + 1] << 8);
    const std::string table = config::FormatCounterTable(readings, sizes.counterBlocks);
    Require(std::count(table.begin(), table.end(), '\r') ==
            static_cast<std::ptrdiff_t>(1 + sizes.counterBlocks));
    Require(table.find('\n') == std::string::npos);
    // A table sized for more blocks than its readings hold shows only those.
    Require(config::FormatCounterTable(std::span(readings).first(readings.size() / 2),
                                       sizes.counterBlocks)
                .size() <= table.size());
    return 0;
}
