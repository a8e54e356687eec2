/*
 * Turns stored name/value pairs into texts for the generic tool's fields and those fields back
 * into pairs, without reaching the store itself. A load looks up each name through ValueAs, which
 * keeps a missing value (null, the field stays empty) apart from one of another type (a WrongType
 * throw that ends the load). A save passes the number texts through the hex parser and drops those
 * that do not convert. Both directions spell the value names out, so a name has to change in both.
 */
#include "config/GenericToolSettings.h"

#include "codec/ConversionError.h"
#include "codec/NumberText.h"

#include <algorithm>

namespace config {

namespace {

constexpr std::string_view ReadDirection = "I";
constexpr std::string_view WriteDirection = "O";

// A value read as the type the field needs; a value of another type ends the load.
struct WrongType {
    std::string name;
};

// The pointer returned leads into stored, so it holds only while that list is neither changed nor
// destroyed.
template <typename T> const T* ValueAs(const SettingValues& stored, std::string_view name) {
    const SettingValue* value = FindSetting(stored, name);
    if (!value)
        return nullptr;
    if (const T* typed = std::get_if<T>(value))
        return typed;
    throw WrongType{std::string(name)};
}

std::optional<std::string> HexText(const SettingValues& stored, std::string_view name,
                                   int minDigits) {
    if (const std::uint32_t* number = ValueAs<std::uint32_t>(stored, name))
        return codec::ToHex(*number, minDigits);
    return std::nullopt;
}

// The conversion runs while the new element is still being built, so a throw leaves values without
// a half-filled entry.
void AddHexNumber(SettingValues& values, std::string_view name, const std::string& text) {
    try {
        values.push_back({std::string(name), codec::HexFieldValue(text)});
    } catch (const codec::ConversionError&) {
        // A field that is not a hex number keeps what the store held.
    }
}

} // namespace

// With duplicate names the first one wins. The pointer leads into values and ends with it.
const SettingValue* FindSetting(const SettingValues& values, std::string_view name) {
    const auto found = std::find_if(values.begin(), values.end(), [&](const NamedSetting& setting) {
        return setting.name == name;
    });
    return found == values.end() ? nullptr : &found->value;
}

LoadedSettings LoadGenericToolSettings(const SettingValues& stored) {
    LoadedSettings loaded;
    // Each field is assigned before the next name is looked up, so what was loaded before a throw
    // is kept. If "Index" holds a string, request and value are set, wrongTypeName becomes
    // "Index", and the fields from index on stay empty.
    try {
        loaded.request = HexText(stored, "Request", 2);
        loaded.value = HexText(stored, "Value", 4);
        loaded.index = HexText(stored, "Index", 4);
        if (const std::string* text = ValueAs<std::string>(stored, "WriteData"))
            loaded.writeData = *text;
        // The text "64" was saved as 0x64, which is 100, and comes back here as "64".
        loaded.readLength = HexText(stored, "ReadLen", 1);
        // A missing direction reads as an empty text, which changes nothing.
        const std::string* direction = ValueAs<std::string>(stored, "LastDir");
        if (direction && *direction == ReadDirection)
            loaded.defaultButton = DefaultButton::Read;
        else if (direction && *direction == WriteDirection)
            loaded.defaultButton = DefaultButton::Write;
        if (const std::uint32_t* autosave = ValueAs<std::uint32_t>(stored, "Autosave"))
            loaded.autosave = *autosave != 0;
    } catch (const WrongType& wrong) {
        loaded.wrongTypeName = wrong.name;
    }
    return loaded;
}

std::string InvalidDataTypeMessage(std::string_view name) {
    return "Invalid data type for '" + std::string(name) + "'";
}

SettingValues GenericToolSettingsToSave(const GenericToolFields& fields) {
    SettingValues values;
    AddHexNumber(values, "Request", fields.request);
    AddHexNumber(values, "Value", fields.value);
    AddHexNumber(values, "Index", fields.index);
    // Stored just as the field holds it, even when empty, since nothing here parses it.
    values.push_back({"WriteData", fields.writeData});
    // Saved as hex although the tool reads it as decimal: its digits come back unchanged.
    AddHexNumber(values, "ReadLen", fields.readLength);
    if (fields.defaultButton == DefaultButton::Read)
        values.push_back({"LastDir", std::string(ReadDirection)});
    else if (fields.defaultButton == DefaultButton::Write)
        values.push_back({"LastDir", std::string(WriteDirection)});
    // The braces make this exactly a std::uint32_t, the alternative that the load asks ValueAs
    // for.
    values.push_back({"Autosave", std::uint32_t{fields.autosave ? 1u : 0u}});
    return values;
}

SettingValues AutosaveOffSettings() {
    return {{"Autosave", std::uint32_t{0}}};
}

} // namespace config
