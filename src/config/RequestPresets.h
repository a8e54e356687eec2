#pragma once

#include <cstdint>
#include <string>

// The requests that the preset buttons stage in the generic tool without sending them.
namespace config {

enum class SendButton { Write, Read };

// The texts a preset puts into the generic tool's fields, and the button it focuses.
struct StagedRequest {
    std::string request;
    std::string value;
    std::string index;
    std::string writeData;
    std::string readLength;
    SendButton focus = SendButton::Write;
    bool operator==(const StagedRequest&) const = default;
};

// count times "00 ": a non-empty text ends in a blank.
std::string ZeroBytesText(std::uint32_t count);

// A request with the same value and index, zeroBytes zero data bytes and a read length.
StagedRequest StageRequest(std::uint8_t request, std::uint16_t valueAndIndex,
                           std::uint32_t zeroBytes, std::uint32_t readLength, SendButton focus);

} // namespace config
