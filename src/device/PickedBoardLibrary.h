/*
 * Passes each call on to another library and changes only the board index on the way. Results and
 * in-out values come back as the inner library left them. The wrapper is no BusFacts itself, so
 * BusFactsOf() gives null for it and MaxTransferLength() falls back to SetupPacketMaxLength: ask
 * the inner library for those instead.
 */
#pragma once

#include "DeviceLibrary.h"

namespace device {

// The library with its one attached board (diOnly) being board n of the bus: a front end
// that picks one of several boards hands this to the board operations.
class PickedBoardLibrary final : public DeviceLibrary {
public:
    // inner is held by reference and has to outlive this object. The board index is not checked
    // here; inner judges it on each call.
    PickedBoardLibrary(DeviceLibrary& inner, DeviceIndex board) : inner_(inner), board_(board) {}

    // The mask is still that of the whole bus, not just of the picked board.
    std::uint32_t GetDevices() override { return inner_.GetDevices(); }
    ResultCode QueryDeviceInfo(DeviceIndex device, std::uint32_t* productId,
                               std::uint32_t* nameLength, std::span<char> name,
                               std::uint32_t* dioByteCount,
                               std::uint32_t* counterBlockCount) override {
        return inner_.QueryDeviceInfo(at(device), productId, nameLength, name, dioByteCount,
                                      counterBlockCount);
    }
    // This carries no index, so it acts on the inner library's whole list and on everyone who
    // shares it.
    ResultCode ClearDevices() override { return inner_.ClearDevices(); }
    ResultCode GenericVendorRead(DeviceIndex device, std::uint8_t request, std::uint16_t value,
                                 std::uint16_t index, std::uint32_t& length,
                                 std::span<std::uint8_t> data) override {
        return inner_.GenericVendorRead(at(device), request, value, index, length, data);
    }
    ResultCode GenericVendorWrite(DeviceIndex device, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t index,
                                  std::span<const std::uint8_t> data) override {
        return inner_.GenericVendorWrite(at(device), request, value, index, data);
    }
    ResultCode DIO_ReadAll(DeviceIndex device, std::span<std::uint8_t> data) override {
        return inner_.DIO_ReadAll(at(device), data);
    }
    ResultCode CTR_8254ReadAll(DeviceIndex device, std::span<std::uint16_t> readings) override {
        return inner_.CTR_8254ReadAll(at(device), readings);
    }
    ResultCode CTR_StartOutputFreq(DeviceIndex device, std::uint32_t block, double& hz) override {
        return inner_.CTR_StartOutputFreq(at(device), block, hz);
    }
    ResultCode CTR_8254ModeLoad(DeviceIndex device, std::uint32_t block, std::uint32_t counter,
                                std::uint8_t controlWord, std::uint16_t loadValue) override {
        return inner_.CTR_8254ModeLoad(at(device), block, counter, controlWord, loadValue);
    }
    ResultCode CTR_8254Mode(DeviceIndex device, std::uint32_t block, std::uint32_t counter,
                            std::uint8_t controlWord) override {
        return inner_.CTR_8254Mode(at(device), block, counter, controlWord);
    }

private:
    // With board_ 2, diOnly becomes 2 while 0 stays 0, so a caller that names an index can still
    // reach another board.
    DeviceIndex at(DeviceIndex device) const { return device == diOnly ? board_ : device; }

    DeviceLibrary& inner_;
    // An index, not an identity: it does not follow a board that moves to another index.
    DeviceIndex board_;
};

} // namespace device
