#include "config/CounterControl.h"

namespace config {

std::uint8_t CounterControlByte(std::int32_t counter, std::int32_t mode) {
    // Unsigned, so that large or negative inputs wrap instead of overflowing.
    const auto c = static_cast<std::uint32_t>(counter);
    const auto m = static_cast<std::uint32_t>(mode);
    return static_cast<std::uint8_t>(c * 64 | 0x30 | m * 2);
}

} // namespace config
