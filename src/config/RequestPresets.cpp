/*
 * Builds the texts for a staged request, with the numbers in hex except for the read length, which
 * is decimal.
 */
#include "config/RequestPresets.h"

#include "codec/NumberText.h"

namespace config {

std::string ZeroBytesText(std::uint32_t count) {
    std::string text;
    // The count is widened before the multiplication, so where std::size_t has 64 bits the product
    // cannot wrap.
    text.reserve(3 * static_cast<std::size_t>(count));
    for (std::uint32_t n = 0; n < count; ++n)
        text += "00 ";
    return text;
}

StagedRequest StageRequest(std::uint8_t request, std::uint16_t valueAndIndex,
                           std::uint32_t zeroBytes, std::uint32_t readLength, SendButton focus) {
    return {codec::ToHex(request, 2),       codec::ToHex(valueAndIndex, 4),
            codec::ToHex(valueAndIndex, 4), ZeroBytesText(zeroBytes),
            std::to_string(readLength),     focus};
}

} // namespace config
