#pragma once

#include "DefEditorTexts.h"
#include "PnpDescriptor.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace config {

// The DEF record as read from the board, in its editors' number forms, and its description
// for the debug log.
struct DefReading {
    DefEditorTexts editors;
    std::vector<std::string> lines;
};

// record: the board's reply from the length byte on. The layout follows the descriptor alone;
// fields past the end of record read as 0, and the closing line counts the whole layout.
// decimalSeparator: the user's, for the tick frequency and the DEB time constant.
DefReading ReadDefRecord(const PnpDescriptor& descriptor, std::span<const std::uint8_t> record,
                         char decimalSeparator);

// The global tick frequency in Hz, 12 MHz / (65535 - divisor); none for the divisor 0xFFFF.
bool HasGlobalTickFrequency(std::uint16_t divisor);
long double GlobalTickFrequency(std::uint16_t divisor);
// The DEB time constant in seconds, ((12 MHz / global divisor) / DEB divisor) / DEB time
// constant; every divisor must be non-zero.
long double DebTimeConstant(std::uint16_t globalDivisor, std::uint8_t debDivisor,
                            std::uint8_t debTime);

// A finite value with up to 15 significant digits, without trailing zeros or exponent.
std::string DecimalText(long double value, char decimalSeparator);

} // namespace config
