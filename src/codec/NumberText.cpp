/*
 * Turns hex and decimal field texts into 32-bit integers, and integers into hex text. The internal
 * parsers report failure as an empty optional, which the public functions turn into a
 * ConversionError carrying the whole field text. The decimal parser hands what follows a hex
 * marker to the hex parser, so both follow the same digit rules.
 */
#include "codec/NumberText.h"

#include "codec/ConversionError.h"
#include "codec/HexCodec.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace codec {

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::uint32_t> ParseHexDigits(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        // Leading zeros do not count towards the eight digits.
        if (significant > 0 || digit != 0)
            ++significant;
        // Tested before the shift, so no set bit is ever pushed out: "000000001" passes,
        // "100000000" fails.
        if (significant > 8)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::optional<std::int32_t> ParseDecimalField(std::string_view text) {
    // Blanks only: a tab or any other control character is not skipped.
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(pos);

    // Once a marker matches, the text is never retried as decimal. A marker alone fails, and so
    // does a sign before one, as in "-$10".
    for (std::string_view marker : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(marker)) {
            const auto value = ParseHexDigits(text.substr(marker.size()));
            if (!value)
                return std::nullopt;
            // Hex texts give the 32 bits as they are: $FFFFFFFF is -1.
            return static_cast<std::int32_t>(*value);
        }
    }

    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // The negative limit is one larger, so -2147483648 is accepted; 64 bits are needed to hold it
    // as a magnitude.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checking after each digit stops long texts before the 64-bit magnitude could overflow.
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

std::uint32_t HexFieldValue(std::string_view text) {
    const auto value = ParseHexDigits(text);
    if (!value)
        throw ConversionError(std::string(text));
    return *value;
}

std::int32_t DecimalFieldValue(std::string_view text) {
    const auto value = ParseDecimalField(text);
    if (!value)
        throw ConversionError(std::string(text));
    return *value;
}

std::string ToHex(std::uint32_t value, int minDigits) {
    std::string digits;
    // Runs at least once, so zero gives "0". Digits come lowest first, so padding is appended
    // before the reversal: 0x1A with four digits goes "A1", "A100", "001A".
    do {
        digits += HexDigit(static_cast<std::uint8_t>(value));
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(digits.size()) < minDigits)
        digits.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

} // namespace codec
