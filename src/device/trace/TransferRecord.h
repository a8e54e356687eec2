#pragma once

#include "device/UsbTransport.h"

#include <cstdint>
#include <vector>

namespace device::trace {

// One control transfer as it went over the bus, without its data.
struct TransferRecord {
    // When it was handed to the transport: nanoseconds since 1970 (the system clock).
    std::int64_t startNs = 0;
    std::int64_t durationNs = 0;
    std::uint16_t busNumber = 0;
    std::uint8_t address = 0;
    bool in = false; // board to host
    ControlSetup setup;
    // wLength: the bytes asked for (in) or sent (out).
    std::uint16_t length = 0;
    // The bytes that arrived (in) or that the board took (out).
    std::uint32_t actual = 0;
    ResultCode result = 0;
};

// A record with its data: the bytes sent (out) or the bytes that arrived (in). The data may be
// shorter than the transfer's when a bounded store had to cut it.
struct RecordedTransfer {
    TransferRecord record;
    std::vector<std::uint8_t> data;
};

} // namespace device::trace
