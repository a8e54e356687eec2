#include "BoardOperations.h"

namespace board {

namespace {

Read ReadInputs(DeviceLibrary& library, std::uint8_t request, std::span<std::uint8_t> into) {
    Read read;
    read.received = static_cast<std::uint32_t>(into.size());
    read.code = library.GenericVendorRead(device::diOnly, request, 0, 0, read.received, into);
    if (read.code != 0)
        read.received = 0;
    return read;
}

} // namespace

ResultCode ReadDioInputs(DeviceLibrary& library, std::span<std::uint8_t> into) {
    return library.DIO_ReadAll(device::diOnly, into);
}

Read ReadLatchedInputs(DeviceLibrary& library, std::span<std::uint8_t> into) {
    return ReadInputs(library, device::vendor::LatchedInputsRequest, into);
}

Read ReadDebouncedInputs(DeviceLibrary& library, std::span<std::uint8_t> into) {
    return ReadInputs(library, device::vendor::DebouncedInputsRequest, into);
}

ResultCode ReadCounters(DeviceLibrary& library, std::span<std::uint16_t> readings) {
    std::fill(readings.begin(), readings.end(), std::uint16_t{0});
    return library.CTR_8254ReadAll(device::diOnly, readings);
}

} // namespace board
