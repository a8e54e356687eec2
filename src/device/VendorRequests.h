#pragma once

#include "DeviceLibrary.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Every vendor request and EEPROM place the program uses; the numbers appear nowhere else.
namespace device::vendor {

// bRequest codes.
inline constexpr std::uint8_t EepromRequest = 0xA2;
inline constexpr std::uint8_t IdentityRequest = 0xA3;
inline constexpr std::uint8_t PnpRequest = 0x3F;
inline constexpr std::uint8_t DefRequest = 0x3C;
inline constexpr std::uint8_t DioRequest = 0x10;
inline constexpr std::uint8_t DioConfigRequest = 0x12;
inline constexpr std::uint8_t LatchedInputsRequest = 0x14;
inline constexpr std::uint8_t DebouncedInputsRequest = 0x15;
inline constexpr std::uint8_t WatchdogRequest = 0x2E;

// The firmware identity bytes at 0x8000: 03 xx 03 for a Trevalon build.
inline constexpr std::uint16_t IdentityValue = 0x8000;
inline constexpr std::uint16_t IdentityIndex = 0x0001;
inline constexpr std::uint32_t IdentityLength = 3;
using IdentityBytes = std::array<std::uint8_t, IdentityLength>;
inline constexpr bool IsTrevalonIdentity(const IdentityBytes& identity) {
    return identity[0] == 3 && identity[2] == 3; // the middle byte is not part of the test
}

// Places in the PNP descriptor, its length byte being byte 0. The transport reads the two
// counts while it enumerates, below everything that knows the rest of the descriptor, so the
// places live here, with the request that reads it.
namespace pnp {
inline constexpr std::size_t RevMinor = 1;
inline constexpr std::size_t RevMajor = 2;
inline constexpr std::size_t ADCBytes = 3;
inline constexpr std::size_t DIOConBytes = 4;
inline constexpr std::size_t DIOBytes = 5;
inline constexpr std::size_t CTRBlocks = 6;
inline constexpr std::size_t DACWords = 7;
inline constexpr std::size_t DEBSupport = 8;
inline constexpr std::size_t LATCHSupport = 9;
inline constexpr std::size_t PWMMaxChannels = 10;
inline constexpr std::size_t MAPMaxOps = 11;
inline constexpr std::size_t MAPMaxSrcIdx = 12;
inline constexpr std::size_t MAPMaxDstIdx = 13;
// The length byte and the thirteen bytes the program keeps.
inline constexpr std::size_t KeptBytes = 14;
} // namespace pnp

// The watchdog request carries the same value in wValue and wIndex: whether the watchdog's
// setup goes into the EEPROM too. Its data are as many zero bytes as the EEPROM byte at
// WatchdogLengthAddress says; its reply is that many bytes and three more.
inline constexpr std::uint16_t WatchdogWithoutEeprom = 0x0000;
inline constexpr std::uint16_t WatchdogWithEeprom = 0x0001;
inline constexpr std::uint32_t WatchdogReplyExtraBytes = 3;
// The DIO configuration request carries one byte more than the board has DIO bytes.
inline constexpr std::uint32_t DioConfigExtraBytes = 1;

// wIndex of the DEF request's commands (writes with request DefRequest).
inline constexpr std::uint16_t DefImageIndex = 0x0023;
inline constexpr std::uint16_t WdgImageIndex = 0x0041;
inline constexpr std::uint16_t CommitSetupIndex = 0x0010;
inline constexpr std::uint16_t RestoreFactoryIndex = 0x0011;
inline constexpr std::uint16_t DebConfigIndex = 0x0051;
inline constexpr std::uint16_t LatchConfigIndex = 0x0061;
inline constexpr std::uint16_t PwmConfigIndex = 0x0071;
inline constexpr std::uint16_t PwmTickIndex = 0x0073;
inline constexpr std::uint16_t MapConfigIndex = 0x0081;
inline constexpr std::uint16_t MapTickIndex = 0x0083;
inline constexpr std::uint16_t GlobalTickIndex = 0x8001;

// wValue the firmware demands before the two EEPROM commands touch the EEPROM.
inline constexpr std::uint16_t EepromCommandGuard = 0x5AA5;

// Counter requests of our own firmware interface, answered by the board behind the
// library's counter calls. Multi-byte values are little-endian.
//   CounterReadAllRequest, read, wValue 0, wIndex 0: three 16-bit counts per counter block,
//     block after block, as many as wLength asks for.
//   CounterModeLoadRequest, write, wValue block, wIndex counter | control word << 8,
//     data: the 16-bit load value.
//   CounterModeRequest, write, wValue block, wIndex counter | control word << 8, no data.
//   CounterOutputFrequencyRequest, wValue block, wIndex 0, 8 bytes: a frequency in
//     millihertz as an unsigned 64-bit number. Written with the frequency wanted, then read
//     back as the frequency the board actually set; 0 stops the output.
inline constexpr std::uint8_t CounterReadAllRequest = 0x20;
inline constexpr std::uint8_t CounterModeLoadRequest = 0x21;
inline constexpr std::uint8_t CounterModeRequest = 0x22;
inline constexpr std::uint8_t CounterOutputFrequencyRequest = 0x23;
inline constexpr std::uint32_t CountersPerBlock = 3;
inline constexpr std::uint32_t OutputFrequencyLength = 8;

// EEPROM map.
inline constexpr std::uint32_t EepromSize = 0x2000;
inline constexpr std::uint16_t ProductWordAddress = 0x0003;
inline constexpr std::uint16_t WatchdogLengthAddress = 0x1D80;
inline constexpr std::uint16_t UserAreaAddress = 0x1E00;
inline constexpr std::uint32_t UserAreaSize = 32;
inline constexpr std::uint16_t DefTableAddress = 0x1F00;

// Tables read length-first fit this buffer: the length byte is at most 0xFE.
using TableBuffer = std::array<std::uint8_t, 256>;

// A vendor read's request fields, for reads that are made more than once.
struct VendorRead {
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
};

inline constexpr VendorRead PnpDescriptorRead{PnpRequest, 0, 0};
inline constexpr VendorRead DefRecordRead{DefRequest, 0, 0};
inline constexpr VendorRead StoredDefTableRead{EepromRequest, DefTableAddress, DefTableAddress};

// Reads EEPROM from address on: the read request with the address in wValue and wIndex.
// length: in, bytes wanted (at most data.size()); out, bytes received.
ResultCode EEPROMRead(DeviceLibrary& library, std::uint16_t address, std::uint32_t& length,
                      std::span<std::uint8_t> data);

// Writes one EEPROM byte.
ResultCode EEPROMWrite(DeviceLibrary& library, std::uint16_t address, std::uint8_t value);

struct TableRead {
    ResultCode code = 0;
    std::uint32_t tableLength = 0; // L from the length byte; 0xFF counts as 0
    std::uint32_t received = 0;    // bytes of the second read, the length byte included
    bool lengthArrived = false;    // the first read brought the length byte

