// The write-data field's parse, fed any text: it gives bytes or a conversion error.

#include "codec/ConversionError.h"
#include "codec/HexCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<std::uint8_t> bytes = codec::ParseHexBytes(text);
        // Never more bytes than entries could fit in the text.
        if (bytes.size() > size)
            std::abort();
        const std::string shown = codec::BytesToHex(bytes);
        if (shown.size() != 3 * bytes.size())
            std::abort();
        // What is shown parses back to the same bytes.
        if (codec::ParseHexBytes(shown) != bytes)
            std::abort();
        codec::HexDump(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size), bytes,
                       {});
    } catch (const codec::ConversionError&) {
    }
    return 0;
}
