#pragma once

#include <cstdint>
#include <span>

namespace device {

// 0 is success; anything else is a system error code (see ResultCodes.h).
using ResultCode = std::uint32_t;
using DeviceIndex = std::uint32_t;

// The one attached board; the library rejects it when none or several answer.
inline constexpr DeviceIndex diOnly = static_cast<DeviceIndex>(-3);

// The board's device library: ten calls, named as the board maker names them.
// Every buffer that a call fills is a span, so no count can make it write past its end.
class DeviceLibrary {
public:
    virtual ~DeviceLibrary() = default;

    // Bit n set: board n is attached. 0: none.
    virtual std::uint32_t GetDevices() = 0;

    // Every pointer may be null. nameLength: in, the room wanted for the name (capped by
    // name.size()); out, the number of characters written. The name is not terminated.
    virtual ResultCode QueryDeviceInfo(DeviceIndex device, std::uint32_t* productId,
                                       std::uint32_t* nameLength, std::span<char> name,
                                       std::uint32_t* dioByteCount,
                                       std::uint32_t* counterBlockCount) = 0;

    // Forgets the boards found so far; the next call looks for them afresh.
    virtual ResultCode ClearDevices() = 0;

    // length: in, bytes wanted (at most data.size()); out, bytes received.
    virtual ResultCode GenericVendorRead(DeviceIndex device, std::uint8_t request,
                                         std::uint16_t value, std::uint16_t index,
                                         std::uint32_t& length, std::span<std::uint8_t> data) = 0;

    virtual ResultCode GenericVendorWrite(DeviceIndex device, std::uint8_t request,
                                          std::uint16_t value, std::uint16_t index,
                                          std::span<const std::uint8_t> data) = 0;

    // Fills one byte per DIO byte of the board, at most data.size().
    virtual ResultCode DIO_ReadAll(DeviceIndex device, std::span<std::uint8_t> data) = 0;

    // Zeroes readings, then fills three counts per counter block, block after block.
    virtual ResultCode CTR_8254ReadAll(DeviceIndex device, std::span<std::uint16_t> readings) = 0;

    // hz: in, the frequency wanted; out, the frequency actually set.
    virtual ResultCode CTR_StartOutputFreq(DeviceIndex device, std::uint32_t blockIndex,
                                           double& hz) = 0;

    virtual ResultCode CTR_8254ModeLoad(DeviceIndex device, std::uint32_t blockIndex,
                                        std::uint32_t counterIndex, std::uint8_t controlWord,
                                        std::uint16_t loadValue) = 0;

    virtual ResultCode CTR_8254Mode(DeviceIndex device, std::uint32_t blockIndex,
                                    std::uint32_t counterIndex, std::uint8_t controlWord) = 0;
};

} // namespace device
