/*
 * Reads, writes, verifies and dumps the board's EEPROM. A single read is bounded by what one
 * transfer can carry; ReadEepromRange splits longer ones into such pieces, and a verified write
 * reads its bytes back through it. Ranges past the end and oversized single reads throw Refused,
 * while device failures come back as codes.
 */
#include "BoardOperations.h"

#include "codec/NumberText.h"
#include "device/BusFacts.h"
#include "device/ResultCodes.h"

#include <algorithm>
#include <string>

namespace board {

using namespace device::vendor;

namespace {

// The addresses must not wrap round to the start of the EEPROM, nor go past its end.
void RefusePastTheEnd(std::uint32_t address, std::size_t count) {
    // The address is tested first so that the subtraction cannot wrap below zero. An address equal
    // to EepromSize passes only with a count of 0.
    if (address > EepromSize || count > EepromSize - address)
        throw Refused(std::to_string(count) + " bytes from 0x" + codec::ToHex(address, 4) +
                      " go past the end of the EEPROM (0x" + codec::ToHex(EepromSize, 4) +
                      " bytes)");
}

} // namespace

std::size_t TransferLimit(DeviceLibrary& library) {
    return device::MaxTransferLength(library);
}

ReceivedBytes ReadEeprom(DeviceLibrary& library, std::uint16_t address, std::uint16_t count) {
    const std::size_t limit = TransferLimit(library);
    if (count > limit)
        throw Refused("An EEPROM read of " + std::to_string(count) +
                      " bytes is more than one request can read (" + std::to_string(limit) +
                      " bytes).");
    ReceivedBytes reply;
    reply.bytes.resize(count);
    std::uint32_t length = count;
    reply.code = EEPROMRead(library, address, length, reply.bytes);
    // By now length is what the library reports as received. It is capped at count, since growing
    // the buffer would add zeros that were never read.
    reply.bytes.resize(reply.code == 0 ? std::min<std::size_t>(length, count) : 0);
    return reply;
}

ReceivedBytes ReadEepromRange(DeviceLibrary& library, std::uint16_t address, std::size_t count) {
    RefusePastTheEnd(address, count);
    // A limit of 0 would make empty pieces and the loop would never advance; with 1, ReadEeprom
    // refuses the piece instead. Given a limit of 64, 150 bytes are read as 64, 64 and 22.
    const std::size_t limit = std::max<std::size_t>(1, TransferLimit(library));
    ReceivedBytes range;
    range.bytes.reserve(count);
    for (std::size_t done = 0; done < count;) {
        const auto part = static_cast<std::uint16_t>(std::min(limit, count - done));
        const ReceivedBytes piece =
            ReadEeprom(library, static_cast<std::uint16_t>(address + done), part);
        // A short piece must fail the range, or the pieces after it would land at the wrong
        // offsets.
        range.code =
            piece.code == 0 && piece.bytes.size() < part ? device::result::ShortRead : piece.code;
        // The caller gets the whole range or no bytes, never a part.
        if (range.code != 0) {
            range.bytes.clear();
            return range;
        }
        range.bytes.insert(range.bytes.end(), piece.bytes.begin(), piece.bytes.end());
        done += part;
    }
    return range;
}

EepromByte ReadEepromByte(DeviceLibrary& library, std::uint16_t address) {
    std::uint8_t byte[1] = {0};
    std::uint32_t length = 1;
    const ResultCode code = EEPROMRead(library, address, length, byte);
    // If no byte arrived, the initial 0 must not pass for a value read.
    return {code == 0 && length < 1 ? device::result::ShortRead : code, byte[0]};
}

ResultCode WriteEepromByte(DeviceLibrary& library, std::uint16_t address, std::uint8_t value) {
    return EEPROMWrite(library, address, value);
}

VerifiedWrite WriteEepromVerified(DeviceLibrary& library, std::uint16_t address,
                                  std::span<const std::uint8_t> bytes) {
    RefusePastTheEnd(address, bytes.size());
    VerifiedWrite outcome;
    // Stops at the first failed write. The written count doubles as the offset of the next byte.
    for (const std::uint8_t byte : bytes) {
        outcome.code =
            EEPROMWrite(library, static_cast<std::uint16_t>(address + outcome.written), byte);
        if (outcome.code != 0)
            return outcome;
        ++outcome.written;
    }
    const ReceivedBytes back = ReadEepromRange(library, address, bytes.size());
    // A code with written at the full count means that the reading back failed, not a write.
    outcome.code = back.code;
    if (back.code != 0)
        return outcome;
    const auto differs =
        std::mismatch(bytes.begin(), bytes.end(), back.bytes.begin(), back.bytes.end());
    // Reports an EEPROM address, not an offset: a difference in the third byte from 0x10 gives
    // 0x12.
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
        // A tableLength of 30 gives a readLength of 31, while 0 stays 0 and leaves the dump empty.
        const TableRead read = ReadLengthPrefixed(library, StoredDefTableRead, buffer);
        dump.code = read.code;
        // The length byte is dumped too.
        dump.readLength = read.tableLength == 0 ? 0 : read.tableLength + 1;
        // A library may report more than was asked; what lies past that was never read.
        dump.received.assign(
            buffer.begin(), buffer.begin() + std::min<std::size_t>(read.received, dump.readLength));
    }
    // Address and readLength stay set, so a failed dump still tells what was asked for.
    if (dump.code != 0)
        dump.received.clear();
    return dump;
}

} // namespace board
