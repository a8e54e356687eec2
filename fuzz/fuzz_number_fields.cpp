// The hex and decimal field conversions, fed any text: a value or a conversion error.

#include "codec/ConversionError.h"
#include "codec/NumberText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::uint32_t value = codec::HexFieldValue(text);
        // A hex field's value written back reads the same.
        if (codec::HexFieldValue(codec::ToHex(value, 1)) != value)
            std::abort();
    } catch (const codec::ConversionError&) {
    }
    try {
        codec::DecimalFieldValue(text);
    } catch (const codec::ConversionError&) {
    }
    return 0;
}
