#pragma once

#include "UsbTransport.h"

namespace device {

// Reads a board's DIO byte count and counter block count from its PNP descriptor: the
// length byte, then the whole descriptor. A board that refuses the request, or whose
// descriptor is empty or too short to hold a count, has a count of 0: that is a result,
// not a failure. Returns Success, or the code of a transfer that failed on the way (then
// the counts are not changed).
ResultCode ReadBoardCounts(UsbTransport& transport, std::size_t board, std::uint32_t& dioByteCount,
                           std::uint32_t& counterBlockCount);

} // namespace device
