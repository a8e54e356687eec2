/*
 * Turns text or a stored setting into a USB vendor id, or into nothing when it names none. Both
 * ways end in InRange, which alone holds the limits.
 */
#include "UsbVendorId.h"

#include "codec/ConversionError.h"
#include "codec/NumberText.h"

namespace config {

namespace {
std::optional<std::uint16_t> InRange(std::uint32_t id) {
    // Tested before the cast, which would turn 10001 hex into 1.
    if (id == 0 || id > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(id);
}
} // namespace

std::optional<std::uint16_t> VendorIdFromText(std::string_view text) {
    try {
        // Text that raises a ConversionError gives nothing, like a number out of range.
        return InRange(codec::HexFieldValue(text));
    } catch (const codec::ConversionError&) {
        return std::nullopt;
    }
}

std::optional<std::uint16_t> VendorIdFromSetting(const SettingValue& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        return VendorIdFromText(*text);
    // A setting of any other type falls through to nothing.
    if (const auto* number = std::get_if<std::uint32_t>(&value))
        return InRange(*number);
    return std::nullopt;
}

std::string NoVendorIdLine() {
    // One line of the memo's width; --help and the README tell about the settings file.
    return "No USB vendor id: start with --vendor <hex id>";
}

} // namespace config
