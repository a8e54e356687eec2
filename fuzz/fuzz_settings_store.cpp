// The saved-settings reader, fed any store file; then a save over that file.
// Input: the whole store file.
//
// A read gives no store or some of the seven values; the generic tool loads what it gives.
// A save of the fields so loaded then succeeds, and a read after it gives each value as saved
// and each value not saved as it was before (one of a type the program cannot read may be
// dropped); only a save that would make a file over the store's cap is refused, and then the
// store is as it was. The file's part of the store is
// fuzzed without the file: its folder, lock and rename are the store tests'.

#include "config/GenericToolSettings.h"
#include "tools/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::string Text(const std::optional<std::string>& text, const char* otherwise) {
    return text ? *text : otherwise;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    // A file over the cap is never read.
    if (size > tools::SettingsFileCap)
        return 0;
    const std::optional<config::SettingValues> before =
        tools::StoredValues(file, config::GenericToolValueNames);
    config::LoadedSettings loaded;
    if (before) {
        Require(before->size() <= config::GenericToolValueNames.size());
        loaded = config::LoadGenericToolSettings(*before);
    }

    // The fields as the tool would hold them after the load, its design values for the rest.
    config::GenericToolFields fields;
    fields.request = Text(loaded.request, "00");
    fields.value = Text(loaded.value, "0000");
    fields.index = Text(loaded.index, "0000");
    fields.writeData = Text(loaded.writeData, "");
    fields.readLength = Text(loaded.readLength, "1");
    fields.defaultButton = loaded.defaultButton.value_or(config::DefaultButton::None);
    fields.autosave = loaded.autosave.value_or(true);
    const config::SettingValues saved = config::GenericToolSettingsToSave(fields);
    const std::optional<std::string> written = tools::SavedStore(file, saved);
    if (!written)
        return 0;
    const std::optional<config::SettingValues> after =
        tools::StoredValues(*written, config::GenericToolValueNames);
    Require(after.has_value());
    for (const std::string_view name : config::GenericToolValueNames) {
        const config::SettingValue* now = config::FindSetting(*after, name);
        const config::SettingValue* savedValue = config::FindSetting(saved, name);
        const config::SettingValue* old = before ? config::FindSetting(*before, name) : nullptr;
        if (savedValue)
            Require(now && *now == *savedValue);
        else if (old && std::holds_alternative<config::OtherTypeValue>(*old))
            // A value the program cannot read (an array, an object, true, null) may be
            // dropped; a number it cannot use stays a number.
            Require(!now || std::holds_alternative<config::OtherTypeValue>(*now));
        else if (old)
            Require(now && *now == *old);
        else
            Require(!now);
    }
    return 0;
}
