#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The generic tool's saved settings: the values a save writes and what a load makes of them.
namespace config {

// The key the values live under, in the machine-wide settings store.
inline constexpr std::string_view GenericToolKeyPath = "Software\\MIRVAK\\USBTrevalon_ETest\\1.0\\";

// The value names, in the order in which they are loaded and saved.
inline constexpr std::array<std::string_view, 7> GenericToolValueNames = {
    "Request", "Value", "Index", "WriteData", "ReadLen", "LastDir", "Autosave"};

// A stored value of a type the program never writes (a store edited by hand, say).
struct OtherTypeValue {
    bool operator==(const OtherTypeValue&) const = default;
};

// The store keeps the type of every value: a 32-bit integer or a string.
using SettingValue = std::variant<std::uint32_t, std::string, OtherTypeValue>;

struct NamedSetting {
    std::string name;
    SettingValue value;
    bool operator==(const NamedSetting&) const = default;
};
using SettingValues = std::vector<NamedSetting>;

// The value stored under name, or null when there is none.
const SettingValue* FindSetting(const SettingValues& values, std::string_view name);

enum class DefaultButton { None, Write, Read };

// The tool's fields as its controls hold them.
struct GenericToolFields {
    std::string request;
    std::string value;
    std::string index;
    std::string writeData;
    std::string readLength;
    DefaultButton defaultButton = DefaultButton::None;
    bool autosave = true;
};

// What a load puts into the controls; a field left empty keeps its control as it is.
struct LoadedSettings {
    std::optional<std::string> request;
    std::optional<std::string> value;
    std::optional<std::string> index;
    std::optional<std::string> writeData;
    std::optional<std::string> readLength;
    std::optional<DefaultButton> defaultButton;
    std::optional<bool> autosave;
    // Set when a value had the wrong type: the load ended at it, and the fields after it
    // are left empty.
    std::optional<std::string> wrongTypeName;
};

// Numbers come back as upper-case hex, at least two digits for the request, four for value
// and index, one for the read length; "LastDir" "I" or "O" picks the default button.
LoadedSettings LoadGenericToolSettings(const SettingValues& stored);

// "Invalid data type for '<name>'".
std::string InvalidDataTypeMessage(std::string_view name);

// The values a save writes, in order. The four number fields are read as hex; one that is
// not a hex number is left out, and so is "LastDir" while neither button is the default.
SettingValues GenericToolSettingsToSave(const GenericToolFields& fields);

// What the program end writes while "Autosave As Defaults" is not checked.
SettingValues AutosaveOffSettings();

} // namespace config
