#pragma once

#include "GenericToolSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The boards' USB vendor id as the program for real boards takes it at run time: from its
// command line or from a value of its own beside the generic tool's in the settings store.
namespace config {

inline constexpr std::string_view VendorIdValueName = "VendorId";

// Hex digits of either case, as lsusb shows them (1a2b), naming a vendor id from 1 to FFFF;
// nothing for any other text.
std::optional<std::uint16_t> VendorIdFromText(std::string_view text);

// A stored vendor id: a string as above, or a 32-bit integer from 1 to FFFF.
std::optional<std::uint16_t> VendorIdFromSetting(const SettingValue& value);

// What the detection memo adds after its error lines while the program has no vendor id.
std::string NoVendorIdLine();

} // namespace config
