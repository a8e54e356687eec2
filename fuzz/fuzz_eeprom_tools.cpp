// The EEPROM tools: the address and data fields of Read Byte and Write Byte, and a table
// dump's length and text from what the board sent.
// Input: the address text and the data text (each ended by a NUL), a byte whose low bit
// makes the table length-prefixed, the fixed length (two bytes), the table's address (two
// bytes), then the bytes the dump read (the rest; at most the dump buffer's 256 bytes).
//
// Besides neither crashing nor reading outside a buffer: Read Byte's address is the low 16
// bits of a hex text or the fallback; Write Byte's data is a hex value or the unwritable
// marker; the dump's length follows the length byte, and its text shows each byte received,
// sixteen to a line, and no other.

#include "FuzzInput.h"

#include "codec/ConversionError.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"
#include "config/EepromTools.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using fuzz::Require;

std::optional<std::uint32_t> HexOf(std::string_view text) {
    try {
        return codec::HexFieldValue(text);
    } catch (const codec::ConversionError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string_view addressText = input.text();
    const std::string_view dataText = input.text();
    const bool lengthPrefixed = input.flag();
    const auto fixedLength = static_cast<std::uint32_t>(input.number(2));
    const auto tableAddress = static_cast<std::uint16_t>(input.number(2));
    const std::span<const std::uint8_t> received = input.bytes(256);

    const std::optional<std::uint32_t> address = config::HexFieldOrNothing(addressText);
    Require(address == HexOf(addressText));
    Require(config::ReadByteAddress(addressText) ==
            (address ? static_cast<std::uint16_t>(*address) : config::FallbackReadAddress));
    const std::uint32_t value = config::WriteByteData(dataText);
    Require(value == HexOf(dataText).value_or(config::UnwritableData));
    Require(config::BadWriteAddressMessage(addressText).substr(1, addressText.size()) ==
            addressText);
    const auto byte = static_cast<std::uint8_t>(value);
    Require(config::ReadByteLine(static_cast<std::uint16_t>(address.value_or(0)), byte).size() ==
            10);
    Require(config::WriteByteLine(address.value_or(0), byte).size() >= 10);

    const std::uint8_t lengthByte = received.empty() ? 0 : received[0];
    // What the dump asks for: a fixed length, or the length byte and what it counts (an
    // erased byte, 0xFF, counts none).
    std::uint32_t length = fixedLength;
    if (lengthPrefixed)
        length = lengthByte == 0 || lengthByte == 0xFF ? 0 : lengthByte + 1u;

    // The panel shows what was asked and what arrived, whichever is less.
    const auto shown = received.first(std::min<std::size_t>(received.size(), length));
    const std::string text = config::TableDumpText(tableAddress, "DEF", length, shown);
    if (length == 0) {
        Require(text == "The DEF table is empty");
        return 0;
    }
    // Line k: "0x" and the address of its first byte, ": ", then up to sixteen "HH ".
    std::vector<std::uint8_t> shownAgain;
    std::size_t at = 0;
    for (std::size_t line = 0; at < text.size(); ++line) {
        const std::size_t end = text.find("\r\n", at);
        Require(end != std::string::npos);
        const std::string_view body = std::string_view(text).substr(at, end - at);
        const std::string head =
            "0x" + codec::ToHex(static_cast<std::uint32_t>(tableAddress + 16 * line), 4) + ": ";
        Require(body.substr(0, head.size()) == head);
        const std::string_view pairs = body.substr(head.size());
        Require(pairs.size() % 3 == 0 && pairs.size() <= 48);
        for (std::size_t n = 0; n < pairs.size(); n += 3) {
            Require(pairs[n + 2] == ' ');
            shownAgain.push_back(
                static_cast<std::uint8_t>(codec::HexFieldValue(pairs.substr(n, 2))));
        }
        at = end + 2;
    }
    Require(std::equal(shownAgain.begin(), shownAgain.end(), shown.begin(), shown.end()));
    return 0;
}
