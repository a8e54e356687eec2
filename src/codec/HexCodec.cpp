#include "codec/HexCodec.h"

#include "codec/NumberText.h"

#include <algorithm>

namespace codec {

char HexDigit(std::uint8_t value) {
    const int nibble = value & 0x0F;
    return static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
}

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        text += ' ';
        text += HexDigit(b >> 4);
        text += HexDigit(b);
    }
    return text;
}

std::string ReplaceChar(std::string_view text, char find, char replacement) {
    std::string result(text);
    std::replace(result.begin(), result.end(), find, replacement);
    return result;
}

std::vector<std::uint8_t> ParseHexBytes(std::string_view text) {
    // Text typed into an edit box ends at a NUL, whatever its stated length.
    text = text.substr(0, text.find('\0'));
    const std::string separated = ReplaceChar(ReplaceChar(text, ',', '\r'), ' ', '\r');

    // Empty entries are dropped, so CR LF splitting into two breaks changes nothing.
    std::vector<std::uint8_t> bytes;
    const std::string_view rest(separated);
    std::size_t pos = 0;
    while (pos < rest.size()) {
        const std::size_t end = std::min(rest.find_first_of("\r\n", pos), rest.size());
        if (end > pos) {
            // Throws ConversionError naming this entry.
            bytes.push_back(static_cast<std::uint8_t>(HexFieldValue(rest.substr(pos, end - pos))));
        }
        pos = end + 1;
    }
    return bytes;
}

std::string HexDump(std::uint32_t startAddress, std::uint32_t count,
                    std::span<const std::uint8_t> block, std::string text) {
    // A count larger than the block is treated as the block's size, so a caller's wrong count
    // never reads past the buffer; lines and addresses then follow from that size.
    const std::uint64_t dumped = std::min<std::uint64_t>(count, block.size());
    std::uint64_t offset = 0;
    do {
        text += "0x";
        text += ToHex(static_cast<std::uint32_t>(startAddress + offset), 4);
        text += ": ";
        for (std::uint64_t i = offset; i < offset + 16 && i < dumped; ++i) {
            const std::uint8_t b = block[i];
            text += HexDigit(b >> 4);
            text += HexDigit(b);
            text += ' ';
        }
        text += "\r\n";
        offset += 16;
    } while (offset < dumped);
    return text;
}

} // namespace codec
