/*
 * Turns the texts typed for an EEPROM access into numbers, and the results of an access into log
 * text. The typed hex passes through HexFieldOrNothing, which turns the parser's exception into an
 * empty optional, so each caller decides what bad text means: a read falls back to a fixed
 * address, write data becomes a value that is not written, and a write address is refused.
 */
#include "EepromTools.h"

#include "codec/ConversionError.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"

#include <algorithm>

namespace config {

std::optional<std::uint32_t> HexFieldOrNothing(std::string_view text) {
    try {
        return codec::HexFieldValue(text);
    } catch (const codec::ConversionError&) {
        return std::nullopt;
    }
}

std::uint16_t ReadByteAddress(std::string_view text) {
    return static_cast<std::uint16_t>(HexFieldOrNothing(text).value_or(FallbackReadAddress));
}

std::uint32_t WriteByteData(std::string_view text) {
    return HexFieldOrNothing(text).value_or(UnwritableData);
}

std::optional<std::uint16_t> WriteByteAddress(std::string_view text) {
    const std::optional<std::uint32_t> address = HexFieldOrNothing(text);
    // "12345" is refused here, whereas ReadByteAddress cuts it to 0x2345.
    if (!address || *address > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(*address);
}

std::string BadWriteAddressMessage(std::string_view text) {
    return "'" + std::string(text) +
           "' is not an EEPROM address: give it in hex, 0 to 1FFF. Nothing was written.";
}

std::string ReadByteLine(std::uint16_t address, std::uint8_t value) {
    return "0x" + codec::ToHex(address, 4) + ": " + codec::ToHex(value, 2);
}

std::string WriteByteLine(std::uint16_t address, std::uint8_t value) {
    return "0x" + codec::ToHex(address, 4) + " < " + codec::ToHex(value, 2);
}

std::string TableDumpText(std::uint16_t address, std::string_view name, std::uint32_t readLength,
                          std::span<const std::uint8_t> received) {
    // This tests the length asked for, not the bytes received: a read that asked for bytes and got
    // none still gives HexDump's one line with the bare address.
    if (readLength == 0)
        return "The " + std::string(name) + " table is empty";
    // A library may report more than it was asked for; the bytes past that were never read.
    const auto shown = received.first(std::min<std::size_t>(received.size(), readLength));
    return codec::HexDump(address, static_cast<std::uint32_t>(shown.size()), shown, {});
}

} // namespace config
