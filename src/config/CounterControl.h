#pragma once

#include <cstdint>

namespace config {

// The 8254 control word that puts counter c into mode m: counter in bits 7-6, low byte then
// high byte (bits 5-4 = 11), the mode in bits 3-1, binary counting. The inputs are not
// range-checked: whatever they give, in the low 8 bits, is the control word.
std::uint8_t CounterControlByte(std::int32_t counter, std::int32_t mode);

} // namespace config
