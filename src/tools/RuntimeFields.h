#pragma once

#include "config/PnpDescriptor.h"

#include <cstdint>

namespace tools {

// What the window knows of the attached board. All zero when the window is created.
struct RuntimeFields {
    // From the card detection.
    std::uint32_t DIOByteCount = 0;
    std::uint32_t CounterBlockCount = 0;
    // From the last PNP read.
    config::PnpDescriptor PNPStruct{};
    std::int32_t PNPValid = 0;
};

} // namespace tools
