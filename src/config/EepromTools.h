#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The texts of the EEPROM tools: the addresses and bytes typed for Read Byte and Write Byte,
// the lines they log, and the debug log's text of a table dump.
namespace config {

// A hex field as a number, or nothing when the text is not one.
std::optional<std::uint32_t> HexFieldOrNothing(std::string_view text);

// Read Byte reads here: the low 16 bits of the hex address, 0x1FFF when the text is not hex.
std::uint16_t ReadByteAddress(std::string_view text);
inline constexpr std::uint16_t FallbackReadAddress = 0x1FFF;

// Write Byte's data: the hex value, 0x100 when the text is not hex. Values above 0xFF are
// not written.
std::uint32_t WriteByteData(std::string_view text);
inline constexpr std::uint32_t UnwritableData = 0x100;

// Write Byte writes here: the hex address, or nothing when the text is not hex or the address
// does not fit the request's 16-bit value and index, where its low bits would name another
// byte.
std::optional<std::uint16_t> WriteByteAddress(std::string_view text);

// Write Byte never guesses an address: one it has none for is refused with this message.
std::string BadWriteAddressMessage(std::string_view text);

// "0x1FFF: 3C" after a read; "0x1FFF < 3C" after a write.
std::string ReadByteLine(std::uint16_t address, std::uint8_t value);
std::string WriteByteLine(std::uint16_t address, std::uint8_t value);

// What a dump of table `name` at `address` adds to the debug log: the line that the table
// is empty when it read nothing, otherwise the hex dump of the bytes received, at most
// readLength of them, each line ending in CR LF.
std::string TableDumpText(std::uint16_t address, std::string_view name, std::uint32_t readLength,
                          std::span<const std::uint8_t> received);

} // namespace config
