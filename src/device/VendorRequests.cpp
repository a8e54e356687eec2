/*
 * Builds EEPROM access and the two-step read of length-prefixed tables out of the library's
 * generic vendor calls. Result codes are handed back unchanged.
 */
#include "VendorRequests.h"

#include "ResultCodes.h"

namespace device::vendor {

ResultCode EEPROMRead(DeviceLibrary& library, std::uint16_t address, std::uint32_t& length,
                      std::span<std::uint8_t> data) {
    return library.GenericVendorRead(diOnly, EepromRequest, address, address, length, data);
}

ResultCode EEPROMWrite(DeviceLibrary& library, std::uint16_t address, std::uint8_t value) {
    const std::uint8_t byte[1] = {value};
    return library.GenericVendorWrite(diOnly, EepromRequest, address, address, byte);
}

TableRead ReadLengthPrefixed(DeviceLibrary& library, const VendorRead& read, TableBuffer& table) {
    return ReadLengthPrefixedWith(
        [&](std::span<std::uint8_t> into, std::uint32_t& received) {
            // The library takes the bytes wanted in the variable that returns the bytes received:
            // 1 for the length byte, then L + 1.
            received = static_cast<std::uint32_t>(into.size());
            return library.GenericVendorRead(diOnly, read.request, read.value, read.index, received,
                                             into);
        },
        table);
}

} // namespace device::vendor
