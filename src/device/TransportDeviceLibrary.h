#pragma once

#include "DeviceLibrary.h"
#include "UsbTransport.h"

#include <optional>
#include <vector>

namespace device {

// The ten library calls, implemented once over any transport.
class TransportDeviceLibrary final : public DeviceLibrary {
public:
    explicit TransportDeviceLibrary(UsbTransport& transport);

    std::uint32_t GetDevices() override;
    ResultCode QueryDeviceInfo(DeviceIndex device, std::uint32_t* productId,
                               std::uint32_t* nameLength, std::span<char> name,
                               std::uint32_t* dioByteCount,
                               std::uint32_t* counterBlockCount) override;
    ResultCode ClearDevices() override;
    ResultCode GenericVendorRead(DeviceIndex device, std::uint8_t request, std::uint16_t value,
                                 std::uint16_t index, std::uint32_t& length,
                                 std::span<std::uint8_t> data) override;
    ResultCode GenericVendorWrite(DeviceIndex device, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t index, std::span<const std::uint8_t> data) override;
    ResultCode DIO_ReadAll(DeviceIndex device, std::span<std::uint8_t> data) override;
    ResultCode CTR_8254ReadAll(DeviceIndex device, std::span<std::uint16_t> readings) override;
    ResultCode CTR_StartOutputFreq(DeviceIndex device, std::uint32_t blockIndex,
                                   double& hz) override;
    ResultCode CTR_8254ModeLoad(DeviceIndex device, std::uint32_t blockIndex,
                                std::uint32_t counterIndex, std::uint8_t controlWord,
                                std::uint16_t loadValue) override;
    ResultCode CTR_8254Mode(DeviceIndex device, std::uint32_t blockIndex,
                            std::uint32_t counterIndex, std::uint8_t controlWord) override;

private:
    // The boards found; enumerated afresh when forgotten or when the bus has changed since.
    const std::vector<BoardDescription>& boards();
    // The board a device index names, or the result code that explains why there is none.
    ResultCode resolve(DeviceIndex device, std::size_t& board);
    // The board resolve() found, without looking at the bus again: a plug in between must
    // not move the list under the call.
    const BoardDescription& knownBoard(std::size_t board) const;
    // Transfers through the transport; a board found gone makes the boards be looked for again.
    ResultCode controlIn(std::size_t board, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received);
    ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                          std::span<const std::uint8_t> data);
    ResultCode forgetBoardsIfGone(ResultCode code);
    // A mode command for one counter: block in wValue, counter and control word in wIndex.
    ResultCode counterCommand(DeviceIndex device, std::uint8_t request, std::uint32_t blockIndex,
                              std::uint32_t counterIndex, std::uint8_t controlWord,
                              std::span<const std::uint8_t> data);

    UsbTransport& transport_;
    std::optional<std::vector<BoardDescription>> boards_;
    // The transport's bus change count when boards_ was enumerated.
    std::uint64_t enumeratedAtChange_ = 0;
};

} // namespace device
