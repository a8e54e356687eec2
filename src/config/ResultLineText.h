#pragma once

#include <cstdint>
#include <string>

namespace config {

// What the result line shows for a failing result code: the code in decimal, ": " and the
// system's text for it, without the line break the text ends in.
std::string ResultLineText(std::uint32_t code);

} // namespace config
