#include "BoardOperations.h"

namespace board {

namespace {

// Every feature command is a DEF request write: wIndex names the feature.
ResultCode SendCommand(DeviceLibrary& library, std::uint16_t value, std::uint16_t index,
                       std::span<const std::uint8_t> data) {
    return library.GenericVendorWrite(device::diOnly, device::vendor::DefRequest, value, index,
                                      data);
}

} // namespace

using namespace device::vendor;

ResultCode WriteSetupIntoEeprom(DeviceLibrary& library) {
    return SendCommand(library, EepromCommandGuard, CommitSetupIndex, {});
}

ResultCode RestoreFactoryDefaults(DeviceLibrary& library) {
    return SendCommand(library, EepromCommandGuard, RestoreFactoryIndex, {});
}

ResultCode ConfigureLatch(DeviceLibrary& library, const std::array<std::uint8_t, 1>& block) {
    return SendCommand(library, 0, LatchConfigIndex, block);
}

ResultCode ConfigureDeb(DeviceLibrary& library, const std::array<std::uint8_t, 2>& block) {
    return SendCommand(library, 0, DebConfigIndex, block);
}

ResultCode SetGlobalTick(DeviceLibrary& library, std::uint16_t divisor) {
    return SendCommand(library, divisor, GlobalTickIndex, {});
}

ResultCode SetPwmTick(DeviceLibrary& library, const std::array<std::uint8_t, 1>& block) {
    return SendCommand(library, 0, PwmTickIndex, block);
}

ResultCode SetMapTick(DeviceLibrary& library, const std::array<std::uint8_t, 1>& block) {
    return SendCommand(library, 0, MapTickIndex, block);
}

ResultCode ConfigurePwm(DeviceLibrary& library, const config::PwmTable& table) {
    return SendCommand(library, 0, PwmConfigIndex, table);
}

ResultCode ConfigureMap(DeviceLibrary& library, const config::MapTable& table) {
    return SendCommand(library, 0, MapConfigIndex, table);
}

} // namespace board