    bool empty() const { return code == 0 && tableLength == 0; }
    // The second read delivered all L + 1 bytes it asked for.
    bool complete() const { return code == 0 && (tableLength == 0 || received == tableLength + 1); }
};

// Reads the length byte L, then, unless the table is empty, L + 1 bytes from the same start
// into table, so that table[0] is the length byte again. table is not zeroed here: callers
// that need the bytes not received to read as 0 zero it first.
//
// readOnce(into, received) makes one read of into.size() bytes with the table's request and
// returns its result code; received is what arrived. The transport uses it before there is a
// library, with its own transfers; everything else through the library's vendor read.
template <typename ReadOnce>
TableRead ReadLengthPrefixedWith(ReadOnce&& readOnce, TableBuffer& table) {
    // Starts at 0 so that a reply without a byte reads as L = 0: whether that is an empty
    // table or a reply cut short is the caller's to judge, by lengthArrived.
    std::uint8_t lengthByte[1] = {0};
    std::uint32_t received = 0;
    TableRead outcome;
    outcome.code = readOnce(std::span<std::uint8_t>(lengthByte), received);
    if (outcome.code != 0) {
        return outcome;
    }
    outcome.lengthArrived = received >= 1;
    // An erased table reads 0xFF.
    outcome.tableLength = lengthByte[0] == 0xFF ? 0 : lengthByte[0];
    if (outcome.tableLength == 0) {
        return outcome;
    }
    received = 0;
    outcome.code =
        readOnce(std::span<std::uint8_t>(table).first(outcome.tableLength + 1), received);
    outcome.received = received;
    return outcome;
}

TableRead ReadLengthPrefixed(DeviceLibrary& library, const VendorRead& read, TableBuffer& table);

} // namespace device::vendor
