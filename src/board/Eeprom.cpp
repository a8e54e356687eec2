#include "BoardOperations.h"

#include "device/ResultCodes.h"

#include <algorithm>

namespace board {

using namespace device::vendor;

ReceivedBytes ReadEeprom(DeviceLibrary& library, std::uint16_t address, std::uint16_t count) {
    ReceivedBytes reply;
    reply.bytes.resize(count);
    std::uint32_t length = count;
    reply.code = EEPROMRead(library, address, length, reply.bytes);
    reply.bytes.resize(reply.code == 0 ? std::min<std::size_t>(length, count) : 0);
    return reply;
}

EepromByte ReadEepromByte(DeviceLibrary& library, std::uint16_t address) {
    std::uint8_t byte[1] = {0};
    std::uint32_t length = 1;
    const ResultCode code = EEPROMRead(library, address, length, byte);
    return {code, byte[0]};
}

ResultCode WriteEepromByte(DeviceLibrary& library, std::uint16_t address, std::uint8_t value) {
    return EEPROMWrite(library, address, value);
}

VerifiedWrite WriteEepromVerified(DeviceLibrary& library, std::uint16_t address,
                                  std::span<const std::uint8_t> bytes) {
    VerifiedWrite outcome;
    // The addresses must not wrap round to the start of the EEPROM.
    if (bytes.size() > 0x10000u - address) {
        outcome.code = device::result::InvalidParameter;
        return outcome;
    }
    for (const std::uint8_t byte : bytes) {
        outcome.code =
            EEPROMWrite(library, static_cast<std::uint16_t>(address + outcome.written), byte);
        if (outcome.code != 0)
            return outcome;
        ++outcome.written;
    }
    const ReceivedBytes back =
        ReadEeprom(library, address, static_cast<std::uint16_t>(bytes.size()));
    outcome.code = back.code;
    if (back.code != 0)
        return outcome;
    const auto differs =
        std::mismatch(bytes.begin(), bytes.end(), back.bytes.begin(), back.bytes.end());
    if (differs.first != bytes.end())
        outcome.firstDifference =
            address + static_cast<std::uint32_t>(differs.first - bytes.begin());
    return outcome;
}

TableDump DumpEepromTable(DeviceLibrary& library, EepromTable table) {
    TableDump dump;
    // Fresh for every dump: nothing of an earlier one shows.
    TableBuffer buffer{};
    if (table == EepromTable::User) {
        static_assert(UserAreaSize <= std::tuple_size_v<TableBuffer>);
        dump.address = UserAreaAddress;
        dump.readLength = UserAreaSize;
        std::uint32_t length = UserAreaSize;
        dump.code = EEPROMRead(library, UserAreaAddress, length, buffer);
        dump.received.assign(buffer.begin(),
                             buffer.begin() + std::min<std::size_t>(length, UserAreaSize));
    } else {
        dump.address = DefTableAddress;
        const TableRead read = ReadLengthPrefixed(library, StoredDefTableRead, buffer);
        dump.code = read.code;
        // The length byte is dumped too.
        dump.readLength = read.tableLength == 0 ? 0 : read.tableLength + 1;
        // A library may report more than was asked; what lies past that was never read.
        dump.received.assign(
            buffer.begin(), buffer.begin() + std::min<std::size_t>(read.received, dump.readLength));
    }
    if (dump.code != 0)
        dump.received.clear();
    return dump;
}

} // namespace board
