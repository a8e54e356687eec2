#pragma once

// The DEF record arrives in a buffer of 256 bytes. A descriptor whose layout runs far past it
// only makes the parse read the same zeros past the record's end, at the cost of thousands of
// editor texts per input; layouts up to twice the buffer keep the reads past the end in play.

#include "config/DefLayout.h"
#include "config/PnpDescriptor.h"

#include <cstddef>

namespace fuzz {

inline constexpr std::size_t DefRecordBufferBytes = 256;

inline bool LayoutWithinReach(const config::PnpDescriptor& descriptor) {
    return config::DefLayoutOf(descriptor).recordSize() <= 2 * DefRecordBufferBytes;
}

} // namespace fuzz
