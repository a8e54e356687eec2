#include "ResultLineText.h"

#include "device/ResultCodes.h"

namespace config {

std::string ResultLineText(std::uint32_t code) {
    // The error texts end with a line break; blanks and control characters go at both ends.
    const std::string text = device::SystemErrorText(code);
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20)
        --last;
    return std::to_string(code) + ": " + text.substr(first, last - first);
}

} // namespace config
