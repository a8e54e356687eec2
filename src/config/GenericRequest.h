#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The generic vendor request tool's texts and the requests they stand for.
namespace config {

// The setup fields of a vendor request in the widths the library takes: the low 8 bits of
// the request and the low 16 bits of the value and of the index. Wider texts are not refused.
struct RequestFields {
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    bool operator==(const RequestFields&) const = default;
};

// The three hex fields, converted index first, then value, then request, so that a
// ConversionError names the first of them in that order that does not convert.
RequestFields RequestFieldsFromTexts(std::string_view request, std::string_view value,
                                     std::string_view index);

// The number of bytes in a write-data text, or nothing while the text is not a valid byte
// list.
std::optional<std::size_t> WriteDataByteCount(std::string_view writeData);

// Why a converted read length can size no read on a bus whose requests carry at most
// maxTransfer data bytes, or nothing when it can.
std::optional<std::string> ReadLengthRefusal(std::int32_t length, std::size_t maxTransfer);

// Why a write of this many data bytes cannot go in one request, or nothing when it can.
std::optional<std::string> WriteLengthRefusal(std::size_t count, std::size_t maxTransfer);

// What the read fields show after a successful read: the bytes received as pairs of hex
// digits separated by single blanks, and their count in decimal.
struct ReadReplyTexts {
    std::string data;
    std::string length;
};
ReadReplyTexts ReadReplyTextsOf(std::span<const std::uint8_t> received);

} // namespace config
