#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace codec {

// A hex field: one or more hex digits of either case and nothing else, at most eight
// significant digits. Throws ConversionError.
std::uint32_t HexFieldValue(std::string_view text);

// A decimal field: leading blanks, then an optional sign and decimal digits that fit in
// 32 bits signed, or a hex marker ($, x, X, 0x, 0X) and hex digits. Nothing may follow.
// Throws ConversionError.
std::int32_t DecimalFieldValue(std::string_view text);

// Upper-case hex with at least minDigits digits, more when the value needs them.
std::string ToHex(std::uint32_t value, int minDigits);

} // namespace codec
