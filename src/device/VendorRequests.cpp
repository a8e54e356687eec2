/*
 * Builds EEPROM access and length-prefixed table reads on the generic vendor calls of a
 * DeviceLibrary. Everything here addresses the board as diOnly, so the caller has no way to choose
 * among several.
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
    // Starts at 0 so that a reply without a byte reads as an empty table.
    std::uint8_t lengthByte[1] = {0};
    std::uint32_t length = 1;
    TableRead outcome;
    outcome.code =
        library.GenericVendorRead(diOnly, read.request, read.value, read.index, length, lengthByte);
    if (outcome.code != result::Success) {
        return outcome;
    }
    // An erased table reads 0xFF.
    outcome.tableLength = lengthByte[0] == 0xFF ? 0 : lengthByte[0];
    if (outcome.tableLength == 0) {
        return outcome;
    }
    // One more than L, for the length byte itself: L = 4 asks for 5 bytes. The largest L, 0xFE,
    // asks for 255, which fits the 256-byte table.
    length = outcome.tableLength + 1;
    outcome.code =
        library.GenericVendorRead(diOnly, read.request, read.value, read.index, length, table);
    // May be less than was asked for; the caller compares it with tableLength + 1.
    outcome.received = length;
    return outcome;
}

} // namespace device::vendor
